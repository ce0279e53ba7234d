"""The UDP discovery responder, asked on 127.0.0.1:8767 only (never broadcast)."""
import socket
import sys
import unittest

from harness import HOST, ProgramTest, pairing_code, parse_answer, phone_for, raw_exchange

import quenderlin_phone as qp

WAIT = 20.0  # generous: a reply on loopback normally takes well under a millisecond


class Discovery(ProgramTest):
    def console(self, *args, **kw):
        # The banner can come before the responder's socket is bound; a phone repeats its query,
        # and so does this.
        prog, banner = super().console(*args, **kw)
        self.assertIsNotNone(qp.discover(timeout=WAIT, tries=100), "the responder never answered")
        return prog, banner

    def expected(self, prog):
        # With only loopback up there is no route outward, so the address announced is 127.0.0.1.
        return ("127.0.0.1", prog.port, socket.gethostname())

    def ask(self, payload):
        """Sends one datagram from a socket of its own, on an address of its own (replies to one
        address are limited to a few a second), and returns that socket."""
        self.asked = getattr(self, "asked", 0) + 1
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.3.%d" % (1 + self.asked % 250), 0))
        s.settimeout(WAIT)
        s.sendto(payload, (qp.DISCOVERY_HOST, qp.DISCOVERY_PORT))
        return s

    def reply(self, s):
        data, sender = s.recvfrom(4096)
        s.close()
        return data, sender

    def assert_ignored(self, payload, prog):
        """The responder handles datagrams in order: once a good request sent after `payload`
        has its answer, any answer to `payload` would already be waiting."""
        bad = self.ask(payload)
        good = self.ask(qp.DISCOVERY_MAGIC.encode())
        self.assertEqual(qp.parse_discovery_reply(self.reply(good)[0]), self.expected(prog))
        bad.setblocking(False)
        with self.assertRaises(BlockingIOError, msg="answered %r" % payload[:40]):
            bad.recvfrom(4096)
        bad.close()

    def test_answered_and_ignored_requests(self):
        prog, _ = self.console()
        magic = qp.DISCOVERY_MAGIC.encode()
        answered = [
            magic,
            magic + b"\n",
            b"  " + magic + b"  ",
            b"\t\r\n" + magic + b"\r\n\t\x0b\x0c",
            b"\x1c\x1d" + magic + b"\x1e\x1f",
            "\u00a0\u2028 QUENDERLIN_DISCOVER\u2029\u0085\u3000".encode("utf-8"),
            magic + b" " * 1100,  # cut to 1024 bytes on receipt: still the request
        ]
        for payload in answered:
            with self.subTest(payload=payload[:40]):
                data, sender = self.reply(self.ask(payload))
                self.assertEqual(sender, (HOST, qp.DISCOVERY_PORT))
                self.assertEqual(data.decode("utf-8"),
                                 "QUENDERLIN_SERVER:127.0.0.1:%d:%s" % (prog.port, socket.gethostname()))
        ignored = [
            b"quenderlin_discover",
            b"QUENDERLIN_DISCOVER x",
            b"QUENDERLIN_DISCOVERY",
            b"QUENDERLIN_DISCOVER\x00",
            b"xQUENDERLIN_DISCOVER",
            b"",
            b"\xffQUENDERLIN_DISCOVER",
            magic + b"\n\xc3",
            b"\xed\xa0\x80" + magic,  # an encoded surrogate is not valid UTF-8
            b" " * 1010 + magic,  # cut to 1024 bytes, the word is no longer whole
        ]
        for payload in ignored:
            with self.subTest(payload=payload[:40]):
                self.assert_ignored(payload, prog)

    def test_host_name_sent_unchanged(self):
        name = "B\u00fcro-PC \u2713:2"
        prog, banner = self.console(hostname=name)
        self.assertIn("  Quenderlin server  -  " + name, banner)
        data, _ = self.reply(self.ask(qp.DISCOVERY_MAGIC.encode()))
        self.assertEqual(data, ("QUENDERLIN_SERVER:127.0.0.1:%d:%s" % (prog.port, name)).encode("utf-8"))
        # The JSON answers carry it too, escaped as \u sequences.
        phone = phone_for(prog)
        status = phone.status()
        self.assertEqual(status.obj["hostname"], name)
        self.assertIn('"hostname": "B\\u00fcro-PC \\u2713:2"', status.text)
        answer = phone.pair(pairing_code(banner))
        self.assertIn('"hostname": "B\\u00fcro-PC \\u2713:2"', answer.text)

    def test_reply_names_the_fallback_port(self):
        # Hold the preferred port with a listener, so the server falls back. Address reuse lets
        # it bind over connections of an earlier test still in TIME_WAIT; it still holds the port.
        holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind(("0.0.0.0", 8765))
        holder.listen(1)
        try:
            prog, banner = self.console()
            self.assertNotEqual(prog.port, 8765)
            self.assertIn("  (port 8765 was busy -> using free port %d)" % prog.port, banner)
            reply = qp.discover(timeout=WAIT)
            self.assertIsNotNone(reply)
            self.assertEqual(reply[:3], self.expected(prog))
        finally:
            holder.close()

    def test_discovery_port_taken(self):
        holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        holder.bind(("0.0.0.0", qp.DISCOVERY_PORT))  # no address reuse: the responder cannot join
        try:
            prog, banner = super().console()
            # The control server still answers.
            status, _, _ = parse_answer(raw_exchange(b"GET /time HTTP/1.0\r\n\r\n", port=prog.port))
            self.assertEqual(status, 200)
            self.assertEqual(prog.interrupt(), 0)
            rest = prog.proc.stdout.read().decode("utf-8").splitlines()
            lines = banner + rest
            failures = [line for line in lines if line.startswith("  [discovery] could not bind UDP 8767: ")]
            self.assertEqual(len(failures), 1, lines)
            self.assertGreater(len(failures[0]), len("  [discovery] could not bind UDP 8767: "))
        finally:
            holder.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
