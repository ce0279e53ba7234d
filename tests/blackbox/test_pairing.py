"""POST /pair with the console code, through the phone simulator: the answer table, the attempt
counting, the sealed secret and what it unlocks."""
import json
import socket
import sys
import threading
import unittest

from harness import ProgramTest, pairing_code, phone_for, stored_secret

import quenderlin_phone as qp

UPGRADE = {"error": "pairing upgrade required"}
NO_PAIRING = {"error": "no active pairing"}
BAD_CODE = {"error": "bad code"}
BAD_KEY = {"error": "bad key exchange"}


def other_code(code):
    return "%06d" % ((int(code) + 1) % 1000000)


class Pairing(ProgramTest):
    def setUp(self):
        super().setUp()
        self.start()

    def start(self):
        self.prog, banner = self.console()
        self.code = pairing_code(banner)
        self.phone = phone_for(self.prog, paired=False)

    def post(self, body):
        return self.phone.post_json("/pair", body)

    def assert_answer(self, answer, status, obj):
        self.assertEqual((answer.status, answer.obj), (status, obj), answer.text)
        self.assertEqual(answer.text, json.dumps(obj))
        self.assertIsNone(answer.header("X-Sig"))

    def pair_body(self, code):
        return {"code": code, "eph_pub": qp.new_phone_key()[1].hex()}

    def test_console_code_pairs_and_the_secret_authenticates(self):
        priv, pub = qp.new_phone_key()
        body = json.dumps({"code": self.code, "eph_pub": pub.hex()})
        answer = self.post(body)
        self.assertEqual(answer.status, 200, answer.text)
        self.assertIsNone(answer.header("X-Sig"))
        sealed = answer.obj
        self.assertEqual(list(sealed), ["v", "server_pub", "nonce", "ct", "hostname"])
        self.assertEqual(sealed["v"], 3)
        self.assertEqual(sealed["hostname"], socket.gethostname())
        for name, length in (("server_pub", 64), ("nonce", 24), ("ct", 160)):
            self.assertRegex(sealed[name], r"\A[0-9a-f]{%d}\Z" % length, name)
        self.assertEqual(answer.text, json.dumps(sealed))
        # Only this phone's key and the code open it; another code or a changed key does not.
        secret = qp.open_sealed(priv, pub, sealed, self.code)
        self.assertEqual(secret, stored_secret(self.prog))
        with self.assertRaises(qp.ProtocolError):
            qp.open_sealed(priv, pub, sealed, other_code(self.code))
        with self.assertRaises(qp.ProtocolError):
            qp.open_sealed(priv, qp.new_phone_key()[1], sealed, self.code)
        # The secret signs requests that the server accepts.
        self.phone.secret = secret
        status = self.phone.status()
        self.assertEqual((status.status, status.signed), (200, True))
        self.assertEqual(status.obj["hostname"], socket.gethostname())
        # The code is used up: the same request again, or another phone, finds no pairing.
        self.assert_answer(self.post(body), 403, NO_PAIRING)
        self.assert_answer(self.post(self.pair_body(self.code)), 403, NO_PAIRING)

    def test_requests_that_count_no_attempt_then_four_wrong_then_right(self):
        untouched = [
            ("", 400, UPGRADE),
            ("{}", 400, UPGRADE),
            ({"code": self.code}, 400, UPGRADE),
            ("not json", 400, {"error": "bad json"}),
            ("{\"code\": ", 400, {"error": "bad json"}),
        ]
        for empty in [None, False, 0, "", [], {}]:
            untouched.append(({"code": self.code, "eph_pub": empty}, 400, UPGRADE))
        for body, status, obj in untouched:
            with self.subTest(body=body):
                self.assert_answer(self.post(body), status, obj)
        # JSON that is not an object gets no answer and touches nothing either.
        for body in ["[1]", "\"%s\"" % self.code, "7"]:
            with self.subTest(body=body):
                self.assertIsNone(self.post(body).status)
        pub = qp.new_phone_key()[1].hex()
        wrong = [
            {"eph_pub": pub},  # no code at all
            {"code": "", "eph_pub": pub},
            {"code": "".join(chr(0x0660 + int(d)) for d in self.code), "eph_pub": pub},  # Arabic-Indic digits
            {"code": self.code + " ", "eph_pub": pub},
        ]
        for body in wrong:
            with self.subTest(body=body):
                self.assert_answer(self.post(body), 403, BAD_CODE)
        self.assertEqual(self.phone.pair(self.code).status, 200)
        self.assertEqual(self.phone.secret, stored_secret(self.prog))

    def test_five_wrong_codes_burn_the_code(self):
        pub = qp.new_phone_key()[1].hex()
        wrong = [other_code(self.code), self.code[:5], [self.code], True, 1.5]
        for code in wrong:
            with self.subTest(code=code):
                self.assert_answer(self.post({"code": code, "eph_pub": pub}), 403, BAD_CODE)
        self.assert_answer(self.post(self.pair_body(self.code)), 403, NO_PAIRING)
        self.assert_answer(self.post(self.pair_body(self.code)), 403, NO_PAIRING)
        # Without a key the burned code still asks for an upgrade first.
        self.assert_answer(self.post({"code": self.code}), 400, UPGRADE)

    def test_code_sent_as_a_number(self):
        # A number counts through its decimal text: the console code pairs as an integer unless
        # it has a leading zero, which the integer cannot carry.
        if self.code.startswith("0"):
            self.assert_answer(self.post({"code": int(self.code), "eph_pub": qp.new_phone_key()[1].hex()}),
                               403, BAD_CODE)
        else:
            self.assertEqual(self.phone.pair(self.code, send_code=int(self.code)).status, 200)
            self.assertEqual(self.phone.secret, stored_secret(self.prog))

    def test_unusable_key_uses_the_code_up(self):
        cases = [
            ("not hex", "zz" * 32),
            ("31 bytes", "ab" * 31),
            ("33 bytes", "ab" * 33),
            ("odd digit count", "a" * 63),
            ("all zero", "00" * 32),
            ("a number", 12345),
            ("blank inside a digit pair", "a b" + "ab" * 31),
            ("trailing junk", "ab" * 32 + "x"),
        ]
        for n, (name, eph_pub) in enumerate(cases):
            with self.subTest(name):
                if n:
                    self.start()
                self.assert_answer(self.post({"code": self.code, "eph_pub": eph_pub}), 400, BAD_KEY)
                self.assert_answer(self.post(self.pair_body(self.code)), 403, NO_PAIRING)

    def test_key_in_upper_case_or_spaced(self):
        for n, spell in enumerate([str.upper, lambda h: " ".join(h[i:i + 2] for i in range(0, 64, 2)) + "\n"]):
            with self.subTest(n=n):
                if n:
                    self.start()
                priv, pub = qp.new_phone_key()
                answer = self.post({"code": self.code, "eph_pub": spell(pub.hex())})
                self.assertEqual(answer.status, 200, answer.text)
                self.assertEqual(qp.open_sealed(priv, pub, answer.obj, self.code), stored_secret(self.prog))

    def test_two_right_codes_at_once_pair_once(self):
        for n in range(3):
            if n:
                self.start()
            barrier = threading.Barrier(6)
            answers = []

            def send():
                body = json.dumps(self.pair_body(self.code))
                barrier.wait()
                answers.append(self.post(body))

            threads = [threading.Thread(target=send) for _ in range(6)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            self.assertEqual(sorted(a.status for a in answers), [200] + [403] * 5)
            for a in answers:
                if a.status == 403:
                    self.assertEqual(a.obj, NO_PAIRING)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
