#include "platform/linux/portal_hot_keys.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QTimer>
#include <array>

#include "platform/linux/startup.h"

namespace {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

struct Arrow {
    int virtualKey;
    const char* id;
    const char* trigger;  // the xkb key name, as the portal writes triggers
    const char* description;
};
// Descriptions are what the desktop shows in its shortcut settings.
constexpr std::array<Arrow, 4> kArrows{{
    {0x27, "play-stop", "Right", "播放/停止"},
    {0x25, "pause-continue", "Left", "暂停/继续"},
    {0x26, "previous-song", "Up", "上一首"},
    {0x28, "next-song", "Down", "下一首"},
}};

const Arrow* arrowOf(int virtualKey) {
    for (const Arrow& arrow : kArrows) {
        if (arrow.virtualKey == virtualKey) return &arrow;
    }
    return nullptr;
}

QString pathText(const QVariant& value) {
    // The portal documents a string; some send an object path.
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

}  // namespace

namespace melodane::linux_backend {

PortalHotKeys::PortalHotKeys(QDBusConnection bus, int answerTimeoutMs)
    : bus_(std::move(bus)), answerTimeoutMs_(answerTimeoutMs) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!bus_.isConnected()) return;
    // Tells the portal which program this is, before any other request; a portal without
    // the registry finds out by itself, and one that was told already refuses: both fine.
    QDBusMessage registry = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    registry.setArguments({QString::fromLatin1(kDesktopId), QVariantMap()});
    bus_.call(registry, QDBus::Block, 5000);
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({kShortcuts, QStringLiteral("version")});
    const QDBusMessage reply = bus_.call(get, QDBus::Block, 10000);
    available_ = reply.type() == QDBusMessage::ReplyMessage;
}

PortalHotKeys::~PortalHotKeys() { closeSession(); }

bool PortalHotKeys::registerKey(int id, int virtualKey) {
    const Arrow* arrow = arrowOf(virtualKey);
    if (arrow == nullptr || !available_) return false;
    if (!sessionTried_) {
        // Once per set of keys: a refused set is not asked for again key by key.
        sessionTried_ = true;
        if (!openSession()) closeSession();
    }
    const QString shortcut = QString::fromLatin1(arrow->id);
    if (bound_.count(shortcut) == 0) return false;
    registered_[id] = shortcut;
    return true;
}

void PortalHotKeys::unregisterKey(int id) {
    if (const auto it = registered_.find(id); it != registered_.end()) {
        held_.erase(it->second);
        registered_.erase(it);
    }
    if (registered_.empty()) {
        closeSession();
        sessionTried_ = false;
    }
}

bool PortalHotKeys::openSession() {
    const auto created = request(
        QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), QStringLiteral("melodane%1").arg(++nextToken_)}});
    if (!created) return false;
    session_ = pathText(created->value(QStringLiteral("session_handle")));
    if (session_.isEmpty()) return false;
    listenForKeys(true);

    QList<PortalShortcut> wanted;
    for (const Arrow& arrow : kArrows) {
        wanted.append(
            {QString::fromLatin1(arrow.id),
             {{QStringLiteral("description"), QString::fromUtf8(arrow.description)},
              {QStringLiteral("preferred_trigger"), QString::fromLatin1(arrow.trigger)}}});
    }
    const auto bound = request(
        QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(wanted), QString()},
        {});
    if (!bound) return false;
    const auto given = qdbus_cast<QList<PortalShortcut>>(bound->value(QStringLiteral("shortcuts")));
    for (const PortalShortcut& shortcut : given) {
        const auto trigger = shortcut.properties.find(QStringLiteral("trigger_description"));
        if (trigger != shortcut.properties.end() && trigger->toString().isEmpty()) continue;
        bound_.insert(shortcut.id);
    }
    return true;
}

