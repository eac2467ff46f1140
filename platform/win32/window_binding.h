// The window procedure of a window that an object owns: the object comes in lpCreateParams at
// WM_NCCREATE and is kept in GWLP_USERDATA; each message goes to its handler, and at
// WM_NCDESTROY the object lets go of the handle, since the window is gone by then.
#pragma once

#include <windows.h>

#include "platform/win32/api_pointers.h"
#include "platform/win32/handles.h"

namespace melodane::win32 {

template <typename Owner>
LRESULT routeToOwner(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                     UniqueWindow Owner::*window, LRESULT (Owner::*handler)(UINT, WPARAM, LPARAM)) {
    Owner* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<Owner*>(pointerFrom<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        (self->*window).reset(hwnd);
    } else {
        self = pointerFrom<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if ((self->*window).get() == hwnd) (void)(self->*window).release();
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return (self->*handler)(message, wParam, lParam);
}

}  // namespace melodane::win32
