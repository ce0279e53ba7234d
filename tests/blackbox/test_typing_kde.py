"""Typing on KDE Plasma for real: a copy of kwin_wayland on a virtual output with the real
xdg-desktop-portal and its KDE backend, the layout German (tests/receiver/portal_desktops.py).
KWin's portal starts a keyboard-only session without a dialog. KWin offers an ordinary client
data control but no virtual keyboard: the portal types, the clipboard pastes. Phrases and named
keys arrive exactly in a GTK 3 window; Konsole, found as the active window through KWin's
scripting interface, gets the phrase key by key and never a ^V."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness import ProgramTest, phone_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver"))
from portal_desktops import Kde, kde_missing, start_konsole, start_plain_bus  # noqa: E402
from sway_session import GtkReceiver  # noqa: E402
from waiting import stop, wait_until  # noqa: E402
from x11_session import BUILD  # noqa: E402

FOCUS_TOOL = os.path.join(BUILD, "tests/receiver/kwin_focus_tool")
FAKE_KWIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver/fake_kwin.py")

OK = {"status": "ok"}


@unittest.skipIf(kde_missing(), "needs %s" % ", ".join(kde_missing()))
class TypingOnKde(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.kde = Kde("de")

    @classmethod
    def tearDownClass(cls):
        cls.kde.close()

    def test_phrases_and_keys_in_gtk_and_konsole_gets_the_phrase(self):
        prog, banner = self.console(**self.kde.program())
        self.assertIn("  [input] wayland: remote desktop portal, data-control clipboard", banner)
        phone = phone_for(prog)
        gtk = GtkReceiver(self.kde)
        self.addCleanup(gtk.close)
        want = ""
        for phrase in ["Grüße 1", " äöü ß", " 5 €", " 漢字"]:  # pasted: any character goes
            self.assertEqual(phone.type_text(phrase).obj, OK)
            want += phrase
        self.assertEqual(gtk.wait_for_text(want), want)
        for step in ["enter", "z", "backspace", "ab", "left", "X", "end", "tab"]:
            answer = phone.key(step) if step.islower() and len(step) > 2 else phone.type_text(step)
            self.assertEqual(answer.status, 200, step)
        want += "\naXb\t"
        self.assertEqual(gtk.wait_for_text(want), want)
        gtk.close()

        konsole = start_konsole(self.kde)
        self.addCleanup(konsole.close)
        self.assertEqual(phone.type_text("echo Grüße €\n").obj, OK)
        self.assertEqual(konsole.wait_for_text("echo Grüße €\n"), "echo Grüße €\n")
        # Key by key, a character that the layout lacks cannot be typed: a loud failure.
        self.assertIsNone(phone.type_text("漢\n").status)
        self.assertEqual(konsole.wait_for_text("echo Grüße €\n", timeout=1), "echo Grüße €\n")
        log = prog.type_log()
        self.assertIn("char typing failed: KeyboardError: the active layout has no key for a character", log)
        self.assertNotIn("clipboard failed", log, "a terminal is never pasted into")



@unittest.skipIf(shutil.which("dbus-daemon") is None or not os.path.exists(FOCUS_TOOL), "needs dbus-daemon")
class AskingKWinForTheActiveWindow(unittest.TestCase):
    """The lookup itself, against a fake of KWin's scripting interface (tests/receiver/fake_kwin.py):
    the names it reports, and "unknown" when KWin is silent or absent, within the time-out."""

    def ask(self, *fake_kwin_args):
        """(the tool's output lines, what the fake KWin recorded)."""
        work = tempfile.mkdtemp(prefix="kwin-focus-")
        self.addCleanup(shutil.rmtree, work, True)
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        bus = os.path.join(work, "bus")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, XDG_RUNTIME_DIR=runtime)
        self.addCleanup(stop, start_plain_bus(bus, env))
        calls = os.path.join(work, "calls")
        if fake_kwin_args:
            kwin = subprocess.Popen(["/usr/bin/python3", FAKE_KWIN, calls, *fake_kwin_args], env=env)
            self.addCleanup(stop, kwin)
            wait_until(lambda: os.path.exists(calls), what="the fake KWin")
        out = subprocess.run([FOCUS_TOOL, "500"], env=env, capture_output=True, text=True, timeout=30).stdout
        self.assertEqual(os.listdir(runtime), [], "the script file is gone")
        if not fake_kwin_args:
            return out.split(), []
        with open(calls, encoding="utf-8") as f:
            return out.split(), [json.loads(line) for line in f]

    def test_the_names_kwin_reports_or_unknown_when_it_says_nothing(self):
        names, calls = self.ask("konsole", "org.kde.konsole")
        self.assertEqual(names, ["konsole", "org.kde.konsole"])
        self.assertEqual([c["method"] for c in calls], ["ready", "loadScript", "start", "unloadScript"])
        self.assertEqual((calls[1]["mode"], calls[1]["in_runtime_dir"]), (0o600, True))

        names, calls = self.ask("silent")
        self.assertEqual(names, ["unknown"])
        self.assertEqual(calls[-1]["method"], "unloadScript", "the script is unloaded all the same")

        names, _ = self.ask()  # no KWin on the bus
        self.assertEqual(names, ["unknown"])


if __name__ == "__main__":
    unittest.main()
