"""A restart keeps its port: the connections that the server closed a moment ago wait in
TIME_WAIT on port 8765, and the program started again at once must still bind 8765 (phones then
need no new discovery). A second program while the first runs still falls back to a free port."""
import re
import unittest

from harness import ProgramTest, phone_for, raw_exchange

PORT = 8765
BUSY = re.compile(r"  \(port %d was busy -> using free port (\d+)\)" % PORT)


class RestartPort(ProgramTest):
    def test_restart_right_after_traffic_keeps_the_port(self):
        prog, banner = self.console()
        self.assertEqual(prog.port, PORT, banner)
        phone = phone_for(prog)
        for _ in range(50):
            self.assertTrue(raw_exchange(b"GET /time HTTP/1.0\r\n\r\n", port=PORT).startswith(b"HTTP/1.0 200 "))
        self.assertEqual(phone.status().status, 200)
        self.assertEqual(prog.interrupt(), 0)

        again, banner = self.console(home=prog.home)
        self.assertEqual(again.port, PORT, banner)
        self.assertFalse(any(BUSY.fullmatch(line) for line in banner), banner)
        self.assertEqual(phone_for(again).status().status, 200)

        # Address reuse does not share a port that a listening program holds.
        second, banner = self.console()
        self.assertNotEqual(second.port, PORT)
        self.assertTrue(any(BUSY.fullmatch(line) for line in banner), banner)
        self.assertEqual(phone_for(again).status().status, 200)


if __name__ == "__main__":
    unittest.main(verbosity=2)
