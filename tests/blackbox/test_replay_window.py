"""The replay memory on the real clock: a nonce stays refused for the whole 120-second window and
is accepted again once the window has passed. This test waits two minutes."""
import sys
import time
import unittest

from harness import ProgramTest, phone_for


class ReplayWindow(ProgramTest):
    def test_nonce_is_remembered_for_the_window_only(self):
        prog, _ = self.console()
        phone = phone_for(prog)
        accepted = phone.signed("GET", "/", nonce="window")
        self.assertEqual(accepted.status, 200)
        after = time.time()
        # Well inside the window, with fresh stamps and on either route: refused.
        for wait in (2.0, 30.0):
            time.sleep(max(0.0, after + wait - time.time()))
            self.assertEqual(phone.signed("GET", "/", nonce="window").status, 401)
            self.assertEqual(phone.signed("POST", "/", {"key": "zz"}, nonce="window").status, 401)
        # A refused replay does not renew the memory: past the window the nonce is new again.
        time.sleep(max(0.0, after + 121.0 - time.time()))
        answer = phone.signed("GET", "/", nonce="window")
        self.assertEqual((answer.status, answer.signed), (200, True))
        self.assertEqual(phone.signed("GET", "/", nonce="window").status, 401)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
