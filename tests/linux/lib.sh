# shellcheck shell=bash
# What the shell tests of tests/linux share; sourced, never run.
# A folder of their own ($work) and the processes they start in the background (add each to
# $pids): both are gone when the test ends, however it ends.
work=$(mktemp -d)
# The songs' analyses are kept in the test's folder, not the user's cache.
export XDG_CACHE_HOME=$work/cache
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Each check passes or ends the test; the last line counts them.
passed=0
fail() {
    echo "FAIL: $*" >&2
    echo "$passed passed, 1 failed"
    exit 1
}
pass() {
    echo "ok: $*"
    passed=$((passed + 1))
}
all_passed() { echo "$passed passed, 0 failed"; }

# Waits up to ~10 s for a command to succeed.
eventually() {
    local _
    for _ in $(seq 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# A private D-Bus session bus, exported in DBUS_SESSION_BUS_ADDRESS. No service folders:
# nothing on it is started on demand, not even a real portal or the caller's desktop services.
start_session_bus() {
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
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/address" \
        2>"$work/bus.err" &
    pids+=($!)
    local address
    read -r -t 20 address <"$work/address" || { echo "dbus-daemon did not start" >&2; exit 1; }
    export DBUS_SESSION_BUS_ADDRESS=$address
}

# A PulseAudio server of our own, whose only sink is a null sink named $1, on the socket in
# PULSE_RUNTIME_PATH; returns once it takes clients. Root runs it too (CI does): no --system,
# but a home of its own. A second start after the first one ended uses the same socket.
pulse_pid=
start_pulse() {  # sink
    HOME=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
        --use-pid-file=no \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
        --load="module-null-sink sink_name=$1" --log-target=stderr 2>>"$work/pulse.log" &
    pulse_pid=$!
    pids+=("$pulse_pid")
    eventually pactl info || fail "pulseaudio did not start: $(cat "$work/pulse.log")"
}

# A runtime folder of the test's own, and in it such a server whose default sink is the null
# sink $1, with a listener on its monitor.
start_private_sound() {  # sink
    export XDG_RUNTIME_DIR=$work/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
    export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
    start_pulse "$1"
    pactl set-default-sink "$1"
    listen_to "$1"
}
# An idle null sink renders two seconds of silence ahead, and the program ends a song once its
# last sample has played: a listener on the monitor keeps the latency short, as a sound card's.
listen_to() {  # sink
    parec -d "$1.monitor" --latency-msec=20 >/dev/null 2>&1 &
    pids+=($!)
}
short_latency() { pactl list sinks | awk '/Latency:/ { exit !($2 < 100000) }'; }

# The program in its folder $app, started in the background from elsewhere: its output goes on
# in $work/melodane.log, its process id in $melodane_pid.
start_melodane() {
    (cd / && exec "$app/melodane") >>"$work/melodane.log" 2>&1 &
    melodane_pid=$!
    pids+=("$melodane_pid")
}

# The RMS amplitude of the next $2 seconds of the null sink $1's monitor, kept in the file $3.
# The byte count ends parec, so that nothing it still buffers is lost.
record() {  # sink, seconds, file
    local bytes
    bytes=$(awk -v s="$2" 'BEGIN { printf "%d", s * 44100 * 2 }')
    timeout 20 parec -d "$1.monitor" --latency-msec=20 --raw --format=s16le --rate=44100 \
        --channels=1 2>>"$work/parec.log" | head -c "$bytes" >"$3" || true
    sox -t raw -r 44100 -e signed -b 16 -c 1 "$3" -n stat 2>&1 |
        awk '/RMS[ ]+amplitude/ {print $3}'
}
loud() { awk -v a="$1" 'BEGIN { exit !(a > 0.01) }'; }
# A recording of the null sink $1's monitor into the file $2 in the background, until
# stop_recording; returns once it records. Sizes in bytes: 44.1 kHz mono, 16 bits.
recorder=
start_recording() {  # sink, file [latency in ms]
    parec -d "$1.monitor" --latency-msec="${3:-20}" --raw --format=s16le --rate=44100 \
        --channels=1 >"$2" 2>>"$work/parec.log" &
    recorder=$!
    pids+=("$recorder")
    eventually recorded_at_least "$2" 4410 || fail "the recorder does not record"
}
stop_recording() {
    kill "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
}
recorded() { stat -c %s "$1"; }
recorded_at_least() { [[ $(recorded "$1") -ge $2 ]]; }
bytes_for() { awk -v s="$1" 'BEGIN { printf "%d", s * 88200 }'; }

# ---- the real window on X, through the x11 probe (its path in $probe)

# xdotool matches names without regard to case, and Qt 6.4's hidden client-leader window is
# named "melodane": the visible window whose title is exactly "Melodane".
main_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Melodane$' 2>/dev/null); do
        [[ $(xdotool getwindowname "$w") == Melodane ]] && echo "$w" && return 0
    done
    return 1
}

# The keys are held once no other client can grab them.
keys_held() {
    local status=0
    "$probe" grab || status=$?
    [[ $status -eq 1 ]]  # refused; 2 would be the probe itself failing
}

# Another client with a window of its own takes the focus; what it gets is in
# $work/probe.out, its window in $probe_window.
focus_probe_window() {
    "$probe" listen >"$work/probe.out" &
    pids+=($!)
    eventually grep -q '^window ' "$work/probe.out" || fail "probe window did not appear"
    probe_window=$(awk '/^window /{print $2; exit}' "$work/probe.out")
    eventually xdotool windowfocus --sync "$probe_window" || fail "cannot focus the probe window"
}
