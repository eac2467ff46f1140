// System-wide hot keys on Wayland: the desktop portal's global shortcuts
// (org.freedesktop.portal.GlobalShortcuts), which the compositor delivers whichever window
// has the focus. The keys announced by willRegister (the four arrows unless another set is
// announced) are bound together in one session at the first registration, as the portal asks
// for the whole set at once and may show it to the user.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hotkeys/held_keys.h"
#include "platform/linux/linux_hot_keys.h"

namespace melodane::linux_backend {

// The key as the shortcuts format writes a trigger ("CTRL+SHIFT+F9", "Page_Up"); empty for
// no key.
QString portalTrigger(platform::Key key);

class PortalHotKeys final : public QObject, public LinuxHotKeys {
    Q_OBJECT

public:
    // `answerTimeoutMs`: how long a request may wait for the portal's answer, which can
    // include the user confirming the shortcuts in a dialog.
    explicit PortalHotKeys(QDBusConnection bus = QDBusConnection::sessionBus(),
                           int answerTimeoutMs = 30000);
    ~PortalHotKeys() override;
    PortalHotKeys(const PortalHotKeys&) = delete;
    PortalHotKeys& operator=(const PortalHotKeys&) = delete;

    bool available() const override { return available_; }
    // False also for a key the user or the portal refused, or left without a trigger.
    void willRegister(std::span<const platform::KeyRequest> keys) override;
    bool registerKey(int id, platform::Key key) override;
    std::string failureReason() const override;
    void unregisterKey(int id) override;

private slots:
    void activated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                   const QVariantMap& options);
    void deactivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                     const QVariantMap& options);
    void answered(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    bool openSession();
    void closeSession();
    // Sends a portal request and waits for its Response signal; the results on success.
    std::optional<QVariantMap> request(const QString& method, QList<QVariant> arguments,
                                       QVariantMap options);
    QString requestPath(const QString& token) const;
    void listenForAnswer(const QString& path, bool listen);
    void listenForKeys(bool listen);

    struct Wanted {
        platform::Key key;
        QString id;
        QString description;
        bool operator==(const Wanted&) const = default;
    };

    QDBusConnection bus_;
    std::vector<Wanted> wanted_;  // the set the next session binds
    int answerTimeoutMs_;
    bool available_ = false;
    bool sessionTried_ = false;
    QString session_;                    // object path; empty while none is open
    std::set<QString> bound_;            // the shortcuts the portal gave a trigger
    std::map<int, QString> registered_;  // our id -> shortcut id
    HeldKeys held_;                      // by our id
    int nextToken_ = 0;
    QString awaitedPath_;
    QEventLoop* waiting_ = nullptr;
    std::optional<std::pair<uint, QVariantMap>> answer_;
    std::string refusal_;  // why the last request got no answer, for the log
};

}  // namespace melodane::linux_backend
