# shellcheck shell=bash
# What the shell tests of tests/win32 share; sourced, never run, inside scripts/win32-session.
# The probe's path is in $probe; each test keeps its own cleanup.

# Each check passes or ends the test.
passed=0
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() {
    echo "ok: $*"
    passed=$((passed + 1))
}

# Prints the probe's report, UTF-8 with Windows line ends removed; its exit code is the probe's.
probe() { wine "$probe" "$@" | tr -d '\r'; }
field() { sed -n "s/^$1=//p" <<<"$2"; }
# Until the main window's report has field=value, for up to 10 seconds; the last report in
# $report.
wait_for() {  # field value
    local _
    for _ in $(seq 100); do
        report=$(probe wait-label "" 1)
        [[ $(field "$1" "$report") == "$2" ]] && return 0
        sleep 0.1
    done
    return 1
}

# The place of a menu item ("x,y" from the menu's corner) on a menu the probe opens of its own,
# until it is measured, for up to 10 seconds: under a loaded Wine 8.0 that menu was seen to close
# at once, before it could be measured, right after another program's windows had gone.
menu_item_place() {  # the probe's command: menu-item INDEX|last, or menu-item-of CAPTION
    local _ place
    for _ in $(seq 50); do
        place=$(field menu-item "$(probe "$@")")
        [[ $place == *,* ]] && { echo "$place"; return 0; }
        sleep 0.2
    done
    return 1
}
