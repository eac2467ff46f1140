#include "platform/linux/portal_hot_keys.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QTimer>
#include <algorithm>
#include <array>

#include "platform/linux/qt_text.h"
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

// Bound when the caller names no set of its own: the four arrows of the program's start.
struct DefaultShortcut {
    melodane::platform::KeyCode key;
    const char* id;
    const char* description;  // what the desktop shows in its shortcut settings
};
constexpr std::array<DefaultShortcut, 4> kDefaults{{
    {melodane::platform::KeyCode::Right, "play-stop", "播放/停止"},
    {melodane::platform::KeyCode::Left, "pause-continue", "暂停/继续"},
    {melodane::platform::KeyCode::Up, "previous-song", "上一首"},
    {melodane::platform::KeyCode::Down, "next-song", "下一首"},
}};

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
    for (const DefaultShortcut& d : kDefaults) {
        wanted_.push_back({d.key, QString::fromLatin1(d.id), QString::fromUtf8(d.description)});
    }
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

QString portalTrigger(platform::Key key) {
    using platform::KeyCode;
    QString trigger;
    if ((key.modifiers & platform::kCtrl) != 0) trigger += QStringLiteral("CTRL+");
    if ((key.modifiers & platform::kAlt) != 0) trigger += QStringLiteral("ALT+");
    if ((key.modifiers & platform::kShift) != 0) trigger += QStringLiteral("SHIFT+");
    if ((key.modifiers & platform::kWin) != 0) trigger += QStringLiteral("LOGO+");
    const auto from = [&key](KeyCode first) {
        return static_cast<int>(key.code) - static_cast<int>(first);
    };
    // xkbcommon's keysym names, as the shortcuts format spells keys.
    if (key.code >= KeyCode::A && key.code <= KeyCode::Z) {
        trigger += QChar(u'a' + from(KeyCode::A));
    } else if (key.code >= KeyCode::Digit0 && key.code <= KeyCode::Digit9) {
        trigger += QChar(u'0' + from(KeyCode::Digit0));
    } else if (key.code >= KeyCode::F1 && key.code <= KeyCode::F24) {
        trigger += QStringLiteral("F%1").arg(1 + from(KeyCode::F1));
    } else if (key.code >= KeyCode::Numpad0 && key.code <= KeyCode::Numpad9) {
        trigger += QStringLiteral("KP_%1").arg(from(KeyCode::Numpad0));
    } else {
        const char* name = nullptr;
        switch (key.code) {
            case KeyCode::Left: name = "Left"; break;
            case KeyCode::Right: name = "Right"; break;
            case KeyCode::Up: name = "Up"; break;
            case KeyCode::Down: name = "Down"; break;
            case KeyCode::PageUp: name = "Page_Up"; break;
            case KeyCode::PageDown: name = "Page_Down"; break;
            case KeyCode::Home: name = "Home"; break;
            case KeyCode::End: name = "End"; break;
            case KeyCode::Insert: name = "Insert"; break;
            case KeyCode::Delete: name = "Delete"; break;
            case KeyCode::Space: name = "space"; break;
            case KeyCode::Enter: name = "Return"; break;
            case KeyCode::Escape: name = "Escape"; break;
            case KeyCode::Tab: name = "Tab"; break;
            case KeyCode::Backspace: name = "BackSpace"; break;
            case KeyCode::MediaPlayPause: name = "XF86AudioPlay"; break;
            case KeyCode::MediaStop: name = "XF86AudioStop"; break;
            case KeyCode::MediaNext: name = "XF86AudioNext"; break;
            case KeyCode::MediaPrevious: name = "XF86AudioPrev"; break;
            default: return {};
        }
        trigger += QLatin1String(name);
    }
    return trigger;
}

void PortalHotKeys::willRegister(std::span<const platform::KeyRequest> keys) {
    std::vector<Wanted> wanted;
    for (const auto& request : keys) {
        wanted.push_back({request.key, qt(request.id), qt(request.description)});
    }
    if (wanted == wanted_) return;
    // Another set is another request; the portal binds a session's shortcuts once.
    closeSession();
    sessionTried_ = false;
    registered_.clear();
    wanted_ = std::move(wanted);
}

bool PortalHotKeys::registerKey(int id, platform::Key key) {
    if (!available_ || key.none()) return false;
    const auto it = std::find_if(wanted_.begin(), wanted_.end(),
                                 [&key](const Wanted& w) { return w.key == key; });
    if (it == wanted_.end()) return false;
    if (!sessionTried_) {
        // Once per set of keys: a refused set is not asked for again key by key.
        sessionTried_ = true;
        if (!openSession()) closeSession();
    }
    if (bound_.count(it->id) == 0) return false;
    registered_[id] = it->id;
    return true;
}

std::string PortalHotKeys::failureReason() const {
    if (!available_) return "no shortcuts portal";
    return refusal_.empty() ? "the portal gave it no trigger" : "the portal: " + refusal_;
}

void PortalHotKeys::unregisterKey(int id) {
    held_.release(id);
    registered_.erase(id);
    forgetRepeats(id);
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
    for (const Wanted& w : wanted_) {
        wanted.append({w.id,
                       {{QStringLiteral("description"), w.description},
                        {QStringLiteral("preferred_trigger"), portalTrigger(w.key)}}});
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
    held_.releaseAll();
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
    if (!answer_ || answer_->first != 0) {  // 1: refused, 2: failed
        refusal_ = reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage().toStdString()
                   : !answer_                                 ? "no answer"
                   : answer_->first == 1                      ? "refused"
                                                              : "failed";
        return std::nullopt;
    }
    refusal_.clear();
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
        // The portal repeats Activated for a held key without a Deactivated between.
        if ((held_.press(id) || repeats(id)) && onPressed) onPressed(id);
        return;
    }
}

void PortalHotKeys::deactivated(const QDBusObjectPath& session, const QString& shortcut,
                                qulonglong /*timestamp*/, const QVariantMap& /*options*/) {
    if (session.path() != session_) return;
    for (const auto& [id, name] : registered_) {
        if (name == shortcut) held_.release(id);
    }
}

}  // namespace melodane::linux_backend
