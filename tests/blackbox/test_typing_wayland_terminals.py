"""Terminals in a Wayland session get the phrase: a terminal hands Control+V to the program inside
(a ^V, not the text), so the program asks which application has the focus and types a terminal's
phrase per character. Under headless sway with Xwayland: foot with its default configuration
(which pastes with Control+Shift+V only) and xterm, an X11 window under Xwayland, each running
`cat`, receive a phrase with accents, CJK and an emoji exactly; a native GTK window beside them
still gets the paste."""
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

from harness import ProgramTest, phone_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver"))
from sway_session import GtkReceiver, Sway, missing_tools  # noqa: E402
from waiting import TextWindow, stop, wait_until  # noqa: E402

PHRASE = "Grüße 漢字 😀 é ß€\n"
OK = {"status": "ok"}


def missing():
    needed = missing_tools() + [t for t in ("Xwayland", "xterm") if shutil.which(t) is None]
    return needed


def focused_window(sway):
    """(app id, X11 class) of the window that has sway's focus."""
    code, out, _ = sway.run_as_user(["swaymsg", "-t", "get_tree", "-r"])

    def find(node):
        if node.get("focused"):
            return node.get("app_id"), (node.get("window_properties") or {}).get("class")
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = find(child)
            if found:
                return found
        return None
    return find(json.loads(out)) if code == 0 else None


class Terminal(TextWindow):
    """A terminal running `cat > file`, started as a program of the session."""

    def __init__(self, sway, argv, env, focused):
        self.dir = sway.own_dir("term-%d" % time.monotonic_ns(), 0o755)
        self.path = os.path.join(self.dir, "text")
        self.proc = sway.as_user(argv + ["sh", "-c", 'exec cat > "$0"', self.path], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: os.path.exists(self.path) and focused_window(sway) == focused, timeout=30,
                       what="%s to start with the focus" % argv[0])
        except AssertionError:
            stop(self.proc)
            raise AssertionError("%s did not start with the focus (%r has it)" % (argv[0], focused_window(sway)))

    def close(self):
        stop(self.proc)


@unittest.skipIf(missing(), "needs %s" % ", ".join(missing()))
class TerminalsUnderWayland(ProgramTest):
    def setUp(self):
        super().setUp()
        self.sway = Sway()
        self.addCleanup(self.sway.close)
        self.display = self.sway.xwayland_display()
        self.prog, _ = self.console(env=dict(self.sway.session_env, DISPLAY=self.display))
        self.phone = phone_for(self.prog)

    def say_and_expect(self, receiver, text):
        answer = self.phone.type_text(text)
        self.assertEqual((answer.status, answer.obj), (200, OK))
        self.assertEqual(receiver.wait_for_text(text, timeout=30), text)  # and no stray ^V after it

    def test_foot_with_its_default_configuration_and_xterm_under_xwayland(self):
        for name, argv, env, focused in [
                ("foot", ["foot"], {}, ("foot", None)),
                ("xterm", ["xterm", "-e"], {"DISPLAY": self.display},
                 (None, "XTerm"))]:
            with self.subTest(terminal=name):
                terminal = Terminal(self.sway, argv, env, focused)
                self.addCleanup(terminal.close)
                self.say_and_expect(terminal, PHRASE)
                terminal.close()
        gtk = GtkReceiver(self.sway)
        self.addCleanup(gtk.close)
        self.say_and_expect(gtk, "eingefügt")


if __name__ == "__main__":
    unittest.main()
