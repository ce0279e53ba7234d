"""The crash log as the program leaves it: a start record per run, and a start-up that goes on
when the log cannot be opened."""
import os
import re
import shutil
import stat
import sys
import tempfile
import unittest

from harness import ProgramTest

START = re.compile(r"=== started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d v1\.3\.0 pid (\d+) ===")


class CrashLog(ProgramTest):
    def setUp(self):
        super().setUp()
        self.home = tempfile.mkdtemp(prefix="quenderlin-home-")
        self.log = os.path.join(self.home, ".quenderlin", "crash.log")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.home, ignore_errors=True)

    def test_every_start_appends_a_record_after_an_empty_line(self):
        for _ in range(2):
            self.assertEqual(self.run_program("--version", home=self.home), (0, "1.3.0\n", ""))
        with open(self.log, "rb") as f:
            text = f.read().decode("utf-8")
        lines = text.split("\n")
        self.assertEqual(len(lines), 5, text)
        self.assertEqual((lines[0], lines[2], lines[4]), ("", "", ""), text)
        pids = [START.fullmatch(line).group(1) for line in (lines[1], lines[3])]
        self.assertNotEqual(pids[0], pids[1])
        # The one-shot commands leave the log, never the secret.
        self.assertFalse(os.path.exists(os.path.join(self.home, ".quenderlin", "config.json")))

    def test_a_console_start_is_recorded_too(self):
        prog, _ = self.console(home=self.home)
        self.assertEqual(prog.interrupt(), 0)
        with open(self.log, encoding="utf-8") as f:
            records = START.findall(f.read())
        self.assertEqual(records, [str(prog.proc.pid)])

    def test_start_up_goes_on_when_the_log_cannot_be_opened(self):
        os.makedirs(self.log)  # a directory of that name cannot be opened for appending
        self.assertEqual(self.run_program("--version", home=self.home), (0, "1.3.0\n", ""))
        prog, banner = self.console(home=self.home)
        self.assertTrue(any(line.startswith("  http://") for line in banner))
        self.assertEqual(prog.interrupt(), 0)
        self.assertEqual(os.listdir(self.log), [])

    @unittest.skipIf(os.geteuid() == 0, "root may append to a read-only file")
    def test_a_read_only_log_is_left_alone(self):
        os.makedirs(os.path.dirname(self.log))
        with open(self.log, "w") as f:
            f.write("earlier\n")
        os.chmod(self.log, stat.S_IRUSR)
        self.assertEqual(self.run_program("--version", home=self.home), (0, "1.3.0\n", ""))
        with open(self.log) as f:
            self.assertEqual(f.read(), "earlier\n")

    def test_a_home_where_no_directory_can_be_made(self):
        blocked = os.path.join(self.home, "file")
        with open(blocked, "w") as f:
            f.write("in the way\n")
        self.assertEqual(self.run_program("--version", home=blocked), (0, "1.3.0\n", ""))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
