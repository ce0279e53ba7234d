"""The pairing window as a screen reader and a keyboard user meet it (Xvfb, icewm, at-spi2-core
with the screen-reader flag on): the accessible tree holds the code that the card shows, a
readable time left, page tabs and a "New code" button whose action makes a new code; the
keyboard alone reaches and presses everything and closes the window; and a reader that reads
while the window closes, or a bus that goes away, changes nothing for the window."""
import re
import time
import unittest

import harness
from harness import ProgramTest, phone_for
from a11y_session import AccessibilityBus, missing_tools, nodes_with
from desktop_session import TAB_H, Xvfb, read_code, save_screenshot, start_tray_host

import quenderlin_phone as qp

REQUEST_PAIR = b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n"
SPOKEN_CODE = re.compile(r"Pairing code (\d) (\d) (\d) (\d) (\d) (\d)")


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class AccessibleWindowTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        start_tray_host(self.xvfb)
        self.bus = AccessibilityBus(self.xvfb)
        self.addCleanup(self.bus.stop)
        self.prog, _ = self.console(env=dict(self.xvfb.env, **self.bus.env))
        self.phone = phone_for(self.prog, paired=False)

    def open_window(self):
        phone_host = harness.add_phone_address()  # a phone's request: the window leaves the focus alone
        status, _, _ = harness.parse_answer(harness.raw_exchange(REQUEST_PAIR, port=self.prog.port, host=phone_host))
        self.assertEqual(status, 200)
        return harness.wait_until(lambda: self.xvfb.windows(), what="the pairing window")[0]

    def spoken_code(self, unlike=None):
        """The code that the tree gives (once it differs from unlike)."""
        def spoken():
            for node in self.bus.tree():
                m = SPOKEN_CODE.fullmatch(node["name"])
                if m and "".join(m.groups()) != unlike:
                    return "".join(m.groups())
            return None
        return harness.wait_until(spoken, what="a code in the accessible tree")

    def shown_code(self, window, unlike=None):
        """The code read off the card (once it differs from unlike)."""
        def readable():
            code = read_code(self.xvfb, window)
            return code if code and code != unlike else None
        return harness.wait_until(readable, what="a readable code on the card")

    def selected_tab(self):
        return [t["name"] for t in nodes_with(self.bus.tree(), role="page tab", state="selected")]

    def test_tree_holds_the_code_time_left_tabs_and_a_new_code_button(self):
        window = self.open_window()
        code = self.spoken_code()
        self.assertEqual(code, self.shown_code(window))
        tree = self.bus.tree()
        self.assertEqual(len(nodes_with(tree, role="frame", name="Quenderlin")), 1)
        self.assertEqual(len(nodes_with(tree, role="page tab list")), 1)
        tabs = [(t["name"], "selectable" in t["states"], "selected" in t["states"], "Press" in t["actions"])
                for t in nodes_with(tree, role="page tab")]
        self.assertEqual(tabs, [("Device code", True, True, True), ("System info", True, False, True)])
        time_left = [n["name"] for n in tree if n["name"].startswith("Time left: ")]
        self.assertEqual(len(time_left), 1)
        # The console's code of 10 minutes, which a phone's request for the window keeps.
        self.assertRegex(time_left[0], r"^Time left: (10 minutes|9 minutes( [1-5]0 seconds)?)$")
        button = nodes_with(tree, role="push button", name="New code")
        self.assertEqual(len(button), 1)
        self.assertIn("Press", button[0]["actions"])

        # The reader's press makes a new code, tells the reader, and the old code stops working.
        changed = self.bus.probe("act-watch", "push button", "New code", "Press")
        new = self.spoken_code(unlike=code)
        self.assertIn("Pairing code " + " ".join(new), changed)
        self.assertEqual(self.shown_code(window, unlike=code), new)
        with self.assertRaises(qp.PairingError):
            self.phone.pair(code)

        self.bus.probe("act", "page tab", "System info", "Press")
        harness.wait_until(lambda: self.selected_tab() == ["System info"], what="the info tab to be selected")
        tree = self.bus.tree()
        self.assertIn("showing", nodes_with(tree, role="label", name="Computer")[0]["states"])
        self.assertEqual(len(nodes_with(tree, role="image", name="QR code of the phone app's store page")), 1)

    def test_keyboard_alone_reaches_and_presses_everything_and_closes_the_window(self):
        window = self.open_window()
        code = self.spoken_code()
        self.assertFalse(nodes_with(self.bus.tree(), role="frame", state="active"))  # a phone asked for it
        x, y, _, _ = self.xvfb.geometry(window)
        self.xvfb.click(x + 170, y + TAB_H + 60)  # the user activates the window (the card's glyph)
        harness.wait_until(lambda: nodes_with(self.bus.tree(), name="Device code", state="focused"),
                           what="the first tab to have the focus")
        self.xvfb.run("xdotool", "key", "Tab", "Tab")
        harness.wait_until(lambda: nodes_with(self.bus.tree(), name="New code", state="focused"),
                           what="Tab to reach New code")
        time.sleep(0.3)  # the ring is painted after the focus moved
        save_screenshot(self.xvfb, "pair-window-keyboard.png", crop=self.xvfb.geometry(window))
        for key in ("Return", "space"):
            with self.subTest(key=key):
                self.xvfb.run("xdotool", "key", key)
                code = self.spoken_code(unlike=code)
                harness.wait_until(lambda: read_code(self.xvfb, window) == code, what="the card to show it")
        self.xvfb.run("xdotool", "key", "ctrl+Tab")
        harness.wait_until(lambda: self.selected_tab() == ["System info"], what="Ctrl+Tab to switch tabs")
        self.xvfb.run("xdotool", "key", "ctrl+Next")
        harness.wait_until(lambda: self.selected_tab() == ["Device code"], what="Ctrl+Page Down to switch back")
        self.xvfb.run("xdotool", "key", "Escape")
        harness.wait_until(lambda: not self.xvfb.windows(), what="Escape to close the window")

    def test_reading_while_the_window_closes_and_a_bus_that_goes_away_change_nothing(self):
        paired = phone_for(self.prog, paired=False)
        window = self.open_window()
        code = self.spoken_code()
        reader = self.bus.probe_in_background("read-for", "4")
        paired.pair(code)  # the window closes within a second, while the reader walks the tree
        harness.wait_until(lambda: not self.xvfb.windows(), what="the window to close after the pairing")
        reader.wait(timeout=30)

        window = self.open_window()
        self.bus.stop()  # the session bus and the accessibility bus behind it go away
        x, y, _, _ = self.xvfb.geometry(window)
        new = self.shown_code(window)
        self.xvfb.click(x + 170, y + TAB_H + 288)  # "New code"
        self.shown_code(window, unlike=new)
        self.xvfb.run("xdotool", "key", "Escape")
        harness.wait_until(lambda: not self.xvfb.windows(), what="Escape to close the window")
        self.assertIsNone(self.prog.proc.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
