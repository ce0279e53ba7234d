"""The Windows build under Wine: a Wine prefix per test file, copied from one template that is
made once per build directory, an Xvfb display of its own, and programs started with `wine`.

Every Wine process of a prefix talks to that prefix's wineserver, and the wineserver owns the
sockets, so each test file gets its own prefix: its wineserver starts inside the file's private
network namespace. A test file exits with SKIP_STATUS (reported by CTest as skipped) when
build-windows/quenderlin.exe, Wine or Xvfb is missing."""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import harness
from waiting import TextWindow
from xserver import Xvfb

SKIP_STATUS = 77
WIN_BUILD = os.environ.get("QUENDERLIN_WIN_BUILD", os.path.join(harness.SOURCE, "build-windows"))
EXE = os.path.join(WIN_BUILD, "quenderlin.exe")
RECEIVER = os.path.join(WIN_BUILD, "receiver.exe")
TEMPLATE = os.path.join(os.environ.get("QUENDERLIN_BUILD", tempfile.gettempdir()), "wine-template")
WINE_BASE_ENV = {
    "WINEDEBUG": "-all",
    # No Mono or Gecko installer dialogs: no test needs .NET or the HTML engine.
    "WINEDLLOVERRIDES": "mscoree,mshtml=",
}


def missing_tools():
    missing = [path for path in (EXE, RECEIVER) if not os.path.exists(path)]
    missing += [tool for tool in ("wine", "wineserver", "wineboot", "Xvfb") if shutil.which(tool) is None]
    return missing


def main():
    """unittest.main for a Windows test file: skipped as a whole when something is missing."""
    missing = missing_tools()
    if missing:
        print("skipped: not available: %s" % ", ".join(missing))
        sys.exit(SKIP_STATUS)
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)


