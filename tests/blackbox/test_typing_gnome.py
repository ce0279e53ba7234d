"""Typing on GNOME for real: headless mutter with the real xdg-desktop-portal and its GNOME
backend, the layout German (tests/receiver/portal_desktops.py). The program asks for consent at
its first phrase; the dialog is answered by keyboard, once per run of the program. Then phrases
and named keys arrive exactly in a GTK 3 window, key by key (GNOME offers no clipboard to us),
and a terminal gets the phrase too. A cancelled dialog fails every phrase loudly and is not
shown again in that run."""
import os
import sys
import time
import unittest

from harness import ProgramTest, phone_for, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver"))
from portal_desktops import Gnome, GnomeConsent, gnome_missing, start_foot  # noqa: E402
from sway_session import GtkReceiver  # noqa: E402

OK = {"status": "ok"}
NO_LAYOUT_KEY = "char typing failed: KeyboardError: the active layout has no key for a character"


@unittest.skipIf(gnome_missing(), "needs %s" % ", ".join(gnome_missing()))
class TypingOnGnome(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.gnome = Gnome("de")

    @classmethod
    def tearDownClass(cls):
        cls.gnome.close()

    def start_program(self, answer):
        consent = GnomeConsent(self.gnome, answer)
        self.addCleanup(consent.close)
        prog, banner = self.console(**self.gnome.program())
        gtk = GtkReceiver(self.gnome)
        self.addCleanup(gtk.close)
        return consent, prog, banner, phone_for(prog), gtk

    def test_consent_once_then_phrases_keys_and_a_terminal(self):
        consent, prog, banner, phone, gtk = self.start_program("allow")
        self.assertIn("  [input] wayland: remote desktop portal (no clipboard: typed key by key)", banner)
        want = ""
        for phrase in ["Grüße 1", " äöü ß", " 5 €"]:  # the first one waits for the dialog
            self.assertEqual(phone.type_text(phrase).obj, OK)
            want += phrase
        self.assertEqual(gtk.wait_for_text(want), want)

        for step in ["enter", "z", "backspace", "ab", "left", "X", "end", "tab"]:
            answer = phone.key(step) if step.islower() and len(step) > 2 else phone.type_text(step)
            self.assertEqual(answer.status, 200, step)
        want += "\naXb\t"
        self.assertEqual(gtk.wait_for_text(want), want)

        # Not on the German layout: GNOME would drop it, so the phrase fails loudly, untyped.
        self.assertIsNone(phone.type_text("x漢").status)
        self.assertEqual(gtk.wait_for_text(want, timeout=1), want)
        self.assertIn(NO_LAYOUT_KEY, prog.type_log())
        self.assertNotIn("漢", prog.type_log())

        gtk.close()
        foot = start_foot(self.gnome)
        self.addCleanup(foot.close)
        self.assertEqual(phone.type_text("echo Grüße\n").obj, OK)
        self.assertEqual(foot.wait_for_text("echo Grüße\n"), "echo Grüße\n")
        time.sleep(0.5)
        self.assertEqual(consent.dialogs(), 1, "one dialog for the whole run")

    def test_cancelled_consent_fails_every_phrase_and_asks_once(self):
        consent, prog, banner, phone, gtk = self.start_program("refuse")
        for send in [lambda: phone.type_text("nein"), lambda: phone.key("enter"), lambda: phone.type_text("wieder")]:
            self.assertIsNone(send().status)  # no answer: nothing was typed
        wait_until(lambda: consent.dialogs() >= 1, what="the dialog to be answered")
        time.sleep(0.5)
        self.assertEqual(consent.dialogs(), 1, "the dialog is not shown again")
        self.assertEqual(gtk.text(), "")
        self.assertEqual(phone.status().status, 200)
        log = prog.type_log()
        self.assertIn("char typing failed: PortalError: the user refused the remote desktop (Start)", log)
        self.assertIn("char typing failed: PortalError: the remote desktop portal was refused", log)
        self.assertNotIn("nein", log)


if __name__ == "__main__":
    unittest.main()
