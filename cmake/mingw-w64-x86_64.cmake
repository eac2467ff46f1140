# Cross-builds the Windows program with MinGW-w64 (its posix thread model, which GoogleTest's
# std::thread needs) and runs what it builds under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${MINGW_PREFIX}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# GCC 12 warns falsely about std::string's operator+ when optimising (GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# One self-contained .exe: the C++ runtime, libgcc and winpthread go inside. No link time in
# its header, so that the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Only the tests need Wine: the program and its package build without it.
find_program(MELODANE_WINE NAMES wine wine64)
if(MELODANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MELODANE_WINE})
endif()
