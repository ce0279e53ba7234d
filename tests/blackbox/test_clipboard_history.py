"""What a clipboard manager sees of a dictated phrase: the program pastes through the clipboard,
and every phrase it puts there carries the "x-kde-passwordManagerHint" target with "secret",
which managers that keep a history honour. Console mode under Xvfb, a signed text command, the
receiver window focused."""
import threading
import unittest

from harness import wait_until
from x11_typing import X11TypingTest, missing_tools

try:
    from Xlib import X, display as xdisplay
    from Xlib.ext import xfixes
except ImportError:  # python3-xlib
    xdisplay = None

HINT = "x-kde-passwordManagerHint"
PHRASE = "geheim: Spaß 漢字 😀"


def missing():
    return missing_tools() + ([] if xdisplay else ["python3-xlib"])


class ClipboardWatcher:
    """A clipboard manager's eyes: at every change of the CLIPBOARD owner it asks the new owner
    at once for its targets, the hint and the text, as a manager that keeps a history does.
    Records (targets, hint, text) per change."""

    def __init__(self, name):
        self.seen = []
        self.lock = threading.Lock()
        self.d = xdisplay.Display(name)
        self.d.xfixes_query_version()
        root = self.d.screen().root
        self.win = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.atoms = {n: self.d.intern_atom(n) for n in ("CLIPBOARD", "TARGETS", HINT, "UTF8_STRING", "SEEN")}
        self.d.xfixes_select_selection_input(root, self.atoms["CLIPBOARD"],
                                             xfixes.XFixesSetSelectionOwnerNotifyMask)
        self.d.sync()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def ask(self, target, when):
        self.win.convert_selection(self.atoms["CLIPBOARD"], self.atoms[target], self.atoms["SEEN"], when)
        while True:
            e = self.d.next_event()
            if e.type == X.SelectionNotify:
                break
        if e.property == X.NONE:
            return None
        prop = self.win.get_full_property(self.atoms["SEEN"], X.AnyPropertyType)
        return prop.value if prop else None

    def run(self):
        try:
            self.watch()
        except Exception:  # the X server went away at the end of the test
            pass

    def watch(self):
        while True:
            e = self.d.next_event()
            if (e.type, getattr(e, "sub_code", None)) != self.d.extension_event.SetSelectionOwnerNotify:
                continue
            if getattr(e.owner, "id", e.owner) == X.NONE:
                continue
            targets = self.ask("TARGETS", e.selection_timestamp)
            names = [self.d.get_atom_name(a) for a in targets] if targets is not None else None
            hint = self.ask(HINT, e.selection_timestamp)
            text = self.ask("UTF8_STRING", e.selection_timestamp)
            with self.lock:
                self.seen.append((names, bytes(hint) if hint is not None else None,
                                  bytes(text).decode("utf-8", "replace") if text is not None else None))

    def changes(self):
        with self.lock:
            return list(self.seen)


@unittest.skipIf(missing(), "needs %s" % ", ".join(missing()))
class ClipboardHistory(X11TypingTest):
    def test_a_manager_sees_the_phrase_marked_secret(self):
        receiver = self.receiver()
        self.xvfb.own_clipboard("what the user copied".encode())
        watcher = ClipboardWatcher(self.xvfb.display)
        self.assertEqual(self.phone.type_text(PHRASE).status, 200)
        self.assertEqual(receiver.wait_for_text(PHRASE), PHRASE)
        # The user's text comes back; the phrase was there in between, marked.
        wait_until(lambda: self.xvfb.clipboard() == "what the user copied".encode(), what="the earlier text to be back")
        wait_until(lambda: any(text == PHRASE for _, _, text in watcher.changes()), what="the watcher to see the phrase")
        for targets, hint, text in watcher.changes():
            if text == PHRASE:
                self.assertIn(HINT, targets)
                self.assertEqual(hint, b"secret")

    def test_the_phrase_left_on_the_clipboard_carries_the_hint(self):
        # When the clipboard held the phrase already, nothing is put back after the paste: the
        # program's own copy stays, and xclip reads it.
        receiver = self.receiver()
        self.xvfb.own_clipboard(PHRASE.encode())
        self.assertEqual(self.phone.type_text(PHRASE).status, 200)
        self.assertEqual(receiver.wait_for_text(PHRASE), PHRASE)
        self.assertIn(HINT, self.xvfb.clipboard_targets())
        self.assertEqual(self.xvfb.clipboard(HINT), b"secret")
        self.assertEqual(self.xvfb.clipboard().decode(), PHRASE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
