#!/usr/bin/env python3
"""A fake desktop's RemoteDesktop portal backend (org.freedesktop.impl.portal.RemoteDesktop), the
part that a desktop such as GNOME implements and that xdg-desktop-portal calls. It records every
call as one JSON line in the file named by its first argument and answers Start with the second
argument: "allow" or "refuse" (the user pressing Cancel in the consent dialog)."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.impl.portal.desktop.fake"
IMPL = "org.freedesktop.impl.portal.RemoteDesktop"
SESSION = "org.freedesktop.impl.portal.Session"
KEYBOARD = 1


class Session(dbus.service.Object):
    def __init__(self, bus, path, record):
        super().__init__(bus, path)
        self.record = record

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.record("Close")
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="")
    def Closed(self):
        pass


class RemoteDesktop(dbus.service.Object):
    def __init__(self, bus, log_path, answer):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.log = open(log_path, "a", buffering=1, encoding="utf-8")
        self.answer = answer
        self.sessions = {}

    def record(self, method, **args):
        self.log.write(json.dumps(dict(method=method, **args)) + "\n")

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.record("CreateSession")
        self.sessions[str(session_handle)] = Session(self.bus, session_handle, self.record)
        return dbus.UInt32(0), dbus.Dictionary({"session_id": "fake"}, signature="sv")

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectDevices(self, handle, session_handle, app_id, options):
        self.record("SelectDevices", types=int(options.get("types", 0)),
                    persist_mode=int(options["persist_mode"]) if "persist_mode" in options else None)
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(IMPL, in_signature="oossa{sv}", out_signature="ua{sv}")
    def Start(self, handle, session_handle, app_id, parent_window, options):
        self.record("Start", answer=self.answer)
        if self.answer != "allow":
            return dbus.UInt32(1), dbus.Dictionary({}, signature="sv")
        return dbus.UInt32(0), dbus.Dictionary({"devices": dbus.UInt32(KEYBOARD)}, signature="sv")

    @dbus.service.method(IMPL, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session_handle, options, keysym, state):
        self.record("NotifyKeyboardKeysym", keysym=int(keysym), state=int(state))

    @dbus.service.method(IMPL, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeycode(self, session_handle, options, keycode, state):
        self.record("NotifyKeyboardKeycode", keycode=int(keycode), state=int(state))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != IMPL:
            return dbus.Dictionary({}, signature="sv")
        return dbus.Dictionary({"AvailableDeviceTypes": dbus.UInt32(KEYBOARD), "version": dbus.UInt32(1)},
                               signature="sv")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = RemoteDesktop(bus, sys.argv[1], sys.argv[2])
    name = dbus.service.BusName(BUS_NAME, bus)  # noqa: F841 (kept for the life of the process)
    portal.record("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
