"""Typing when the compositor misbehaves, against a compositor of the test's own
(tests/receiver/fake_compositor): one that refuses our keymap, a socket that accepts and closes,
and a toplevel list that never says which toplevel is active. A phrase that cannot be typed ends
with the typing log's failure line and no answer to the phone, never a 200; the next phrase works
once the cause is gone; a focus that cannot be told keeps the normal path, and an X11 terminal
that holds the focus on the X display (Xwayland's, here an X server standing in for it) is told
by its window class."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from harness import ProgramTest, phone_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver"))
from waiting import stop  # noqa: E402
from x11_session import BUILD, Terminal, Xvfb  # noqa: E402

FAKE = os.path.join(BUILD, "tests/receiver/fake_compositor")
OK = {"status": "ok"}


@unittest.skipUnless(os.path.exists(FAKE), "needs tests/receiver/fake_compositor")
class TypingWhenTheCompositorMisbehaves(ProgramTest):
    def setUp(self):
        super().setUp()
        self.runtime = tempfile.mkdtemp(prefix="runtime-")
        os.chmod(self.runtime, 0o700)
        self.addCleanup(shutil.rmtree, self.runtime, True)
        self.mode_file = os.path.join(self.runtime, "mode")
        self.record_file = os.path.join(self.runtime, "record")
        self.set_mode("accept")
        fake = subprocess.Popen([FAKE, os.path.join(self.runtime, "wayland-fake"), self.mode_file, self.record_file],
                                stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (stop(fake), fake.stdout.close()))
        self.assertEqual(fake.stdout.readline().strip(), "ready")

    def start_program(self, **env):
        session = {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "wayland-fake", "XDG_RUNTIME_DIR": self.runtime,
                   "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.runtime, "no-bus")}
        self.prog, self.banner = self.console(env=dict(session, **env))
        self.phone = phone_for(self.prog)

    def set_mode(self, mode):
        with open(self.mode_file + ".tmp", "w") as f:
            f.write(mode)
        os.replace(self.mode_file + ".tmp", self.mode_file)
        time.sleep(0.2)  # the fake looks at it every 50 ms

    def keys(self):
        try:
            with open(self.record_file) as f:
                return [line for line in f if line.startswith("key ")]
        except FileNotFoundError:
            return []

    def type_log(self):
        return self.prog.type_log().splitlines()

    def test_each_fault_fails_the_phrase_loudly_and_the_next_one_works(self):
        self.start_program()
        self.assertIn("  [input] wayland: virtual keyboard (no data control: typed key by key)", self.banner)

        # The list names foot but never says it is active: not known as a terminal, so the
        # normal path (no data control here: logged, then typed per character).
        answer = self.phone.type_text("eins")
        self.assertEqual((answer.status, answer.obj), (200, OK))
        self.assertEqual(len(self.keys()), 8, "four characters, pressed and released")
        self.assertEqual(len(self.type_log()), 1)
        self.assertIn(" clipboard failed -> char typing: ClipboardError: ", self.type_log()[0])

        for mode, phrase in [("refuse", "zwei"), ("close", "drei")]:
            with self.subTest(fault=mode):
                self.set_mode(mode)
                before = (len(self.keys()), len(self.type_log()))
                answer = self.phone.type_text(phrase)
                self.assertIsNone(answer.status, "a phrase that was not typed gets no answer")
                self.assertEqual(len(self.keys()), before[0], "no key reached the compositor")
                failures = [line for line in self.type_log()[before[1]:] if " char typing failed: WaylandError: " in line]
                self.assertEqual(len(failures), 1, self.type_log())
                self.assertNotIn(phrase, "\n".join(self.type_log()))
                self.assertGreater(self.phone.server_time(), 0, "the server goes on")

        # The cause gone (and the toplevel active now): typed per character at once, as for a
        # terminal, without a line in the log.
        self.set_mode("active")
        before = len(self.type_log())
        answer = self.phone.type_text("vier")
        self.assertEqual((answer.status, answer.obj), (200, OK))
        self.assertEqual(len(self.keys()), 16)
        self.assertEqual(self.type_log()[before:], [])


    @unittest.skipIf(shutil.which("xterm") is None or shutil.which("Xvfb") is None, "needs xterm and Xvfb")
    def test_an_x11_terminal_under_xwayland_is_told_by_its_window_class(self):
        # An X server stands in for Xwayland; the toplevel list never says which is active.
        xvfb = Xvfb()
        self.addCleanup(xvfb.close)
        self.start_program(DISPLAY=xvfb.display)
        terminal = Terminal(xvfb)
        self.addCleanup(terminal.close)
        answer = self.phone.type_text("im Terminal")
        self.assertEqual((answer.status, answer.obj), (200, OK))
        self.assertEqual(self.type_log(), [], "typed per character at once: no paste was tried")
        terminal.close()
        answer = self.phone.type_text("ohne")
        self.assertEqual((answer.status, answer.obj), (200, OK))
        self.assertEqual(len(self.type_log()), 1, "the normal path again once no X11 window has the focus")


if __name__ == "__main__":
    unittest.main()
