"""The Debian package (scripts/package-deb.sh): clean under lintian, desktop-file-validate and
appstreamcli; installed with dpkg, the program starts from /usr/bin in tray mode under a real tray
host and shows its icon; removed (not purged), the autostart entry that stays behind as a conffile
starts nothing and reports no error at the next log-in; purged, nothing of it is left.

Exits 77 (skipped) without the package in dist/, when not root, or when a quenderlin package is
already installed (the test leaves a machine's own install alone)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import harness
from harness import ProgramTest
from desktop_session import Xvfb, start_tray_host

SKIP_STATUS = 77
PACKAGE = "quenderlin"
INSTALLED_FILES = [
    "/usr/libexec/quenderlin/quenderlin",
    "/usr/libexec/quenderlin/quenderlin-desktop.so",
    "/usr/share/applications/com.quenderlin.server.desktop",
    "/etc/xdg/autostart/com.quenderlin.server.desktop",
    "/usr/share/metainfo/com.quenderlin.server.metainfo.xml",
    "/usr/share/icons/hicolor/48x48/apps/com.quenderlin.server.png",
    "/usr/share/icons/hicolor/256x256/apps/com.quenderlin.server.png",
    "/usr/share/man/man1/quenderlin.1.gz",
    "/usr/share/doc/quenderlin/copyright",
    "/usr/share/doc/quenderlin/changelog.gz",
]


def package_file():
    """The .deb of the version that the build directory was configured with."""
    build = os.environ.get("QUENDERLIN_BUILD", os.path.join(harness.SOURCE, "build"))
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        version = next(line.split("=", 1)[1].strip() for line in f if line.startswith("CMAKE_PROJECT_VERSION:"))
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    return os.path.join(harness.SOURCE, "dist", "%s_%s_%s.deb" % (PACKAGE, version, arch)), version


def installed():
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return done.returncode == 0 and "installed" in done.stdout.split()


def dpkg(*args):
    """dpkg, waiting for its lock while another package tool holds it."""
    deadline = time.time() + 300
    while True:
        done = subprocess.run(["dpkg", *args], capture_output=True, text=True,
                              env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if done.returncode == 0 or "lock" not in done.stderr or time.time() > deadline:
            return done
        time.sleep(2)


class DebianPackage(ProgramTest):
    def test_checks_are_clean(self):
        done = subprocess.run([os.path.join(harness.SOURCE, "scripts", "check-deb.sh"), DEB],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_install_run_and_purge(self):
        done = dpkg("-i", DEB)
        try:
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            for path in INSTALLED_FILES:
                self.assertTrue(os.path.isfile(path), path)
            self.assertEqual(os.readlink("/usr/bin/quenderlin"), "../libexec/quenderlin/quenderlin")
            version = subprocess.run(["/usr/bin/quenderlin", "--version"], capture_output=True, text=True,
                                     timeout=30)
            self.assertEqual(version.stdout, VERSION + "\n")

            xvfb = Xvfb()
            self.addCleanup(xvfb.stop)
            start_tray_host(xvfb)
            harness.BIN = "/usr/bin/quenderlin"
            prog = harness.Program(env=xvfb.env)  # tray mode; the update address is loopback
            self.programs.append(prog)

            def icon():
                out = xvfb.run("xdotool", "search", "--onlyvisible", "--class", "quenderlin").stdout.split()
                return [int(w) for w in out]
            window = harness.wait_until(icon, what="the tray icon of the installed program")[0]
            self.assertGreater(xvfb.geometry(window)[2], 0)
            self.assertIsNone(prog.proc.poll())
            prog.stop()

            removed = dpkg("--remove", PACKAGE)
            self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
            self.assert_log_in_starts_nothing()
        finally:
            purged = dpkg("--purge", PACKAGE)
        self.assertEqual(purged.returncode, 0, purged.stdout + purged.stderr)
        self.assertFalse(installed())
        left = [path for path in INSTALLED_FILES + ["/usr/bin/quenderlin", "/usr/libexec/quenderlin"]
                if os.path.lexists(path)]
        self.assertEqual(left, [])

    def assert_log_in_starts_nothing(self):
        """The autostart entry is a conffile, so a remove leaves it; its TryExec names a program
        that is gone, so a desktop's autostart runner skips it without an error."""
        entry = "/etc/xdg/autostart/com.quenderlin.server.desktop"
        self.assertTrue(os.path.isfile(entry), "the conffile stays until a purge")
        if shutil.which("dex") is None:
            self.skipTest("no dex (scripts/install-deps.sh installs it)")
        search = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, search, True)
        os.symlink(entry, os.path.join(search, os.path.basename(entry)))  # this entry alone
        done = subprocess.run(["dex", "--autostart", "--verbose", "--search-paths", search], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotIn("Executing", done.stdout)
        self.assertEqual(done.stderr, "")


if __name__ == "__main__":
    DEB, VERSION = package_file()
    missing = None
    if not os.path.exists(DEB):
        missing = "no %s (scripts/package-deb.sh makes it)" % DEB
    elif os.geteuid() != 0:
        missing = "dpkg -i needs root"
    elif installed():
        missing = "a %s package is installed on this machine" % PACKAGE
    if missing:
        print("skipped: " + missing)
        sys.exit(SKIP_STATUS)
    unittest.main(argv=sys.argv[:1], verbosity=2)
