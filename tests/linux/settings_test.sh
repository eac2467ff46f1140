#!/usr/bin/env bash
# The operator's section of sysmp3.ini on the real program, on a private Xvfb and PulseAudio
# null sink: with KeyPlayStop=F9 and FadeOut=2, F9 is held and Right is left to the focused
# client; F9 plays while another client has the focus, and F9 again fades the song to silence
# over 2 s, recorded, and stops it at the end of the fade. Then the dialog, opened
# from the menu's last item, keeps the keys until its first key field waits, takes F8 pressed
# into it and gives the keys back; after OK the file holds it and F8 plays.
# Runs under with-xvfb.sh.
#   settings_test.sh MELODANE X11_PROBE AUDIO_PROBE
set -euo pipefail
melodane=$1 probe=$2 audio_probe=$3
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

start_private_sound keys

app=$work/app
mkdir "$app"
sox -n -r 44100 -c 1 "$work/long.wav" synth 30 sine 440 gain -6
lame --quiet -b 128 "$work/long.wav" "$app/1 long.mp3"
printf '[MP3]\r\n\r\n[Melodane]\r\nKeyPlayStop=F9\r\nFadeOut=2\r\nKeyVolumeDown=F6\r\nKeyDip=F7\r\nDipLevel=-12\r\n' \
    >"$app/sysmp3.ini"
cp "$app/sysmp3.ini" "$work/sysmp3.before"
cp "$melodane" "$app/melodane"
start_melodane

eventually main_window || fail "no window titled Melodane"
f9_held() {
    local status=0
    "$probe" grab F9 || status=$?
    [[ $status -eq 1 ]]
}
eventually f9_held || fail "F9 was not grabbed"
pass "F9 grabbed"
"$probe" grab Right || fail "Right is held although KeyPlayStop names F9"
"$probe" grab Left Up Down && fail "the other commands' arrows are free"
pass "Right free for other programs, the other arrows held"

focus_probe_window
nothing_plays() { [[ $(LC_ALL=C pactl list sink-inputs) != *"Corked: no"* ]]; }

xdotool key Right
eventually grep -q '^Right' "$work/probe.out" || fail "the focused client does not get Right"
rms=$(record keys 1.0 "$work/right.raw")
loud "$rms" && fail "Right played (RMS $rms)"
pass "Right reaches the focused client and plays nothing (RMS $rms)"

xdotool key F9
rms=$(record keys 1.2 "$work/playing.raw")
loud "$rms" || fail "no sound after F9 (RMS $rms): $(cat "$work/parec.log")"
pass "F9 starts the sound while another client has the focus (RMS $rms)"

# The stop by the key, recorded: the level falls steadily to silence over the 2 s set, and the
# silence comes 2 s after the key, each within a tenth.
start_recording keys "$work/fade.raw"
eventually recorded_at_least "$work/fade.raw" "$(bytes_for 0.5)" || fail "no recording"
pressed_ms=$(($(date +%s%N) / 1000000))
key_at_ms=$(($(recorded "$work/fade.raw") * 10 / 882))
xdotool key F9
eventually nothing_plays || fail "still playing after F9 again"
stopped_ms=$(($(date +%s%N) / 1000000))
eventually recorded_at_least "$work/fade.raw" $(($(recorded "$work/fade.raw") + $(bytes_for 0.3)))
stop_recording
read -r _ fall _ worst _ from <<<"$("$audio_probe" fall-db "$work/fade.raw")" ||
    fail "no fade in the recording"
silent_after=$((from + fall - key_at_ms))
echo "fade figures: fell to -60 dB in $fall ms of 2000, at most $worst dB off a straight line;" \
    "silence $silent_after ms after F9, the stream stopped $((stopped_ms - pressed_ms)) ms after it"
((fall >= 1800 && fall <= 2200)) || fail "the fade took $fall ms, not 2000"
awk -v w="$worst" 'BEGIN { exit !(w <= 2) }' || fail "the fade strays $worst dB from an even fall"
((silent_after >= 1800 && silent_after <= 2200)) || fail "silence came $silent_after ms after F9"
((stopped_ms - pressed_ms >= 1800)) ||
    fail "the song stopped $((stopped_ms - pressed_ms)) ms after F9, before its fade ended"
((stopped_ms - pressed_ms < 4000)) || fail "the stop took $((stopped_ms - pressed_ms)) ms"
pass "F9 again fades the song to silence in $fall ms of 2000, silent $silent_after ms after the key"

cmp -s "$app/sysmp3.ini" "$work/sysmp3.before" || fail "sysmp3.ini changed without the dialog"
pass "the settings file is left as it was"

