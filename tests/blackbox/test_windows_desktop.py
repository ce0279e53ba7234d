"""The Windows desktop under Wine on Xvfb, with no window manager: a GUI program with its resources,
the tray icon in Wine's own tray window and its menu, the pairing window opened by a phone, its
code and QR code, one tray process per user, and no console window for a start from the Run key."""
import os
import re
import shutil
import subprocess
import tempfile
import time

import harness
import wine_harness
from wine_harness import WineTest
from desktop_session import TAB_H, Xvfb, read_code, save_screenshot, selection_owner

import quenderlin_phone as qp

SCREEN_W, SCREEN_H = 1024, 768  # the prefix's Xvfb
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
APP_URL = "https://play.google.com/store/apps/details?id=com.quenderlin"
REQUEST_PAIR = b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n"


def tearDownModule():
    wine_harness.close_prefix()


class WineScreen(Xvfb):
    """The prefix's display, read with the tools of the Linux desktop tests. Wine draws the frame
    of a window itself, so an X window is the whole Windows window; client_area finds the part
    inside the frame by its dark colours (the tab bar and the card)."""

    def __init__(self, display):  # the display exists already: nothing is started
        self.display = display
        self.helpers = []

    def stop(self):
        pass

    def run(self, *cmd, check=False):
        # Bounded: a query that meets a window while Wine destroys it can wait for ever.
        return subprocess.run(list(cmd), env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, check=check, timeout=20)

    def top_windows(self):
        """(id, name, class) of every viewable top-level window. Wine names an X window after
        its Windows window's title, and its class after the program."""
        found = []
        for line in self.run("xwininfo", "-root", "-children").stdout.decode().splitlines():
            m = re.match(r'\s*(0x[0-9a-f]+) "(.*)": \("([^"]*)"', line)
            if m and b"IsViewable" in self.run("xwininfo", "-id", m.group(1)).stdout:
                found.append((int(m.group(1), 16), m.group(2), m.group(3)))
        return found

    def named(self, name):
        return [w for w, title, _ in self.top_windows() if title == name]

    def of_program(self):
        """The viewable windows of quenderlin.exe: the pairing window and menus."""
        return [w for w, _, cls in self.top_windows() if cls == "quenderlin.exe"]

    def click(self, x, y, button=1):
        # Wine takes a click on a window only once the pointer has entered it.
        self.run("xdotool", "mousemove", str(x), str(y), check=True)
        time.sleep(0.3)
        self.run("xdotool", "click", str(button), check=True)

    def client_area(self, window):
        """(x, y, width, height) of the window's client area, once Wine has drawn the frame (a
        window just mapped is black all over, frame included) and two looks agree."""
        seen = []

        def measured():
            frame = super(WineScreen, self).geometry(window)
            seen.append(self._dark_area(frame))
            return seen[-1] if seen[-1] != frame and seen[-2:] == [seen[-1]] * 2 else None
        return harness.wait_until(measured, 10, "the window's frame drawn")

    def _dark_area(self, frame):
        fx, fy, fw, fh = frame
        width, _, pixels = self.grey_screen()

        def dark(x, y):
            return pixels[y * width + x] < 40
        mid_x, mid_y = fx + fw // 2, fy + fh // 2
        top = next((y for y in range(fy, fy + fh) if dark(mid_x, y)), None)
        if top is None:
            return None  # no dark client area in sight (yet)
        bottom = next(y for y in range(fy + fh - 1, fy, -1) if dark(mid_x, y))
        left = next(x for x in range(fx, fx + fw) if dark(x, mid_y))
        right = next(x for x in range(fx + fw - 1, fx, -1) if dark(x, mid_y))
        return left, top, right - left + 1, bottom - top + 1

    def geometry(self, window):  # what read_code and the clicks below measure from
        return self.client_area(window)

    def tray_icon_centre(self):
        """The middle of the first icon in Wine's tray window, once it shows one (pixels other than
        the window's white background), else None."""
        trays = self.named("Wine System Tray")
        if not trays:
            return None
        x, y, w, h = Xvfb.geometry(self, trays[0])
        width, _, pixels = self.grey_screen()
        inked = [px for px in range(x, x + min(w, h + 4)) for py in range(y, y + h) if pixels[py * width + px] < 200]
        if not inked:
            return None
        return (min(inked) + max(inked)) // 2, y + h // 2


