"""Named keys between characters on a wlroots compositor (headless sway, a native GTK 3 window),
every step observable: each key is followed by a character that shows where the caret went, so a
lost, late or doubled key is seen at that step. The receiver is also made busy (stopped while the
key arrives, then let go), as on a loaded machine. One virtual keyboard serves the whole run, as
in the program: a keyboard that leaves right after its key makes sway give the seat back the
other keyboard's keymap, and GTK, matching the key against its bindings only when it gets round
to it, then finds another key there."""
import os
import signal
import subprocess
import sys
import time
import unittest

from harness import ProgramTest, phone_for, require_netns

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver"))
from sway_session import WAYLAND_TOOL, GtkReceiver, Sway, missing_tools  # noqa: E402
from waiting import stop, wait_until  # noqa: E402

# (keys, the character after them, the text of the run so far): every named key at least once.
# Up and Down follow Home, so the caret's column is 0 whatever width the characters have.
RUN = [((), "abc", "abc"),
       (("BACKSPACE",), "1", "ab1"),
       (("left",), "2", "ab21"),
       (("End",), "3", "ab213"),
       (("ENTER",), "4", "ab213\n4"),
       (("home",), "5", "ab213\n54"),
       (("DELETE",), "6", "ab213\n56"),
       (("home", "up"), "7", "7ab213\n56"),
       (("right",), "8", "7a8b213\n56"),
       (("home", "down"), "9", "7a8b213\n956"),
       (("tab",), "0", "7a8b213\n9\t056"),
       (("escape",), "!", "7a8b213\n9\t0!56")]
RUNS = 10


def settled_text(receiver, want):
    """The receiver's text once it equals want, or what it holds after a while; with no pause
    after it, since the next step's character shows anything that comes late."""
    try:
        wait_until(lambda: receiver.text() == want, timeout=15, what="the step's text")
    except AssertionError:
        pass
    return receiver.text()


class Busy:
    """The receiver stopped while a key reaches it, and let go once the key was sent."""

    def __init__(self, receiver, busy):
        self.pid = receiver.proc.pid if busy else None

    def __enter__(self):
        if self.pid:
            os.kill(self.pid, signal.SIGSTOP)

    def __exit__(self, *exc):
        if self.pid:
            time.sleep(0.05)  # the events queue up in the stopped receiver
            os.kill(self.pid, signal.SIGCONT)


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class NamedKeysOnOneKeyboard(unittest.TestCase):
    def setUp(self):
        require_netns()
        self.sway = Sway()
        self.addCleanup(self.sway.close)
        self.gtk = GtkReceiver(self.sway)
        self.addCleanup(self.gtk.close)
        self.tool = subprocess.Popen([WAYLAND_TOOL, "steps", "-"], env=self.sway.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (self.tool.stdin.close(), stop(self.tool), self.tool.stdout.close()))

    def step(self, verb, arg):
        self.tool.stdin.write("%s %s\n" % (verb, arg.replace("\n", "\\n")))
        self.tool.stdin.flush()
        self.assertEqual(self.tool.stdout.readline().strip(), "ok", (verb, arg))

    def test_ten_runs_every_step_in_place_also_with_a_busy_receiver(self):
        done = ""
        for run in range(RUNS):
            busy = run % 2 == 1
            if run:
                self.step("key", "End")
                self.step("key", "ENTER")
                done += "\n"
            for keys, marker, text in RUN:
                with self.subTest(run=run, keys=keys, busy=busy):
                    for key in keys:
                        with Busy(self.gtk, busy):
                            self.step("key", key)
                    self.step("chars", marker)
                    self.assertEqual(settled_text(self.gtk, done + text), done + text)
            done += RUN[-1][2]
        time.sleep(0.2)  # nothing more arrives late
        self.assertEqual(self.gtk.text(), done)


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class NamedKeysThroughThePhone(ProgramTest):
    def test_every_key_in_place_with_a_busy_receiver(self):
        sway = Sway()
        self.addCleanup(sway.close)
        prog, _ = self.console(env=sway.session_env)
        phone = phone_for(prog)
        gtk = GtkReceiver(sway)
        self.addCleanup(gtk.close)
        for keys, marker, text in RUN:
            with self.subTest(keys=keys):
                for key in keys:
                    with Busy(gtk, True):
                        answer = phone.key(key)
                    self.assertEqual((answer.status, answer.obj), (200, {"status": "ok", "key": key}))
                answer = phone.type_text(marker)
                self.assertEqual((answer.status, answer.obj), (200, {"status": "ok"}))
                self.assertEqual(settled_text(gtk, text), text)


if __name__ == "__main__":
    unittest.main()
