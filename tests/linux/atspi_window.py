#!/usr/bin/python3
"""What Melodane's main window shows, read from outside the process through AT-SPI.

The program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on a session bus that has an
accessibility bus (tests/linux/with-atspi.sh provides both). Needs Debian's python3 with
gir1.2-atspi-2.0 (GObject introspection of libatspi); another Python can run the command line
below as a child process.

In Python:

    window = MelodaneWindow.find(pid=1234)
    window.status()          # the status line, '就绪！'
    window.buttons()         # the four captions, left to right
    window.columns()         # [Column('名称', True), Column('路径', False), ...]
    window.rows()            # [('1 a.mp3', '/songs/1 a.mp3', '自动播放'), ...], hidden cells too
    window.selected_row()    # -1 when none
    wait_for(lambda: window.status().startswith('正在播放：'), 5)

From the shell (or another Python):

    atspi_window.py show --pid PID    # one JSON object: title, status, buttons, columns, ...
    atspi_window.py dialog --pid PID  # the folder dialog's title, buttons and labels as JSON
    atspi_window.py time --pid PID    # one status-line read, beside a bare D-Bus round trip
    atspi_window.py watch --pid PID [--seconds S]
        # a line "NS TEXT" for the status line at once and on every change, NS being
        # CLOCK_MONOTONIC in nanoseconds right after the read that saw it (the clock that
        # time.monotonic_ns() reads in every process of the machine)

Every read asks the program anew: nothing it shows is cached on this side, only the objects
found once (the status line is one D-Bus round trip, well under a millisecond).
"""
import argparse
import json
import os
import statistics
import sys
import time
from typing import Callable, List, NamedTuple, Optional, Tuple, TypeVar

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402  (the version must be chosen first)

T = TypeVar("T")

TITLE = "Melodane"


def wait_for(predicate: Callable[[], T], seconds: float, interval: float = 0.002) -> T:
    """The first true result of predicate(), asked every interval seconds; TimeoutError with
    the last result once seconds have passed. An AT-SPI error counts as a false result: the
    program may be starting or ending."""
    deadline = time.monotonic() + seconds
    last = None
    while True:
        try:
            last = predicate()
        except GLib.Error as error:
            last = error
        else:
            if last:
                return last
        if time.monotonic() >= deadline:
            raise TimeoutError(f"not within {seconds} s; last: {last!r}")
        time.sleep(interval)


class Column(NamedTuple):
    header: str
    visible: bool


def _children(accessible) -> list:
    return [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]


def _descendants(accessible, depth: int = 3):
    for child in _children(accessible):
        if child is None:
            continue
        yield child
        if depth > 1:
            yield from _descendants(child, depth - 1)


def _find_application(pid: Optional[int], app_name: Optional[str]):
    desktop = Atspi.get_desktop(0)
    # The desktop's list of applications is kept from the first read on; an application that
    # registered since is seen only after the list is read anew.
    desktop.clear_cache()
    for app in _children(desktop):
        if app is None:
            continue
        if pid is not None and app.get_process_id() != pid:
            continue
        if app_name is not None and app.get_name() != app_name:
            continue
        return app
    return None


