#!/usr/bin/env bash
# The running program reached from outside its window, on a session bus of the test's own:
#   `melodane --next FOLDER` from a second process moves the playing song, `--stop` stops it and
#   starts nothing when nothing plays, with no copy running a command says so and exits 3;
#   a second start of the same folder leaves one window; another folder runs a copy of its own;
#   the MPRIS 2 interface as introspected has the names of the MPRIS 2 interfaces, its methods
#   (gdbus, dbus-send) drive the program, Metadata names the playing song and every change
#   comes with PropertiesChanged.
# Runs under with-xvfb.sh and with-pulse.sh.
#   remote_test.sh MELODANE FIXTURES
set -euo pipefail
melodane=$1 fixtures=$2
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "$0")/lib.sh"

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
start_session_bus

app=$work/app
mkdir "$app"
cp "$fixtures/vbr4s.mp3" "$app/1 first.mp3"
cp "$fixtures/tone3s.mp3" "$app/2 second.mp3"
other=$work/other
mkdir "$other"
cp "$fixtures/vbr4s.mp3" "$other/only.mp3"

run() {  # expected-status, command...; stdout and stderr in $work/out, $work/err
    local expected=$1 status=0
    shift
    timeout 20 "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    [[ $status -eq $expected ]] ||
        fail "$* exited $status, not $expected: $(cat "$work/out" "$work/err")"
}

# ---- no copy running
for command in --play-stop --pause-continue --next --previous --fade-out --stop; do
    run 3 "$melodane" "$command" "$app"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$command: stderr is not one line: $(cat "$work/err")"
done
run 2 "$melodane" --next --stop "$app"
pass "with no copy running each command says so on stderr and exits 3"

# ---- one copy of $app
"$melodane" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
mpris=org.mpris.MediaPlayer2.melodane
path=/org/mpris/MediaPlayer2
has_name() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
eventually has_name "$mpris" || fail "no $mpris on the bus: $(cat "$work/app.log")"
eventually main_window || fail "no window titled Melodane"
pass "the program takes $mpris"

# Everything the program announces from now on.
dbus-monitor --session "type='signal',interface='org.freedesktop.DBus.Properties'" \
    >"$work/signals" 2>&1 &
pids+=($!)
eventually grep -q 'member=NameAcquired' "$work/signals" || fail "dbus-monitor did not start"

# ---- the interface, as introspected, against the MPRIS 2 names
gdbus introspect --session --xml -d "$mpris" -o "$path" >"$work/introspect.xml"
python3 - "$work/introspect.xml" <<'PY' || fail "introspection: $(cat "$work/introspect.xml")"
import sys, xml.etree.ElementTree as ET
node = ET.parse(sys.argv[1]).getroot()
got = {i.get("name"): i for i in node.findall("interface")}
want = {
    "org.mpris.MediaPlayer2": (
        {"Raise": "", "Quit": ""},
        {"CanQuit": "b", "CanRaise": "b", "HasTrackList": "b", "Identity": "s",
         "SupportedUriSchemes": "as", "SupportedMimeTypes": "as"}),
    "org.mpris.MediaPlayer2.Player": (
        {"Next": "", "Previous": "", "Pause": "", "PlayPause": "", "Stop": "", "Play": "",
         "Seek": "x", "SetPosition": "ox", "OpenUri": "s"},
        {"PlaybackStatus": "s", "Rate": "d", "Metadata": "a{sv}", "Volume": "d",
         "Position": "x", "MinimumRate": "d", "MaximumRate": "d", "CanGoNext": "b",
         "CanGoPrevious": "b", "CanPlay": "b", "CanPause": "b", "CanSeek": "b",
         "CanControl": "b"}),
}
bad = []
for name, (methods, props) in want.items():
    if name not in got:
        bad.append("no interface " + name)
        continue
    have = {m.get("name"): "".join(a.get("type") for a in m.findall("arg"))
            for m in got[name].findall("method")}
    for m, sig in methods.items():
        if have.get(m) != sig:
            bad.append(f"{name}.{m}: {have.get(m)!r}, not {sig!r}")
    typed = {p.get("name"): p.get("type") for p in got[name].findall("property")}
    for p, t in props.items():
        if typed.get(p) != t:
            bad.append(f"{name}.{p}: {typed.get(p)!r}, not {t!r}")
player = got.get("org.mpris.MediaPlayer2.Player")
if player is None or "Seeked" not in [s.get("name") for s in player.findall("signal")]:
    bad.append("no Seeked signal")
if "org.freedesktop.DBus.Properties" not in got:
    bad.append("no org.freedesktop.DBus.Properties")
print("\n".join(bad), file=sys.stderr)
sys.exit(1 if bad else 0)
PY
pass "introspected: the root and Player interfaces with their MPRIS 2 names and types"

