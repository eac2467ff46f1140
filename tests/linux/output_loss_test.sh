#!/usr/bin/env bash
# The chosen output unplugged and plugged in again under the real program, on a private Xvfb
# and PulseAudio server with two null sinks: the speakers (the default) and the stage, named in
# sysmp3.ini. Lost while a song plays, the song goes on on the speakers within a second and the
# status line says so; lost while paused, the song waits for the operator. The stage's return never starts
# or moves a song (20 tries while stopped, a play on the speakers in each); the next play takes it.
# Lost as a song hands over to the next, the next plays on the speakers; lost while a stop fades
# the song, the stop comes at once.
# Runs under with-xvfb.sh and with-atspi.sh.
#   output_loss_test.sh MELODANE X11_PROBE
set -euo pipefail
melodane=$1 probe=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

start_private_sound speakers
stage_module=
plug_stage() {
    stage_module=$(pactl load-module module-null-sink sink_name=stage \
        sink_properties=device.description=Stage) || fail "cannot load the stage's null sink"
    listen_to stage
}
unplug_stage() { pactl unload-module "$stage_module" || fail "cannot unload the stage"; }

app=$work/app
mkdir "$app"
sox -n -r 44100 -c 1 "$work/long.wav" synth 120 sine 440 gain -6
lame --quiet -b 128 "$work/long.wav" "$app/1 long.mp3"
sox -n -r 44100 -c 1 "$work/short.wav" synth 2 sine 440 gain -6
lame --quiet -b 128 "$work/short.wav" "$app/2 short.mp3"
cp "$app/1 long.mp3" "$app/3 long.mp3"
cp "$melodane" "$app/melodane"
printf '[MP3]\r\n\r\n[Melodane]\r\nOutput=Stage\r\n' >"$app/sysmp3.ini"

status_line() {
    "$here/atspi_window.py" show --pid "$melodane_pid" |
        /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["status"])'
}
status_is() { [[ $(status_line) == "$1" ]]; }
counting() { [[ $(status_line) == 正在播放：* ]]; }
nothing_plays() { [[ $(LC_ALL=C pactl list sink-inputs) != *"Corked: no"* ]]; }
plays_on_stage() { LC_ALL=C pactl list sink-inputs short | grep -q "^[0-9]*	$(stage_index)	"; }
stage_index() { pactl list sinks short | awk '$2 == "stage" { print $1 }'; }
# The RMS of a recording of $1 from $2 seconds on.
rms_from() {  # file, seconds
    sox -t raw -r 44100 -e signed -b 16 -c 1 "$1" -n trim "$2" stat 2>&1 |
        awk '/RMS[ ]+amplitude/ {print $3}'
}
# The sink $1 is loud and $2 silent over the next second.
heard_on() {  # loud sink, silent sink, what
    local loud_rms silent_rms
    record "$2" 1.0 "$work/$2.raw" >"$work/silent.rms" &
    loud_rms=$(record "$1" 1.0 "$work/$1.raw")
    wait $!
    silent_rms=$(cat "$work/silent.rms")
    loud "$loud_rms" || fail "$3: no sound on $1 (RMS $loud_rms)"
    loud "$silent_rms" && fail "$3: sound on $2 (RMS $silent_rms)"
    pass "$3: on $1 (RMS $loud_rms), $2 silent (RMS $silent_rms)"
}
# The countdown moves: two readings a second and a half apart differ.
count_moves() {  # what
    local first second
    first=$(status_line)
    sleep 1.5
    second=$(status_line)
    [[ $first == 正在播放：* && $second == 正在播放：* && $first != "$second" ]] ||
        fail "$1: the status line read '$first', then '$second'"
    pass "$1: the countdown moves ('$first', then '$second')"
}

plug_stage
start_melodane
eventually keys_held || fail "the arrow keys were not grabbed: $(cat "$work/melodane.log")"
eventually status_is '就绪！' || fail "at the start the status line says '$(status_line)'"

