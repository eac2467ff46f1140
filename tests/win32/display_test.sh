#!/usr/bin/env bash
# The large display of the real Melodane.exe under Wine, read back by the probe (the window
# texts of its static controls) while a chain of three automatic songs and a manual one plays
# from Right; its place is kept in the registry for the next start.
#   display_test.sh Melodane.exe probe.exe FIXTURES   (inside scripts/win32-session)
set -euo pipefail
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/win32-session" >&2; exit 1; }
exe=$1 probe=$2 fixtures=$3

work=$(mktemp -d)
app_pid=
watch_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n $watch_pid ]] && kill "$watch_pid" 2>/dev/null || true
    wine reg delete 'HKCU\Software\Melodane' /v DisplayPlacement /f >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"
display_report() { report=$(probe display); }
wait_display() {  # field value
    local _
    for _ in $(seq 100); do
        display_report
        [[ $(field "$1" "$report") == "$2" ]] && return 0
        sleep 0.1
    done
    return 1
}
# Until the display's texts (one line, "song=...|time=...|next=...|chain=...") are these.
wait_texts() {  # texts
    local _
    for _ in $(seq 100); do
        display_report
        grep -qxF "$1" <<<"$report" && return 0
        sleep 0.1
    done
    return 1
}

wine reg delete 'HKCU\Software\Melodane' /v DisplayPlacement /f >/dev/null 2>&1 || true
item=$(menu_item_place menu-item-of 大屏显示) || fail "the menu item 大屏显示 could not be measured"

folder=$work/songs
mkdir -p "$folder"
cp "$fixtures/tone3s.mp3" "$folder/1 tone.mp3"
cp "$fixtures/vbr4s.mp3" "$folder/2 vbr.mp3"
cp "$fixtures/short1s.mp3" "$folder/3 short.mp3"
cp "$fixtures/tone3s.mp3" "$folder/4 tone.mp3"
printf '[MP3]\r\n4 tone.mp3=1\r\n' >"$folder/sysmp3.ini"
cp "$exe" "$folder/Melodane.exe"
(cd / && exec wine "$folder/Melodane.exe") &
app_pid=$!
report=$(probe wait-label "就绪！" 60) || fail "no window with \"就绪！\": $report"

# Wine 8.0 delivers hot keys only while one of its windows has the keyboard focus.
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
list=$(field list-on-screen "$report")
xdotool mousemove $((${list%,*} + 100)) $((${list#*,} + 300)) click 3
wait_for menu open || fail "no menu below the rows"
menu=$(field menu-on-screen "$report")
xdotool mousemove $((${menu%,*} + ${item%,*})) $((${menu#*,} + ${item#*,})) click 1
wait_display display open || fail "大屏显示 did not open the display: $report"
echo "$report"
[[ $(field title "$report") == "Melodane — 大屏" ]] || fail "the display's title"
grep -qxF 'song=状态:停止|time=00:00|next=下一首：1 tone.mp3（手动）|chain=连播剩余：00:00' \
    <<<"$report" || fail "the stopped display"
[[ $(field noactivate "$report") == yes ]] || fail "the display may be activated"
[[ $(field foreground "$report") == main ]] || fail "the display took the focus"
read -r client time <<<"$(sed -n 's/^client-height=\([0-9]*\) time-height=\([0-9]*\)$/\1 \2/p' <<<"$report")"
((time * 3 >= client - 3)) || fail "the time left is $time of $client pixels high"
echo "ok: 大屏显示 opens the display, the focus stays on the main window, the time left $time of $client px"

wine "$probe" watch-display 40 >"$work/watch.txt" &
watch_pid=$!
for _ in $(seq 1 600); do
    grep -q '^watching' "$work/watch.txt" && break
    sleep 0.1
done
xdotool key Right
wait "$watch_pid" || { watch_pid= && fail "the chain did not end: $(cat "$work/watch.txt")"; }
watch_pid=
tr -d '\r' <"$work/watch.txt" >"$work/watch.out"
cat "$work/watch.out"
# "—" while the lengths ahead are still being read, which may take a moment on a busy machine.
# A state that stood less than 30 ms is the probe reading across an update of the four texts,
# or a song's estimated length that its walk set right at once: not what the operator sees.
chains=$(awk '/^ms=/ {
        ms = substr($1, 4) + 0
        # The first state is the stopped one checked above, however soon the key followed it.
        if (shown != "" && (states == 1 || ms - since >= 30)) print shown
        shown = $0; sub(/.*\|chain=/, "", shown); sub(/\|.*/, "", shown); since = ms; states++
    }
    END { if (shown != "") print shown }' "$work/watch.out" | grep -v '：—$' | uniq | tr '\n' ' ')
expected="连播剩余：00:00 "
for n in 8 7 6 5 4 3 2 1 0; do expected+="连播剩余：00:0$n "; done
[[ $chains == "$expected" ]] || fail "the chain's time went $chains"
echo "ok: the chain's time counted 00:08 down to 00:00"
zero_ms=$(awk '/^ms=/ && /chain=连播剩余：00:00\|status=正在播放/ { sub(/^ms=/, "", $1); print $1; exit }' "$work/watch.out")
end_ms=$(sed -n 's/^end ms=//p' "$work/watch.out")
[[ -n $zero_ms && -n $end_ms ]] || fail "no 00:00 while the third song played"
grep -q "ms=$zero_ms song=3 short.mp3|" "$work/watch.out" || fail "00:00 came before the third song"
((end_ms - zero_ms <= 1000)) || fail "00:00 came $((end_ms - zero_ms)) ms before the end"
echo "ok: 00:00 during the third song, $((end_ms - zero_ms)) ms before it ended"
wait_texts 'song=状态:停止|time=00:00|next=下一首：4 tone.mp3（手动）|chain=连播剩余：00:00' ||
    fail "after the chain: $report"
[[ $(field foreground "$report") == main ]] || fail "the display took the focus while it changed"
echo "ok: after the chain the display names 4 tone.mp3 as manual; the focus stayed"

# Moved, it comes back there after a restart.
display=$(xdotool search --name '^Melodane — 大屏$' | head -1)
xdotool windowmove --sync "$display" 300 200 || true
wait_display display open
moved=$(field display-window "$report")
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
status=0
wait "$app_pid" || status=$?
app_pid=
[[ $status -eq 0 ]] || fail "the program ended with $status"
wine reg query 'HKCU\Software\Melodane' /v DisplayPlacement >/dev/null 2>&1 ||
    fail "the display's place was not kept in the registry"
(cd / && exec wine "$folder/Melodane.exe") &
app_pid=$!
report=$(probe wait-label "就绪！" 60) || fail "no window at the second start: $report"
xdotool windowfocus --sync "$(xdotool search --sync --name '^Melodane$' | head -1)"
wait_for focus yes || fail "the window did not get the focus"
list=$(field list-on-screen "$report")
xdotool mousemove $((${list%,*} + 100)) $((${list#*,} + 300)) click 3
wait_for menu open || fail "no menu at the second start"
menu=$(field menu-on-screen "$report")
xdotool mousemove $((${menu%,*} + ${item%,*})) $((${menu#*,} + ${item#*,})) click 1
wait_display display open || fail "the display did not open at the second start"
[[ $(field display-window "$report") == "$moved" ]] ||
    fail "the display came back at $(field display-window "$report"), not $moved"
echo "ok: the display's place ($moved) kept in HKCU\\Software\\Melodane for the next start"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
wait "$app_pid" || fail "the program did not end cleanly"
app_pid=
echo "display: all steps passed"
