"""The one-shot commands of quenderlin.exe under Wine: the version and the logon entry in the
registry's Run key; and the same commands typed into an interactive cmd in the install folder,
where quenderlin.com (the console companion) is what cmd runs."""
import os
import subprocess
import tempfile
import threading

import harness
import wine_harness
from wine_harness import WineTest

RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
INSTALLED = "C:\\Program Files\\Quenderlin"


class TypedCmd:
    """An interactive cmd (no /c: a batch or cmd /c waits for every program, an interactive one
    does not wait for a GUI program) that is given one line at a time after its prompt."""

    PROMPT = INSTALLED + ">"

    def __init__(self, wine):
        self.proc = subprocess.Popen(["wine", "cmd"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=wine.env)
        self.out = b""
        self.err = b""
        self.lock = threading.Lock()
        self.readers = [threading.Thread(target=self._collect, args=(stream, name), daemon=True)
                        for stream, name in ((self.proc.stdout, "out"), (self.proc.stderr, "err"))]
        for reader in self.readers:
            reader.start()
        self.type('cd /d "%s"' % INSTALLED)

    def _collect(self, stream, name):
        for chunk in iter(lambda: stream.read1(4096), b""):
            with self.lock:
                setattr(self, name, getattr(self, name) + chunk)

    def _text(self):
        with self.lock:
            return self.out.decode("utf-8", "replace").replace("\r\n", "\n")

    def type(self, line):
        """Types the line and gives what cmd printed before its next prompt."""
        before = self._text().count(self.PROMPT)
        self.proc.stdin.write((line + "\r\n").encode())
        self.proc.stdin.flush()
        harness.wait_until(lambda: self._text().count(self.PROMPT) > before, 60, "the prompt after %r" % line)
        return self._text().split(self.PROMPT)[before].strip("\n")

    def errors(self):
        with self.lock:
            return self.err.decode("utf-8", "replace").replace("\r\n", "\n")

    def close(self):
        self.proc.stdin.write(b"exit\r\n")
        self.proc.stdin.close()
        self.proc.wait(timeout=60)
        # A program that cmd started may still hold the pipes; closing a stream that a reader is
        # blocked on would wait for that reader forever.
        for reader in self.readers:
            reader.join(timeout=10)
        if not any(reader.is_alive() for reader in self.readers):
            self.proc.stdout.close()
            self.proc.stderr.close()


def tray_record(config_dir):
    """The tray's record (port, process id) in its lock file; None while there is none."""
    try:
        with open(os.path.join(config_dir, "tray.lock")) as f:
            fields = f.read().split()
    except OSError:
        return None
    return tuple(fields) if len(fields) == 2 else None


def tearDownModule():
    wine_harness.close_prefix()


class OneShot(WineTest):
    def test_version(self):
        status, out, err = self.run_program("--version")
        self.assertEqual((status, out, err), (0, "1.3.0\n", ""))

    def test_arguments_outside_the_code_page_reach_the_parser(self):
        status, out, err = self.run_program("--autostart", "ön 漢😀")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("invalid choice: 'ön 漢😀' (choose from 'on', 'off', 'status')\n", err)

    def test_autostart_on_status_off(self):
        self.wine.run("reg", "delete", RUN_KEY, "/v", "Quenderlin", "/f")
        self.assertEqual(self.run_program("--autostart", "status")[1], "  autostart: off\n")

        self.assertEqual(self.run_program("--autostart", "on", "--port", "9000"), (0, "  autostart -> on\n", ""))
        command = self.wine.reg_query(RUN_KEY, "Quenderlin")
        self.assertIsNotNone(command, "no Run value after --autostart on")
        self.assertTrue(command.endswith(" --port 9000"), command)
        exe = command[: -len(" --port 9000")]
        if " " in exe.strip('"'):
            self.assertRegex(exe, r'\A".*quenderlin\.exe"\Z')
        self.assertTrue(exe.strip('"').lower().endswith("quenderlin.exe"), exe)
        self.assertEqual(self.run_program("--autostart", "status")[1], "  autostart: ON\n")

        self.assertEqual(self.run_program("--autostart", "off"), (0, "  autostart -> off\n", ""))
        self.assertIsNone(self.wine.reg_query(RUN_KEY, "Quenderlin"))
        self.assertEqual(self.run_program("--autostart", "status")[1], "  autostart: off\n")

    def test_autostart_quotes_a_path_with_a_blank(self):
        # A copy of the program in a folder whose name holds a blank, as "Program Files" does.
        wine_harness.install(os.path.join(self.wine.unix_path("C:\\"), "Program Files", "Quenderlin"))
        status, out, _ = self.wine.run("C:\\Program Files\\Quenderlin\\quenderlin.exe", "--autostart", "on")
        self.assertEqual((status, out), (0, "  autostart -> on\n"))
        command = self.wine.reg_query(RUN_KEY, "Quenderlin")
        # The default port is left out of the command.
        self.assertEqual(command.lower(), '"c:\\program files\\quenderlin\\quenderlin.exe"')
        self.wine.run("C:\\Program Files\\Quenderlin\\quenderlin.exe", "--autostart", "off")


class TypedInCmd(WineTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        wine_harness.install(cls.wine.unix_path(INSTALLED))

    def setUp(self):
        super().setUp()
        self.cmd = TypedCmd(self.wine)
        self.addCleanup(self.cmd.close)

    def test_output_comes_before_the_next_prompt_with_the_status(self):
        self.assertEqual(self.cmd.type("quenderlin --version"), "1.3.0")
        self.assertEqual(self.cmd.type("quenderlin --bogus"), "")
        self.assertEqual(self.cmd.type("echo status %errorlevel%"), "status 2")
        # cmd's error stream is read apart from its output, and may come after the next prompt.
        harness.wait_until(lambda: "unrecognized or ambiguous option: --bogus" in self.cmd.errors(), 30,
                           "the usage error on cmd's error stream")
        self.assertEqual(self.cmd.type("quenderlin --autostart status"), "  autostart: off")
        self.assertEqual(self.cmd.type("echo status %errorlevel%"), "status 0")
        # Redirected, as typed.
        self.assertEqual(self.cmd.type("quenderlin --version > v.txt"), "")
        self.assertEqual(self.cmd.type("type v.txt"), "1.3.0")

    def test_the_logon_entry_names_the_program_not_the_companion(self):
        self.assertEqual(self.cmd.type("quenderlin --autostart on"), "  autostart -> on")
        self.assertEqual(self.wine.reg_query(RUN_KEY, "Quenderlin").lower(),
                         '"c:\\program files\\quenderlin\\quenderlin.exe"')
        self.assertEqual(self.cmd.type("quenderlin --autostart off"), "  autostart -> off")
        self.assertIsNone(self.wine.reg_query(RUN_KEY, "Quenderlin"))

    def test_tray_mode_is_started_and_not_waited_for(self):
        self.addCleanup(self.end_recorded_tray)  # whatever happens: it holds cmd's output pipe
        self.assertEqual(self.cmd.type("quenderlin"), "")  # the prompt is back while the tray runs
        harness.wait_for_port(8765)
        # The tray records its port and its (Windows) process id once it has bound the port.
        port, pid = harness.wait_until(lambda: tray_record(self.wine.config_dir), 30, "the tray's record")
        self.assertEqual(port, "8765")
        self.assertEqual(self.wine.run("taskkill", "/f", "/pid", pid)[0], 0)

    def end_recorded_tray(self):
        record = tray_record(self.wine.config_dir)
        if record is not None:
            self.wine.run("taskkill", "/f", "/pid", record[1])

    def test_a_closed_output_ends_as_usual(self):
        companion = self.wine.unix_path(INSTALLED + "\\quenderlin.com")
        # The status goes to a file, not a pipe: Wine's desktop process, when the program starts
        # it, inherits the program's error stream and keeps it open while this test's cmd lives.
        with tempfile.TemporaryFile() as out:
            subprocess.run(["sh", "-c", 'wine "$1" --version >&-; echo "status $?"', "sh", companion],
                           env=self.wine.env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                           timeout=60)
            out.seek(0)
            self.assertEqual(out.read(), b"status 0\n")


if __name__ == "__main__":
    wine_harness.main()
