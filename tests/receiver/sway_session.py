"""A Wayland compositor of our own for the typing tests and the benchmark: headless sway, run as
an unprivileged user (sway refuses root; as root the tests use the user "nobody"), with one held
keyboard on the seat as a desktop has one, a native GTK 3 text window or foot running `cat`,
and the clipboard read and set through wl-clipboard. Everything started here is stopped by its
pid."""
import glob
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

from waiting import TextWindow, stop, wait_until
from x11_session import BUILD

WAYLAND_TOOL = os.path.join(BUILD, "tests/receiver/wayland_tool")
GTK_RECEIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_receiver.py")
UNPRIVILEGED = 65534  # "nobody", when the tests run as root


def other_user_mapped(uid):
    """True when uid exists in this user namespace (not so in the one `unshare -r` makes for a
    user who is not root, where only root is mapped)."""
    with open("/proc/self/uid_map") as f:
        for line in f:
            inside, _, count = (int(x) for x in line.split())
            if inside <= uid < inside + count:
                return True
    return False


def first_line(proc, timeout=30.0):
    """The first line that proc writes to its standard output, or "" when none comes in time."""
    ready, _, _ = select.select([proc.stdout], [], [], timeout)
    return proc.stdout.readline().strip() if ready else ""


def missing_tools():
    needed = ["sway", "swaymsg", "foot", "wl-copy", "wl-paste"]
    missing = [t for t in needed if shutil.which(t) is None]
    if not os.path.exists(WAYLAND_TOOL):
        missing.append("wayland_tool")
    try:
        import gi
        gi.require_version("Gtk", "3.0")
    except (ImportError, ValueError):
        missing.append("GTK 3 for Python")
    return missing


