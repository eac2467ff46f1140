/*
 * Puts the running player on the session bus, and holds the sending side that other processes use
 * to reach it. A sender derives a bus name from the song folder, or takes the shared first-copy
 * name, and calls the command object there. In the running copy every message enters through
 * handleMessage, which sorts it by path and interface to the command, MPRIS or properties handler;
 * these act on the App or the window and answer through reply or refuse. In the other direction
 * the App calls announce, which compares its state with the last one announced and signals the
 * differences. All of this depends on the constructor winning the folder's name first.
 */
#include "platform/linux/remote_control.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <filesystem>

#include "platform/linux/main_window.h"
#include "platform/linux/qt_text.h"
#include "platform/linux/startup.h"
#include "text/utf8.h"
#include "window/texts.h"

namespace melodane::linux_backend {

namespace {

constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kIntrospectableInterface[] = "org.freedesktop.DBus.Introspectable";
// The track id that MPRIS reserves for "no track"; metadata() gives it while the player is
// stopped.
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// Errors a command's sender is told of; "Starting" is worth another try.
constexpr char kStartingError[] = "org.melodane.Melodane.Error.Starting";
constexpr char kOtherFolderError[] = "org.melodane.Melodane.Error.OtherFolder";
constexpr char kUnknownCommandError[] = "org.melodane.Melodane.Error.UnknownCommand";
constexpr int kCallTimeoutMs = 5000;

// Kept by hand in step with handleCommand, which accepts exactly these two methods with the
// signatures "ss" and "ays".
constexpr char kCommandXml[] = R"(  <interface name="org.melodane.Melodane">
    <method name="Command">
      <arg name="folder" type="s" direction="in"/>
      <arg name="word" type="s" direction="in"/>
    </method>
    <method name="CommandInFolder">
      <arg name="folder" type="ay" direction="in"/>
      <arg name="word" type="s" direction="in"/>
    </method>
  </interface>
)";

// Describes what handleMpris and properties() answer. The type letters have to match the values
// built there: "x" is a qlonglong, "d" a double, "o" an object path.
constexpr char kMprisXml[] = R"(  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek">
      <arg name="Offset" type="x" direction="in"/>
    </method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri">
      <arg name="Uri" type="s" direction="in"/>
    </method>
    <signal name="Seeked">
      <arg name="Position" type="x"/>
    </signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

// Added by handleMessage for the MPRIS path alone, since the command path answers no property
// calls.
constexpr char kPropertiesXml[] = R"(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
)";

// The three words are the ones MPRIS allows for PlaybackStatus. Stopped shares the last return
// with any value outside the enum.
const char* statusWord(NowPlaying::Status status) {
    switch (status) {
        case NowPlaying::Status::Playing: return "Playing";
        case NowPlaying::Status::Paused: return "Paused";
        case NowPlaying::Status::Stopped: break;
    }
    return "Stopped";
}

bool hasOwner(const QDBusConnection& bus, const QString& name) {
    QDBusConnectionInterface* daemon = bus.interface();
    return daemon != nullptr && daemon->isServiceRegistered(name).value();
}

// True only if this connection owns the name when the call returns. With `queue`, a name held by
// another gives false too, yet the claim stays in the daemon's line and the name passes on later.
bool own(QDBusConnection& bus, const QString& name, bool queue) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon == nullptr) return false;
    const auto reply = daemon->registerService(
        name,
        queue ? QDBusConnectionInterface::QueueService : QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

}  // namespace

// Links and ".." are resolved, so that two spellings of one folder compare equal: "/music/x/../a"
// becomes "/music/a" if both folders exist. An empty folder counts as the root. A path that can't
// be resolved, such as a missing folder, comes back unchanged instead of as an error.
std::string canonicalFolder(const std::string& folder) {
    std::error_code ec;
    const auto path = std::filesystem::canonical(folder.empty() ? "/" : folder, ec);
    return ec ? folder : path.string();
}

// A path can hold characters that a bus name may not, and can be longer than a name's 255 bytes,
// so its digest stands in for it. The first 16 of SHA-256's 32 bytes make 32 hex digits. The
// sender and the running copy each work this out for themselves, so a change here keeps them from
// finding each other.
QString folderBusName(const std::string& folder) {
    const std::string path = canonicalFolder(folder);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(path.data(), static_cast<qsizetype>(path.size())), QCryptographicHash::Sha256);
    // A name's element may not begin with a digit.
    return QStringLiteral("%1.Folder.f%2")
        .arg(QLatin1String(kFirstCopyName), QLatin1String(digest.left(16).toHex()));
}

