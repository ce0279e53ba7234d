"""Guessing the pairing code from the network. Wrong codes count against their sender's address:
one address gets five tries at a code, and ten across all codes in a day, and is then refused as
if no pairing were open, while the owner's phone on another address still pairs with the code.
Only many addresses together reach the budget of all (100 wrong codes, 0.01 % of the codes):
pairing then stops until someone at the desktop asks for a new code, and the note that takes the
code's place names the addresses. Console mode without a display, a fake file opener; every loop
is bounded in time or count."""
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

import harness
from harness import ProgramTest, fake_opener, pairing_code, phone_for

import quenderlin_phone as qp
import stress_harness as sh

PER_CODE = 5
PER_DAY = 10
BUDGET = 100
REQUEST_PAIR = b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n"
KEY = "11" * 32  # any phone key: a wrong code is refused before the key is used


def pair_request(code):
    body = json.dumps({"code": code, "eph_pub": KEY}).encode()
    return b"POST /pair HTTP/1.0\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body)


def exchange_from(source, port, data):
    with sh.connect_from(source, port, timeout=20) as s:
        s.sendall(data)
        chunks = []
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)


class Guesser:
    """Wrong codes from one address, `every` seconds apart (or back to back), for `seconds` or
    `tries`, whichever ends first; counts the answers by their error text."""

    def __init__(self, source, port, wrong_code):
        self.source, self.port, self.wrong_code = source, port, wrong_code
        self.answers = {}

    def run(self, seconds=30.0, every=0.0, tries=1000):
        stop = time.monotonic() + seconds
        for _ in range(tries):
            if time.monotonic() >= stop:
                break
            _, _, body = harness.parse_answer(exchange_from(self.source, self.port, pair_request(self.wrong_code)))
            error = json.loads(body).get("error", "paired")
            self.answers[error] = self.answers.get(error, 0) + 1
            time.sleep(every)
        return self.answers


def wrong_for(code):
    return "000000" if code != "000000" else "000001"


class Guesses(ProgramTest):
    def setUp(self):
        super().setUp()
        tmp = tempfile.mkdtemp(prefix="quenderlin-guess-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        bindir, self.opener_log = fake_opener(tmp)
        self.prog, banner = self.console(env={"PATH": bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")})
        self.code = pairing_code(banner)

    def test_one_address_at_five_a_second_and_the_owner_pairs(self):
        started = time.monotonic()
        answers = Guesser("127.0.4.1", self.prog.port, wrong_for(self.code)).run(seconds=4.0, every=0.2)
        print("one address, 5 wrong codes a second for 4 s:", answers, file=sys.stderr)
        self.assertEqual(answers.get("bad code"), PER_CODE, answers)
        self.assertGreater(answers.get("no active pairing", 0), 10, answers)  # it kept trying, refused
        # The owner's phone, on its own address, pairs with the code at the first try.
        phone = phone_for(self.prog, paired=False)
        phone.pair(self.code)
        self.assertEqual(phone.secret, harness.stored_secret(self.prog))
        print("wall time %.1f s" % (time.monotonic() - started), file=sys.stderr)

    def test_twenty_addresses_stop_pairing_and_the_note_names_them(self):
        sources = ["127.0.4.%d" % i for i in range(1, 21)]
        guessers = [Guesser(s, self.prog.port, wrong_for(self.code)) for s in sources]
        for g in guessers:  # one after the other, so that the note's order is known
            g.run(seconds=30.0, tries=PER_CODE + 2)
        wrong = sum(g.answers.get("bad code", 0) for g in guessers)
        self.assertEqual(wrong, BUDGET, [g.answers for g in guessers])
        self.assertNotIn("paired", [a for g in guessers for a in g.answers])
        # Pairing is stopped: the owner's right code meets no pairing, and a window asked for
        # by a phone shows the note that names the addresses instead of a code.
        phone = phone_for(self.prog, paired=False)
        with self.assertRaises(qp.PairingError) as refused:
            phone.pair(self.code)
        self.assertIn("no active pairing", str(refused.exception.answer.obj))
        harness.raw_exchange(REQUEST_PAIR, port=self.prog.port)
        code_file = os.path.join(self.prog.config_dir, "pairing_code.txt")
        harness.wait_until(lambda: os.path.exists(code_file), 30, "the code file")
        with open(code_file, encoding="utf-8") as f:
            note = f.read()
        print("twenty addresses, %d wrong codes: %r" % (wrong, note), file=sys.stderr)
        self.assertEqual(note, "Pairing is stopped: too many wrong codes were tried from "
                               "127.0.4.1, 127.0.4.2, 127.0.4.3 and 17 more.\n"
                               "Restart Quenderlin to pair a phone.")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
