"""Second tray starts racing the first: the lock file still holds an earlier run's record,
whose port another program now listens on. Every second start waits for the record of the
running holder and sends its POST /request-pair there, never to the stale port, and ends with
status 0. Headless tray mode (no display), a fake file opener."""
import os
import shutil
import socket
import tempfile
import threading
import time
import unittest

import harness
from harness import ProgramTest

ROUNDS = 5
DEAD_PID = 2 ** 22 + 12345  # above the default pid_max: no process has it


class StaleListener:
    """Another program on the port that the stale record names: counts the connections it gets."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind((harness.HOST, 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.connections = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.connections += 1
            conn.close()


class SecondStart(ProgramTest):
    def test_second_starts_never_use_a_stale_port(self):
        stale = StaleListener()
        self.addCleanup(stale.sock.close)
        tmp = tempfile.mkdtemp(prefix="quenderlin-second-")
        self.addCleanup(shutil.rmtree, tmp, True)
        bindir, log = harness.fake_opener(tmp)
        env = {"PATH": bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")}
        home = os.path.join(tmp, "home")
        os.makedirs(os.path.join(home, ".quenderlin"), mode=0o700)
        lock = os.path.join(home, ".quenderlin", "tray.lock")
        started = time.monotonic()
        for round_ in range(ROUNDS):
            with self.subTest(round=round_):
                with open(lock, "w") as f:
                    f.write("%d %d" % (stale.port, DEAD_PID))
                first = harness.Program(home=home, env=env)
                second = harness.Program(home=home, env=env)  # at once: the first may not have bound yet
                try:
                    # Either may take the lock; the other asks it and ends.
                    ended = harness.wait_until(
                        lambda: [p for p in (first, second) if p.proc.poll() is not None], 30, "a second start's end")
                    self.assertEqual(len(ended), 1)
                    self.assertEqual(ended[0].proc.returncode, 0)
                    # The first one got the request: its headless window wrote the code file.
                    harness.wait_until(lambda: len(harness.opener_calls(log)) > round_, 30, "the code file opened")
                finally:
                    first.stop()
                    second.stop()
        self.assertEqual(stale.connections, 0, "a second start used the stale port")
        print("%d rounds in %.1f s" % (ROUNDS, time.monotonic() - started))


if __name__ == "__main__":
    unittest.main(verbosity=2)
