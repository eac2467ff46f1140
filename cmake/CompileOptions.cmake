# One INTERFACE target carries the language level, warnings and definitions for every target.
add_library(melodane_options INTERFACE)
target_compile_features(melodane_options INTERFACE cxx_std_20)
target_include_directories(melodane_options INTERFACE ${PROJECT_SOURCE_DIR})

if(MSVC)
    target_compile_options(melodane_options INTERFACE /W4 /utf-8 /permissive-)
    if(MELODANE_WERROR)
        target_compile_options(melodane_options INTERFACE /WX)
    endif()
else()
    target_compile_options(melodane_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                      -Wconversion -Wno-sign-conversion)
    if(MELODANE_WERROR)
        target_compile_options(melodane_options INTERFACE -Werror)
    endif()
    # GCC 12's optimiser takes a string concatenation for an overlapping copy (GCC bug 105329):
    # -Wrestrict there says nothing of our code. Only in the optimised builds, where it comes,
    # so that clang-tidy, which reads the other builds' flags, never meets the GCC-only option.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(melodane_options INTERFACE
                               $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-restrict>)
    endif()
endif()

# No folder's path inside what is built (debug information, __FILE__): the same commit built
# in two folders gives the same bytes. The build folder is named last so that it wins where it
# lies inside the sources.
if(NOT MSVC)
    target_compile_options(melodane_options INTERFACE
                           -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                           -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()

if(WIN32)
    target_compile_definitions(melodane_options INTERFACE UNICODE _UNICODE NOMINMAX
                                                          WIN32_LEAN_AND_MEAN)
endif()

if(MELODANE_SANITIZE AND NOT MSVC AND NOT WIN32)
    target_compile_options(melodane_options INTERFACE -fsanitize=address,undefined
                                                      -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=undefined)
    target_link_options(melodane_options INTERFACE -fsanitize=address,undefined)
endif()

# The sound engine's threads checked: its tests alone, built with ThreadSanitizer.
if(MELODANE_TSAN AND NOT MSVC AND NOT WIN32)
    target_compile_options(melodane_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(melodane_options INTERFACE -fsanitize=thread)
endif()
