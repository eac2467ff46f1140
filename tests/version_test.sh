#!/usr/bin/env bash
# cmake/Version.cmake on the checkouts it meets: the commit that sets the release, commits after
# it, a branch with the release merged, tags that agree and tags that do not, shallow clones, no
# git, an archive unpacked inside another checkout, a version given on the command line. Then
# the tree's own release notes: the changelog and the metainfo name the release VERSION holds.
#   version_test.sh cmake/Version.cmake SOURCE_DIR
set -euo pipefail
module=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
git=(git -c user.name=t -c user.email=t@melodane.org -c init.defaultBranch=main
    -c advice.detachedHead=false -c protocol.file.allow=always)

project() {  # folder, release: a project that includes the module and shows what it set
    mkdir -p "$1/cmake"
    cp "$module" "$1/cmake/Version.cmake"
    echo "$2" >"$1/VERSION"
    cat >"$1/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Probe LANGUAGES NONE)
include(cmake/Version.cmake)
message(STATUS "probe: ${MELODANE_VERSION} ${MELODANE_VERSION_NUMBERS}")
CMAKE
}
version() {  # folder [cmake options]: "VERSION NUMBERS" as configured, or "failed: MESSAGE"
    local folder=$1 out status=0
    shift
    out=$(cmake -S "$folder" -B "$folder-build" "$@" 2>&1) || status=$?
    rm -rf "$folder-build"
    if [[ $status -ne 0 ]]; then
        # CMake wraps its messages: the first sentence of the module's, on one line.
        echo "failed: $(tr -s '\n ' '  ' <<<"$out" | grep -o 'The tag v[^:]*' | head -1)"
    else
        sed -n 's/^-- probe: //p' <<<"$out"
    fi
}
verdict() {  # case, what was seen, how it should have been, command...: passes if it does
    local name=$1 seen=$2 wanted=$3
    shift 3
    if "$@"; then
        echo "ok: $name: $seen"
        passed=$((passed + 1))
    else
        echo "FAIL: $name: $seen, not $wanted" >&2
        failed=$((failed + 1))
    fi
}
matches() { [[ $1 =~ ^$2$ ]]; }
expect() {  # case, got, pattern (an extended regex over the whole)
    got=$2
    verdict "$1" "$2" "/$3/" matches "$2" "$3"
}
# The versions of one line of history, oldest first, for the package manager's order.
history=()
keep() { history+=("${got%% *}"); }
commit() { "${git[@]}" -C "$repo" commit -q --allow-empty -m "$1"; }
head_hash() { "${git[@]}" -C "${1:-$repo}" rev-parse --short=7 HEAD; }
release() {  # version: the commit that makes a release
    echo "$1" >"$repo/VERSION"
    "${git[@]}" -C "$repo" commit -qam "Release $1"
}

repo=$work/repo
project "$repo" 1.1.0
"${git[@]}" -C "$repo" init -q
"${git[@]}" -C "$repo" add -A
"${git[@]}" -C "$repo" commit -qm one
expect "the commit that adds VERSION" "$(version "$repo")" '1\.1\.0 1\.1\.0\.0'
keep
"${git[@]}" -C "$repo" tag v1.1.0
expect "a tag on that commit" "$(version "$repo")" '1\.1\.0 1\.1\.0\.0'
commit two
commit three
expect "two commits after it" "$(version "$repo")" "1\\.1\\.0\\+2\\.g$(head_hash) 1\\.1\\.0\\.2"
keep
# A build folder kept from before the commit configures anew and follows it.
cmake -S "$repo" -B "$work/kept" >/dev/null
commit four
expect "a kept build after a commit" "$(cmake --build "$work/kept" 2>&1 |
    sed -n 's/^-- probe: //p')" "1\\.1\\.0\\+3\\.g$(head_hash) 1\\.1\\.0\\.3"
keep
# A commit that touches VERSION without changing the release is no release.
echo "1.1.0" >"$repo/VERSION"
commit "same version"
expect "VERSION written again unchanged" "$(version "$repo")" '1\.1\.0\+4\.g[0-9a-f]{7} 1\.1\.0\.4'
keep
release 1.2.0
expect "the commit that sets the next release" "$(version "$repo")" '1\.2\.0 1\.2\.0\.0'
keep
expect "a kept build after the release" "$(cmake --build "$work/kept" 2>&1 |
    sed -n 's/^-- probe: //p')" '1\.2\.0 1\.2\.0\.0'
commit five
expect "a commit after the release" "$(version "$repo")" "1\\.2\\.0\\+1\\.g$(head_hash) 1\\.2\\.0\\.1"
keep

