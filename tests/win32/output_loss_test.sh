#!/usr/bin/env bash
# The real Melodane.exe under Wine with Output=Stage, a second null sink of winepulse's server
# named by its description, unloaded and loaded again: lost while the song plays, it goes on on
# the default sink within a second and the status line says so; lost while paused, the song
# waits; the stage's return never starts or moves a song (20 tries while stopped, a play on the
# default in each), and the next play takes it.
#   output_loss_test.sh Melodane.exe probe.exe   (inside scripts/win32-session)
set -euo pipefail
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/win32-session" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
exe=$1 probe=$2

work=$(mktemp -d)
pids=()
stage_module=
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [[ -n $stage_module ]] && pactl unload-module "$stage_module" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

plug_stage() {
    stage_module=$(pactl load-module module-null-sink sink_name=stage rate=48000 \
        sink_properties=device.description=Stage) || fail "cannot load the stage's null sink"
    parec -d stage.monitor --latency-msec=20 >/dev/null 2>&1 &
    pids+=($!)
}
unplug_stage() {
    pactl unload-module "$stage_module" || fail "cannot unload the stage"
    stage_module=
}
# The RMS of the next $2 seconds of the sink $1's monitor, from $3 seconds on.
rms_of() {  # sink, seconds, from
    local bytes
    bytes=$(awk -v s="$2" 'BEGIN { printf "%d", s * 44100 * 2 }')
    timeout 20 parec -d "$1.monitor" --latency-msec=20 --raw --format=s16le --rate=44100 \
        --channels=1 2>/dev/null | head -c "$bytes" >"$work/$1.raw" || true
    sox -t raw -r 44100 -e signed -b 16 -c 1 "$work/$1.raw" -n trim "${3:-0}" stat 2>&1 |
        awk '/RMS[ ]+amplitude/ {print $3}'
}
loud() { awk -v a="$1" 'BEGIN { exit !(a > 0.01) }'; }
nothing_plays() { [[ $(LC_ALL=C pactl list sink-inputs) != *"Corked: no"* ]]; }
status_line() { field label "$(probe wait-label "" 1)"; }
command() { wine "$app/Melodane.exe" "$1" || fail "$1 failed"; }
# The sink $1 is loud and $2 silent over the next second.
heard_on() {  # loud sink, silent sink, what
    local loud_rms silent_rms
    rms_of "$2" 1.0 >"$work/silent.rms" &
    loud_rms=$(rms_of "$1" 1.0)
    wait $!
    silent_rms=$(cat "$work/silent.rms")
    loud "$loud_rms" || fail "$3: no sound on $1 (RMS $loud_rms; $2: $silent_rms): $(status_line)"
    loud "$silent_rms" && fail "$3: sound on $2 (RMS $silent_rms)"
    pass "$3: on $1 (RMS $loud_rms), $2 silent (RMS $silent_rms)"
}

plug_stage
app=$work/app
mkdir "$app"
sox -n -q -r 44100 -c 1 -b 16 "$work/long.wav" synth 120 sine 440 vol 0.3
lame --quiet -b 128 "$work/long.wav" "$app/1 long.mp3"
cp "$exe" "$app/Melodane.exe"
printf '[MP3]\r\n\r\n[Melodane]\r\nOutput=Stage\r\n' >"$app/sysmp3.ini"
(cd / && exec wine "$app/Melodane.exe") &
pids+=($!)
report=$(probe wait-label "就绪！" 60) || fail "no window: $report"

# Playing: lost, on the default within a second; back, it stays there.
command /play-stop
report=$(probe wait-label "正在播放：" 15) || fail "the song does not play: $report"
heard_on stage melodane "the first play"
unplug_stage
rms_of melodane 1.5 1.0 >"$work/late.rms" &
recording=$!
report=$(probe wait-label "输出设备断开，改用默认输出" 5) ||
    fail "after the loss the status line says '$(field label "$report")'"
pass "the loss is said"
wait "$recording"
late=$(cat "$work/late.rms")
loud "$late" || fail "no sound on the default a second after the loss (RMS $late)"
pass "lost while playing: on the default within a second (RMS $late)"
plug_stage
sleep 1.5
heard_on melodane stage "the stage back while playing"
first=$(status_line)
sleep 1.5
second=$(status_line)
[[ $first == 正在播放：* && $second == 正在播放：* && $first != "$second" ]] ||
    fail "the countdown read '$first', then '$second'"
pass "the countdown moves ('$first', then '$second')"
command /stop
for _ in $(seq 50); do nothing_plays && break; sleep 0.1; done
command /play-stop
probe wait-label "正在播放：" 15 >/dev/null || fail "the next play does not play"
heard_on stage melodane "the next play"

# Paused: lost and back, the song waits; continued, it plays on.
command /pause-continue
probe wait-label "状态:暂停" 5 >/dev/null || fail "no pause"
unplug_stage
sleep 1.5
heard_on_none() { loud "$(rms_of melodane 0.5)" && fail "$1"; return 0; }
heard_on_none "the loss while paused started the song"
plug_stage
sleep 1.5
heard_on_none "the stage back while paused started the song"
pass "paused: lost and back, nothing heard"
command /pause-continue
probe wait-label "正在播放：" 5 >/dev/null || fail "no continue: $(status_line)"
# Wine's server moved the paused stream to the default itself, and a continue may find it
# there: heard on one of the two, whichever.
rms_of stage 1.0 >"$work/stage.rms" &
on_default=$(rms_of melodane 1.0)
wait $!
on_stage=$(cat "$work/stage.rms")
loud "$on_default" || loud "$on_stage" ||
    fail "continued after a loss while paused: silent (the default $on_default, the stage $on_stage)"
pass "continued after a loss while paused: heard (the default $on_default, the stage $on_stage)"
command /stop

# Stopped: a play while the stage is away goes to the default; its return starts nothing.
for try in $(seq 20); do
    unplug_stage
    command /play-stop
    sleep 0.5
    rms=$(rms_of melodane 0.5)
    loud "$rms" || fail "try $try: a play with the stage away is silent (RMS $rms): $(status_line)"
    command /stop
    plug_stage
    sleep 1.5
    rms=$(rms_of stage 0.5)
    loud "$rms" && fail "try $try: the stage's return started a song (RMS $rms)"
    rms=$(rms_of melodane 0.3)
    loud "$rms" && fail "try $try: a song plays on after the stop (RMS $rms)"
done
pass "20 plays with the stage away on the default, 0 songs started by its return"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
echo "$passed passed, 0 failed"
