// Owners for the OS handles the backend keeps.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace melodane::win32 {

// Pairs each kind of OS handle with the call that frees it, as a unique_ptr deleter, which is
// skipped for a null handle.
struct MenuDeleter {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

struct WindowDeleter {
    // Windows destroys a window only from the thread that created it, so the owner must let go
    // there.
    void operator()(HWND window) const { DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

struct FindDeleter {
    // A search handle is closed by FindClose, not by CloseHandle as a file is.
    void operator()(HANDLE search) const { FindClose(search); }
};
using UniqueFind = std::unique_ptr<void, FindDeleter>;

struct FileDeleter {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
using UniqueFile = std::unique_ptr<void, FileDeleter>;

struct ModuleDeleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

// INVALID_HANDLE_VALUE is what the file and search functions return on failure.
inline HANDLE validOrNull(HANDLE handle) {
    // INVALID_HANDLE_VALUE is not null, so a unique_ptr given it would test as holding a file.
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace melodane::win32
