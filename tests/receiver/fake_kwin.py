#!/usr/bin/env python3
"""A fake KWin scripting interface (org.kde.KWin, /Scripting) for the focus lookup's tests. It
records every call as one JSON line in the file named by its first argument, with what it found
of the script file (its mode, whether it names the callback). On start it runs the loaded script
the way it matters here: it calls the method the script calls, with the names given as the
further arguments; with the single further argument "silent" it never calls back."""
import json
import os
import re
import stat
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

CALL = re.compile(r"callDBus\('([^']*)', '([^']*)', '([^']*)', '([^']*)'")


class Scripting(dbus.service.Object):
    def __init__(self, bus, log_path, names):
        super().__init__(bus, "/Scripting")
        self.bus = bus
        self.log = open(log_path, "a", buffering=1, encoding="utf-8")
        self.names = names
        self.loaded = {}

    def record(self, method, **args):
        self.log.write(json.dumps(dict(method=method, **args)) + "\n")

    @dbus.service.method("org.kde.kwin.Scripting", in_signature="ss", out_signature="i")
    def loadScript(self, path, plugin):
        st = os.lstat(path)
        with open(path, encoding="utf-8") as f:
            self.loaded[str(plugin)] = (str(path), f.read())
        self.record("loadScript", plugin=str(plugin), mode=stat.S_IMODE(st.st_mode),
                    in_runtime_dir=os.path.dirname(str(path)) == os.environ.get("XDG_RUNTIME_DIR"))
        return len(self.loaded) - 1

    @dbus.service.method("org.kde.kwin.Scripting", in_signature="", out_signature="")
    def start(self):
        self.record("start")
        if self.names == ["silent"]:
            return
        for _, text in self.loaded.values():
            service, path, interface, method = CALL.search(text).groups()
            target = self.bus.get_object(service, path)
            GLib.idle_add(lambda: target.get_dbus_method(method, interface)(*self.names[:2], ignore_reply=True)
                          and False)

    @dbus.service.method("org.kde.kwin.Scripting", in_signature="s", out_signature="b")
    def unloadScript(self, plugin):
        path, _ = self.loaded.pop(str(plugin), (None, None))
        self.record("unloadScript", plugin=str(plugin))
        return path is not None


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    scripting = Scripting(bus, sys.argv[1], sys.argv[2:])  # noqa: F841 (kept for the life of the process)
    name = dbus.service.BusName("org.kde.KWin", bus)  # noqa: F841
    scripting.record("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
