// The settings dialog on Win32: a window of its own over the main window, built from
// window/settings_dialog.h over the portable model.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_dialog_model.h"
#include "platform/win32/dpi.h"
#include "platform/win32/handles.h"
#include "window/settings_dialog.h"

namespace melodane::win32 {

inline constexpr wchar_t kSettingsDialogClass[] = L"MelodaneSettings";

// The control id of that role and key row in a dialog of this layout; 0 for none.
int dialogControlId(const DialogLayout& layout, DialogRole role, int row = 0);

// The key of a key-down message with the modifiers held now; nothing for a key outside the
// vocabulary or a lone modifier.
std::optional<platform::Key> keyOfVirtualKey(UINT virtualKey);

class SettingsDialog {
public:
    explicit SettingsDialog(const Dpi& dpi) : dpi_(dpi) {}
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Opens over `owner`, which takes no input until the dialog closes; returns at once.
    // Exactly one of the callbacks comes when it closes.
    bool open(HWND owner, const OperatorSettings& current, std::vector<std::string> outputs);
    bool isOpen() const { return window_ != nullptr; }
    HWND hwnd() const { return window_.get(); }

    std::function<void(const OperatorSettings&)> onAccepted;
    std::function<void()> onCancelled;
    // A key field waits for a key (true) or no longer does.
    std::function<void(bool)> onKeyWaiting;
    // The control of that role and key row while the dialog is open.
    HWND control(DialogRole role, int row = 0) const;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onCommand(int index, int notification);
    bool onKey(UINT virtualKey);
    void showModel();
    // The key field of `row` takes the next key; -1: none does.
    void setWaitingRow(int row);
    void close(bool accepted);

    const Dpi& dpi_;
    HWND owner_ = nullptr;
    std::optional<SettingsDialogModel> model_;
    DialogLayout layout_;
    int waitingRow_ = -1;  // the key field that takes the next key
    UniqueFont font_;
    UniqueWindow window_;  // last: it goes first
};

}  // namespace melodane::win32
