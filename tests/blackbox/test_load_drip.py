"""Slow-drip connections: peers that send a byte of a head every two seconds (never long enough
for the 15-second read time-out) must not starve a paired phone. Two thousand of them, each from
an address of its own, while the phone is answered within seconds each time: the server holds
at most 512 connections (and so threads) at once, each newcomer taking the place of the oldest,
and the last ones are closed, unanswered, at the 20-second deadline of a whole request. One
address alone gets 32 connections at most; the rest are closed at once."""
import select
import time
import unittest

from harness import ProgramTest, phone_for
import stress_harness as sh

DRIPPING = 2000
MAX_CONNECTIONS = 512
DRIP_EVERY_S = 2.0
REQUEST_DEADLINE_S = 20
PER_PEER = 32
HEAD_START = b"GET /time HTTP/1.1\r\nX-Drip: "


class Dripping(ProgramTest):
    def answered_within(self):
        """The phone's answer time that counts as not starved: a phone that had to wait for a
        dripper to give way would wait for the 15-second read time-out or the 20-second deadline.
        Far below those, since a loaded machine delays an answer by a second now and then."""
        return 5.0

    def test_dripping_connections_do_not_starve_the_phone(self):
        sh.raise_descriptor_limit(DRIPPING)
        prog, _ = self.console()
        pid = prog.proc.pid
        phone = phone_for(prog)
        idle_threads, idle_fds = sh.idle_counts(prog, phone)

        sources = sh.peer_addresses(DRIPPING)
        open_at = {}
        try:
            for i in range(DRIPPING):
                s = sh.connect_from(sources[i % len(sources)], prog.port)
                s.sendall(HEAD_START)
                s.setblocking(False)
                open_at[s] = time.monotonic()
            # Beside them: the acceptors, and the threads of connections that gave way and are ending.
            # How many of those are still on their way out depends on the scheduler: on a loaded
            # two-core machine 53 were seen. Without the cap there would be one per dripper (2000).
            most_threads = idle_threads + MAX_CONNECTIONS + MAX_CONNECTIONS // 4
            peak = sh.threads(pid)

            poller = select.poll()
            by_fd = {}
            for s in open_at:
                poller.register(s.fileno(), select.POLLIN)
                by_fd[s.fileno()] = s
            lifetimes, slowest = [], 0.0
            next_drip = next_phone = time.monotonic()
            give_up = time.monotonic() + REQUEST_DEADLINE_S + 60
            while by_fd and time.monotonic() < give_up:
                now = time.monotonic()
                if now >= next_drip:
                    for s in by_fd.values():
                        try:
                            s.send(b"a")
                        except (BlockingIOError, ConnectionError):
                            pass  # closed meanwhile: the poll below sees it
                    next_drip = now + DRIP_EVERY_S
                if now >= next_phone:
                    peak = max(peak, sh.threads(pid))
                    started = time.monotonic()
                    answer = phone.status()
                    slowest = max(slowest, time.monotonic() - started)
                    self.assertEqual((answer.status, answer.signed), (200, True))
                    next_phone = time.monotonic() + 0.5
                for fd, _ in poller.poll(100):
                    s = by_fd[fd]
                    if sh.closed_by_server(s):
                        poller.unregister(fd)
                        del by_fd[fd]
                        lifetimes.append(time.monotonic() - open_at[s])
            self.assertEqual(len(by_fd), 0, "dripping connections still open long after the deadline")
        finally:
            for s in open_at:
                s.close()
        print("phone's slowest answer among %d dripping connections: %.3f s; closed after %.1f to %.1f s; "
              "%d threads at the most (%d idle)" % (DRIPPING, slowest, min(lifetimes), max(lifetimes), peak,
                                                     idle_threads))
        self.assertLess(slowest, self.answered_within())
        self.assertLessEqual(peak, most_threads)
        # The last ones by the deadline, not by the per-read time-out (a busy machine can only make
        # it later); those before them gave way to newer ones.
        self.assertGreaterEqual(max(lifetimes), REQUEST_DEADLINE_S - 1)
        self.assertLess(min(lifetimes), REQUEST_DEADLINE_S - 1)
        sh.settle(pid, idle_threads, idle_fds)
        self.assertEqual(phone.status().status, 200)

    def test_one_address_holds_at_most_its_share(self):
        prog, _ = self.console()
        phone = phone_for(prog)
        opened = []
        try:
            for _ in range(3 * PER_PEER):
                s = sh.connect_from("127.0.0.2", prog.port)
                s.sendall(HEAD_START)
                s.setblocking(False)
                opened.append(s)
            # The ones beyond the share are closed at once, unanswered; the share stays open.
            closes = sh.ServerCloses(opened)
            closes.wait_for(2 * PER_PEER, 30, "the refusal of the connections beyond the share")
            time.sleep(0.5)
            self.assertEqual(len(opened) - closes.poll(), PER_PEER)
            # The phone, on its own address, is served meanwhile.
            self.assertEqual(phone.status().status, 200)
        finally:
            for s in opened:
                s.close()

        # Once they are gone, the address is served again.
        def served():
            with sh.connect_from("127.0.0.2", prog.port) as s:
                s.sendall(b"GET /time HTTP/1.0\r\n\r\n")
                try:
                    return s.recv(4096).startswith(b"HTTP/1.0 200 ")
                except ConnectionResetError:
                    return False

        sh.wait_until(served, 30, "an answer to the address once its connections are gone")


if __name__ == "__main__":
    unittest.main(verbosity=2)
