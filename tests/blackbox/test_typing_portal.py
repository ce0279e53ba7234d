"""Typing through the RemoteDesktop portal, as on GNOME and KDE: the real xdg-desktop-portal on a
private D-Bus, in front of a fake desktop backend (tests/receiver/fake_remote_desktop.py) that
records what reaches it. The program runs in a Wayland session whose compositor offers no
virtual keyboard; we check the calls it makes, in order, one session for the whole process, and
what happens when the user refuses."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import ProgramTest, phone_for, wait_until
from portal_desktops import start_plain_bus
from sway_session import Sway, wayland_tool
from sway_session import missing_tools as sway_missing
from waiting import stop

PORTAL = "/usr/libexec/xdg-desktop-portal"
FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver/fake_remote_desktop.py")
PORTAL_FILE = """[portal]
DBusName=org.freedesktop.impl.portal.desktop.fake
Interfaces=org.freedesktop.impl.portal.RemoteDesktop
UseIn=fake
"""
OK = {"status": "ok"}
PRESS, RELEASE = 1, 0


def missing_tools():
    missing = [] if os.path.exists(PORTAL) else ["xdg-desktop-portal"]
    if shutil.which("dbus-daemon") is None:
        missing.append("dbus-daemon")
    return missing


def keysyms(text):
    return [ord(c) for c in text]


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class TypingThroughThePortal(ProgramTest):
    def start_desktop(self, answer, with_program=True):
        """The private bus, the fake desktop answering Start with `answer`, the portal and (with
        with_program) the program in console mode."""
        self.dir = tempfile.mkdtemp(prefix="portal-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        bus = os.path.join(self.dir, "bus")
        os.mkdir(os.path.join(self.dir, "portals"))
        with open(os.path.join(self.dir, "portals", "fake.portal"), "w") as f:
            f.write(PORTAL_FILE)
        self.calls_file = os.path.join(self.dir, "calls")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, XDG_CURRENT_DESKTOP="fake",
                   XDG_DESKTOP_PORTAL_DIR=os.path.join(self.dir, "portals"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.env = env
        self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus])
        wait_until(lambda: os.path.exists(bus), what="the private bus")
        self.start(["/usr/bin/python3", FAKE, self.calls_file, answer])
        wait_until(lambda: self.calls() == [{"method": "ready"}], what="the fake desktop")
        self.start([PORTAL, "-r"])
        wait_until(self.portal_answers, what="the portal")
        if not with_program:
            return
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        # A Wayland session whose compositor cannot be reached offers no virtual keyboard either.
        session = {"DBUS_SESSION_BUS_ADDRESS": env["DBUS_SESSION_BUS_ADDRESS"], "XDG_SESSION_TYPE": "wayland",
                   "WAYLAND_DISPLAY": "wayland-gone", "XDG_RUNTIME_DIR": self.runtime}
        self.prog, self.banner = self.console(env=session)
        self.phone = phone_for(self.prog)

    def start(self, argv):
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, proc)

    def portal_answers(self):
        out = subprocess.run(["/usr/bin/python3", "-c", "import dbus; b = dbus.SessionBus(); "
                              "print(b.get_object('org.freedesktop.portal.Desktop', '/org/freedesktop/portal/desktop')"
                              ".Get('org.freedesktop.portal.RemoteDesktop', 'version', "
                              "dbus_interface='org.freedesktop.DBus.Properties'))"],
                             env=self.env, capture_output=True, text=True, timeout=10)
        return out.returncode == 0

    def calls(self):
        try:
            with open(self.calls_file, encoding="utf-8") as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def keys(self):
        return [(c["keysym"], c["state"]) for c in self.calls() if c["method"] == "NotifyKeyboardKeysym"]

    def keys_once_as_many_as(self, want):
        """The keys the desktop was told of, once there are as many as wanted: the portal answers
        a key once it has passed it on, so the last one may reach the desktop a moment later."""
        wait_until(lambda: len(self.keys()) >= len(want), timeout=10, what="%d keys at the desktop" % len(want))
        return self.keys()

    def test_one_session_for_the_process_and_the_keys_in_order(self):
        self.start_desktop("allow")
        self.assertIn("  [input] wayland: remote desktop portal (no clipboard: typed key by key)", self.banner)
        answer = self.phone.type_text("Hi")
        self.assertEqual((answer.status, answer.obj), (200, OK))
        answer = self.phone.key("enter")
        self.assertEqual((answer.status, answer.obj), (200, {"status": "ok", "key": "enter"}))
        answer = self.phone.type_text("ok")
        self.assertEqual((answer.status, answer.obj), (200, OK))
        methods = [c["method"] for c in self.calls() if c["method"] != "NotifyKeyboardKeysym"]
        self.assertEqual(methods, ["ready", "CreateSession", "SelectDevices", "Start"])
        select = next(c for c in self.calls() if c["method"] == "SelectDevices")
        self.assertEqual(select["types"], 1, "the keyboard alone")
        self.assertIsNone(select["persist_mode"], "version 1 of the portal knows no persistence")
        want = []
        for sym in keysyms("Hi") + [0xFF0D] + keysyms("ok"):
            want += [(sym, PRESS), (sym, RELEASE)]
        self.assertEqual(self.keys_once_as_many_as(want), want)

        # A character that the layout lacks is not typed, the phrase is not answered, and the
        # typing log says so without the text.
        answer = self.phone.type_text("漢字")
        self.assertIsNone(answer.status)
        self.assertEqual(len(self.keys()), len(want), "nothing of the phrase was typed")
        log = self.prog.type_log()
        self.assertIn("char typing failed: KeyboardError: the active layout has no key for a character", log)
        self.assertNotIn("漢", log)

    def test_refused_consent_fails_every_phrase_loudly_and_asks_once(self):
        self.start_desktop("refuse")
        for send in [lambda: self.phone.type_text("nicht erlaubt"), lambda: self.phone.key("enter"),
                     lambda: self.phone.type_text("wieder nicht")]:
            self.assertIsNone(send().status)  # no answer: nothing was typed
        self.assertEqual(self.phone.status().status, 200)
        # Asked once. (The portal closes the refused session itself, in its own time.)
        methods = [c["method"] for c in self.calls() if c["method"] != "Close"]
        self.assertEqual(methods, ["ready", "CreateSession", "SelectDevices", "Start"])
        self.assertEqual(self.keys(), [])
        log = self.prog.type_log()
        self.assertIn("char typing failed: PortalError: the user refused the remote desktop (Start)", log)
        self.assertIn("char typing failed: PortalError: the remote desktop portal was refused", log)
        self.assertNotIn("erlaubt", log)

    @unittest.skipIf(sway_missing(), "needs %s" % ", ".join(sway_missing()))
    def test_the_characters_of_the_active_layout_are_read_from_the_compositor(self):
        # The compositor's keymap for the seat is German: "ü" and "ß" are on it, "漢" is not.
        self.start_desktop("allow", with_program=False)
        sway = Sway("de")
        self.addCleanup(sway.close)
        env = dict(sway.session_env, DBUS_SESSION_BUS_ADDRESS=self.env["DBUS_SESSION_BUS_ADDRESS"])
        _, err = wayland_tool(sway, "portal", "Grüß", env=env)
        self.assertEqual(err, "")
        want = []
        for sym in [ord("G"), ord("r"), 0xFC, 0xDF, 0xFF0D]:
            want += [(sym, PRESS), (sym, RELEASE)]
        self.assertEqual(self.keys_once_as_many_as(want), want)
        _, err = wayland_tool(sway, "portal", "漢", env=env)
        self.assertIn("failed: the active layout has no key for a character", err)
        self.assertEqual(self.keys(), want, "nothing more was sent")


FRONTEND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver/fake_portal_frontend.py")


@unittest.skipIf(shutil.which("dbus-daemon") is None, "needs dbus-daemon")
class RestoringThePortalSession(ProgramTest):
    """A portal of version 2 (tests/receiver/fake_portal_frontend.py) hands out a restore token
    at every start; the program keeps it in CONFIG_DIR and passes it on its next run."""

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="portal-v2-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.bus = os.path.join(self.dir, "bus")
        self.calls_file = os.path.join(self.dir, "calls")
        self.tokens_file = os.path.join(self.dir, "tokens")
        self.home = os.path.join(self.dir, "home")
        os.mkdir(self.home)
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=" + self.bus)
        # A bus that starts no services: the real portal must not take the name when ours is gone.
        self.addCleanup(stop, start_plain_bus(self.bus))
        self.start_portal()

    def start(self, argv):
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, proc)
        return proc

    def start_portal(self, *extra):
        before = len(self.calls())
        self.portal = self.start(["/usr/bin/python3", FRONTEND, self.calls_file, "allow", self.tokens_file, *extra])
        wait_until(lambda: len(self.calls()) > before, what="the fake portal")

    def calls(self):
        try:
            with open(self.calls_file, encoding="utf-8") as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def sessions(self):
        """(SelectDevices, Start or None) of every session asked for so far."""
        sessions = []
        for call in self.calls():
            if call["method"] == "SelectDevices":
                sessions.append([call, None])
            elif call["method"] == "Start":
                sessions[-1][1] = call
        return [tuple(pair) for pair in sessions]

    def run_program(self, phrase="Hi"):
        """One run of the program that types a phrase; the phrase's answer status."""
        session = {"DBUS_SESSION_BUS_ADDRESS": self.env["DBUS_SESSION_BUS_ADDRESS"], "XDG_SESSION_TYPE": "wayland",
                   "WAYLAND_DISPLAY": "wayland-gone", "XDG_RUNTIME_DIR": self.runtime}
        prog, _ = self.console(home=self.home, env=session)
        status = phone_for(prog).type_text(phrase).status
        self.programs.remove(prog)
        prog.stop()
        return status

    def token_file(self):
        return os.path.join(self.home, ".quenderlin", "remote_desktop_token")

    def stored_token(self):
        with open(self.token_file(), encoding="utf-8") as f:
            return f.read().strip()

    def test_the_second_run_passes_the_stored_token_and_asks_nothing(self):
        self.assertEqual(self.run_program(), 200)
        select, start = self.sessions()[0]
        self.assertEqual((select["persist_mode"], select["restore_token"], start["asked"]), (2, None, True))
        first = self.stored_token()
        self.assertEqual(os.stat(self.token_file()).st_mode & 0o777, 0o600)

        self.assertEqual(self.run_program(), 200)
        select, start = self.sessions()[1]
        self.assertEqual((select["restore_token"], start["asked"]), (first, False))
        self.assertNotEqual(self.stored_token(), first, "a token is good for one start: the new one is kept")
        keys = [c["keysym"] for c in self.calls() if c["method"] == "NotifyKeyboardKeysym"]
        self.assertEqual(keys, [ord(c) for c in "HHiiHHii"])

    def test_a_stale_or_untrusted_token_asks_again(self):
        self.assertEqual(self.run_program(), 200)
        outside = os.path.join(self.dir, "outside")

        def stale():
            with open(self.tokens_file, "w"):
                pass  # the portal forgot every grant (the user revoked it)

        def symlink():
            with open(outside, "w") as f:
                f.write(self.stored_token() + "\n")
            os.unlink(self.token_file())
            os.symlink(outside, self.token_file())

        def garbage():
            with open(self.token_file(), "wb") as f:
                f.write(b"\xff\x00 not a token\n" * 100)
        for spoil, passed in [(stale, True), (symlink, False), (garbage, False)]:
            token = self.stored_token()
            spoil()
            self.assertEqual(self.run_program(), 200, spoil.__name__)
            select, start = self.sessions()[-1]
            self.assertEqual(select["restore_token"], token if passed else None, spoil.__name__)
            self.assertTrue(start["asked"], spoil.__name__)
            self.assertFalse(os.path.islink(self.token_file()), spoil.__name__)
        with open(outside, encoding="utf-8") as f:
            self.assertNotEqual(f.read().strip(), self.stored_token(), "nothing was written through the link")

    def test_a_token_that_the_portal_refuses_is_dropped_and_the_user_asked(self):
        self.assertEqual(self.run_program(), 200)
        token = self.stored_token()
        with open(self.tokens_file, "w"):
            pass
        stop(self.portal)
        self.start_portal("strict")
        self.assertEqual(self.run_program(), 200)
        (refused, no_start), (select, start) = self.sessions()[-2:]
        self.assertIsNone(no_start)
        self.assertEqual((refused["restore_token"], select["restore_token"], start["asked"]), (token, None, True))
        self.assertNotEqual(self.stored_token(), token)

    def test_a_portal_that_goes_away_fails_the_phrase_and_the_next_one_starts_anew(self):
        session = {"DBUS_SESSION_BUS_ADDRESS": self.env["DBUS_SESSION_BUS_ADDRESS"], "XDG_SESSION_TYPE": "wayland",
                   "WAYLAND_DISPLAY": "wayland-gone", "XDG_RUNTIME_DIR": self.runtime}
        prog, _ = self.console(home=self.home, env=session)
        phone = phone_for(prog)
        self.assertEqual(phone.type_text("a").status, 200)
        stop(self.portal)
        self.assertIsNone(phone.type_text("b").status)
        self.start_portal()
        self.assertEqual(phone.type_text("c").status, 200)
        self.assertEqual(len(self.sessions()), 2)
        self.assertFalse(self.sessions()[1][1]["asked"], "the new session was restored with the kept token")
        keys = [c["keysym"] for c in self.calls() if c["method"] == "NotifyKeyboardKeysym"]
        self.assertEqual(keys, [ord("a")] * 2 + [ord("c")] * 2)


class NothingTypesInThisWaylandSession(ProgramTest):
    """No compositor to reach and no session bus with a portal: nothing can type."""
    NOTE = "  [input] no display could be opened: phrases and keys will not be typed into any window"

    def test_console_says_so_and_every_phrase_fails_loudly(self):
        runtime = tempfile.mkdtemp(prefix="runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        session = {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "wayland-gone", "XDG_RUNTIME_DIR": runtime,
                   "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(runtime, "no-bus")}
        prog, banner = self.console(env=session)
        self.assertIn(self.NOTE, banner)
        phone = phone_for(prog)
        for send in [lambda: phone.type_text("nichts"), lambda: phone.key("enter")]:
            self.assertIsNone(send().status)
        self.assertEqual(phone.status().status, 200)


if __name__ == "__main__":
    unittest.main()
