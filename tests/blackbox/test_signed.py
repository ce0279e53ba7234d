"""Signed status and commands, through the phone simulator: verification, replay, the answers."""
import base64
import json
import os
import socket
import sys
import threading
import unittest

from harness import ProgramTest, phone_for

import quenderlin_phone as qp

UNAUTHORIZED = {"error": "unauthorized"}


def house_json(obj):
    # The server's style: ", " and ": ", everything outside ASCII as \\u escapes.
    return json.dumps(obj, ensure_ascii=True)


class SignedBase(ProgramTest):
    def setUp(self):
        super().setUp()
        self.prog, _ = self.console()
        self.phone = phone_for(self.prog)
        self.key = qp.transport_key(self.phone.secret)

    def assert_unauthorized(self, answer):
        self.assertEqual(answer.status, 401)
        self.assertFalse(answer.signed)
        self.assertIsNone(answer.header("X-Sig"))
        self.assertEqual(answer.text, house_json(UNAUTHORIZED))

    def assert_signed(self, answer, status, obj):
        self.assertEqual(answer.status, status, answer.text)
        self.assertTrue(answer.signed, "answer is not signed")
        self.assertEqual(answer.text, house_json(obj))
        self.assertEqual(answer.header("Content-Type"), "application/json")
        sig = answer.header("X-Sig")
        self.assertRegex(sig, r"\A[0-9a-f]{64}\Z")


