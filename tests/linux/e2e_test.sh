#!/usr/bin/env bash
# The real program, end to end, on a private Xvfb and PulseAudio null sink:
#   first start in a folder with songs and no settings file, the settings file it creates,
#   Right pressed while another client has the focus starts the sound and Right again stops
#   it, the arrow keys stay away from that client meanwhile, and reach it again once the
#   window has closed.
#   Then the sound across an automatic hand-over from one song to the next (the figures are
#   printed), and a song that goes on when its sound server was killed and a new one started;
#   the hand-over again with no other client holding the sound server at a low latency.
# Runs under with-xvfb.sh.
#   e2e_test.sh MELODANE X11_PROBE FIXTURES AUDIO_PROBE
set -euo pipefail
melodane=$1 probe=$2 fixtures=$3 audio_probe=$4
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

# ---- a sound server of our own
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Our server for the program and for pactl/parec alike, whatever the caller's session names.
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
serve_sound() {
    start_pulse e2e
    pulse_up_ms=$(ms_now)
    pactl set-default-sink e2e
}
# An idle null sink renders two seconds of silence ahead, which a new stream cannot rewind. A
# listener on its monitor keeps it at a short latency, as a sound card is; the silence
# rendered before is used up first.
listen() {
    parec -d e2e.monitor --latency-msec=20 >/dev/null 2>&1 &
    listener_pid=$!
    pids+=("$listener_pid")
    eventually short_latency || fail "the null sink keeps a long latency"
}
ms_now() { echo $(($(date +%s%N) / 1000000)); }
serve_sound
listen

# ---- the program's folder: songs, and no settings file
app=$work/app
mkdir "$app"
cp "$fixtures/tone3s.mp3" "$app/1 tone.mp3"
cp "$fixtures/vbr4s.mp3" "$app/2 vbr.mp3"
cp "$fixtures/short1s.mp3" "$app/10 short.mp3"
cp "$fixtures/not-an-mp3.mp3" "$app/3 broken.mp3"
# A copy of the program in the folder $app, started from elsewhere: the program folder is
# where the executable is.
start_program() {  # log
    cp "$melodane" "$app/melodane"
    (cd / && exec "$app/melodane") >"$1" 2>&1 &
    melodane_pid=$!
    pids+=("$melodane_pid")
}
start_program "$work/melodane.log"

eventually main_window || fail "no window titled Melodane: $(tail -n 5 "$work/melodane.log")"
pass "window titled Melodane"

eventually test -f "$app/sysmp3.ini" || fail "no sysmp3.ini"
cmp -s "$app/sysmp3.ini" <(printf '[MP3]\r\n\r\n') ||
    fail "sysmp3.ini is not [MP3] CR LF CR LF: $(od -c "$app/sysmp3.ini")"
pass "sysmp3.ini holds the 9 bytes"

eventually keys_held || fail "the arrow keys were not grabbed"
pass "arrow keys grabbed"

# ---- another client has the focus
focus_probe_window

program_stream() { pactl list short sink-inputs | grep -q .; }
# The program's stream is closed or corked.
nothing_plays() { [[ $(LC_ALL=C pactl list sink-inputs) != *"Corked: no"* ]]; }

xdotool key Right
rms=$(record e2e 1.2 "$work/playing.raw")
loud "$rms" || fail "no sound after Right (RMS $rms): $(cat "$work/parec.log")"
pass "Right starts the sound (RMS $rms)"

xdotool key Right
eventually nothing_plays || fail "the program still plays to the server after Right again"
rms=$(record e2e 1.2 "$work/stopped.raw")
loud "$rms" && fail "still sound after Right again (RMS $rms)"
pass "Right again stops it (RMS $rms)"

grep -q '^Right' "$work/probe.out" && fail "the focused client got Right while the keys were held"
pass "the focused client did not get the arrow keys meanwhile"

# ---- closing the window gives the keys back
ended() { ! kill -0 "$melodane_pid" 2>/dev/null; }
close_program() {  # log, what: the program ends with exit code 0 once its window closed
    local status=0
    "$probe" close "$(main_window)"
    eventually ended || fail "the program did not end after its window closed$2"
    wait "$melodane_pid" || status=$?
    [[ $status -eq 0 ]] || fail "exit code $status$2: $(cat "$1")"
}
close_program "$work/melodane.log" ""
pass "window closed, exit code 0"

"$probe" grab || fail "the arrow keys are still held after the program ended"
xdotool windowfocus --sync "$probe_window"
xdotool key Right
eventually grep -q '^Right' "$work/probe.out" || fail "the focused client does not get Right"
pass "the arrow keys reach other clients again"

cmp -s "$app/sysmp3.ini" <(printf '[MP3]\r\n\r\n') || fail "sysmp3.ini changed at shut-down"
pass "settings file untouched at shut-down"

# ---- the sound across an automatic hand-over, and a sound server that goes away
for tone in "a 3.3 440" "b 3.0 880" "long 30 660"; do
    read -r name seconds pitch <<<"$tone"
    sox -n -r 44100 -c 1 "$work/$name.wav" synth "$seconds" sine "$pitch" gain -6
    lame --quiet -b 128 "$work/$name.wav" "$work/$name.mp3"
done

# The first tone lasts its full length within 20 ms; at most 50 ms of silence follow it.
handover() {  # recording, what
    local figures first gap second
    figures=$("$audio_probe" tones "$1") || fail "$2: two tones not found in the recording"
    read -r _ first _ gap _ second <<<"$figures"
    echo "hand-over figures ($2): first tone $first ms of 3300, silence $gap ms, then $second ms"
    ((first >= 3280 && first <= 3320)) || fail "$2: the first tone lasted $first ms, not 3300"
    ((gap <= 50)) || fail "$2: $gap ms of silence between the songs"
    pass "$2: the first song played whole, $gap ms of silence before the next"
}

