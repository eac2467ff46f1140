/*
 * Builds the settings window from a layout, edits a model through it and hands the accepted
 * settings to a callback. A control's id is its position in the layout plus a fixed base, which is
 * how notifications find their item and how code finds a control. Notifications and key presses
 * change the model, and showModel writes the model back to the controls where the change can
 * affect them. While waitingRow_ is not negative, the window itself holds the focus and the next
 * usable key goes to that row. The owner is disabled from the end of open until close.
 */
#include "platform/win32/settings_dialog.h"

#include "platform/win32/api_pointers.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_hot_keys.h"
#include "platform/win32/window_binding.h"
#include "window/texts.h"

namespace melodane::win32 {

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;
// Keeps the ids clear of the system's IDOK (1) and IDCANCEL (2); less this base, those turn
// negative and onCommand drops them.
constexpr int kFirstControlId = 100;

// Layout units are pixels at 96 dpi, and MulDiv rounds to the nearest: 7 at 120 dpi is 8.75, so 9.
int scaled(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }

// The high bit means down. GetKeyState reports the state as of the message being handled, so
// modifiers match the key press even if they were released since.
bool isDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

std::wstring textOf(HWND control) {
    // One character more than the text, for the terminator GetWindowTextW writes; the count it
    // returns then cuts the string to what was really copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Keeps the caret where the text is already the same.
void showText(HWND control, const std::string& utf8) {
    const std::wstring text = widen(utf8);
    if (textOf(control) != text) SetWindowTextW(control, text.c_str());
}

}  // namespace

// Searches the codes from 1 upwards for the one that maps to this virtual key, then adds the
// modifiers held at that moment: with Ctrl and Shift down the key carries kCtrl | kShift. A key
// without a code gives nothing.
std::optional<platform::Key> keyOfVirtualKey(UINT virtualKey) {
    for (int c = 1; c <= platform::kLastKeyCode; ++c) {
        const auto code = static_cast<platform::KeyCode>(c);
        if (virtualKeyOf(code) != virtualKey) continue;
        std::uint8_t modifiers = 0;
        if (isDown(VK_CONTROL)) modifiers |= platform::kCtrl;
        if (isDown(VK_MENU)) modifiers |= platform::kAlt;
        if (isDown(VK_SHIFT)) modifiers |= platform::kShift;
        if (isDown(VK_LWIN) || isDown(VK_RWIN)) modifiers |= platform::kWin;
        return platform::Key(code, modifiers);
    }
    return std::nullopt;
}

// False when the dialog is already open or a class, window or control could not be made. The owner
// is disabled only after the last of these steps, so a failure leaves it usable.
bool SettingsDialog::open(HWND owner, const OperatorSettings& current,
                          std::vector<std::string> outputs) {
    if (window_) return false;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &SettingsDialog::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kSettingsDialogClass;
    // The class stays registered after the first dialog, so finding it there already counts as
    // success.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    owner_ = owner;
    // The model comes before the layout, which needs its command labels, and before the window,
    // whose controls may send notifications while they are created.
    model_.emplace(current, std::move(outputs));
    layout_ = settingsDialogLayout(model_->commandLabels());
    waitingRow_ = -1;

    const UINT dpi = dpi_.forWindow(owner);
    RECT rect{0, 0, scaled(layout_.width, dpi), scaled(layout_.height, dpi)};
    // The layout gives the client area; this grows it by caption and frame. The left and top edges
    // can turn negative, so the size below is taken as a difference.
    dpi_.adjustWindowRect(rect, kStyle, kExStyle, dpi);
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Centred on the owner: with an owner from 100 to 900 and a width of 400, left is 100 + (800 -
    // 400) / 2 = 300. A dialog wider than its owner overhangs on both sides.
    const int left = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    const int top = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    // The returned handle is not used: window_ is filled while the window is being created,
    // through the pointer to this object passed last.
    CreateWindowExW(kExStyle, kSettingsDialogClass, widen(layout_.title).c_str(), kStyle, left, top,
                    width, height, owner, nullptr, instance, this);
    if (!window_) return false;

    NONCLIENTMETRICSW metrics{};
    if (dpi_.nonClientMetrics(metrics, dpi))
        font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));
    // Ids follow the order of the layout's items. dialogControlId counts the same way, so skipping
    // an item here would shift the ids after it.
    int id = kFirstControlId;
    for (const DialogItem& item : layout_.items) {
        const wchar_t* windowClassName = L"BUTTON";
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        DWORD exStyle = 0;
        switch (item.role) {
            case DialogRole::FadeOutLabel:
            case DialogRole::SoundLabel:
            case DialogRole::CurveLabel:
            case DialogRole::KeyLabel:
            case DialogRole::OutputLabel:
            case DialogRole::LevelLabel:
            case DialogRole::MessageLabel:
                windowClassName = L"STATIC";
                // Assigned rather than added to, which drops WS_TABSTOP: Tab passes over labels.
                style = WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE;
                break;
            case DialogRole::FadeOutField:
            case DialogRole::SoundField:
                windowClassName = L"EDIT";
                style |= ES_AUTOHSCROLL;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case DialogRole::CurveList:
            case DialogRole::OutputList:
            case DialogRole::LevelList:
                windowClassName = L"COMBOBOX";
                style |= CBS_DROPDOWNLIST | WS_VSCROLL;
                break;
            case DialogRole::OkButton: style |= BS_DEFPUSHBUTTON; break;
            // The key fields land here too: each is a button whose caption is its key.
            default: style |= BS_PUSHBUTTON; break;
        }
        // A drop-down list's height is that of its open list.
        const bool dropDown = item.role == DialogRole::OutputList ||
                              item.role == DialogRole::LevelList ||
                              item.role == DialogRole::CurveList;
        const int controlHeight = dropDown ? item.height * 8 : item.height;
        HWND child = CreateWindowExW(
            exStyle, windowClassName, widen(item.caption).c_str(), style, scaled(item.left, dpi),
            scaled(item.top, dpi), scaled(item.width, dpi), scaled(controlHeight, dpi),
            window_.get(), pointerFrom<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (!child) {
            window_.reset();
            return false;
        }
        // The control does not take over the font, so font_ has to outlive the controls.
        if (font_) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        ++id;
    }
    HWND outputsList = control(DialogRole::OutputList);
    // Entries are added in the model's order and the lists do not sort, so an entry's position is
    // also the model's index for it.
    for (const std::string& name : model_->outputChoices()) {
        SendMessageW(outputsList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(name).c_str()));
    }
    HWND levelsList = control(DialogRole::LevelList);
    for (const std::string& level : model_->levelChoices()) {
        SendMessageW(levelsList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(level).c_str()));
    }
    HWND curvesList = control(DialogRole::CurveList);
    for (const std::string_view name : model_->curveChoices()) {
        SendMessageW(curvesList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(name).c_str()));
    }
    // Only now, as a selection can be set only on a filled list.
    showModel();
    // This makes the dialog modal without a message loop of its own.
    EnableWindow(owner_, FALSE);
    ShowWindow(window_.get(), SW_SHOW);
    SetFocus(control(DialogRole::OkButton));
    return true;
}