class Status(SignedBase):
    def test_signed_status_is_verified_and_decrypted(self):
        want = {"status": "ok", "hostname": socket.gethostname(), "active_window": ""}
        for target in ["/", "/status", "/time?x=1", "/a%20b?q=%41&r=1"]:
            with self.subTest(target=target):
                self.assert_signed(self.phone.status(target), 200, want)
        # A GET that carries a body is still verified over the empty body.
        answer = self.phone.signed("GET", "/", body="ignored body")
        self.assert_signed(answer, 200, want)
        self.assertEqual([name for name, _ in answer.headers], ["Server", "Date", "Content-Type", "X-Sig"])
        # The answer's envelope is standard padded Base64 of nonce, ciphertext and tag.
        raw = base64.b64decode(answer.body, validate=True)
        self.assertEqual(len(raw), 28 + len(answer.text.encode()))

    def test_refused_requests_get_one_clear_401(self):
        secret = self.phone.secret
        other = os.urandom(32).hex()
        ts = str(qp.now_ms())
        body = qp.encrypt(self.key, '{"text": "x"}')

        def sig_over(method, target, body=""):
            return lambda _: qp.sign(secret, qp.request_signing_string(method, target, ts, "n1", body))

        cases = [
            ("no X-Ts", dict(ts="")),
            ("no X-Nonce", dict(nonce="")),
            ("no X-Sig", dict(sig="")),
            ("X-Ts not an integer", dict(ts="12ab")),
            ("X-Ts with a fraction", dict(ts=ts + ".5")),
            ("X-Ts beyond 64 bits", dict(ts="9" * 30)),
            ("X-Ts far below zero", dict(ts="-" + "9" * 30)),
            ("X-Ts a bare sign", dict(ts="-")),
            ("X-Ts in hex", dict(ts=hex(int(ts)))),
            ("upper-case X-Sig", dict(sig=str.upper)),
            ("one digit changed", dict(sig=lambda s: s[:-1] + ("0" if s[-1] != "0" else "1"))),
            ("one digit too many", dict(sig=lambda s: s + "0")),
            ("another secret", dict(secret=other)),
            ("signed for another path", dict(ts=ts, nonce="n1", sig=sig_over("GET", "/other"))),
            ("signed over a body", dict(ts=ts, nonce="n1", sig=sig_over("GET", "/", "x"))),
            ("signed as POST", dict(ts=ts, nonce="n1", sig=sig_over("POST", "/"))),
        ]
        for name, kw in cases:
            with self.subTest(name):
                self.assert_unauthorized(self.phone.signed("GET", "/", **kw))
        # The command route refuses the same way, and a changed body breaks the signature.
        post_cases = [
            ("unsigned POST", None),
            ("body changed after signing", dict(ts=ts, nonce="n2", body=body,
                                                sig=lambda _: qp.sign(secret, qp.request_signing_string(
                                                    "POST", "/", ts, "n2", qp.encrypt(self.key, "{}"))))),
            ("another secret", dict(secret=other, plaintext={"text": "x"})),
        ]
        for name, kw in post_cases:
            with self.subTest(name):
                if kw is None:
                    answer = self.phone.request("POST", "/", body=body)
                else:
                    answer = self.phone.signed("POST", "/", **kw)
                self.assert_unauthorized(answer)
        self.assert_unauthorized(self.phone.request("GET", "/"))

    def test_clock_window(self):
        want = {"status": "ok", "hostname": socket.gethostname(), "active_window": ""}
        # The server clock only moves on between reading /time and the request, so a stamp
        # 120000 ms ahead of the reading is inside the window and 120001 ms behind is outside.
        base = self.phone.server_time()
        self.assert_signed(self.phone.signed("GET", "/", ts=str(base + 120000)), 200, want)
        self.assert_unauthorized(self.phone.signed("GET", "/", ts=str(base - 120001)))
        base = self.phone.server_time()
        self.assert_signed(self.phone.signed("GET", "/", ts=str(base - 100000)), 200, want)
        self.assert_unauthorized(self.phone.signed("GET", "/", ts=str(base + 140000)))
        self.assert_unauthorized(self.phone.signed("GET", "/", ts="0"))
        # The answer is signed over the X-Ts text as sent, not re-formatted from its number.
        now = self.phone.server_time()
        for text in ["+%d" % now, "0%d" % now]:
            with self.subTest(ts=text):
                self.assert_signed(self.phone.signed("GET", "/", ts=text), 200, want)

    def test_replay_and_nonce_memory(self):
        first = self.phone.signed("GET", "/", nonce="once")
        self.assertEqual(first.status, 200)
        # The same nonce again: with the same request, another stamp, or on the command route.
        self.assert_unauthorized(self.phone.signed("GET", "/", nonce="once"))
        self.assert_unauthorized(self.phone.signed("GET", "/", nonce="once",
                                                   ts=str(qp.now_ms() + 5000)))
        self.assert_unauthorized(self.phone.signed("POST", "/", {"text": "x"}, nonce="once"))
        # A request refused for its signature leaves its nonce unused.
        self.assert_unauthorized(self.phone.signed("GET", "/", nonce="later", sig=str.upper))
        self.assert_unauthorized(self.phone.signed("GET", "/", nonce="later", ts="x"))
        self.assertEqual(self.phone.signed("GET", "/", nonce="later").status, 200)

    def test_same_nonce_at_once_is_accepted_once(self):
        for round_ in range(3):
            ts, nonce = str(qp.now_ms()), "race%d" % round_
            sig = qp.sign(self.phone.secret, qp.request_signing_string("GET", "/", ts, nonce, ""))
            data = qp.build_request("GET", "/", [("X-Ts", ts), ("X-Nonce", nonce), ("X-Sig", sig)])
            barrier = threading.Barrier(8)
            results = []

            def send():
                barrier.wait()
                results.append(qp.parse_http(qp.http_exchange("127.0.0.1", self.prog.port, data)).status)

            threads = [threading.Thread(target=send) for _ in range(8)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            self.assertEqual(sorted(results), [200] + [401] * 7)

    def test_long_nonce(self):
        self.assertEqual(self.phone.signed("GET", "/", nonce="n" * 8000).status, 200)
        self.assert_unauthorized(self.phone.signed("GET", "/", nonce="n" * 8000))

    def test_header_texts_are_signed_as_received(self):
        # Header bytes are read one character per byte (ISO-8859-1), and the signing string is
        # signed as UTF-8: a nonce sent as the bytes of "\u00e9" is the two characters "\u00c3\u00a9".
        nonce = "\u00e9t\u00e9".encode("utf-8").decode("latin-1")
        self.assertEqual(self.phone.signed("GET", "/", nonce=nonce).status, 200)


    def test_header_names_and_repeats(self):
        ts, nonce = str(qp.now_ms()), qp.new_nonce()
        sig = qp.sign(self.phone.secret, qp.request_signing_string("GET", "/", ts, nonce, ""))
        # Names in any case; of a repeated header the first occurrence counts.
        headers = [("x-ts", ts), ("X-NONCE", nonce), ("x-Sig", sig),
                   ("X-Ts", "1"), ("X-Nonce", "other"), ("X-Sig", "0" * 64)]
        answer = qp.parse_http(qp.http_exchange("127.0.0.1", self.prog.port,
                                                qp.build_request("GET", "/", headers)))
        self.assertEqual(answer.status, 200)
        got = answer.header("X-Sig")
        self.assertEqual(got, qp.sign(self.phone.secret,
                                      qp.response_signing_string(ts, nonce, answer.body.decode())))
        nonce = qp.new_nonce()
        headers = [("X-Ts", "1"), ("X-Ts", ts), ("X-Nonce", nonce),
                   ("X-Sig", qp.sign(self.phone.secret, qp.request_signing_string("GET", "/", ts, nonce, "")))]
        answer = qp.parse_http(qp.http_exchange("127.0.0.1", self.prog.port,
                                                qp.build_request("GET", "/", headers)))
        self.assertEqual(answer.status, 401)


class Commands(SignedBase):
    def test_answers_that_type_nothing(self):
        no_text = {"error": "no text or key"}
        cases = [
            (None, 400, no_text),  # empty body
            ("", 400, no_text),  # envelope of the empty text
            ({}, 400, no_text),
            ({"text": ""}, 400, no_text),
            ({"key": None, "text": 0}, 400, no_text),
            ({"key": False, "text": []}, 400, no_text),
            ({"key": [], "text": {}}, 400, no_text),
            ({"key": 0, "text": None}, 400, no_text),
            ({"other": "x"}, 400, no_text),
            # A key that names no row of the table is pressed nowhere and echoed as sent; a key,
            # known or not, wins over text.
            ({"key": "nope"}, 400, {"status": "error", "key": "nope"}),
            ({"key": "nope", "text": "not typed"}, 400, {"status": "error", "key": "nope"}),
            ({"key": " enter"}, 400, {"status": "error", "key": " enter"}),
            ({"key": "RETURN"}, 400, {"status": "error", "key": "RETURN"}),
            ({"key": "\u00c9nter \u2713"}, 400, {"status": "error", "key": "\u00c9nter \u2713"}),
            ("not json", 400, {"error": "bad json"}),
            ("{\"text\": \"x\"", 400, {"error": "bad json"}),
            ("   ", 400, {"error": "bad json"}),
        ]
        for plaintext, status, obj in cases:
            with self.subTest(plaintext=plaintext):
                self.assert_signed(self.phone.signed("POST", "/", plaintext), status, obj)

    def test_paths_are_matched_exactly(self):
        # Only "/pair" and "/request-pair" themselves skip the signature; anything else is a command.
        echo = {"status": "error", "key": "zz"}
        for target in ["/pair?x=1", "/pair/", "/PAIR", "/request-pair?", "/Request-Pair", "/time"]:
            with self.subTest(target=target):
                self.assert_signed(self.phone.signed("POST", target, {"key": "zz"}), 400, echo)
                self.assert_unauthorized(self.phone.post_json(target, {"code": "123456", "eph_pub": "ab" * 32}))

    def test_no_answer_for_non_objects_and_wrong_types(self):
        for plaintext in ["[1, 2]", "[]", "\"text\"", "42", "null",
                          {"text": 5}, {"text": ["a"]}, {"key": 5}, {"key": 5, "text": "x"},
                          {"key": ["enter"]}]:
            with self.subTest(plaintext=plaintext):
                answer = self.phone.signed("POST", "/", plaintext)
                self.assertIsNone(answer.status, answer.text)
        # The server is still there.
        self.assertEqual(self.phone.status().status, 200)

    def test_envelope_reading(self):
        # An unknown key shows that the envelope opened and parsed, and types nothing.
        echo = {"status": "error", "key": "zz"}
        env = qp.encrypt(self.key, '{"key": "zz"}')  # 41 bytes: one "="
        self.assertTrue(env.endswith("=") and not env.endswith("=="))
        wrapped = "\r\n".join(env[i:i + 10] for i in range(0, len(env), 10)) + "\n"
        spaced = " ".join(env[i:i + 3] for i in range(0, len(env), 3))
        self.assert_signed(self.phone.signed("POST", "/", body=wrapped), 400, echo)
        self.assert_signed(self.phone.signed("POST", "/", body=spaced), 400, echo)
        # Decoding ends where the padding completes a group: what follows is ignored.
        self.assert_signed(self.phone.signed("POST", "/", body=env + "AAAA"), 400, echo)
        self.assert_signed(self.phone.signed("POST", "/", body=env + "=junk"), 400, echo)

    def test_bad_envelopes(self):
        bad = {"error": "bad ciphertext"}
        plain = '{"text": "x"}'
        raw = base64.b64decode(qp.encrypt(self.key, plain))

        def flip(i):
            b = bytearray(raw)
            b[i] ^= 0x01
            return base64.b64encode(bytes(b)).decode()

        def urlsafe():
            while True:
                env = qp.encrypt(self.key, plain)
                if "+" in env or "/" in env:
                    return env.replace("+", "-").replace("/", "_")

        def unpadded():
            text = '{"text": "xy"}'  # 28 + 14 = 42 bytes: no padding; one more byte needs some
            env = qp.encrypt(self.key, text + " ")
            self.assertTrue(env.endswith("="))
            return env.rstrip("=")

        cases = [
            ("nonce byte flipped", flip(0)),
            ("ciphertext byte flipped", flip(14)),
            ("tag byte flipped", flip(len(raw) - 1)),
            ("27 bytes", base64.b64encode(os.urandom(27)).decode()),
            ("28 random bytes", base64.b64encode(os.urandom(28)).decode()),
            ("no Base64 at all", "!!!!----____"),
            ("URL-safe alphabet", urlsafe()),
            ("padding left out", unpadded()),
            ("a partial group", qp.encrypt(self.key, plain)[:-1].rstrip("=")[:-2]),
            ("non-ASCII character", qp.encrypt(self.key, plain) + "\u00e9"),
            ("another key", qp.encrypt(qp.transport_key(os.urandom(32).hex()), plain)),
            ("plaintext not UTF-8", qp.encrypt(self.key, b'{"text": "\xff"}')),
        ]
        for name, body in cases:
            with self.subTest(name):
                self.assert_signed(self.phone.signed("POST", "/", body=body), 400, bad)
        # Exactly 28 bytes that authenticate hold the empty text: no text or key.
        self.assert_signed(self.phone.signed("POST", "/", body=qp.encrypt(self.key, "")), 400,
                           {"error": "no text or key"})

    def test_body_signed_as_text(self):
        # A byte that is not UTF-8 is signed as U+FFFD, and is no envelope character either.
        body = b"\xff" + qp.encrypt(self.key, '{"text": "x"}').encode()
        self.assert_signed(self.phone.signed("POST", "/", body=body), 400, {"error": "bad ciphertext"})

    def test_no_secret_or_text_in_output_or_files(self):
        phrase = "quiet phrase 7f3a9"
        # Without a display the typing may fail (no answer then); either way nothing may show it.
        self.phone.type_text(phrase)
        self.phone.signed("POST", "/", {"key": phrase})
        self.assertEqual(self.prog.interrupt(), 0)
        seen = self.prog.proc.stdout.read() + self.prog.proc.stderr.read()
        for name in os.listdir(self.prog.config_dir):
            if name != "config.json":
                with open(os.path.join(self.prog.config_dir, name), "rb") as f:
                    seen += f.read()
        for needle in [phrase, self.phone.secret, self.phone.secret.upper()]:
            self.assertNotIn(needle.encode(), seen)

    def test_bad_ciphertext_burns_the_nonce(self):
        env = bytearray(base64.b64decode(qp.encrypt(self.key, '{"text": "x"}')))
        env[-1] ^= 0x80
        answer = self.phone.signed("POST", "/", body=base64.b64encode(bytes(env)).decode(), nonce="burn")
        self.assert_signed(answer, 400, {"error": "bad ciphertext"})
        self.assert_unauthorized(self.phone.signed("POST", "/", {"text": "x"}, nonce="burn"))
        # So do bad JSON, no text or key, an unknown key, and a non-object.
        for n, plaintext in enumerate(["nope", {}, {"key": "nope"}, "[1]"]):
            nonce = "used%d" % n
            self.phone.signed("POST", "/", plaintext, nonce=nonce)
            self.assert_unauthorized(self.phone.signed("POST", "/", {"text": "x"}, nonce=nonce))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
