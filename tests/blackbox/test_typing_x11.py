"""Typing into a real X11 window: the keyboard synthesiser per character, named keys, and the
clipboard path with the user's earlier clipboard content put back, under a US and a German
layout. The input layer is driven directly through tests/receiver/inject_tool."""
import os
import shutil
import tempfile
import unittest

from harness import ProgramTest, phone_for, require_netns, wait_until
from waiting import stop
from x11_session import INJECT_TOOL, Receiver, RefusingDisplay, Xvfb, inject

PHRASE = "Spaß øæ€ é 漢字 😀\nzweite Zeile: @{[]}\\|~^`´ äöü ÄÖÜ\tend"
LAYOUTS = ("us", "de")


def missing_tools():
    needed = ["Xvfb", "setxkbmap", "xclip", "xdotool"]
    return [t for t in needed if shutil.which(t) is None] + ([] if os.path.exists(INJECT_TOOL) else ["inject_tool"])


@unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
class TypingX11(unittest.TestCase):
    def setUp(self):
        require_netns()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)

    def receiver(self):
        receiver = Receiver(self.xvfb)
        self.addCleanup(receiver.close)
        return receiver

    def test_keyboard_types_every_character_under_us_and_de(self):
        for layout in LAYOUTS:
            with self.subTest(layout=layout):
                self.xvfb.layout(layout)
                receiver = self.receiver()
                keymap = self.xvfb.keymap()
                inject(self.xvfb, "chars", PHRASE)
                self.assertEqual(receiver.wait_for_text(PHRASE), PHRASE)
                # Every scratch keycode is back to what it was.
                self.assertEqual(self.xvfb.keymap(), keymap)
                receiver.close()

    def test_keyboard_types_every_character_whatever_is_locked(self):
        # Caps Lock, and Shift Lock where the layout has it (caps:shiftlock puts it on the Caps
        # Lock key): the phrase arrives as it is, and the lock is on again afterwards.
        for layout in LAYOUTS:
            for option, key, locked in (("", "Caps_Lock", 0x02), ("caps:shiftlock", "Shift_Lock", 0x01)):
                with self.subTest(layout=layout, option=option):
                    self.xvfb.layout_with(layout, option)
                    self.xvfb.run("xdotool", "key", key)
                    self.assertEqual(self.xvfb.modifiers(), (locked, 0, []))
                    receiver = self.receiver()
                    inject(self.xvfb, "chars", PHRASE)
                    self.assertEqual(receiver.wait_for_text(PHRASE), PHRASE)
                    self.assertEqual(self.xvfb.modifiers(), (locked, 0, []))
                    receiver.close()
                    self.xvfb.run("xdotool", "key", key)
                    self.assertEqual(self.xvfb.modifiers(), (0, 0, []))

    def test_named_keys(self):
        receiver = self.receiver()
        inject(self.xvfb, "chars", "abc")
        receiver.wait_for_text("abc")
        steps = [("key", "BACKSPACE", "ab"), ("key", "left", "ab"), ("chars", "X", "aXb"),
                 ("key", "End", "aXb"), ("key", "ENTER", "aXb\n"), ("chars", "d", "aXb\nd"),
                 ("key", "home", "aXb\nd"), ("key", "DELETE", "aXb\n")]
        for mode, arg, want in steps:
            with self.subTest(step=(mode, arg)):
                out, _ = inject(self.xvfb, mode, arg)
                self.assertNotEqual(out, "unknown key")
                self.assertEqual(receiver.wait_for_text(want), want)
        out, _ = inject(self.xvfb, "key", "RETURN")
        self.assertEqual(out, "unknown key")
        self.assertEqual(receiver.wait_for_text("aXb\n"), "aXb\n")

    def paste(self, text):
        """type_text through the clipboard path; the tool keeps serving the clipboard after it."""
        _, tool = inject(self.xvfb, "text", text, hold=True)
        self.addCleanup(lambda: (tool.stdin.close(), stop(tool), tool.stdout.close(), tool.stderr.close()))
        return tool

    def test_clipboard_path_pastes_and_puts_earlier_text_back(self):
        for layout in LAYOUTS:
            with self.subTest(layout=layout):
                self.xvfb.layout(layout)
                receiver = self.receiver()
                self.xvfb.own_clipboard("what the user copied ✓".encode())
                self.paste(PHRASE)
                self.assertEqual(receiver.wait_for_text(PHRASE), PHRASE)
                self.assertEqual(self.xvfb.clipboard().decode(), "what the user copied ✓")
                receiver.close()

    def test_clipboard_path_puts_an_earlier_image_back(self):
        png = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../receiver/red.png"), "rb").read()
        receiver = self.receiver()
        self.xvfb.own_clipboard(png, target="image/png")
        self.paste("mit Bild")
        self.assertEqual(receiver.wait_for_text("mit Bild"), "mit Bild")
        wait_until(lambda: "image/png" in self.xvfb.clipboard_targets(), what="the image to be back on the clipboard")
        self.assertEqual(self.xvfb.clipboard("image/png"), png)


