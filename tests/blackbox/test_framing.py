"""The control server's framing as a phone (or a hostile peer) sees it."""
import concurrent.futures
import json
import socket
import sys
import unittest

from harness import ProgramTest, parse_answer, raw_exchange


class Framing(ProgramTest):
    def setUp(self):
        super().setUp()
        self.prog, _ = self.console()

    def answer(self, data, **kw):
        raw = raw_exchange(data, port=self.prog.port, **kw)
        return parse_answer(raw) if raw else None

    def test_options_and_time(self):
        status, headers, body = self.answer(b"OPTIONS /pair HTTP/1.1\r\n\r\n")
        self.assertEqual((status, body), (200, b'{"ok": true}'))
        status, headers, body = self.answer(b"GET /time HTTP/1.1\r\nConnection: keep-alive\r\n\r\n")
        self.assertEqual(status, 200)
        self.assertEqual(list(json.loads(body)), ["server_ms"])
        names = [h[0] for h in headers]
        self.assertEqual(names, ["Server", "Date", "Content-Type"])
        self.assertEqual(dict(headers)["Content-Type"], "application/json")

    def test_refusals(self):
        cases = [
            (b"GET /time?x=1 HTTP/1.1\r\n\r\n", 401, {"error": "unauthorized"}),
            (b"GET /time/ HTTP/1.1\r\n\r\n", 401, {"error": "unauthorized"}),
            (b"HEAD / HTTP/1.1\r\n\r\n", 501, None),
            (b"PUT / HTTP/1.1\r\n\r\n", 501, None),
            (b"DELETE / HTTP/1.1\r\n\r\n", 501, None),
            (b"get /time HTTP/1.1\r\n\r\n", 501, None),
            (b"GET / HTTP/2.0\r\n\r\n", 505, None),
            (b"nonsense\r\n\r\n", 400, None),
            (b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\n\r\n", 414, None),
            (b"GET / HTTP/1.1\r\nX-A: " + b"a" * 9000 + b"\r\n\r\n", 431, None),
            (b"GET / HTTP/1.1\r\n" + b"X-A: 1\r\n" * 101 + b"\r\n", 431, None),
            (b"POST /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400, {"error": "bad content-length"}),
            (b"POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400, {"error": "bad content-length"}),
            (b"POST /request-pair HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400, {"error": "bad content-length"}),
            (b"POST /x HTTP/1.1\r\nContent-Length: 262145\r\n\r\n", 413, {"error": "body too large"}),
        ]
        for request, want_status, want_body in cases:
            with self.subTest(request=request[:40]):
                status, _, body = self.answer(request)
                self.assertEqual(status, want_status)
                parsed = json.loads(body)
                self.assertIn("error", parsed)
                if want_body is not None:
                    self.assertEqual(parsed, want_body)

    def test_body_limits(self):
        # Exactly the limit is read in full and reaches the route (unsigned: 401).
        body = b"x" * 262144
        status, _, _ = self.answer(b"POST /x HTTP/1.1\r\nContent-Length: 262144\r\n\r\n" + body)
        self.assertEqual(status, 401)
        # A short body followed by the end of the stream gets no answer at all.
        self.assertIsNone(self.answer(b"POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345", shut_write=True))
        # Chunked without a length counts as an empty body.
        status, _, _ = self.answer(b"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
        self.assertEqual(status, 401)

    def test_stalled_peer_does_not_block_others(self):
        stalled = socket.create_connection(("127.0.0.1", self.prog.port))
        stalled.sendall(b"POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345")
        half = socket.create_connection(("127.0.0.1", self.prog.port))
        half.sendall(b"GET /time HTTP/1.1\r\n")
        try:
            with concurrent.futures.ThreadPoolExecutor(2) as pool:
                answers = list(pool.map(lambda _: self.answer(b"GET /time HTTP/1.0\r\n\r\n"), range(2)))
            self.assertEqual([a[0] for a in answers], [200, 200])
            # The silent peers are closed after the 15-second time-out, without an answer.
            for sock in (stalled, half):
                sock.settimeout(40)
                self.assertEqual(sock.recv(100), b"")
        finally:
            stalled.close()
            half.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