property() {  # name: its value as gdbus prints it
    gdbus call --session -d "$mpris" -o "$path" -m org.freedesktop.DBus.Properties.Get \
        org.mpris.MediaPlayer2.Player "$1"
}
status_is() { [[ $(property PlaybackStatus) == "(<'$1'>,)" ]]; }
title_is() { property Metadata | grep -qF "'xesam:title': <'$1'>"; }
player_call() {  # method
    gdbus call --session -d "$mpris" -o "$path" -m "org.mpris.MediaPlayer2.Player.$1" >/dev/null
}

status_is Stopped || fail "not Stopped at start: $(property PlaybackStatus)"
property Metadata | grep -q 'xesam:title' && fail "a title while nothing plays: $(property Metadata)"
player_call PlayPause
eventually status_is Playing || fail "PlayPause did not play: $(property PlaybackStatus)"
title_is "1 first.mp3" || fail "Metadata: $(property Metadata)"
property Metadata | grep -qF "'mpris:length': <int64 4000000>" || fail "length: $(property Metadata)"
property Metadata | grep -qF "'mpris:trackid': <objectpath '/" || fail "track id: $(property Metadata)"
eventually grep -q 'string "1 first.mp3"' "$work/signals" ||
    fail "no PropertiesChanged for the song: $(cat "$work/signals")"
pass "PlayPause plays the first song; Metadata names it, with its length; PropertiesChanged"

dbus-send --session --print-reply --dest="$mpris" "$path" org.mpris.MediaPlayer2.Player.Pause \
    >/dev/null
eventually status_is Paused || fail "Pause did not pause: $(property PlaybackStatus)"
player_call Pause
status_is Paused || fail "a second Pause continued"
player_call Play
eventually status_is Playing || fail "Play did not continue: $(property PlaybackStatus)"
title_is "1 first.mp3" || fail "Play after Pause changed the song: $(property Metadata)"
pass "dbus-send Pause pauses, a second Pause keeps it paused, Play continues the same song"

# ---- the master level: MPRIS Volume read and set, the level's commands, the section
volume_is() { [[ $(property Volume) == "(<$1>,)" ]]; }
volume_is 1.0 || fail "Volume at 0 dB is not 1.0: $(property Volume)"
gdbus call --session -d "$mpris" -o "$path" -m org.freedesktop.DBus.Properties.Set \
    org.mpris.MediaPlayer2.Player Volume '<0.5>' >/dev/null || fail "Volume could not be set"
eventually grep -q $'^Volume=-6\r' "$app/sysmp3.ini" || fail "Volume 0.5 is not -6 dB in the file"
eventually grep -q 'string "Volume"' "$work/signals" || fail "no PropertiesChanged for Volume"
run 0 "$melodane" --volume-up "$app"
run 0 "$melodane" --volume-up "$app"
run 0 "$melodane" --volume-up "$app"
eventually volume_is 1.0 || fail "three --volume-up from -6 dB: $(property Volume)"
run 0 "$melodane" --volume-down "$app"
eventually grep -q $'^Volume=-2\r' "$app/sysmp3.ini" || fail "--volume-down is not kept as -2"
run 0 "$melodane" --dip "$app"
run 0 "$melodane" --dip "$app"
pass "MPRIS Volume reads and sets the level, --volume-up/--volume-down step it, it is kept"

# ---- commands from a second process
run 0 "$melodane" --next "$app"
eventually title_is "2 second.mp3" || fail "--next did not move the song: $(property Metadata)"
status_is Playing || fail "not playing after --next"
eventually grep -q 'string "2 second.mp3"' "$work/signals" || fail "no PropertiesChanged for --next"
run 0 "$melodane" --previous "$app"
eventually title_is "1 first.mp3" || fail "--previous: $(property Metadata)"
pass "--next from a second process moves the playing song, --previous moves it back"

run 0 "$melodane" --stop "$app"
eventually status_is Stopped || fail "--stop did not stop: $(property PlaybackStatus)"
eventually grep -q 'string "Stopped"' "$work/signals" || fail "no PropertiesChanged for the stop"
run 0 "$melodane" --stop "$app"
# The second stop must not start anything: nothing plays a moment later, nor once a tick passed.
status_is Stopped || fail "--stop when stopped started a song"
(cd "$app" && "$melodane" --pause-continue . >/dev/null 2>&1) || fail "--pause-continue ."
eventually status_is Playing || fail "--pause-continue with a relative FOLDER did not play"
player_call Stop
eventually status_is Stopped || fail "MPRIS Stop did not stop"
run 0 "$melodane" --play-stop "$app"
eventually status_is Playing || fail "--play-stop did not play"
# Without a fade time the fade is a stop.
run 0 "$melodane" --fade-out "$app"
eventually status_is Stopped || fail "--fade-out did not stop: $(property PlaybackStatus)"
pass "--stop stops the song and does nothing when stopped; --fade-out without a fade time" \
    "stops; a relative FOLDER reaches the copy"

