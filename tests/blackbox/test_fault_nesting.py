"""Bodies nested as deeply as the body limit (256 KiB) allows: on the pairing route, which reads JSON before
any signature is checked, and in a signed command. The server refuses them as bad JSON and keeps
serving; a nested value must never cost it its stack."""
import json
import unittest

from harness import ProgramTest, parse_answer, phone_for, raw_exchange

DEPTH = 100000  # about 200 KB of brackets, inside the 256 KiB body limit


def nested(depth=DEPTH):
    return "[" * depth + "1" + "]" * depth


class DeepNesting(ProgramTest):
    def test_deeply_nested_pair_bodies(self):
        prog, _ = self.console()
        bodies = {
            "code": '{"code": %s, "eph_pub": "00"}' % nested(),
            "eph_pub": '{"code": "123456", "eph_pub": %s}' % nested(),
            "other member": '{"x": %s, "code": "1", "eph_pub": "00"}' % nested(),
            "whole body": nested(),
        }
        for what, body in bodies.items():
            with self.subTest(nested=what):
                data = body.encode()
                raw = raw_exchange(b"POST /pair HTTP/1.1\r\nContent-Length: %d\r\n\r\n" % len(data) + data,
                                   port=prog.port)
                if raw:
                    status, _, answer = parse_answer(raw)
                    self.assertIn(status, (400, 403))
                    self.assertIn("error", json.loads(answer))
                self.assertIsNone(prog.proc.poll(), "the server died")
                status, _, _ = parse_answer(raw_exchange(b"GET /time HTTP/1.0\r\n\r\n", port=prog.port))
                self.assertEqual(status, 200)

    def test_deeply_nested_command(self):
        prog, _ = self.console()
        phone = phone_for(prog)
        answer = phone.signed("POST", "/", '{"text": %s, "key": "enter"}' % nested(DEPTH // 2))
        self.assertEqual((answer.status, answer.signed, answer.obj), (400, True, {"error": "bad json"}))
        self.assertEqual(phone.status().status, 200)


if __name__ == "__main__":
    unittest.main(verbosity=2)
