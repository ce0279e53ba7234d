"""The desktop in a Wayland session, with Qt's Wayland platform plugin (qt6-wayland) and Xwayland
installed as on every Wayland desktop. The desktop never takes the process down: a compositor
that cannot be reached (nobody listens, or the socket accepts and closes) gives a headless
start, and a compositor that goes away while the program runs leaves console mode serving and
ends tray mode with a crash-log record and status 0. Under headless sway the tray icon appears
through the StatusNotifierItem protocol (a host of our own on a private session bus), and the
pairing window opens at its size, floating (above the tiled windows, where sway puts it in the
middle of the output), on Xwayland where it exists and on the Wayland plugin otherwise."""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import harness
from harness import ProgramTest, phone_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver"))
from sway_session import GtkReceiver, Sway, missing_tools  # noqa: E402
from waiting import stop, wait_until  # noqa: E402

NOTE = "  [input] no display could be opened: phrases and keys will not be typed into any window"
WATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver/sni_watcher.py")
WINDOW = (340, 334 + 46)  # the card and the tab bar, at scale 1


def qt_wayland_present():
    return any(os.path.exists(os.path.join(d, "platforms/libqwayland-generic.so"))
               for d in ("/usr/lib/x86_64-linux-gnu/qt6/plugins", "/usr/lib/qt6/plugins"))


def missing():
    needed = list(missing_tools())
    if not qt_wayland_present():
        needed.append("qt6-wayland")
    if shutil.which("Xwayland") is None:
        needed.append("xwayland")
    if shutil.which("dbus-daemon") is None:
        needed.append("dbus-daemon")
    return needed


