#!/usr/bin/env bash
# The operator's Output on the real program, on a private Xvfb and PulseAudio server with two
# null sinks: the laptop's speakers (the default) and the hall's mixer, named in sysmp3.ini by
# the description the system shows, in a UTF-8 file and in a GBK one from a Chinese Windows.
# Right plays there and not on the speakers. An Output naming no present device plays on the
# default, the status line says so after "就绪！", and the device plugged in later is used from
# the next play.
# Runs under with-xvfb.sh and with-atspi.sh.
#   output_test.sh MELODANE X11_PROBE
set -euo pipefail
melodane=$1 probe=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

start_private_sound speakers
plug() {  # sink, description
    pactl load-module module-null-sink sink_name="$1" \
        "sink_properties='device.description=\"$2\"'" >/dev/null ||
        fail "cannot load the null sink $1"
    listen_to "$1"
}

app=$work/app
mkdir "$app"
sox -n -r 44100 -c 1 "$work/long.wav" synth 30 sine 440 gain -6
lame --quiet -b 128 "$work/long.wav" "$app/1 long.mp3"
cp "$melodane" "$app/melodane"

status_line() {
    "$here/atspi_window.py" show --pid "$melodane_pid" |
        /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["status"])'
}
status_is() { [[ $(status_line) == "$1" ]]; }
nothing_plays() { [[ $(LC_ALL=C pactl list sink-inputs) != *"Corked: no"* ]]; }
ended() { ! kill -0 "$melodane_pid" 2>/dev/null; }

start_program() {  # the Output line's bytes
    printf '[MP3]\r\n\r\n[Melodane]\r\nOutput=%s\r\n' "$1" >"$app/sysmp3.ini"
    start_melodane
    eventually keys_held || fail "the arrow keys were not grabbed: $(cat "$work/melodane.log")"
}
close_program() {
    local status=0
    "$probe" close "$(main_window)"
    eventually ended || fail "the program did not end after its window closed"
    wait "$melodane_pid" || status=$?
    [[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/melodane.log")"
}

# Right plays; the sink $1's monitor is loud and $2's silent. Right again stops.
plays_on() {  # loud sink, silent sink, what
    local loud_rms silent_rms
    xdotool key Right
    record "$2" 1.2 "$work/$2.raw" >"$work/silent.rms" &
    loud_rms=$(record "$1" 1.2 "$work/$1.raw")
    wait $!
    silent_rms=$(cat "$work/silent.rms")
    loud "$loud_rms" || fail "$3: no sound on $1 (RMS $loud_rms): $(cat "$work/parec.log")"
    loud "$silent_rms" && fail "$3: sound on $2 too (RMS $silent_rms)"
    pass "$3: the sound goes to $1 (RMS $loud_rms), $2 stays silent (RMS $silent_rms)"
    xdotool key Right
    eventually nothing_plays || fail "$3: still playing after Right again"
}

# The hall's mixer present, by the name the system shows, in the file's own encoding.
plug hall 'Hall Mixer (USB)'
plug stage '大厅调音台'
pactl list sinks | grep -q 'Description: 大厅调音台' || fail "the sink's description is not shown"
sinks=(hall stage)
names=('Hall Mixer (USB)' "$(printf '大厅调音台' | iconv -f UTF-8 -t GBK)")
files=('a UTF-8 file' 'a GBK file')
for i in 0 1; do
    start_program "${names[i]}"
    eventually status_is '就绪！' || fail "${files[i]}: the status line says '$(status_line)'"
    plays_on "${sinks[i]}" speakers "Output by description in ${files[i]}"
    close_program
done

# The device absent at start: the default, counted by the show check after "就绪！"; plugged
# in, the next play.
start_program 'Interface In The Van'
eventually status_is '就绪！ 演出检查：1 个问题' ||
    fail "a missing output: the status line says '$(status_line)'"
pass "a missing output is counted after 就绪！"
plays_on speakers hall "a missing output"
plug van 'Interface In The Van'
plays_on van speakers "the output plugged in after the start"
close_program
all_passed
