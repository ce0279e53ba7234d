"""Waiting on what another process does: polling for a condition, reading a window's text back
once it settles, and stopping a process by its pid."""
import subprocess
import time


def wait_until(predicate, timeout=60.0, what="the condition"):
    """Polls until predicate() gives a true value and returns it; fails after a generous limit."""
    deadline = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.time() > deadline:
            raise AssertionError("%s did not happen within %.0f s" % (what, timeout))
        time.sleep(0.05)


def stop(proc):
    """Ends proc: terminated, killed when it does not end in time."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=5)


class TextWindow:
    """A window under test that writes its text to the file self.path, which a test reads back."""

    TEXT_TIMEOUT = 60.0

    def text(self):
        """What the window holds ("" before it wrote anything)."""
        try:
            with open(self.path, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_for_text(self, want, timeout=None):
        """The window's text once it equals want, or what it holds when the time is up."""
        deadline = time.time() + (self.TEXT_TIMEOUT if timeout is None else timeout)
        while time.time() < deadline and self.text() != want:
            time.sleep(0.05)
        # Give a wrong extra character a moment to show up too.
        time.sleep(0.2)
        return self.text()
