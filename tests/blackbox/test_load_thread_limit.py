"""A failed thread start: the server runs under a limit of 300 tasks while 400 slow connections
from many addresses ask for a thread each. Those that get none are closed at once, unanswered;
the server goes on (console mode does not end, tray mode's accept loop lives on) and answers the
phone again as soon as the slow connections are gone."""
import os
import resource
import shutil
import tempfile
import time
import unittest

import harness
from harness import ProgramTest, phone_for
import stress_harness as sh

TASK_LIMIT = 300
SLOW = 400
PER_ADDRESS = 20
# A user that owns no process here: the task limit counts every task of the user.
SPARE_UID = 54321


def in_initial_user_namespace():
    with open("/proc/self/uid_map") as f:
        return f.read().split() == ["0", "0", "4294967295"]


def as_limited_user():
    """Runs in the child before the program: a spare user, whose tasks the limit counts (root's
    are exempt), with at most TASK_LIMIT of them."""
    os.setgroups([])
    os.setgid(SPARE_UID)
    os.setuid(SPARE_UID)
    resource.setrlimit(resource.RLIMIT_NPROC, (TASK_LIMIT, TASK_LIMIT))


class ThreadLimit(ProgramTest):
    def setUp(self):
        super().setUp()
        if os.geteuid() != 0 or not in_initial_user_namespace():
            self.skipTest("needs root to run the program as a spare user under a task limit")
        if harness.is_address_sanitizer_build():
            # Seen once on a loaded machine: the sanitized tray mode did not listen within 60 s
            # under the task limit. The plain build runs this test.
            self.skipTest("AddressSanitizer's build under a task limit is not reliable here")
        sh.raise_descriptor_limit(SLOW)
        self.home = tempfile.mkdtemp(prefix="quenderlin-home-")
        os.chown(self.home, SPARE_UID, SPARE_UID)
        self.addCleanup(shutil.rmtree, self.home, True)
        programs = tempfile.mkdtemp(prefix="quenderlin-bin-")
        self.addCleanup(shutil.rmtree, programs, True)
        self.binary = harness.copy_program(programs)

    def start(self, mode):
        if mode == "console":
            prog, _ = self.console(home=self.home, preexec_fn=as_limited_user, binary=self.binary)
            return prog
        prog = harness.Program(home=self.home, preexec_fn=as_limited_user, binary=self.binary)
        self.programs.append(prog)
        harness.wait_for_port(8765)
        prog.port = 8765
        harness.wait_until(lambda: os.path.exists(os.path.join(prog.config_dir, "config.json")), 30,
                           "the secret file")
        return prog

    def test_server_goes_on_when_no_thread_can_start(self):
        for mode in ("tray", "console"):  # tray first: it has no banner to name a fallback port
            with self.subTest(mode=mode):
                prog = self.start(mode)
                try:
                    self.exhaust_and_recover(prog)
                finally:
                    prog.stop()

    def exhaust_and_recover(self, prog):
        pid = prog.proc.pid
        phone = phone_for(prog)
        self.assertEqual(phone.status().status, 200)
        sources = sh.peer_addresses(SLOW // PER_ADDRESS)
        slow = []
        try:
            for i in range(SLOW):
                s = sh.connect_from(sources[i % len(sources)], prog.port)
                s.sendall(b"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345")
                s.setblocking(False)
                slow.append(s)
            # Every connection beyond the limit is closed at once, without an answer.
            sh.ServerCloses(slow).wait_for(SLOW - TASK_LIMIT, 60, "the closing of the connections that got no thread")
            self.assertLessEqual(sh.threads(pid), TASK_LIMIT)
            self.assertIsNone(prog.proc.poll(), "the program ended")
        finally:
            for s in slow:
                s.close()

        # The slow ones gone, the phone is answered again, by the same process.
        def answered():
            try:
                return phone.status().status == 200
            except (OSError, Exception):
                return False

        sh.wait_until(answered, 60, "an answer to the phone after the thread starts failed")
        self.assertIsNone(prog.proc.poll(), "the program ended")
        time.sleep(0.5)
        for _ in range(5):
            self.assertEqual(phone.status().status, 200)


if __name__ == "__main__":
    unittest.main(verbosity=2)
