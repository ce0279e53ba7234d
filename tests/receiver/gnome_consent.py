#!/usr/bin/env python3
"""Answers the consent dialogs of GNOME's remote desktop portal as a user at the keyboard would.
It watches the session bus for the portal's Start call to its GNOME backend (the dialog opens
then), waits for the dialog to take the focus and sends keys through mutter's own remote desktop
interface (org.gnome.Mutter.RemoteDesktop): with "allow", Tab and Space turn on "Allow remote
interaction" and Alt+S shares (again, should the dialog not have had the focus); with "refuse",
Escape cancels. Prints "ready" once it watches and
"answered" after each dialog."""
import queue
import subprocess
import sys
import threading
import time

import dbus

MUTTER = "org.gnome.Mutter.RemoteDesktop"
TAB, SPACE, ALT, S, ESCAPE, SHIFT = 0xFF09, 0x20, 0xFFE9, 0x73, 0xFF1B, 0xFFE1
DIALOG_SHOWN = 1.0  # seconds from the Start call until the dialog has the focus
SHARE_SEEN = 3.0  # seconds from Alt+S until GNOME's backend starts its session with mutter
ATTEMPTS = 5
DIALOG = "interface=org.freedesktop.impl.portal.RemoteDesktop; member=Start"
SHARED = "interface=org.gnome.Mutter.RemoteDesktop.Session; member=Start"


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


def answer_dialog(session, answer, lines):
    """Answers the dialog that just opened. A share starts the session that GNOME's backend
    holds with mutter (its Start call there); when none comes, the dialog had not taken the focus yet
    and is answered again."""
    for _ in range(ATTEMPTS):
        time.sleep(DIALOG_SHOWN)
        if answer != "allow":
            press(session, ESCAPE)
            return
        press(session, TAB)
        press(session, SPACE)
        press(session, ALT, S)
        deadline = time.monotonic() + SHARE_SEEN
        while time.monotonic() < deadline:
            try:
                if SHARED in lines.get(timeout=0.1):
                    return
            except queue.Empty:
                pass


def main():
    answer = sys.argv[1]
    session = mutter_keyboard()
    monitor = subprocess.Popen(["dbus-monitor", "--session",
                                "type='method_call',interface='org.freedesktop.impl.portal.RemoteDesktop',"
                                "member='Start'",
                                "type='method_call',interface='org.gnome.Mutter.RemoteDesktop.Session',member='Start'"],
                               stdout=subprocess.PIPE, text=True, bufsize=1)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in monitor.stdout], daemon=True).start()
    print("ready", flush=True)
    try:
        while True:
            if DIALOG in lines.get():
                answer_dialog(session, answer, lines)
                print("answered", flush=True)
    finally:
        monitor.terminate()


if __name__ == "__main__":
    main()
