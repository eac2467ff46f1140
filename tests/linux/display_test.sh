#!/usr/bin/env bash
# The large display of the real program read through AT-SPI (display_test.py holds the checks)
# while a chain of three automatic songs and a manual one plays, driven by Right sent to
# another client that has the focus; then its place is found kept for the next start.
# Runs under with-xvfb.sh and with-atspi.sh, with a PulseAudio null sink of its own.
#   display_test.sh MELODANE X11_PROBE FIXTURES
set -euo pipefail
melodane=$1 probe=$2 fixtures=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

# The display's place is kept here, not in the user's own configuration.
export XDG_CONFIG_HOME=$work/config
start_private_sound display
eventually short_latency || fail "the null sink keeps a long latency"

# Three songs that follow by themselves (3 s, 4 s, 1 s), then one that waits.
app=$work/app
mkdir "$app"
cp "$fixtures/tone3s.mp3" "$app/1 tone.mp3"
cp "$fixtures/vbr4s.mp3" "$app/2 vbr.mp3"
cp "$fixtures/short1s.mp3" "$app/3 short.mp3"
cp "$fixtures/tone3s.mp3" "$app/4 tone.mp3"
printf '[MP3]\r\n4 tone.mp3=1\r\n' >"$app/sysmp3.ini"
cp "$melodane" "$app/melodane"
start_melodane

eventually keys_held || fail "the arrow keys were not grabbed: $(cat "$work/melodane.log")"
eventually main_window || fail "no main window"
main=$(main_window)

"$probe" listen >"$work/probe.out" &
pids+=($!)
eventually grep -q '^window ' "$work/probe.out" || fail "probe window did not appear"
probe_window=$(awk '/^window /{print $2; exit}' "$work/probe.out")

status=0
"$here/display_test.py" "$melodane_pid" "$main" "$probe_window" | tee "$work/checks.out" ||
    status=$?
passed=$((passed + $(grep -c '^ok:' "$work/checks.out" || true)))
[[ $status -eq 0 ]] || fail "the display did not show what it should: $(cat "$work/melodane.log")"

"$probe" close "$main"
ended() { ! kill -0 "$melodane_pid" 2>/dev/null; }
eventually ended || fail "the program did not end with its main window while the display was open"
status=0
wait "$melodane_pid" || status=$?
[[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/melodane.log")"
pass "main window closed with the display open: the program ended, exit code 0"

grep -q '^geometry=' "$work/config/Melodane/melodane.ini" ||
    fail "the display's place was not kept: $(cat "$work/config/Melodane/melodane.ini" 2>&1)"
pass "the display's place and size kept in ~/.config/Melodane/melodane.ini"
all_passed
