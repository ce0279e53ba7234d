"""`kill -9` at random moments during repeated --reset runs: config.json is always the old or the
new 78-byte file, never empty or partial, and nothing readable by others is left behind."""
import os
import random
import re
import stat
import time
import unittest

from harness import Program, ProgramTest

RUNS = 150
SECRET_FILE = re.compile(r'\A\{"secret": "[0-9a-f]{64}"\}\Z')


class KilledReset(ProgramTest):
    def read_config(self, home):
        with open(os.path.join(home, ".quenderlin", "config.json"), "rb") as f:
            return f.read()

    def test_config_is_old_or_new_whenever_killed(self):
        home = self.make_home()
        status, _, _ = self.run_program("--pair", home=home)
        self.assertEqual(status, 0)
        old = self.read_config(home)
        full_run = self.time_one_reset(home)
        rng = random.Random(8)
        outcomes = {"old": 0, "new": 0}
        for _ in range(RUNS):
            prog = Program("--reset", "--pair", home=home)
            try:
                time.sleep(rng.uniform(0, full_run * 1.2))
                prog.proc.kill()
                prog.proc.wait(timeout=10)
            finally:
                prog.stop()
            now = self.read_config(home)
            self.assertEqual(len(now), 78, now)
            self.assertRegex(now.decode("ascii"), SECRET_FILE)
            outcomes["old" if now == old else "new"] += 1
            old = now
        outcomes["temporary"] = self.check_leftovers(home)
        print("killed --reset runs: %(old)d left the old file, %(new)d the new one, "
              "%(temporary)d a temporary file" % outcomes)

    def time_one_reset(self, home):
        """How long one whole --reset run takes here (the kill moments spread over it)."""
        start = time.monotonic()
        status, _, _ = self.run_program("--reset", "--pair", home=home)
        self.assertEqual(status, 0)
        return time.monotonic() - start

    def check_leftovers(self, home):
        # A kill between creating the temporary file and renaming it may leave that file; it is
        # private to the user like the secret file itself.
        config = os.path.join(home, ".quenderlin")
        temporary = [name for name in os.listdir(config) if name.startswith(".config.json.")]
        for name in temporary:
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(config, name)).st_mode) & 0o077, 0, name)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(config, "config.json")).st_mode), 0o600)
        return len(temporary)

    def make_home(self):
        import shutil
        import tempfile
        home = tempfile.mkdtemp(prefix="quenderlin-kill-")
        self.addCleanup(shutil.rmtree, home, True)
        return home


if __name__ == "__main__":
    unittest.main(verbosity=2)
