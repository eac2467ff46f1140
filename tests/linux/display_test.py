#!/usr/bin/python3
"""The large display's texts read through AT-SPI while a chain plays: display_test.sh prepares
the folder and starts the program.

  display_test.py PID MAIN_WINDOW PROBE_WINDOW

The folder holds 1 tone.mp3 (3 s), 2 vbr.mp3 (4 s), 3 short.mp3 (1 s), all automatic, and
4 tone.mp3 (3 s), manual. Prints "ok: ..." per check; on the first failure "FAIL: ..." and
exit code 1.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_window import DisplayWindow, MelodaneWindow, wait_for  # noqa: E402

STOPPED = "状态:停止"
window = display = None


def fail(message):
    print(f"FAIL: {message}", flush=True)
    sys.exit(1)


def ok(message):
    print(f"ok: {message}", flush=True)


def expect(predicate, seconds, what):
    try:
        return wait_for(predicate, seconds)
    except TimeoutError:
        shown = display.snapshot() if display else None
        fail(f"{what} not within {seconds} s; main {window.status()!r}, display {shown}")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True,
                          text=True).stdout.strip()


def focused():
    return int(xdotool("getwindowfocus"))


def open_display(main_window):
    """Right-clicked below the rows, the menu's item 大屏显示 opens the display. Qt leaves
    pop-up menus out of the application's accessible children, so the item is reached by the
    keyboard from the menu's end (Shift+Tab), where it stands third (before 演出检查 and 设置…);
    should items be added, the others near the end are tried too."""
    for from_end in (3, 1, 2, 4, 5):
        xdotool("mousemove", "--window", str(main_window), "100", "300", "click", "3")
        # The menu takes the keyboard once it is mapped: a visible window of the program's
        # class name, as the main window's title is Melodane.
        expect(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                       "^melodane$"], capture_output=True).returncode == 0,
               3, "the menu")
        xdotool("key", *["shift+Tab"] * from_end, "Return")
        try:
            return DisplayWindow.find(window.app, seconds=2)
        except TimeoutError:
            xdotool("key", "Escape")  # another item's dialog, if it opened one
    fail("no display after 大屏显示")


def main(pid, main_window, probe_window):
    global window, display
    window = MelodaneWindow.find(pid=pid, seconds=10)
    expect(lambda: window.status() == "就绪！", 5, "就绪！")

    display = open_display(main_window)
    expect(lambda: display.texts() == (STOPPED, "00:00", "下一首：1 tone.mp3（手动）",
                                       "连播剩余：00:00"), 3, "the stopped display")
    ok(f"大屏显示 opens the display: {display.texts()}")
    if focused() != main_window:
        fail(f"the display took the focus: window {focused()} has it")
    ok("opening it left the focus where it was")
    e = display.extents()
    if e.height < 200 or e.width < 300:
        fail(f"the display is small: {e.width}x{e.height}")
    time_left = display.time_left.get_extents(0)
    if time_left.height * 3 < e.height - 3:
        fail(f"the time left is {time_left.height} of {e.height} pixels high")
    ok(f"the time left takes {time_left.height} of the display's {e.height} pixels")

    # Another client has the focus; Right plays row 0 and the chain runs.
    xdotool("windowfocus", "--sync", str(probe_window))
    xdotool("key", "Right")
    # Every change of the display from the song's start until the main window says the third
    # song's sound has ended (its end comes with the last sample played). Read from the key on,
    # so that a slow reader on a loaded machine misses no state that stands for a second.
    changes = []
    last = None
    deadline = time.monotonic() + 20
    stopped_at = None
    while time.monotonic() < deadline:
        texts = display.texts()
        now = time.monotonic()
        if texts != last and (changes or texts[0] != STOPPED):
            changes.append((now, texts))
            last = texts
        if changes and window.status() == STOPPED:
            stopped_at = time.monotonic()
            break
        time.sleep(0.002)
    if stopped_at is None:
        fail(f"the chain did not end; changes {[t for _, t in changes]}")
    # A state that stood less than 30 ms is a song's estimated length that its walk set right
    # at once after the hand-over: not what the operator sees. "—" while the lengths ahead are
    # still being read.
    stood = [(at, texts) for (at, texts), (then, _) in zip(changes, changes[1:] + [(now, None)])
             if then - at >= 0.03 and texts[3] != "连播剩余：—"]
    first = ("1 tone.mp3", "00:03", "下一首：2 vbr.mp3（自动）", "连播剩余：00:08")
    if not stood or stood[0][1] != first:
        fail(f"Right showed {stood[0][1] if stood else None}, not the chain of 3 + 4 + 1 s")
    ok(f"Right: {stood[0][1]}")
    chains = []
    for at, texts in stood:
        if not chains or chains[-1][1] != texts[3]:
            chains.append((at, texts[3]))
    expected = [f"连播剩余：00:0{n}" for n in range(8, -1, -1)]
    if [c for _, c in chains] != expected:
        fail(f"the chain's time went {[c for _, c in chains]}")
    ok("the chain's time counted 00:08 down to 00:00, one second at a time")
    zero_at = next(at for at, c in chains if c.endswith("00:00"))
    zero_texts = next(t for at, t in stood if t[3].endswith("00:00"))
    if zero_texts[0] != "3 short.mp3" and zero_texts[0] != STOPPED:
        fail(f"00:00 came during {zero_texts[0]!r}")
    if abs(stopped_at - zero_at) > 1.0:
        fail(f"00:00 came {stopped_at - zero_at:.3f} s before the sound ended")
    ok(f"00:00 as the third song ended, {1000 * (stopped_at - zero_at):.0f} ms before its "
       "sound's end")
    songs = []
    for _, texts in changes:
        if not songs or songs[-1] != texts[0]:
            songs.append(texts[0])
    if songs[:3] != ["1 tone.mp3", "2 vbr.mp3", "3 short.mp3"]:
        fail(f"the songs went {songs}")
    nexts = [t[2] for _, t in changes if t[0] == "3 short.mp3"]
    if not nexts or set(nexts) != {"下一首：4 tone.mp3（手动）"}:
        fail(f"during the third song the next read {nexts}")
    ok("the display followed the songs, the third naming 4 tone.mp3 as manual")

    expect(lambda: display.texts() == (STOPPED, "00:00", "下一首：4 tone.mp3（手动）",
                                       "连播剩余：00:00"), 2, "the stopped display at the end")
    ok(f"after the chain: {display.texts()}")
    if focused() != probe_window:
        fail(f"the focus moved to window {focused()} while the display changed")
    ok("the other client kept the focus while the display changed")


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]))
