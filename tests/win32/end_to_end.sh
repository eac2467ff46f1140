#!/usr/bin/env bash
# The real Melodane.exe under Wine, in a folder of its own with fixture songs and no settings
# file, watched from outside by the probe and driven by real key presses.
#   end_to_end.sh [--windows win7] Melodane.exe probe.exe FIXTURES   (inside scripts/win32-session)
# With --windows, all of it once more in a prefix of its own that Wine sets to that version.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/win32-session" >&2; exit 1; }
windows=
if [[ ${1:-} == --windows ]]; then
    windows=$2
    shift 2
    if [[ ${MELODANE_E2E_WINDOWS:-} != "$windows" ]]; then
        export MELODANE_E2E_WINDOWS=$windows
        exec "$(dirname "$0")/../../scripts/win32-session" --lang "$LANG" --windows "$windows" \
            -- bash "$0" --windows "$windows" "$@"
    fi
fi
exe=$1 probe=$2 fixtures=$3

work=$(mktemp -d)
app_pid=
probe_pid=
after_pid=
parec_pid=
dpi_key='HKCU\Control Panel\Desktop'
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n $probe_pid ]] && kill "$probe_pid" 2>/dev/null || true
    [[ -n $after_pid ]] && kill "$after_pid" 2>/dev/null || true
    [[ -n $parec_pid ]] && kill "$parec_pid" 2>/dev/null || true
    wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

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