# Playing: lost, the song goes on on the speakers at once; back, it stays there.
xdotool key Right
eventually plays_on_stage || fail "the song does not play on the stage"
unplug_stage
record speakers 1.5 "$work/lost.raw" >/dev/null &
recording=$!
eventually status_is '输出设备断开，改用默认输出' ||
    fail "after the loss the status line says '$(status_line)'"
pass "the loss is said"
wait "$recording"
late=$(rms_from "$work/lost.raw" 1.0)
loud "$late" || fail "no sound on the speakers a second after the loss (RMS $late)"
pass "lost while playing: on the speakers within a second (RMS $late)"
eventually counting || fail "the countdown does not come back: '$(status_line)'"
plug_stage
sleep 1.5
heard_on speakers stage "the stage back while playing"
count_moves "the stage back while playing"
xdotool key Right
eventually nothing_plays || fail "still playing after Right"
xdotool key Right
eventually plays_on_stage || fail "the next play is not on the stage"
pass "the next play takes the stage"

# Paused: lost and back, the song waits; continued (the operator's command), it takes the stage.
xdotool key Left
eventually nothing_plays || fail "still playing after the pause"
unplug_stage
sleep 1.5
nothing_plays || fail "the loss while paused started the song"
plug_stage
sleep 1.5
nothing_plays || fail "the stage back while paused started the song"
xdotool key Left
heard_on stage speakers "continued after a loss while paused"
count_moves "continued after a loss while paused"
xdotool key Right
eventually nothing_plays || fail "still playing after Right"

# Stopped: a play while the stage is away goes to the speakers; its return starts nothing.
for try in $(seq 20); do
    unplug_stage
    xdotool key Right
    sleep 0.3
    rms=$(record speakers 0.5 "$work/away.raw")
    loud "$rms" || fail "try $try: a play with the stage away is silent (RMS $rms): $(status_line)"
    xdotool key Right
    eventually nothing_plays || fail "try $try: still playing after Right"
    plug_stage
    sleep 1.5
    nothing_plays || fail "try $try: the stage's return started a song"
done
pass "20 plays with the stage away on the speakers, 0 songs started by its return"

# At a hand-over: lost as the short song ends, the next song plays on the speakers and stays
# there when the stage is back.
xdotool key Down
eventually plays_on_stage || fail "the short song does not play on the stage"
sleep 1.8
unplug_stage
sleep 1.5
eventually counting || fail "at the hand-over the status line says '$(status_line)'"
[[ $(status_line) == 正在播放：3\ long.mp3* ]] || fail "the chain did not go on: '$(status_line)'"
plug_stage
sleep 1.5
heard_on speakers stage "the next song after a loss at the hand-over, the stage back"
count_moves "the next song after a loss at the hand-over"
xdotool key Right
eventually nothing_plays || fail "still playing after Right"

close_program() {
    "$probe" close "$(main_window)"
    eventually bash -c "! kill -0 $melodane_pid" || fail "the program did not end"
}
close_program

# Fading: the stop the fade was for comes at once; nothing comes back on the speakers.
printf '[MP3]\r\n\r\n[Melodane]\r\nOutput=Stage\r\nFadeOut=4\r\n' >"$app/sysmp3.ini"
start_melodane
eventually keys_held || fail "the arrow keys were not grabbed: $(cat "$work/melodane.log")"
eventually status_is '就绪！' || fail "at the second start the status line says '$(status_line)'"
xdotool key Right
eventually plays_on_stage || fail "the song does not play on the stage"
sleep 1
xdotool key Right
sleep 0.5
unplug_stage
eventually status_is '状态:停止' || fail "lost while fading, the status line says '$(status_line)'"
rms=$(record speakers 1.0 "$work/faded.raw")
loud "$rms" && fail "lost while fading: the song came back on the speakers (RMS $rms)"
pass "lost while fading: stopped at once, the speakers silent (RMS $rms)"
plug_stage
sleep 1.5
nothing_plays || fail "the stage back after a fade started the song"
close_program
all_passed