class ConsoleDisplayNote(ProgramTest):
    NOTE = "  [input] no display could be opened: phrases and keys will not be typed into any window"
    BACKEND = "  [input] x11: XTest"

    @unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
    def test_console_goes_on_whichever_connection_to_the_display_fails(self):
        # The checks, the GUI toolkit and the keyboard each connect; any one of them may find
        # the display gone. Console mode must still serve, and say so when nothing can be typed.
        xvfb = Xvfb()
        self.addCleanup(xvfb.close)
        for refuse in range(1, 7):
            with self.subTest(refused=refuse):
                display = RefusingDisplay(xvfb, refuse)
                self.addCleanup(display.close)
                prog, banner = self.console(env={"DISPLAY": display.display})
                lines = [line for line in banner if not line.startswith("  (port 8765 was busy")]
                self.assertEqual(len(lines), 9, lines)
                self.assertIn(lines[0], [self.BACKEND, self.NOTE])
                self.assertEqual(lines[1], "=" * 52)
                self.assertEqual(phone_for(prog).status().status, 200)
                self.assertEqual(prog.interrupt(), 0)
                self.assertEqual(prog.proc.stderr.read().decode(), "")
                prog.stop()
                display.close()

    def test_console_without_display_says_so_once(self):
        prog, banner = self.console()
        if banner[0].startswith("  (port 8765 was busy"):  # still in TIME_WAIT from an earlier test
            banner = banner[1:]
        self.assertEqual(banner[0], self.NOTE)
        self.assertNotIn(self.NOTE, banner[1:])
        self.assertEqual(prog.interrupt(), 0)
        self.assertEqual(prog.proc.stdout.read().decode(), "")

    def test_without_display_typing_ends_the_connection_and_frees_the_lock(self):
        prog, _ = self.console()
        phone = phone_for(prog)
        for send in [lambda: phone.type_text("nothing to type into"), lambda: phone.key("enter"),
                     lambda: phone.type_text("again")]:
            self.assertIsNone(send().status)  # no answer at all, and no wait for a held lock
        self.assertEqual(phone.status().status, 200)
        with open(os.path.join(prog.config_dir, "type.log"), encoding="utf-8") as f:
            log = f.read()
        lines = log.splitlines()
        self.assertEqual(len(lines), 2)  # one per phrase; a key has no first method to fail
        for line in lines:
            self.assertRegex(line, r"\A\d\d:\d\d:\d\d clipboard failed -> char typing: ClipboardError: ")
        self.assertNotIn("nothing to type into", log)
        self.assertNotIn("again", log)

    @unittest.skipIf(missing_tools(), "needs %s" % ", ".join(missing_tools()))
    def test_console_with_display_prints_its_own_lines_alone(self):
        # Without XDG_RUNTIME_DIR the GUI toolkit has a warning to give; it is not ours to print.
        xvfb = Xvfb()
        self.addCleanup(xvfb.close)
        rule = "=" * 52
        for runtime_dir in (None, tempfile.mkdtemp(prefix="runtime-")):
            with self.subTest(XDG_RUNTIME_DIR=runtime_dir):
                if runtime_dir:
                    os.chmod(runtime_dir, 0o700)
                    self.addCleanup(shutil.rmtree, runtime_dir, True)
                prog, banner = self.console(env={"DISPLAY": xvfb.display, "XDG_RUNTIME_DIR": runtime_dir})
                if banner[0].startswith("  (port 8765 was busy"):  # still in TIME_WAIT from an earlier test
                    banner = banner[1:]
                self.assertEqual(len(banner), 9, banner)
                self.assertEqual([banner[0], banner[1], banner[5], banner[6], banner[7], banner[8]],
                                 [self.BACKEND, rule, "  In the app: Settings -> Pair new PC -> enter the code",
                                  "  Ctrl+C to stop", rule, ""])
                self.assertEqual(prog.interrupt(), 0)
                self.assertEqual(prog.proc.stdout.read().decode(), "")
                self.assertEqual(prog.proc.stderr.read().decode(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
