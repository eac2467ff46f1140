# libebur128 for the Windows program: Debian's libebur128 source package, patched as Debian
# builds it, cross-built once into build/ebur128-win32 (scripts/build-ebur128-win32) and linked
# statically, so the .exe still imports only system DLLs. The target is ebur128::ebur128.
set(_default_dir ${PROJECT_SOURCE_DIR}/build/ebur128-win32)
set(MELODANE_EBUR128_WIN32_DIR ${_default_dir} CACHE PATH "Where the cross-built libebur128 is kept")
# A source archive carries the package's files, so that it builds without the Debian mirror.
set(_bundled ${PROJECT_SOURCE_DIR}/third_party/ebur128)
if(EXISTS ${_bundled})
    set(MELODANE_EBUR128_SOURCE ${_bundled} CACHE PATH "The libebur128 .dsc's folder; empty: download")
else()
    set(MELODANE_EBUR128_SOURCE "" CACHE PATH "The libebur128 .dsc's folder; empty: download")
endif()
if(NOT TARGET ebur128::ebur128)
    # Several build trees share the one copy; the first configure builds it. A copy without its
    # source package beside it (for the source archive) is built anew.
    file(MAKE_DIRECTORY ${MELODANE_EBUR128_WIN32_DIR})
    file(LOCK ${MELODANE_EBUR128_WIN32_DIR}.lock GUARD FILE TIMEOUT 900)
    if(NOT EXISTS ${MELODANE_EBUR128_WIN32_DIR}/VERSION
       OR ("${MELODANE_EBUR128_WIN32_DIR}" STREQUAL "${_default_dir}"
           AND NOT EXISTS ${MELODANE_EBUR128_WIN32_DIR}/source))
        message(STATUS "Building libebur128 for Windows in ${MELODANE_EBUR128_WIN32_DIR}")
        file(REMOVE ${MELODANE_EBUR128_WIN32_DIR}/VERSION)
        execute_process(
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-ebur128-win32
                    ${MELODANE_EBUR128_WIN32_DIR} ${MELODANE_EBUR128_SOURCE}
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "could not build libebur128 for Windows")
        endif()
    endif()
    file(LOCK ${MELODANE_EBUR128_WIN32_DIR}.lock RELEASE)
    add_library(ebur128::ebur128 STATIC IMPORTED GLOBAL)
    set_target_properties(ebur128::ebur128 PROPERTIES
        IMPORTED_LOCATION ${MELODANE_EBUR128_WIN32_DIR}/lib/libebur128.a
        INTERFACE_INCLUDE_DIRECTORIES ${MELODANE_EBUR128_WIN32_DIR}/include)
endif()
