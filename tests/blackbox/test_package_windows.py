"""The Windows setup program (scripts/package-windows.sh) under Wine: a silent install and what it
leaves (files, Start-menu shortcut, uninstall entry), the silent uninstall, an install over a
running instance, a file that cannot be replaced, two setup programs at once, and the update path
end to end: a loopback manifest offers the next version, the updater downloads, checks and starts
its setup, the running instance ends and the new version runs.

The setups: dist/Quenderlin-Setup.exe of build-windows/ and the one of the next version
(scripts/package-windows.sh --next, 1.3.1 for 1.3.0). Exits 77 (skipped) when one of them, Wine or Xvfb
is missing."""
import hashlib
import http.server
import json
import os
import re
import struct
import subprocess
import sys
import threading
import time

import harness
import wine_harness
from wine_harness import WIN_BUILD, WineProgram, WineTest

SETUP = os.path.join(harness.SOURCE, "dist", "Quenderlin-Setup.exe")
NEXT_BUILD = os.path.join(harness.SOURCE, "build-windows-next")
NEXT_SETUP = os.path.join(NEXT_BUILD, "Quenderlin-Setup.exe")
UPDATE_DRIVER = os.path.join(WIN_BUILD, "update_driver.exe")
HOLD_FILE = os.path.join(WIN_BUILD, "hold_file.exe")
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenderlin"
RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
INSTALLED_FILES = ["quenderlin.exe", "quenderlin.com", "quenderlin.ico", "uninstall.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
                   "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll"]


def files_below(root):
    """The files below root, as paths relative to it with "/" between folders."""
    return [os.path.relpath(os.path.join(d, f), root).replace(os.sep, "/") for d, _, files in os.walk(root) for f in files]
ANOTHER_SETUP_RUNS = 3
FAILED = 2


