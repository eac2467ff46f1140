#!/usr/bin/env bash
# Runs a command with a private PulseAudio server whose default sink is a null sink named
# "test"; the server ends with the command. PULSE_SERVER names its socket.
# An idle null sink of PulseAudio 16.1 renders two seconds of silence ahead, which a new stream
# cannot rewind, so every start would wait for it. A listener on its monitor, as every test that
# records the sound has, keeps it at a short latency like a sound card's; the command starts
# once the silence rendered before is used up.
set -euo pipefail
dir=$(mktemp -d)
mkdir -m 700 "$dir/run"
# Root runs it too (CI does): no --system, but a runtime folder and home of its own.
HOME=$dir XDG_RUNTIME_DIR=$dir/run pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disallow-exit --use-pid-file=no \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    --load="module-null-sink sink_name=test" --log-target=stderr 2>"$dir/pulse.log" &
pulse=$!
listener=
trap 'kill $listener "$pulse" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir"' EXIT
export PULSE_SERVER=unix:$dir/native
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
pactl info >/dev/null 2>&1 || { cat "$dir/pulse.log" >&2; exit 1; }
parec -d test.monitor --latency-msec=20 >/dev/null 2>&1 &
listener=$!
short_latency() {
    pactl list sinks | awk '/Latency:/ { exit !($2 < 100000) }'
}
for _ in $(seq 50); do
    short_latency && break
    sleep 0.1
done
"$@"
