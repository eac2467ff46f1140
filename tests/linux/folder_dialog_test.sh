#!/usr/bin/env bash
# The folder dialog that a program in a folder of no songs and no write access opens at start
# (an installed program's), read through AT-SPI in each locale of the table: Qt's own texts,
# its buttons' and labels', in the user's language from Qt's translations; the title is the
# program's own in every locale. The program's folder is made read-only in a mount namespace of
# the test's own, since root may write anywhere else. A FIFO where the per-user settings file
# goes does not hold the dialog.
# Runs under with-xvfb.sh and with-atspi.sh.
#   folder_dialog_test.sh MELODANE
set -euo pipefail
melodane=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

installed=$work/bin
mkdir "$installed"
cp "$melodane" "$installed/melodane"
unshare=(unshare --mount --propagation private)
[[ $(id -u) -eq 0 ]] || unshare+=(--map-root-user)
"${unshare[@]}" true || fail "no mount namespace of our own: ${unshare[*]}"

# LANG, as a desktop session sets it (and nothing above it), then the buttons and a label that
# must read so; the folder dialog's Choose and Cancel, and its Directory field's label.
cases=(
    "zh_CN.UTF-8|选择(C)|取消|目录："
    "zh_TW.UTF-8|選擇(C)|取消|目錄："
    "de_DE.UTF-8|Auswählen|Abbrechen|Verzeichnis:"
    "C.UTF-8|Choose|Cancel|Directory:"
)
for case in "${cases[@]}"; do
    IFS='|' read -r lang choose cancel directory <<<"$case"
    log=$work/melodane-$lang.log
    # exec keeps the program's process id the one that the reader looks for.
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" XDG_CONFIG_HOME="$work/config" \
        QT_QPA_PLATFORM=xcb "${unshare[@]}" bash -c \
        'mount --bind -o ro "$1" "$1" && exec "$1/melodane"' read-only "$installed" \
        >"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
    snapshot=$("$here/atspi_window.py" dialog --pid "$pid" --find-seconds 30) ||
        fail "$lang: no folder dialog: $(cat "$log")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    read_back() {  # field: the snapshot's list, one text a line
        python3 -c 'import json, sys; print("\n".join(json.loads(sys.argv[1])[sys.argv[2]]))' \
            "$snapshot" "$1"
    }
    buttons=$(read_back buttons)
    labels=$(read_back labels)
    for text in "$choose" "$cancel"; do
        # Qt's mnemonic marks are not part of what is read.
        grep -qxF "$text" <<<"${buttons//&/}" || fail "$lang: no button \"$text\" in: $snapshot"
    done
    grep -qxF "$directory" <<<"$labels" || fail "$lang: no label \"$directory\" in: $snapshot"
    [[ $snapshot == *'"title": "选择歌曲文件夹"'* ]] || fail "$lang: the title is not the program's: $snapshot"
    pass "$lang: the folder dialog reads \"$choose\", \"$cancel\" and \"$directory\""
done
# A FIFO where the per-user file goes, which holds the folder chosen last: Qt would wait on it
# for a writer before the dialog. It is refused, said in the log, and the dialog opens.
mkdir -p "$work/fifo-config/Melodane"
mkfifo "$work/fifo-config/Melodane/melodane.ini"
log=$work/melodane-fifo.log
env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=C.UTF-8 XDG_CONFIG_HOME="$work/fifo-config" \
    MELODANE_LOG=1 QT_QPA_PLATFORM=xcb "${unshare[@]}" bash -c \
    'mount --bind -o ro "$1" "$1" && exec "$1/melodane"' read-only "$installed" >"$log" 2>&1 &
pid=$!
pids+=("$pid")
"$here/atspi_window.py" dialog --pid "$pid" --find-seconds 30 >/dev/null ||
    fail "a FIFO for the per-user settings held the folder dialog: $(cat "$log")"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -qF "melodane: program settings not read: $work/fifo-config/Melodane/melodane.ini: not a regular file" \
    "$log" || fail "the refused per-user file is not in the log: $(cat "$log")"
[[ -p $work/fifo-config/Melodane/melodane.ini ]] || fail "the FIFO was replaced"
pass "a FIFO for the per-user settings is refused and logged, and the folder dialog opens"
[[ -e $installed/sysmp3.ini ]] && fail "sysmp3.ini written beside the program"
all_passed
