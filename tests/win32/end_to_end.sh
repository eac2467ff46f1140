#!/usr/bin/env bash
# The real Melodane.exe under Wine, in a folder of its own with fixture songs and no settings
# file, watched from outside by the probe and driven by real key presses.
#   end_to_end.sh Melodane.exe probe.exe FIXTURES     (inside scripts/win32-session)
set -euo pipefail
exe=$1 probe=$2 fixtures=$3
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/win32-session" >&2; exit 1; }

work=$(mktemp -d)
app_pid=
dpi_key='HKCU\Control Panel\Desktop'
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Prints the probe's report, UTF-8 with Windows line ends removed; its exit code is the probe's.
probe() { wine "$probe" "$@" | tr -d '\r'; }
field() { sed -n "s/^$1=//p" <<<"$2"; }

start() {  # folder: starts the program copied there, from another current directory
    cp "$exe" "$1/Melodane.exe"
    (cd / && exec wine "$1/Melodane.exe") &
    app_pid=$!
}

stop_and_expect_clean_exit() {
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [[ $status -eq 0 ]] || fail "the program ended with $status"
}

# ---------------------------------------------------------------- first start, Right twice
folder=$work/songs
mkdir -p "$folder/folder.mp3"
# The first song's name lies outside every ANSI code page.
cp "$fixtures/tone3s.mp3" "$folder/1 Einzug 🎵.mp3"
cp "$fixtures/vbr4s.mp3" "$folder/2 Rede.mp3"
cp "$fixtures/short1s.mp3" "$folder/10 Auszug.mp3"
cp "$fixtures/not-an-mp3.mp3" "$folder/not-an-mp3.mp3"
cp "$fixtures/short1s.mp3" "$folder/乙 Rede.mp3"
echo x >"$folder/notes.txt"

start "$folder"
report=$(probe wait-label "就绪！" 60) || fail "no window with \"就绪！\": $report"
echo "$report"
[[ $(field title "$report") == Melodane ]] || fail "title"
[[ $(field window "$report") == "50,50,364x505" ]] || fail "outer size at 96 DPI"
[[ $(field list "$report") == "0,0,360x384" ]] || fail "song list place at 96 DPI"
[[ $(field rows "$report") == 5 ]] || fail "five songs listed"
grep -q "sizable=no maximizebox=no minimizebox=yes" <<<"$report" || fail "fixed-size frame"
cmp <(printf '[MP3]\r\n\r\n') "$folder/sysmp3.ini" || fail "settings file not the 9 bytes"

# Wine delivers hot keys only while one of its windows has the keyboard focus.
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key Right
report=$(probe wait-label "正在播放：1 Einzug 🎵.mp3   00:0" 15) || fail "Right did not play: $report"
echo "$report"
# 00:03: the player knew the length of the song, so it opened it.
[[ $(field label "$report") =~ 00:0[32]$ ]] || fail "countdown not from the song's length"
[[ $(field button1 "$report") == 停止 ]] || fail "button caption while playing"

xdotool key Right
report=$(probe wait-label "状态:停止" 10) || fail "Right again did not stop: $report"
echo "$report"
[[ $(field button1 "$report") == 播放 ]] || fail "button caption after stop"

xdotool key Down
report=$(probe wait-label "正在播放：2 Rede.mp3   00:0" 10) || fail "Down did not play the next song"
echo "$report"

# The right-click menu on a row: 手动播放 is its second item. Rows sit 15 pixels apart under
# the header in Wine's message font; the selection read back proves the row was hit.
mark_manual() {  # row
    local origin x y
    origin=$(field list-on-screen "$report")
    x=$((${origin%,*} + 40)) y=$((${origin#*,} + 24 + 15 * $1))
    xdotool mousemove "$x" "$y" click 3
    sleep 0.5
    xdotool mousemove $((x + 30)) $((y + 29)) click 1
    sleep 0.5
    report=$(probe wait-label "" 1)
    [[ $(field selected "$report") == "$1" ]] || fail "right click did not select row $1"
}
mark_manual 1
grep -q $'^2 Rede.mp3=1\r$' "$folder/sysmp3.ini" || fail "手动播放 not written"
mark_manual 4
# The profile functions write the ANSI code page; a name it cannot hold is not written.
if [[ $LANG == zh_CN.* ]]; then
    iconv -f GBK -t UTF-8 "$folder/sysmp3.ini" | grep -q $'^乙 Rede.mp3=1\r$' ||
        fail "the Chinese name not written in GBK"
else
    [[ $(grep -c = "$folder/sysmp3.ini") == 1 ]] || fail "a name outside the code page was written"
fi
grep -q '^\[MP3\]' "$folder/sysmp3.ini" || fail "section lost"
settings=$(cat "$folder/sysmp3.ini")

# As the title bar's close button does (no window manager draws one here).
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit
[[ $(cat "$folder/sysmp3.ini") == "$settings" ]] || fail "settings file changed at exit"

# ---------------------------------------------------------------- closed while it scans
many=$work/many
mkdir -p "$many"
for i in $(seq 1 3000); do ln "$fixtures/not-an-mp3.mp3" "$many/song $i.mp3"; done
start "$many"
report=$(probe close-when-label "当前文件:" 60) || fail "the scan was not seen: $report"
echo "$report"
(($(field rows "$report") < 3000)) || fail "closed only after the scan"
probe wait-gone 30 >/dev/null || fail "the window did not close during the scan"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- at 150 % (144 DPI)
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
scaled=$work/scaled
mkdir -p "$scaled"
start "$scaled"
report=$(probe wait-label "就绪！" 60) || fail "no window at 144 DPI: $report"
echo "$report"
wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1
[[ $(field window "$report") == "50,50,546x758" ]] || fail "outer size not scaled"
[[ $(field list "$report") == "0,0,540x576" ]] || fail "song list not scaled"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

echo "end-to-end: all steps passed"
