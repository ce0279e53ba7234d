"""A phrase dictated on a phone lands, exactly, in a native Wayland window: the program runs in a
headless sway session (with Xwayland nowhere), names its backend in the console, types through
its own virtual keyboard and data-control clipboard into GTK 3 and foot under a US and a German
layout, puts the user's clipboard back byte for byte, and after the
compositor went away fails the phrase cleanly and types the next one once it is back."""
import os
import unittest

from harness import ProgramTest, phone_for, wait_until
from sway_session import FootReceiver, GtkReceiver, Sway, missing_tools
from test_typing_wayland import LAYOUTS, PHRASE
from waiting import stop

OK = {"status": "ok"}
RED_PNG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver/red.png")


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class TypingWaylandThroughThePhone(ProgramTest):
    def setUp(self):
        super().setUp()
        self.sway = Sway()
        self.addCleanup(self.sway.close)
        self.prog, self.banner = self.console(env=self.sway.session_env)
        self.phone = phone_for(self.prog)

    def gtk(self):
        receiver = GtkReceiver(self.sway)
        self.addCleanup(receiver.close)
        return receiver

    def say(self, text):
        answer = self.phone.type_text(text)
        self.assertEqual((answer.status, answer.obj), (200, OK))

    def test_console_names_the_backend(self):
        before_banner = self.banner[:next(i for i, line in enumerate(self.banner) if line.startswith("=="))]
        self.assertEqual([line for line in before_banner if line.startswith("  [input]")],
                         ["  [input] wayland: virtual keyboard"])

    def test_phrase_arrives_exactly_in_gtk_and_foot_under_us_and_de(self):
        for layout in LAYOUTS:
            with self.subTest(layout=layout):
                self.sway.layout(layout)
                gtk = self.gtk()
                self.say(PHRASE)
                self.assertEqual(gtk.wait_for_text(PHRASE), PHRASE)
                gtk.close()
                foot = FootReceiver(self.sway)
                self.addCleanup(foot.close)
                line = "Grüße 漢字 😀 é @{[]}\\|~^`´\n"
                self.say(line)
                self.assertEqual(foot.wait_for_text(line), line)
                foot.close()
        self.assertEqual(self.prog.type_log(), "", "the clipboard path never failed")

    def test_earlier_clipboard_text_and_image_come_back_byte_for_byte(self):
        with open(RED_PNG, "rb") as f:
            png = f.read()
        gtk = self.gtk()
        typed = ""
        for mime, data in [("text/plain;charset=utf-8", "copied ✓ \r\n\t end".encode()), ("image/png", png)]:
            with self.subTest(earlier=mime):
                owner = self.sway.own_clipboard(data, mime)
                self.say("mit Bild " + mime)
                typed += "mit Bild " + mime
                self.assertEqual(gtk.wait_for_text(typed), typed)
                wait_until(lambda: self.sway.clipboard(mime) == data, what="the earlier clipboard to come back")
                stop(owner)

    def test_ten_thousand_characters(self):
        gtk = self.gtk()
        text = ("0123456789 äöü 漢字 😀\n" * 500)[:10000]
        self.say(text)
        self.assertEqual(gtk.wait_for_text(text, timeout=30), text)

    def test_compositor_gone_ends_the_phrase_cleanly_and_the_next_works_once_it_is_back(self):
        gtk = self.gtk()
        self.say("eins ")
        self.assertEqual(gtk.wait_for_text("eins "), "eins ")
        gtk.close()
        display = self.sway.display
        self.sway.crash()
        answer = self.phone.type_text("geheim")
        self.assertIsNone(answer.status, "a phrase that was not typed gets no answer")
        log = self.prog.type_log()
        self.assertRegex(log, r"^\d\d:\d\d:\d\d clipboard failed -> char typing: \w+Error: ")
        self.assertIn(" char typing failed: ", log)
        self.assertNotIn("geheim", log)
        self.assertEqual(self.phone.status().status, 200, "the program goes on serving")

        self.sway.start()
        self.assertEqual(self.sway.display, display)
        gtk = self.gtk()
        self.say("drei")
        self.assertEqual(gtk.wait_for_text("drei"), "drei")


if __name__ == "__main__":
    unittest.main()