CommandResult sendCommand(const QDBusConnection& bus, const std::optional<std::string>& folder,
                          const std::string& word) {
    if (!bus.isConnected()) {
        return {CommandResult::Outcome::NoneRunning, "no session bus to reach Melodane on"};
    }
    // With no folder the path below stays empty, and handleCommand lets an empty one past its
    // folder check.
    const QString name = folder ? folderBusName(*folder) : QString::fromLatin1(kFirstCopyName);
    // A D-Bus string is UTF-8: a folder whose name is not goes as its bytes, and only then, so
    // that a copy of an older version still takes every other folder's commands.
    const std::string path = folder ? canonicalFolder(*folder) : std::string();
    const bool asText = isValidUtf8(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(kCommandPath), QString::fromLatin1(kCommandInterface),
        asText ? QStringLiteral("Command") : QStringLiteral("CommandInFolder"));
    if (asText) {
        call << qt(path);
    } else {
        // A QByteArray goes out as "ay", which together with the word makes the "ays" that
        // handleCommand looks for.
        call << QByteArray(path.data(), static_cast<qsizetype>(path.size()));
    }
    call << qt(word);
    // A copy still filling its list answers once it is ready.
    const QDeadlineTimer deadline(10000);
    // Only the "Starting" answer leads to another try, after 100 ms. The deadline is looked at
    // between calls and doesn't cut one short: a try begun just before 10 s may still wait its own
    // 5 s, so the whole can take about 15 s.
    for (;;) {
        const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage) return {};
        const QString error = answer.errorName();
        if (error == QLatin1String(kStartingError) && !deadline.hasExpired()) {
            QThread::msleep(100);
            continue;
        }
        // Both errors mean that nobody owns the name. Any other failure, a timeout included, ends
        // as Failed and isn't sent again: the copy may still carry out the first call, and a
        // repeated "next" would then skip two songs.
        if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            return {CommandResult::Outcome::NoneRunning,
                    folder ? "no Melodane runs for " + *folder : "no Melodane runs"};
        }
        return {CommandResult::Outcome::Failed, answer.errorMessage().toStdString()};
    }
}

// Asks the bus daemon who owns the name and sends the copy itself nothing, so a copy that is still
// starting counts as running.
bool copyRuns(const QDBusConnection& bus, const std::optional<std::string>& folder) {
    if (!bus.isConnected()) return false;
    return hasOwner(bus, folder ? folderBusName(*folder) : QString::fromLatin1(kFirstCopyName));
}

// The folder's name is claimed before anything else, and its result decides the rest: without it
// no object, further name or listener is registered, and the destructor has nothing to undo.
RemoteControl::RemoteControl(QDBusConnection bus, const std::string& folder, App& app,
                             MainWindow& window)
    : bus_(std::move(bus)), folder_(canonicalFolder(folder)), app_(app), window_(window) {
    if (!bus_.isConnected()) return;
    // Not queued: a copy waiting in line would take over the folder's name later, long after it
    // was told that it isn't the one.
    claimed_ = own(bus_, folderBusName(folder_), false);
    if (!claimed_) return;
    bus_.registerVirtualObject(QString::fromLatin1(kCommandPath), this);
    bus_.registerVirtualObject(QString::fromLatin1(kMprisPath), this);
    // The result is ignored because second place is a normal outcome. When the owner leaves, the
    // daemon gives the name to the next in line, so a command without a folder still finds a copy.
    own(bus_, QString::fromLatin1(kFirstCopyName), true);
    // A second folder's copy is a second player: the name gets an instance suffix.
    const QString mpris = QString::fromLatin1(kMprisName);
    // The plain name goes to whichever copy asks while it is free. Otherwise the process id sets
    // this one apart, for example ".instance4321" for process 4321. If both are refused,
    // mprisName_ stays empty and the destructor skips it.
    if (own(bus_, mpris, false)) {
        mprisName_ = mpris;
    } else {
        const QString instance = mpris + QStringLiteral(".instance%1").arg(::getpid());
        if (own(bus_, instance, false)) mprisName_ = instance;
    }
    // Taken before the listener is set, so that the first announce() reports only what has changed
    // since now.
    announced_ = app_.nowPlaying();
    app_.setNowPlayingListener([this] { announce(); });
}