class Sway:
    def __init__(self, layout="us"):
        if os.geteuid() == 0 and not other_user_mapped(UNPRIVILEGED):
            import unittest
            raise unittest.SkipTest("sway refuses root, and this user namespace maps no other user")
        self.uid = UNPRIVILEGED if os.geteuid() == 0 else os.geteuid()
        self.gid = UNPRIVILEGED if os.geteuid() == 0 else os.getegid()
        self.dir = tempfile.mkdtemp(prefix="sway-")
        os.chmod(self.dir, 0o755)
        self.runtime = self.own_dir("runtime", 0o700)
        self.home = self.own_dir("home", 0o700)
        self.config = os.path.join(self.dir, "config")
        with open(self.config, "w") as f:
            f.write("output HEADLESS-1 resolution 1280x800\ndefault_border none\n")
        # The user's terminal pastes with Control+V, as the typing's paste keystroke does.
        foot_config = os.path.join(self.home, "foot.ini")
        with open(foot_config, "w") as f:
            f.write("[key-bindings]\nclipboard-paste=Control+v Control+Shift+v\n")
        os.chown(foot_config, self.uid, self.gid)
        self.user_env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                         "LANG": "C.UTF-8"}
        self.log = open(os.path.join(self.dir, "sway.log"), "wb")
        self.proc = None
        self.keyboard = None
        self.layout_name = layout
        try:
            self.start()
            # What a program of the user's session sees (root reaches the user's sockets too).
            self.session_env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.display,
                                "XDG_SESSION_TYPE": "wayland"}
            self.env = dict(os.environ, **self.session_env)
            self.env.pop("DISPLAY", None)
        except Exception:
            self.close()
            raise

    def start(self):
        self.proc = self.as_user(["sway", "-c", self.config],
                                 env={"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                                      "WLR_RENDERER": "pixman"},
                                 stdout=self.log, stderr=subprocess.STDOUT)
        wait_until(lambda: self.socket() is not None and self.ipc() is not None, 30, "sway to start")
        self.display = os.path.basename(self.socket())
        self.user_env["WAYLAND_DISPLAY"] = self.display
        self.user_env["SWAYSOCK"] = self.ipc()
        self.layout(self.layout_name)

    def crash(self):
        """Ends sway at once, the way a compositor that fails goes away."""
        self.drop_keyboard()
        self.proc.kill()
        self.proc.wait(timeout=10)
        for path in glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock")):
            os.unlink(path)

    def own_dir(self, name, mode):
        path = os.path.join(self.dir, name)
        os.mkdir(path, mode)
        os.chown(path, self.uid, self.gid)
        return path

    def as_user(self, argv, env=None, **kw):
        full = dict(self.user_env, **(env or {}))
        prefix = []
        if os.geteuid() == 0:
            prefix = ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--clear-groups"]
        return subprocess.Popen(prefix + ["env", "-i"] + ["%s=%s" % kv for kv in full.items()] + argv, **kw)

    def run_as_user(self, argv, timeout=20, **kw):
        proc = self.as_user(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
        out, err = proc.communicate(timeout=timeout)
        return proc.returncode, out, err

    def socket(self):
        found = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
        return found[0] if found else None

    def ipc(self):
        found = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        return found[0] if found else None

    def layout(self, name):
        """Replaces the seat's held keyboard with one of the XKB layout `name`."""
        self.layout_name = name
        self.drop_keyboard()
        self.keyboard = self.as_user([WAYLAND_TOOL, "hold", name], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if first_line(self.keyboard) != b"ready":
            raise RuntimeError("the held keyboard did not start")

    def drop_keyboard(self):
        if self.keyboard is not None:
            self.keyboard.stdin.close()
            stop(self.keyboard)
            self.keyboard.stdout.close()
            self.keyboard = None

    def focused_app(self):
        code, out, _ = self.run_as_user(["swaymsg", "-t", "get_tree", "-r"])
        if code != 0:
            return None

        def find(node):
            if node.get("focused"):
                return node.get("app_id") or node.get("name")
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None
        return find(json.loads(out))

    def xwayland_display(self):
        """The X display of sway's Xwayland (started on demand), as sway gives it to the programs
        it starts; opened to root as well, since the tests' programs run as root and sway as
        another user."""
        out = os.path.join(self.home, "display-%d" % time.monotonic_ns())
        self.run_as_user(["swaymsg", "exec", 'echo "$DISPLAY" > %s' % out])

        def named():
            try:
                with open(out) as f:
                    return f.read().strip()
            except FileNotFoundError:
                return ""
        display = wait_until(named, what="sway to name its X display")
        if os.geteuid() == 0 and self.uid != 0:
            code, _, err = self.run_as_user(
                ["/usr/bin/python3", "-c", "from Xlib import X, display; d = display.Display(); "
                 "d.change_hosts(X.HostInsert, X.FamilyServerInterpreted, b'localuser\\0root'); d.sync()"],
                env={"DISPLAY": display})
            if code != 0:
                raise RuntimeError("root could not be let into Xwayland: %s" % err.decode())
        return display

    def alive(self):
        return self.proc.poll() is None

    def clipboard(self, mime="text/plain;charset=utf-8"):
        code, out, _ = self.run_as_user(["wl-paste", "-n", "-t", mime])
        return out if code == 0 else None

    def clipboard_types(self):
        code, out, _ = self.run_as_user(["wl-paste", "-l"])
        return out.decode().split() if code == 0 else []

    def own_clipboard(self, data, mime="text/plain;charset=utf-8"):
        """Puts data on the clipboard through wl-copy, which serves it until another owner comes;
        gives the serving process."""
        copy = self.as_user(["wl-copy", "--foreground", "-t", mime], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        copy.stdin.write(data)
        copy.stdin.close()
        wait_until(lambda: self.clipboard(mime) == data, what="the clipboard to hold what wl-copy was given")
        return copy

    def close(self):
        self.drop_keyboard()
        if self.proc is not None:
            stop(self.proc)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class GtkReceiver(TextWindow):
    """The native GTK 3 window, focused and empty."""

    TEXT_TIMEOUT = 15.0

    def __init__(self, sway):
        self.dir = sway.own_dir("gtk-%d" % time.monotonic_ns(), 0o755)
        self.path = os.path.join(self.dir, "text")
        self.proc = sway.as_user(["python3", GTK_RECEIVER, self.path], env={"GDK_BACKEND": "wayland"},
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if first_line(self.proc) != "ready":
            stop(self.proc)
            self.proc.stdout.close()
            raise RuntimeError("the GTK window did not get the focus")

    def close(self):
        stop(self.proc)
        self.proc.stdout.close()


class FootReceiver(GtkReceiver):
    """foot running `cat > file`: a terminal hands a line to cat at its line break."""

    def __init__(self, sway):
        self.dir = sway.own_dir("foot-%d" % time.monotonic_ns(), 0o755)
        self.path = os.path.join(self.dir, "text")
        self.proc = sway.as_user(["foot", "--config=" + os.path.join(sway.home, "foot.ini"), "--app-id=receiver-foot", "sh", "-c", 'exec cat > "$0"', self.path],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        wait_until(lambda: os.path.exists(self.path) and sway.focused_app() == "receiver-foot", 20,
                   "foot to start with the focus")


def wayland_tool(sway, mode, arg, hold=False, env=None, wait=True):
    """Runs wayland_tool as a program of the session; (its output, its error output) or, with
    hold, the running tool once it reported, or without wait the running tool."""
    args = [WAYLAND_TOOL, mode]
    if mode in ("chars", "text", "portal"):
        # In the session's folder, which goes with the session: the tool may read it at any time.
        tmp = tempfile.NamedTemporaryFile(delete=False, dir=sway.dir)
        tmp.write(arg.encode("utf-8"))
        tmp.close()
        args.append(tmp.name)
    else:
        args.append(arg)
    if hold:
        args.append("hold")
    proc = subprocess.Popen(args, env=dict(sway.env, **(env or {})), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if hold:
        proc.first_line = first_line(proc, timeout=600)
        return proc
    if not wait:
        return proc
    out, err = proc.communicate(timeout=600)
    return out.strip(), err