def crash_log(prog):
    try:
        with open(os.path.join(prog.config_dir, "crash.log"), encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def sway_windows(sway):
    code, out, _ = sway.run_as_user(["swaymsg", "-t", "get_tree", "-r"])
    found = []

    def walk(node):
        if node.get("pid"):
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    if code == 0:
        walk(json.loads(out))
    return found


class SilentSocket:
    """A Wayland socket that accepts every connection and closes it at once."""

    def __init__(self, path):
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(16)
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            conn.close()

    def close(self):
        self.server.close()


class NoCompositorToReach(ProgramTest):
    """Console mode in a Wayland session whose compositor cannot be reached starts headless
    (with qt6-wayland installed Qt used to abort here)."""

    def test_banner_and_answers_with_nobody_listening_or_a_socket_that_closes(self):
        runtime = tempfile.mkdtemp(prefix="runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        closing = SilentSocket(os.path.join(runtime, "wayland-closes"))
        self.addCleanup(closing.close)
        for display in ("wayland-gone", "wayland-closes"):
            with self.subTest(display=display):
                session = {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": display, "XDG_RUNTIME_DIR": runtime,
                           "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(runtime, "no-bus")}
                prog, banner = self.console(env=session)
                self.assertIn(NOTE, banner)
                phone = phone_for(prog)
                self.assertGreater(phone.server_time(), 0)
                self.assertIsNone(phone.type_text("nichts").status, "nothing was typed: no answer")
                self.assertEqual(phone.status().status, 200)
                self.assertNotIn("qt fatal", crash_log(prog))
                prog.stop()


@unittest.skipIf(missing(), "needs %s" % ", ".join(missing()))
class CompositorGoesAway(ProgramTest):
    def setUp(self):
        super().setUp()
        self.sway = Sway()
        self.addCleanup(self.sway.close)

    def test_console_mode_goes_on_serving_and_types_again_under_a_new_compositor(self):
        prog, banner = self.console(env=self.sway.session_env)  # Qt on the Wayland plugin
        self.assertNotIn(NOTE, banner)
        phone = phone_for(prog)
        display = self.sway.display
        self.sway.crash()
        wait_until(lambda: "--- display lost " in crash_log(prog), what="the crash log to say that the display went away")
        self.assertIn("The Wayland connection broke", crash_log(prog))
        self.assertGreater(phone.server_time(), 0)
        self.assertEqual(phone.status().status, 200)

        self.sway.start()
        self.assertEqual(self.sway.display, display)
        gtk = GtkReceiver(self.sway)
        self.addCleanup(gtk.close)
        answer = phone.type_text("wieder da ✓")
        self.assertEqual((answer.status, answer.obj), (200, {"status": "ok"}))
        self.assertEqual(gtk.wait_for_text("wieder da ✓"), "wieder da ✓")
        self.assertEqual(prog.interrupt(), 0, "Ctrl+C still ends it")

    def test_tray_mode_ends_with_status_0_and_a_record_on_either_platform(self):
        for platform in ("wayland", "xcb"):
            with self.subTest(platform=platform):
                env = dict(self.sway.session_env)
                if platform == "xcb":
                    env["DISPLAY"] = self.sway.xwayland_display()
                prog = harness.Program(env=env)
                self.programs.append(prog)
                wait_until(lambda: os.path.exists(os.path.join(prog.config_dir, "tray.lock")), what="tray mode to start")
                time.sleep(1)  # Qt is up and connected
                self.assertIsNone(prog.proc.poll())
                self.sway.crash()
                self.assertEqual(prog.proc.wait(timeout=60), 0, prog.exit_report())
                log = crash_log(prog)
                self.assertIn("--- display lost ", log, prog.exit_report())
                self.assertIn("The Wayland connection broke" if platform == "wayland" else "The X11 connection broke", log)
                self.sway.start()


@unittest.skipIf(missing(), "needs %s" % ", ".join(missing()))
class TrayAndWindowInAWaylandSession(ProgramTest):
    def setUp(self):
        super().setUp()
        self.sway = Sway()
        self.addCleanup(self.sway.close)
        self.dir = tempfile.mkdtemp(prefix="sni-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        bus = os.path.join(self.dir, "bus")
        self.bus_env = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + bus}
        self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus])
        wait_until(lambda: os.path.exists(bus), what="the private bus")
        self.items = os.path.join(self.dir, "items")
        watcher = self.start(["/usr/bin/python3", WATCHER, self.items], stdout=subprocess.PIPE)
        self.addCleanup(watcher.stdout.close)
        self.assertEqual(watcher.stdout.readline().strip(), b"ready")

    def start(self, argv, **kw):
        proc = subprocess.Popen(argv, env=dict(os.environ, **self.bus_env), stderr=subprocess.DEVNULL,
                                **dict({"stdout": subprocess.DEVNULL}, **kw))
        self.addCleanup(stop, proc)
        return proc

    def registered(self):
        try:
            with open(self.items, encoding="utf-8") as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def test_tray_icon_and_pairing_window_on_xwayland_and_on_the_wayland_plugin(self):
        for platform in ("xcb", "wayland"):
            with self.subTest(platform=platform):
                env = dict(self.sway.session_env, **self.bus_env)
                if platform == "xcb":
                    env["DISPLAY"] = self.sway.xwayland_display()
                before = len(self.registered())
                prog = harness.Program(env=env)
                self.programs.append(prog)
                wait_until(lambda: len(self.registered()) > before, timeout=30, what="the tray icon to register")
                item = self.registered()[-1]
                self.assertEqual((item["Id"], item["Status"], item["Category"]),
                                 ("quenderlin", "Active", "ApplicationStatus"))
                self.assertIn([64, 64, 64 * 64 * 4], item["IconPixmap"])
                self.assertTrue(item["Menu"].startswith("/"))

                # A second start asks the running one for its pairing window.
                second = harness.Program(home=prog.home, env=env)
                self.assertEqual(second.communicate()[0], 0)
                second.stop()
                wait_until(lambda: any(w.get("name") == "Quenderlin" for w in sway_windows(self.sway)),
                           what="the pairing window")
                window = next(w for w in sway_windows(self.sway) if w.get("name") == "Quenderlin")
                shell = "xwayland" if platform == "xcb" else "xdg_shell"
                self.assertEqual((window["shell"], window["type"]), (shell, "floating_con"))
                self.assertEqual((window["window_rect"]["width"], window["window_rect"]["height"]), WINDOW)
                prog.stop()
                wait_until(lambda: not any(w.get("name") == "Quenderlin" for w in sway_windows(self.sway)),
                           what="the window to go with the program")


if __name__ == "__main__":
    unittest.main()
