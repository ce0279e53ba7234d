"""Replaying captured requests: a signed request seen on the network is refused when it is sent
again after the program restarts (the replay memory lives in CONFIG_DIR/nonces.txt), and one
stamped ahead of the server's clock stays refused for as long as its stamp can pass the window,
past the 120 s after it was first accepted (libfaketime moves the server's clock)."""
import os
import shutil
import stat
import sys
import tempfile
import unittest

from harness import FakeClockTest, ProgramTest, phone_for

import quenderlin_phone as qp

UNAUTHORIZED = '{"error": "unauthorized"}'


class ReplayAfterRestart(ProgramTest):
    def test_a_request_captured_before_a_restart_is_refused_after_it(self):
        home = tempfile.mkdtemp(prefix="quenderlin-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        first, _ = self.console(home=home)
        phone = phone_for(first)
        captured = {"ts": str(qp.now_ms()), "nonce": qp.new_nonce()}
        # An unknown key types nothing; its answer is signed, so the request passed verification.
        typed = qp.encrypt(qp.transport_key(phone.secret), '{"key": "zz"}')
        self.assertEqual(phone.signed("GET", "/status", **captured).status, 200)
        self.assertTrue(phone.signed("POST", "/key", body=typed, ts=captured["ts"],
                                     nonce="post-" + captured["nonce"]).signed)
        first.proc.kill()  # no orderly end: what was accepted is on disk already
        first.proc.wait(timeout=10)

        second, _ = self.console(home=home)
        phone = phone_for(second)
        for replay in [lambda: phone.signed("GET", "/status", **captured),
                       lambda: phone.signed("POST", "/key", body=typed, ts=captured["ts"],
                                            nonce="post-" + captured["nonce"])]:
            answer = replay()
            self.assertEqual((answer.status, answer.signed, answer.text), (401, False, UNAUTHORIZED))
        self.assertEqual(phone.status().status, 200)  # a fresh request is served

        journal = os.path.join(second.config_dir, "nonces.txt")
        self.assertEqual(stat.S_IMODE(os.stat(journal).st_mode), 0o600)
        with open(journal, encoding="ascii") as f:
            text = f.read()
        self.assertNotIn(captured["nonce"], text)  # digests only
        self.assertEqual(len(text.splitlines()), 3)


class ReplayOfAFutureStamp(FakeClockTest):
    def test_refused_while_its_stamp_can_pass(self):
        ahead = str(qp.now_ms() + 110000)  # a phone clock 110 s fast, within the window
        nonce = qp.new_nonce()
        self.assertEqual(self.phone.signed("GET", "/status", ts=ahead, nonce=nonce).status, 200)
        # 121 s and 229 s later the stamp still passes (11 s and 119 s behind the server): the
        # same request is refused, while a fresh nonce with that very stamp is served.
        for offset in (121, 229):
            with self.subTest(server_offset=offset):
                self.jump(offset)
                replay = self.phone.signed("GET", "/status", ts=ahead, nonce=nonce)
                self.assertEqual((replay.status, replay.text), (401, UNAUTHORIZED))
                self.assertEqual(self.phone.signed("GET", "/status", ts=ahead).status, 200)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
