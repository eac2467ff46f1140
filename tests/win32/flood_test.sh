#!/usr/bin/env bash
# The real Melodane.exe under Wine given commands at once from many processes: `Melodane.exe
# /next` from 20 processes, 1,000 in all, then pairs sent back to back. Afterwards the program
# holds at most the one stream a play needs on the sound server (winepulse's), and the music
# still plays.
#   flood_test.sh Melodane.exe probe.exe   (inside scripts/win32-session)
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

app=$work/app
mkdir "$app"
sox -n -q -r 44100 -c 1 -b 16 "$work/tone.wav" synth 60 sine 440 vol 0.3
lame --quiet -b 64 "$work/tone.wav" "$app/1 a.mp3"
rm "$work/tone.wav"
for i in 2 3 4 5; do cp "$app/1 a.mp3" "$app/$i a.mp3"; done
cp "$exe" "$app/Melodane.exe"
melodane=$app/Melodane.exe
(cd / && exec wine "$melodane") &
pids+=($!)
report=$(probe wait-label "就绪！" 60) || fail "no window: $report"
wine "$melodane" /next || fail "the first /next failed"
report=$(probe wait-label "正在播放：" 15) || fail "no song plays after /next: $report"

# The program's streams on the server: every sink input (the recorders are source outputs).
streams() { pactl list short sink-inputs | wc -l; }
# Until the server's count has settled at no more than one stream, for up to 10 s; the count
# in $count.
settled() {
    local _
    for _ in $(seq 100); do
        count=$(streams)
        ((count <= 1)) && return 0
        sleep 0.1
    done
    return 1
}
sounds() {
    local level
    timeout 20 parec -d melodane.monitor --latency-msec=20 --raw --format=s16le --rate=44100 \
        --channels=1 2>/dev/null | head -c 88200 >"$work/sound.raw" || true
    level=$(sox -t raw -r 44100 -e signed -b 16 -c 1 "$work/sound.raw" -n stat 2>&1 |
        awk '/RMS[ ]+amplitude/ {print $3}')
    awk -v a="$level" 'BEGIN { exit !(a > 0.01) }' || fail "$1: silence afterwards (RMS $level)"
}

# 1,000 commands from 20 processes at once.
next_50() { for _ in $(seq 50); do wine "$melodane" /next >/dev/null 2>&1 || true; done; }
senders=()
for _ in $(seq 20); do
    next_50 &
    senders+=($!)
done
wait "${senders[@]}"
settled || fail "after 1,000 commands at once the server holds $count streams of the program"
report=$(probe wait-label "正在播放：" 15) || fail "nothing plays after 1,000 commands: $report"
sounds "1,000 commands at once"
pass "1,000 commands from 20 processes at once leave $count stream and the music plays"

# Pairs back to back, as a remote that sends a command twice.
for _ in $(seq 20); do
    wine "$melodane" /next >/dev/null 2>&1 &
    a=$!
    wine "$melodane" /next >/dev/null 2>&1 &
    wait "$a" $! || true
done
settled || fail "after 20 pairs the server holds $count streams of the program"
report=$(probe wait-label "正在播放：" 15) || fail "nothing plays after 20 pairs: $report"
sounds "20 pairs"
pass "20 pairs of commands back to back leave $count stream and the music plays"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
echo "$passed passed, 0 failed"
