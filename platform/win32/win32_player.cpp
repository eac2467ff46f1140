#include "platform/win32/win32_player.h"

#include <utility>

namespace melodane::win32 {

namespace {

// The engine's wake-up: posted from its threads and the output's, taken on the window thread.
constexpr UINT kSoundMessage = WM_APP + 0x0D32;

}  // namespace

Win32Player::Win32Player()
    : engine_(output_, [this] {
          if (HWND window = window_.load()) PostMessageW(window, kSoundMessage, 0, 0);
      }) {}

Win32Player::~Win32Player() { window_ = nullptr; }

void Win32Player::setEvents(HWND window, std::function<void()> songEnded,
                            std::function<void()> problemChanged, std::function<void()> fadeEnded,
                            std::function<void()> lengthKnown) {
    engine_.onEnded = std::move(songEnded);
    engine_.onProblemChanged = std::move(problemChanged);
    engine_.onFadeEnded = std::move(fadeEnded);
    engine_.onLengthKnown = std::move(lengthKnown);
    window_ = window;
    // News that came before there was a window to tell.
    PostMessageW(window, kSoundMessage, 0, 0);
}

bool Win32Player::handleMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (message != kSoundMessage) return false;
    engine_.deliver();
    return true;
}

}  // namespace melodane::win32
