#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus of its own, where the fake desktop portal
# (fake_portal.py) owns org.freedesktop.portal.Desktop; both end with the command.
# FAKE_PORTAL_LOG names the portal's record of the calls it got.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

start_session_bus
export FAKE_PORTAL_LOG=$work/portal.log
# Debian's python, where python3-dbus is, whatever else is first on PATH.
/usr/bin/python3 "$here/fake_portal.py" "$FAKE_PORTAL_LOG" 2>"$work/portal.err" &
pids+=($!)
portal_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop |
        grep -q 'boolean true'
}
eventually portal_up || { echo "the fake portal did not start: $(cat "$work/portal.err")" >&2; exit 1; }
status=0
"$@" || status=$?
exit "$status"
