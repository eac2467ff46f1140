#!/usr/bin/env bash
# cmake/Version.cmake on the checkouts it meets: a tag, commits after it, no tag, a shallow
# clone without tags, no git at all, and a version given on the command line.
#   version_test.sh cmake/Version.cmake
set -euo pipefail
module=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
git=(git -c user.name=t -c user.email=t@melodane.org -c init.defaultBranch=main
    -c advice.detachedHead=false)

project() {  # folder: a project that includes the module and shows what it set
    mkdir -p "$1/cmake"
    cp "$module" "$1/cmake/Version.cmake"
    cat >"$1/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Probe VERSION 1.1.0 LANGUAGES NONE)
include(cmake/Version.cmake)
message(STATUS "probe: ${MELODANE_VERSION} ${MELODANE_VERSION_NUMBERS}")
CMAKE
}
version() {  # folder [cmake options]: "VERSION NUMBERS" as configured
    local folder=$1
    shift
    cmake -S "$folder" -B "$folder-build" "$@" 2>&1 | sed -n 's/^-- probe: //p'
    rm -rf "$folder-build"
}
expect() {  # case, got, pattern (an extended regex over the whole)
    if [[ $2 =~ ^$3$ ]]; then
        echo "ok: $1: $2"
        passed=$((passed + 1))
    else
        echo "FAIL: $1: $2, not /$3/" >&2
        failed=$((failed + 1))
    fi
}

repo=$work/repo
project "$repo"
"${git[@]}" -C "$repo" init -q
"${git[@]}" -C "$repo" add -A
"${git[@]}" -C "$repo" commit -qm one
expect "no tag" "$(version "$repo")" '1\.1\.0~g[0-9a-f]{7} 1\.1\.0\.0'
"${git[@]}" -C "$repo" tag v1.1.0
expect "at the tag" "$(version "$repo")" '1\.1\.0 1\.1\.0\.0'
"${git[@]}" -C "$repo" commit -q --allow-empty -m two
"${git[@]}" -C "$repo" commit -q --allow-empty -m three
hash=$("${git[@]}" -C "$repo" rev-parse --short=7 HEAD)
expect "two commits after the tag" "$(version "$repo")" "1\\.1\\.0\\+2\\.g$hash 1\\.1\\.0\\.2"
# A build folder kept from before the commit configures anew and follows it.
cmake -S "$repo" -B "$work/kept" >/dev/null
"${git[@]}" -C "$repo" commit -q --allow-empty -m four
expect "a kept build after a commit" "$(cmake --build "$work/kept" 2>&1 |
    sed -n 's/^-- probe: //p')" "1\\.1\\.0\\+3\\.g[0-9a-f]{7} 1\\.1\\.0\\.3"
"${git[@]}" -C "$repo" tag v1.2.0
expect "a later tag" "$(version "$repo")" '1\.2\.0 1\.2\.0\.0'
"${git[@]}" -C "$repo" commit -q --allow-empty -m five
git clone -q --depth 1 --no-tags "file://$repo" "$work/shallow"
expect "a shallow clone without tags" "$(version "$work/shallow")" '1\.1\.0~g[0-9a-f]{7} 1\.1\.0\.0'
project "$work/tarball"
expect "no git" "$(version "$work/tarball")" '1\.1\.0 1\.1\.0\.0'
expect "given" "$(version "$work/tarball" -DMELODANE_VERSION=2.0.1+dfsg)" '2\.0\.1\+dfsg 2\.0\.1\.0'
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
