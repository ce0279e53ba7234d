"""The tray under a real tray host (icewm on Xvfb): the icon, its menu with and without an offered
update, and Quit."""
import http.server
import json
import os
import threading
import time
import unittest

import harness
from harness import ProgramTest
from desktop_session import SCREEN_H, SCREEN_W, Xvfb, save_screenshot, start_tray_host


class Manifest:
    """A loopback web server that offers one update through /latest.json."""

    def __init__(self, version):
        body = json.dumps({"version": version, "url": "http://127.0.0.1:9/setup.exe",
                           "sha256": "0" * 64, "notes": {"en": "test"}}).encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200 if self.path == "/latest.json" else 404)
                self.send_header("Content-Type", "application/json")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        hits = self.hits = []

        class CountingHandler(Handler):
            def do_GET(self):
                hits.append(self.path)
                super().do_GET()

        self.server = http.server.HTTPServer(("127.0.0.1", 0), CountingHandler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/latest.json" % self.server.server_address[1]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def recorded_port(prog):
    """The port that a tray process wrote into its lock file, or None."""
    try:
        with open(os.path.join(prog.config_dir, "tray.lock")) as f:
            text = f.read()
    except OSError:
        return None
    port = text.split(" ")[0]
    return int(port) if port.isdigit() else None


class TrayTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        start_tray_host(self.xvfb)

    def start_tray(self, update_url=None):
        env = dict(self.xvfb.env)
        if update_url:
            env["QUENDERLIN_UPDATE_URL"] = update_url
        prog = harness.Program(env=env)
        self.programs.append(prog)
        return prog

    def our_windows(self):
        out = self.xvfb.run("xdotool", "search", "--onlyvisible", "--class", "quenderlin").stdout.decode()
        return [int(w) for w in out.split()]

    def wait_for_icon(self):
        return harness.wait_until(self.our_windows, what="the tray icon")[0]

    def open_menu(self, icon):
        """Right-clicks the icon (again while no menu shows up); gives the menu's window."""
        x, y, w, h = self.xvfb.geometry(icon)
        clicked = [0.0]

        def menu():
            shown = [m for m in self.our_windows() if m != icon]
            if not shown and time.time() - clicked[0] > 2.0:
                self.xvfb.click(x + w // 2, y + h // 2, button=3)
                clicked[0] = time.time()
            return shown
        return harness.wait_until(menu, what="the menu")[0]

    def menu_area(self, menu, icon):
        """The part of the screen that shows the menu and the icon under it, with a margin."""
        boxes = [self.xvfb.geometry(menu), self.xvfb.geometry(icon)]
        x0 = max(0, min(b[0] for b in boxes) - 24)
        y0 = max(0, min(b[1] for b in boxes) - 24)
        x1 = min(SCREEN_W, max(b[0] + b[2] for b in boxes) + 24)
        y1 = min(SCREEN_H, max(b[1] + b[3] for b in boxes) + 8)
        return (x0, y0, x1 - x0, y1 - y0)

    def quit_from_menu(self, prog):
        self.xvfb.run("xdotool", "key", "Up", "Return", check=True)  # the last row: Quit
        self.assertEqual(prog.proc.wait(timeout=20), 0)

    def test_icon_menu_update_row_and_quit(self):
        plain = self.start_tray()
        icon = self.wait_for_icon()
        self.assertGreater(self.xvfb.geometry(icon)[2], 0)
        menu = self.open_menu(icon)
        five_rows = self.xvfb.geometry(menu)[3]
        save_screenshot(self.xvfb, "tray-menu.png", crop=self.menu_area(menu, icon))
        self.quit_from_menu(plain)
        harness.wait_until(lambda: not self.our_windows(), what="the icon going away")

        manifest = Manifest("1.4.0")
        self.addCleanup(manifest.stop)
        offered = self.start_tray(update_url=manifest.url)
        self.assertEqual(offered.read_line(timeout=30), "  [update] available: 1.4.0")
        icon = self.wait_for_icon()
        menu = self.open_menu(icon)
        six_rows = self.xvfb.geometry(menu)[3]
        self.assertGreater(six_rows, five_rows)
        self.assertLess((six_rows - five_rows) * 4, five_rows, "more than one row was added")
        save_screenshot(self.xvfb, "tray-menu-update.png", crop=self.menu_area(menu, icon))
        # The installer cannot be fetched: one line, and the tray goes on with the row still there.
        self.xvfb.run("xdotool", "key", "Up", "Up", "Return", check=True)
        self.assertTrue(offered.read_line(timeout=60).startswith("  [update] failed: "))
        self.assertIsNone(offered.proc.poll())
        menu = self.open_menu(icon)
        self.assertEqual(self.xvfb.geometry(menu)[3], six_rows)
        self.quit_from_menu(offered)

    def test_pair_row_opens_the_window(self):
        prog = self.start_tray()
        icon = self.wait_for_icon()
        self.open_menu(icon)
        self.xvfb.run("xdotool", "key", "Down", "Return", check=True)  # the first enabled row
        window = harness.wait_until(lambda: self.xvfb.windows(), what="the pairing window")[0]
        self.assertEqual(self.xvfb.geometry(window)[2:], (340, 380))
        self.assertIsNone(prog.proc.poll())

    def test_second_start_shows_the_first_ones_window_and_ends(self):
        first = self.start_tray()
        self.wait_for_icon()
        harness.wait_until(lambda: recorded_port(first), what="the recorded port")
        second = harness.Program(home=first.home, env=dict(self.xvfb.env))  # the same user
        self.programs.append(second)
        self.assertEqual(second.proc.wait(timeout=30), 0)
        harness.wait_until(lambda: self.xvfb.windows(), what="the first one's pairing window")
        self.assertEqual(len(self.xvfb.windows()), 1)
        self.assertEqual(len(self.our_windows()), 2, "one icon and one window")
        self.assertIsNone(first.proc.poll())


class NoTrayHostTest(ProgramTest):
    """A display without a notification area: no icon and no update check, but the server and the
    pairing window go on working."""

    def test_headless_tray_mode_still_opens_the_window(self):
        xvfb = Xvfb()
        self.addCleanup(xvfb.stop)
        manifest = Manifest("1.4.0")
        self.addCleanup(manifest.stop)
        prog = harness.Program(env=dict(xvfb.env, QUENDERLIN_UPDATE_URL=manifest.url))
        self.programs.append(prog)
        harness.wait_for_port(8765)
        raw = harness.raw_exchange(b"POST /request-pair HTTP/1.0\r\n\r\n")
        self.assertEqual(harness.parse_answer(raw)[0], 200)
        harness.wait_until(lambda: xvfb.windows(), what="the pairing window")
        time.sleep(1.0)  # an update thread, had one been started, checks at once
        self.assertEqual(manifest.hits, [])
        self.assertIsNone(prog.proc.poll())


if __name__ == "__main__":
    unittest.main()
