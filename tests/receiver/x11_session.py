"""An X server of our own for the typing tests and the benchmark: Xvfb on a display number that
it picks itself, the receiver window (a Qt text field that writes its text to a file), and the
clipboard read back through xclip. Everything started here is stopped by its pid."""
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time

BUILD = os.environ.get("QUENDERLIN_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))
RECEIVER = os.path.join(BUILD, "tests/receiver/receiver")
INJECT_TOOL = os.path.join(BUILD, "tests/receiver/inject_tool")


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=5)


class Xvfb:
    FIRST_DISPLAY = 57

    def __init__(self):
        # Xvfb's lock file in /tmp keeps two servers (in any network namespace) off one number.
        for number in range(self.FIRST_DISPLAY, self.FIRST_DISPLAY + 200):
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            if self._start(number):
                break
        else:
            raise RuntimeError("no free X display number")
        self.display = ":%d" % number
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)

    def _start(self, number):
        """Starts Xvfb on :number; false when another server holds that number."""
        # -noreset: an X server whose last client leaves resets itself (a layout set with
        # setxkbmap is lost then, and a client connecting meanwhile is refused).
        self.proc = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.proc.poll() is not None:
                return False  # the display's lock is taken
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                try:
                    s.connect("\0/tmp/.X11-unix/X%d" % number)
                    return True
                except OSError:
                    time.sleep(0.02)
        stop(self.proc)
        return False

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
        wait_for(lambda: self.clipboard(target) == data, "the clipboard to hold what xclip was given")

    def close(self):
        stop(self.proc)


def wait_for(condition, what, timeout=60.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError("gave up waiting for " + what)


class Receiver:
    """The receiver window, focused and empty."""

    def __init__(self, xvfb):
        self.dir = tempfile.mkdtemp(prefix="receiver-")
        self.path = os.path.join(self.dir, "text")
        env = dict(xvfb.env, XDG_RUNTIME_DIR=self.dir)
        self.proc = subprocess.Popen([RECEIVER, self.path], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            stop(self.proc)
            raise RuntimeError("the receiver window did not get the focus")

    def text(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_for_text(self, want, timeout=60.0):
        """The window's text once it equals want, or what it holds when the time is up."""
        deadline = time.time() + timeout
        while time.time() < deadline and self.text() != want:
            time.sleep(0.05)
        # Give a wrong extra character a moment to show up too.
        time.sleep(0.2)
        return self.text()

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


class Terminal:
    """xterm running `cat > file`, focused: what the terminal gets as keys ends up in the file,
    a line at a time (the terminal's line discipline hands cat each completed line)."""

    def __init__(self, xvfb):
        self.dir = tempfile.mkdtemp(prefix="terminal-")
        self.path = os.path.join(self.dir, "text")
        env = dict(xvfb.env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.proc = subprocess.Popen(
            ["xterm", "-u8", "-title", "terminal", "-e", "sh", "-c", 'exec cat > "$0"', self.path],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(self.path), "the terminal to start cat")
        window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(self.proc.pid)], env=env,
                                capture_output=True, text=True, check=True, timeout=60).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True, timeout=60)
        self.window = window

    def text(self):
        with open(self.path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_text(self, want, timeout=60.0):
        """The file's text once it equals want, or what it holds when the time is up."""
        deadline = time.time() + timeout
        while time.time() < deadline and self.text() != want:
            time.sleep(0.05)
        time.sleep(0.2)
        return self.text()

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


class RefusingDisplay:
    """A display of its own in front of an Xvfb that refuses the `refuse`-th connection made to
    it (counted from 1) and passes every other one through: for a program that must go on
    whichever of its connections to the display fails."""

    def __init__(self, xvfb, refuse):
        self.refuse = refuse
        self.upstream = "\0/tmp/.X11-unix/X" + xvfb.display.lstrip(":")
        self.sockets = []
        for number in range(Xvfb.FIRST_DISPLAY + 200, Xvfb.FIRST_DISPLAY + 400):
            try:  # the lock file keeps every Xvfb (ours and others') off this number
                fd = os.open("/tmp/.X%d-lock" % number, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            except FileExistsError:
                continue
            os.write(fd, b"%10d\n" % os.getpid())
            os.close(fd)
            self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                self.listener.bind("\0/tmp/.X11-unix/X%d" % number)
            except OSError:  # an earlier one of ours lets go of that name only a little later
                self.listener.close()
                os.remove("/tmp/.X%d-lock" % number)
                continue
            self.lock = "/tmp/.X%d-lock" % number
            break
        else:
            raise RuntimeError("no free X display number")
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
        if self.lock is None:
            return
        try:
            self.listener.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread
        except OSError:
            pass
        self.listener.close()
        for s in self.sockets:
            s.close()
        os.remove(self.lock)
        self.lock = None