RemoteControl::~RemoteControl() {
    // Without the claim these names and the App's listener aren't this object's to remove.
    if (!claimed_) return;
    // The listener captures `this` and the App lives longer, so it has to go before the object
    // does.
    app_.setNowPlayingListener(nullptr);
    bus_.unregisterObject(QString::fromLatin1(kCommandPath));
    bus_.unregisterObject(QString::fromLatin1(kMprisPath));
    if (QDBusConnectionInterface* daemon = bus_.interface()) {
        if (!mprisName_.isEmpty()) daemon->unregisterService(mprisName_);
        // This also gives up a place still waiting in line, so a closing copy can't be handed the
        // name.
        daemon->unregisterService(QString::fromLatin1(kFirstCopyName));
        daemon->unregisterService(folderBusName(folder_));
    }
}

// Gives only the interfaces of a path; handleMessage puts the document's head and the node element
// around them.
QString RemoteControl::introspect(const QString& path) const {
    if (path == QLatin1String(kCommandPath)) return QString::fromLatin1(kCommandXml);
    if (path == QLatin1String(kMprisPath)) return QString::fromLatin1(kMprisXml);
    return {};
}

// True means that the message has been dealt with, its answer included. False leaves it to Qt to
// turn down, so no path may send a reply and then return false.
bool RemoteControl::handleMessage(const QDBusMessage& message,
                                  const QDBusConnection& /*connection*/) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString interface = message.interface();
    if (interface == QLatin1String(kIntrospectableInterface) &&
        message.member() == QLatin1String("Introspect")) {
        const bool mpris = message.path() == QLatin1String(kMprisPath);
        reply(message, {QStringLiteral("<!DOCTYPE node PUBLIC "
                                       "\"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                                       "\"http://www.freedesktop.org/standards/dbus/1.0/"
                                       "introspect.dtd\">\n<node>\n") +
                        introspect(message.path()) +
                        (mpris ? QString::fromLatin1(kPropertiesXml) : QString()) +
                        QStringLiteral("</node>\n")});
        return true;
    }
    if (message.path() == QLatin1String(kCommandPath)) return handleCommand(message);
    if (message.path() != QLatin1String(kMprisPath)) return false;
    if (interface == QLatin1String(kPropertiesInterface)) return handleProperties(message);
    return handleMpris(message);
}

bool RemoteControl::handleCommand(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (message.interface() != QLatin1String(kCommandInterface)) return false;
    // The folder is compared by its bytes: one shown with its bytes that are no UTF-8 replaced
    // would match another folder's, or none.
    std::string folder;
    // The signature check fixes the number and types of the arguments, which is what makes at(0)
    // and at(1) valid below.
    if (message.member() == QLatin1String("Command") && message.signature() == "ss") {
        folder = arguments.at(0).toString().toStdString();
    } else if (message.member() == QLatin1String("CommandInFolder") &&
               message.signature() == "ays") {
        folder = arguments.at(0).toByteArray().toStdString();
    } else {
        return false;
    }
    const std::string word = arguments.at(1).toString().toStdString();
    // "" comes through the first copy's name, which any command without a folder may use.
    if (!folder.empty() && folder != folder_) {
        // folder_ is canonical and the received folder is compared as it came, so a sender has to
        // resolve links itself, as sendCommand does.
        refuse(message, kOtherFolderError, QStringLiteral("this Melodane plays another folder"));
        return true;
    }
    // Comes before the check for a window still being created, so a second start can bring up the
    // window while the list is filling.
    if (word == "raise") {
        raiseWindow();
        reply(message);
        return true;
    }
    const auto operation = remoteOperation(word);
    // Checked before the starting state, so that a misspelt word fails at once and the sender
    // doesn't keep retrying it for 10 s.
    if (!operation) {
        refuse(message, kUnknownCommandError, QStringLiteral("unknown command ") + qt(word));
        return true;
    }
    // The creation sequence lets messages through while it fills the list; a command then
    // would run inside it.
    if (window_.creating()) {
        refuse(message, kStartingError, QStringLiteral("Melodane is starting"));
        return true;
    }
    app_.run(*operation);
    // Sent after run() has returned, so the sender's Done means that the operation was called, not
    // just received.
    reply(message);
    return true;
}

