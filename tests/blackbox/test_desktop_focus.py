"""Who has the keyboard when the pairing window appears, under a real window manager (icewm on
Xvfb): a window that a phone asked for leaves the focus with the editor the user types in, and
the next phrase lands there; a click makes it an ordinary window that the keyboard works (Escape
closes it). A window opened from the tray, or by a second start of the program, takes the focus."""
import os
import shutil
import time
import unittest

import harness
from harness import ProgramTest, phone_for
from desktop_session import TAB_H, Xvfb, start_tray_host
from x11_session import RECEIVER, Receiver

REQUEST_PAIR = b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n"
OK = {"status": "ok"}


def missing_tools():
    return [t for t in ("Xvfb", "icewm", "xdotool") if shutil.which(t) is None] + \
        ([] if os.path.exists(RECEIVER) else ["receiver"])


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class FocusTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        start_tray_host(self.xvfb)
        self.editor = Receiver(self.xvfb, focus_once=True)
        self.addCleanup(self.editor.close)

    def focus(self):
        return int(self.xvfb.run("xdotool", "getwindowfocus").stdout.decode().strip() or 0)

    def wait_for_window(self):
        return harness.wait_until(lambda: self.xvfb.windows(), what="the pairing window")[0]

    def test_a_phones_window_leaves_the_focus_until_clicked(self):
        prog, _ = self.console(env=self.xvfb.env)
        phone = phone_for(prog)
        editor = self.focus()
        phone_host = harness.add_phone_address()
        status, _, _ = harness.parse_answer(harness.raw_exchange(REQUEST_PAIR, port=prog.port, host=phone_host))
        self.assertEqual(status, 200)
        window = self.wait_for_window()
        time.sleep(1.0)  # long enough for a window manager to hand the focus over, were it asked to
        self.assertEqual(self.focus(), editor)
        answer = phone.type_text("still here")
        self.assertEqual((answer.status, answer.obj), (200, OK))
        harness.wait_until(lambda: self.editor.text() == "still here", what="the phrase in the editor")

        x, y, _, _ = self.xvfb.geometry(window)
        self.xvfb.click(x + 170, y + TAB_H + 60)  # the card's glyph: nothing to press there
        harness.wait_until(lambda: self.focus() == window, what="the clicked window to take the focus")
        self.xvfb.run("xdotool", "key", "Escape")
        harness.wait_until(lambda: not self.xvfb.windows(), what="Escape to close the window")

    def test_the_trays_window_and_a_second_starts_take_the_focus(self):
        tray = harness.Program(env=self.xvfb.env)
        self.programs.append(tray)
        editor = self.focus()

        def icon():
            out = self.xvfb.run("xdotool", "search", "--onlyvisible", "--class", "quenderlin").stdout.decode()
            return [int(w) for w in out.split()]
        x, y, w, h = self.xvfb.geometry(harness.wait_until(icon, what="the tray icon")[0])
        self.xvfb.click(x + w // 2, y + h // 2)  # a left click: "Pair a device…"
        window = self.wait_for_window()
        harness.wait_until(lambda: self.focus() == window, what="the tray's window to take the focus")
        self.assertNotEqual(window, editor)
        self.xvfb.run("xdotool", "key", "Escape")
        harness.wait_until(lambda: not self.xvfb.windows(), what="Escape to close the window")

        self.xvfb.run("xdotool", "windowfocus", str(editor))  # the user goes back to typing
        harness.wait_until(lambda: self.focus() == editor, what="the editor to have the focus again")
        second = harness.Program(home=tray.home, env=self.xvfb.env)
        self.programs.append(second)
        self.assertEqual(second.proc.wait(timeout=60), 0)
        window = self.wait_for_window()
        harness.wait_until(lambda: self.focus() == window, what="a second start's window to take the focus")


if __name__ == "__main__":
    unittest.main(verbosity=2)
