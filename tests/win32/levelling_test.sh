#!/usr/bin/env bash
# Every song at one loudness on the real Melodane.exe under Wine, recorded from the session's
# null sink through Wine's pulse driver: with Level=-16, tones at -30, -20 and -10 LUFS each
# play at -16 LUFS within 1 LU. The analyses are kept under %LOCALAPPDATA%\Melodane, and a
# second start reads them from there (the file is left as it was) and levels its first song at
# once. The show check's window opens by itself for a song that does not play.
#   levelling_test.sh Melodane.exe probe.exe FIXTURES   (inside scripts/win32-session)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/win32-session" >&2; exit 1; }
exe=$1 probe=$2 fixtures=$3
work=$(mktemp -d)
app_pid=
local_app_data=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
cache_dir=$(winepath -u "$local_app_data\\Melodane" 2>/dev/null)
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    rm -rf "$work" "$cache_dir"
}
trap cleanup EXIT
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"
[[ -n $cache_dir ]] || fail "no %LOCALAPPDATA% in the prefix"
rm -rf "$cache_dir"  # the prefix outlives the session: start without the last run's analyses
cache=$cache_dir/analyses

folder=$work/show
mkdir "$folder"
cp "$fixtures/loudness/tone-30.mp3" "$folder/1 quiet.mp3"
cp "$fixtures/loudness/tone-20.mp3" "$folder/2 middle.mp3"
cp "$fixtures/loudness/tone-10.mp3" "$folder/3 loud.mp3"
cp "$fixtures/not-an-mp3.mp3" "$folder/4 broken.mp3"
printf '[MP3]\r\n1 quiet.mp3=1\r\n2 middle.mp3=1\r\n3 loud.mp3=1\r\n4 broken.mp3=1\r\n\r\n[Melodane]\r\nLevel=-16\r\n' \
    >"$folder/sysmp3.ini"

start() {
    cp "$exe" "$folder/Melodane.exe"
    (cd / && exec wine "$folder/Melodane.exe") &
    app_pid=$!
}
close() {
    probe close >/dev/null || fail "the window did not close"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [[ $status -eq 0 ]] || fail "the program ended with $status"
}
analysed() { [[ -f $cache && $(wc -l <"$cache") -ge 5 ]]; }
eventually() {  # command...
    local _
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
show_check_window() { xdotool search --onlyvisible --name '演出检查' >/dev/null 2>&1; }
focus_main() {
    local window
    window=$(xdotool search --sync --name '^Melodane$' | head -1)
    # Wine 8.0 delivers hot keys only while one of its windows has the keyboard focus.
    xdotool windowfocus --sync "$window"
    wait_for focus yes || fail "the window did not get the focus"
}
# The key plays the next song; what the sink played in the 2.5 s after, measured.
measured_after() {  # key, name
    xdotool key "$1"
    timeout 20 parec -d melodane.monitor --latency-msec=20 --raw --format=s16le --rate=44100 \
        --channels=1 2>>"$work/parec.log" | head -c $((44100 * 2 * 5 / 2)) >"$work/$2.raw" || true
    python3 "$here/loudness.py" "$work/$2.raw"
}
within() {  # value, target, tolerance
    awk -v v="$1" -v t="$2" -v d="$3" 'BEGIN { exit !(v >= t - d && v <= t + d) }'
}

start
wait_for rows 4 || fail "the songs were not listed: $report"
eventually analysed || fail "the songs were not analysed into $cache"
pass "every song analysed into %LOCALAPPDATA%\\Melodane"
eventually show_check_window || fail "the show check did not open by itself"
pass "the show check opened by itself for the song that does not play"
focus_main
key=Right
for song in quiet middle loud; do
    read -r lufs peak < <(measured_after "$key" "$song")
    within "$lufs" -16 1 || fail "$song plays at $lufs LUFS, not -16"
    pass "$song plays at $lufs LUFS (peak $peak dBFS)"
    key=Down
done
xdotool key Right
close

before=$(stat -c %Y.%s "$cache")
start
wait_for rows 4 || fail "the second start listed no songs: $report"
focus_main
read -r lufs peak < <(measured_after Right quiet-again)
within "$lufs" -16 1 || fail "after a second start the first song plays at $lufs LUFS"
[[ $(stat -c %Y.%s "$cache") == "$before" ]] || fail "the second start wrote the cache again"
pass "a second start levels at once ($lufs LUFS) from the cache, which it leaves as it was"
xdotool key Right
close
echo "$passed passed, 0 failed"
