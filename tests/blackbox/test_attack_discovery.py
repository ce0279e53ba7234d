"""Discovery under attack, on 127.0.0.1:8767 only (never broadcast): another local program cannot
bind the port beside the responder (and so never sees a phone's query or answers it), replies
to one sender address are limited to 5 a second with a burst of 10, so that a flood from one
address leaves another phone answered, a reply is no larger than its query allows, and the
socket is not inherited by programs the server starts."""
import os
import socket
import sys
import time
import unittest

from harness import HOST, ProgramTest

import quenderlin_phone as qp

RATE = 5.0    # replies a second to one sender
BURST = 10.0  # and its burst
ROOM = 64     # the bytes that every query may have back
WAIT = 20.0   # generous: a reply on loopback normally takes well under a millisecond
O_CLOEXEC = 0o2000000


def socket_inodes(pid):
    """inode -> descriptor number of the process's sockets."""
    found = {}
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            found[target[8:-1]] = int(fd)
    return found


def udp_inode(port):
    with open("/proc/net/udp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if int(fields[1].split(":")[1], 16) == port:
                return fields[9]
    return None


class DiscoveryAttacks(ProgramTest):
    def start(self, **kw):
        prog, banner = self.console(**kw)
        self.assertIsNotNone(qp.discover(timeout=WAIT, tries=100), "the responder never answered")
        time.sleep(2.0 / RATE)  # the tries above may have spent tokens; a few come back
        return prog

    def test_no_second_socket_binds_the_port(self):
        self.start()
        attempts = [("SO_REUSEADDR", socket.SO_REUSEADDR, "0.0.0.0"),
                    ("SO_REUSEADDR", socket.SO_REUSEADDR, HOST),
                    ("SO_REUSEPORT", socket.SO_REUSEPORT, "0.0.0.0"),
                    ("SO_REUSEPORT", socket.SO_REUSEPORT, HOST),
                    ("no option", None, HOST)]
        for name, option, address in attempts:
            with self.subTest(option=name, address=address):
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                try:
                    if option is not None:
                        s.setsockopt(socket.SOL_SOCKET, option, 1)
                    with self.assertRaises(OSError) as refused:
                        s.bind((address, qp.DISCOVERY_PORT))
                    self.assertEqual(refused.exception.errno, 98)  # EADDRINUSE
                finally:
                    s.close()
        # The responder still has the port to itself.
        self.assertIsNotNone(qp.discover(timeout=WAIT, tries=100))

    def test_replies_are_rate_limited(self):
        self.start()
        time.sleep(2.0)  # a full bucket
        s = qp.discovery_socket(0.5)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
        sent = 400
        started = time.monotonic()
        for _ in range(sent):
            s.sendto(qp.DISCOVERY_MAGIC.encode(), (qp.DISCOVERY_HOST, qp.DISCOVERY_PORT))
        replies = 0
        try:
            while True:
                s.recvfrom(4096)
                replies += 1
        except socket.timeout:
            pass
        # The responder stopped answering before the last reply arrived plus the quiet half second.
        elapsed = time.monotonic() - started
        s.close()
        print("%d queries at once: %d replies in %.2f s" % (sent, replies, elapsed), file=sys.stderr)
        self.assertGreaterEqual(replies, 1)
        self.assertLessEqual(replies, BURST + RATE * elapsed + 1, "in %.2f s" % elapsed)
        self.assertLess(replies, sent)
        # Tokens come back: after a pause the phone is answered again.
        time.sleep(2.0 / RATE)
        self.assertIsNotNone(qp.discover(timeout=WAIT, tries=100))

    def test_flood_from_one_address_leaves_another_phone_answered(self):
        self.start()
        flooder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        flooder.bind(("127.0.0.2", 0))
        flooder.setblocking(False)
        self.addCleanup(flooder.close)
        stop = time.monotonic() + 3.0
        sent = answered = asked = 0
        next_phone = time.monotonic() + 0.25
        while time.monotonic() < stop:  # 200 queries a second from one address, as in the attack
            for _ in range(10):
                flooder.sendto(qp.DISCOVERY_MAGIC.encode(), (qp.DISCOVERY_HOST, qp.DISCOVERY_PORT))
                sent += 1
            if time.monotonic() >= next_phone:
                asked += 1
                answered += qp.discover(timeout=1.0) is not None  # one query, no repeat
                next_phone = time.monotonic() + 0.45
            time.sleep(0.05)
        flood_replies = 0
        try:
            while True:
                flooder.recvfrom(4096)
                flood_replies += 1
        except BlockingIOError:
            pass
        print("%d queries from one address in 3 s: %d replies; the phone: %d of %d" % (sent, flood_replies, answered,
                                                                                       asked), file=sys.stderr)
        self.assertEqual(answered, asked)
        self.assertLessEqual(flood_replies, BURST + RATE * 3.5)

    def test_reply_no_larger_than_the_query_allows(self):
        name = "h" * 60
        prog = self.start(hostname=name)
        magic = qp.DISCOVERY_MAGIC.encode()
        fixed = "QUENDERLIN_SERVER:127.0.0.1:%d:" % prog.port
        cases = [  # (query, the host name in the reply)
            (magic, name[:ROOM - len(fixed)]),
            (magic + b" " * (len(fixed) + len(name) - len(magic)), name),  # padded: the whole name
            (magic + b"\n" + b" " * 60, name[:80 - len(fixed)]),  # 80 bytes
        ]
        for query, want in cases:
            with self.subTest(size=len(query)):
                with qp.discovery_socket(WAIT) as s:
                    s.sendto(query, (qp.DISCOVERY_HOST, qp.DISCOVERY_PORT))
                    data, _ = s.recvfrom(4096)
                reply = qp.parse_discovery_reply(data)
                self.assertEqual(reply[2], want)
                self.assertLessEqual(len(data), max(len(query), ROOM))
                time.sleep(1.0 / RATE)

    def test_discovery_socket_is_close_on_exec(self):
        prog = self.start()
        inode = udp_inode(qp.DISCOVERY_PORT)
        self.assertIsNotNone(inode)
        fd = socket_inodes(prog.proc.pid).get(inode)
        self.assertIsNotNone(fd, "the program holds no socket bound to UDP 8767")
        with open("/proc/%d/fdinfo/%d" % (prog.proc.pid, fd)) as f:
            flags = int(next(line for line in f if line.startswith("flags:")).split()[1], 8)
        self.assertTrue(flags & O_CLOEXEC, oct(flags))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
