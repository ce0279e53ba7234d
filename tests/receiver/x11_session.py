"""An X server of our own for the typing tests and the benchmark: Xvfb (xserver.py) with its
keyboard layouts, the receiver window (a Qt text field that writes its text to a file), and the
clipboard read back through xclip. Everything started here is stopped by its pid."""
import os
import shutil
import socket
import subprocess
import tempfile
import threading

import xserver
from waiting import TextWindow, stop, wait_until

BUILD = os.environ.get("QUENDERLIN_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))
RECEIVER = os.path.join(BUILD, "tests/receiver/receiver")
INJECT_TOOL = os.path.join(BUILD, "tests/receiver/inject_tool")


class Xvfb(xserver.Xvfb):
    """The typing tests' X server: layouts, the keyboard's state and the clipboard."""

    def __init__(self):
        super().__init__()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)

    def run(self, *args, **kw):
        return subprocess.run(list(args), env=self.env, check=True, **kw)

    def layout(self, name):
        self.run("setxkbmap", name)

    def layout_with(self, name, option):
        """A layout with one xkb option ("" for none), earlier options cleared."""
        self.run("setxkbmap", "-option", "")
        self.run("setxkbmap", name, *(["-option", option] if option else []))

    def modifiers(self):
        """(locked, latched) modifier masks of the core keyboard, read through XKB, and the keys
        that are down (their keycodes)."""
        import ctypes

        class State(ctypes.Structure):
            _fields_ = [("group", ctypes.c_ubyte), ("locked_group", ctypes.c_ubyte),
                        ("base_group", ctypes.c_ushort), ("latched_group", ctypes.c_ushort),
                        ("mods", ctypes.c_ubyte), ("base_mods", ctypes.c_ubyte),
                        ("latched_mods", ctypes.c_ubyte), ("locked_mods", ctypes.c_ubyte),
                        ("compat_state", ctypes.c_ubyte), ("grab_mods", ctypes.c_ubyte),
                        ("compat_grab_mods", ctypes.c_ubyte), ("lookup_mods", ctypes.c_ubyte),
                        ("compat_lookup_mods", ctypes.c_ubyte), ("ptr_buttons", ctypes.c_ushort)]
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(State)]
        x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError("cannot open " + self.display)
        try:
            state = State()
            x11.XkbGetState(display, 0x100, ctypes.byref(state))  # XkbUseCoreKbd
            keys = (ctypes.c_char * 32)()
            x11.XQueryKeymap(display, keys)
            down = [i * 8 + bit for i, byte in enumerate(keys.raw) for bit in range(8) if byte & (1 << bit)]
            return state.locked_mods, state.latched_mods, down
        finally:
            x11.XCloseDisplay(display)

    def keymap(self):
        """The server's keyboard mapping as xkbcomp writes it."""
        return subprocess.run(["xkbcomp", "-xkb", self.display, "-"], env=self.env, capture_output=True,
                              check=True, timeout=30).stdout

    def clipboard(self, target="UTF8_STRING"):
        out = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"], env=self.env,
                             capture_output=True, timeout=10)
        return out.stdout if out.returncode == 0 else None

    def clipboard_targets(self):
        data = self.clipboard("TARGETS")
        return data.decode().split() if data else []

    def own_clipboard(self, data, target="UTF8_STRING"):
        """Puts data on the clipboard through xclip, which serves it until another owner comes."""
        subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-i"], input=data, env=self.env,
                       check=True, timeout=10)
        wait_until(lambda: self.clipboard(target) == data, what="the clipboard to hold what xclip was given")


class Receiver(TextWindow):
    """The receiver window, focused and empty. With focus_once it is an ordinary window beside the
    desktop's panel that does not take the focus back (for tests of who takes it)."""

    def __init__(self, xvfb, focus_once=False):
        self.dir = tempfile.mkdtemp(prefix="receiver-")
        self.path = os.path.join(self.dir, "text")
        env = dict(xvfb.env, XDG_RUNTIME_DIR=self.dir)
        args = [RECEIVER, self.path] + (["--focus-once"] if focus_once else [])
        self.proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            stop(self.proc)
            raise RuntimeError("the receiver window did not get the focus")

    def pastes(self):
        """How many times text arrived through the clipboard."""
        try:
            with open(self.path + ".pastes", encoding="ascii") as f:
                return int(f.read())
        except FileNotFoundError:
            return 0

    def close(self):
        stop(self.proc)
        self.proc.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Terminal(TextWindow):
    """xterm running `cat > file`, focused: what the terminal gets as keys ends up in the file,
    a line at a time (the terminal's line discipline hands cat each completed line)."""

    def __init__(self, xvfb):
        self.dir = tempfile.mkdtemp(prefix="terminal-")
        self.path = os.path.join(self.dir, "text")
        env = dict(xvfb.env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.proc = subprocess.Popen(
            ["xterm", "-u8", "-title", "terminal", "-e", "sh", "-c", 'exec cat > "$0"', self.path],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.path), what="the terminal to start cat")
        window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(self.proc.pid)], env=env,
                                capture_output=True, text=True, check=True, timeout=60).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True, timeout=60)
        self.window = window

    def text(self):
        with open(self.path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def close(self):
        stop(self.proc)
        shutil.rmtree(self.dir, ignore_errors=True)


def inject(xvfb, mode, arg, hold=False):
    """Runs inject_tool; gives the milliseconds it reports (and, with hold, the running tool)."""
    args = [INJECT_TOOL, mode]
    tmp = None
    if mode in ("chars", "text"):
        tmp = tempfile.NamedTemporaryFile(delete=False)
        tmp.write(arg.encode("utf-8"))
        tmp.close()
        args.append(tmp.name)
    else:
        args.append(arg)
    if hold:
        args.append("hold")
    env = dict(xvfb.env, XDG_RUNTIME_DIR=tempfile.gettempdir())
    proc = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    try:
        line = proc.stdout.readline().strip()
    finally:
        if tmp:
            os.remove(tmp.name)
    if hold:
        return line, proc
    _, err = proc.communicate(timeout=30)
    if proc.returncode != 0:
        raise AssertionError("inject_tool %s failed: %s" % (mode, err))
    return line, None


# Where RefusingDisplay looks for a free display number of its own, well above those that
# Xvfb -displayfd takes.
FIRST_OWN_DISPLAY = 257


class RefusingDisplay:
    """A display of its own in front of an Xvfb that refuses the `refuse`-th connection made to
    it (counted from 1) and passes every other one through: for a program that must go on
    whichever of its connections to the display fails. It listens on the abstract socket only,
    which belongs to the test's network namespace."""

    def __init__(self, xvfb, refuse):
        self.refuse = refuse
        self.upstream = xvfb.socket_name
        self.sockets = []
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(FIRST_OWN_DISPLAY, FIRST_OWN_DISPLAY + 200):
            try:
                self.listener.bind("\0/tmp/.X11-unix/X%d" % number)
                break
            except OSError:  # another server of this namespace has that number
                continue
        else:
            self.listener.close()
            raise RuntimeError("no free X display number")
        self.open = True
        self.display = ":%d" % number
        self.listener.listen(16)
        self.connections = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            if self.connections == self.refuse:
                client.close()
                continue
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.upstream)
            self.sockets += [client, server]
            for a, b in ((client, server), (server, client)):
                threading.Thread(target=self._pump, args=(a, b), daemon=True).start()

    @staticmethod
    def _pump(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def close(self):
        if not self.open:
            return
        self.open = False
        try:
            self.listener.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread
        except OSError:
            pass
        self.listener.close()
        for s in self.sockets:
            s.close()
