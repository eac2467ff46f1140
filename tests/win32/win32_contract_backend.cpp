// The Win32 backend under the shared contract cases.
#include <windows.h>

#include <algorithm>
#include <future>
#include <thread>

#include "platform/win32/steady_timer.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_collator.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_hot_keys.h"
#include "platform/win32/win32_player.h"
#include "platform/win32/win32_settings_store.h"
#include "tests/contract/contract_tests.h"
#include "tests/win32/test_host.h"

namespace melodane::win32::test {

namespace {

// Registers a key from another thread, as another program would hold it.
class KeyHolder {
public:
    // Starts the holding thread and returns only after that thread has reported its result. The
    // wait lets the lambda use the local promise by reference, and guarantees that threadId_ is
    // set before the destructor can read it.
    KeyHolder(int virtualKey, UINT modifiers) {
        std::promise<bool> registered;
        auto result = registered.get_future();
        thread_ = std::thread([this, virtualKey, modifiers, &registered] {
            threadId_ = GetCurrentThreadId();
            // On a window of its own: Wine 8.0's server crashes on a later press of a key that was
            // held by a thread (no window) that has ended.
            UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                nullptr, GetModuleHandleW(nullptr), nullptr));
            // Registration fails if the combination is already taken, and a missing window also
            // counts as not held. Windows ties the hot key to this window and thread.
            const bool held = window && RegisterHotKey(window.get(), 1, modifiers,
                                                       static_cast<UINT>(virtualKey)) != 0;
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue that WM_QUIT needs
            // Comes after the queue exists, because the constructor may return at once and the
            // destructor may then post WM_QUIT; a post to a thread without a queue would fail and
            // leave join waiting.
            registered.set_value(held);
            // Discards whatever arrives, presses of the held key included. WM_QUIT makes
            // GetMessageW return 0 and an error gives -1, so both end the loop.
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            }
            // Must run on the thread that registered the key, and before the window is destroyed
            // at the end of the lambda.
            if (held) UnregisterHotKey(window.get(), 1);
        });
        held_ = result.get();
    }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    // Ends the message loop, then waits until the thread has released its key, so the combination
    // is free again once this returns.
    ~KeyHolder() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    bool held() const { return held_; }

private:
    std::thread thread_;
    DWORD threadId_ = 0;
    bool held_ = false;
};

class Win32ContractBackend final : public contract::Backend {
public:
    Win32ContractBackend() : hotKeys_(host_.hwnd()) {
        // As the main window hosts them: the player tells the window through its messages.
        player_.setEvents(
            host_.hwnd(), [this] { ++ends_; }, [] {});
        // The player sees each hooked message first; a WM_TIMER it doesn't handle goes on to the
        // hot keys. The result is true when either of them took the message.
        host_.setMessageHook([this](UINT message, WPARAM wParam, LPARAM lParam) {
            return player_.handleMessage(message, wParam, lParam) ||
                   (message == WM_TIMER && hotKeys_.onTimer(wParam));
        });
    }

    platform::ListView& list() override { return host_.controls().songList(); }
    // Windows locale names use hyphens, so "pt_BR" becomes "pt-BR" before the collator gets it.
    std::unique_ptr<platform::Collator> collator(const std::string& locale) override {
        std::wstring name = widen(locale);
        std::replace(name.begin(), name.end(), L'_', L'-');
        return std::make_unique<Win32Collator>(std::move(name));
    }
    platform::ProgressBar& progress() override { return host_.controls().progress(); }
    platform::PopupMenu& menu() override { return host_.controls().menu(); }
    platform::Label& label() override { return host_.controls().statusLabel(); }
    platform::Button& button() override { return host_.controls().button(Name::playStopButton); }
    platform::Timer& timer() override { return host_.controls().timer(); }
    int runFor(int milliseconds) override { return host_.runFor(milliseconds); }
    // Blocks the calling thread without handling messages, so those posted to its windows wait in
    // the queue meanwhile.
    void holdWindowThread(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
    platform::MediaPlayer& player() override { return player_.engine(); }
    std::optional<int> songEndsSeen() override { return ends_; }
    contract::MediaFixtures media() override {
        return {fixture("tone3s.mp3"), fixture("vbr4s.mp3"), fixture("short1s.mp3"),
                fixture("not-an-mp3.mp3"), fixture("missing.mp3")};
    }
    platform::SettingsStore& settings() override { return settings_; }
    platform::FileSystem& files() override { return files_; }
    std::string makeFolder() override { return folders_.make(); }
    void writeRaw(const std::string& path, const std::string& bytes) override {
        writeBytes(path, bytes);
    }
    std::optional<std::string> readRaw(const std::string& path) override { return readBytes(path); }
    void makeSubfolder(const std::string& folder, const std::string& name) override {
        // Creates a single level, so the parent folder must exist. An existing folder is accepted;
        // other failures throw.
        std::filesystem::create_directory(pathOf(folder + "\\" + name));
    }
    std::optional<std::string> legacyBytes(const std::string& utf8) override {
        return AnsiCodePage().fromUtf8(utf8);
    }
    // With UTF-8 as the ANSI code page, the legacy encoding and UTF-8 are the same.
    bool asciiFilesTakeUtf8() override { return GetACP() == CP_UTF8; }
    void setReadOnly(const std::string& path, bool readOnly) override {
        // The call replaces the settable attributes as a whole, so clearing read-only also clears
        // flags such as hidden.
        SetFileAttributesW(pathOf(path).c_str(),
                           readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
    }
    std::string leftoverOfAGoneWriter(const std::string&) override {
        return ini::leftoverName("sysmp3.ini", 4711, 0);
    }
    platform::HotKeyService& hotKeys() override { return hotKeys_; }
    // The holder is stored even if registration failed, and a held key stays taken until the
    // backend is destroyed. Asking twice for the same key therefore gives true, then false.
    bool holdKeyElsewhere(platform::Key key) override {
        holders_.push_back(std::make_unique<KeyHolder>(static_cast<int>(virtualKeyOf(key.code)),
                                                       hotKeyModifiersOf(key.modifiers)));
        return holders_.back()->held();
    }

private:
    // Declared before hotKeys_, whose construction needs this host's window; reverse destruction
    // also keeps the host until the members below are gone.
    ControlHost host_;
    Win32Player player_;
    Win32SettingsStore settings_;
    Win32FileSystem files_;
    TempFolders folders_;
    Win32HotKeys hotKeys_;
    // Held by pointer because each thread captures its holder's address, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<KeyHolder>> holders_;
    int ends_ = 0;
};

std::unique_ptr<contract::Backend> makeWin32Backend() {
    return std::make_unique<Win32ContractBackend>();
}

}  // namespace

}  // namespace melodane::win32::test

namespace melodane::contract {
// Passes the factory rather than a backend, so no window or player is created while the suite is
// being registered.
INSTANTIATE_TEST_SUITE_P(Win32, ContractTest,
                         testing::Values(BackendFactory(&win32::test::makeWin32Backend)));
}  // namespace melodane::contract
