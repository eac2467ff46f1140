#!/usr/bin/env bash
# The real Melodane.exe under Wine while its sound server (winepulse's) goes away during a song
# and comes back 4 s later: the song goes on where its sound was, its last tone is heard whole,
# and the countdown keeps within a second of the sound throughout. The song is seven tones of
# 2 s, each higher than the one before, so that the recording says where in the song the
# sound is (tests/linux/tone_timeline.py reads it against the countdown).
#   restart_test.sh Melodane.exe probe.exe   (inside scripts/win32-session)
set -euo pipefail
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/win32-session" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
exe=$1 probe=$2
pulse=$MELODANE_PULSE_DIR

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"
mono_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
recorded() { stat -c %s "$1"; }
recorder=
start_recording() {  # file
    parec -d melodane.monitor --latency-msec=20 --raw --format=s16le --rate=44100 --channels=1 \
        >"$1" 2>>"$work/parec.log" &
    recorder=$!
    pids+=("$recorder")
    local _
    for _ in $(seq 100); do
        (($(recorded "$1") >= 4410)) && return 0
        sleep 0.1
    done
    fail "the recorder does not record: $(cat "$work/parec.log")"
}
short_latency() { LC_ALL=C pactl list sinks | awk '/Latency:/ { exit !($2 < 100000) }'; }
# When the first sample of a recording under way was taken: from its length now, for a recorder
# is first given what the sink had rendered ahead, all at once.
recording_began() { echo $(($(mono_ns) - $(recorded "$1") * 1000000000 / 88200)); }

app=$work/app
mkdir "$app"
tones=()
for k in 0 1 2 3 4 5 6; do
    sox -n -q -r 44100 -c 1 -b 16 "$work/t$k.wav" synth 2 sine $((300 + 150 * k)) vol 0.3
    tones+=("$work/t$k.wav")
done
sox "${tones[@]}" "$work/song.wav"
lame --quiet -b 128 "$work/song.wav" "$app/1 tones.mp3"
cp "$exe" "$app/Melodane.exe"
(cd / && exec wine "$app/Melodane.exe") &
pids+=($!)
report=$(probe wait-label "就绪！" 60) || fail "no window: $report"

# The status line on each change, each line stamped with the steady clock as it comes.
stamp() { python3 -u -c 'import sys, time
for line in sys.stdin: print(time.monotonic_ns(), line.rstrip("\r\n"), flush=True)'; }
wine "$probe" watch-display 60 | stamp >"$work/countdown.log" &
pids+=($!)
for _ in $(seq 100); do
    grep -q watching "$work/countdown.log" && break
    sleep 0.1
done

start_recording "$work/first.raw"
for _ in $(seq 50); do
    short_latency && break
    sleep 0.1
done
sleep 0.5
first_at=$(recording_began "$work/first.raw")
wine "$app/Melodane.exe" /play-stop || fail "/play-stop failed"
report=$(probe wait-label "正在播放：1 tones.mp3   00:13" 15) || fail "the song does not play: $report"
# At about 4.5 s into the song.
sleep 3.4
kill "$(cat "$pulse/pid")"
for _ in $(seq 100); do
    kill -0 "$(cat "$pulse/pid")" 2>/dev/null || break
    sleep 0.1
done
killed_ms=$(($(mono_ns) / 1000000))
kill "$recorder" 2>/dev/null || true
wait "$recorder" 2>/dev/null || true

# The new server on a socket of its own at first: an idle null sink renders seconds ahead,
# which its monitor shows long before they are counted played. Once a recorder holds it at a
# short latency, the socket goes where winepulse looks for it. The session's tests after this
# one play to that server, and the session ends it.
sleep 3
next=$pulse/next
rm -rf "$next"
"$here/../../scripts/win32-pulse" "$next"
cp "$next/pid" "$pulse/pid"
socket=${PULSE_SERVER#unix:}
export PULSE_SERVER=unix:$next/native
start_recording "$work/second.raw"
for _ in $(seq 50); do
    short_latency && break
    sleep 0.1
done
elapsed=$(($(mono_ns) / 1000000 - killed_ms))
((elapsed < 4000)) && sleep "$(awk -v ms=$((4000 - elapsed)) 'BEGIN { print ms / 1000 }')"
second_at=$(recording_began "$work/second.raw")
mv "$next/native" "$socket"
export PULSE_SERVER=unix:$socket
for _ in $(seq 300); do
    grep -q 'end ms=' "$work/countdown.log" && (($(recorded "$work/second.raw") >= 88200 * 12)) && break
    sleep 0.1
done
kill "$recorder" 2>/dev/null || true
wait "$recorder" 2>/dev/null || true
echo "countdown as shown:"
sed 's/^/    /' "$work/countdown.log"
"$here/../linux/tone_timeline.py" --length 14 --tones 7 --base 300 --step 150 \
    --countdown "$work/countdown.log" "$work/first.raw" "$first_at" "$work/second.raw" "$second_at" ||
    fail "the song after the server's return"
pass "the song goes on where it was, its last tone is heard whole, the countdown keeps to the sound"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
echo "$passed passed, 0 failed"
