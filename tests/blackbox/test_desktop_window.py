"""The pairing window under Xvfb: opened by a phone's /request-pair, placed at the bottom right,
rate-limited, renewed by "New code", and closed by a pairing."""
import json
import socket
import time
import unittest

import harness
from harness import ProgramTest, phone_for
import os
import subprocess
import tempfile

from desktop_session import SCREEN_H, SCREEN_W, TAB_H, Xvfb, read_code, save_screenshot

import quenderlin_phone as qp

REQUEST_PAIR = b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n"


class PairWindowTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        self.prog, _ = self.console(env=self.xvfb.env)
        self.phone = phone_for(self.prog, paired=False)

    def request_pair(self):
        status, _, body = harness.parse_answer(harness.raw_exchange(REQUEST_PAIR, port=self.prog.port))
        self.assertEqual((status, json.loads(body)), (200, {"status": "ok"}))

    def wait_for_window(self):
        return harness.wait_until(lambda: self.xvfb.windows(), what="the pairing window")[0]

    def wait_for_code(self, window, unlike=None):
        def readable():
            code = read_code(self.xvfb, window)
            return code if code and code != unlike else None
        return harness.wait_until(readable, what="a readable code on the card")

    def test_request_opens_the_window_at_the_bottom_right_and_pairing_closes_it(self):
        self.request_pair()
        window = self.wait_for_window()
        self.assertEqual(self.xvfb.geometry(window), (SCREEN_W - 340 - 24, SCREEN_H - 380 - 72, 340, 380))
        self.request_pair()  # let through or not, an open window stays the only one
        self.assertEqual(len(self.xvfb.windows()), 1)

        shown = self.wait_for_code(window)
        self.phone.pair(shown)
        harness.wait_until(lambda: not self.xvfb.windows(), what="the window closing after the pairing")
        self.assertEqual(self.phone.hostname, socket.gethostname())

    def test_new_code_makes_the_old_code_fail(self):
        self.request_pair()
        window = self.wait_for_window()
        old = self.wait_for_code(window)
        x, y, _, _ = self.xvfb.geometry(window)
        self.xvfb.click(x + 170, y + TAB_H + 288)  # the middle of the "New code" button
        new = self.wait_for_code(window, unlike=old)
        with self.assertRaises(qp.PairingError) as refused:
            self.phone.pair(old)
        self.assertEqual(refused.exception.answer.status, 403)
        self.phone.pair(new)

    def test_info_tab_shows_a_qr_code_that_leads_to_the_app(self):
        self.request_pair()
        window = self.wait_for_window()
        geometry = self.xvfb.geometry(window)
        self.wait_for_code(window)
        save_screenshot(self.xvfb, "pair-window-code.png", crop=geometry)
        x, y, w, _ = geometry
        self.xvfb.click(x + w * 3 // 4, y + TAB_H // 2)  # "System info"
        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "info.png")

            def decoded():
                self.xvfb.screenshot(shot, crop=geometry)
                out = subprocess.run(["zbarimg", "--raw", "-q", shot], stdout=subprocess.PIPE).stdout
                return out.decode().strip()
            self.assertEqual(harness.wait_until(decoded, what="a QR code on the info tab"),
                             "https://play.google.com/store/apps/details?id=com.quenderlin")
        save_screenshot(self.xvfb, "pair-window-info.png", crop=geometry)

    def test_second_request_within_three_seconds_opens_nothing(self):
        first = time.time()  # the server's stamp of the first request lies between these two
        self.request_pair()
        first_answered = time.time()
        window = self.wait_for_window()
        self.xvfb.close_window(window)
        harness.wait_until(lambda: not self.xvfb.windows(), what="the window closing")
        self.request_pair()
        if time.time() - first >= 3.0:
            self.skipTest("the machine was too slow to send the second request within 3 s")
        # Give a wrongly let-through request ample time to show a window, then look.
        time.sleep(1.5)
        self.assertEqual(self.xvfb.windows(), [])
        harness.wait_until(lambda: time.time() - first_answered >= 3.0, what="the interval passing")
        self.request_pair()
        self.wait_for_window()


class ScaledWindowTest(ProgramTest):
    """At a display scale of 1.25 the window keeps its logical layout in 1.25 times the pixels."""

    def test_place_and_size_follow_the_scale(self):
        xvfb = Xvfb()
        self.addCleanup(xvfb.stop)
        prog, _ = self.console(env=dict(xvfb.env, QT_SCALE_FACTOR="1.25"))
        raw = harness.raw_exchange(REQUEST_PAIR, port=prog.port)
        self.assertEqual(harness.parse_answer(raw)[0], 200)
        window = harness.wait_until(lambda: xvfb.windows(), what="the pairing window")[0]
        self.assertEqual(xvfb.geometry(window), (SCREEN_W - 425 - 30, SCREEN_H - 475 - 90, 425, 475))


if __name__ == "__main__":
    unittest.main()
