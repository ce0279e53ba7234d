"""A short soak of mixed traffic from several phones at once: time, signed status, commands,
bad requests, forged signatures, pairing attempts and discovery. Every answer is checked; no
thread or descriptor is left behind and resident memory is reported (tools/soak/run is the
ten-minute form)."""
import sys
import unittest

from harness import ProgramTest, pairing_code, phone_for
import stress_harness as sh

SECONDS = 20
MAX_ROUNDS = 400


class Soak(ProgramTest):
    def test_mixed_traffic(self):
        prog, banner = self.console()
        report = sh.soak(self, prog, phone_for(prog), pairing_code(banner), SECONDS, MAX_ROUNDS)
        print("soak:", sh.describe(report), file=sys.stderr)
        self.assertGreater(report["requests"]["status"], 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
