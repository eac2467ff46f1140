# libmpg123 for the Windows program: Debian's mpg123 source package cross-built once into
# build/mpg123-win32 (scripts/build-mpg123-win32) and linked statically, so the .exe still
# imports only system DLLs. The target is mpg123::mpg123, as on Linux.
set(MELODANE_MPG123_WIN32_DIR ${PROJECT_SOURCE_DIR}/build/mpg123-win32
    CACHE PATH "Where the cross-built libmpg123 is kept")
if(NOT TARGET mpg123::mpg123)
    set(lib ${MELODANE_MPG123_WIN32_DIR}/lib/libmpg123.a)
    # Several build trees share the one copy; the first configure builds it.
    file(MAKE_DIRECTORY ${MELODANE_MPG123_WIN32_DIR})
    file(LOCK ${MELODANE_MPG123_WIN32_DIR}.lock GUARD FILE TIMEOUT 900)
    if(NOT EXISTS ${MELODANE_MPG123_WIN32_DIR}/VERSION)
        message(STATUS "Building libmpg123 for Windows in ${MELODANE_MPG123_WIN32_DIR}")
        execute_process(
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-mpg123-win32 ${MELODANE_MPG123_WIN32_DIR}
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "could not build libmpg123 for Windows")
        endif()
    endif()
    file(LOCK ${MELODANE_MPG123_WIN32_DIR}.lock RELEASE)
    file(STRINGS ${MELODANE_MPG123_WIN32_DIR}/VERSION MELODANE_MPG123_VERSION LIMIT_COUNT 1)
    set(MELODANE_MPG123_VERSION ${MELODANE_MPG123_VERSION} CACHE INTERNAL "")
    add_library(mpg123::mpg123 STATIC IMPORTED GLOBAL)
    set_target_properties(mpg123::mpg123 PROPERTIES
        IMPORTED_LOCATION ${lib}
        INTERFACE_INCLUDE_DIRECTORIES ${MELODANE_MPG123_WIN32_DIR}/include
        # Its path helpers (compat.c) come from the system's shlwapi.
        INTERFACE_LINK_LIBRARIES shlwapi)
endif()
