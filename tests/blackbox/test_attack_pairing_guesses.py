"""Guessing the pairing code: an attacker on the network sends wrong codes as fast as the server
takes them and asks for the window (POST /request-pair) every three seconds, so that every code
burned by five wrong tries is renewed. Across all renewals 20 wrong codes get through; after them
/pair answers "no active pairing" and nothing renews a code until someone at the desktop asks for
one. Each run lasts a bounded time: a minute with the pairing window, half a minute without a
display. The owner then presses "New code" and pairs."""
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

import harness
from harness import ProgramTest, fake_opener, phone_for

from desktop_session import TAB_H, Xvfb, read_code, save_screenshot

BUDGET = 20  # wrong codes a day, across renewals
REQUEST_PAIR = b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n"
KEY = "11" * 32  # any phone key: a wrong code is refused before the key is used


def pair_request(code):
    body = json.dumps({"code": code, "eph_pub": KEY}).encode()
    return b"POST /pair HTTP/1.0\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)


class Guesser:
    """Wrong codes back to back on one thread, /request-pair every 3 s on another; counts the
    answers by their error text."""

    def __init__(self, port):
        self.port = port
        self.answers = {}
        self.stop = threading.Event()

    def guess(self):
        n = 0
        while not self.stop.is_set():
            code = "%06d" % (n % 1000000)  # never the right one but by a chance of 1 in 10^6 each
            n += 1
            _, _, body = harness.parse_answer(harness.raw_exchange(pair_request(code), port=self.port))
            error = json.loads(body).get("error", "paired")
            self.answers[error] = self.answers.get(error, 0) + 1

    def ask_for_windows(self):
        while not self.stop.wait(0):
            harness.raw_exchange(REQUEST_PAIR, port=self.port)
            self.stop.wait(3.05)

    def run_for(self, seconds):
        threads = [threading.Thread(target=self.guess), threading.Thread(target=self.ask_for_windows)]
        for t in threads:
            t.start()
        time.sleep(seconds)
        self.stop.set()
        for t in threads:
            t.join(timeout=60)
        return self.answers


class GuessesWithTheWindow(ProgramTest):
    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.stop)
        self.prog, _ = self.console(env=self.xvfb.env)

    def test_a_minute_of_guessing_gets_the_budget_and_the_owner_pairs_after_new_code(self):
        answers = Guesser(self.prog.port).run_for(60)
        print("a minute with the window:", answers, file=sys.stderr)
        self.assertEqual(answers.get("bad code"), BUDGET, answers)
        self.assertNotIn("paired", answers)
        self.assertGreater(answers.get("no active pairing", 0), 100, answers)  # it kept trying

        # The window is up (the last /request-pair), with no code on its card.
        window = harness.wait_until(lambda: self.xvfb.windows(), what="the pairing window")[0]
        time.sleep(1.5)  # a tick, which renews nothing
        self.assertIsNone(read_code(self.xvfb, window))
        save_screenshot(self.xvfb, "pair-window-stopped.png", crop=self.xvfb.geometry(window))

        x, y, _, _ = self.xvfb.geometry(window)
        self.xvfb.click(x + 170, y + TAB_H + 288)  # "New code"
        code = harness.wait_until(lambda: read_code(self.xvfb, window), what="a code after New code")
        phone = phone_for(self.prog, paired=False)
        phone.pair(code)
        self.assertEqual(phone.secret, harness.stored_secret(self.prog))


class GuessesWithoutADisplay(ProgramTest):
    def test_the_code_file_says_pairing_is_stopped(self):
        tmp = tempfile.mkdtemp(prefix="quenderlin-guess-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        bindir, _ = fake_opener(tmp)
        prog, _ = self.console(env={"PATH": bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")})
        answers = Guesser(prog.port).run_for(30)
        print("half a minute without a display:", answers, file=sys.stderr)
        self.assertEqual(answers.get("bad code"), BUDGET, answers)
        self.assertNotIn("paired", answers)
        # The requests after the stop found pairing stopped and said so instead of showing a code.
        code_file = os.path.join(prog.config_dir, "pairing_code.txt")
        with open(code_file, encoding="utf-8") as f:
            self.assertEqual(f.read(), "Pairing is stopped: too many wrong codes were tried.\n"
                                       "Restart Quenderlin to pair a phone.")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
