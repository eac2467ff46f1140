#!/usr/bin/env bash
# The diagnostics log of the real program: with MELODANE_LOG=1 a song that does not open is one
# line on stderr that names the file, its control character escaped, and libmpg123's reason;
# with the variable unset or set to 0, no such line.
# Runs under with-xvfb.sh and with-pulse.sh.
#   log_test.sh MELODANE FIXTURES
set -euo pipefail
melodane=$1 fixtures=$2
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
start_session_bus

songs=$work/songs
mkdir "$songs"
broken=$'1 bro\eken.mp3'
for _ in $(seq 400); do echo "this is no MP3 file, only text"; done >"$songs/$broken"
cp "$fixtures/tone3s.mp3" "$songs/2 tone.mp3"

# Starts the program with the log as $1 asks ("unset" for none), plays the first song from
# outside, and ends the program; its stderr in $work/$2.
play_broken() {  # MELODANE_LOG or "unset", name of the run
    local status=0
    if [[ $1 == unset ]]; then
        env -u MELODANE_LOG "$melodane" "$songs" 2>"$work/$2" &
    else
        MELODANE_LOG=$1 "$melodane" "$songs" 2>"$work/$2" &
    fi
    local pid=$!
    pids+=("$pid")
    eventually timeout 5 "$melodane" --play-stop "$songs" ||
        fail "$2: --play-stop did not reach the program: $(cat "$work/$2")"
    if [[ $1 == 1 ]]; then
        eventually grep -q '^melodane: cannot open: ' "$work/$2" ||
            fail "$2: no line for the broken song: $(cat "$work/$2")"
    fi
    kill -TERM "$pid"
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "$2: exit code $status: $(cat "$work/$2")"
}

play_broken 1 on
line=$(grep '^melodane: cannot open: ' "$work/on")
[[ $(grep -c '^melodane: cannot open: ' "$work/on") -eq 1 ]] || fail "more than one line: $line"
expected="melodane: cannot open: $songs/1 bro\\x1bken.mp3: libmpg123: "
[[ $line == "$expected"?* ]] || fail "the line is not '$expected…': $line"
LC_ALL=C grep -q $'\e' "$work/on" && fail "a raw escape character reached stderr"
pass "MELODANE_LOG=1: one line, the file named with its escape escaped, libmpg123's reason"

for value in unset 0; do
    play_broken "$value" "log-$value"
    grep -q '^melodane: cannot open' "$work/log-$value" &&
        fail "MELODANE_LOG $value: a log line: $(cat "$work/log-$value")"
done
pass "MELODANE_LOG unset or 0: no log line"
all_passed
