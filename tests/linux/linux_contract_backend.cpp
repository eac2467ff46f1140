// The Linux backend under the shared contract cases: the real window's controls, the real
// player on a private sound server's null sink, real files, and the hot keys of the test program's
// display: key grabs on the X server, or the fake portal on Wayland's behalf.
#include "tests/linux/linux_contract_backend.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusInterface>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/linux/linux_backend.h"
#include "platform/linux/linux_collator.h"
#include "platform/linux/portal_hot_keys.h"
#include "platform/linux/xcb_hot_keys.h"
#include "tests/contract/contract_tests.h"
#include "tests/linux/linux_test_support.h"

namespace melodane::linux_backend {

namespace {

using testing::fixture;

// Every accessor returns a reference into the single backend_ member, so the cases drive the same
// window, player and stores throughout, and those references die with this object.
class LinuxContractBackend : public contract::Backend {
public:
    explicit LinuxContractBackend(std::unique_ptr<LinuxHotKeys> hotKeys = {})
        : backend_(executableFolder(), std::move(hotKeys)) {
        // Both handlers capture this and only ever add to their counters; nothing resets them, so
        // a reader that wants a span must take a difference.
        backend_.window().timer().onTick = [this] { ++ticks_; };
        backend_.player().onEnded = [this] { ++ends_; };
    }

    platform::ListView& list() override { return backend_.window().songList(); }
    std::unique_ptr<platform::Collator> collator(const std::string& locale) override {
        return std::make_unique<LinuxCollator>(locale);
    }
    platform::ProgressBar& progress() override { return backend_.window().progress(); }
    platform::PopupMenu& menu() override { return backend_.window().menu(); }
    platform::Label& label() override { return backend_.window().statusLabel(); }
    platform::Button& button() override { return backend_.window().button(Name::playStopButton); }
    platform::Timer& timer() override { return backend_.window().timer(); }
    // Reports only the ticks that arrive during this call: with ticks_ at 5 before the loop runs
    // and 8 after it, the result is 3.
    int runFor(int milliseconds) override {
        const int before = ticks_;
        testing::runEventLoop(milliseconds);
        return ticks_ - before;
    }
    // Sleeps without running the event loop, so the thread is really blocked and no Qt event is
    // handled on it until the sleep ends.
    void holdWindowThread(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    platform::MediaPlayer& player() override { return backend_.player(); }
    // A running total since construction, unlike the per-call count of runFor.
    std::optional<int> songEndsSeen() override { return ends_; }
    contract::MediaFixtures media() override {
        // The values are matched to the fields of MediaFixtures by position, so their order must
        // follow that struct.
        return {fixture("tone3s.mp3"), fixture("vbr4s.mp3"), fixture("short1s.mp3"),
                fixture("not-an-mp3.mp3"), fixture("missing.mp3")};
    }
    platform::SettingsStore& settings() override { return backend_.settings(); }
    platform::FileSystem& files() override { return backend_.files(); }
    std::string makeFolder() override { return folders_.make(); }
    void writeRaw(const std::string& path, const std::string& bytes) override {
        testing::writeRaw(path, bytes);
    }
    std::optional<std::string> readRaw(const std::string& path) override {
        return testing::readRaw(path);
    }
    void makeSubfolder(const std::string& folder, const std::string& name) override {
        std::filesystem::create_directory(folder + "/" + name);
    }
    std::optional<std::string> legacyBytes(const std::string& utf8) override {
        return GbkCodePage().fromUtf8(utf8);
    }
    bool asciiFilesTakeUtf8() override { return true; }
    // 0444 takes the write bit from everybody and 0644 gives it back to the owner. A process
    // running as root ignores these bits and can still write.
    void setReadOnly(const std::string& path, bool readOnly) override {
        ::chmod(path.c_str(), readOnly ? 0444 : 0644);
    }
    // Returns only a name built from the dead process's id; no file is created here, and the
    // argument is not used.
    std::string leftoverOfAGoneWriter(const std::string&) override {
        // A process that has ended and been reaped: its id names no running writer.
        const pid_t child = ::fork();
        // _exit ends the child at once, without running the exit handlers or flushing the stdio
        // buffers it copied from the test program.
        if (child == 0) ::_exit(0);
        // An ended child keeps its process id until it is waited for, and would still look present
        // to a check by id. The wait must therefore come before the name is used.
        int status = 0;
        ::waitpid(child, &status, 0);
        return ini::leftoverName("sysmp3.ini", static_cast<unsigned long>(child), 0);
    }
    platform::HotKeyService& hotKeys() override { return backend_.hotKeys(); }
    // X key grabs belong to a client, so a second connection counts as a different program even
    // inside this process. False means no display or a failed grab.
    bool holdKeyElsewhere(platform::Key key) override {
        other_ = connectToDisplay();
        if (!other_) return false;
        otherGrabs_.emplace(other_.get());
        // A key symbol can sit on more than one keycode, so the grab takes the whole set found for
        // it.
        return otherGrabs_->grab(otherGrabs_->keycodesOf(keysymOf(key.code)),
                                 otherGrabs_->maskOf(key.modifiers));
    }

protected:
    testing::TempFolders folders_;
    LinuxBackend backend_;
    int ticks_ = 0;
    int ends_ = 0;
    // Declared before otherGrabs_, which is built from its raw pointer: members are destroyed in
    // reverse order, so the grabber goes first and the connection after it.
    XcbConnection other_;  // "another program"
    std::optional<KeyGrabber> otherGrabs_;
};

// "Another program" is the user, who declines that shortcut in the portal's dialog.
class PortalContractBackend final : public LinuxContractBackend {
public:
    // Only the hot key service and the way a key is refused differ; all else is inherited.
    PortalContractBackend() : LinuxContractBackend(std::make_unique<PortalHotKeys>()) {}
    bool holdKeyElsewhere(platform::Key key) override {
        // The fake portal is told a shortcut's id, not a key, so the key is translated first: Left
        // becomes "pause-continue". Any key other than Right, Left or Up ends up as "next-song".
        const char* shortcut = key == platform::KeyCode::Right  ? "play-stop"
                               : key == platform::KeyCode::Left ? "pause-continue"
                               : key == platform::KeyCode::Up   ? "previous-song"
                                                                : "next-song";
        // With no connection given, QDBusInterface uses the session bus, so the fake has to own
        // the portal's usual name there.
        QDBusInterface control(QStringLiteral("org.freedesktop.portal.Desktop"),
                               QStringLiteral("/org/melodane/FakePortal"),
                               QStringLiteral("org.melodane.FakePortal"));
        // The call blocks until it is answered. An error, such as nobody owning the name, comes
        // back as another message type and gives false.
        return control.call(QStringLiteral("Refuse"), QStringList{QString::fromLatin1(shortcut)})
                   .type() == QDBusMessage::ReplyMessage;
    }
};

}  // namespace

std::unique_ptr<contract::Backend> makeLinuxBackend() {
    return std::make_unique<LinuxContractBackend>();
}

std::unique_ptr<contract::Backend> makePortalBackend() {
    return std::make_unique<PortalContractBackend>();
}

}  // namespace melodane::linux_backend
