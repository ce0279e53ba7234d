"""Typing on a wlroots compositor (headless sway, as an unprivileged user): the virtual keyboard
with keymaps of our own and the data-control clipboard, into a native GTK 3 window
and into foot, under a US and a German layout on the seat's held keyboard. The input layer is
driven directly through tests/receiver/wayland_tool; test_typing_wayland_phone.py goes through
the program and the phone, test_typing_wayland_keys.py presses the named keys."""
import os
import subprocess
import time
import unittest

from harness import require_netns, wait_until
from sway_session import FootReceiver, GtkReceiver, Sway, missing_tools, wayland_tool
from waiting import stop

PHRASE = "Grüße 漢字 😀 é\nSpaß øæ€ @{[]}\\|~^`´ äöü ÄÖÜ\tend"
LAYOUTS = ("us", "de")
# More distinct characters than one keymap holds: three keymaps.
MANY = "".join(chr(0x4E00 + i) for i in range(600))


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class TypingWayland(unittest.TestCase):
    def setUp(self):
        require_netns()
        self.sway = Sway()
        self.addCleanup(self.sway.close)

    def gtk(self):
        receiver = GtkReceiver(self.sway)
        self.addCleanup(receiver.close)
        return receiver

    def foot(self):
        receiver = FootReceiver(self.sway)
        self.addCleanup(receiver.close)
        return receiver

    def chars(self, text):
        """Types text key by key through the tool's virtual keyboard, which stays until end_tool:
        the program's keyboard lives as long as the program. A tool that ended at once took its
        keyboard with it, and sway gave the window the seat's own keymap back before the window
        had read the last keys (a phrase's last "d", or a line's RETURN, was lost now and then)."""
        tool = wayland_tool(self.sway, "chars", text, hold=True)
        self.addCleanup(self.end_tool, tool)
        return tool

    @staticmethod
    def end_tool(tool):
        """Ends a held tool (from chars or paste); what it wrote to its error output."""
        if tool.stdout.closed:
            return ""
        tool.stdin.close()
        try:
            tool.wait(timeout=10)
        finally:
            stop(tool)
        err = tool.stderr.read()
        tool.stdout.close()
        tool.stderr.close()
        return err

    def paste(self, text):
        """type_text through the clipboard path; the tool keeps serving the clipboard after it."""
        tool = wayland_tool(self.sway, "text", text, hold=True)
        self.addCleanup(self.end_tool, tool)
        self.assertEqual(tool.first_line.replace(".", "").isdigit(), True, "the tool reported")
        return tool

    def test_keyboard_types_every_character_into_gtk_and_foot_under_us_and_de(self):
        for layout in LAYOUTS:
            with self.subTest(layout=layout):
                self.sway.layout(layout)
                gtk = self.gtk()
                tool = self.chars(PHRASE)
                self.assertEqual(gtk.wait_for_text(PHRASE), PHRASE)
                self.end_tool(tool)
                gtk.close()
                foot = self.foot()
                line = PHRASE.replace("\t", " ") + "\n"  # a terminal's line discipline keeps TAB as it is
                tool = self.chars(line)
                self.assertEqual(foot.wait_for_text(line), line)
                self.end_tool(tool)
                foot.close()

    def test_more_characters_than_one_keymap_holds(self):
        gtk = self.gtk()
        self.chars(MANY)
        self.assertEqual(gtk.wait_for_text(MANY, timeout=60), MANY)

    def test_clipboard_path_pastes_and_puts_the_earlier_text_and_image_back_byte_for_byte(self):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver/red.png"), "rb") as f:
            png = f.read()
        earlier = [("text/plain;charset=utf-8", "what the user copied ✓\n".encode()), ("image/png", png)]
        for layout in LAYOUTS:
            for mime, data in earlier:
                with self.subTest(layout=layout, earlier=mime):
                    self.sway.layout(layout)
                    gtk = self.gtk()
                    owner = self.sway.own_clipboard(data, mime)
                    self.paste(PHRASE)
                    self.assertEqual(gtk.wait_for_text(PHRASE), PHRASE)
                    wait_until(lambda: self.sway.clipboard(mime) == data, what="the earlier clipboard to come back")
                    stop(owner)
                    gtk.close()

    def test_the_phrase_on_the_clipboard_is_marked_not_for_history(self):
        # A clipboard manager's view: the types of every new selection, as wl-paste --watch sees it.
        self.gtk()
        owner = self.sway.own_clipboard("the user's own".encode())
        self.addCleanup(stop, owner)
        seen = os.path.join(self.sway.home, "seen")
        watcher = self.sway.as_user(["wl-paste", "--watch", "sh", "-c",
                                     'wl-paste --list-types | tr "\\n" " " >> "$0"; echo >> "$0"', seen],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, watcher)
        wait_until(lambda: os.path.exists(seen), what="the watcher to see the user's clipboard")
        self.paste("geheim")
        wait_until(lambda: self.sway.clipboard() == "the user's own".encode(), what="the user's clipboard to come back")

        def offers():
            with open(seen) as f:
                return [line.split() for line in f if line.strip()]
        hint = "x-kde-passwordManagerHint"
        # The phrase was offered with the hint; the user's own content, back again, is not marked.
        wait_until(lambda: any(hint in o and "UTF8_STRING" in o for o in offers()) and hint not in offers()[-1],
                   what="the watcher to see the marked phrase and the user's content after it")

    def test_clipboard_path_into_foot(self):
        foot = self.foot()
        self.paste("pasted into foot ✓\n")
        self.assertEqual(foot.wait_for_text("pasted into foot ✓\n"), "pasted into foot ✓\n")

    def test_long_phrase_at_the_paced_rate_keeps_the_receiver(self):
        gtk = self.gtk()
        text = ("Lorem ipsum dolor sit amet, Grüße 漢字 😀 " * 60)[:2400]
        tool = self.chars(text)
        got = gtk.wait_for_text(text, timeout=60)
        self.assertNotIn("failed", self.end_tool(tool))
        if got != text:
            import difflib
            changes = [(op, got[i1:i2], text[j1:j2], j1) for op, i1, i2, j1, j2 in
                       difflib.SequenceMatcher(None, got, text, autojunk=False).get_opcodes() if op != "equal"]
            self.fail("the window differs (got, wanted, at): %r" % changes[:5])
        self.assertIsNone(gtk.proc.poll(), "the receiving application is still connected")

    def test_compositor_going_away_mid_phrase_ends_the_phrase_cleanly(self):
        self.gtk()
        tool = wayland_tool(self.sway, "chars", "y" * 3000, wait=False)
        time.sleep(1.5)
        self.sway.crash()
        _, err = tool.communicate(timeout=30)
        self.assertEqual(tool.returncode, 1, err)  # a clean failure, not a signal
        # Lost in the middle of a character, or found gone at the next one.
        self.assertRegex(err, r"failed: (the connection to the compositor was lost|no Wayland compositor answers)")

if __name__ == "__main__":
    unittest.main()