# The release made on a branch and merged: counted as git describe counts, every commit since
# the release that the merge brings in.
"${git[@]}" -C "$repo" checkout -q -b feature
release 1.3.0
"${git[@]}" -C "$repo" checkout -q main
commit "beside the release"
"${git[@]}" -C "$repo" merge -q --no-edit feature
expect "a release merged from a branch" "$(version "$repo")" \
    "1\\.3\\.0\\+2\\.g$(head_hash) 1\\.3\\.0\\.2"
keep

# Tags: an older release, or the release on its own commit, agree; a later release, or the
# release's tag on another commit, are a mistake that no build may hide.
"${git[@]}" -C "$repo" tag v1.3.0 feature
expect "the release's tag on the commit that set it" "$(version "$repo")" '1\.3\.0\+2\.g[0-9a-f]{7} 1\.3\.0\.2'
"${git[@]}" -C "$repo" tag v1.3.0-rc1 main~1
expect "a tag of another form" "$(version "$repo")" '1\.3\.0\+2\.g[0-9a-f]{7} 1\.3\.0\.2'
"${git[@]}" -C "$repo" tag -a -m "the wrong commit" v1.3.0 -f main >/dev/null
expect "the release's tag on a later commit" "$(version "$repo")" 'failed: The tag v1\.3\.0 is on [0-9a-f]{40}, but 1\.3\.0 was set in VERSION by [0-9a-f]{40}'
"${git[@]}" -C "$repo" tag -d v1.3.0 >/dev/null
"${git[@]}" -C "$repo" tag v1.4.0
expect "a later release's tag" "$(version "$repo")" 'failed: The tag v1\.4\.0 is in this checkout.s history, but VERSION says 1\.3\.0'
"${git[@]}" -C "$repo" tag -d v1.4.0 >/dev/null
# Before the merge the branch's release, and a later tag there, are not in the history.
"${git[@]}" -C "$repo" tag v1.9.0 feature
"${git[@]}" -C "$repo" checkout -q main~1
expect "a later release's tag off the history" "$(version "$repo")" \
    "1\\.2\\.0\\+2\\.g$(head_hash) 1\\.2\\.0\\.2"
"${git[@]}" -C "$repo" checkout -q main
"${git[@]}" -C "$repo" tag -d v1.9.0 >/dev/null

# Shallow clones: the release within reach is counted; beyond it, only after the release.
commit six
git clone -q --depth 4 --no-tags "file://$repo" "$work/deep"
expect "a shallow clone that holds the release" "$(version "$work/deep")" \
    "1\\.3\\.0\\+3\\.g$(head_hash) 1\\.3\\.0\\.3"
keep
git clone -q --depth 1 --no-tags "file://$repo" "$work/shallow"
expect "a shallow clone without the release" "$(version "$work/shallow")" \
    "1\\.3\\.0\\+g$(head_hash) 1\\.3\\.0\\.0"

# Each version sorts after the one before it, as dpkg orders the .deb's versions.
for ((i = 1; i < ${#history[@]}; i++)); do
    verdict "dpkg's order" "${history[i - 1]}-1 < ${history[i]}-1" "in that order" \
        dpkg --compare-versions "${history[i - 1]}-1" lt "${history[i]}-1"
done

project "$work/archive" 1.3.0
expect "no git" "$(version "$work/archive")" '1\.3\.0 1\.3\.0\.0'
project "$repo/vendored" 2.0.0
expect "an archive unpacked inside another checkout" "$(version "$repo/vendored")" '2\.0\.0 2\.0\.0\.0'
expect "given" "$(version "$work/archive" -DMELODANE_VERSION=2.0.1+dfsg)" '2\.0\.1\+dfsg 2\.0\.1\.0'
expect "given as git gives it" "$(version "$work/archive" -DMELODANE_VERSION=2.0.1+4.g1a2b3c4)" \
    '2\.0\.1\+4\.g1a2b3c4 2\.0\.1\.4'
echo "1.3" >"$work/archive/VERSION"
expect "a VERSION that is no release" "$(version "$work/archive")" 'failed: '

# The release the tree names is the one its notes announce.
release=$(head -1 "$source_dir/VERSION")
changelog=$(sed -n '1s/^melodane (\([^)]*\)).*/\1/p' "$source_dir/data/linux/changelog.Debian")
expect "the changelog's top entry" "$changelog" "${release//./\\.}-1"
metainfo=$(grep -o '<release version="[^"]*"' \
    "$source_dir/data/linux/org.melodane.Melodane.metainfo.xml" | head -1 | cut -d'"' -f2)
expect "the metainfo's latest release" "$metainfo" "${release//./\\.}"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
