#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus of its own, where the fake desktop portal
# (fake_portal.py) owns org.freedesktop.portal.Desktop; both end with the command.
# FAKE_PORTAL_LOG names the portal's record of the calls it got.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/lib.sh
. "$here/lib.sh"

# No service folders: nothing on this bus is started on demand, not even a real portal.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
mkfifo "$work/address"
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/address" 2>"$work/bus.err" &
pids+=($!)
read -r -t 20 address <"$work/address" || { echo "dbus-daemon did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$address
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
