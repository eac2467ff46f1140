#!/usr/bin/python3
"""The real window's texts as an operator sees them, read through AT-SPI while the arrow keys
drive the program from another client: atspi_test.sh prepares the folder, starts the program
and focuses that client first.

  atspi_test.py PID FOLDER

FOLDER holds 1 tone.mp3 (3 whole seconds), 2 vbr.mp3 (4, marked manual) and 10 last.mp3 (3).
Prints a line "ok: ..." per check; on the first failure "FAIL: ..." and exit code 1.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_window import MelodaneWindow, describe_read_times, wait_for  # noqa: E402

PLAYING = "正在播放："
STOPPED = "状态:停止"
AUTO, MANUAL = "自动播放", "手动播放"
FIRST_CAPTIONS = ["播放(→)", "暂停(←)", "下一首(↓)", "上一首(↑)"]


def fail(message):
    print(f"FAIL: {message}", flush=True)
    sys.exit(1)


def ok(message):
    print(f"ok: {message}", flush=True)


def expect(predicate, seconds, what):
    """The first true result of predicate within seconds, or the test fails with what and
    what the window shows then."""
    try:
        return wait_for(predicate, seconds)
    except TimeoutError:
        fail(f"{what} not within {seconds} s; the window shows {window.snapshot()}")


def press(key):
    subprocess.run(["xdotool", "key", key], check=True)


def now_playing(name, minutes, seconds):
    return f"{PLAYING}{name}   {minutes:02d}:{seconds:02d}"


window = None


def main(pid, folder):
    global window
    try:
        window = MelodaneWindow.find(pid=pid, seconds=10)
    except TimeoutError as error:
        fail(f"no window on the accessibility bus: {error}")
    if window.title() != "Melodane":
        fail(f"title {window.title()!r}")

    names = ["1 tone.mp3", "2 vbr.mp3", "10 last.mp3"]
    shown = [(name, os.path.join(folder, name), mode) for name, mode in
             zip(names, [AUTO, MANUAL, AUTO])]
    # The modes are loaded after the scan; the window may show the rows a moment before.
    expect(lambda: window.rows() == shown and window.status() == "就绪！", 5,
           "the rows with their modes and 就绪！")
    ok("rows in natural order with their modes, the path in its own column; status 就绪！")

    columns = window.columns()
    if [(c.header, c.visible) for c in columns] != [("名称", True), ("路径", False),
                                                    ("状态", True)]:
        fail(f"columns {columns}")
    ok("columns 名称 and 状态 shown, 路径 hidden")

    if window.buttons() != FIRST_CAPTIONS or window.selected_row() != -1:
        fail(f"buttons {window.buttons()}, selected row {window.selected_row()}")
    ok("the four captions with their key hints, no row selected")

    # Right with no row selected plays the first row.
    press("Right")
    first = now_playing(names[0], 0, 3)
    started = expect(lambda: window.status() == first and time.monotonic(), 3,
                     "the first song playing after Right")
    if window.buttons()[0] != "停止" or window.selected_row() != 0:
        fail(f"playing: buttons {window.buttons()}, selected row {window.selected_row()}")
    ok(f"Right: {first!r}, the button reads 停止, row 0 selected")

    counted = expect(lambda: window.status() == now_playing(names[0], 0, 2) and time.monotonic(),
                     3, "the countdown at 00:02")
    ok(f"the countdown shows 00:02 {1000 * (counted - started):.0f} ms after 00:03")

    press("Right")
    expect(lambda: window.status() == STOPPED, 3, "stopped after Right again")
    if window.buttons()[0] != "播放" or window.selected_row() != 0:
        fail(f"stopped: buttons {window.buttons()}, selected row {window.selected_row()}")
    ok(f"Right again: {STOPPED!r}, the button reads 播放, row 0 still selected")

    # The first song to its end: the next row is manual, so playback stops there, selected.
    press("Right")
    expect(lambda: window.status() == first, 3, "the first song playing again")
    expect(lambda: window.status() == STOPPED and window.selected_row() == 1, 6,
           "stopped at the end of the first song, the manual row selected")
    if window.buttons()[0] != "播放":
        fail(f"end of song: buttons {window.buttons()}")
    ok("at the end before a manual row: stopped, the button reads 播放, that row selected")

    # That row played to its end hands over by itself to the automatic row after it, which
    # ends as the last row: stopped, and still selected.
    press("Right")
    expect(lambda: window.status() == now_playing(names[1], 0, 4), 3, "the second song playing")
    handed_over = expect(lambda: window.status() == now_playing(names[2], 0, 3) and
                         time.monotonic(), 7, "the third song playing after the second")
    if window.selected_row() != 2 or window.buttons()[0] != "停止":
        fail(f"hand-over: buttons {window.buttons()}, selected row {window.selected_row()}")
    ok("at the end before an automatic row: that row plays, selected")

    # An operator stopping the song that started by itself, at a human reaction time: the
    # double-press guard is for the play/stop's own start only.
    time.sleep(max(0.0, handed_over + 0.3 - time.monotonic()))
    press("Right")
    pressed = time.monotonic()
    # Well before the song's own end, which would show the same.
    expect(lambda: window.status() == STOPPED, 1.5, "stopped by Right 300 ms after the hand-over")
    if window.buttons()[0] != "播放" or window.selected_row() != 2:
        fail(f"stopped: buttons {window.buttons()}, selected row {window.selected_row()}")
    ok(f"Right {1000 * (pressed - handed_over):.0f} ms after the automatic start stops it")

    press("Right")
    expect(lambda: window.status() == now_playing(names[2], 0, 3), 3, "the third song again")
    expect(lambda: window.status() == STOPPED, 6, "stopped at the end of the last row")
    if window.selected_row() != 2 or window.buttons()[0] != "播放":
        fail(f"last row: buttons {window.buttons()}, selected row {window.selected_row()}")
    ok("at the end of the last row: stopped, the button reads 播放, the last row selected")

    print(describe_read_times(window), flush=True)


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
