#!/usr/bin/env python3
"""Answers the consent dialogs of GNOME's remote desktop portal as a user at the keyboard would.
It watches the session bus for the portal's Start call to its GNOME backend (the dialog opens
then), waits for the dialog to take the focus and sends keys through mutter's own remote desktop
interface (org.gnome.Mutter.RemoteDesktop): with "allow", Tab and Space turn on "Allow remote
interaction" and Alt+S shares; with "refuse", Escape cancels. Prints "ready" once it watches and
"answered" after each dialog."""
import subprocess
import sys
import time

import dbus

MUTTER = "org.gnome.Mutter.RemoteDesktop"
TAB, SPACE, ALT, S, ESCAPE, SHIFT = 0xFF09, 0x20, 0xFFE9, 0x73, 0xFF1B, 0xFFE1
DIALOG_SHOWN = 1.5  # seconds from the Start call until the dialog has the focus


def mutter_keyboard():
    bus = dbus.SessionBus()
    remote = bus.get_object(MUTTER, "/org/gnome/Mutter/RemoteDesktop")
    path = dbus.Interface(remote, MUTTER).CreateSession()
    session = dbus.Interface(bus.get_object(MUTTER, path), MUTTER + ".Session")
    session.Start()
    # The seat has a keyboard, and so windows get the keyboard focus, once a key came from it.
    press(session, SHIFT)
    return session


def press(session, *keysyms):
    for sym in keysyms:
        session.NotifyKeyboardKeysym(dbus.UInt32(sym), True)
    for sym in reversed(keysyms):
        session.NotifyKeyboardKeysym(dbus.UInt32(sym), False)
    time.sleep(0.2)


def main():
    answer = sys.argv[1]
    session = mutter_keyboard()
    monitor = subprocess.Popen(["dbus-monitor", "--session",
                                "type='method_call',interface='org.freedesktop.impl.portal.RemoteDesktop',"
                                "member='Start'"], stdout=subprocess.PIPE, text=True)
    print("ready", flush=True)
    try:
        for line in monitor.stdout:
            if "member=Start" not in line:
                continue
            time.sleep(DIALOG_SHOWN)
            if answer == "allow":
                press(session, TAB)
                press(session, SPACE)
                press(session, ALT, S)
            else:
                press(session, ESCAPE)
            print("answered", flush=True)
    finally:
        monitor.terminate()


if __name__ == "__main__":
    main()