# The player alone, driven as the automatic follow-on drives it: the next song is opened and
# played on the player's end event.
start_recording e2e "$work/chain.raw"
timeout 30 "$audio_probe" chain "$work/a.mp3" "$work/b.mp3" || fail "the player's chain did not end"
eventually recorded_at_least "$work/chain.raw" $(($(recorded "$work/chain.raw") + $(bytes_for 0.2)))
stop_recording
handover "$work/chain.raw" player

# A continue recorded: after the pause, the counted second and nothing else, unbroken. Each
# second of the song has a pitch of its own: 400, 800, 1200, 1600 Hz.
for step in 1:400 2:800 3:1200 4:1600; do
    sox -n -r 44100 -c 1 "$work/step${step%%:*}.wav" synth 1 sine "${step##*:}" gain -6
done
sox "$work"/step{1,2,3,4}.wav "$work/steps.wav"
lame --quiet -b 128 "$work/steps.wav" "$work/steps.mp3"
start_recording e2e "$work/continue.raw"
timeout 30 "$audio_probe" resume "$work/steps.mp3" || fail "the continue did not run"
stop_recording
"$audio_probe" runs "$work/continue.raw" >"$work/continue.runs"
# The runs after the pause's silence: the third second (1200 Hz, 48 crossings per 20 ms) whole,
# then the fourth.
after=$(awk -F: '$1 == "-" && $2 >= 300 { seen = 1; next } seen { print; n++ } n == 2 { exit }' \
    "$work/continue.runs" | paste -sd' ')
read -r third fourth <<<"$after"
echo "continue figures: after the pause ${third%%:*} crossings for ${third##*:} ms, then ${fourth%%:*}"
((${third%%:*} >= 45 && ${third%%:*} <= 51)) || fail "the continue began elsewhere: $(paste -sd' ' "$work/continue.runs")"
((${third##*:} >= 950 && ${third##*:} <= 1030)) || fail "the counted second lasted ${third##*:} ms: $(paste -sd' ' "$work/continue.runs")"
((${fourth%%:*} >= 61 && ${fourth%%:*} <= 67)) || fail "after the counted second: $(paste -sd' ' "$work/continue.runs")"
pass "a continue plays the counted second, unbroken, and goes on"

# A fade recorded: it falls evenly in dB to -60 dB over the time asked, within a tenth, and
# keeps to that straight line within 2 dB.
start_recording e2e "$work/fade.raw"
timeout 30 "$audio_probe" fade "$work/long.mp3" 2000 || fail "the fade did not end"
eventually recorded_at_least "$work/fade.raw" $(($(recorded "$work/fade.raw") + $(bytes_for 0.3)))
stop_recording
read -r _ fall _ worst _ <<<"$("$audio_probe" fall-db "$work/fade.raw")" || fail "no fade in the recording"
echo "fade figures: fell to -60 dB in $fall ms of 2000, at most $worst dB off a straight line in dB"
((fall >= 1800 && fall <= 2200)) || fail "the fade took $fall ms, not 2000"
awk -v w="$worst" 'BEGIN { exit !(w <= 2) }' || fail "the fade strays $worst dB from an even fall"
pass "a fade falls evenly in dB to silence in $fall ms of 2000"

# The program: three songs that follow each other automatically.
app=$work/handover
mkdir "$app"
cp "$work/a.mp3" "$app/1 a.mp3"
cp "$work/b.mp3" "$app/2 b.mp3"
cp "$work/long.mp3" "$app/3 long.mp3"
start_program "$work/melodane2.log"
eventually keys_held || fail "the second program did not grab the keys"
start_recording e2e "$work/program.raw"
xdotool key Right
eventually recorded_at_least "$work/program.raw" "$(bytes_for 7.5)" || fail "no recording"
handover "$work/program.raw" program

# The third song plays; its sound server dies and a new one starts on the same socket.
kill "$pulse_pid"
wait "$pulse_pid" 2>/dev/null || true
stop_recording
serve_sound
eventually program_stream || fail "the program did not connect to the new sound server"
echo "the program plays to the new server $(($(ms_now) - pulse_up_ms)) ms after it took clients"
listen
start_recording e2e "$work/back.raw"
recording_from_ms=$(ms_now)
sound_back() { [[ $("$audio_probe" onset "$work/back.raw") != none ]]; }
eventually sound_back || fail "no sound after the sound server came back: $(cat "$work/melodane2.log")"
kill -0 "$melodane_pid" 2>/dev/null || fail "the program ended with its sound server"
back_ms=$((recording_from_ms - pulse_up_ms + $("$audio_probe" onset "$work/back.raw")))
pass "sound again at most $back_ms ms after the new server took clients (its null sink first plays out what it rendered ahead)"
stop_recording

close_program "$work/melodane2.log" " after the server restart"
pass "the program closed normally after its sound server was restarted"

# ---- the hand-over with no other client holding the sink at a low latency, as on a desktop
# where nothing else plays: the sink idles at its longest latency between two streams, and
# the recorder asks for a long one too.
kill "$listener_pid" 2>/dev/null || true
pactl load-module module-suspend-on-idle >/dev/null
long_latency() { ! short_latency; }
eventually long_latency || fail "the null sink keeps a short latency without a listener"
start_recording e2e "$work/idle.raw" 2000
timeout 30 "$audio_probe" chain "$work/a.mp3" "$work/b.mp3" || fail "the player's chain did not end"
eventually recorded_at_least "$work/idle.raw" "$(bytes_for 7)" || fail "no recording"
stop_recording
handover "$work/idle.raw" "player, no low-latency client"
all_passed