bool RemoteControl::handleMpris(const QDBusMessage& message) {
    const QString interface = message.interface();
    const QString member = message.member();
    // D-Bus lets a caller leave the interface out. Such a call is tried here by its member name
    // and then goes on to the player's methods; one that names the root interface stops here.
    if (interface == QLatin1String(kRootInterface) || interface.isEmpty()) {
        if (member == QLatin1String("Raise")) {
            raiseWindow();
            reply(message);
            return true;
        }
        if (member == QLatin1String("Quit")) {
            // Answered before closing, since the close may end the program and leave the caller
            // waiting for its timeout.
            reply(message);
            window_.close();
            return true;
        }
        if (!interface.isEmpty()) return false;
    }
    if (interface != QLatin1String(kPlayerInterface) && !interface.isEmpty()) return false;
    struct Method {
        const char* name;
        std::optional<MediaControl> control;  // none: accepted, and nothing happens
    };
    static constexpr Method kMethods[] = {
        {"Next", MediaControl::Next},
        {"Previous", MediaControl::Previous},
        {"Pause", MediaControl::Pause},
        {"PlayPause", MediaControl::PlayPause},
        {"Stop", MediaControl::Stop},
        {"Play", MediaControl::Play},
        // A ceremony's song plays through; CanSeek says so, and these do nothing.
        {"Seek", std::nullopt},
        {"SetPosition", std::nullopt},
        {"OpenUri", std::nullopt},
    };
    for (const auto& method : kMethods) {
        if (member != QLatin1String(method.name)) continue;
        // A method without a control skips the starting check as well: Seek gets its empty reply
        // even while the window is being created.
        if (method.control) {
            if (window_.creating()) {
                refuse(message, kStartingError, QStringLiteral("Melodane is starting"));
                return true;
            }
            app_.runMediaControl(*method.control);
        }
        reply(message);
        return true;
    }
    return false;
}

bool RemoteControl::handleProperties(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    const QString member = message.member();
    if (arguments.isEmpty()) return false;
    const QString interface = arguments.at(0).toString();
    if (interface != QLatin1String(kRootInterface) &&
        interface != QLatin1String(kPlayerInterface)) {
        refuse(message, "org.freedesktop.DBus.Error.UnknownInterface",
               QStringLiteral("no interface ") + interface);
        return true;
    }
    // Built whole for each call, so that GetAll, Get and the check for an unknown name all work
    // from the same set.
    const QVariantMap all = properties(interface);
    if (member == QLatin1String("GetAll")) {
        reply(message, {all});
        return true;
    }
    // GetAll brings only the interface; from here on a property name is needed too.
    if (arguments.size() < 2) return false;
    const QString property = arguments.at(1).toString();
    if (!all.contains(property)) {
        refuse(message, "org.freedesktop.DBus.Error.UnknownProperty",
               QStringLiteral("no property ") + property);
        return true;
    }
    if (member == QLatin1String("Get")) {
        // The QDBusVariant makes the answer a "v", as the interface declares. Without it a bool
        // would go out as a plain "b" and not fit the caller's signature.
        reply(message, {QVariant::fromValue(QDBusVariant(all.value(property)))});
        return true;
    }
    if (member == QLatin1String("Set")) {
        // The rate is the song's own: a set is taken and changes nothing.
        if (property == QLatin1String("Volume") && arguments.size() >= 3) {
            // The new value arrives as a D-Bus variant and has to be taken out of its QDBusVariant
            // before it can be read as a number.
            app_.setMediaVolume(arguments.at(2).value<QDBusVariant>().variant().toDouble());
            reply(message);
        } else if (property == QLatin1String("Rate")) {
            reply(message);
        } else {
            refuse(message, "org.freedesktop.DBus.Error.PropertyReadOnly",
                   property + QStringLiteral(" is read-only"));
        }
        return true;
    }
    return false;
}

