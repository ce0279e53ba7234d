"""What the tests of typing through the phone into an X11 window share: an X server of their own,
the program in console mode on it, a paired phone, and receiver windows that close when the test
ends."""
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
    # With True, the program gets an empty XDG_RUNTIME_DIR of its own instead of the caller's.
    private_runtime_dir = False

    def setUp(self):
        super().setUp()
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)
        env = {"DISPLAY": self.xvfb.display}
        if self.private_runtime_dir:
            env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="quenderlin-xdg-")
            self.addCleanup(shutil.rmtree, env["XDG_RUNTIME_DIR"], ignore_errors=True)
        self.prog, _ = self.console(env=env)
        self.phone = phone_for(self.prog)

    def receiver(self):
        """The receiver window, focused and empty."""
        receiver = Receiver(self.xvfb)
        self.addCleanup(receiver.close)
        return receiver
