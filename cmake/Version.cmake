# The program's version, as `melodane --version`, the .deb, the .exe's version resource and the
# zip's name all show it. The release is the file VERSION at the top of the tree (X.Y.Z); git
# says how far the checkout is from the commit that last changed that file:
#   at that commit                 X.Y.Z
#   N commits after it             X.Y.Z+N.gHASH   (sorts after X.Y.Z and before the next release)
#   a shallow clone that lacks it  X.Y.Z+gHASH     (after the release, the distance unknown)
#   no git, or not a checkout      X.Y.Z           (a source archive)
# A tag vA.B.C in the checkout's history must agree: a later release than VERSION, or vX.Y.Z on
# another commit than the one that set it, fails the configure.
# MELODANE_VERSION given on the command line wins. Sets MELODANE_RELEASE, MELODANE_VERSION and
# MELODANE_VERSION_NUMBERS (four numbers X.Y.Z.N for Windows' fixed version fields).
set(MELODANE_VERSION "" CACHE STRING "The version to show; empty: VERSION and git")
set(_version_file ${PROJECT_SOURCE_DIR}/VERSION)
file(STRINGS ${_version_file} _release LIMIT_COUNT 1)
if(NOT _release MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "${_version_file} holds '${_release}', not a release X.Y.Z")
endif()
set(MELODANE_RELEASE ${_release})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_version_file})

set(_version "${MELODANE_VERSION}")
set(_commits 0)
find_package(Git QUIET)
# A checkout owned by another user (CI's, built as root) is read all the same: its CMake code
# runs anyway, so its git config adds no trust.
set(_git ${GIT_EXECUTABLE} -c safe.directory=*)
function(_melodane_git out)
    execute_process(COMMAND ${_git} ${ARGN} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _out OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
        set(_out "")
    endif()
    set(${out} "${_out}" PARENT_SCOPE)
endfunction()

set(_checkout "")
if(GIT_FOUND)
    # A source archive unpacked inside another project's checkout is no checkout of its own.
    _melodane_git(_top rev-parse --show-toplevel)
    if(_top AND EXISTS "${_top}")
        file(REAL_PATH "${_top}" _top)
        file(REAL_PATH "${PROJECT_SOURCE_DIR}" _source)
        if(_top STREQUAL _source)
            set(_checkout TRUE)
        endif()
    endif()
endif()

if(_checkout)
    _melodane_git(_hash rev-parse --short=7 HEAD)
    _melodane_git(_release_commit log -1 --format=%H -- VERSION)
    # In a shallow clone the oldest commit it holds seems to add every file: the commit that set
    # the release may lie beyond it.
    _melodane_git(_shallow_file rev-parse --git-path shallow)
    get_filename_component(_shallow_file "${_shallow_file}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    set(_release_known FALSE)
    if(_release_commit)
        set(_release_known TRUE)
        if(EXISTS "${_shallow_file}")
            file(STRINGS "${_shallow_file}" _boundary)
            if(_release_commit IN_LIST _boundary)
                set(_release_known FALSE)
            endif()
        endif()
    endif()

    # Tags never decide the version, but one that says otherwise is a mistake in the release.
    _melodane_git(_tags tag --merged HEAD --list v[0-9]*)
    string(REPLACE "\n" ";" _tags "${_tags}")
    foreach(_tag IN LISTS _tags)
        if(NOT _tag MATCHES "^v([0-9]+\\.[0-9]+\\.[0-9]+)$")
            continue()
        endif()
        set(_tagged ${CMAKE_MATCH_1})
        if(_tagged VERSION_GREATER _release)
            message(FATAL_ERROR "The tag ${_tag} is in this checkout's history, but VERSION says "
                                "${_release}: VERSION is to name the latest release")
        endif()
        if(_tagged VERSION_EQUAL _release AND _release_known)
            _melodane_git(_tag_commit rev-parse ${_tag}^{commit})
            if(NOT _tag_commit STREQUAL _release_commit)
                message(FATAL_ERROR "The tag ${_tag} is on ${_tag_commit}, but ${_release} was "
                                    "set in VERSION by ${_release_commit}: the tag belongs there")
            endif()
        endif()
    endforeach()

    if(_version STREQUAL "" AND _hash MATCHES "^[0-9a-f]+$")
        if(NOT _release_known)
            set(_version "${_release}+g${_hash}")
        else()
            _melodane_git(_commits rev-list --count ${_release_commit}..HEAD)
            if(NOT _commits MATCHES "^[0-9]+$")
                set(_commits 0)
            endif()
            set(_version ${_release})
            if(NOT _commits EQUAL 0)
                string(APPEND _version "+${_commits}.g${_hash}")
            endif()
        endif()
    endif()

    # A new commit, checkout or tag configures anew, so that the version never lags behind the
    # sources: HEAD moves on a checkout, the branch's own ref on a commit.
    set(_refs HEAD packed-refs refs/tags)
    _melodane_git(_branch symbolic-ref -q HEAD)
    if(_branch)
        list(APPEND _refs ${_branch})
    endif()
    foreach(_ref ${_refs})
        _melodane_git(_path rev-parse --git-path ${_ref})
        get_filename_component(_path "${_path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
        if(EXISTS "${_path}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_path}")
        endif()
    endforeach()
endif()
if(_version STREQUAL "")
    set(_version ${_release})
endif()
# A version given as git would have given it (a rebuild from the source archive) keeps its
# commits in the four numbers, so that the rebuilt .exe is the one shipped.
if(MELODANE_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\+([0-9]+)\\.g[0-9a-f]+$")
    set(_commits ${CMAKE_MATCH_1})
endif()
# Each of Windows' four numbers holds 16 bits.
if(_commits GREATER 65535)
    set(_commits 65535)
endif()
if(NOT _version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "MELODANE_VERSION '${_version}' does not start with X.Y.Z")
endif()
set(MELODANE_VERSION_NUMBERS "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${_commits}")
set(MELODANE_VERSION "${_version}")
message(STATUS "Melodane version ${MELODANE_VERSION}")
