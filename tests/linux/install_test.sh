#!/usr/bin/env bash
# What `make install PREFIX=/usr DESTDIR=STAGE` leaves: the files where a desktop looks for
# them, accepted by the validators without a remark, and the installed program starting from
# there; then UNINSTALL run, which must leave no file behind.
#   install_test.sh STAGE [UNINSTALL...]
set -euo pipefail
stage=$(realpath "$1")
shift
uninstall=("$@")
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

usr=$stage/usr
share=$usr/share
for file in bin/melodane share/applications/org.melodane.Melodane.desktop \
    share/metainfo/org.melodane.Melodane.metainfo.xml share/man/man1/melodane.1.gz \
    share/doc/melodane/copyright share/doc/melodane/changelog.Debian.gz \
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
grep -q 'GNU GENERAL PUBLIC LICENSE\|GPL-3' "$share/doc/melodane/copyright" ||
    fail "the copyright file names no licence"
pass "binary, desktop file, metainfo, man page, copyright, changelog, SVG and 7 PNG icons in place"

# The validators exit 0 on some errors (a Categories line that lacks its main category) and on
# every remark below an error, so what they print decides: nothing but pedantic notes and the
# summary line. Each is first shown a file with such a fault, so that a validator which grew
# quieter or changed its wording cannot pass everything.
validate_desktop() { desktop-file-validate "$1" >"$work/validator" 2>&1; }
validate_metainfo() { appstreamcli validate --no-net "$1" >"$work/validator" 2>&1; }
remarks() {  # validator file: the validator's lines that are remarks, in $work/validator
    local status=0
    "$1" "$2" || status=$?
    if grep -v -e '^$' -e '^P: ' -e '^✔ Validation was successful' "$work/validator" \
        >"$work/remarks" || [[ $status -ne 0 ]]; then
        cat "$work/validator" >"$work/remarks"
        return 0
    fi
    return 1
}
desktop=$share/applications/org.melodane.Melodane.desktop
metainfo=$share/metainfo/org.melodane.Melodane.metainfo.xml
sed 's/^Categories=.*/Categories=Audio;Player;/' "$desktop" >"$work/broken.desktop"
sed 's|<summary>\([^<]*\)</summary>|<summary>\1.</summary>|' "$metainfo" \
    >"$work/org.melodane.Melodane.metainfo.xml"
remarks validate_desktop "$work/broken.desktop" ||
    fail "desktop-file-validate took a Categories line without AudioVideo"
remarks validate_metainfo "$work/org.melodane.Melodane.metainfo.xml" ||
    fail "appstreamcli took a summary ending in a dot"
pass "the validators' remarks are seen where they exit 0"
remarks validate_desktop "$desktop" && fail "desktop-file-validate: $(cat "$work/remarks")"
grep -qx 'Exec=melodane %f' "$desktop" || fail "the desktop file does not start melodane"
pass "desktop-file-validate: no remark; it takes the folder it is given"
# The desktop's choice of a folder opener, as GIO makes it in a data dir of its own (the
# desktop file and its MIME cache, the system's MIME database) with no default set: Melodane
# is none, or opening a folder in the file manager would start it and leave a sysmp3.ini there.
# A desktop file that claims folders is seen first, so that a GIO that looks elsewhere cannot
# pass.
folder_openers() {  # desktop file: what `gio mime inode/directory` says with it installed
    local data=$work/xdg-$RANDOM
    mkdir -p "$data/applications" "$data/config"
    ln -s /usr/share/mime "$data/mime"
    cp "$1" "$data/applications/org.melodane.Melodane.desktop"
    update-desktop-database "$data/applications"
    env -i PATH="$usr/bin:/usr/bin:/bin" HOME="$data" LANG=C.UTF-8 XDG_DATA_HOME="$data/none" \
        XDG_DATA_DIRS="$data" XDG_CONFIG_HOME="$data/config" XDG_CONFIG_DIRS="$data/none" \
        gio mime inode/directory 2>&1
}
{ cat "$desktop"; echo 'MimeType=inode/directory;'; } >"$work/claiming.desktop"
[[ $(folder_openers "$work/claiming.desktop") == *org.melodane.Melodane.desktop* ]] ||
    fail "GIO does not see a desktop file that claims folders: $(folder_openers "$work/claiming.desktop")"
openers=$(folder_openers "$desktop")
[[ $openers == *org.melodane.Melodane.desktop* ]] && fail "Melodane opens folders: $openers"
pass "no folder opener, by GIO's choice: $(head -1 <<<"$openers")"
remarks validate_metainfo "$metainfo" && fail "appstreamcli: $(cat "$work/remarks")"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    fail "the metainfo names another licence"
pass "appstreamcli validate: no remark"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/melodane.1.gz" >"$work/man" \
    2>"$work/man.err" || fail "man: $(cat "$work/man.err")"
[[ -s $work/man.err ]] && fail "man page warnings: $(cat "$work/man.err")"
grep -q 'melodane \[FOLDER\]' "$work/man" || fail "the man page has no synopsis"
pass "man page renders without warnings"

version=$("$usr/bin/melodane" --version) || fail "installed --version"
[[ $version =~ ^melodane\ [0-9]+\.[0-9]+\.[0-9]+([+~][0-9a-z.]+)?$ ]] ||
    fail "installed --version: $version"
grep -q "Melodane ${version#melodane }" "$work/man" || fail "the man page names another version"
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

if [[ ${#uninstall[@]} -gt 0 ]]; then
    "${uninstall[@]}" >"$work/uninstall" 2>&1 || fail "${uninstall[*]}: $(cat "$work/uninstall")"
    left=$(find "$stage" ! -type d)
    [[ -z $left ]] || fail "left after ${uninstall[*]}: $left"
    pass "${uninstall[*]} removes every installed file"
fi
all_passed
