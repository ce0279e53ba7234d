#!/usr/bin/env python3
"""Prints the resource name and class of KWin's active window, one per line, as a test sees
which window has the focus on KDE: KWin runs a script of ours through its scripting interface,
which calls back into an object that this process exports."""
import os
import tempfile

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.quenderlin.test.ActiveWindow"


class Report(dbus.service.Object):
    def __init__(self, bus, loop):
        super().__init__(bus, "/ActiveWindow")
        self.loop = loop
        self.names = None

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="")
    def Report(self, name, klass):
        self.names = (str(name), str(klass))
        self.loop.quit()


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    report = Report(bus, loop)
    fd, script = tempfile.mkstemp(suffix=".js")
    os.fchmod(fd, 0o644)  # KWin reads it
    with os.fdopen(fd, "w") as f:
        f.write("const w = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;\n"
                "callDBus('%s', '/ActiveWindow', '%s', 'Report', w ? String(w.resourceName) : '', "
                "w ? String(w.resourceClass) : '');\n" % (bus.get_unique_name(), INTERFACE))
    scripting = dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting"), "org.kde.kwin.Scripting")
    plugin = "test-active-window-%d" % os.getpid()
    try:
        scripting.loadScript(script, plugin, signature="ss")
        scripting.start()
        GLib.timeout_add(5000, loop.quit)
        loop.run()
        scripting.unloadScript(plugin)
    finally:
        os.unlink(script)
    if report.names:
        print("\n".join(report.names))


if __name__ == "__main__":
    main()
