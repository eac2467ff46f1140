// The fake backend under the contract cases, so that what the unit tests prove on the fake
// holds for the real backends too.
#include <utility>

#include "tests/contract/contract_tests.h"
#include "tests/fake/fake_platform.h"

namespace melodane::fake {

namespace {

// Puts the in-memory fakes behind the interface the contract cases are written against. Time
// passes only in runFor() and holdWindowThread(): the first moves both player and timer, the
// second the player alone.
class FakeContractBackend final : public contract::Backend {
public:
    FakeContractBackend() {
        // Each length is half a second past a whole one, so the reported seconds (3500 / 1000 = 3)
        // differ from the moment the sound ends. The other two paths that media() returns are not
        // added, so opening them fails.
        player_.addMedia("/fixtures/tone3s.mp3", 3500);
        player_.addMedia("/fixtures/vbr4s.mp3", 4500);
        player_.addMedia("/fixtures/short1s.mp3", 1500);
    }

    platform::ListView& list() override { return list_; }
    platform::ProgressBar& progress() override { return progress_; }
    platform::PopupMenu& menu() override { return menu_; }
    platform::Label& label() override { return label_; }
    platform::Button& button() override { return button_; }
    platform::Timer& timer() override { return timer_; }
    // Returns the number of ticks; ends of songs are counted in ends_ on the way.
    int runFor(int milliseconds) override {
        // A notice that waited is taken now, unless a command since has made it stale.
        if (std::exchange(endWaits_, false) && player_.state() == platform::MediaPlayer::Stopped &&
            player_.positionMs() > 0 && player_.opens() == opensWhenEnded_) {
            ++ends_;
        }
        if (player_.advance(milliseconds)) ++ends_;
        return timer_.elapse(milliseconds);
    }
    // The sound goes on while the window thread is busy, but neither ticks nor notices get
    // through. An end is only noted here, together with the number of opens so far; a later open()
    // changes that number and so makes the notice stale.
    void holdWindowThread(int milliseconds) override {
        if (player_.advance(milliseconds)) {
            endWaits_ = true;
            opensWhenEnded_ = player_.opens();
        }
    }
    platform::MediaPlayer& player() override { return player_; }
    std::optional<int> songEndsSeen() override { return ends_; }
    contract::MediaFixtures media() override {
        return {"/fixtures/tone3s.mp3", "/fixtures/vbr4s.mp3", "/fixtures/short1s.mp3",
                "/fixtures/not-an-mp3.mp3", "/fixtures/missing.mp3"};
    }
    platform::SettingsStore& settings() override { return settings_; }
    platform::FileSystem& files() override { return files_; }
    // Hands out a new path each time and creates nothing: in the fake a folder exists as soon as a
    // file is written into it.
    std::string makeFolder() override { return "/tmp/folder" + std::to_string(++folders_); }
    // Uses the same writeFile() as the code under test, so a new file also shows up in its
    // folder's listing.
    void writeRaw(const std::string& path, const std::string& bytes) override {
        files_.writeFile(path, bytes);
    }
    std::optional<std::string> readRaw(const std::string& path) override {
        return files_.contents(path);
    }
    void makeSubfolder(const std::string& folder, const std::string& name) override {
        files_.addFolder(folder, name);
    }
    std::optional<std::string> legacyBytes(const std::string& utf8) override {
        return ini::Latin1CodePage().fromUtf8(utf8);
    }
    bool asciiFilesTakeUtf8() override { return true; }
    void setReadOnly(const std::string& path, bool readOnly) override {
        files_.makeReadOnly(path, readOnly);
    }
    // Returns only a name, with a fixed writer number, since no process has to be started and
    // ended for it here.
    std::string leftoverOfAGoneWriter(const std::string&) override {
        return ini::leftoverName("sysmp3.ini", 4711, 0);
    }
    // Null says that the fake has no collator for a named locale to offer.
    std::unique_ptr<platform::Collator> collator(const std::string&) override { return nullptr; }
    platform::HotKeyService& hotKeys() override { return hotKeys_; }
    bool holdKeyElsewhere(platform::Key key) override {
        hotKeys_.holdElsewhere(key);
        return true;
    }

private:
    FakeListView list_;
    FakeProgressBar progress_{controlLayout(Name::progressBar).rangeMax};
    FakePopupMenu menu_;
    FakeLabel label_;
    FakeButton button_{""};
    FakeTimer timer_;
    FakeMediaPlayer player_;
    // Must stay above settings_, which is built on it: members are initialised in the order of
    // their declaration.
    FakeFileSystem files_{"/opt/melodane", "/"};
    FakeSettingsStore settings_{files_};
    FakeHotKeyService hotKeys_;
    int folders_ = 0;
    int ends_ = 0;
    bool endWaits_ = false;
    // Means something only while endWaits_ is true.
    int opensWhenEnded_ = 0;
};

}  // namespace

// Outside the unnamed namespace so that the suite below, in another namespace, can name it.
std::unique_ptr<contract::Backend> makeFakeBackend() {
    return std::make_unique<FakeContractBackend>();
}

}  // namespace melodane::fake

namespace melodane::contract {
INSTANTIATE_TEST_SUITE_P(Fake, ContractTest,
                         testing::Values(BackendFactory(&fake::makeFakeBackend)));
}  // namespace melodane::contract
