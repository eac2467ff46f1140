// The running program on the session bus: its commands for other processes (`melodane --next`),
// the one copy per song folder, and the MPRIS 2 media player that desktops' media keys and
// sound menus drive. The session bus is the user's own, so no other user reaches it.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <optional>
#include <string>

#include "app/app.h"

namespace melodane::linux_backend {

class MainWindow;

// The copy of one song folder answers on a bus name made from the folder's canonical path, so
// that two folders never share one; the copy started first also answers on this name, which a
// command reaches when the folder is not known (an installed program's).
inline constexpr char kFirstCopyName[] = "org.melodane.Melodane";
inline constexpr char kCommandPath[] = "/org/melodane/Melodane";
inline constexpr char kCommandInterface[] = "org.melodane.Melodane";
inline constexpr char kMprisName[] = "org.mpris.MediaPlayer2.melodane";
inline constexpr char kMprisPath[] = "/org/mpris/MediaPlayer2";

QString folderBusName(const std::string& folder);
// The folder as the copies compare it: its canonical path, or the path as given.
std::string canonicalFolder(const std::string& folder);

// What sending a command came to: done, no copy runs there, or another failure (the reason).
struct CommandResult {
    enum class Outcome { Done, NoneRunning, Failed };
    Outcome outcome = Outcome::Done;
    std::string reason;
};
// Sends a command word ("next", or "raise" for the window) to the copy of `folder`, or with no
// folder to the copy started first. Needs a QCoreApplication.
CommandResult sendCommand(const QDBusConnection& bus, const std::optional<std::string>& folder,
                          const std::string& word);

// True when a copy answers for `folder` (no folder: any copy). Then a start of the same folder
// asks it to show its window instead of opening a second one.
bool copyRuns(const QDBusConnection& bus, const std::optional<std::string>& folder);

// Registered for the life of the running window; the App and the window outlive it.
class RemoteControl final : public QDBusVirtualObject {
public:
    RemoteControl(QDBusConnection bus, const std::string& folder, App& app, MainWindow& window);
    ~RemoteControl() override;
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    // False when the folder's name is another copy's: that copy got there first.
    bool claimed() const { return claimed_; }
    // The MPRIS name this copy took ("" when none could be had).
    const QString& mprisName() const { return mprisName_; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool handleCommand(const QDBusMessage& message);
    bool handleMpris(const QDBusMessage& message);
    bool handleProperties(const QDBusMessage& message);
    void raiseWindow();
    void announce();
    QVariantMap properties(const QString& interface) const;
    QVariantMap metadata() const;
    void reply(const QDBusMessage& message, const QList<QVariant>& arguments = {});
    void refuse(const QDBusMessage& message, const char* error, const QString& text);

    QDBusConnection bus_;
    std::string folder_;  // canonical
    App& app_;
    MainWindow& window_;
    bool claimed_ = false;
    QString mprisName_;
    NowPlaying announced_;
};

}  // namespace melodane::linux_backend
