// The show check's window: a top-level list box of its lines that never takes the focus, so
// the slides keep it when it opens by itself at the start.
#pragma once

#include <windows.h>

#include "platform/show_check_window.h"
#include "platform/win32/handles.h"

namespace melodane::win32 {

class ShowCheckWindow final : public platform::ShowCheckWindow {
public:
    ShowCheckWindow() = default;
    ShowCheckWindow(const ShowCheckWindow&) = delete;
    ShowCheckWindow& operator=(const ShowCheckWindow&) = delete;
    ~ShowCheckWindow() override;

    bool isOpen() const override { return window_ != nullptr; }
    void show(const std::vector<std::string>& lines) override;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool create();

    UniqueWindow window_;
    HWND list_ = nullptr;  // a child: destroyed with the window
};

}  // namespace melodane::win32
