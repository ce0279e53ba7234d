"""What every black-box test needs: the built program started with a private HOME, a raw HTTP
client that sends exact bytes, and clean-up. Tests run inside a private network namespace
(netns_run.py), so the fixed ports are free and all traffic stays on loopback."""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.environ.get("QUENDERLIN_BIN", os.path.join(os.path.dirname(__file__), "../../build/quenderlin"))
SOURCE = os.environ.get("QUENDERLIN_SOURCE", os.path.join(os.path.dirname(__file__), "../.."))
HOST = "127.0.0.1"
PHONE_DIR = os.path.join(SOURCE, "tools", "phone")
# The X11 and Wayland sessions, the receiver windows and the waiting helpers they share.
RECEIVER_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "receiver")
for _helpers in (PHONE_DIR, RECEIVER_DIR):
    if _helpers not in sys.path:
        sys.path.insert(0, _helpers)

from waiting import wait_until  # noqa: E402
# Tray mode must never reach the real web site.
UPDATE_URL = "http://127.0.0.1:9/latest.json"


def require_netns():
    if os.environ.get("QUENDERLIN_IN_NETNS") != "1":
        raise SystemExit("run through tests/blackbox/netns_run.py (a private network namespace)")


# Sets the host name inside a UTS namespace of its own, then becomes the program.
_SET_HOSTNAME = ("import ctypes, os, sys\n"
                 "name = sys.argv[1].encode('utf-8')\n"
                 "if ctypes.CDLL(None, use_errno=True).sethostname(name, len(name)) != 0:\n"
                 "    raise SystemExit('sethostname failed: %d' % ctypes.get_errno())\n"
                 "os.execv(sys.argv[2], sys.argv[2:])\n")


class Program:
    """One run of the program with its own HOME (and, given hostname, its own host name)."""

    def __init__(self, *args, home=None, env=None, hostname=None, preexec_fn=None, binary=None):
        self.home = home or tempfile.mkdtemp(prefix="quenderlin-home-")
        self.own_home = home is None
        full_env = dict(os.environ)
        full_env["HOME"] = self.home
        full_env["QUENDERLIN_UPDATE_URL"] = UPDATE_URL
        full_env.pop("DISPLAY", None)
        full_env.pop("WAYLAND_DISPLAY", None)
        for name, value in (env or {}).items():  # None takes the variable away
            if value is None:
                full_env.pop(name, None)
            else:
                full_env[name] = value
        command = [binary or BIN, *args]
        if hostname is not None:
            command = ["unshare", "--uts", sys.executable, "-c", _SET_HOSTNAME, hostname] + command
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, env=full_env, preexec_fn=preexec_fn)
        self.lines = []
        self.port = None

    @property
    def config_dir(self):
        return os.path.join(self.home, ".quenderlin")

    def type_log(self):
        """What the program wrote to type.log so far ("" before its first line)."""
        try:
            with open(os.path.join(self.config_dir, "type.log"), encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def read_line(self, timeout=60.0):
        """The next line of standard output, without its line break."""
        import select
        deadline = time.time() + timeout
        buf = b""
        while time.time() < deadline:
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0.0, deadline - time.time()))
            if not ready:
                break
            ch = os.read(self.proc.stdout.fileno(), 1)
            if not ch:
                raise AssertionError("the program closed its output before a complete line (got %r); %s"
                                     % (buf, self.exit_report()))
            if ch == b"\n":
                line = buf.decode("utf-8")
                self.lines.append(line)
                return line
            buf += ch
        raise AssertionError("no complete output line within %.0f s (got %r); %s" % (timeout, buf, self.exit_report()))

    def exit_report(self, wait=10.0, last_lines=20):
        """How the program stands, for a failure message: its exit status (or that it still runs)
        and the last lines of its standard error."""
        import select
        try:
            status = self.proc.wait(timeout=wait)
            state = "it ended with status %d" % status if status >= 0 else "it was killed by signal %d" % -status
        except subprocess.TimeoutExpired:
            status = None
            state = "it is still running"
        err = b""
        fd = self.proc.stderr.fileno()
        while select.select([fd], [], [], 0 if status is None else 1.0)[0]:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            err += chunk
        lines = err.decode("utf-8", "replace").splitlines()[-last_lines:]
        return "%s; standard error: %s" % (state, "\n    ".join([""] + lines) if lines else "(nothing)")

    def read_lines(self, count, timeout=60.0):
        return [self.read_line(timeout) for _ in range(count)]

    def interrupt(self):
        self.proc.send_signal(signal.SIGINT)
        return self.proc.wait(timeout=60)

    def communicate(self, timeout=60):
        out, err = self.proc.communicate(timeout=timeout)
        return self.proc.returncode, out.decode("utf-8"), err.decode("utf-8")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)


