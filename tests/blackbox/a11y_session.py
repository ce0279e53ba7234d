"""A screen reader's view of the program: a private session bus whose accessibility bus
(at-spi2-core's launcher, started by the bus on demand) has the screen-reader flag on, so that Qt
exposes its tree, and atspi_probe.py to read and work that tree."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def missing_tools():
    missing = [t for t in ("dbus-daemon", "dbus-send") if shutil.which(t) is None]
    if not os.path.exists(LAUNCHER):
        missing.append("at-spi2-core")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("python3-pyatspi")
    return missing


class AccessibilityBus:
    """The session bus of one test; stopped by its pid (the accessibility bus and its registry
    end by themselves when it goes)."""

    def __init__(self, xvfb):
        self.dir = tempfile.mkdtemp(prefix="a11y-")
        base = dict(os.environ, DISPLAY=xvfb.display, XDG_RUNTIME_DIR=self.dir, HOME=self.dir)
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                      "--address=unix:dir=" + self.dir],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=base)
        address = self.proc.stdout.readline().decode().strip()
        if not address:
            self.stop()
            raise AssertionError("the session bus did not start")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": address, "XDG_RUNTIME_DIR": self.dir}
        self._probe_env = dict(base, **self.env)
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                        "string:ScreenReaderEnabled", "variant:boolean:true"],
                       env=self._probe_env, stdout=subprocess.DEVNULL, check=True, timeout=30)

    def probe(self, *args, timeout=30, tries=3):
        """Runs atspi_probe. A reader's call waits for the program's answer less than a second; a
        program under a sanitizer on a loaded machine is sometimes slower, and the call is made
        again (a window whose thread hangs fails every try)."""
        for _ in range(tries):
            out = subprocess.run([sys.executable, PROBE, *args], env=self._probe_env, capture_output=True,
                                 timeout=timeout)
            if out.returncode == 0:
                return json.loads(out.stdout)
            if b"Did not receive a reply" not in out.stderr:
                break
        raise AssertionError("atspi_probe %s failed: %s" % (" ".join(args), out.stderr.decode()))

    def probe_in_background(self, *args):
        return subprocess.Popen([sys.executable, PROBE, *args], env=self._probe_env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def tree(self):
        return self.probe("tree")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        if not self.proc.stdout.closed:
            self.proc.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def nodes_with(tree, role=None, name=None, state=None):
    return [n for n in tree if (role is None or n["role"] == role) and (name is None or n["name"] == name)
            and (state is None or state in n["states"])]
