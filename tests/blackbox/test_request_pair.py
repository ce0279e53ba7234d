"""POST /request-pair in console mode without a display: the 3-second limit, the code file and
its opening, and the code that it shows pairing a phone."""
import os
import re
import sys
import tempfile
import time
import shutil
import unittest

from harness import ProgramTest, fake_opener, opener_calls, pairing_code, phone_for, stored_secret, wait_until

import quenderlin_phone as qp

OK = '{"status": "ok"}'
CODE_FILE = re.compile(r"Pairing code: (\d{6})\nEnter it in the app within 2 min\.")


class RequestPair(ProgramTest):
    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="quenderlin-opener-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def start(self, path):
        self.prog, banner = self.console(env={"PATH": path})
        self.console_code = pairing_code(banner)
        self.phone = phone_for(self.prog, paired=False)
        self.code_file = os.path.join(self.prog.config_dir, "pairing_code.txt")

    def request_pair(self, body=b"", headers=()):
        answer = self.phone.request("POST", "/request-pair", headers, body)
        self.assertEqual((answer.status, answer.text), (200, OK))
        self.assertIsNone(answer.header("X-Sig"))
        return answer

    def read_code_file(self):
        with open(self.code_file, "rb") as f:
            content = f.read().decode("utf-8")
        m = CODE_FILE.fullmatch(content)
        self.assertIsNotNone(m, "pairing_code.txt holds %r" % content)
        return m.group(1)

    def test_limit_file_and_pairing(self):
        bindir, log = fake_opener(self.tmp)
        self.start(bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
        self.assertFalse(os.path.exists(self.code_file))

        sent = time.time()
        self.request_pair()
        first_answered = time.time()
        # Any body, or signature headers, change nothing: the answer is the same clear object.
        self.request_pair(b'{"any": ["json", 1]}', [("X-Ts", "1"), ("X-Nonce", "n"), ("X-Sig", "0" * 64)])
        within_limit = time.time() - sent < 3.0

        calls = wait_until(lambda: opener_calls(log), what="opening pairing_code.txt")
        self.assertEqual(len(calls[0]), 1, calls)
        self.assertTrue(os.path.samefile(calls[0][0], self.code_file), calls)
        code = self.read_code_file()

        # Let through only once the 3 s have passed since the first request. By then an opening
        # for the second request would long have been recorded.
        time.sleep(max(0.0, first_answered + 3.3 - time.time()))
        if within_limit:
            self.assertEqual(len(opener_calls(log)), 1, "the second request opened a code too")
        self.request_pair(b"\xff\xfe not even text")
        wait_until(lambda: len(opener_calls(log)) >= 2, what="the second opening")
        new_code = self.read_code_file()

        # The newest code replaces the console's and the first file's code, and pairs.
        for old in {self.console_code, code} - {new_code}:
            answer = self.phone.post_json("/pair", {"code": old, "eph_pub": qp.new_phone_key()[1].hex()})
            self.assertEqual(answer.obj, {"error": "bad code"})
        self.assertEqual(self.phone.pair(new_code).status, 200)
        self.assertEqual(self.phone.secret, stored_secret(self.prog))
        self.assertEqual(self.phone.status().status, 200)

    def test_code_printed_when_it_cannot_be_opened(self):
        # No opener on PATH: the file is still written, and the message goes to standard output.
        empty = os.path.join(self.tmp, "empty")
        os.mkdir(empty)
        self.start(empty)
        self.request_pair()
        first = self.prog.read_line(timeout=30)
        second = self.prog.read_line(timeout=30)
        m = re.fullmatch(r"\s*Pairing code: (\d{6})", first)
        self.assertIsNotNone(m, first)
        self.assertEqual(second.strip(), "Enter it in the app within 2 min.")
        self.assertEqual(self.read_code_file(), m.group(1))
        self.assertEqual(self.phone.pair(m.group(1)).status, 200)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
