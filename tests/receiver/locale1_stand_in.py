#!/usr/bin/env python3
"""A stand-in for systemd's org.freedesktop.locale1 on a private system bus: the one thing mutter
reads there is the keyboard layout (X11Layout), given as the first argument. Prints "ready" once
it holds the name."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.locale1"


class Locale(dbus.service.Object):
    def __init__(self, bus, layout):
        super().__init__(bus, "/org/freedesktop/locale1")
        self.layout = layout

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != NAME:
            return dbus.Dictionary({}, signature="sv")
        return dbus.Dictionary({"Locale": dbus.Array(["LANG=C.UTF-8"], signature="s"), "X11Layout": self.layout,
                                "X11Model": "pc105", "X11Variant": "", "X11Options": "", "VConsoleKeymap": "",
                                "VConsoleKeymapToggle": ""}, signature="sv")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    locale = Locale(bus, sys.argv[1])  # noqa: F841 (kept for the life of the process)
    name = dbus.service.BusName(NAME, bus)  # noqa: F841
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
