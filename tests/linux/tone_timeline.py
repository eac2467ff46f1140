#!/usr/bin/python3
"""The song of tones as heard, against the countdown as shown.

The song is TONES tones of 2 s each, the first at BASE Hz and each next STEP Hz higher. The
recordings (raw s16le mono 44.1 kHz, each with the CLOCK_MONOTONIC nanoseconds of its first
sample) are read in 50 ms windows; each window is a tone, by its count of zero crossings, or
silence. Where a tone meets the next, the song's position is known (2 s a tone); from there it
runs with the recording while that tone sounds, and stands still in silence.

The countdown comes as the lines "NS TEXT" of atspi_window.py watch (or any such log): the
seconds after the last ':' of TEXT, the song's LENGTH less them being the second it counts.

    tone_timeline.py --length 14 --tones 7 --base 300 --step 150 \
        --countdown watch.log REC1 NS1 [REC2 NS2 ...]

Prints the heard tones ("tone K from A s to B s, heard C s") and the countdown's worst distance
to the sound; exits 1 when the countdown strays more than --within seconds from the sound, or
the last tone is not heard whole (--last-heard seconds of it at least).
"""
import argparse
import re
import struct
import sys

RATE = 44100
WINDOW = RATE // 20  # 50 ms


def windows(path):
    """The tone of each 50 ms window: its Hz by the zero crossings, 0 for silence."""
    with open(path, "rb") as f:
        data = f.read()
    n = len(data) // 2
    samples = struct.unpack("<%dh" % n, data[: n * 2])
    out = []
    for at in range(0, n - WINDOW + 1, WINDOW):
        w = samples[at : at + WINDOW]
        if max(abs(s) for s in w) < 1000:
            out.append(0.0)
            continue
        crossings = sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0))
        out.append(crossings * 10.0)  # two crossings a period, 20 windows a second
    return out


def tone_of(hz, base, step, tones):
    if hz == 0:
        return None
    k = round((hz - base) / step)
    return k if 0 <= k < tones and abs(hz - (base + k * step)) < step / 3 else None


def runs(path, start_ns, base, step, tones):
    """(tone, first ns, last ns) for each run of windows of one tone; None for silence."""
    result = []
    for i, hz in enumerate(windows(path)):
        k = tone_of(hz, base, step, tones)
        t = start_ns + i * 50_000_000
        if result and result[-1][0] == k:
            result[-1][2] = t + 50_000_000
        else:
            result.append([k, t, t + 50_000_000])
    return result


def timeline(all_runs):
    """(ns, song seconds, first ns, last ns) for each run of a tone that meets the next or the
    one before: there the position is known; within the run it follows the recording. A window
    or two where one tone turns into the next is neither."""
    points = []
    for rs in all_runs:
        tones = [r for r in rs if r[0] is not None and r[2] - r[1] >= 100_000_000]
        for i, (k, t0, t1) in enumerate(tones):
            before = tones[i - 1] if i > 0 else None
            after = tones[i + 1] if i + 1 < len(tones) else None
            if before and before[0] == k - 1 and t0 - before[2] <= 100_000_000:
                points.append(((before[2] + t0) // 2, 2.0 * k, before[2], t1))
            elif after and after[0] == k + 1 and after[1] - t1 <= 100_000_000:
                points.append(((t1 + after[1]) // 2, 2.0 * k + 2, t0, after[1]))
    return points


def position_at(points, ns):
    """The sound's position at ns, from the run that covers it; None where unknown."""
    for anchor_ns, anchor_s, t0, t1 in points:
        if t0 <= ns <= t1:
            return anchor_s + (ns - anchor_ns) / 1e9
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--length", type=int, required=True)
    ap.add_argument("--tones", type=int, required=True)
    ap.add_argument("--base", type=float, required=True)
    ap.add_argument("--step", type=float, required=True)
    ap.add_argument("--countdown", required=True)
    ap.add_argument("--within", type=float, default=1.0)
    ap.add_argument("--last-heard", type=float, default=1.9)
    ap.add_argument("recordings", nargs="+")
    a = ap.parse_args()
    pairs = list(zip(a.recordings[0::2], (int(x) for x in a.recordings[1::2])))
    all_runs = [runs(p, ns, a.base, a.step, a.tones) for p, ns in pairs]
    heard = {}
    for rs in all_runs:
        for k, t0, t1 in rs:
            if k is not None and t1 - t0 >= 100_000_000:
                print("tone %d from %.2f s to %.2f s" % (k + 1, t0 / 1e9, t1 / 1e9))
                heard[k] = heard.get(k, 0) + (t1 - t0) / 1e9
    print("heard: " + ", ".join("tone %d %.2f s" % (k + 1, s) for k, s in sorted(heard.items())))
    points = timeline(all_runs)
    shown = []
    with open(a.countdown, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"(\d+) .*:(\d\d)\s*$", line)
            if m:
                shown.append((int(m.group(1)), a.length - int(m.group(2))))
    worst = (0.0, None)
    for i, (ns, counted) in enumerate(shown):
        until = shown[i + 1][0] if i + 1 < len(shown) else ns
        t = ns
        while True:
            pos = position_at(points, t)
            # The countdown shows whole seconds: counting second `counted` is right for a
            # sound anywhere in it.
            if pos is not None:
                off = counted - pos if pos < counted else max(0.0, pos - (counted + 1))
                if off > worst[0]:
                    worst = (off, "at %.2f s the countdown counted second %d, the sound was at "
                             "%.2f s" % (t / 1e9, counted, pos))
            if t >= until:
                break
            t = min(until, t + 100_000_000)
    print("countdown: at most %.2f s from the sound%s" % (worst[0], "" if worst[1] is None
                                                          else " (" + worst[1] + ")"))
    ok = True
    if worst[0] > a.within:
        print("FAIL: the countdown strays from the sound")
        ok = False
    if heard.get(a.tones - 1, 0) < a.last_heard:
        print("FAIL: the last tone was heard %.2f s" % heard.get(a.tones - 1, 0))
        ok = False
    if not any(position_at(points, ns) is not None for ns, _ in shown):
        print("FAIL: no countdown while the sound was heard")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