# ---- one copy per folder
run 0 "$melodane" "$app"
windows() {
    local w n=0
    for w in $(xdotool search --onlyvisible --name '^Melodane$' 2>/dev/null); do
        [[ $(xdotool getwindowname "$w") == Melodane ]] && n=$((n + 1))
    done
    echo "$n"
}
[[ $(windows) -eq 1 ]] || fail "a second start of the folder left $(windows) windows"
kill -0 "$app_pid" || fail "the first copy ended"
pass "a second start of the same folder exits 0 and leaves one window"

"$melodane" "$other" >"$work/other.log" 2>&1 &
other_pid=$!
pids+=("$other_pid")
two_windows() { [[ $(windows) -eq 2 ]]; }
eventually two_windows || fail "another folder got no window of its own"
instance=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.ListNames | grep -o "$mpris\.instance[0-9]*" || true)
[[ -n $instance ]] || fail "the second folder's copy has no MPRIS instance name"
run 0 "$melodane" --play-stop "$other"
other_title() {
    gdbus call --session -d "$instance" -o "$path" -m org.freedesktop.DBus.Properties.Get \
        org.mpris.MediaPlayer2.Player Metadata | grep -qF "'xesam:title': <'only.mp3'>"
}
eventually other_title || fail "--play-stop FOLDER did not reach the other folder's copy"
status_is Stopped || fail "the command for the other folder reached the first copy too"
pass "another folder runs its own copy ($instance), and its commands reach only it"

ended() { ! kill -0 "$1" 2>/dev/null; }
# ---- a folder whose name is no UTF-8 is compared by its bytes
odd=$work/$'\xff\xfe'
mkdir "$odd"
cp "$fixtures/tone3s.mp3" "$odd/odd.mp3"
"$melodane" "$odd" >"$work/odd.log" 2>&1 &
odd_pid=$!
pids+=("$odd_pid")
odd_name=$mpris.instance$odd_pid
three_windows() { [[ $(windows) -eq 3 ]]; }
eventually three_windows || fail "the folder named by bytes got no window: $(cat "$work/odd.log")"
eventually has_name "$odd_name" || fail "no $odd_name on the bus: $(cat "$work/odd.log")"
odd_status_is() {
    [[ $(gdbus call --session -d "$odd_name" -o "$path" -m org.freedesktop.DBus.Properties.Get \
        org.mpris.MediaPlayer2.Player PlaybackStatus) == "(<'$1'>,)" ]]
}
run 0 "$melodane" --play-stop "$odd"
eventually odd_status_is Playing || fail "--play-stop did not reach the copy of that folder"
run 0 "$melodane" --stop "$odd"
eventually odd_status_is Stopped || fail "--stop did not reach the copy of that folder"
run 0 "$melodane" "$odd"
[[ $(windows) -eq 3 ]] || fail "a second start of that folder left $(windows) windows"
kill -0 "$odd_pid" || fail "the first copy of that folder ended"
# Two folders whose names differ only in bytes that are no UTF-8 are two folders.
near=$work/$'\xff\xfd'
mkdir "$near"
run 3 "$melodane" --play-stop "$near"
odd_status_is Stopped || fail "a command for another folder reached the copy"
gdbus call --session -d "$odd_name" -o "$path" -m org.mpris.MediaPlayer2.Quit >/dev/null ||
    fail "Quit on $odd_name"
eventually ended "$odd_pid" || fail "the copy of that folder did not end after Quit"
pass "a folder named by bytes that are no UTF-8 has one copy, and its commands reach it"

# ---- Quit closes each copy's window; the program ends as when its window is closed.
for name in "$instance" "$mpris"; do
    gdbus call --session -d "$name" -o "$path" -m org.mpris.MediaPlayer2.Quit >/dev/null ||
        fail "Quit on $name"
done
eventually ended "$app_pid" || fail "the first copy did not end after Quit"
status=0
wait "$app_pid" || status=$?
[[ $status -eq 0 ]] || fail "the first copy ended with $status: $(cat "$work/app.log")"
eventually ended "$other_pid" || fail "the other copy did not end after Quit"
status=0
wait "$other_pid" || status=$?
[[ $status -eq 0 ]] || fail "the other copy ended with $status: $(cat "$work/other.log")"
has_name "$mpris" && fail "$mpris is still owned after the program ended"
pass "MPRIS Quit ends each copy with exit code 0, and its names are gone"
all_passed
