#!/usr/bin/env bash
# The real program's window read from outside through AT-SPI (atspi_test.py holds the checks):
# the song list, the status line and the captions as an operator sees them, while Right, sent
# to another client that has the focus, plays and stops, and songs end by themselves.
# Runs under with-xvfb.sh and with-atspi.sh, with a PulseAudio null sink of its own.
#   atspi_test.sh MELODANE X11_PROBE FIXTURES
set -euo pipefail
melodane=$1 probe=$2 fixtures=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

start_private_sound atspi
eventually short_latency || fail "the null sink keeps a long latency"

# The program in the folder of its songs; the settings file marks the second one manual.
app=$work/app
mkdir "$app"
cp "$fixtures/tone3s.mp3" "$app/1 tone.mp3"
cp "$fixtures/vbr4s.mp3" "$app/2 vbr.mp3"
cp "$fixtures/tone3s.mp3" "$app/10 last.mp3"
printf '[MP3]\r\n2 vbr.mp3=1\r\n' >"$app/sysmp3.ini"
cp "$melodane" "$app/melodane"
start_melodane

eventually keys_held || fail "the arrow keys were not grabbed: $(cat "$work/melodane.log")"
pass "arrow keys grabbed"

focus_probe_window

status=0
"$here/atspi_test.py" "$melodane_pid" "$app" | tee "$work/checks.out" || status=$?
passed=$((passed + $(grep -c '^ok:' "$work/checks.out" || true)))
[[ $status -eq 0 ]] || fail "the window did not show what it should: $(cat "$work/melodane.log")"

# The accessibility bridge must not keep the program from closing cleanly.
"$probe" close "$(main_window)"
ended() { ! kill -0 "$melodane_pid" 2>/dev/null; }
eventually ended || fail "the program did not end after its window closed"
status=0
wait "$melodane_pid" || status=$?
[[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/melodane.log")"
pass "window closed, exit code 0"
all_passed
