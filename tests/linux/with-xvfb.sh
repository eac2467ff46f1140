#!/usr/bin/env bash
# Runs a command on a private Xvfb server of its own, which ends with the command. A desktop's
# X server keeps running between clients: without -noreset, Xvfb resets whenever its last client
# goes (a probe's or xdotool's), and a program connecting meanwhile is turned away.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 20 display <"$fifo"
export DISPLAY=":$display"
"$@"
