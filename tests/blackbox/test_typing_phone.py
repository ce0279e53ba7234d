"""A phrase dictated on a phone lands, exactly, in a real X11 window: the phone simulator sends
signed commands to the program, which types into the focused receiver window under a US and a
German layout, presses named keys, puts the user's clipboard back and never mixes two phrases.
A terminal emulator (xterm running cat) gets the phrase key by key instead of a paste."""
import os
import shutil
import signal
import threading
import unittest

from harness import phone_for, wait_until
from test_typing_x11 import LAYOUTS, PHRASE, missing_tools
from x11_session import Terminal
from x11_typing import X11TypingTest

OK = {"status": "ok"}


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class TypingThroughThePhone(X11TypingTest):
    def say(self, text, phone=None):
        answer = (phone or self.phone).type_text(text)
        self.assertEqual((answer.status, answer.obj), (200, OK))

    def press(self, name):
        answer = self.phone.key(name)
        self.assertEqual((answer.status, answer.obj), (200, {"status": "ok", "key": name}))

    def test_phrase_arrives_exactly_under_us_and_de(self):
        for layout in LAYOUTS:
            with self.subTest(layout=layout):
                self.xvfb.layout(layout)
                receiver = self.receiver()
                self.say(PHRASE)
                self.assertEqual(receiver.wait_for_text(PHRASE), PHRASE)
                receiver.close()

    def test_named_keys_between_phrases(self):
        receiver = self.receiver()
        self.say("Hallo Welt!")
        receiver.wait_for_text("Hallo Welt!")
        steps = [(self.press, "BACKSPACE", "Hallo Welt"), (self.press, "LEFT", "Hallo Welt"),
                 (self.say, "ä", "Hallo Welät"), (self.press, "end", "Hallo Welät"),
                 (self.press, "ENTER", "Hallo Welät\n"), (self.say, "漢字 😀", "Hallo Welät\n漢字 😀")]
        for action, arg, want in steps:
            with self.subTest(step=arg):
                action(arg)
                self.assertEqual(receiver.wait_for_text(want), want)

    def test_a_window_busy_at_the_keystroke_pastes_the_phrase_not_the_earlier_clipboard(self):
        receiver = self.receiver()
        self.xvfb.own_clipboard(b"earlier")
        pid = receiver.proc.pid

        def carry_on():
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        self.addCleanup(carry_on)
        os.kill(pid, signal.SIGSTOP)  # busy: it takes the keystroke, and asks for the text, later
        threading.Timer(0.5, carry_on).start()
        self.say("spät")
        self.assertEqual(receiver.wait_for_text("spät"), "spät")
        self.assertEqual(self.xvfb.clipboard().decode(), "earlier")

    def test_earlier_clipboard_text_and_image_are_put_back(self):
        receiver = self.receiver()
        self.xvfb.own_clipboard("kopiert: Grüße ✓".encode())
        self.say("eins ")
        self.assertEqual(receiver.wait_for_text("eins "), "eins ")
        self.assertEqual(receiver.pastes(), 1)  # a text window still gets the paste
        self.assertEqual(self.xvfb.clipboard().decode(), "kopiert: Grüße ✓")

        png = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver/red.png"), "rb").read()
        self.xvfb.own_clipboard(png, target="image/png")
        self.say("zwei")
        self.assertEqual(receiver.wait_for_text("eins zwei"), "eins zwei")
        wait_until(lambda: "image/png" in self.xvfb.clipboard_targets(), what="the image to be back on the clipboard")
        self.assertEqual(self.xvfb.clipboard("image/png"), png)

    @unittest.skipIf(not (shutil.which("xterm") and shutil.which("xdotool")), "needs xterm and xdotool")
    def test_terminal_gets_the_phrase_key_by_key_under_us_and_de(self):
        # Control+V would reach cat as a ^V; the phrase must arrive as typed characters, with the
        # user's clipboard left alone and nothing in the typing log (nothing failed).
        phrase = PHRASE + "\n"  # cat gets a line once it is complete
        self.xvfb.own_clipboard("kopiert ✓".encode())
        for layout in LAYOUTS:
            with self.subTest(layout=layout):
                self.xvfb.layout(layout)
                terminal = Terminal(self.xvfb)
                self.addCleanup(terminal.close)
                self.say(phrase)
                self.assertEqual(terminal.wait_for_text(phrase), phrase)
                self.assertEqual(self.xvfb.clipboard().decode(), "kopiert ✓")
                terminal.close()
        self.assertFalse(os.path.exists(os.path.join(self.prog.config_dir, "type.log")))

    def test_two_phones_at_once_are_typed_one_after_the_other(self):
        receiver = self.receiver()
        first = "Erster Satz vom ersten Telefon, mit Umlauten äöü. " * 4
        second = "Second phone's sentence, with an emoji 😀 and 漢字. " * 4
        phones = [phone_for(self.prog), phone_for(self.prog)]
        start = threading.Barrier(2)
        answers = [None, None]

        def send(i, text):
            start.wait()
            answers[i] = phones[i].type_text(text)

        threads = [threading.Thread(target=send, args=(i, t)) for i, t in enumerate([first, second])]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=60)
        self.assertEqual([(a.status, a.obj) for a in answers], [(200, OK), (200, OK)])
        wait_until(lambda: len(receiver.text()) >= len(first + second), what="both phrases to arrive")
        self.assertIn(receiver.wait_for_text(receiver.text()), [first + second, second + first])

    def test_control_characters_and_long_text_do_no_harm(self):
        receiver = self.receiver()
        long_text = ("0123456789abcdefghij" * 500)[:9999]
        for text in ["a\x00b\x07c\x1b", "\t\r\n", long_text]:
            with self.subTest(text=text[:10]):
                self.say(text)
        self.assertEqual(self.phone.status().status, 200)
        wait_until(lambda: receiver.text().endswith(long_text), what="the long text to arrive")


if __name__ == "__main__":
    unittest.main(verbosity=2)
