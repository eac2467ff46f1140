# libmpg123 for the Windows program: Debian's mpg123 source package, patched as Debian builds
# it, cross-built once into build/mpg123-win32 (scripts/build-mpg123-win32) and linked
# statically, so the .exe still imports only system DLLs. The target is mpg123::mpg123, as on
# Linux.
#
# Another libmpg123 (the LGPL's right to relink): MELODANE_MPG123_WIN32_DIR names a folder
# that holds include/mpg123.h, include/fmt123.h, lib/libmpg123.a, COPYING and VERSION.
set(_default_dir ${PROJECT_SOURCE_DIR}/build/mpg123-win32)
set(MELODANE_MPG123_WIN32_DIR ${_default_dir} CACHE PATH "Where the cross-built libmpg123 is kept")
# A source archive carries the package's files, so that it builds without the Debian mirror.
set(_bundled ${PROJECT_SOURCE_DIR}/third_party/mpg123)
if(EXISTS ${_bundled})
    set(MELODANE_MPG123_SOURCE ${_bundled} CACHE PATH "The mpg123 .dsc's folder; empty: download")
else()
    set(MELODANE_MPG123_SOURCE "" CACHE PATH "The mpg123 .dsc's folder; empty: download")
endif()
if(NOT TARGET mpg123::mpg123)
    set(lib ${MELODANE_MPG123_WIN32_DIR}/lib/libmpg123.a)
    # Several build trees share the one copy; the first configure builds it. A copy from
    # before the Debian patches were applied has no PATCHES and is built anew.
    file(MAKE_DIRECTORY ${MELODANE_MPG123_WIN32_DIR})
    file(LOCK ${MELODANE_MPG123_WIN32_DIR}.lock GUARD FILE TIMEOUT 900)
    if(NOT EXISTS ${MELODANE_MPG123_WIN32_DIR}/VERSION
       OR ("${MELODANE_MPG123_WIN32_DIR}" STREQUAL "${_default_dir}"
           AND NOT EXISTS ${MELODANE_MPG123_WIN32_DIR}/PATCHES))
        message(STATUS "Building libmpg123 for Windows in ${MELODANE_MPG123_WIN32_DIR}")
        file(REMOVE ${MELODANE_MPG123_WIN32_DIR}/VERSION)
        execute_process(
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-mpg123-win32 ${MELODANE_MPG123_WIN32_DIR}
                    ${MELODANE_MPG123_SOURCE}
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "could not build libmpg123 for Windows")
        endif()
    endif()
    file(LOCK ${MELODANE_MPG123_WIN32_DIR}.lock RELEASE)
    file(STRINGS ${MELODANE_MPG123_WIN32_DIR}/VERSION MELODANE_MPG123_VERSION LIMIT_COUNT 1)
    set(MELODANE_MPG123_VERSION ${MELODANE_MPG123_VERSION} CACHE INTERNAL "")
    # The Debian patches applied, in order: none named for another libmpg123.
    set(MELODANE_MPG123_PATCHES "")
    if(EXISTS ${MELODANE_MPG123_WIN32_DIR}/PATCHES)
        file(STRINGS ${MELODANE_MPG123_WIN32_DIR}/PATCHES MELODANE_MPG123_PATCHES)
    endif()
    set(MELODANE_MPG123_PATCHES "${MELODANE_MPG123_PATCHES}" CACHE INTERNAL "")
    add_library(mpg123::mpg123 STATIC IMPORTED GLOBAL)
    set_target_properties(mpg123::mpg123 PROPERTIES
        IMPORTED_LOCATION ${lib}
        INTERFACE_INCLUDE_DIRECTORIES ${MELODANE_MPG123_WIN32_DIR}/include
        # Its path helpers (compat.c) come from the system's shlwapi.
        INTERFACE_LINK_LIBRARIES shlwapi)
endif()