void PortalHotKeys::closeSession() {
    if (session_.isEmpty()) return;
    listenForKeys(false);
    const QDBusMessage close = QDBusMessage::createMethodCall(
        kPortal, session_, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Close"));
    bus_.call(close, QDBus::Block, 2000);
    session_.clear();
    bound_.clear();
    held_.clear();
}

QString PortalHotKeys::requestPath(const QString& token) const {
    QString sender = bus_.baseService();  // ":1.42" -> "1_42"
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void PortalHotKeys::listenForAnswer(const QString& path, bool listen) {
    const char* slot = SLOT(answered(uint, QVariantMap, QDBusMessage));
    if (listen) {
        bus_.connect(kPortal, path, kRequest, QStringLiteral("Response"), this, slot);
    } else {
        bus_.disconnect(kPortal, path, kRequest, QStringLiteral("Response"), this, slot);
    }
}

void PortalHotKeys::listenForKeys(bool listen) {
    const char* down = SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap));
    const char* up = SLOT(deactivated(QDBusObjectPath, QString, qulonglong, QVariantMap));
    if (listen) {
        bus_.connect(kPortal, kPortalPath, kShortcuts, QStringLiteral("Activated"), this, down);
        bus_.connect(kPortal, kPortalPath, kShortcuts, QStringLiteral("Deactivated"), this, up);
    } else {
        bus_.disconnect(kPortal, kPortalPath, kShortcuts, QStringLiteral("Activated"), this, down);
        bus_.disconnect(kPortal, kPortalPath, kShortcuts, QStringLiteral("Deactivated"), this, up);
    }
}

std::optional<QVariantMap> PortalHotKeys::request(const QString& method, QList<QVariant> arguments,
                                                  QVariantMap options) {
    const QString token = QStringLiteral("melodane%1").arg(++nextToken_);
    options.insert(QStringLiteral("handle_token"), token);
    // Listening before the call: the answer may come before the call's reply is read.
    awaitedPath_ = requestPath(token);
    answer_.reset();
    listenForAnswer(awaitedPath_, true);

    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kShortcuts, method);
    arguments.append(options);
    call.setArguments(arguments);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, answerTimeoutMs_);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QString handle = pathText(reply.arguments().front());
        if (handle != awaitedPath_) {  // a portal that does not honour handle_token
            listenForAnswer(awaitedPath_, false);
            awaitedPath_ = handle;
            listenForAnswer(awaitedPath_, true);
        }
        if (!answer_) {
            QEventLoop loop;
            waiting_ = &loop;
            QTimer::singleShot(answerTimeoutMs_, &loop, &QEventLoop::quit);
            // The window is not usable yet: its clicks wait until the keys are settled.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            waiting_ = nullptr;
        }
    }
    listenForAnswer(awaitedPath_, false);
    awaitedPath_.clear();
    if (!answer_ || answer_->first != 0) return std::nullopt;  // 1: refused, 2: failed
    return std::move(answer_->second);
}

void PortalHotKeys::answered(uint response, const QVariantMap& results,
                             const QDBusMessage& message) {
    if (awaitedPath_.isEmpty() || message.path() != awaitedPath_) return;
    answer_.emplace(response, results);
    if (waiting_ != nullptr) waiting_->quit();
}

void PortalHotKeys::activated(const QDBusObjectPath& session, const QString& shortcut,
                              qulonglong /*timestamp*/, const QVariantMap& /*options*/) {
    if (session_.isEmpty() || session.path() != session_) return;
    for (const auto& [id, name] : registered_) {
        if (name != shortcut) continue;
        if (!held_.insert(shortcut).second) return;  // no release since the last press
        if (onPressed) onPressed(id);
        return;
    }
}

void PortalHotKeys::deactivated(const QDBusObjectPath& session, const QString& shortcut,
                                qulonglong /*timestamp*/, const QVariantMap& /*options*/) {
    if (session.path() == session_) held_.erase(shortcut);
}

}  // namespace melodane::linux_backend