class MelodaneWindow:
    """The main window of one running program, its controls found once."""

    def __init__(self, app, window):
        self.app = app
        self.window = window
        tree = label = None
        buttons = []
        for child in _descendants(window, depth=1):
            role = child.get_role()
            if role in (Atspi.Role.TREE, Atspi.Role.TREE_TABLE, Atspi.Role.TABLE):
                tree = child
            elif role == Atspi.Role.LABEL:
                label = child
            elif role == Atspi.Role.PUSH_BUTTON:
                buttons.append(child)
        if tree is None or label is None or len(buttons) != 4:
            raise LookupError(
                f"window without the song list, status line and 4 buttons: {self.describe()}"
            )
        self.tree = tree
        self.label = label
        # As the operator reads them: left to right.
        self._buttons = sorted(buttons, key=lambda b: _position(b))

    @classmethod
    def find(
        cls, pid: Optional[int] = None, app_name: Optional[str] = None, seconds: float = 10
    ) -> "MelodaneWindow":
        """The program's window titled Melodane, waited for up to seconds: the program
        registers on the bus and fills in its window while it starts."""
        if pid is None and app_name is None:
            raise ValueError("give pid or app_name")

        def ready():
            app = _find_application(pid, app_name)
            if app is None:
                return None
            # Nothing here may keep a copy of what the program shows.
            app.set_cache_mask(Atspi.Cache.NONE)
            for window in _children(app):
                if window is not None and window.get_name() == TITLE:
                    try:
                        return cls(app, window)
                    except LookupError:
                        return None
            return None

        return wait_for(ready, seconds, interval=0.05)

    def describe(self) -> str:
        return ", ".join(f"{c.get_role_name()} {c.get_name()!r}" for c in _children(self.window))

    def title(self) -> str:
        return self.window.get_name()

    def status(self) -> str:
        """The status line's whole text."""
        return self.label.get_name()

    def buttons(self) -> List[str]:
        return [b.get_name() for b in self._buttons]

    def _column_count(self) -> int:
        return Atspi.Table.get_n_columns(self.tree)

    def columns(self) -> List[Column]:
        """Headers in column order; a column of width 0 is there but not visible."""
        result = []
        for column in range(self._column_count()):
            header = Atspi.Table.get_column_header(self.tree, column)
            result.append(Column(header.get_name(), _width(header) > 0))
        return result

    def rows(self) -> List[Tuple[str, ...]]:
        """Every row's cells top to bottom, the hidden column's included."""
        columns = self._column_count()
        return [
            tuple(
                Atspi.Table.get_accessible_at(self.tree, row, column).get_name()
                for column in range(columns)
            )
            for row in range(Atspi.Table.get_n_rows(self.tree))
        ]

    def selected_row(self) -> int:
        selected = Atspi.Table.get_selected_rows(self.tree)
        return selected[0] if selected else -1

    def snapshot(self) -> dict:
        return {
            "title": self.title(),
            "status": self.status(),
            "buttons": self.buttons(),
            "columns": [c._asdict() for c in self.columns()],
            "rows": self.rows(),
            "selected_row": self.selected_row(),
        }


DISPLAY_TITLE = "Melodane — 大屏"


class DisplayWindow:
    """The large display of one running program: its texts top to bottom and its bar."""

    def __init__(self, window):
        self.window = window
        labels, bars = [], []
        for child in _descendants(window, depth=1):
            role = child.get_role()
            if role == Atspi.Role.LABEL:
                labels.append(child)
            elif role == Atspi.Role.PROGRESS_BAR:
                bars.append(child)
        if len(labels) != 4 or len(bars) != 1:
            raise LookupError(f"display without 4 texts and a bar: {_describe(window)}")
        self.song, self.time_left, self.next, self.chain = sorted(labels, key=_position)
        self.bar = bars[0]

    @classmethod
    def find(cls, app, seconds: float = 5) -> "DisplayWindow":
        """The display of the application `app` (MelodaneWindow.app), once it is open."""

        def ready():
            for window in _children(app):
                if window is not None and window.get_name() == DISPLAY_TITLE:
                    try:
                        return cls(window)
                    except LookupError:
                        return None
            return None

        return wait_for(ready, seconds, interval=0.05)

    def is_showing(self) -> bool:
        return self.window.get_state_set().contains(Atspi.StateType.SHOWING)

    def texts(self) -> Tuple[str, str, str, str]:
        """The song (or the status), the time left, the next song and the chain's time."""
        return (self.song.get_name(), self.time_left.get_name(), self.next.get_name(),
                self.chain.get_name())

    def progress(self) -> Tuple[float, float]:
        """The bar's value and maximum."""
        return (Atspi.Value.get_current_value(self.bar), Atspi.Value.get_maximum_value(self.bar))

    def extents(self):
        return _extents(self.window)

    def snapshot(self) -> dict:
        return {"texts": self.texts(), "progress": self.progress()}


FOLDER_DIALOG_TITLE = "选择歌曲文件夹"


class FolderDialog:
    """The folder dialog an installed program opens at start: Qt's own dialog, whose texts
    but the title are Qt's."""

    def __init__(self, window):
        self.window = window

    @classmethod
    def find(cls, pid: int, seconds: float = 10) -> "FolderDialog":
        def ready():
            app = _find_application(pid, None)
            if app is None:
                return None
            app.set_cache_mask(Atspi.Cache.NONE)
            for window in _children(app):
                if window is not None and window.get_name() == FOLDER_DIALOG_TITLE:
                    dialog = cls(window)
                    # Its buttons come in once the dialog is laid out.
                    return dialog if dialog.buttons() else None
            return None

        return wait_for(ready, seconds, interval=0.05)

    def _named(self, roles) -> List[str]:
        found = [c for c in _descendants(self.window, depth=8) if c.get_role() in roles]
        return [c.get_name() for c in sorted(found, key=_position) if c.get_name()]

    def buttons(self) -> List[str]:
        """The push buttons' texts (the dialog's own and the tool bar's), top to bottom."""
        return self._named((Atspi.Role.PUSH_BUTTON,))

    def labels(self) -> List[str]:
        return self._named((Atspi.Role.LABEL,))

    def snapshot(self) -> dict:
        return {"title": self.window.get_name(), "buttons": self.buttons(),
                "labels": self.labels()}