class DesktopTest(WineTest):
    """What the tests below share: the prefix's screen, and the tray's icon, menu and window."""

    def setUp(self):
        super().setUp()
        self.screen = WineScreen(self.wine.xvfb.display)

    def wait_for_icon(self, prog):
        centre = harness.wait_until(self.screen.tray_icon_centre, 60, "the tray icon")
        # The time from start to icon, for docs/windows.md.
        print("tray icon after %.2f s" % (time.monotonic() - prog.started), flush=True)
        return centre

    def wait_for_window(self):
        return harness.wait_until(lambda: self.screen.named("Quenderlin"), 60, "the pairing window")[0]

    def open_menu(self, icon):
        """Right-clicks the icon (again while no menu shows up); gives the menu's window."""
        clicked = [0.0]

        def menu():
            shown = self.screen.named("quenderlin")  # the menu is titled with the program's name
            if not shown and time.time() - clicked[0] > 2.0:
                self.screen.click(icon[0], icon[1], button=3)
                clicked[0] = time.time()
            return shown
        return harness.wait_until(menu, 60, "the menu")[0]

    def click_row(self, menu, row):
        """Clicks a row of the tray menu: with no update offered it has five rows of one height
        (Wine gives a popup menu no keyboard focus, so rows are chosen with the pointer)."""
        x, y, w, h = Xvfb.geometry(self.screen, menu)
        self.screen.click(x + w // 2, y + h * (2 * row + 1) // 10)

    def request_pair(self, host=harness.HOST):
        status, _, body = harness.parse_answer(harness.raw_exchange(REQUEST_PAIR, host=host))
        self.assertEqual((status, body), (200, b'{"status": "ok"}'))


class Desktop(DesktopTest):
    def test_a_gui_program_with_icon_version_and_manifest(self):
        objdump = shutil.which("x86_64-w64-mingw32-objdump")
        if objdump is None:
            self.skipTest("no MinGW objdump")
        headers = subprocess.run([objdump, "-p", "-h", wine_harness.EXE], stdout=subprocess.PIPE, check=True).stdout
        self.assertIn(b"(Windows GUI)", headers)
        self.assertIn(b".rsrc", headers)
        with open(wine_harness.EXE, "rb") as f:
            image = f.read()
        for text in ("ProductVersion", "1.3.0", "Quenderlin desktop server"):
            self.assertIn(text.encode("utf-16-le"), image)
        for text in (b'level="asInvoker"', b"PerMonitorV2", b"<activeCodePage", b"Microsoft.Windows.Common-Controls"):
            self.assertIn(text, image)

    def test_request_pair_opens_one_window_whose_code_pairs_and_whose_qr_decodes(self):
        self.program()
        harness.wait_for_port(8765, timeout=60)
        first = time.monotonic()
        self.request_pair()
        window = self.wait_for_window()
        area = self.screen.client_area(window)
        self.assertEqual(area, (SCREEN_W - 340 - 24, SCREEN_H - 380 - 72, 340, 380))
        self.request_pair()
        self.assertEqual(len(self.screen.named("Quenderlin")), 1)
        save_screenshot(self.screen, "windows-pair-window.png", crop=area)

        code = harness.wait_until(lambda: read_code(self.screen, window), 30, "a readable code")
        phone = qp.Phone("127.0.0.1", 8765)
        phone.pair(code)
        harness.wait_until(lambda: not self.screen.named("Quenderlin"), 5, "the window closing")

        harness.wait_until(lambda: time.monotonic() - first > 3.5, 10, "the request interval passing")
        self.request_pair()
        window = self.wait_for_window()
        x, y, w, h = self.screen.client_area(window)
        self.screen.click(x + w * 3 // 4, y + TAB_H // 2)  # "System info"
        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "info.png")

            def decoded():
                self.screen.screenshot(shot, crop=(x, y, w, h))
                out = subprocess.run(["zbarimg", "--raw", "-q", shot], stdout=subprocess.PIPE).stdout
                return out.decode().strip()
            self.assertEqual(harness.wait_until(decoded, 30, "a QR code on the info tab"), APP_URL)

        # Two windows opened in this run: Qt's complaints at each (Wine lacks a DPI call) are
        # recorded once, not once per window.
        with open(os.path.join(self.wine.config_dir, "crash.log"), encoding="utf-8") as f:
            this_run = f.read().rsplit("=== started", 1)[1]
        complaints = [re.sub(r"0x[0-9a-fA-F]+", "0x#", text)
                      for text in re.findall(r"--- qt critical [0-9:]+ ---\n(.*)\n", this_run)]
        self.assertEqual(len(complaints), len(set(complaints)), complaints)

    def test_a_phones_window_leaves_the_focus_and_works_with_the_keyboard_once_clicked(self):
        receiver = self.receiver("Editor")
        prog, banner = self.console()
        phone = qp.Phone("127.0.0.1", prog.port)
        phone.pair(harness.pairing_code(banner))
        self.request_pair(host=harness.add_phone_address())  # from the network, not loopback
        window = self.wait_for_window()
        time.sleep(1.0)  # long enough for the window to take the focus, were it going to
        self.assertEqual(phone.type_text("still here").obj, {"status": "ok"})
        self.assertEqual(receiver.wait_for_text("still here"), "still here")
        self.assertTrue(receiver.active())

        code = harness.wait_until(lambda: read_code(self.screen, window), 30, "a readable code")
        x, y, _, _ = self.screen.client_area(window)
        self.screen.click(x + 170, y + TAB_H + 60)  # the card's glyph: the user activates the window
        # Wine sends a key to the window that is active when the key comes, and on a busy machine
        # the click makes the window active a moment later.
        harness.wait_until(lambda: not receiver.active(), 30, "the clicked window to take over from the editor")
        self.screen.run("xdotool", "key", "Tab", "Tab", "Return")  # "New code"
        harness.wait_until(lambda: read_code(self.screen, window) not in (None, code), 30, "a new code")
        self.screen.run("xdotool", "key", "Escape")
        harness.wait_until(lambda: not self.screen.named("Quenderlin"), 10, "Escape to close the window")
        self.assertEqual(receiver.text(), "still here")

    def test_a_second_tray_start_shows_the_first_ones_window_and_ends(self):
        first = self.program()
        harness.wait_for_port(8765, timeout=60)
        lock = os.path.join(first.config_dir, "tray.lock")
        harness.wait_until(lambda: os.path.exists(lock), 30, "the lock file")
        second = self.program()
        self.assertEqual(second.proc.wait(timeout=60), 0)
        self.wait_for_window()
        self.assertIsNone(first.proc.poll())
        self.assertEqual(len(self.screen.named("Quenderlin")), 1)

    def test_run_key_start_tray_icon_menu_and_quit(self):
        """Started as the Run key starts it: no console window; the icon, its menu, the pairing
        row and Quit."""
        folder = os.path.join(self.wine.unix_path("C:\\"), "Program Files", "Quenderlin")
        wine_harness.install(folder)
        exe = "C:\\Program Files\\Quenderlin\\quenderlin.exe"
        self.assertEqual(self.wine.run(exe, "--autostart", "on")[0], 0)
        command = self.wine.reg_query(RUN_KEY, "Quenderlin")
        self.wine.run(exe, "--autostart", "off")
        # The shell starts the logon command with no console, as "start" does; a console program
        # started so gets a console window of its own (conhost's). /wait hands on the program's
        # exit status.
        prog = self.program(command=["wine", "start", "/wait", command.strip('"')])
        icon = self.wait_for_icon(prog)
        self.assertNotIn(b'"conhost.exe"', self.screen.run("xwininfo", "-root", "-tree").stdout)

        menu = self.open_menu(icon)
        save_screenshot(self.screen, "windows-tray-menu.png", crop=(0, 0, 300, 180))
        self.click_row(menu, 1)  # "Pair a device…"
        window = self.wait_for_window()
        self.assertEqual(self.screen.client_area(window)[2:], (340, 380))
        self.click_row(self.open_menu(icon), 4)  # "Quit"
        self.assertEqual(prog.proc.wait(timeout=30), 0)
        harness.wait_until(lambda: not self.screen.of_program(), 30, "the icon and the window going away")

class IcewmTray(DesktopTest):
    """The icon docked in a real notification area (icewm's), which Wine reaches by XEmbed."""

    def setUp(self):
        super().setUp()
        icewm = subprocess.Popen(["icewm"], env=dict(os.environ, DISPLAY=self.screen.display),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(icewm.wait, 10)
        self.addCleanup(icewm.terminate)
        harness.wait_until(lambda: selection_owner(self.screen.display, "_NET_SYSTEM_TRAY_S0"), 30, "icewm's tray")

    def docked_icon_centre(self):
        """The middle of an icon embedded in icewm's tray that shows the glyph, else None."""
        tree = self.screen.run("xwininfo", "-root", "-tree").stdout.decode()
        docks = re.findall(r'"YXTrayEmbedder": \(\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)', tree)
        width, _, pixels = self.screen.grey_screen()
        for w, h, x, y in ((int(v) for v in dock) for dock in docks):
            # The glyph's gradient is darker than icewm's light grey bar.
            if any(pixels[py * width + px] < 150 for px in range(x, x + w) for py in range(y, y + h)):
                return x + w // 2, y + h // 2
        return None

    def test_icon_docks_in_icewm_and_quit_ends_the_process(self):
        prog = self.program()
        icon = harness.wait_until(self.docked_icon_centre, 60, "the icon in icewm's tray")
        print("docked icon after %.2f s" % (time.monotonic() - prog.started), flush=True)
        menu = self.open_menu(icon)
        x, y, w, h = Xvfb.geometry(self.screen, menu)
        left = max(0, min(x, icon[0] - 40) - 8)
        save_screenshot(self.screen, "windows-icewm-tray.png",
                        crop=(left, y - 8, min(SCREEN_W, max(x + w, icon[0] + 40) + 8) - left, SCREEN_H - y + 8))
        self.click_row(menu, 4)  # "Quit"
        self.assertEqual(prog.proc.wait(timeout=30), 0)


if __name__ == "__main__":
    wine_harness.main()
