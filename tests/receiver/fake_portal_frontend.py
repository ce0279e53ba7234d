#!/usr/bin/env python3
"""A fake desktop portal (org.freedesktop.portal.Desktop) whose RemoteDesktop interface is of
version 2, the first that can restore a session without asking. The xdg-desktop-portal of
Debian 12 is of version 1, so the restore path is tested against this stand-in for the whole
portal. It records every call as one JSON line in the file named by its first argument; Start
"asks the user" (recorded as "asked": true, answered with the second argument, "allow" or
"refuse") unless SelectDevices brought a restore token that it handed out and that was not used
since: a token is good for one start, and each start with persistence hands out a new one. The
tokens it handed out are kept in the file named by the third argument, so that a test can make
one stale. With a fourth argument "strict" it fails SelectDevices for a token it does not know
instead of asking."""
import json
import sys
import uuid

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
REMOTE_DESKTOP = "org.freedesktop.portal.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
KEYBOARD = 1


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, log_path, answer, tokens_path, strict):
        super().__init__(bus, PATH)
        self.strict = strict
        self.bus = bus
        self.log = open(log_path, "a", buffering=1, encoding="utf-8")
        self.answer = answer
        self.tokens_path = tokens_path
        self.sessions = {}

    def record(self, method, **args):
        self.log.write(json.dumps(dict(method=method, **args)) + "\n")

    def tokens(self):
        try:
            with open(self.tokens_path, encoding="utf-8") as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def set_tokens(self, tokens):
        with open(self.tokens_path, "w", encoding="utf-8") as f:
            f.write("".join(t + "\n" for t in tokens))

    def respond(self, sender, options, code, results):
        """Answers through a request object at the path the caller knows beforehand, once the
        method has returned its handle."""
        path = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), options["handle_token"])
        request = Request(self.bus, path)

        def send():
            request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False
        GLib.timeout_add(10, send)
        return dbus.ObjectPath(path)

    @dbus.service.method(REMOTE_DESKTOP, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        session = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"), options["session_handle_token"])
        self.sessions[session] = {}
        self.record("CreateSession")
        return self.respond(sender, options, 0, {"session_handle": session})

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender=None):
        state = self.sessions[str(session)]
        state["persist_mode"] = int(options.get("persist_mode", 0))
        state["restore_token"] = str(options["restore_token"]) if "restore_token" in options else None
        self.record("SelectDevices", types=int(options.get("types", 0)), persist_mode=state["persist_mode"],
                    restore_token=state["restore_token"])
        refused = self.strict and state["restore_token"] not in (None, *self.tokens())
        return self.respond(sender, options, 2 if refused else 0, {})

    @dbus.service.method(REMOTE_DESKTOP, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent_window, options, sender=None):
        state = self.sessions[str(session)]
        tokens = self.tokens()
        restored = state["restore_token"] in tokens
        if restored:
            tokens.remove(state["restore_token"])  # used up
        self.record("Start", asked=not restored)
        results = {"devices": dbus.UInt32(KEYBOARD)}
        if not restored and self.answer != "allow":
            self.set_tokens(tokens)
            return self.respond(sender, options, 1, {})
        if state["persist_mode"] == 2:
            token = str(uuid.uuid4())
            tokens.append(token)
            results["persist_mode"] = dbus.UInt32(2)
            results["restore_token"] = token
        self.set_tokens(tokens)
        state["started"] = True
        return self.respond(sender, options, 0, results)

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session, options, keysym, state):
        if not self.sessions.get(str(session), {}).get("started"):
            raise dbus.exceptions.DBusException("not a started session", name="org.freedesktop.DBus.Error.AccessDenied")
        self.record("NotifyKeyboardKeysym", keysym=int(keysym), state=int(state))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != REMOTE_DESKTOP:
            return dbus.Dictionary({}, signature="sv")
        return dbus.Dictionary({"AvailableDeviceTypes": dbus.UInt32(KEYBOARD), "version": dbus.UInt32(2)},
                               signature="sv")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:] == ["strict"])
    name = dbus.service.BusName(BUS_NAME, bus)  # noqa: F841 (kept for the life of the process)
    portal.record("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
