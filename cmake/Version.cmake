# The program's version, as `melodane --version`, the .deb, the .exe's version resource and the
# zip's name all show it:
#   at a tag vX.Y.Z            X.Y.Z
#   N commits after it         X.Y.Z+N.gHASH   (sorts after X.Y.Z and before the next tag)
#   no tag reachable           PROJECT_VERSION~gHASH (a clone without tags or history, as CI's
#                              shallow one; sorts before the release it leads to)
#   no git at all              PROJECT_VERSION (a source tarball)
# MELODANE_VERSION given on the command line wins. Sets MELODANE_VERSION and
# MELODANE_VERSION_NUMBERS (four numbers X.Y.Z.N for Windows' fixed version fields).
set(MELODANE_VERSION "" CACHE STRING "The version to show; empty: from git describe")
set(_version "${MELODANE_VERSION}")
set(_commits 0)
find_package(Git QUIET)
# A checkout owned by another user (CI's, built as root) is read all the same: its CMake code
# runs anyway, so its git config adds no trust.
set(_git ${GIT_EXECUTABLE} -c safe.directory=*)
if(_version STREQUAL "" AND GIT_FOUND)
    execute_process(COMMAND ${_git} describe --tags --long --abbrev=7 --match "v[0-9]*"
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _described
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _described_status)
    execute_process(COMMAND ${_git} rev-parse --short=7 HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _hash
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _hash_status)
    if(_described_status EQUAL 0
       AND _described MATCHES "^v([0-9]+\\.[0-9]+\\.[0-9]+)-([0-9]+)-g([0-9a-f]+)$")
        set(_version ${CMAKE_MATCH_1})
        set(_commits ${CMAKE_MATCH_2})
        if(NOT _commits EQUAL 0)
            string(APPEND _version "+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
        endif()
    elseif(_hash_status EQUAL 0 AND _hash MATCHES "^[0-9a-f]+$")
        set(_version "${PROJECT_VERSION}~g${_hash}")
    endif()
    # A new commit or tag configures anew, so that the version never lags behind the sources:
    # HEAD moves on a checkout, the branch's own ref on a commit.
    set(_refs HEAD packed-refs refs/tags)
    execute_process(COMMAND ${_git} symbolic-ref -q HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _branch
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_branch)
        list(APPEND _refs ${_branch})
    endif()
    foreach(_ref ${_refs})
        execute_process(COMMAND ${_git} rev-parse --git-path ${_ref}
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _path
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        get_filename_component(_path "${_path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
        if(EXISTS "${_path}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_path}")
        endif()
    endforeach()
endif()
if(_version STREQUAL "")
    set(_version ${PROJECT_VERSION})
endif()
if(NOT _version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "MELODANE_VERSION '${_version}' does not start with X.Y.Z")
endif()
set(MELODANE_VERSION_NUMBERS "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${_commits}")
set(MELODANE_VERSION "${_version}")
message(STATUS "Melodane version ${MELODANE_VERSION}")
