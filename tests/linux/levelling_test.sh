#!/usr/bin/env bash
# Every song at one loudness on the real program, recorded from a private PulseAudio null sink:
# with Level=-16, tones at -30, -20 and -10 LUFS each play at -16 LUFS within 1 LU, and a quiet
# song with clicks near full scale plays no louder than -1 dBTP. A second start reads
# every analysis from the cache (which is then left as it was) and levels its first song at
# once. The show check's window opens by itself for a song that does not play.
# Runs under with-xvfb.sh.
#   levelling_test.sh MELODANE X11_PROBE FIXTURES AUDIO_PROBE
set -euo pipefail
melodane=$1 probe=$2 fixtures=$3 audio_probe=$4
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

start_private_sound hall
app=$work/app
mkdir "$app"
cp "$fixtures/loudness/tone-30.mp3" "$app/1 quiet.mp3"
cp "$fixtures/loudness/tone-20.mp3" "$app/2 middle.mp3"
cp "$fixtures/loudness/tone-10.mp3" "$app/3 loud.mp3"
cp "$fixtures/loudness/peaky.mp3" "$app/4 clicks.mp3"
cp "$fixtures/not-an-mp3.mp3" "$app/5 broken.mp3"
cp "$melodane" "$app/melodane"
# Every song waits for the operator: each is played by a key of its own.
printf '[MP3]\r\n1 quiet.mp3=1\r\n2 middle.mp3=1\r\n3 loud.mp3=1\r\n4 clicks.mp3=1\r\n5 broken.mp3=1\r\n\r\n[Melodane]\r\nLevel=-16\r\n' \
    >"$app/sysmp3.ini"
cache=$XDG_CACHE_HOME/Melodane/analyses
analysed() { [[ -f $cache && $(wc -l <"$cache") -ge 6 ]]; }
show_check_window() { xdotool search --onlyvisible --name '演出检查' >/dev/null 2>&1; }
ended() { ! kill -0 "$melodane_pid" 2>/dev/null; }
close_program() {
    "$probe" close "$(main_window)"
    eventually ended || fail "the program did not end after its window closed"
    wait "$melodane_pid" || fail "the program failed: $(cat "$work/melodane.log")"
}

# The key plays the next song; what the sink played in the 2.5 s after, measured.
measured_after() {  # key, name
    xdotool key "$1"
    record hall 2.5 "$work/$2.raw" >/dev/null
    "$audio_probe" loudness "$work/$2.raw"
}
within() {  # value, target, tolerance
    awk -v v="$1" -v t="$2" -v d="$3" 'BEGIN { exit !(v >= t - d && v <= t + d) }'
}

start_melodane
eventually main_window || fail "no window"
eventually keys_held || fail "the arrow keys were not grabbed: $(cat "$work/melodane.log")"
eventually analysed || fail "the songs were not analysed: $(cat "$cache" 2>/dev/null)"
pass "every song analysed into the user's cache"
eventually show_check_window || fail "the show check did not open by itself"
pass "the show check opened by itself for the song that does not play"

key=Right
for song in quiet middle loud; do
    read -r lufs peak < <(measured_after "$key" "$song")
    within "$lufs" -16 1 || fail "$song plays at $lufs LUFS, not -16"
    pass "$song plays at $lufs LUFS (true peak $peak dBTP)"
    key=Down
done
read -r lufs peak < <(measured_after Down clicks)
awk -v p="$peak" 'BEGIN { exit !(p <= -0.9) }' || fail "the clicks reach $peak dBTP"
pass "the quiet song with clicks plays at $lufs LUFS, held to a true peak of $peak dBTP"
xdotool key Right
close_program

before=$(stat -c %Y.%s "$cache")
start_melodane
eventually keys_held || fail "the second start did not grab the keys"
read -r lufs peak < <(measured_after Right quiet-again)
within "$lufs" -16 1 || fail "after a second start the first song plays at $lufs LUFS"
[[ $(stat -c %Y.%s "$cache") == "$before" ]] || fail "the second start wrote the cache again"
pass "a second start levels at once ($lufs LUFS) from the cache, which it leaves as it was"
xdotool key Right
close_program
all_passed