def build_version(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        return next(line.split("=", 1)[1].strip() for line in f if line.startswith("CMAKE_PROJECT_VERSION:"))


def dos(path):
    """A Unix path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def read_shortcut(path):
    """(target path, icon location) of a shell link file."""
    with open(path, "rb") as f:
        data = f.read()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    pos = 0x4C
    if flags & 0x01:  # HasLinkTargetIDList
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x02:  # HasLinkInfo
        size, _, info_flags, _, base_offset = struct.unpack_from("<IIIII", data, pos)
        if info_flags & 0x01:  # VolumeIDAndLocalBasePath
            end = data.index(b"\0", pos + base_offset)
            target = data[pos + base_offset:end].decode("mbcs" if os.name == "nt" else "latin-1")
        pos += size
    unicode = flags & 0x80
    strings = {}
    for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "workdir"), (0x20, "args"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            width = 2 if unicode else 1
            raw = data[pos + 2:pos + 2 + count * width]
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            pos += 2 + count * width
    return target, strings.get("icon")


class SetupServer:
    """A loopback web server with an update manifest and the setup file that it names."""

    def __init__(self):
        self.files = {}
        files = self.files

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(self.path)
                self.send_response(200 if body is not None else 404)
                self.end_headers()
                self.wfile.write(body or b"")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]

    def offer(self, version, setup_bytes, sha):
        self.files["/Quenderlin-Setup.exe"] = setup_bytes
        self.files["/latest.json"] = json.dumps({"version": version, "url": self.base + "/Quenderlin-Setup.exe",
                                                 "sha256": sha, "notes": "test"}).encode()
        return self.base + "/latest.json"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def tearDownModule():
    wine_harness.close_prefix()


class SetupTest(WineTest):
    def setUp(self):
        super().setUp()
        self.install_dir = "C:\\users\\%s\\AppData\\Local\\Programs\\Quenderlin" % self.wine.user
        self.installed_exe = self.install_dir + "\\quenderlin.exe"
        self.unix_dir = self.wine.unix_path(self.install_dir)
        self.shortcut = self.wine.unix_path("C:\\users\\%s\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"
                                            "\\Programs\\Quenderlin.lnk" % self.wine.user)
        self.addCleanup(self.uninstall_if_installed)

    # -- helpers

    def setup(self, path, *args, timeout=120):
        return self.wine_command(dos(path), *args, timeout=timeout)

    def start_setup(self, path, *args):
        return self.start_wine(dos(path), *args)

    def wine_command(self, *args, timeout=120):
        """A Windows program's exit status. Its output goes nowhere: a program that it starts
        inherits it, and would hold a pipe open for as long as it runs."""
        return self.start_wine(*args).wait(timeout=timeout)

    def start_wine(self, *args):
        return subprocess.Popen(["wine", *args], env=self.wine.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def installed_version(self):
        return self.wine.reg_query(UNINSTALL_KEY, "DisplayVersion")

    def run_installed(self, *args):
        prog = WineProgram(self.wine, *args, exe=self.installed_exe)
        self.programs.append(prog)
        return prog

    def start_installed_tray(self):
        prog = self.run_installed()  # tray mode, headless in this build
        harness.wait_for_port(8765, timeout=60)
        return prog

    def serving_version(self):
        """The version in the Server header of whatever serves port 8765, or None."""
        try:
            status, headers, _ = harness.parse_answer(harness.raw_exchange(b"OPTIONS / HTTP/1.0\r\n\r\n",
                                                                           timeout=5))
        except OSError:
            return None
        server = dict(headers).get("Server", "")
        return server.split("/", 1)[1] if server.startswith("Quenderlin/") else None

    def uninstall(self):
        """The quiet uninstall command as the uninstall entry gives it; the uninstaller runs on
        from a copy of itself, so this waits for the entry and the files to go."""
        quiet = self.wine.reg_query(UNINSTALL_KEY, "QuietUninstallString")
        self.assertEqual(quiet, '"%s\\uninstall.exe" /S' % self.install_dir)
        self.assertEqual(self.wine_command(self.install_dir + "\\uninstall.exe", "/S"), 0)
        harness.wait_until(lambda: self.installed_version() is None and not os.path.exists(self.unix_dir), 60,
                           "the uninstall")

    def windows_processes(self, image_name):
        """The Unix pids of this prefix's Windows processes whose command line holds image_name."""
        pids = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmdline = f.read()
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if image_name.encode() in cmdline and ("WINEPREFIX=" + self.wine.prefix).encode() in environ:
                pids.append(int(pid))
        return pids

    def temp_dir(self):
        """The Unix path of the Wine user's %TEMP%, where the updater downloads."""
        status, out, _ = self.wine.run("cmd", "/c", "echo %TEMP%")
        self.assertEqual(status, 0)
        return self.wine.unix_path(out.strip())

    def update_folders(self):
        temp = self.temp_dir()
        return sorted(name for name in os.listdir(temp) if name.startswith("quenderlin-update-")) \
            if os.path.isdir(temp) else []

    def uninstall_if_installed(self):
        if self.installed_version() is not None:
            self.uninstall()

    # -- tests

    def test_silent_install_and_uninstall(self):
        self.assertEqual(self.setup(SETUP, "/S"), 0)
        self.assertEqual(sorted(files_below(self.unix_dir)), sorted(INSTALLED_FILES))
        self.assertEqual(sha256(os.path.join(self.unix_dir, "quenderlin.exe")),
                         sha256(os.path.join(WIN_BUILD, "quenderlin.exe")))
        target, icon = read_shortcut(self.shortcut)
        self.assertEqual((target, icon), (self.installed_exe, self.install_dir + "\\quenderlin.ico"))
        values = {name: self.wine.reg_query(UNINSTALL_KEY, name)
                  for name in ("DisplayName", "DisplayVersion", "Publisher", "InstallLocation", "DisplayIcon",
                               "UninstallString", "QuietUninstallString")}
        self.assertEqual(values, {
            "DisplayName": "Quenderlin", "DisplayVersion": VERSION, "Publisher": "Quenderlin",
            "InstallLocation": self.install_dir, "DisplayIcon": self.install_dir + "\\quenderlin.ico",
            "UninstallString": '"%s\\uninstall.exe"' % self.install_dir,
            "QuietUninstallString": '"%s\\uninstall.exe" /S' % self.install_dir})
        size_kb = int(self.wine.reg_query(UNINSTALL_KEY, "EstimatedSize"), 16)
        on_disk = sum(os.path.getsize(os.path.join(self.unix_dir, name)) for name in INSTALLED_FILES)
        self.assertLess(abs(size_kb - on_disk // 1024), 16)
        # A silent install starts nothing.
        self.assertIsNone(self.serving_version())

        self.assertEqual(self.run_installed("--version").communicate(), (0, VERSION + "\n", ""))
        status, out, _ = self.run_installed("--autostart", "on").communicate()
        self.assertEqual(status, 0, out)
        self.assertEqual(self.wine.reg_query(RUN_KEY, "Quenderlin"), self.installed_exe)
        secret = os.path.join(self.wine.config_dir, "config.json")
        self.run_installed("--pair").communicate()
        self.assertTrue(os.path.exists(secret))

        # A download folder that no later start of the program swept away: the uninstaller does.
        left_behind = os.path.join(self.temp_dir(), "quenderlin-update-0123456789abcdef")
        os.makedirs(left_behind)
        with open(os.path.join(left_behind, "Quenderlin-Setup.exe"), "wb") as f:
            f.write(b"MZ")
        self.uninstall()
        self.assertEqual(self.update_folders(), [])
        self.assertFalse(os.path.exists(self.shortcut))
        self.assertIsNone(self.wine.reg_query(RUN_KEY, "Quenderlin"))
        self.assertTrue(os.path.exists(secret), "the uninstaller kept the user's data")

    def test_install_over_a_running_instance(self):
        self.assertEqual(self.setup(SETUP, "/S"), 0)
        old = self.start_installed_tray()
        self.assertEqual(self.serving_version(), VERSION)

        # The next version's setup asks the running instance to quit and waits until it has gone;
        # a second setup started meanwhile gives up at once.
        ended = []

        def note_the_end():
            old.proc.wait()
            ended.append(time.monotonic())
        watcher = threading.Thread(target=note_the_end, daemon=True)
        began = time.monotonic()
        first = self.start_setup(NEXT_SETUP, "/S")
        watcher.start()
        time.sleep(1.0)
        self.assertEqual(self.setup(SETUP, "/S", timeout=60), ANOTHER_SETUP_RUNS)
        self.assertIsNone(first.poll(), "the first setup ended before the second was refused")
        self.assertEqual(first.wait(timeout=120), 0)
        self.assertIsNotNone(old.proc.poll(), "the old instance still runs")
        watcher.join(timeout=30)
        print("install over a running tray: the old tray ended %.2f s after the setup started" % (ended[0] - began))
        self.assertEqual(self.installed_version(), NEXT_VERSION)
        # It was running, so the new version was started.
        harness.wait_until(lambda: self.serving_version() == NEXT_VERSION, 60, "the new version serving")

        # A file that cannot be replaced (held open by another program): the setup fails, and the
        # installed version is whole and running again.
        before = {name: sha256(os.path.join(self.unix_dir, name)) for name in INSTALLED_FILES}
        ready = os.path.join(self.wine.dir, "held")
        holder = subprocess.Popen(["wine", HOLD_FILE, self.install_dir + "\\uninstall.exe", dos(ready)],
                                  env=self.wine.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            harness.wait_until(lambda: os.path.exists(ready), 60, "the file being held")
            self.assertEqual(self.setup(SETUP, "/S"), FAILED)
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
        after = {name: sha256(os.path.join(self.unix_dir, name)) for name in INSTALLED_FILES}
        self.assertEqual(after, before)
        self.assertEqual(sorted(files_below(self.unix_dir)), sorted(INSTALLED_FILES))
        self.assertEqual(self.installed_version(), NEXT_VERSION)
        harness.wait_until(lambda: self.serving_version() == NEXT_VERSION, 60, "the old version serving again")

    def test_update_path(self):
        self.assertEqual(self.setup(SETUP, "/S"), 0)
        old = self.start_installed_tray()
        server = SetupServer()
        self.addCleanup(server.stop)
        with open(NEXT_SETUP, "rb") as f:
            good = f.read()
        with open(SETUP, "rb") as f:
            other_version = f.read()
        good_sha = hashlib.sha256(good).hexdigest()
        installed = sha256(os.path.join(self.unix_dir, "quenderlin.exe"))

        # A setup that does not match the manifest's checksum is not started.
        replaced = bytearray(good)
        replaced[len(good) // 2] ^= 0xFF
        for name, body in (("truncated", good[:len(good) // 2]), ("replaced", bytes(replaced)),
                           ("of another version", other_version)):
            url = server.offer(NEXT_VERSION, body, good_sha.upper())
            status, out = self.driver(url)
            self.assertEqual(status, 1, name)
            expected = ("  [update] available: %s\n"
                        "  [update] failed: checksum mismatch (expected %s\u2026, got %s\u2026)\n"
                        % (NEXT_VERSION, good_sha[:12], hashlib.sha256(body).hexdigest()[:12]))
            self.assertEqual(out, expected, name)
            self.assertEqual(self.update_folders(), [], "a refused download (%s) was left behind" % name)
        time.sleep(6.0)  # a started setup would have ended the instance by now
        self.assertIsNone(old.proc.poll())
        self.assertEqual(self.installed_version(), VERSION)
        self.assertEqual(sha256(os.path.join(self.unix_dir, "quenderlin.exe")), installed)

        url = server.offer(NEXT_VERSION, good, good_sha)
        began = time.monotonic()
        status, out = self.driver(url)
        self.assertEqual(status, 0, out)
        self.assertRegex(out, r"\A  \[update\] available: %s\nstarted C:\\.*\\Quenderlin-Setup\.exe\n\Z"
                         % re.escape(NEXT_VERSION))
        old.proc.wait(timeout=60)
        harness.wait_until(lambda: self.serving_version() == NEXT_VERSION, 90, "the new version serving")
        print("update: manifest to the new version serving in %.1f s" % (time.monotonic() - began))
        # The setup closes its window once it has started the new version; until then it holds
        # the mutex that keeps a second setup (or the uninstaller) out.
        harness.wait_until(lambda: not self.windows_processes("Quenderlin-Setup.exe"), 60, "the setup ending")
        self.assertEqual(self.installed_version(), NEXT_VERSION)
        self.assertEqual(self.run_installed("--version").communicate(), (0, NEXT_VERSION + "\n", ""))
        # The new version, started by the setup, removes the downloaded setup once that has ended.
        harness.wait_until(lambda: not self.update_folders(), 60, "the downloaded setup being removed")

    def driver(self, manifest_url):
        """The update driver's status and output (through a file: the setup it starts inherits
        its output, and a pipe would stay open for as long as the new version runs)."""
        out_path = os.path.join(self.wine.dir, "driver.out")
        with open(out_path, "wb") as out:
            env = dict(self.wine.env, QUENDERLIN_UPDATE_URL=manifest_url)
            status = subprocess.run(["wine", UPDATE_DRIVER], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.DEVNULL, timeout=120).returncode
        with open(out_path, "rb") as f:
            return status, f.read().decode("utf-8").replace("\r\n", "\n")


if __name__ == "__main__":
    missing = [path for path in (SETUP, NEXT_SETUP, UPDATE_DRIVER, HOLD_FILE) if not os.path.exists(path)]
    if missing:
        print("skipped: not built: %s (scripts/package-windows.sh, with --next for the second)"
              % ", ".join(missing))
        sys.exit(wine_harness.SKIP_STATUS)
    VERSION = build_version(WIN_BUILD)
    NEXT_VERSION = build_version(NEXT_BUILD)
    wine_harness.main()
