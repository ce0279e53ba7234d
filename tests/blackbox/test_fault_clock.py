"""Clock jumps: the server's wall clock is moved under a running server (libfaketime around the
program, reading its offset from a file at every call; the shipped program has no hook for this).
A phone whose clock is then 119 s ahead or behind is still served, 121 s is refused."""
import unittest

from harness import FakeClockTest

import quenderlin_phone as qp

UNAUTHORIZED = '{"error": "unauthorized"}'


class ClockJumps(FakeClockTest):
    def test_skew_window_after_jumps(self):
        cases = [  # (server clock minus true time in s, the phone is served)
            (0, True), (-119, True), (-121, False), (119, True), (121, False), (-3600, False), (0, True),
        ]
        for server_offset, served in cases:
            with self.subTest(server_offset=server_offset):
                self.jump(server_offset)
                # The server's own clock has moved: /time says so.
                true_ms = self.phone.server_time() - server_offset * 1000
                self.assertLess(abs(true_ms - qp.now_ms()), 10000)
                answer = self.phone.status()
                if served:
                    self.assertEqual((answer.status, answer.signed), (200, True), answer.text)
                else:
                    self.assertEqual((answer.status, answer.signed, answer.text), (401, False, UNAUTHORIZED))


if __name__ == "__main__":
    unittest.main(verbosity=2)
