#!/usr/bin/env bash
# The diagnostics log of the real Melodane.exe under Wine: with MELODANE_LOG=1 a song that does
# not open reaches OutputDebugString as one line naming the file and libmpg123's reason, which
# Wine 8.0 shows on stderr in its seh channel (WINEDEBUG=warn+seh), as DebugView shows it on
# Windows.
#   log_test.sh Melodane.exe probe.exe   (inside scripts/win32-session)
set -euo pipefail
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/win32-session" >&2; exit 1; }
exe=$1 probe=$2

work=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
probe() { wine "$probe" "$@" | tr -d '\r'; }

app=$work/app
mkdir "$app"
for _ in $(seq 400); do echo "this is no MP3 file, only text"; done >"$app/1 broken.mp3"
cp "$exe" "$app/Melodane.exe"

(cd / && MELODANE_LOG=1 WINEDEBUG=warn+seh exec wine "$app/Melodane.exe") 2>"$work/err" &
pid=$!
report=$(probe wait-label "就绪！" 60) || fail "no window with \"就绪！\": $report"
timeout 60 wine "$app/Melodane.exe" /play-stop </dev/null >/dev/null 2>&1 || fail "/play-stop failed"
probe wait-label "无法播放：1 broken.mp3" 15 >/dev/null || fail "the broken song was not tried"
logged() { grep -a 'OutputDebugStringA "melodane: cannot open: .*1 broken\.mp3: libmpg123: ' "$work/err"; }
for _ in $(seq 50); do
    logged >/dev/null && break
    sleep 0.2
done
line=$(logged) || fail "no log line on OutputDebugString: $(grep -a OutputDebugString "$work/err" | head -5)"
[[ $(logged | wc -l) -eq 1 ]] || fail "more than one line: $line"
echo "ok: OutputDebugString got the line: $line"
echo "1 passed, 0 failed"
