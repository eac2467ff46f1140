#!/usr/bin/env bash
# The real program's start in the ways a desktop starts it:
#   the command line (--help, --version, a bad option, FOLDER);
#   no usable display: one line on stderr and exit code 1, never Qt's abort;
#   offscreen with an X display there: no window to see, so no key taken;
#   a FIFO where the per-user settings file goes does not hold the start;
#   natively under a headless Wayland compositor (weston) with the fake portal: the four
#   arrows bound, the portal's Right plays (sound recorded from a PulseAudio null sink), and
#   SIGTERM closes the window, which closes the portal session.
# Runs under with-xvfb.sh (for the X cases) inside with-fake-portal.sh.
#   start_test.sh MELODANE X11_PROBE FIXTURES
set -euo pipefail
melodane=$1 probe=$2 fixtures=$3
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

run() {  # expected-status, command...; stdout and stderr in $work/out, $work/err
    local expected=$1 status=0
    shift
    timeout 20 "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    [[ $status -eq $expected ]] ||
        fail "$* exited $status, not $expected: $(cat "$work/out" "$work/err")"
}

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
songs=$work/songs
mkdir "$songs"
cp "$fixtures/tone3s.mp3" "$songs/1 tone.mp3"

# ---- the command line
run 0 "$melodane" --help
grep -q '^Usage: melodane \[FOLDER\]' "$work/out" || fail "--help: $(cat "$work/out")"
[[ -s "$work/err" ]] && fail "--help wrote to stderr"
run 0 "$melodane" --version
grep -Eqx 'melodane [0-9]+\.[0-9]+\.[0-9]+([+~][0-9a-z.]+)?' "$work/out" || fail "--version: $(cat "$work/out")"
single_line() { [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$1: stderr is not one line: $(cat "$work/err")"; }
for bad in --bogus -x "$songs $songs" "--next --stop"; do
    # shellcheck disable=SC2086 # the two-folder case splits on purpose
    run 2 "$melodane" $bad
    single_line "$bad"
    grep -q '; see --help$' "$work/err" || fail "$bad: $(cat "$work/err")"
    [[ -s "$work/out" ]] && fail "$bad wrote to stdout"
done
run 2 "$melodane" --bogus
grep -qx 'melodane: unknown option --bogus; see --help' "$work/err" || fail "--bogus: $(cat "$work/err")"
# A FOLDER that is none, or that cannot be examined: one line and 1, never an abort. (A folder
# without search permission is one only for a user who is not root.)
long=$work/$(printf 'n%.0s' {1..200})
for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21; do long+=/$(printf 'm%.0s' {1..200}); done
ln -s loop-b "$work/loop-a"
ln -s loop-a "$work/loop-b"
mkdir -m 0 "$work/locked"
mkdir "$work/locked-in"
ln -s "$work/locked" "$work/locked-in/link"
for folder in "$work/no-such-folder" "$songs/1 tone.mp3" "$long" "$work/loop-a" \
    "$work/loop-a/x" "$work/locked/x"; do
    run 1 "$melodane" "$folder"
    single_line "FOLDER ${folder:0:60}"
    grep -q '^melodane: .*\(is not a folder\|cannot examine the folder\)' "$work/err" ||
        fail "FOLDER ${folder:0:60}: $(cat "$work/err")"
done
if [[ $(id -u) -ne 0 ]]; then
    run 1 "$melodane" "$work/locked"
    single_line "a folder without search permission"
fi
# A command for a FOLDER that is none says so, rather than that no copy runs there.
for command in --stop --play-stop --next; do
    run 1 "$melodane" $command "$work/no-such-folder"
    single_line "$command on no folder"
    grep -qx "melodane: $work/no-such-folder is not a folder" "$work/err" ||
        fail "$command on no folder: $(cat "$work/err")"
done
pass "--help, --version, bad options in one line (2), a FOLDER that is none or cannot be examined (1), by every command too"

# ---- no usable display
run 1 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$melodane" "$songs"
single_line "no display at all"
run 1 env -u DISPLAY QT_QPA_PLATFORM=xcb "$melodane" "$songs"
single_line "xcb without DISPLAY"
grep -q DISPLAY "$work/err" || fail "does not name DISPLAY: $(cat "$work/err")"
run 1 env WAYLAND_DISPLAY=no-such-socket QT_QPA_PLATFORM=wayland "$melodane" "$songs"
single_line "wayland without a compositor"
grep -q no-such-socket "$work/err" || fail "does not name the socket: $(cat "$work/err")"
[[ -e "$songs/sysmp3.ini" ]] && fail "a start without a display touched the song folder"
pass "no usable display: one line on stderr, exit code 1"

# ---- offscreen beside an X display: no key taken
offscreen=$work/offscreen
mkdir "$offscreen"
QT_QPA_PLATFORM=offscreen "$melodane" "$offscreen" >"$work/offscreen.log" 2>&1 &
offscreen_pid=$!
pids+=("$offscreen_pid")
eventually test -f "$offscreen/sysmp3.ini" || fail "offscreen: no sysmp3.ini"
for _ in 1 2 3 4 5; do
    "$probe" grab || fail "offscreen: the arrow keys are taken"
    sleep 0.2
done
kill -TERM "$offscreen_pid"
status=0
wait "$offscreen_pid" || status=$?
[[ $status -eq 0 ]] || fail "offscreen: SIGTERM gave exit code $status"
pass "offscreen: no keys taken, SIGTERM ends it with 0"

# ---- a FIFO where the per-user settings file goes: Qt would wait on it for a writer
fifo_config=$work/fifo-config
mkdir -p "$fifo_config/Melodane"
mkfifo "$fifo_config/Melodane/melodane.ini"
fifo_songs=$work/fifo-songs
mkdir "$fifo_songs"
XDG_CONFIG_HOME=$fifo_config QT_QPA_PLATFORM=offscreen "$melodane" "$fifo_songs" \
    >"$work/fifo.log" 2>&1 &
fifo_pid=$!
pids+=("$fifo_pid")
eventually test -f "$fifo_songs/sysmp3.ini" ||
    fail "a FIFO for the per-user settings held the start: $(cat "$work/fifo.log")"
kill -TERM "$fifo_pid"
status=0
wait "$fifo_pid" || status=$?
[[ $status -eq 0 ]] || fail "with a FIFO for the per-user settings: exit code $status"
[[ -p "$fifo_config/Melodane/melodane.ini" ]] || fail "the FIFO was replaced"
pass "a FIFO at ~/.config/Melodane/melodane.ini does not hold the start, and is left as it is"

# ---- Wayland: weston's headless backend, a sound server of our own
weston --backend=headless-backend.so --socket=melodane-wl --idle-time=0 --no-config \
    >"$work/weston.log" 2>&1 &
pids+=($!)
eventually test -S "$XDG_RUNTIME_DIR/melodane-wl" || fail "weston did not start: $(cat "$work/weston.log")"

export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
start_pulse wl
pactl set-default-sink wl

# A Wayland session: no X display, no platform named; the program picks Wayland itself.
# The graphics drivers Qt 6.4 loads for Wayland and unloads at exit leave allocations that no
# suppression can name (their module is gone): leaks are checked in the other runs.
(env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=melodane-wl \
    ASAN_OPTIONS=detect_leaks=0 \
    "$melodane" "$songs") >"$work/wayland.log" 2>&1 &
wayland_pid=$!
pids+=("$wayland_pid")
bound() { grep -q '"call": "BindShortcuts"' "$FAKE_PORTAL_LOG"; }
eventually bound || fail "no BindShortcuts from the program: $(cat "$work/wayland.log")"
kill -0 "$wayland_pid" || fail "the program ended under weston: $(cat "$work/wayland.log")"
/usr/bin/python3 - "$FAKE_PORTAL_LOG" <<'PY' || fail "BindShortcuts asked for something else"
import json, sys
calls = [json.loads(line) for line in open(sys.argv[1])]
bind = [c for c in calls if c["call"] == "BindShortcuts"]
assert len(bind) == 1, bind
got = [(s[0], s[1]["preferred_trigger"]) for s in bind[0]["shortcuts"]]
assert got == [("play-stop", "Right"), ("pause-continue", "Left"),
               ("previous-song", "Up"), ("next-song", "Down")], got
PY
[[ -f "$songs/sysmp3.ini" ]] || fail "no sysmp3.ini in FOLDER"
pass "runs under weston; the four arrows bound with their triggers; sysmp3.ini in FOLDER"

portal() {
    dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
        /org/melodane/FakePortal "org.melodane.FakePortal.$1" "${@:2}" >/dev/null
}
# Nothing is selected at start: Down selects the first song and plays it.
portal Press string:next-song
rms=$(record wl 1.2 "$work/playing.raw")
loud "$rms" ||
    fail "no sound after the portal's Down (RMS $rms): $(cat "$work/wayland.log")"
pass "the portal's Down plays the first song (RMS $rms)"

kill -TERM "$wayland_pid"
status=0
wait "$wayland_pid" || status=$?
[[ $status -eq 0 ]] || fail "SIGTERM under weston gave exit code $status: $(cat "$work/wayland.log")"
grep -q '"call": "Close"' "$FAKE_PORTAL_LOG" || fail "the portal session was not closed"
pass "SIGTERM closes the window, the portal session is closed, exit code 0"
all_passed