# ---- the dialog: the menu's last item, a key pressed into the first field, OK
main=$(main_window)
xdotool mousemove --window "$main" 100 40 click 3
dialog_window() { xdotool search --onlyvisible --name '^设置$' 2>/dev/null | head -1 | grep -q .; }
# The menu is the program's other visible window; its last item is at its bottom.
menu_window() {
    local w
    for w in $(xdotool search --onlyvisible --class melodane 2>/dev/null); do
        [[ $w != "$main" ]] && echo "$w" && return 0
    done
    return 1
}
eventually menu_window || fail "no menu after a right click on the list"
menu=$(menu_window)
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove --window "$menu" $((WIDTH / 2)) $((HEIGHT - 10)) click 1
eventually dialog_window || fail "设置… did not open the dialog"
dialog=$(xdotool search --onlyvisible --name '^设置$' | head -1)
pass "设置…, the menu's last item, opens the dialog"
f9_held || fail "the keys went while the dialog is open"
keys_free() { "$probe" grab F9; }
# The dialog's own layout at 96 dpi, without a frame here: the first key field below the fade,
# the level, the dip and the curve, then OK below the nine key rows, the message line, the
# output and the loudness.
xdotool mousemove --window "$dialog" 230 189 click 1
eventually keys_free || fail "the keys stay held while the field waits for one"
pass "the keys stay while the dialog is open, and go while a key field waits"
xdotool key F8
eventually f9_held || fail "the keys did not come back once the field had its key"
xdotool mousemove --window "$dialog" 212 590 click 1
holds_f8() { grep -q $'KeyPlayStop=F8\r' "$app/sysmp3.ini"; }
eventually holds_f8 || fail "the file does not hold F8: $(cat -A "$app/sysmp3.ini")"
grep -q $'^\[MP3\]\r' "$app/sysmp3.ini" || fail "the songs' section went"
pass "a key pressed into the dialog's field is in the file after OK"
f8_held() {
    local status=0
    "$probe" grab F8 || status=$?
    [[ $status -eq 1 ]]
}
eventually f8_held || fail "F8 was not grabbed after OK"
"$probe" grab F9 || fail "F9 still held after OK"
xdotool windowfocus --sync "$probe_window"
xdotool key F8
rms=$(record keys 1.2 "$work/f8.raw")
loud "$rms" || fail "no sound after F8 (RMS $rms)"
pass "F8 plays at once, F9 is free (RMS $rms)"

# The level and the dip, recorded: a press of F6 takes the level down 2 dB at once (its 20-ms
# ramp within the 10-ms windows' reach), two more to -6 dB; F7 dips it 12 dB more over the
# second of DipTime, F7 again brings it back over the same; each level within 1 dB, each dip's
# time within a tenth.
start_recording keys "$work/level.raw"
eventually recorded_at_least "$work/level.raw" "$(bytes_for 0.6)" || fail "no recording"
record_more() {  # seconds
    eventually recorded_at_least "$work/level.raw" \
        $(($(recorded "$work/level.raw") + $(bytes_for "$1")))
}
xdotool key F6
record_more 0.8
xdotool key F6 F6
record_more 0.8
xdotool key F7
record_more 1.6
xdotool key F7
record_more 1.6
stop_recording
mapfile -t ramps < <("$audio_probe" ramps "$work/level.raw")
echo "level figures: ${ramps[*]}"
((${#ramps[@]} == 4)) || fail "not four changes of level: ${ramps[*]}"
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
# A change: its step in dB within 1 of `step`, its time between `shortest` and `longest`.
change() {  # index step shortest longest what
    local from to ms
    read -r _ from to ms _ <<<"${ramps[$1]}"
    within "$(awk -v a="$to" -v b="$from" 'BEGIN { print a - b }')" $(($2 - 1)) $(($2 + 1)) ||
        fail "$5 went by $from → $to dB, not $2 dB: ${ramps[*]}"
    within "$ms" "$3" "$4" || fail "$5 took $ms ms: ${ramps[*]}"
}
change 0 -2 0 40 "a press of F6"
change 1 -4 0 100 "two presses of F6"
change 2 -12 900 1100 "the dip"
change 3 12 900 1100 "the dip's return"
pass "F6 steps the level 2 dB down at once; F7 dips it 12 dB over a second and back"
holds_volume() { grep -q $'^Volume=-6\r' "$app/sysmp3.ini"; }
eventually holds_volume || fail "the level is not kept: $(cat -A "$app/sysmp3.ini")"
pass "the level is kept in the section"
"$probe" close "$(main_window)"
ended() { ! kill -0 "$melodane_pid" 2>/dev/null; }
eventually ended || fail "the program did not end after its window closed"
"$probe" grab F8 || fail "F8 still held after the program ended"
pass "F8 free again after the program ended"
all_passed
