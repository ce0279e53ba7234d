"""--autostart on a system other than Windows: the entry reads as off, every change fails without
touching anything, and the process ends with status 0."""
import os
import shutil
import sys
import tempfile
import unittest

from harness import ProgramTest


class AutostartElsewhere(ProgramTest):
    def test_status_and_changes(self):
        home = tempfile.mkdtemp(prefix="quenderlin-home-")
        self.addCleanup(shutil.rmtree, home, True)
        cases = [
            (["status"], "  autostart: off\n"),
            (["on"], "  autostart -> on  (failed / not Windows)\n"),
            (["on", "--port", "9000"], "  autostart -> on  (failed / not Windows)\n"),
            (["off"], "  autostart -> off  (failed / not Windows)\n"),
            (["status"], "  autostart: off\n"),
        ]
        for args, line in cases:
            self.assertEqual(self.run_program("--autostart", *args, home=home), (0, line, ""), args)
        # Nothing but the crash log was written.
        self.assertEqual(os.listdir(home), [".quenderlin"])
        self.assertEqual(os.listdir(os.path.join(home, ".quenderlin")), ["crash.log"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
