"""An X server of a test's own: Xvfb picks a free display number itself (-displayfd) and keeps
its state when its last client leaves (-noreset: a reset loses a layout set with setxkbmap and
refuses the clients that connect meanwhile). Stopped by its pid.

It runs inside netns_run.py, whose namespaces make the display's sockets (the abstract one and
the file in /tmp/.X11-unix) the test's own; a lock file in the machine's /tmp would only collide
with servers elsewhere (-nolock)."""
import os
import subprocess

from waiting import stop


class Xvfb:
    def __init__(self, width=1024, height=768):
        read_fd, write_fd = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (width, height),
                 "-nolisten", "tcp", "-noreset", "-nolock"],
                pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        finally:
            os.close(write_fd)
        try:
            number = self._read_number(read_fd)
        finally:
            os.close(read_fd)
        self.number = int(number)
        self.display = ":%d" % self.number

    def _read_number(self, read_fd):
        """The display number that Xvfb writes once it accepts connections."""
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                stop(self.proc)
                raise RuntimeError("Xvfb ended before it served a display")
            number += chunk
        return number.decode().strip()

    @property
    def socket_name(self):
        """The display's socket in the abstract namespace."""
        return "\0/tmp/.X11-unix/X%d" % self.number

    def close(self):
        stop(self.proc)
