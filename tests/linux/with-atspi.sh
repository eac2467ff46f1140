#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus with an accessibility bus of its own
# (at-spi-bus-launcher, which starts the registry on demand), so that what a Qt program started
# by the command shows can be read through AT-SPI (atspi_window.py); all end with the command.
# Exports DBUS_SESSION_BUS_ADDRESS and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1: no screen reader
# tells Qt to switch its bridge on here. Both sides ask the session bus's org.a11y.Bus for the
# accessibility bus; given in AT_SPI_BUS_ADDRESS instead, Qt 6.4 connects to it but never shows
# its windows there. Outside or inside with-xvfb.sh alike.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

start_session_bus

# The launcher puts the accessibility bus's socket under XDG_RUNTIME_DIR. Without DISPLAY it
# leaves the X server alone (no address on the root window), so the bus is found through
# this session bus alone and the display may be started inside the command.
mkdir -m 700 "$work/run"
env -u DISPLAY XDG_RUNTIME_DIR="$work/run" /usr/libexec/at-spi-bus-launcher --launch-immediately \
    --a11y=1 2>"$work/launcher.err" &
pids+=($!)
a11y_address() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | awk 'NF {print $1; exit}'
}
a11y_up() { [[ -n $(a11y_address) ]]; }
eventually a11y_up ||
    { echo "at-spi-bus-launcher did not start: $(cat "$work/launcher.err")" >&2; exit 1; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
status=0
"$@" || status=$?
exit "$status"
