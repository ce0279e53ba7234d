"""A thousand connections opened and left silent while a phone keeps working: the phone is still
answered, the server holds at most 512 connections (and threads) at once, the older ones giving
way to newer ones, the last ones are closed after the 15-second time-out, and every thread and
descriptor they took is given back. They come from many loopback addresses, as from many peers:
one address alone gets only its share of connections (test_load_drip)."""
import contextlib
import resource
import select
import time
import unittest

from harness import ProgramTest, phone_for
import stress_harness as sh

SILENT = 1000
PER_ADDRESS = 25
SOCKET_TIMEOUT_S = 15
MAX_CONNECTIONS = 512
# A soft descriptor limit below the burst, as the 1024 that many desktops start programs with is
# below a bigger one: the server must still take every connection (it raises its soft limit).
LOW_SOFT_LIMIT = 512


@contextlib.contextmanager
def low_descriptor_limit():
    """Programs started inside get a low soft limit (the hard limit unchanged)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (LOW_SOFT_LIMIT, hard))
    try:
        yield
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))



class SilentConnections(ProgramTest):
    def test_thousand_silent_connections(self):
        hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
        if hard != resource.RLIM_INFINITY and hard < SILENT + 100:
            self.skipTest("the hard descriptor limit %d leaves no room for %d connections" % (hard, SILENT))
        with low_descriptor_limit():
            prog, _ = self.console()
        pid = prog.proc.pid
        phone = phone_for(prog)
        idle_threads, idle_fds = sh.idle_counts(prog, phone)

        # Half send nothing at all, half stop in the middle of a head or a body.
        partial = [b"", b"GET /time HTTP/1.1\r\n", b"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345"]
        silent = []
        sources = sh.peer_addresses(SILENT // PER_ADDRESS)
        try:
            for i in range(SILENT):
                s = sh.connect_from(sources[i % len(sources)], prog.port)
                data = partial[0] if i % 2 == 0 else partial[1 + i // 2 % 2]
                if data:
                    s.sendall(data)
                silent.append((s, time.monotonic()))
            # The server holds as many as it may at once: one descriptor and one thread each.
            self.assertTrue(sh.wait_until(lambda: sh.descriptors(pid) >= idle_fds + MAX_CONNECTIONS, 60,
                                          "the accept of the silent connections"))
            # Beside them: the acceptors, and the threads of connections that gave way and are ending
            # (as many as 35 seen on two loaded cores under ThreadSanitizer; without the cap there
            # would be one per silent connection).
            self.assertLessEqual(sh.threads(pid), idle_threads + MAX_CONNECTIONS + MAX_CONNECTIONS // 4)

            # The phone is served meanwhile, signed status and the clock alike.
            for _ in range(20):
                answer = phone.status()
                self.assertEqual((answer.status, answer.signed), (200, True))
                self.assertEqual(answer.obj["status"], "ok")
                self.assertEqual(phone.request("GET", "/time").status, 200)

            lifetimes = self.wait_for_close(silent)
        finally:
            for s, _ in silent:
                s.close()
        # The last ones by the server's time-out, not earlier (a busy machine can only make it
        # later); those before them gave way to newer ones.
        self.assertGreaterEqual(max(lifetimes), SOCKET_TIMEOUT_S - 1)
        self.assertGreaterEqual(sorted(lifetimes)[-MAX_CONNECTIONS // 2], SOCKET_TIMEOUT_S - 1)
        sh.settle(pid, idle_threads, idle_fds)
        self.assertEqual(phone.status().status, 200)

    def wait_for_close(self, silent):
        """Waits (bounded) until the server has closed every silent connection without an answer;
        returns how long each one lived."""
        poller = select.poll()
        by_fd = {}
        for s, opened in silent:
            poller.register(s.fileno(), select.POLLIN)
            by_fd[s.fileno()] = (s, opened)
        lifetimes = []
        deadline = time.monotonic() + SOCKET_TIMEOUT_S + 120
        while by_fd and time.monotonic() < deadline:
            for fd, _ in poller.poll(1000):
                s, opened = by_fd.pop(fd)
                poller.unregister(fd)
                lifetimes.append(time.monotonic() - opened)
                self.assertEqual(s.recv(4096), b"", "a silent connection got an answer")
        self.assertEqual(len(by_fd), 0, "silent connections still open after the time-out")
        return lifetimes


if __name__ == "__main__":
    unittest.main(verbosity=2)
