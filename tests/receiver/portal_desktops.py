"""GNOME and KDE Plasma of our own for the portal typing tests: the real compositor (headless
mutter, or a copy of kwin_wayland on a virtual output), the real xdg-desktop-portal with the
desktop's own backend, each on a private session bus, all run as an unprivileged user ("nobody"
when the tests run as root). GNOME's mutter reads its keyboard layout from org.freedesktop.locale1
on the system bus, so a stand-in for that service runs on a private system bus; KWin reads it
from kxkbrc. GNOME asks for consent in a dialog; `GnomeConsent` answers it by keyboard through
mutter's own remote desktop interface, as a user at the machine would. Everything started here
is stopped by its pid."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from waiting import TextWindow, stop, wait_until
from sway_session import UNPRIVILEGED, first_line, other_user_mapped

HERE = os.path.dirname(os.path.abspath(__file__))
PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_FILES = "/usr/share/xdg-desktop-portal/portals"
GNOME_BACKEND = "/usr/libexec/xdg-desktop-portal-gnome"
KDE_BACKEND = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"
LOCALE_STAND_IN = os.path.join(HERE, "locale1_stand_in.py")
GNOME_CONSENT = os.path.join(HERE, "gnome_consent.py")
KWIN_ACTIVE_WINDOW = os.path.join(HERE, "kwin_active_window.py")
PYTHON = "/usr/bin/python3"
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="*"/></policy>
</busconfig>
"""  # the one with the D-Bus and GTK bindings


PLAIN_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_plain_bus(path, env=None):
    """A session bus at path that starts no services (so no real portal or KWin takes a name
    that a fake of the test's own leaves); the running dbus-daemon."""
    config = path + ".conf"
    with open(config, "w") as f:
        f.write(PLAIN_BUS_CONFIG % path)
    proc = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: os.path.exists(path), what="a private bus")
    return proc


def missing(paths_and_tools):
    gone = []
    for item in paths_and_tools:
        if os.path.isabs(item):
            if not os.path.exists(item):
                gone.append(os.path.basename(item))
        elif shutil.which(item) is None:
            gone.append(item)
    try:
        import dbus  # noqa: F401
        import gi
        gi.require_version("Gtk", "3.0")
    except (ImportError, ValueError):
        gone.append("GTK 3 and D-Bus for Python")
    return gone


def gnome_missing():
    return missing(["mutter", "dbus-daemon", "foot", PORTAL, GNOME_BACKEND])


def kde_missing():
    return missing(["kwin_wayland", "konsole", "dbus-daemon", PORTAL, KDE_BACKEND])


