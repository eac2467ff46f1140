#!/usr/bin/env bash
# The sound server goes away during a song and comes back 4 s later: the song goes on where its
# sound was, its last tone is heard whole, and the countdown keeps within a second of the sound
# throughout. The song is seven tones of 2 s, each higher than the one before, so that the
# recording says where in the song the sound is; the countdown is read through AT-SPI.
# Runs under with-xvfb.sh and with-atspi.sh, with a sound server of its own.
#   restart_test.sh MELODANE
set -euo pipefail
melodane=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

start_private_sound restart
eventually short_latency || fail "the null sink keeps a long latency"

app=$work/app
mkdir "$app"
tones=()
for k in 0 1 2 3 4 5 6; do
    sox -n -q -r 44100 -c 1 -b 16 "$work/t$k.wav" synth 2 sine $((300 + 150 * k)) vol 0.3
    tones+=("$work/t$k.wav")
done
sox "${tones[@]}" "$work/song.wav"
lame --quiet -b 128 "$work/song.wav" "$app/1 tones.mp3"
cp "$melodane" "$app/melodane"
start_melodane
eventually main_window || fail "no main window: $(cat "$work/melodane.log")"
mono_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
# When the first sample of a recording under way was taken: from its length now, for a recorder
# is first given what the sink had rendered ahead, all at once.
recording_began() { echo $(($(mono_ns) - $(recorded "$1") * 1000000000 / 88200)); }

"$here/atspi_window.py" watch --pid "$melodane_pid" --seconds 40 >"$work/countdown.log" &
pids+=($!)
eventually grep -q . "$work/countdown.log" || fail "the status line cannot be read"

start_recording restart "$work/first.raw"
sleep 0.5
first_at=$(recording_began "$work/first.raw")
"$app/melodane" --play-stop "$app" || fail "--play-stop failed"
eventually recorded_at_least "$work/first.raw" "$(bytes_for 5)" || fail "no recording"
# At about 4.5 s into the song.
sound_from() { [[ $(sox -t raw -r 44100 -e signed -b 16 -c 1 "$1" -n stat 2>&1 |
    awk '/Maximum amplitude/ { print ($3 > 0.1) }') == 1 ]]; }
sound_from "$work/first.raw" || fail "the song does not sound"
while (($(recorded "$work/first.raw") < $(bytes_for 4.5))); do sleep 0.02; done
kill "$pulse_pid"
wait "$pulse_pid" 2>/dev/null || true
killed_ms=$(($(mono_ns) / 1000000))
stop_recording
# The new server on a socket of its own at first: an idle null sink renders seconds ahead,
# which its monitor shows long before they are counted played. Once a recorder holds it at a
# short latency, the socket goes where the program looks for it.
sleep 3
socket=$PULSE_RUNTIME_PATH/native
mkdir -m 700 "$work/run/pulse2"
PULSE_RUNTIME_PATH=$work/run/pulse2 PULSE_SERVER=unix:$work/run/pulse2/native start_pulse restart
export PULSE_SERVER=unix:$work/run/pulse2/native
pactl set-default-sink restart
start_recording restart "$work/second.raw"
eventually short_latency || fail "the new null sink keeps a long latency"
elapsed=$(($(mono_ns) / 1000000 - killed_ms))
((elapsed < 4000)) && sleep "$(awk -v ms=$((4000 - elapsed)) 'BEGIN { print ms / 1000 }')"
second_at=$(recording_began "$work/second.raw")
mv "$work/run/pulse2/native" "$socket"
export PULSE_SERVER=unix:$socket
ended() { grep -Eq ' (就绪！|状态:停止)' <(tail -1 "$work/countdown.log") &&
    recorded_at_least "$work/second.raw" "$(bytes_for 12)"; }
for _ in $(seq 300); do
    ended && break
    sleep 0.1
done
stop_recording
echo "countdown as shown:"
sed 's/^/    /' "$work/countdown.log"
"$here/tone_timeline.py" --length 14 --tones 7 --base 300 --step 150 \
    --countdown "$work/countdown.log" "$work/first.raw" "$first_at" "$work/second.raw" "$second_at" |
    tee "$work/timeline.out" || fail "the song after the server's return: $(cat "$work/melodane.log")"
pass "the song goes on where it was, its last tone is heard whole, the countdown keeps to the sound"
all_passed
