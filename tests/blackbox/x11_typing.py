"""What the tests of typing through the phone into an X11 window share: an X server of their own,
the program in console mode on it (with a runtime directory of its own), a paired phone, and
receiver windows that close when the test ends."""
import os
import shutil
import tempfile

from harness import ProgramTest, phone_for
from x11_session import RECEIVER, Receiver, Xvfb


def missing_tools(*extra):
    """What the set-up (and a test's own extra tools) needs that this machine lacks."""
    missing = [tool for tool in ("Xvfb", "xclip", *extra) if shutil.which(tool) is None]
    return missing + ([] if os.path.exists(RECEIVER) else ["the receiver window"])


class X11TypingTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)
        runtime = tempfile.mkdtemp(prefix="quenderlin-xdg-")  # no session bus or portal of the caller's
        self.addCleanup(shutil.rmtree, runtime, ignore_errors=True)
        self.prog, _ = self.console(env={"DISPLAY": self.xvfb.display, "XDG_RUNTIME_DIR": runtime})
        self.phone = phone_for(self.prog)

    def receiver(self):
        """The receiver window, focused and empty."""
        receiver = Receiver(self.xvfb)
        self.addCleanup(receiver.close)
        return receiver
