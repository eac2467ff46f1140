#!/usr/bin/env bash
# scripts/debian-source.sh and the guard of scripts/build-mpg123-win32 on made-up Debian
# source packages: the series applied in order as dpkg-source applies it (comments, blank
# lines, -pN), every tarball checked against the .dsc, and a decoder without its security
# patch refused before it is built.
#   debian_source_test.sh scripts/
set -uo pipefail
scripts=$(realpath "$1")
. "$scripts/debian-source.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

# package DIR NAME SERIES PATCH...: NAME_1.0-1.dsc with its tarballs in DIR. Upstream has
# FRAME (src/frame.c unless set) with three lines; each PATCH is "file|name|level|sed script", a diff made by
# running the sed script on the tree as the patches before it left it.
package() {
    local dir=$1 name=$2 series=$3
    shift 3
    local up=$dir/up/$name-1.0
    local frame=${FRAME:-src/frame.c}
    rm -rf "$dir" && mkdir -p "$up/$(dirname "$frame")" "$dir/deb/debian/patches" \
        "$dir/deb/debian/source"
    printf 'int a;\nint b;\nint c;\n' >"$up/$frame"
    echo "upstream" >"$up/README"
    cp -r "$up" "$dir/now"
    local entry file patch level script
    for entry in "$@"; do
        IFS='|' read -r file patch level script <<<"$entry"
        rm -rf "$dir/old" && cp -r "$dir/now" "$dir/old"
        sed -i "$script" "$dir/now/$file"
        if [[ $level == -p0 ]]; then
            (cd "$dir" && diff -u "old/$file" "now/$file" | sed 's|^\(---\|+++\) old/|\1 |; s|^+++ now/|+++ |') \
                >"$dir/deb/debian/patches/$patch"
        else
            (cd "$dir" && diff -u "old/$file" "now/$file" | sed 's|^--- old/|--- a/|; s|^+++ now/|+++ b/|') \
                >"$dir/deb/debian/patches/$patch"
        fi
    done
    printf '%b' "$series" >"$dir/deb/debian/patches/series"
    echo "3.0 (quilt)" >"$dir/deb/debian/source/format"
    tar -cJf "$dir/${name}_1.0.orig.tar.xz" -C "$dir/up" "$name-1.0"
    tar -cJf "$dir/${name}_1.0-1.debian.tar.xz" -C "$dir/deb" debian
    local f
    {
        echo "Format: 3.0 (quilt)"
        echo "Source: $name"
        echo "Version: 1.0-1"
        echo "Checksums-Sha256:"
        for f in "${name}_1.0.orig.tar.xz" "${name}_1.0-1.debian.tar.xz"; do
            echo " $(sha256sum "$dir/$f" | cut -d' ' -f1) $(stat -c %s "$dir/$f") $f"
        done
        # Listed, but missing from the mirror, as mpg123's is.
        echo " 0000000000000000000000000000000000000000000000000000000000000000 833 ${name}_1.0.orig.tar.xz.asc"
        echo "Files:"
        echo " 00000000000000000000000000000000 1 ${name}_1.0.orig.tar.xz"
    } >"$dir/${name}_1.0-1.dsc"
    rm -rf "$dir/up" "$dir/deb" "$dir/old" "$dir/now"
}

# The series of mpg123's kind, and one with everything quilt allows: the patches must come
# out in order (the second edits the first's line), at their own -pN, the comments skipped.
while IFS='@' read -r case series patches want_lines want_names; do
    IFS=',' read -r -a specs <<<"$patches"
    package "$work/$case" pkg "$series" "${specs[@]}"
    if ! debian_source_check "$work/$case/pkg_1.0-1.dsc" 2>"$work/err"; then
        fail "$case: the package's check failed: $(cat "$work/err")"
        continue
    fi
    if ! debian_source_unpack "$work/$case/pkg_1.0-1.dsc" "$work/$case/tree" 2>"$work/err"; then
        fail "$case: not unpacked: $(cat "$work/err")"
        continue
    fi
    got=$(paste -sd' ' "$work/$case/tree/src/frame.c")
    names="${DEBIAN_PATCHES[*]}"
    [[ $got == "$want_lines" ]] || { fail "$case: frame.c reads '$got', not '$want_lines'"; continue; }
    [[ $names == "$want_names" ]] || { fail "$case: applied '$names', not '$want_names'"; continue; }
    [[ -f $work/$case/tree/README && -d $work/$case/tree/debian/patches ]] ||
        { fail "$case: the upstream files or debian/ are missing"; continue; }
    leftovers=$(find "$work/$case/tree" -name '*.orig' -o -name '*.rej' | head -1)
    [[ -z $leftovers ]] || { fail "$case: patch left $leftovers"; continue; }
    ok "$case"