def install(folder):
    """Copies the program and its console companion with the Qt files beside them (the DLLs,
    platforms/, styles/) into folder, laid out as an installer lays them out; gives the copy's
    path."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(WIN_BUILD):
        source = os.path.join(WIN_BUILD, name)
        if name.endswith(".dll") or name in ("quenderlin.exe", "quenderlin.com"):
            shutil.copyfile(source, os.path.join(folder, name))
        elif name in ("platforms", "styles"):
            shutil.copytree(source, os.path.join(folder, name), dirs_exist_ok=True)
    return os.path.join(folder, "quenderlin.exe")


def _wine_env(prefix, display):
    env = dict(os.environ)
    env.update(WINE_BASE_ENV)
    env["WINEPREFIX"] = prefix
    env["DISPLAY"] = display
    env["QUENDERLIN_UPDATE_URL"] = harness.UPDATE_URL
    env.pop("WAYLAND_DISPLAY", None)
    return env


def _make_template():
    """wineboot takes about 20 s: done once, under a lock, for every test file of the run."""
    os.makedirs(os.path.dirname(TEMPLATE), exist_ok=True)
    with open(TEMPLATE + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(TEMPLATE, ".ready")):
            return
        shutil.rmtree(TEMPLATE, ignore_errors=True)
        env = _wine_env(TEMPLATE, "")
        env.pop("DISPLAY")
        subprocess.run(["wineboot", "--init"], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=120)
        open(os.path.join(TEMPLATE, ".ready"), "w").close()


def _copy_prefix(target):
    """The template's files hard-linked (Wine only reads them), the registry copied (it is
    rewritten as programs run)."""
    subprocess.run(["cp", "-al", TEMPLATE + "/.", target], check=True)
    for name in os.listdir(target):
        if name.endswith(".reg"):
            path = os.path.join(target, name)
            shutil.copyfile(path, path + ".new")
            os.replace(path + ".new", path)


class WinePrefix:
    """A Wine prefix and display for one test file. Wine names its user, and with it the profile
    directory C:\\users\\{user}, after USER: with `user` given, the programs run as that user."""

    def __init__(self, user=None):
        _make_template()
        self.dir = tempfile.mkdtemp(prefix="quenderlin-wine-")
        self.prefix = os.path.join(self.dir, "prefix")
        _copy_prefix(self.prefix)
        self.xvfb = Xvfb()
        self.env = _wine_env(self.prefix, self.xvfb.display)
        if user is not None:
            self.env["USER"] = self.env["LOGNAME"] = user
        self.user = self.env.get("USER", "root")
        self._start_services()

    def _start_services(self):
        """Starts the wineserver and Wine's own services once, with no pipe of a test attached:
        a daemon that a later command started would inherit that command's output pipe and keep
        it open long after the command ended."""
        quiet = {"env": self.env, "stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
                 "stderr": subprocess.DEVNULL}
        subprocess.run(["wineserver", "-p"], check=True, timeout=60, **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], check=True, timeout=120, **quiet)

    def unix_path(self, windows_path):
        """The file behind a C: path of this prefix."""
        assert windows_path[:3].upper() == "C:\\"
        return os.path.join(self.prefix, "drive_c", *windows_path[3:].split("\\"))

    @property
    def config_dir(self):
        return os.path.join(self.unix_path("C:\\users\\" + self.user), ".quenderlin")

    def run(self, *args, timeout=60):
        """A Wine command to its end: (status, standard output, standard error)."""
        done = subprocess.run(["wine", *args], env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        return done.returncode, _text(done.stdout), _text(done.stderr)

    def reg_query(self, key, value):
        """The data of a registry value as `wine reg query` prints it, or None when absent."""
        status, out, _ = self.run("reg", "query", key, "/v", value)
        if status != 0:
            return None
        for line in out.splitlines():
            parts = line.strip().split(None, 2)  # name, type, data
            if len(parts) >= 2 and parts[0] == value:
                return parts[2] if len(parts) == 3 else ""
        return None

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        self.xvfb.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def _text(raw):
    """Windows text: UTF-8 with CR LF; the tests compare lines."""
    return raw.decode("utf-8").replace("\r\n", "\n")


class WineProgram(harness.Program):
    """One run of quenderlin.exe (or of exe, a Windows or Unix path) under Wine; lines read off it
    lose their CR."""

    def __init__(self, wine, *args, exe=EXE, env=None, command=None):
        """Runs exe with args, or the Wine command given (a program started through "start")."""
        self.home = None
        self.own_home = False
        self.wine = wine
        self.console_mode = "--console" in args
        self.started = time.monotonic()
        self.proc = subprocess.Popen(command or ["wine", exe, *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                     env=dict(wine.env, **(env or {})))
        self.lines = []
        self.port = None

    @property
    def config_dir(self):
        return self.wine.config_dir

    def read_line(self, timeout=60.0):
        line = super().read_line(timeout).rstrip("\r")
        self.lines[-1] = line
        return line

    def interrupt(self):
        # Wine turns SIGINT into the console's Ctrl+C event.
        self.proc.send_signal(signal.SIGINT)
        return self.proc.wait(timeout=30)

    def stop(self):
        # Ended by Ctrl+C the program leaves through ExitProcess, and the wineserver has closed
        # its sockets before the process is gone; after a kill it closes them some time later,
        # and the next test could find a port still taken. Tray mode has no console for Ctrl+C:
        # Wine ends a process on SIGTERM as TerminateProcess does, which closes them at once too.
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT if self.console_mode else signal.SIGTERM)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                pass
        super().stop()

    def communicate(self, timeout=60):
        status, out, err = super().communicate(timeout)
        return status, out.replace("\r\n", "\n"), err.replace("\r\n", "\n")


class Receiver(TextWindow):
    """receiver.exe: a focused EDIT control whose text the test reads from a file."""

    TEXT_TIMEOUT = 30.0

    def __init__(self, wine, title):
        self.wine = wine
        self.out = os.path.join(wine.dir, "receiver-%d.txt" % time.monotonic_ns())
        win_out = "Z:" + self.out.replace("/", "\\")
        self.proc = subprocess.Popen(["wine", RECEIVER, win_out, title], env=wine.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_until(lambda: os.path.exists(self.out), 60, "the receiver window")

    def text(self):
        with open(self.out, encoding="utf-8", newline="") as f:
            return f.read()

    def active(self):
        """Whether the receiver is the active window, which keys sent now reach."""
        try:
            with open(self.out + ".active") as f:
                return f.read() == "1"
        except FileNotFoundError:
            return False

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)


class WineTest(harness.ProgramTest):
    """A test case whose programs run under Wine in the test file's prefix."""

    wine = None
    wine_user = None  # the Wine user name of the file's prefix; None: the caller's

    @classmethod
    def setUpClass(cls):
        harness.require_netns()
        if WineTest.wine is None:
            WineTest.wine = WinePrefix(cls.wine_user)

    def setUp(self):
        super().setUp()
        self.receivers = []

    def tearDown(self):
        for receiver in self.receivers:
            receiver.stop()
        super().tearDown()

    def program(self, *args, command=None):
        prog = WineProgram(self.wine, *args, command=command)
        self.programs.append(prog)
        return prog

    def run_program(self, *args, **kw):
        return self.program(*args).communicate()

    def console(self, *extra, **kw):
        prog = self.program("--console", *extra)
        return prog, harness.read_banner(prog)

    def receiver(self, title):
        receiver = Receiver(self.wine, title)
        self.receivers.append(receiver)
        return receiver


def close_prefix():
    """For a test file's tearDownModule: ends the prefix's wineserver and display."""
    if WineTest.wine is not None:
        WineTest.wine.close()
        WineTest.wine = None
