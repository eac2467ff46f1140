#!/usr/bin/env bash
# A FIFO named sysmp3.ini, met by the Windows settings store under Wine: nothing is opened or
# waited for, and the FIFO stays.
#   fifo_test.sh settings_writer.exe     (inside scripts/win32-session)
set -euo pipefail
writer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/sysmp3.ini"
# Wine sees the Unix root as drive Z:.
out=$(timeout 60 wine "$writer" read "Z:${work//\//\\}\\sysmp3.ini" | tr -d '\r') || {
    echo "FAIL: the store waited on the FIFO (or failed): $out" >&2
    exit 1
}
[[ $out == "entries=0 value=fallback written=0" ]] || { echo "FAIL: $out" >&2; exit 1; }
[[ -p $work/sysmp3.ini ]] || { echo "FAIL: the FIFO was replaced" >&2; exit 1; }
echo "fifo: $out"
