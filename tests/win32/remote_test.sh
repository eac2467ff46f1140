#!/usr/bin/env bash
# The real Melodane.exe under Wine reached from a second process:
#   `Melodane.exe /next` (also -next, --next) moves the playing song, /stop stops it and does
#   nothing when stopped, with no copy running the exit code is 3; a second start of the same
#   folder (by its own folder, or by FOLDER written another way) leaves one window; FOLDER runs
#   another folder's copy, and a command for it reaches only that one.
#   remote_test.sh Melodane.exe probe.exe   (inside scripts/win32-session)
set -euo pipefail
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/win32-session" >&2; exit 1; }
exe=$1 probe=$2

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
windows() { probe windows | grep -c '^label=' || true; }
# Until the count of Melodane windows is $1, for up to 20 seconds.
wait_windows() {
    local _
    for _ in $(seq 100); do
        [[ $(windows) -eq $1 ]] && return 0
        sleep 0.2
    done
    return 1
}
run() {  # expected-status, program, arguments...
    local expected=$1 status=0
    shift
    timeout 60 wine "$@" </dev/null >/dev/null 2>&1 || status=$?
    [[ $status -eq $expected ]] || fail "$* exited $status, not $expected"
}
song() {  # file seconds pitch: long enough that none ends while the test looks at it
    sox -n -q -r 44100 -c 1 -b 16 "$work/tone.wav" synth "$2" sine "$3" vol 0.3
    lame --quiet -b 64 "$work/tone.wav" "$1"
    rm -f "$work/tone.wav"
}

app=$work/app other=$work/other
mkdir "$app" "$other"
song "$app/1 first.mp3" 40 440
song "$app/2 second.mp3" 40 660
song "$other/only.mp3" 40 550
cp "$exe" "$app/Melodane.exe"
melodane=$app/Melodane.exe

# ---- no copy running
for form in /next -next --next /stop /play-stop /pause-continue /previous /fade-out; do
    run 3 "$melodane" "$form"
done
run 2 "$melodane" /bogus
run 2 "$melodane" /next /stop
[[ -e $app/sysmp3.ini ]] && fail "a command with no copy running started one"
# A FOLDER that is none: said so, in one line, and 1 rather than "none runs".
for form in /stop /next; do
    status=0
    timeout 60 wine "$melodane" "$form" 'Z:\no\such\folder' </dev/null >/dev/null 2>"$work/err" ||
        status=$?
    [[ $status -eq 1 ]] || fail "$form for no folder exited $status, not 1"
    grep -q '不是文件夹：.*such' "$work/err" || fail "$form for no folder: $(cat "$work/err")"
done
pass "with no copy running every command exits 3; a bad command line exits 2; no folder exits 1"

# ---- the copy of $app, started from elsewhere
(cd / && exec wine "$melodane") &
pids+=($!)
report=$(probe wait-label "就绪！" 60) || fail "no window with \"就绪！\": $report"
run 0 "$melodane" /play-stop
probe wait-label "正在播放：1 first.mp3   00:" 15 >/dev/null || fail "/play-stop did not play"
run 0 "$melodane" -next
probe wait-label "正在播放：2 second.mp3   00:" 15 >/dev/null || fail "-next did not move the song"
run 0 "$melodane" --previous
probe wait-label "正在播放：1 first.mp3   00:" 15 >/dev/null || fail "--previous did not move back"
pass "/play-stop plays, -next and --previous from a second process move the playing song"

run 0 "$melodane" /stop
probe wait-label "状态:停止" 10 >/dev/null || fail "/stop did not stop"
run 0 "$melodane" /stop
# Nothing may start: a song started would show its countdown within a tick.
probe wait-label "正在播放" 2 >/dev/null && fail "/stop when stopped started a song"
pass "/stop stops the song, and does nothing when stopped"

# ---- one copy per folder
run 0 "$melodane"
[[ $(windows) -eq 1 ]] || fail "a second start left $(windows) windows"
# The same folder by FOLDER, in upper case with a trailing separator.
run 0 "$melodane" "$(winepath -w "$app" | tr '[:lower:]' '[:upper:]')\\"
[[ $(windows) -eq 1 ]] || fail "a second start by FOLDER left $(windows) windows"
pass "a second start of the same folder exits 0 and leaves one window"

other_folder=$(winepath -w "$other")
(cd / && exec wine "$melodane" "$other_folder") &
pids+=($!)
wait_windows 2 || fail "FOLDER did not start a copy of its own: $(probe windows)"
run 0 "$melodane" /play-stop "$other_folder"
for _ in $(seq 50); do
    probe windows | grep -q '^label=正在播放：only.mp3' && break
    sleep 0.2
done
probe windows | grep -q '^label=正在播放：only.mp3' || fail "the other folder's copy: $(probe windows)"
probe windows | grep -q '^label=状态:停止' || fail "the command reached the first copy too: $(probe windows)"
[[ -e $other/sysmp3.ini ]] || fail "the other copy did not play its own folder"
pass "FOLDER plays another folder in a copy of its own, and its commands reach only it"

echo "$passed passed, 0 failed"
