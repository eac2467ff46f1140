// Win32 hands pointers and handles over in its integer types (LPARAM, WPARAM, LRESULT,
// LONG_PTR, DWORD_PTR), and takes a child's id where a menu handle goes; this is the one place
// they are turned back.
#pragma once

#include <cstdint>
#include <type_traits>

namespace melodane::win32 {

template <typename Pointer, typename Integer>
Pointer pointerFrom(Integer value) {
    static_assert(std::is_pointer_v<Pointer> && std::is_integral_v<Integer> &&
                  sizeof(Integer) == sizeof(std::uintptr_t));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the API's contract puts the pointer there.
    return reinterpret_cast<Pointer>(value);
}

}  // namespace melodane::win32