QVariantMap RemoteControl::properties(const QString& interface) const {
    if (interface == QLatin1String(kRootInterface)) {
        return {
            {QStringLiteral("CanQuit"), true},
            {QStringLiteral("CanRaise"), true},
            {QStringLiteral("HasTrackList"), false},
            {QStringLiteral("Identity"), QStringLiteral("Melodane")},
            {QStringLiteral("DesktopEntry"), QString::fromLatin1(kDesktopId)},
            {QStringLiteral("SupportedUriSchemes"), QStringList()},
            {QStringLiteral("SupportedMimeTypes"), QStringList()},
        };
    }
    // handleProperties has let only the two known interfaces through, so what isn't the root is
    // the player. The position is in microseconds, MPRIS's unit, and the cast to qlonglong sends
    // it as the declared "x".
    const NowPlaying now = app_.nowPlaying();
    return {
        {QStringLiteral("PlaybackStatus"), QString::fromLatin1(statusWord(now.status))},
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), app_.mediaVolume()},
        {QStringLiteral("Position"), static_cast<qlonglong>(app_.positionUs())},
        {QStringLiteral("MinimumRate"), 1.0},
        {QStringLiteral("MaximumRate"), 1.0},
        {QStringLiteral("CanGoNext"), true},
        {QStringLiteral("CanGoPrevious"), true},
        {QStringLiteral("CanPlay"), true},
        {QStringLiteral("CanPause"), true},
        {QStringLiteral("CanSeek"), false},
        {QStringLiteral("CanControl"), true},
    };
}

QVariantMap RemoteControl::metadata() const {
    const NowPlaying now = app_.nowPlaying();
    // Stopped, the map holds the id alone, with no title or length left over from the last song.
    if (now.status == NowPlaying::Status::Stopped) {
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kNoTrack)))}};
    }
    // The same song keeps its id: a path element is letters, digits and "_".
    const QByteArray name(now.name.data(), static_cast<qsizetype>(now.name.size()));
    // A song's name may hold spaces or accents that an object path can't, so its digest is used: 8
    // bytes, 16 hex digits after the "s". Songs with equal names get equal ids.
    const QString id =
        QStringLiteral("/org/melodane/Melodane/song/s") +
        QString::fromLatin1(
            QCryptographicHash::hash(name, QCryptographicHash::Sha256).left(8).toHex());
    return {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(id))},
        {QStringLiteral("mpris:length"), static_cast<qlonglong>(now.lengthUs)},
        {QStringLiteral("xesam:title"), qt(now.name)},
    };
}

void RemoteControl::raiseWindow() {
    // Only the minimized bit is cleared, so a maximized window comes back maximized. show() alone
    // would leave a minimized window as it is.
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    // raise() changes the stacking and this asks for the keyboard focus, which the desktop may
    // refuse.
    window_.activateWindow();
}

// Can be called when nothing relevant has changed, as it sends only what differs from announced_.
// After a pause the map holds just PlaybackStatus "Paused". The position isn't among the changes,
// because MPRIS has clients ask for it.
void RemoteControl::announce() {
    const NowPlaying now = app_.nowPlaying();
    QVariantMap changed;
    if (now.status != announced_.status) {
        changed.insert(QStringLiteral("PlaybackStatus"),
                       QString::fromLatin1(statusWord(now.status)));
    }
    if (now.name != announced_.name || now.lengthUs != announced_.lengthUs) {
        // MPRIS treats the metadata as one property, so a new length alone sends the whole map
        // again.
        changed.insert(QStringLiteral("Metadata"), metadata());
    }
    // The change is noticed in the level's decibels, but the value sent is mediaVolume(), the same
    // one that a Get returns.
    if (now.levelDb != announced_.levelDb) {
        changed.insert(QStringLiteral("Volume"), app_.mediaVolume());
    }
    // Has to follow the comparisons above; without it the next call would announce the same
    // changes again.
    announced_ = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kMprisPath),
                                                     QString::fromLatin1(kPropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal's fixed order: interface, changed values, names of invalidated properties. The
    // last is empty because each change is sent with its value.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    bus_.send(signal);
}

void RemoteControl::reply(const QDBusMessage& message, const QList<QVariant>& arguments) {
    // A caller can mark its message as wanting no answer; the work is done all the same and
    // nothing is sent back.
    if (message.isReplyRequired()) bus_.send(message.createReply(arguments));
}

void RemoteControl::refuse(const QDBusMessage& message, const char* error, const QString& text) {
    // For such a caller a refusal goes unseen, too: the command isn't run and no error tells of
    // it.
    if (message.isReplyRequired()) {
        bus_.send(message.createErrorReply(QString::fromLatin1(error), text));
    }
}

}  // namespace melodane::linux_backend