def _describe(accessible) -> str:
    return ", ".join(f"{c.get_role_name()} {c.get_name()!r}" for c in _children(accessible))


def _extents(accessible):
    try:
        return accessible.get_extents(Atspi.CoordType.SCREEN)
    except GLib.Error:
        return None  # no geometry: a hidden header offers none


def _position(accessible) -> Tuple[int, int]:
    e = _extents(accessible)
    return (e.y, e.x) if e else (0, 0)


def _width(accessible) -> int:
    e = _extents(accessible)
    return e.width if e else 0


def _accessibility_bus() -> Gio.DBusConnection:
    """A connection of our own to the bus that libatspi finds."""
    address = os.environ.get("AT_SPI_BUS_ADDRESS")
    if not address:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 2000,
                                  None)
        address = reply.unpack()[0]
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def read_times_ms(window: MelodaneWindow, runs: int = 500) -> Tuple[List[float], List[float]]:
    """Sorted times of one status-line read, and of a D-Bus ping of the same program on the
    same bus: the round trip that any read costs at least (its bus library answers it without
    the window's thread)."""
    bus = _accessibility_bus()
    name, path = window.label.app.bus_name, window.label.path

    def ping():
        bus.call_sync(name, path, "org.freedesktop.DBus.Peer", "Ping", None, None,
                      Gio.DBusCallFlags.NONE, 2000, None)

    def timed(read):
        results = []
        for _ in range(runs):
            start = time.perf_counter()
            read()
            results.append((time.perf_counter() - start) * 1000)
        return sorted(results)

    # Side by side, alternating halves, so that a busy moment of the machine hits both.
    status, pings = [], []
    for _ in range(2):
        status += timed(window.status)
        pings += timed(ping)
    return sorted(status), sorted(pings)


def describe_read_times(window: MelodaneWindow, runs: int = 500) -> str:
    status, pings = read_times_ms(window, runs)
    return (f"status-line read: min {status[0]:.3f} ms, median {statistics.median(status):.3f} "
            f"ms; D-Bus ping of the program: min {pings[0]:.3f} ms, median "
            f"{statistics.median(pings):.3f} ms; ratio of medians "
            f"{statistics.median(status) / statistics.median(pings):.2f} ({len(status)} each)")


def watch(window: MelodaneWindow, seconds: Optional[float], interval: float) -> None:
    deadline = None if seconds is None else time.monotonic() + seconds
    last = None
    while deadline is None or time.monotonic() < deadline:
        try:
            text = window.status()
        except GLib.Error:
            return  # the program has ended
        now = time.monotonic_ns()
        if text != last:
            print(now, text, flush=True)
            last = text
        time.sleep(interval)


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("command", choices=["show", "dialog", "time", "watch"])
    parser.add_argument("--pid", type=int)
    parser.add_argument("--app-name")
    parser.add_argument("--find-seconds", type=float, default=10)
    parser.add_argument("--seconds", type=float, help="watch: end after this long")
    parser.add_argument("--interval", type=float, default=0.002, help="watch: between reads")
    args = parser.parse_args(argv)
    if args.pid is None and args.app_name is None:
        parser.error("give --pid or --app-name")
    if args.command == "dialog":
        if args.pid is None:
            parser.error("dialog: give --pid")
        try:
            dialog = FolderDialog.find(args.pid, args.find_seconds)
        except TimeoutError as error:
            print(f"no folder dialog on the accessibility bus: {error}", file=sys.stderr)
            return 1
        print(json.dumps(dialog.snapshot(), ensure_ascii=False))
        return 0
    try:
        window = MelodaneWindow.find(args.pid, args.app_name, args.find_seconds)
    except TimeoutError as error:
        print(f"no Melodane window on the accessibility bus: {error}", file=sys.stderr)
        return 1
    if args.command == "show":
        print(json.dumps(window.snapshot(), ensure_ascii=False))
    elif args.command == "time":
        print(describe_read_times(window))
    else:
        watch(window, args.seconds, args.interval)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
