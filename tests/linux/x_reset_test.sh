#!/usr/bin/env bash
# Copies of the real program started the moment others end, on an X server with no other
# client: such a server resets when its last client leaves and drops the connections made in
# those milliseconds. Every start must come up and end by SIGTERM, never by Qt's abort nor by
# "cannot open the X display".
# Starts its own Xvfb without -noreset, as xinit or a kiosk runs an X server for one program.
#   x_reset_test.sh MELODANE FIXTURES
set -euo pipefail
melodane=$1 fixtures=$2
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
copies=(1 2 3 4 5 6)
for k in "${copies[@]}"; do
    mkdir "$work/songs$k"
    cp "$fixtures/tone3s.mp3" "$work/songs$k/1 tone.mp3"
done

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
read -r -t 20 display <"$work/display" || fail "Xvfb did not start"
export DISPLAY=:$display

# The lifetimes turn so that the ends fall at every stage of the next starts.
for round in $(seq 40); do
    started=()
    for k in "${copies[@]}"; do
        "$melodane" "$work/songs$k" >/dev/null 2>"$work/err$k" </dev/null &
        started+=($!)
    done
    sleep "0.$((round % 5 + 3))"
    kill -TERM "${started[@]}" 2>/dev/null || true
    for k in "${copies[@]}"; do
        status=0
        wait "${started[k - 1]}" || status=$?
        # 143: ended by the signal before the window took it over; 0: the window closed.
        [[ $status -eq 0 || $status -eq 143 ]] ||
            fail "round $round, copy $k exited $status: $(head -c 400 "$work/err$k")"
    done
done
pass "240 starts as others end: each came up and ended by SIGTERM"
all_passed