done <<'CASES'
two patches, one line each@one.patch\ntwo.patch\n@src/frame.c|one.patch|-p1|s/int b;/int b = 1;/,src/frame.c|two.patch|-p1|s/int b = 1;/int b = 2;/@int a; int b = 2; int c;@one.patch two.patch
comments, blank lines and -pN@# security fixes last\n\none.patch -p1\n  # none here\ntwo.patch -p0 # upstream's style\n\n@src/frame.c|one.patch|-p1|s/int a;/long a;/,src/frame.c|two.patch|-p0|s/long a;/long long a;/@long long a; int b; int c;@one.patch two.patch
no line end after the last@one.patch@src/frame.c|one.patch|-p1|s/int c;/int c = 3;/@int a; int b; int c = 3;@one.patch
an empty series@@@int a; int b; int c;@
CASES

# What must stop the unpack: each case spoils the package, the unpack must fail and say why.
spoil() {  # case dir
    case $1 in
    "a debian tarball that differs from the .dsc")
        echo x >>"$2/pkg_1.0-1.debian.tar.xz" ;;
    "an upstream tarball that differs from the .dsc")
        echo x >>"$2/pkg_1.0.orig.tar.xz" ;;
    "a debian tarball that is missing")
        rm "$2/pkg_1.0-1.debian.tar.xz" ;;
    esac
}
for case in "a debian tarball that differs from the .dsc" \
    "an upstream tarball that differs from the .dsc" "a debian tarball that is missing"; do
    dir=$work/spoiled
    package "$dir" pkg 'one.patch\n' "src/frame.c|one.patch|-p1|s/int b;/int b = 1;/"
    spoil "$case" "$dir"
    if debian_source_check "$dir/pkg_1.0-1.dsc" 2>"$work/err"; then
        fail "$case: accepted"
    elif ! grep -q 'pkg_1.0' "$work/err"; then
        fail "$case: refused without naming the file: $(cat "$work/err")"
    else
        ok "$case: refused ($(head -1 "$work/err"))"
    fi
done

# Patches that dpkg-source would refuse: one whose context has moved (no fuzz), one that is
# in the upstream tarball already (never applied twice), a series naming a missing file.
while IFS='@' read -r case edit series; do
    dir=$work/refused
    package "$dir" pkg "$series" "src/frame.c|one.patch|-p1|s/int b;/int b = 1;/"
    if [[ -n $edit ]]; then
        # The patch rewritten so that it no longer fits the upstream lines as they are.
        sed -i "$edit" "$dir/pkg_1.0-1.dsc"
        mkdir -p "$dir/x" && tar -xJf "$dir/pkg_1.0-1.debian.tar.xz" -C "$dir/x"
        sed -i "$edit" "$dir/x/debian/patches/one.patch"
        tar -cJf "$dir/pkg_1.0-1.debian.tar.xz" -C "$dir/x" debian
        sum=$(sha256sum "$dir/pkg_1.0-1.debian.tar.xz" | cut -d' ' -f1)
        size=$(stat -c %s "$dir/pkg_1.0-1.debian.tar.xz")
        sed -i "s|^ [0-9a-f]* [0-9]* pkg_1.0-1.debian.tar.xz| $sum $size pkg_1.0-1.debian.tar.xz|" \
            "$dir/pkg_1.0-1.dsc"
    fi
    if debian_source_unpack "$dir/pkg_1.0-1.dsc" "$dir/tree" >/dev/null 2>"$work/err"; then
        fail "$case: applied"
    else
        ok "$case: refused ($(tail -1 "$work/err"))"
    fi
done <<'CASES'
context that moved@s/^ int c;/ int d;/@one.patch\n
already applied upstream@s/^-int b;/-int b = 1;/; s/^+int b = 1;/+int b;/@one.patch\n
a patch the series names but the package lacks@@one.patch\nmissing.patch\n
a level that is no -pN@@one.patch p1\n
CASES

# The decoder's guard: a package whose series lacks the security patch, or whose patch does
# not leave its line in frame.c, is refused before anything is configured or built.
while IFS='@' read -r case series script want; do
    dir=$work/mpg123
    FRAME=src/libmpg123/frame.c package "$dir" mpg123 "$series" \
        "src/libmpg123/frame.c|CVE-2024-10573.patch|-p1|$script"
    out=$work/mpg123-out
    rm -rf "$out"
    if "$scripts/build-mpg123-win32" "$out" "$dir" >"$work/log" 2>&1; then
        fail "$case: built"
    elif ! grep -q "$want" "$work/log"; then
        fail "$case: failed, but not where it should: $(tail -3 "$work/log")"
    elif [[ -e $out/lib/libmpg123.a || -e $out/VERSION ]]; then
        fail "$case: left a library behind"
    else
        ok "$case: stopped ($want)"
    fi
done <<'CASES'
a series without the security patch@# nothing\n@s/int a;/int a = 0;/@has no CVE-2024-10573.patch
the security patch without its line@CVE-2024-10573.patch\n@s/int a;/int a = 0;/@lacks CVE-2024-10573.patch
the security patch with its line, past the guard@CVE-2024-10573.patch\n@s/int b;/int b;\n\tmemset(\&(fr->hdr), 0, sizeof(fr->hdr));/@configure
CASES

[[ $failed -eq 0 ]] && echo "all passed"
exit $failed
