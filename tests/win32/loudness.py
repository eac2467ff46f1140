#!/usr/bin/env python3
"""The loudness of a recording, as BS.1770 weighs it: a mono recording (44.1 kHz s16le) of what
both speakers played, from its first sound on, measured as heard from two speakers. Prints the
loudness in LUFS and the sample peak in dBFS. Ungated: the recordings are steady tones.
    loudness.py FILE.raw
"""
import array
import math
import sys

RATE = 44100


def k_weighting(rate):
    # The pre-filter (a high shelf) and the RLB high-pass, designed for the rate as BS.1770's
    # reference implementations do.
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (gain / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = ([(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
             [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    high_pass = ([1, -2, 1], [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    return shelf, high_pass


def filtered(samples, b, a):
    out = []
    x1 = x2 = y1 = y2 = 0.0
    for x in samples:
        y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def main():
    data = array.array("h")
    with open(sys.argv[1], "rb") as f:
        data.frombytes(f.read())
    start = next((i for i, s in enumerate(data) if abs(s) > 100), len(data))
    samples = [s / 32768.0 for s in data[start:]]
    if not samples:
        print("-200 -200")
        return 0
    shelf, high_pass = k_weighting(RATE)
    weighted = filtered(filtered(samples, *shelf), *high_pass)
    power = sum(y * y for y in weighted) / len(weighted)
    peak = max(abs(s) for s in samples)
    # Two speakers of the same signal: twice the power of one channel.
    lufs = -0.691 + 10 * math.log10(2 * power) if power > 0 else -200
    print(f"{lufs:.2f} {20 * math.log10(peak) if peak > 0 else -200:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
