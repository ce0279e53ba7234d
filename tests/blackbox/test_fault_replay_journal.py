"""The replay journal never fails silently. With nonces.txt unusable (a directory stands in its
place), console mode prints one warning line, the crash log records it, and a request stamped
before the start is refused (it might have been accepted by the run before, whose journal is
lost), while a fresh one is served. A journal far larger than the window allows is read only
from its newest lines, with a note."""
import os
import shutil
import tempfile
import time
import unittest

from harness import ProgramTest, phone_for

import quenderlin_phone as qp

WARNING = "  [replay] cannot keep nonces.txt"
READ_BYTES = 4 << 20


class ReplayJournal(ProgramTest):
    def setUp(self):
        super().setUp()
        self.home = tempfile.mkdtemp(prefix="quenderlin-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.config = os.path.join(self.home, ".quenderlin")
        os.makedirs(self.config, mode=0o700)

    def crash_log(self):
        with open(os.path.join(self.config, "crash.log"), encoding="utf-8") as f:
            return f.read()

    def test_unusable_journal_warns_and_refuses_what_was_stamped_before_the_start(self):
        os.mkdir(os.path.join(self.config, "nonces.txt"))
        before_start = qp.now_ms() - 1000
        prog, banner = self.console(home=self.home)
        warnings = [line for line in banner if line.startswith("  [replay]")]
        self.assertEqual(len(warnings), 1, banner)
        self.assertTrue(warnings[0].startswith(WARNING), warnings[0])
        self.assertTrue(warnings[0].endswith("requests stamped before this start are refused"), warnings[0])
        self.assertIn("--- replay ", self.crash_log())
        self.assertIn(warnings[0], self.crash_log())

        phone = phone_for(prog)
        stale = phone.signed("GET", "/status", ts=str(before_start))
        self.assertEqual((stale.status, stale.signed), (401, False))
        fresh = phone.status()
        self.assertEqual((fresh.status, fresh.signed), (200, True))
        replayed = phone.signed("GET", "/status", ts=str(qp.now_ms()), nonce="same")
        self.assertEqual(replayed.status, 200)
        again = phone.signed("GET", "/status", ts=str(qp.now_ms()), nonce="same")
        self.assertEqual(again.status, 401, "the memory in the process still refuses a replay")

    def test_oversized_journal_is_read_from_its_newest_lines(self):
        now = qp.now_ms()
        newest = "%d %s\n" % (now + 200000, "ab" * 32)
        lines = READ_BYTES // len(newest) + 10
        with open(os.path.join(self.config, "nonces.txt"), "w") as f:
            f.write(("%d %s\n" % (now + 200000, "ef" * 32)) * lines)  # before the newest 4 MiB: never read
            f.write(("%d %s\n" % (now + 200000, "cd" * 32)) * lines)
            f.write(newest)
        prog, banner = self.console(home=self.home)
        notes = [line for line in banner if line.startswith("  [replay]")]
        self.assertEqual(len(notes), 1, banner)
        self.assertIn("only its newest %d were read" % READ_BYTES, notes[0])
        with open(os.path.join(self.config, "nonces.txt")) as f:
            self.assertEqual(f.read().splitlines(), ["%d %s" % (now + 200000, "cd" * 32), newest.strip()])
        self.assertEqual(phone_for(prog).status().status, 200)


if __name__ == "__main__":
    unittest.main(verbosity=2)
