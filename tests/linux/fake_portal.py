#!/usr/bin/env python3
"""A stand-in for the desktop portal's global shortcuts on a private session bus.

    fake_portal.py LOG

Owns org.freedesktop.portal.Desktop and answers Registry.Register, CreateSession,
BindShortcuts and Session.Close as xdg-desktop-portal does, each answer as a Response signal on the request's
path. Every call is appended to LOG as one JSON object per line. The tests drive it through
org.melodane.FakePortal at /org/melodane/FakePortal:
    Refuse(as ids)    the next BindShortcuts leaves these out, as a user who declines them
    Deny(b)           the next BindShortcuts answers 1 (the user cancelled)
    Press(s id)       Activated then Deactivated for every open session
    Activate(s id), Deactivate(s id)
    Log() -> s        LOG's text
"""
import json
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
CONTROL = "org.melodane.FakePortal"


def plain(value):
    """dbus-python values as JSON can hold them."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, (int, dbus.UInt32, dbus.UInt64, dbus.Int32, dbus.Int64)):
        return int(value)
    return str(value)


class Session(dbus.service.Object):
    def __init__(self, portal, path):
        super().__init__(portal.bus, path)
        self.portal = portal
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        self.portal.record({"call": "Close", "session": self.path})
        self.portal.sessions.pop(self.path, None)
        GLib.idle_add(self.remove_from_connection)


class Portal(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, PATH)
        self.bus = bus
        self.log = log
        self.sessions = {}
        self.registered = set()
        self.refused = set()
        self.deny = False

    def record(self, entry):
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def request_path(self, sender, options):
        token = str(options.get("handle_token", "t%d" % len(self.sessions)))
        return "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)

    def respond(self, path, code, results):
        def send():
            signal = dbus.lowlevel.SignalMessage(path, "org.freedesktop.portal.Request",
                                                 "Response")
            signal.append(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
            self.bus.send_message(signal)
            return False
        # After the method's reply, as the real portal answers.
        GLib.idle_add(send)

    @dbus.service.method("org.freedesktop.host.portal.Registry", in_signature="sa{sv}",
                         out_signature="", sender_keyword="sender")
    def Register(self, app_id, options, sender=None):
        self.record({"call": "Register", "sender": sender, "app_id": str(app_id)})
        if sender in self.registered:
            raise dbus.exceptions.DBusException("already registered",
                                                name="org.freedesktop.portal.Error.Failed")
        self.registered.add(sender)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss",
                         out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property",
                                            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        request = self.request_path(sender, options)
        token = str(options.get("session_handle_token", "s"))
        session = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
        self.sessions[session] = Session(self, session)
        self.record({"call": "CreateSession", "sender": sender, "session": session,
                     "options": plain(options)})
        self.respond(request, 0, {"session_handle": dbus.String(session)})
        return dbus.ObjectPath(request)

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        request = self.request_path(sender, options)
        self.record({"call": "BindShortcuts", "session": str(session),
                     "shortcuts": plain(shortcuts), "parent_window": str(parent)})
        if self.deny:
            self.deny = False
            self.respond(request, 1, {})
        else:
            given = dbus.Array(signature="(sa{sv})")
            for shortcut_id, properties in shortcuts:
                if str(shortcut_id) in self.refused:
                    continue
                trigger = str(properties.get("preferred_trigger", ""))
                given.append(dbus.Struct((shortcut_id, dbus.Dictionary(
                    {"description": properties.get("description", ""),
                     "trigger_description": dbus.String(trigger)}, signature="sv"))))
            self.refused = set()
            self.respond(request, 0, {"shortcuts": given})
        return dbus.ObjectPath(request)

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session, shortcut_id, timestamp, options):
        pass

    def emit(self, signal, shortcut_id):
        for session in list(self.sessions):
            signal(dbus.ObjectPath(session), shortcut_id, dbus.UInt64(0),
                   dbus.Dictionary({}, signature="sv"))


class Control(dbus.service.Object):
    def __init__(self, bus, portal):
        super().__init__(bus, "/org/melodane/FakePortal")
        self.portal = portal

    @dbus.service.method(CONTROL, in_signature="as", out_signature="")
    def Refuse(self, ids):
        self.portal.refused = {str(i) for i in ids}

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def Deny(self, deny):
        self.portal.deny = bool(deny)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Activate(self, shortcut_id):
        self.portal.emit(self.portal.Activated, shortcut_id)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Deactivate(self, shortcut_id):
        self.portal.emit(self.portal.Deactivated, shortcut_id)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Press(self, shortcut_id):
        self.Activate(shortcut_id)
        self.Deactivate(shortcut_id)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Log(self):
        try:
            with open(self.portal.log, encoding="utf-8") as log:
                return log.read()
        except FileNotFoundError:
            return ""


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, sys.argv[1])
    control = Control(bus, portal)
    # The name last: whoever sees it owned finds the objects there.
    name = dbus.service.BusName(PORTAL, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    bus.add_signal_receiver(lambda *_: loop.quit(), signal_name="Disconnected",
                            dbus_interface="org.freedesktop.DBus.Local")
    loop.run()
    del name, control


if __name__ == "__main__":
    main()