class PortalDesktop:
    """What both desktops share: the user, the directories, the buses and the portal."""
    DESKTOP = ""
    PORTAL_FILE = ""

    def __init__(self, layout="us"):
        if os.geteuid() == 0 and not other_user_mapped(UNPRIVILEGED):
            import unittest
            raise unittest.SkipTest("the desktop runs as an unprivileged user, and this namespace maps none")
        self.uid = UNPRIVILEGED if os.geteuid() == 0 else os.geteuid()
        self.gid = UNPRIVILEGED if os.geteuid() == 0 else os.getegid()
        self.procs = []
        self.dir = tempfile.mkdtemp(prefix=self.DESKTOP.lower() + "-")
        os.chmod(self.dir, 0o755)
        self.runtime = self.own_dir("runtime", 0o700)
        self.home = self.own_dir("home", 0o700)
        self.logs = self.own_dir("logs", 0o755)
        # Only this desktop's backend, so that the portal starts no other desktop's.
        portals = self.own_dir("portals", 0o755)
        shutil.copy(os.path.join(PORTAL_FILES, self.PORTAL_FILE), portals)
        self.bus = os.path.join(self.runtime, "bus")
        self.display = "wayland-q"
        self.user_env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                         "LANG": "C.UTF-8", "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": self.DESKTOP,
                         "XDG_DESKTOP_PORTAL_DIR": portals, "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.bus,
                         "WAYLAND_DISPLAY": self.display}
        # What a program of the user's session sees (root reaches the user's sockets too).
        self.session_env = {k: self.user_env[k] for k in ("XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                                                           "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP")}
        try:
            self.start_bus(self.bus)
            self.start(layout)
            self.spawn("portal", [PORTAL, "-r"])
            wait_until(self.portal_answers, timeout=60, what="the desktop portal")
        except (RuntimeError, AssertionError) as e:
            # A machine where the desktop cannot run at all (no rights, a missing part).
            import unittest
            reason = "%s could not start: %s%s" % (self.DESKTOP, e, self.log_tails())
            self.close()
            raise unittest.SkipTest(reason)
        except Exception:
            self.close()
            raise

    def log_tails(self, lines=5):
        tails = []
        for name in sorted(os.listdir(self.logs)):
            with open(os.path.join(self.logs, name), "rb") as f:
                tail = f.read().decode("utf-8", "replace").splitlines()[-lines:]
            if tail:
                tails.append("\n  %s: %s" % (name, "\n    ".join(tail)))
        return "".join(tails)

    def program(self):
        """How the program under test joins the session: as the desktop's user (the portal
        tells apps apart by their processes, which it must be able to read), with a HOME of
        that user's. Keyword arguments for harness.start_console."""
        home = self.own_dir("program-%d" % time.monotonic_ns(), 0o755)
        uid, gid = self.uid, self.gid

        def become_user():
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(gid)
                os.setuid(uid)
        return {"home": home, "env": dict(self.session_env), "preexec_fn": become_user}

    def write_user_file(self, path, text):
        """Writes text to path (relative to the desktop's HOME), the file and the folders it
        makes owned by the desktop's user."""
        full = os.path.join(self.home, path)
        folder = os.path.dirname(full)
        made = []
        while not os.path.isdir(folder):
            made.append(folder)
            folder = os.path.dirname(folder)
        for folder in reversed(made):
            os.mkdir(folder)
            os.chown(folder, self.uid, self.gid)
        with open(full, "w") as f:
            f.write(text)
        os.chown(full, self.uid, self.gid)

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
        return subprocess.Popen(prefix + ["env", "-i"] + ["%s=%s" % kv for kv in full.items()] + argv,
                                cwd=self.home if os.geteuid() != 0 else self.dir, **kw)

    def spawn(self, name, argv, env=None, **kw):
        """Starts a part of the desktop that lives as long as the desktop, its output to logs/."""
        log = open(os.path.join(self.logs, name + ".log"), "wb")
        proc = self.as_user(argv, env=env, stdout=kw.pop("stdout", log), stderr=log, stdin=subprocess.DEVNULL, **kw)
        log.close()
        self.procs.append(proc)
        return proc

    def start_bus(self, path):
        # The program under test may run as another user (root) than the desktop.
        config = os.path.join(self.dir, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG)
        self.spawn("bus-" + os.path.basename(path), ["dbus-daemon", "--config-file=" + config, "--nofork",
                                                     "--nopidfile", "--address=unix:path=" + path])
        wait_until(lambda: os.path.exists(path), what="a private bus")

    def wait_for_compositor(self, proc, timeout=60):
        socket = os.path.join(self.runtime, self.display)
        wait_until(lambda: os.path.exists(socket) or proc.poll() is not None, timeout=timeout, what="the compositor")
        if proc.poll() is not None:
            raise RuntimeError("the compositor ended at start; see " + self.logs)

    def portal_answers(self):
        proc = self.as_user([PYTHON, "-c", "import dbus; b = dbus.SessionBus(); "
                             "print(b.get_object('org.freedesktop.portal.Desktop', '/org/freedesktop/portal/desktop')"
                             ".Get('org.freedesktop.portal.RemoteDesktop', 'version', "
                             "dbus_interface='org.freedesktop.DBus.Properties'))"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out, _ = proc.communicate(timeout=30)
        return proc.returncode == 0 and out.strip() != b""

    def alive(self):
        return all(p.poll() is None for p in self.procs)

    def close(self):
        for proc in reversed(self.procs):
            stop(proc)
        self.procs = []
        if not os.environ.get("QUENDERLIN_KEEP_DESKTOP"):  # kept for a look at logs/
            shutil.rmtree(self.dir, ignore_errors=True)


class Gnome(PortalDesktop):
    DESKTOP = "GNOME"
    PORTAL_FILE = "gnome.portal"

    def start(self, layout):
        system_bus = os.path.join(self.runtime, "system-bus")
        self.start_bus(system_bus)
        self.user_env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + system_bus
        locale = self.spawn("locale1", [PYTHON, LOCALE_STAND_IN, layout], stdout=subprocess.PIPE)
        if first_line(locale) != b"ready":
            raise RuntimeError("the locale1 stand-in did not start")
        self.mutter = self.spawn("mutter", ["mutter", "--headless", "--wayland", "--no-x11", "--wayland-display",
                                            self.display, "--virtual-monitor", "1280x720"],
                                 env=self.without_key_repeat())
        self.wait_for_compositor(self.mutter)
        self.spawn("portal-gnome", [GNOME_BACKEND])


    def without_key_repeat(self):
        """mutter's settings for its clients: no key repeat. A starved mutter (two cores, the
        sanitizers' tests beside it) delivered a key's release to the terminal 0.7 s after its
        press by its own clock, though the portal had brought it both within 15 ms, and the
        terminal, repeating on its own clock, wrote the letter up to twenty times. Nothing the
        program sends can prevent that; without repeat, what arrives is what was sent."""
        self.write_user_file(".config/glib-2.0/settings/keyfile",
                             "[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n")
        return {"GSETTINGS_BACKEND": "keyfile"}


class GnomeConsent:
    """Answers every consent dialog of GNOME's portal as a user would, through the keyboard:
    Tab and Space turn on "Allow remote interaction", Alt+S shares (with answer "allow"), or
    Escape cancels ("refuse"). `dialogs()` is how many dialogs were answered so far."""

    def __init__(self, gnome, answer):
        self.proc = gnome.as_user([PYTHON, GNOME_CONSENT, answer], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        if first_line(self.proc) != "ready":
            self.close()
            raise RuntimeError("the consent answerer did not start")
        self.answered = 0
        os.set_blocking(self.proc.stdout.fileno(), False)

    def dialogs(self):
        for line in iter(self.proc.stdout.readline, ""):
            if line.strip() == "answered":
                self.answered += 1
        return self.answered

    def close(self):
        stop(self.proc)
        self.proc.stdout.close()


class Kde(PortalDesktop):
    DESKTOP = "KDE"
    PORTAL_FILE = "kde.portal"

    def start(self, layout):
        self.write_user_file(".config/kxkbrc", "[Layout]\nLayoutList=%s\nUse=true\n" % layout)
        # The installed binary carries a file capability (cap_sys_resource) that an unprivileged
        # start may be refused; a plain copy runs without it.
        kwin = os.path.join(self.dir, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        self.user_env["QT_QPA_PLATFORM"] = "wayland"
        self.kwin = self.spawn("kwin", [kwin, "--virtual", "--socket", self.display, "--width", "1280",
                                        "--height", "720", "--no-lockscreen", "--no-global-shortcuts"])
        self.wait_for_compositor(self.kwin)
        self.spawn("portal-kde", [KDE_BACKEND])

    def active_window(self):
        """KWin's active window: its resource name and class, or nothing."""
        proc = self.as_user([PYTHON, KWIN_ACTIVE_WINDOW], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
        out, _ = proc.communicate(timeout=30)
        return out.split()


class TerminalReceiver(TextWindow):
    """A terminal emulator running `cat > file`: a terminal hands a line to cat at its line
    break. The new window takes the focus once it is shown."""

    TEXT_TIMEOUT = 15.0

    def __init__(self, desktop, name, terminal_argv, settle=1.0):
        self.dir = desktop.own_dir("%s-%d" % (name, time.monotonic_ns()), 0o755)
        self.path = os.path.join(self.dir, "text")
        self.proc = desktop.as_user(terminal_argv + ["sh", "-c", 'exec cat > "$0"', self.path],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.path), timeout=30, what=name + " to start")
        time.sleep(settle)  # where the compositor does not tell which window has the focus

    def close(self):
        stop(self.proc)


def start_konsole(kde):
    konsole = TerminalReceiver(kde, "konsole", ["konsole", "--separate", "--nofork", "-e"], settle=0)
    wait_until(lambda: "konsole" in kde.active_window(), timeout=30, what="Konsole to have the focus")
    return konsole


def start_foot(gnome):
    return TerminalReceiver(gnome, "foot", ["foot"])
