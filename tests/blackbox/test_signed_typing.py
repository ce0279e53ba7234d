"""Signed commands that reach the typing layer: the program in console mode on an X server of its
own, a focused receiver window, and a phone that types phrases and presses named keys."""
import os
import shutil
import sys
import threading
import unittest

from harness import ProgramTest, phone_for, wait_until

RECEIVER_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "receiver")
sys.path.insert(0, RECEIVER_DIR)
try:
    from x11_session import RECEIVER, Receiver, Xvfb  # noqa: E402
except ImportError:  # the X11 test helpers are not in this tree
    RECEIVER = Receiver = Xvfb = None

import quenderlin_phone as qp  # noqa: E402


def missing():
    if Xvfb is None:
        return ["tests/receiver/x11_session.py"]
    return [t for t in ("Xvfb", "xclip") if shutil.which(t) is None] + \
        ([] if os.path.exists(RECEIVER) else ["the receiver window"])


@unittest.skipIf(missing(), "needs %s" % ", ".join(missing()))
class SignedTyping(ProgramTest):
    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)
        runtime = os.path.join(self.xvfb.env.get("TMPDIR", "/tmp"), "quenderlin-xdg-%d" % os.getpid())
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
        self.prog, _ = self.console(env={"DISPLAY": self.xvfb.display, "XDG_RUNTIME_DIR": runtime})
        self.phone = phone_for(self.prog)
        self.receiver = Receiver(self.xvfb)
        self.addCleanup(self.receiver.close)

    def ok(self, answer, obj):
        self.assertEqual((answer.status, answer.signed, answer.obj), (200, True, obj), answer.text)

    def test_text_and_keys_arrive(self):
        phrase = "Gr\u00fc\u00dfe, caf\u00e9 \u2713 \U0001F600"
        self.ok(self.phone.type_text(phrase), {"status": "ok"})
        self.assertEqual(self.receiver.wait_for_text(phrase), phrase)
        # A key wins over text; an empty key lets the text through.
        self.ok(self.phone.signed("POST", "/", {"key": "BackSpace", "text": "not typed"}),
                {"status": "ok", "key": "BackSpace"})
        want = phrase[:-1]
        self.assertEqual(self.receiver.wait_for_text(want), want)
        self.ok(self.phone.signed("POST", "/", {"key": "", "text": " x"}), {"status": "ok"})
        want += " x"
        self.assertEqual(self.receiver.wait_for_text(want), want)
        steps = [("left", want), ("BACKSPACE", want[:-2] + "x"), ("end", want[:-2] + "x"),
                 ("Enter", want[:-2] + "x\n")]
        for name, text in steps:
            with self.subTest(key=name):
                self.ok(self.phone.key(name), {"status": "ok", "key": name})
                self.assertEqual(self.receiver.wait_for_text(text), text)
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
        got = wait_until(lambda: len(self.receiver.text()) >= len(first + second) and self.receiver.text(),
                         what="both phrases")
        self.assertIn(got, (first + second, second + first))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
