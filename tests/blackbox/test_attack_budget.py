"""The buffer budget filled: five addresses keep sixteen connections each, every one holding a
head of 98 lines of 8 KB and all but the last bytes of the largest body (about 1 MB), so that
four of them fill their quarters of the 64 MB budget and the fifth the rest; whatever is closed is opened again at once, for longer than
a request's 20-second deadline. The phone's signed requests are answered throughout: a status
(a 200-byte GET, inside the 16 KB that every new connection gets) and a command whose body is
past 16 KB (for which the biggest holder gives way)."""
import socket
import sys
import time
import unittest

from harness import ProgramTest, phone_for
import stress_harness as sh

ADDRESSES = ["127.0.9.%d" % i for i in range(1, 6)]
PER_ADDRESS = 16
HEADER_LINES = 98
HEADER_LINE_BYTES = 8000
BODY_BYTES = 262144
RUN_S = 24.0         # longer than one request deadline (20 s)
PHONE_EVERY_S = 0.5
LONG_COMMAND = {"nothing": "x" * 30000}  # about 40 KB of envelope; answered "no text or key"


def holding_request():
    lines = ["POST /command HTTP/1.1", "Content-Length: %d" % BODY_BYTES]
    for i in range(HEADER_LINES):
        name = "X-Fill-%02d: " % i
        lines.append(name + "a" * (HEADER_LINE_BYTES - len(name)))
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + b"b" * (BODY_BYTES - 16)


class Holders:
    """The attacker's connections, reopened as soon as the server closes one."""

    def __init__(self, port):
        self.port = port
        self.request = holding_request()
        self.sockets = {}  # socket -> its address
        self.opened = 0

    def open(self, address):
        try:
            s = sh.connect_from(address, self.port, timeout=5.0)
        except OSError:
            return
        try:
            s.sendall(self.request)
        except OSError:
            pass  # gave way at once: reopened at the next round
        s.setblocking(False)
        self.sockets[s] = address
        self.opened += 1

    def fill(self):
        for address in ADDRESSES:
            for _ in range(PER_ADDRESS):
                self.open(address)

    def reopen_closed(self):
        for s, address in list(self.sockets.items()):
            if sh.closed_by_server(s):
                s.close()
                del self.sockets[s]
                self.open(address)

    def close(self):
        for s in self.sockets:
            s.close()


class BudgetFull(ProgramTest):
    def test_phone_is_answered_while_the_budget_is_full(self):
        sh.raise_descriptor_limit(len(ADDRESSES) * PER_ADDRESS * 2)
        prog, _ = self.console()
        phone = phone_for(prog)
        holders = Holders(prog.port)
        started = time.monotonic()
        answered, slowest = 0, 0.0
        try:
            holders.fill()
            while time.monotonic() - started < RUN_S:
                for ask in (phone.status, lambda: phone.signed("POST", "/", LONG_COMMAND)):
                    asked = time.monotonic()
                    answer = ask()
                    slowest = max(slowest, time.monotonic() - asked)
                    self.assertTrue(answer.signed, "refused after %.1f s: %r" % (asked - started, answer))
                    self.assertIn(answer.status, (200, 400))
                    answered += 1
                holders.reopen_closed()
                time.sleep(PHONE_EVERY_S)
        finally:
            holders.close()
        print("budget held by %d connections from %d addresses (%d opened in %.0f s): the phone answered "
              "%d of %d, slowest %.3f s" % (len(ADDRESSES) * PER_ADDRESS, len(ADDRESSES), holders.opened, RUN_S,
                                            answered, answered, slowest), file=sys.stderr)
        self.assertGreater(holders.opened, len(ADDRESSES) * PER_ADDRESS, "the attack was never renewed")


class MinimumRate(ProgramTest):
    def test_a_request_past_16_kb_that_drips_is_closed_early(self):
        prog, _ = self.console()
        s = sh.connect_from("127.0.9.9", prog.port)
        self.addCleanup(s.close)
        started = time.monotonic()
        s.sendall(b"POST /command HTTP/1.1\r\nContent-Length: 200000\r\n\r\n" + b"b" * 20000)
        s.settimeout(0.5)
        closed_after = None
        while time.monotonic() - started < 15:  # the deadline would close it at 20 s
            try:
                s.send(b"b" * 1000)  # 2 KB a second
                data = s.recv(4096)
            except socket.timeout:
                continue
            except (ConnectionError, OSError):
                data = b""
            self.assertEqual(data, b"", "an answer where none was due")
            closed_after = time.monotonic() - started
            break
        print("dripping past 16 KB: closed after %s s" % closed_after, file=sys.stderr)
        self.assertIsNotNone(closed_after, "still open after 15 s")
        self.assertLess(closed_after, 5.0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
