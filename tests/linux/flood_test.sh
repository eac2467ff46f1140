#!/usr/bin/env bash
# Commands that come at once, from many processes: `melodane --next FOLDER` and MPRIS Next from
# 20 processes, 1,000 in all, then pairs sent back to back. Afterwards the program holds at most
# the one stream a play needs on its sound server, and the music still plays.
# Runs under with-xvfb.sh, with a sound server and a session bus of its own.
#   flood_test.sh MELODANE
set -euo pipefail
melodane=$1
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

start_private_sound flood
start_session_bus

app=$work/app
mkdir "$app"
sox -n -q -r 44100 -c 1 -b 16 "$work/tone.wav" synth 60 sine 440 vol 0.3
lame --quiet -b 64 "$work/tone.wav" "$app/1 a.mp3"
rm "$work/tone.wav"
for i in 2 3 4 5; do cp "$app/1 a.mp3" "$app/$i a.mp3"; done
"$melodane" "$app" >"$work/app.log" 2>&1 &
pids+=($!)
mpris=org.mpris.MediaPlayer2.melodane
path=/org/mpris/MediaPlayer2
has_name() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
eventually has_name "$mpris" || fail "no $mpris on the bus: $(cat "$work/app.log")"

# The program's streams on the server: every sink input but the recorders' (they are source
# outputs).
streams() { pactl list short sink-inputs | wc -l; }
playing() {
    gdbus call --session -d "$mpris" -o "$path" -m org.freedesktop.DBus.Properties.Get \
        org.mpris.MediaPlayer2.Player PlaybackStatus | grep -q Playing
}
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
    level=$(record flood 1 "$work/sound.raw")
    loud "$level" || fail "$1: silence afterwards (RMS $level): $(cat "$work/app.log")"
}

"$melodane" --next "$app" || fail "the first --next failed"
eventually playing || fail "no song plays after --next"

# 1,000 commands from 20 processes at once: ten on the command line, ten by MPRIS.
next_by_command_line() { for _ in $(seq 50); do "$melodane" --next "$app" >/dev/null 2>&1 || true; done; }
next_by_mpris() {
    for _ in $(seq 50); do
        gdbus call --session -d "$mpris" -o "$path" -m org.mpris.MediaPlayer2.Player.Next \
            >/dev/null 2>&1 || true
    done
}
senders=()
for i in $(seq 20); do
    if ((i % 2)); then next_by_command_line & else next_by_mpris & fi
    senders+=($!)
done
wait "${senders[@]}"
settled || fail "after 1,000 commands at once the server holds $count streams of the program"
eventually playing || fail "nothing plays after 1,000 commands at once"
sounds "1,000 commands at once"
pass "1,000 commands from 20 processes at once leave $count stream and the music plays"

# Pairs back to back, as a remote that sends a command twice: each kind 20 times.
for _ in $(seq 20); do
    "$melodane" --next "$app" >/dev/null 2>&1 &
    a=$!
    "$melodane" --next "$app" >/dev/null 2>&1 &
    wait "$a" $! || true
done
for _ in $(seq 20); do
    gdbus call --session -d "$mpris" -o "$path" -m org.mpris.MediaPlayer2.Player.Next \
        >/dev/null 2>&1 &
    a=$!
    gdbus call --session -d "$mpris" -o "$path" -m org.mpris.MediaPlayer2.Player.Next \
        >/dev/null 2>&1 &
    wait "$a" $! || true
done
settled || fail "after 40 pairs the server holds $count streams of the program"
eventually playing || fail "nothing plays after 40 pairs"
sounds "40 pairs"
pass "40 pairs of commands back to back leave $count stream and the music plays"
all_passed