def copy_program(directory):
    """The program and its desktop plugin copied into directory, for a program run as another
    user: the build directory may lie where only its owner can enter (a clone under a private
    temporary directory). Returns the copy's path."""
    os.chmod(directory, 0o755)
    for name in (os.path.basename(BIN), "quenderlin-desktop.so"):
        source = os.path.join(os.path.dirname(BIN), name)
        if os.path.exists(source):
            shutil.copy(source, os.path.join(directory, name))
            os.chmod(os.path.join(directory, name), 0o755)
    return os.path.join(directory, os.path.basename(BIN))


def wait_for_port(port, timeout=60.0):
    def listening():
        try:
            with socket.create_connection((HOST, port), timeout=1):
                return True
        except OSError:
            return False
    wait_until(listening, timeout, "a listener on port %d" % port)


def start_console(*extra, home=None, env=None, port=8765, hostname=None, preexec_fn=None, binary=None):
    """Console mode, its banner read off, ready for requests. Returns (program, banner lines)."""
    prog = Program("--console", *extra, home=home, env=env, hostname=hostname, preexec_fn=preexec_fn,
                   binary=binary)
    try:
        return prog, read_banner(prog)
    except Exception:
        prog.stop()
        raise


def read_banner(prog):
    """Reads console mode's banner (through the empty line after its closing rule) off prog, and
    sets prog.port to the port that it names. Returns the banner's lines."""
    lines = []
    rules = 0
    while rules < 2:
        line = prog.read_line()
        lines.append(line)
        rules += line.startswith("==")
    lines.append(prog.read_line())  # the empty line after the banner
    # A port still in TIME_WAIT from an earlier test makes the program fall back to a free
    # port (it binds without address reuse), so take the port that the banner names.
    url = next(line for line in lines if line.startswith("  http://"))
    prog.port = int(url.rsplit(":", 1)[1])
    return lines


# An address of the test's own network namespace that is not loopback: the program takes a
# request from it for a phone's (one from loopback is a second start of the program).
PHONE_HOST = "10.87.65.2"


def add_phone_address():
    """Puts PHONE_HOST on the namespace's loopback device (once) and gives it."""
    require_netns()
    shown = subprocess.run(["ip", "-4", "addr", "show", "dev", "lo"], capture_output=True, text=True, check=True)
    if PHONE_HOST + "/" not in shown.stdout:
        subprocess.run(["ip", "addr", "add", PHONE_HOST + "/32", "dev", "lo"], check=True)
    return PHONE_HOST


def raw_exchange(data, port=8765, timeout=20.0, shut_write=False, host=HOST):
    """Sends exact bytes on a new connection and reads until the server closes it."""
    with socket.create_connection((host, port), timeout=timeout) as s:
        s.sendall(data)
        if shut_write:
            s.shutdown(socket.SHUT_WR)
        chunks = []
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            chunks.append(chunk)
    return b"".join(chunks)


def parse_answer(raw):
    """(status code, headers as a list of (name, value), body bytes) of an HTTP/1.0 answer."""
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("iso-8859-1").split("\r\n")
    parts = lines[0].split(" ", 2)
    headers = [tuple(x.strip() for x in line.split(":", 1)) for line in lines[1:]]
    return int(parts[1]), headers, body


