"""Signed commands that reach the typing layer: the program in console mode on an X server of its
own, a focused receiver window, and a phone that types phrases and presses named keys."""
import sys
import threading
import unittest

from harness import wait_until
from x11_typing import X11TypingTest, missing_tools

import quenderlin_phone as qp


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class SignedTyping(X11TypingTest):
    def setUp(self):
        super().setUp()
        self.window = self.receiver()

    def ok(self, answer, obj):
        self.assertEqual((answer.status, answer.signed, answer.obj), (200, True, obj), answer.text)

    def test_text_and_keys_arrive(self):
        phrase = "Gr\u00fc\u00dfe, caf\u00e9 \u2713 \U0001F600"
        self.ok(self.phone.type_text(phrase), {"status": "ok"})
        self.assertEqual(self.window.wait_for_text(phrase), phrase)
        # A key wins over text; an empty key lets the text through.
        self.ok(self.phone.signed("POST", "/", {"key": "BackSpace", "text": "not typed"}),
                {"status": "ok", "key": "BackSpace"})
        want = phrase[:-1]
        self.assertEqual(self.window.wait_for_text(want), want)
        self.ok(self.phone.signed("POST", "/", {"key": "", "text": " x"}), {"status": "ok"})
        want += " x"
        self.assertEqual(self.window.wait_for_text(want), want)
        steps = [("left", want), ("BACKSPACE", want[:-2] + "x"), ("end", want[:-2] + "x"),
                 ("Enter", want[:-2] + "x\n")]
        for name, text in steps:
            with self.subTest(key=name):
                self.ok(self.phone.key(name), {"status": "ok", "key": name})
                self.assertEqual(self.window.wait_for_text(text), text)
        # Every other name of the table is pressed and echoed as sent.
        for name in ["tab", "ESCAPE", "Delete", "up", "Down", "right", "HOME"]:
            with self.subTest(key=name):
                self.ok(self.phone.key(name), {"status": "ok", "key": name})

    def test_two_phones_type_one_after_the_other(self):
        first, second = "a" * 30 + "1", "b" * 30 + "2"
        other = qp.Phone("127.0.0.1", self.prog.port, secret=self.phone.secret)
        barrier = threading.Barrier(2)
        answers = []

        def send(phone, text):
            barrier.wait()
            answers.append(phone.type_text(text))

        threads = [threading.Thread(target=send, args=(self.phone, first)),
                   threading.Thread(target=send, args=(other, second))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for answer in answers:
            self.ok(answer, {"status": "ok"})
        got = wait_until(lambda: len(self.window.text()) >= len(first + second) and self.window.text(),
                         what="both phrases")
        self.assertIn(got, (first + second, second + first))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
