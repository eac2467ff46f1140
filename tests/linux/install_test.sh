#!/usr/bin/env bash
# What `make install PREFIX=/usr DESTDIR=STAGE` leaves: the files where a desktop looks for
# them, accepted by the validators, and the installed program starting from there.
#   install_test.sh STAGE
set -euo pipefail
stage=$(realpath "$1")
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

usr=$stage/usr
share=$usr/share
for file in bin/melodane share/applications/org.melodane.Melodane.desktop \
    share/metainfo/org.melodane.Melodane.metainfo.xml share/man/man1/melodane.1 \
    share/icons/hicolor/scalable/apps/melodane.svg; do
    [[ -f $usr/$file ]] || fail "not installed: /usr/$file"
done
[[ -x $usr/bin/melodane ]] || fail "/usr/bin/melodane is not executable"
for size in 16 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/melodane.png
    [[ -f $icon ]] || fail "no ${size}px icon"
    file -b "$icon" | grep -q "PNG image data, $size x $size" ||
        fail "the ${size}px icon is $(file -b "$icon")"
done
pass "binary, desktop file, metainfo, man page, SVG and 7 PNG icons in place"

desktop-file-validate "$share/applications/org.melodane.Melodane.desktop" ||
    fail "desktop-file-validate"
grep -qx 'Exec=melodane %f' "$share/applications/org.melodane.Melodane.desktop" ||
    fail "the desktop file does not start melodane"
pass "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/org.melodane.Melodane.metainfo.xml" \
    >"$work/appstream" 2>&1 || fail "appstreamcli: $(cat "$work/appstream")"
pass "appstreamcli validate"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/melodane.1" >"$work/man" \
    2>"$work/man.err" || fail "man: $(cat "$work/man.err")"
[[ -s $work/man.err ]] && fail "man page warnings: $(cat "$work/man.err")"
grep -q 'melodane \[FOLDER\]' "$work/man" || fail "the man page has no synopsis"
pass "man page renders without warnings"

"$usr/bin/melodane" --version | grep -qx 'melodane [0-9.]*' || fail "installed --version"
# Started with FOLDER, the installed program keeps everything there, nothing beside itself.
songs=$work/songs
mkdir "$songs"
QT_QPA_PLATFORM=offscreen "$usr/bin/melodane" "$songs" \
    >"$work/log" 2>&1 &
pid=$!
pids+=("$pid")
eventually test -f "$songs/sysmp3.ini" || fail "no sysmp3.ini in FOLDER: $(cat "$work/log")"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/log")"
[[ -e $usr/bin/sysmp3.ini ]] && fail "sysmp3.ini written beside the installed program"
pass "the installed program runs on FOLDER and writes nothing beside itself"
all_passed