class ProgramTest(unittest.TestCase):
    """A test case that stops every program it started."""

    def setUp(self):
        require_netns()
        self.programs = []

    def tearDown(self):
        for prog in self.programs:
            prog.stop()

    def console(self, *extra, **kw):
        prog, banner = start_console(*extra, **kw)
        self.programs.append(prog)
        return prog, banner

    def run_program(self, *args, **kw):
        prog = Program(*args, **kw)
        self.programs.append(prog)
        return prog.communicate()


def pairing_code(banner):
    """The six digits of the console banner's pairing-code line."""
    for line in banner:
        m = re.fullmatch(r"  Pairing code: (\d{6})   \(valid 10 min\)", line)
        if m:
            return m.group(1)
    raise AssertionError("no pairing code in the banner %r" % (banner,))


def stored_secret(prog):
    with open(os.path.join(prog.config_dir, "config.json"), encoding="utf-8") as f:
        return json.load(f)["secret"]


def phone_for(prog, paired=True):
    """A simulated phone aimed at the program; with paired, it holds the stored secret."""
    import quenderlin_phone
    return quenderlin_phone.Phone(HOST, prog.port, secret=stored_secret(prog) if paired else None)


LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
_faketime_works = None


def is_address_sanitizer_build():
    """True when the program under test is AddressSanitizer's build (its runtime is linked in)."""
    with open(BIN, "rb") as program:
        return b"__asan_init" in program.read()


def faketime_works():
    """True when the program starts under libfaketime: it is installed, and this build is not one
    (AddressSanitizer's) that hangs at start when libfaketime wraps its first clock reads."""
    global _faketime_works
    if _faketime_works is None:
        _faketime_works = False
        # The probe below is not enough for AddressSanitizer's build: it sometimes starts for
        # --version and then hangs in console mode.
        if os.path.exists(LIBFAKETIME) and not is_address_sanitizer_build():
            env = dict(os.environ, LD_PRELOAD=LIBFAKETIME, FAKETIME="+0", HOME=tempfile.gettempdir())
            try:
                out = subprocess.run([BIN, "--version"], env=env, capture_output=True, timeout=15)
                _faketime_works = out.returncode == 0 and bool(out.stdout.strip())
            except subprocess.TimeoutExpired:
                pass
    return _faketime_works


class FakeClockTest(ProgramTest):
    """Console mode under libfaketime, whose offset from the true time the test sets with jump()
    (read again at every clock call; the monotonic clock stays true), and a paired phone whose
    clock stays the true one."""

    def setUp(self):
        super().setUp()
        if not faketime_works():
            self.skipTest("libfaketime is not installed, or this build does not start under it")
        fd, self.offset_file = tempfile.mkstemp(prefix="quenderlin-clock-")
        os.close(fd)
        self.addCleanup(os.unlink, self.offset_file)
        self.jump(0)
        env = {"LD_PRELOAD": LIBFAKETIME, "FAKETIME_TIMESTAMP_FILE": self.offset_file,
               "FAKETIME_NO_CACHE": "1", "DONT_FAKE_MONOTONIC": "1"}
        self.prog, _ = self.console(env=env)
        self.phone = phone_for(self.prog)

    def jump(self, seconds):
        """Moves the server's clock by `seconds` from the true time."""
        with open(self.offset_file, "w") as f:
            f.write("%+d\n" % seconds)


def fake_opener(directory, name="xdg-open"):
    """A stand-in for the desktop's file opener: records each call's arguments (one line per
    call, arguments separated by NUL) in a log file and opens nothing. Returns (bin dir, log)."""
    bindir = os.path.join(directory, "bin")
    os.makedirs(bindir, exist_ok=True)
    log = os.path.join(directory, name + ".log")
    script = os.path.join(bindir, name)
    with open(script, "w") as f:
        f.write("#!/bin/sh\n"
                "{ first=1; for a in \"$@\"; do [ $first = 1 ] || printf '\\0'; first=0; "
                "printf '%%s' \"$a\"; done; printf '\\n'; } >> '%s'\n" % log)
    os.chmod(script, 0o755)
    return bindir, log


def opener_calls(log):
    """The argument lists that the fake opener recorded so far."""
    try:
        with open(log, encoding="utf-8") as f:
            return [line.rstrip("\n").split("\0") for line in f if line.endswith("\n")]
    except FileNotFoundError:
        return []
