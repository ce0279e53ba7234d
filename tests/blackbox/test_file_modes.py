"""File modes under a permissive umask (022): after a first start the configuration directory is
0700 and every file in it 0600; a directory and crash log that an earlier version left readable
to others are tightened at the next start."""
import os
import shutil
import stat
import tempfile
import unittest

from harness import ProgramTest, phone_for


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def with_umask_022():
    os.umask(0o022)


class FileModes(ProgramTest):
    def start_and_serve(self, **kw):
        prog, _ = self.console(preexec_fn=with_umask_022, **kw)
        self.assertEqual(phone_for(prog).status().status, 200)  # a nonce in the journal
        return prog

    def assert_private(self, config_dir):
        self.assertEqual(mode(config_dir), 0o700)
        names = sorted(os.listdir(config_dir))
        self.assertIn("crash.log", names)
        self.assertIn("config.json", names)
        for name in names:
            with self.subTest(file=name):
                self.assertEqual(mode(os.path.join(config_dir, name)) & 0o077, 0, oct(mode(os.path.join(config_dir, name))))

    def test_first_start(self):
        prog = self.start_and_serve()
        self.assert_private(prog.config_dir)
        self.assertEqual(mode(os.path.join(prog.config_dir, "crash.log")), 0o600)

    def test_looser_modes_are_tightened(self):
        home = tempfile.mkdtemp(prefix="quenderlin-home-")
        self.addCleanup(shutil.rmtree, home, True)
        prog = self.start_and_serve(home=home)
        prog.stop()
        os.chmod(prog.config_dir, 0o755)
        os.chmod(os.path.join(prog.config_dir, "crash.log"), 0o644)
        again = self.start_and_serve(home=home)
        self.assert_private(again.config_dir)


if __name__ == "__main__":
    unittest.main(verbosity=2)
