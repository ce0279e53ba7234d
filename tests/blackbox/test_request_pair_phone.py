"""POST /request-pair from phones on the network (addresses outside 127/8, put on the test
namespace's loopback), in console mode without a display: a phone's request never replaces a
live code, nor shows it again; it gets a fresh code only when none is live; and one address is
let through three times in five minutes at most, while another address still is."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from harness import ProgramTest, fake_opener, opener_calls, pairing_code, phone_for, wait_until

import stress_harness as sh

PHONE_A = "10.9.0.2"
PHONE_B = "10.9.0.3"
REQUEST_PAIR = b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n"
INTERVAL = 3.0


class PhoneRequestsPair(ProgramTest):
    def setUp(self):
        super().setUp()
        for address in (PHONE_A, PHONE_B):  # in the namespace that netns_run made for this test
            subprocess.run(["ip", "addr", "replace", address + "/32", "dev", "lo"], check=True)
        tmp = tempfile.mkdtemp(prefix="quenderlin-phone-pair-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        bindir, self.log = fake_opener(tmp)
        self.prog, banner = self.console(env={"PATH": bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")})
        self.console_code = pairing_code(banner)
        self.code_file = os.path.join(self.prog.config_dir, "pairing_code.txt")

    def ask_from(self, source):
        with sh.connect_from(source, self.prog.port, timeout=20) as s:
            s.sendall(REQUEST_PAIR)
            answer = s.recv(4096)
        self.assertTrue(answer.startswith(b"HTTP/1.0 200 "), answer[:40])
        time.sleep(0.5)  # what it starts, it starts at once: the fallback thread has run by then

    def shown_code(self):
        with open(self.code_file, encoding="utf-8") as f:
            return f.read().split("\n")[0].split(": ")[1]

    def pair(self, code):
        self.assertEqual(phone_for(self.prog, paired=False).pair(code).status, 200)

    def test_live_codes_stay_and_each_address_is_limited(self):
        started = time.monotonic()
        self.ask_from(PHONE_A)  # the console's code is live: nothing is replaced or shown
        self.assertEqual(opener_calls(self.log), [])
        self.pair(self.console_code)

        time.sleep(INTERVAL)
        self.ask_from(PHONE_A)  # no live code now: a fresh one, shown once
        wait_until(lambda: opener_calls(self.log), 30, "the code file opened")
        code = self.shown_code()
        time.sleep(INTERVAL)
        self.ask_from(PHONE_A)  # let through, but the code is live: the same code, not shown again
        self.assertEqual(len(opener_calls(self.log)), 1)
        self.assertEqual(self.shown_code(), code)
        self.pair(code)

        time.sleep(INTERVAL)
        self.ask_from(PHONE_A)  # its fourth within five minutes: not let through
        self.assertEqual(len(opener_calls(self.log)), 1)
        self.ask_from(PHONE_B)  # another address is
        wait_until(lambda: len(opener_calls(self.log)) == 2, 30, "the second code file")
        self.pair(self.shown_code())
        print("wall time %.1f s" % (time.monotonic() - started))


if __name__ == "__main__":
    unittest.main(verbosity=2)
