#!/usr/bin/env python3
"""A native GTK 3 text window for the Wayland typing tests: whatever is typed or pasted into it is
written to the file named on the command line 20 ms after a change (replaced atomically; a burst
of changes is written once, so that a long phrase costs the window no more than typing does),
and "ready" is printed once the window is active and its text view has the keyboard focus."""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    output = sys.argv[1]
    window = Gtk.Window(title="Receiver")
    view = Gtk.TextView()
    window.add(view)
    buffer = view.get_buffer()

    pending = []

    def write():
        pending.clear()
        text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
        tmp = output + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, output)
        return False

    def changed(_buffer):
        if not pending:
            pending.append(GLib.timeout_add(20, write))

    buffer.connect("changed", changed)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    view.grab_focus()
    announced = []

    def poll():
        if window.is_active() and view.has_focus() and not announced:
            announced.append(True)
            print("ready", flush=True)
        return True

    GLib.timeout_add(50, poll)
    Gtk.main()


if __name__ == "__main__":
    main()