// The id a control got in open, found by counting through the layout: the third item has 102.
// Zero, which no control has, means that there is no such item.
int dialogControlId(const DialogLayout& layout, DialogRole role, int row) {
    int id = kFirstControlId;
    for (const DialogItem& item : layout.items) {
        if (item.role == role && item.row == row) return id;
        ++id;
    }
    return 0;
}

HWND SettingsDialog::control(DialogRole role, int row) const {
    const int id = dialogControlId(layout_, role, row);
    return id == 0 ? nullptr : GetDlgItem(window_.get(), id);
}

LRESULT CALLBACK SettingsDialog::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return routeToOwner(hwnd, message, wParam, lParam, &SettingsDialog::window_,
                        &SettingsDialog::handle);
}

LRESULT SettingsDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window_.get();
    switch (message) {
        case WM_COMMAND:
            // Controls send their handle in lParam; menus and accelerators send zero and are
            // ignored.
            if (lParam != 0) {
                onCommand(static_cast<int>(LOWORD(wParam)) - kFirstControlId, HIWORD(wParam));
            }
            return 0;
        case WM_KEYDOWN:
        // Keys pressed with Alt arrive as WM_SYSKEYDOWN. Returning 0 while a row waits keeps
        // Alt+F4 from closing the dialog, so the combination goes to onKey alone.
        case WM_SYSKEYDOWN:
            if (onKey(static_cast<UINT>(wParam))) return 0;
            break;
        case WM_KILLFOCUS:
            // The wait for a key ends where the operator goes elsewhere.
            if (waitingRow_ >= 0) {
                // Before showModel, which leaves the waiting row alone and would keep the prompt
                // on the button.
                setWaitingRow(-1);
                showModel();
            }
            break;
        case WM_CLOSE: close(false); return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Cases that return leave the controls as they are; those that break end in showModel, because
// their change can show in several rows, the message or the swap button.
void SettingsDialog::onCommand(int index, int notification) {
    if (index < 0 || index >= static_cast<int>(layout_.items.size()) || !model_) return;
    const DialogItem& item = layout_.items[static_cast<std::size_t>(index)];
    switch (item.role) {
        case DialogRole::FadeOutField:
            // The control already shows what was typed, so nothing is written back. A text set by
            // showText also raises EN_CHANGE and merely returns the same text to the model.
            if (notification == EN_CHANGE) {
                model_->setFadeOutText(narrow(textOf(control(DialogRole::FadeOutField))));
            }
            return;
        case DialogRole::SoundField:
            if (notification == EN_CHANGE) {
                model_->setSoundText(static_cast<SoundEntry>(item.row),
                                     narrow(textOf(control(DialogRole::SoundField, item.row))));
            }
            return;
        case DialogRole::CurveList:
            if (notification == CBN_SELCHANGE) {
                model_->setCurveIndex(static_cast<int>(
                    SendMessageW(control(DialogRole::CurveList), CB_GETCURSEL, 0, 0)));
            }
            return;
        case DialogRole::OutputList:
            if (notification == CBN_SELCHANGE) {
                model_->setOutputIndex(static_cast<int>(
                    SendMessageW(control(DialogRole::OutputList), CB_GETCURSEL, 0, 0)));
            }
            return;
        case DialogRole::LevelList:
            if (notification == CBN_SELCHANGE) {
                model_->setLevelIndex(static_cast<int>(
                    SendMessageW(control(DialogRole::LevelList), CB_GETCURSEL, 0, 0)));
            }
            return;
        case DialogRole::KeyField:
            if (notification != BN_CLICKED) return;
            SetWindowTextW(control(DialogRole::KeyField, item.row),
                           widen(text::kPressAKey).c_str());
            // Keys reach the dialog's own window while it has the focus, Tab and Escape too.
            SetFocus(window_.get());
            setWaitingRow(item.row);
            return;
        case DialogRole::SwapButton:
            if (notification != BN_CLICKED) return;
            model_->swapKeys();
            break;
        case DialogRole::NoKeyButton: model_->clearKey(item.row); break;
        case DialogRole::RestoreButton: model_->restoreDefaults(); break;
        case DialogRole::OkButton: close(true); return;
        case DialogRole::CancelButton: close(false); return;
        default: return;
    }
    showModel();
}

// True means the key was used up and must not reach DefWindowProcW. Without a waiting row only
// Escape and Enter count; with one, every key is swallowed.
bool SettingsDialog::onKey(UINT virtualKey) {
    if (waitingRow_ < 0) {
        if (virtualKey == VK_ESCAPE) close(false);
        if (virtualKey == VK_RETURN) close(true);
        return virtualKey == VK_ESCAPE || virtualKey == VK_RETURN;
    }
    // A lone modifier is half a key: the wait goes on for the rest.
    const auto key = keyOfVirtualKey(virtualKey);
    if (!key) return true;
    const int row = waitingRow_;
    // Ended before the focus moves: SetFocus below raises WM_KILLFOCUS, which would otherwise
    // treat the wait as abandoned. The row was saved above because this clears it.
    setWaitingRow(-1);
    model_->setKey(row, *key);
    showModel();
    SetFocus(control(DialogRole::KeyField, row));
    return true;
}

void SettingsDialog::showModel() {
    if (!model_) return;
    showText(control(DialogRole::FadeOutField), model_->fadeOutText());
    for (int row = 0; row < kSoundEntries; ++row) {
        showText(control(DialogRole::SoundField, row),
                 model_->soundText(static_cast<SoundEntry>(row)));
    }
    // CB_SETCURSEL raises no CBN_SELCHANGE, so setting a selection does not come back through
    // onCommand.
    SendMessageW(control(DialogRole::CurveList), CB_SETCURSEL,
                 static_cast<WPARAM>(model_->curveIndex()), 0);
    for (int row = 0; row < model_->rows(); ++row) {
        // This button shows the prompt for a key until the wait ends.
        if (row == waitingRow_) continue;
        SetWindowTextW(control(DialogRole::KeyField, row), widen(model_->keyText(row)).c_str());
    }
    SendMessageW(control(DialogRole::OutputList), CB_SETCURSEL,
                 static_cast<WPARAM>(model_->outputIndex()), 0);
    SendMessageW(control(DialogRole::LevelList), CB_SETCURSEL,
                 static_cast<WPARAM>(model_->levelIndex()), 0);
    SetWindowTextW(control(DialogRole::MessageLabel), widen(model_->message()).c_str());
    ShowWindow(control(DialogRole::SwapButton), model_->swapOffered() ? SW_SHOW : SW_HIDE);
}

// The callback hears only of a wait beginning or ending: from -1 to 2 it gets true, from 2 to 4
// nothing, from 4 to -1 false.
void SettingsDialog::setWaitingRow(int row) {
    const bool was = waitingRow_ >= 0;
    waitingRow_ = row;
    if (was != (row >= 0) && onKeyWaiting) onKeyWaiting(row >= 0);
}

// Accepting can fail: if the model gives no result, the window stays open and no callback runs.
// Otherwise exactly one of the two outcomes is reported, if its callback is set.
void SettingsDialog::close(bool accepted) {
    if (!window_ || !model_) return;
    std::optional<OperatorSettings> result;
    if (accepted) {
        result = model_->result();
        if (!result) {
            // Not understood: the dialog stays, on the first field to mend.
            HWND mend = control(DialogRole::FadeOutField);
            // Runs backwards so that the lowest invalid entry is written last and wins; the
            // fade-out field is checked after the loop and goes before them all.
            for (int row = kSoundEntries - 1; row >= 0; --row) {
                if (!model_->soundValid(static_cast<SoundEntry>(row))) {
                    mend = control(DialogRole::SoundField, row);
                }
            }
            if (!model_->fadeOutValid()) mend = control(DialogRole::FadeOutField);
            SetFocus(mend);
            // Selects the whole text, so that typing replaces it.
            SendMessageW(mend, EM_SETSEL, 0, -1);
            MessageBeep(MB_ICONWARNING);
            return;
        }
    }
    // The owner first, so that it takes the activation back.
    EnableWindow(owner_, TRUE);
    // Destroying the window can still send messages that reach handle, such as a lost focus, so
    // the model goes only afterwards.
    DestroyWindow(window_.get());
    model_.reset();
    // The callbacks come last, working from the copied result, since the model is already gone.
    if (result) {
        if (onAccepted) onAccepted(*result);
    } else if (onCancelled) {
        onCancelled();
    }
}

}  // namespace melodane::win32
