// The Linux backend under the shared contract cases: the real window's controls, the real
// player on a private sound server's null sink, real files, and key grabs on the X server the
// tests run on.
#include <optional>

#include "platform/linux/linux_backend.h"
#include "tests/contract/contract_tests.h"
#include "tests/linux/linux_test_support.h"

namespace melodane::linux_backend {

namespace {

using testing::fixture;

class LinuxContractBackend final : public contract::Backend {
public:
    LinuxContractBackend() : backend_(executableFolder()) {
        backend_.window().timer().onTick = [this] { ++ticks_; };
    }

    platform::ListView& list() override { return backend_.window().songList(); }
    platform::ProgressBar& progress() override { return backend_.window().progress(); }
    platform::PopupMenu& menu() override { return backend_.window().menu(); }
    platform::Label& label() override { return backend_.window().statusLabel(); }
    platform::Button& button() override { return backend_.window().button(Name::按钮1); }
    platform::Timer& timer() override { return backend_.window().timer(); }
    int runFor(int milliseconds) override {
        const int before = ticks_;
        testing::runEventLoop(milliseconds);
        return ticks_ - before;
    }
    platform::MediaPlayer& player() override { return backend_.player(); }
    contract::MediaFixtures media() override {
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
    platform::HotKeyService& hotKeys() override { return backend_.hotKeys(); }
    bool holdKeyElsewhere(int virtualKey) override {
        other_ = connectToDisplay();
        if (!other_) return false;
        otherGrabs_.emplace(other_.get());
        return otherGrabs_->grab(otherGrabs_->keycodesOf(keysymOfVirtualKey(virtualKey)));
    }

private:
    testing::TempFolders folders_;
    LinuxBackend backend_;
    int ticks_ = 0;
    XcbConnection other_;  // "another program"
    std::optional<KeyGrabber> otherGrabs_;
};

std::unique_ptr<contract::Backend> makeLinuxBackend() {
    return std::make_unique<LinuxContractBackend>();
}

}  // namespace

}  // namespace melodane::linux_backend

namespace melodane::contract {
INSTANTIATE_TEST_SUITE_P(Linux, ContractTest,
                         testing::Values(BackendFactory(&linux_backend::makeLinuxBackend)));
}  // namespace melodane::contract
