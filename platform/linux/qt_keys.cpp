/*
 * Turns a Qt key press into the program's own key: a KeyCode and a bit mask of modifiers. keyOf
 * reads the event and passes the key and the keypad flag to codeOf, which finds the code by range
 * or by table. A key without a code comes back as nothing, and keyOf hands that on to its caller.
 * No state is kept between calls.
 */
#include "platform/linux/qt_keys.h"

namespace melodane::linux_backend {

namespace {

using platform::KeyCode;

// Works only while KeyCode runs without gaps in Qt's order: Key_C is Key_A + 2, so KeyCode::A + 2
// has to be C.
KeyCode offset(KeyCode first, int by) { return static_cast<KeyCode>(static_cast<int>(first) + by); }

std::optional<KeyCode> codeOf(int key, bool keypad) {
    // Asked first, because Qt gives a keypad digit the same key value as the digit row; only the
    // flag tells Numpad5 from Digit5.
    if (keypad) {
        // With NumLock off the keypad's keys are arrows and pages of their own, not ours.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return offset(KeyCode::Numpad0, key - Qt::Key_0);
        return std::nullopt;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return offset(KeyCode::A, key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return offset(KeyCode::Digit0, key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return offset(KeyCode::F1, key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Left: return KeyCode::Left;
        case Qt::Key_Right: return KeyCode::Right;
        case Qt::Key_Up: return KeyCode::Up;
        case Qt::Key_Down: return KeyCode::Down;
        case Qt::Key_PageUp: return KeyCode::PageUp;
        case Qt::Key_PageDown: return KeyCode::PageDown;
        case Qt::Key_Home: return KeyCode::Home;
        case Qt::Key_End: return KeyCode::End;
        case Qt::Key_Insert: return KeyCode::Insert;
        case Qt::Key_Delete: return KeyCode::Delete;
        case Qt::Key_Space: return KeyCode::Space;
        case Qt::Key_Return: return KeyCode::Enter;
        case Qt::Key_Escape: return KeyCode::Escape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return KeyCode::Tab;  // Shift+Tab
        case Qt::Key_Backspace: return KeyCode::Backspace;
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaTogglePlayPause: return KeyCode::MediaPlayPause;
        case Qt::Key_MediaStop: return KeyCode::MediaStop;
        case Qt::Key_MediaNext: return KeyCode::MediaNext;
        case Qt::Key_MediaPrevious: return KeyCode::MediaPrevious;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<platform::Key> keyOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    const auto code = codeOf(event.key(), mods.testFlag(Qt::KeypadModifier));
    if (!code) return std::nullopt;
    std::uint8_t modifiers = 0;
    if (mods.testFlag(Qt::ControlModifier)) modifiers |= platform::kCtrl;
    if (mods.testFlag(Qt::AltModifier)) modifiers |= platform::kAlt;
    if (mods.testFlag(Qt::ShiftModifier)) modifiers |= platform::kShift;
    // On Linux, Qt's Meta is the Super (Windows) key.
    if (mods.testFlag(Qt::MetaModifier)) modifiers |= platform::kWin;
    return platform::Key(*code, modifiers);
}

}  // namespace melodane::linux_backend