# Songs long enough that none ends (and lets the next row start) while a probe, which may take
# seconds to start on a slow machine, still looks at it.
long_song() {  # output-file lame-options...
    local out=$1
    shift
    sox -n -q -r 44100 -c 1 -b 16 "$work/tone.wav" synth $long_seconds sine 440 vol 0.3
    lame --quiet "$@" "$work/tone.wav" "$out"
    rm -f "$work/tone.wav"
}
long_seconds=45
# The countdown's seconds, in 1..45: the player knew the length of the song, so it opened it.
countdown_within_song() {  # report
    local left
    left=$(field label "$1")
    left=${left##*   00:}
    [[ $left =~ ^[0-9][0-9]$ ]] && ((10#$left >= 1 && 10#$left <= long_seconds))
}

# The version that Wine tells its programs: Windows 7 SP1 is 6.1, build 7601.
if [[ -n $windows ]]; then
    declare -A versions=([win7]="6.1 7601")
    [[ -v versions[$windows] ]] || fail "no version known for $windows"
    told=$(wine reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' | tr -d '\r' |
        awk '$1 == "CurrentVersion" { v = $3 } $1 == "CurrentBuildNumber" { b = $3 } END { print v, b }')
    [[ $told == "${versions[$windows]}" ]] || fail "Wine is set to Windows $told, not $windows"
    echo "Wine set to Windows $told ($windows)"
fi

# Where 手动播放, the menu's second item, is clicked, from the menu's top-left corner.
manual_item=$(menu_item_place menu-item 1) || fail "the menu's items could not be measured"

# ---------------------------------------------------------------- first start, Right twice
folder=$work/songs
mkdir -p "$folder/folder.mp3"
# The first song's name lies outside every ANSI code page.
long_song "$folder/1 Einzug 🎵.mp3" -b 128
long_song "$folder/2 Rede.mp3" -V 5
cp "$fixtures/short1s.mp3" "$folder/10 Auszug.mp3"
cp "$fixtures/not-an-mp3.mp3" "$folder/not-an-mp3.mp3"
cp "$fixtures/short1s.mp3" "$folder/乙 Rede.mp3"
echo x >"$folder/notes.txt"

start "$folder"
report=$(probe wait-label "就绪！" 60) || fail "no window with \"就绪！\": $report"
echo "$report"
[[ $(field title "$report") == Melodane ]] || fail "title"
[[ $(field window "$report") == 50,50,* ]] || fail "window not placed at 50,50"
# The frame differs between systems; the client area holds the controls exactly.
[[ $(field client "$report") == "360x476" ]] || fail "client size at 96 DPI"
[[ $(field list "$report") == "0,0,360x384" ]] || fail "song list place at 96 DPI"
[[ $(field rows "$report") == 5 ]] || fail "five songs listed"
grep -q "sizable=no maximizebox=no minimizebox=yes" <<<"$report" || fail "fixed-size frame"
cmp <(printf '[MP3]\r\n\r\n') "$folder/sysmp3.ini" || fail "settings file not the 9 bytes"

# Wine 8.0 delivers hot keys only while one of its windows has the keyboard focus.
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
xdotool key Right
report=$(probe wait-label "正在播放：1 Einzug 🎵.mp3   00:" 15) || fail "Right did not play: $report"
echo "$report"
countdown_within_song "$report" || fail "countdown not from the song's length"
[[ $(field button1 "$report") == 停止 ]] || fail "button caption while playing"

# A stop within half a second of the start is taken for a bounce: stop after the first tick.
report=$(probe wait-label "正在播放：1 Einzug 🎵.mp3   00:44" 15) || fail "no tick: $report"
xdotool key Right
report=$(probe wait-label "状态:停止" 10) || fail "Right again did not stop: $report"
echo "$report"
[[ $(field button1 "$report") == 播放 ]] || fail "button caption after stop"

# Held for 2 s, Down moves one song: Wine 8.0 repeats a held hot key, and the repeats are no
# presses.
hold_seconds=2
xdotool keydown Down
report=$(probe wait-label "正在播放：2 Rede.mp3   00:" 15) ||
    { xdotool keyup Down; fail "Down did not play the next song: $report"; }
sleep $hold_seconds  # the key stays down meanwhile
xdotool keyup Down
report=$(probe wait-label "" 1)
echo "$report"
[[ $(field selected "$report") == 1 ]] || fail "Down held for ${hold_seconds} s moved more than one song"
[[ $(field label "$report") == "正在播放：2 Rede.mp3   00:"* ]] || fail "another song plays after the held Down"
countdown_within_song "$report" || fail "countdown not from the next song's length"
# Released, the keys work again.
xdotool key Up
report=$(probe wait-label "正在播放：1 Einzug 🎵.mp3   00:" 15) || fail "Up after the held Down: $report"
xdotool key Down
report=$(probe wait-label "正在播放：2 Rede.mp3   00:" 15) || fail "Down after its release: $report"
echo "$report"
countdown_within_song "$report" || fail "countdown not from the next song's length"

# Clicks 手动播放 in the open menu, and waits until the menu has closed.
choose_manual() {
    local menu
    menu=$(field menu-on-screen "$report")
    xdotool mousemove $((${menu%,*} + ${manual_item%,*})) $((${menu#*,} + ${manual_item#*,})) click 1
    wait_for menu closed || fail "the menu did not close on 手动播放"
}
# The right-click menu on a row, at the middle of the row; the selection read back proves the
# row was hit.
mark_manual() {  # row
    local rows height
    rows=$(field rows-on-screen "$report") height=$(field row-height "$report")
    xdotool mousemove $((${rows%,*} + 40)) $((${rows#*,} + height * $1 + height / 2)) click 3
    wait_for menu open || fail "no menu on row $1"
    [[ $(field selected "$report") == "$1" ]] || fail "right click did not select row $1"
    choose_manual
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

if [[ $LANG == zh_CN.* ]]; then
    # Another row is selected while a song plays: from the next tick on, the status line still
    # names the song that plays.
    selected_label=$(field label "$report")
    for _ in $(seq 30); do
        report=$(probe wait-label "" 1)
        [[ $(field label "$report") != "$selected_label" ]] && break
    done
    echo "$report"
    [[ $(field selected "$report") == 4 ]] || fail "row 4 is not selected"
    [[ $(field label "$report") == "正在播放：2 Rede.mp3   00:"* ]] || fail "the playing song not named"
    [[ $(field label "$report") != "$selected_label" ]] || fail "no tick came"
else
    # The mark the file could not take stays said over the countdown's ticks.
    for _ in 1 2 3; do
        report=$(probe wait-label "" 1)
        [[ $(field label "$report") == "模式未保存：乙 Rede.mp3" ]] ||
            fail "the unsaved mark not kept said: $report"
    done
    echo "$report"
    [[ $(field selected "$report") == 4 ]] || fail "row 4 is not selected"
fi
settings=$(cat "$folder/sysmp3.ini")

# A right click on the blank space below the rows: the list view clears the selection and the
# menu still opens, with 手动播放 greyed: a click on it leaves the menu open (a click on an item
# that can be chosen closes it, as above) and marks nothing.
rows=$(field rows-on-screen "$report") height=$(field row-height "$report")
xdotool mousemove $((${rows%,*} + 40)) $((${rows#*,} + height * $(field rows "$report") + 120)) click 3
wait_for menu open || fail "no menu on the blank space"
[[ $(field selected "$report") == -1 ]] || fail "the blank space's right click kept row $(field selected "$report")"
menu=$(field menu-on-screen "$report")
xdotool mousemove $((${menu%,*} + ${manual_item%,*})) $((${menu#*,} + ${manual_item#*,})) click 1
wait_for menu open || fail "a click on the greyed 手动播放 closed the menu"
xdotool key Escape
wait_for menu closed || fail "the menu did not close on Escape"
[[ $(field selected "$report") == -1 ]] || fail "a row was selected by 手动播放"
[[ $(cat "$folder/sysmp3.ini") == "$settings" ]] || fail "手动播放 on no row changed the settings file"

# As the title bar's close button does (no window manager draws one here).
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit
[[ $(cat "$folder/sysmp3.ini") == "$settings" ]] || fail "settings file changed at exit"

# ---------------------------------------------------------------- closed while it scans
# The close is posted the moment the window exists, before its scan begins, by a probe that
# was already running; the scan takes the close at its first file.
many=$work/many
files=10000
mkdir -p "$many"
(cd "$many" && seq -f 'song %.0f.mp3' 1 $files | xargs -d '\n' touch)
wine "$probe" close-at-sight 120 >"$work/close.txt" &
probe_pid=$!
for _ in $(seq 1 600); do
    grep -q '^watching' "$work/close.txt" && break
    sleep 0.1
done
grep -q '^watching' "$work/close.txt" || fail "the probe did not start"
start "$many"
wait "$probe_pid" || { probe_pid= && fail "no window closed: $(cat "$work/close.txt")"; }
probe_pid=
report=$(tr -d '\r' <"$work/close.txt")
echo "$report"
(($(field rows "$report") < files)) || fail "closed only after the scan"
[[ $(field ready-seen "$report") == no ]] || fail "the scan ran to its end"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- at 150 % (144 DPI)
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
scaled=$work/scaled
mkdir -p "$scaled"
start "$scaled"
report=$(probe wait-label "就绪！" 60) || fail "no window at 144 DPI: $report"
echo "$report"
wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1
[[ $(field window "$report") == 50,50,* ]] || fail "window not placed at 50,50 at 144 DPI"
[[ $(field client "$report") == "540x714" ]] || fail "client size not scaled"
[[ $(field list "$report") == "0,0,540x576" ]] || fail "song list not scaled"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- quick presses
# Down twice 50 ms apart moves two songs: the second press comes while the first one's song is
# being opened, before any timer could have seen the key released.
quick=$work/quick
mkdir -p "$quick"
for name in "1 A" "2 B" "3 C"; do long_song "$quick/$name.mp3" -b 64; done
start "$quick"
report=$(probe wait-label "就绪！" 60) || fail "no window for the quick presses: $report"
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
xdotool key --delay 50 Down Down
report=$(probe wait-label "正在播放：2 B.mp3   00:" 15) ||
    fail "Down twice 50 ms apart did not move two songs: $report"
echo "$report"
[[ $(field selected "$report") == 1 ]] || fail "the second row is not selected after Down twice"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- failures said
# A song that cannot be opened is said, and the chain goes on; a FIFO among the songs, which
# Wine shows as a file, is not listed (opening it would wait for a writer).
failing=$work/failing
mkdir -p "$failing"
cp "$fixtures/not-an-mp3.mp3" "$failing/1 broken.mp3"
mkfifo "$failing/2 fifo.mp3"
long_song "$failing/3 Rede.mp3" -b 64
start "$failing"
report=$(probe wait-label "就绪！" 60) || fail "no window with the failing songs: $report"
[[ $(field rows "$report") == 2 ]] || fail "the FIFO is listed as a song: $report"
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
# The song the chain starts is stopped by Right 300 ms later, an operator's reaction time.
wine "$probe" after-label "正在播放：3 Rede.mp3   00:" 300 60 >"$work/after.txt" &
probe_pid=$!
probe_says() { grep -q "^$1" "$work/after.txt"; }
for _ in $(seq 1 600); do
    probe_says watching && break
    sleep 0.1
done
probe_says watching || fail "the probe did not start"
xdotool key Right
report=$(probe wait-label "无法播放：1 broken.mp3" 15) || fail "the broken song not said: $report"
for _ in $(seq 1 3000); do
    probe_says now && break
    sleep 0.01
done
probe_says now || fail "the chain stopped at the broken song: $(probe wait-label "" 1)"
xdotool key Right
wait "$probe_pid" || true
probe_pid=
report=$(probe wait-label "状态:停止" 5) ||
    fail "Right 300 ms after the chain started 3 Rede.mp3 did not stop it: $report"
echo "$report"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

# Wine without its audio drivers has no sound output at all: the status line says so, and the
# countdown still runs the song's length.
silent=$work/silent
mkdir -p "$silent"
long_song "$silent/1 Einzug.mp3" -b 64
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv,wineoss.drv=d" start "$silent"
report=$(probe wait-label "就绪！" 60) || fail "no window without sound output: $report"
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
xdotool key Right
report=$(probe wait-label "无法播放：没有声音输出" 15) || fail "no sound output not said: $report"
echo "$report"
[[ $(field button1 "$report") == 播放 ]] || fail "the play button says a song plays"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- hand-over, recorded
# Two songs that follow each other by themselves, 3.3 s and 3.0 s tones of different pitch,
# played into the session's null sink (Wine's winepulse plays there) and recorded from its
# monitor.
pulse=$MELODANE_PULSE_DIR
pactl set-default-sink melodane

handover=$work/handover
mkdir -p "$handover"
tone() {  # output-file seconds hertz
    sox -n -q -r 44100 -c 1 -b 16 "$work/tone.wav" synth "$2" sine "$3" vol 0.3
    lame --quiet -b 128 "$work/tone.wav" "$1"
    rm -f "$work/tone.wav"
}
tone "$handover/1 A.mp3" 3.3 440
tone "$handover/2 B.mp3" 3.0 660
start "$handover"
report=$(probe wait-label "就绪！" 60) || fail "no window for the hand-over: $report"
parec -d melodane.monitor --latency-msec=20 --raw --format=s16le --rate=44100 --channels=1 \
    >"$work/handover.raw" 2>"$pulse/parec.log" &
parec_pid=$!
# The sink's monitor gives silence from the start: bytes in the file mean parec records.
recorded_file=$work/handover.raw
recorded_bytes() { stat -c %s "$recorded_file"; }
wait_for_bytes() {  # count
    for _ in $(seq 1 200); do
        (($(recorded_bytes) >= $1)) && return 0
        sleep 0.1
    done
    return 1
}
wait_for_bytes 8820 || fail "parec records nothing: $(cat "$pulse/parec.log")"
wine "$probe" time-between "正在播放：1 A.mp3" "正在播放：2 B.mp3" 40 >"$work/between.txt" &
probe_pid=$!
for _ in $(seq 1 600); do
    grep -q '^watching' "$work/between.txt" && break
    sleep 0.1
done
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
xdotool key Right
report=$(probe wait-label "状态:停止" 30) || fail "the two songs did not play to their end: $report"
wait "$probe_pid" || { probe_pid= && fail "the second song never started: $(cat "$work/between.txt")"; }
probe_pid=
# Until the last half second of the recording is quiet: the second song's sound is all in it.
sink_quiet() {
    local bytes peak
    bytes=$(recorded_bytes)
    wait_for_bytes $((bytes + 44100)) || return 1
    peak=$(tail -c 44100 "$work/handover.raw" |
        sox -t raw -r 44100 -e signed -b 16 -c 1 - -n stat 2>&1 |
        sed -n 's/^Maximum amplitude: *//p')
    awk -v p="$peak" 'BEGIN { exit !(p < 0.05) }'
}
for _ in $(seq 1 20); do
    sink_quiet && break
done
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
parec_pid=
between=$(tr -d '\r' <"$work/between.txt" | sed -n 's/^ms=//p')
recorded=$(sox -t raw -r 44100 -e signed -b 16 -c 1 "$work/handover.raw" -t dat - 2>/dev/null |
    awk -f "$here/tone_handover.awk" || true)
first_ms=$(sed -n 's/.*first_ms=\([0-9]*\).*/\1/p' <<<"$recorded")
gap_ms=$(sed -n 's/.*gap_ms=\([0-9]*\).*/\1/p' <<<"$recorded")
second_ms=$(sed -n 's/.*second_ms=\([0-9]*\).*/\1/p' <<<"$recorded")
low_ms=$(sed -n 's/.*low_ms=\([0-9]*\).*/\1/p' <<<"$recorded")
high_ms=$(sed -n 's/.*high_ms=\([0-9]*\).*/\1/p' <<<"$recorded")
breaks=$(sed -n 's/.*breaks=\([0-9]*\).*/\1/p' <<<"$recorded")
[[ -n $first_ms && -n $gap_ms ]] ||
    fail "no sound of Wine's reached the sink ($(cat "$pulse/parec.log"))"
echo "hand-over (recorded from the sink): the first tone sounded $first_ms ms of 3300 ms," \
    "then $gap_ms ms of silence; the second, which nothing followed, $second_ms ms of 3000 ms;" \
    "in all $low_ms and $high_ms ms, in $breaks more pieces"
# Heard whole: the end comes once the device has played the last sample. (On a busy machine
# Wine 8.0's path to the sound server may drop a few milliseconds here and there: the breaks line.)
((low_ms >= 3280)) || fail "the first song was cut: $low_ms ms of 3300 ms heard"
((high_ms >= 2980)) || fail "the last song was cut: $high_ms ms of 3000 ms heard"
echo "hand-over (status line): the second song started $between ms after the first (3300 ms)"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- continue, recorded
# Seconds of alternating pitch (low, high, low, ...): paused in the third second, the song
# continues at the counted second, so the first sound after Left is that second's low tone,
# whole and unbroken, and then the next second's high one; nothing of the paused spot first.
seconds=$work/seconds
mkdir -p "$seconds"
parts=()
for i in 0 1 2 3 4 5; do
    sox -n -q -r 44100 -c 1 -b 16 "$work/part$i.wav" synth 1 sine $((i % 2 ? 660 : 440)) vol 0.3
    parts+=("$work/part$i.wav")
done
sox "${parts[@]}" "$work/seconds.wav"
lame --quiet -b 128 "$work/seconds.wav" "$seconds/1 Sekunden.mp3"
rm -f "$work"/part*.wav "$work/seconds.wav"
start "$seconds"
report=$(probe wait-label "就绪！" 60) || fail "no window for the continue: $report"
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
xdotool key Right
report=$(probe wait-label "正在播放：1 Sekunden.mp3   00:04" 15) || fail "no second tick: $report"
sleep 0.4  # into the third second, well before its end
xdotool key Left
report=$(probe wait-label "状态:暂停" 10) || fail "Left did not pause: $report"
parec -d melodane.monitor --latency-msec=20 --raw --format=s16le --rate=44100 --channels=1 \
    >"$work/continue.raw" 2>"$pulse/parec.log" &
parec_pid=$!
recorded_file=$work/continue.raw
wait_for_bytes 8820 || fail "parec records nothing: $(cat "$pulse/parec.log")"
xdotool key Left
report=$(probe wait-label "正在播放：1 Sekunden.mp3   00:0" 10) || fail "Left did not continue: $report"
wait_for_bytes $(($(recorded_bytes) + 44100 * 2 * 3)) || fail "the recording stopped"
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
parec_pid=
recorded_file=$work/handover.raw
recorded=$(sox -t raw -r 44100 -e signed -b 16 -c 1 "$work/continue.raw" -t dat - 2>/dev/null |
    awk -v first_only=1 -f "$here/tone_handover.awk" || true)
echo "continue (recorded from the sink): $recorded"
first_ms=$(sed -n 's/.*first_ms=\([0-9]*\).*/\1/p' <<<"$recorded")
[[ -n $first_ms ]] || fail "after continue, something other than the counted second came first"
((first_ms >= 975 && first_ms <= 1025)) ||
    fail "after continue, the counted second sounded $first_ms ms, not one whole second"
[[ $recorded == *joined=yes* ]] || fail "after continue, the counted second was broken off"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- the sound server goes and comes
# Ended during a song, the sound server's loss is said; started again, the song sounds again
# within 3 s where it was (the countdown goes on, no restart from the top).
lost=$work/lost
mkdir -p "$lost"
long_song "$lost/1 Einzug.mp3" -b 128
start "$lost"
report=$(probe wait-label "就绪！" 60) || fail "no window for the lost server: $report"
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
xdotool key Right
report=$(probe wait-label "正在播放：1 Einzug.mp3   00:42" 15) || fail "no song for the lost server: $report"
server=$(cat "$pulse/pid")
kill "$server"
for _ in $(seq 100); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
report=$(probe wait-label "无法播放：没有声音输出" 10) || fail "the lost sound server not said: $report"
echo "$report"
sleep 1
"$here/../../scripts/win32-pulse" "$pulse"
back_at=$(date +%s%N)
parec -d melodane.monitor --latency-msec=20 --raw --format=s16le --rate=44100 --channels=1 \
    >"$work/back.raw" 2>"$pulse/parec.log" &
parec_pid=$!
recorded_file=$work/back.raw
wait_for_bytes $((44100 * 2 * 4)) || fail "parec records nothing: $(cat "$pulse/parec.log")"
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
parec_pid=
recorded_file=$work/handover.raw
sound_at=$(sox -t raw -r 44100 -e signed -b 16 -c 1 "$work/back.raw" -t dat - 2>/dev/null |
    awk '!/^;/ && ($2 > 0.05 || $2 < -0.05) && !found { printf "%d\n", $1 * 1000; found = 1 }')
[[ -n $sound_at ]] || fail "no sound within 4 s of the sound server's return"
echo "sound server back: the song sounded $sound_at ms into the recording begun once it answered"
((sound_at <= 3000)) || fail "the song sounded again only after $sound_at ms"
report=$(probe wait-label "正在播放：1 Einzug.mp3   00:" 5) || fail "the return not shown: $report"
echo "$report"
left=$(field label "$report")
left=${left##*   00:}
((10#$left < 42)) || fail "the song started again from the top: 00:$left"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- a chain of Down presses
# Every press stops the playing song and starts the next; the window keeps answering.
chain=$work/chain
mkdir -p "$chain"
long_song "$chain/1 A.mp3" -b 128
for i in 2 3 4 5 6 7 8; do cp "$chain/1 A.mp3" "$chain/$i A.mp3"; done
start "$chain"
report=$(probe wait-label "就绪！" 60) || fail "no window for the chain: $report"
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
xdotool key Right
report=$(probe wait-label "正在播放：1 A.mp3   00:" 15) || fail "no song for the chain: $report"
presses=${MELODANE_E2E_PRESSES:-300}
for ((i = 0; i < presses; i++)); do
    xdotool key --delay 0 $([[ $((i / 7 % 2)) == 0 ]] && echo Down || echo Up)
    sleep 0.02
done
report=$(probe wait-label "正在播放：" 10) || fail "the window froze in a chain of $presses presses: $report"
echo "chain of $presses Down and Up presses: $(field label "$report")"
probe close >/dev/null || fail "no window to close after the chain"
probe wait-gone 10 >/dev/null || fail "the window did not close after the chain"
stop_and_expect_clean_exit

# ---------------------------------------------------------------- the operator's settings
# KeyPlayStop=F9, FadeOut=2: F9 plays and fades out, Right does nothing. Then the dialog from the menu's last item takes F10 pressed in its key
# field, and OK writes it into the file and takes it at once.
keys=$work/keys
mkdir -p "$keys"
long_song "$keys/1 a.mp3" -b 128
long_song "$keys/2 b.mp3" -b 128
printf '[MP3]\r\n\r\n[Melodane]\r\nKeyPlayStop=F9\r\nFadeOut=2\r\nKeyVolumeDown=F6\r\nKeyDip=F7\r\nDipLevel=-12\r\n' \
    >"$keys/sysmp3.ini"
start "$keys"
report=$(probe wait-label "就绪！" 60) || fail "no window with the operator's settings: $report"
[[ $(field label "$report") == "就绪！" ]] || fail "a note after 就绪！: $(field label "$report")"
# An operator who reads the key on the button presses that key.
captions="$(field button1 "$report") $(field button2 "$report") $(field button3 "$report") $(field button4 "$report")"
[[ $captions == "播放(F9) 暂停(←) 下一首(↓) 上一首(↑)" ]] || fail "the buttons read $captions"
window=$(xdotool search --sync --name '^Melodane$' | head -1)
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus"
xdotool key Right
probe wait-label "正在播放：" 2 >/dev/null && fail "Right played although KeyPlayStop names F9"
xdotool key F9
report=$(probe wait-label "正在播放：1 a.mp3   00:4" 15) || fail "F9 did not play: $report"
# The stop by F9, recorded: the level falls steadily to silence over the 2 s set, silence comes
# 2 s after the key, and only then does the status line say stopped; each within a tenth. The
# key goes at a tick that two probes watch for, one to say when, one to time the status line.
parec -d melodane.monitor --latency-msec=20 --raw --format=s16le --rate=44100 --channels=1 \
    >"$work/fade.raw" 2>"$pulse/parec.log" &
parec_pid=$!
recorded_file=$work/fade.raw
wait_for_bytes 8820 || fail "parec records nothing: $(cat "$pulse/parec.log")"
key_tick="正在播放：1 a.mp3   00:40"
wine "$probe" after-label "$key_tick" 0 30 >"$work/after.txt" &
after_pid=$!
wine "$probe" time-between "$key_tick" "状态:停止" 40 >"$work/between.txt" &
probe_pid=$!
for _ in $(seq 1 600); do
    probe_says watching && grep -q '^watching' "$work/between.txt" && break
    sleep 0.1
done
probe_says watching && grep -q '^watching' "$work/between.txt" || fail "the probes did not start"
for _ in $(seq 1 3000); do
    probe_says now && break
    sleep 0.01
done
probe_says now || fail "no tick $key_tick: $(probe wait-label "" 1)"
key_at_ms=$(($(recorded_bytes) * 10 / 882))
xdotool key F9
wait "$after_pid" || true
after_pid=
wait "$probe_pid" || { probe_pid= && fail "F9 again did not stop: $(cat "$work/between.txt")"; }
probe_pid=
report=$(probe wait-label "状态:停止" 10) || fail "F9 again did not stop: $report"
wait_for_bytes $(($(recorded_bytes) + 44100 * 2 * 3 / 10)) || fail "the recording stopped"
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
parec_pid=
recorded_file=$work/handover.raw
stopped_ms=$(tr -d '\r' <"$work/between.txt" | sed -n 's/^ms=//p')
read -r _ fall _ worst _ from < <(probe fall-db "$(winepath -w "$work/fade.raw")") ||
    fail "no fade in the recording"
silent_after=$((from + fall - key_at_ms))
echo "fade figures (recorded from the sink): fell to -60 dB in $fall ms of 2000, at most" \
    "$worst dB off a straight line in dB; silence $silent_after ms after F9; the status line said" \
    "stopped $stopped_ms ms after the tick F9 was pressed at"
((fall >= 1800 && fall <= 2200)) || fail "the fade took $fall ms, not 2000"
# Wine 8.0's path to the sound server drops a few milliseconds now and then on a loaded machine;
# the median of the windows sees through it. The device's latency comes on top of the fade
# before the silence.
awk -v w="$worst" 'BEGIN { exit !(w <= 2) }' || fail "the fade strays $worst dB from an even fall"
((silent_after >= 1800 && silent_after <= 2400)) || fail "silence came $silent_after ms after F9"
((stopped_ms >= 1800)) || fail "the status line said stopped $stopped_ms ms after F9, before the fade ended"
# Counted from the tick, it holds the shell's reaction to the probe's "now" too.
((stopped_ms <= 2400)) || fail "the status line said stopped only $stopped_ms ms after F9"
echo "F9 plays and fades the song out over 2 s; Right does nothing"

# The level and the dip, recorded: a press of F6 takes the level down 2 dB at once, two more to
# -6 dB; F7 dips it 12 dB more over the second of DipTime, F7 again brings it back over the same;
# each level within 1 dB, each dip's time within a tenth. The section keeps the level.
xdotool key F9
report=$(probe wait-label "正在播放：" 15) || fail "F9 did not play again: $report"
parec -d melodane.monitor --latency-msec=20 --raw --format=s16le --rate=44100 --channels=1 \
    >"$work/level.raw" 2>"$pulse/parec.log" &
parec_pid=$!
recorded_file=$work/level.raw
record_more() { wait_for_bytes $(($(recorded_bytes) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 88200 }'))); }
record_more 0.6 || fail "parec records nothing: $(cat "$pulse/parec.log")"
xdotool key F6
record_more 0.8 || fail "the recording stopped"
xdotool key F6 F6
record_more 0.8 || fail "the recording stopped"
xdotool key F7
record_more 1.6 || fail "the recording stopped"
xdotool key F7
record_more 1.6 || fail "the recording stopped"
kill "$parec_pid" 2>/dev/null || true
wait "$parec_pid" 2>/dev/null || true
parec_pid=
recorded_file=$work/handover.raw
mapfile -t ramps < <(probe ramps "$(winepath -w "$work/level.raw")" | tr -d '\r')
echo "level figures (recorded from the sink): ${ramps[*]}"
((${#ramps[@]} == 4)) || fail "not four changes of level: ${ramps[*]}"
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
change() {  # index step shortest longest what
    local from to ms
    read -r _ from to ms _ <<<"${ramps[$1]}"
    within "$(awk -v a="$to" -v b="$from" 'BEGIN { print a - b }')" $(($2 - 1)) $(($2 + 1)) ||
        fail "$5 went by $from → $to dB, not $2 dB: ${ramps[*]}"
    within "$ms" "$3" "$4" || fail "$5 took $ms ms: ${ramps[*]}"
}
# A press ramps over about 20 ms; Wine's path to the sound server stalls now and then on a
# loaded machine, which the recording shows as a longer step (75 ms seen beside make test).
change 0 -2 0 120 "a press of F6"
change 1 -4 0 150 "two presses of F6"
change 2 -12 900 1100 "the dip"
change 3 12 900 1100 "the dip's return"
for _ in $(seq 100); do
    grep -q $'^Volume=-6\r' "$keys/sysmp3.ini" && break
    sleep 0.1
done
grep -q $'^Volume=-6\r' "$keys/sysmp3.ini" || fail "the level is not kept: $(cat -A "$keys/sysmp3.ini")"
xdotool key F9
report=$(probe wait-label "状态:停止" 10) || fail "F9 did not stop the song: $report"
echo "F6 steps the level 2 dB down at once; F7 dips it 12 dB over a second and back; the level is kept"

settings_item=$(menu_item_place menu-item last) || fail "the menu's last item could not be measured"
dialog_text() { [[ $(probe settings-text "$@") == "text=$last" ]]; }
eventually_dialog() {  # role row, for up to ~10 s
    local _
    for _ in $(seq 50); do
        dialog_text "$@" && return 0
        sleep 0.1
    done
    return 1
}
last=F9
open_settings() {
    local rows height menu
    rows=$(field rows-on-screen "$report") height=$(field row-height "$report")
    xdotool mousemove $((${rows%,*} + 40)) $((${rows#*,} + height / 2)) click 3
    wait_for menu open || return 1
    menu=$(field menu-on-screen "$report")
    xdotool mousemove $((${menu%,*} + ${settings_item%,*})) $((${menu#*,} + ${settings_item#*,})) click 1
    eventually_dialog key 0
}
# A click that reached the menu before it took the mouse is tried once more.
open_settings || { xdotool key Escape && wait_for menu closed && open_settings; } ||
    fail "the dialog did not open from 设置… with F9 in its first field: $(probe settings-text key 0); $report"
probe settings-click key 0 || fail "the first key field cannot be clicked"
last=请按键…
eventually_dialog key 0 || fail "the key field does not wait for a key"
dialog=$(xdotool search --sync --name '^设置$' | head -1)
xdotool windowfocus --sync "$dialog"
xdotool key F10
last=F10
eventually_dialog key 0 || fail "the key field did not take F10: $(probe settings-text key 0)"
probe settings-click ok || fail "OK cannot be clicked"
for _ in $(seq 100); do
    grep -q $'KeyPlayStop=F10\r' "$keys/sysmp3.ini" && break
    sleep 0.1
done
grep -q $'KeyPlayStop=F10\r' "$keys/sysmp3.ini" || fail "the file does not hold F10: $(cat -A "$keys/sysmp3.ini")"
grep -q $'^\[MP3\]\r' "$keys/sysmp3.ini" || fail "the songs' section went"
xdotool windowfocus --sync "$window"
wait_for focus yes || fail "the window did not get the focus back"
xdotool key F10
report=$(probe wait-label "正在播放：" 15) || fail "F10 did not play after OK: $report"
echo "the dialog took F10, the file holds it, F10 plays"
probe close >/dev/null || fail "no window to close"
probe wait-gone 10 >/dev/null || fail "the window did not close"
stop_and_expect_clean_exit

echo "end-to-end: all steps passed"
