"""The one-shot commands and the console banner, character for character."""
import os
import shutil
import tempfile
import re
import socket
import stat
import sys
import unittest

from harness import Program, ProgramTest

NOTE_TAIL = [
    "  Enter it in the app: Settings -> Pair new PC",
    "",
    "  NOTE: this only works while THIS server is running, because the",
    "  phone fetches the secret from it. Use --console to keep it up.",
    "",
]


class OneShot(ProgramTest):
    def test_version_wins_and_stores_no_secret(self):
        for args in (["--version"], ["--version", "--console"], ["--vers", "--pair", "--autostart", "on"]):
            prog = Program(*args)
            self.programs.append(prog)
            status, out, err = prog.communicate()
            self.assertEqual((status, out, err), (0, "1.3.0\n", ""), args)
            self.assertFalse(os.path.exists(os.path.join(prog.config_dir, "config.json")), args)

    def test_autostart_lines_off_windows(self):
        cases = [
            (["--autostart", "status"], "  autostart: off\n"),
            (["--autostart=on"], "  autostart -> on  (failed / not Windows)\n"),
            (["--autostart", "off", "--port", "9000"], "  autostart -> off  (failed / not Windows)\n"),
            (["--autostart", "on", "--pair"], "  autostart -> on  (failed / not Windows)\n"),
        ]
        for args, want in cases:
            self.assertEqual(self.run_program(*args), (0, want, ""), args)

    def test_usage_errors_exit_two(self):
        for args in (["--p"], ["--bogus"], ["--port"], ["--port", "abc"], ["--autostart", "maybe"], ["stray"]):
            status, out, err = self.run_program(*args)
            self.assertEqual(status, 2, args)
            self.assertEqual(out, "", args)
            self.assertIn("usage:", err, args)

    def test_help(self):
        status, out, err = self.run_program("--help")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("print a pairing code and exit", out)

    def test_pair_note_line_by_line(self):
        for args in (["--pair"], ["--pair", "--console"], ["--reset", "--pair"]):
            status, out, err = self.run_program(*args)
            self.assertEqual((status, err), (0, ""), args)
            lines = out.split("\n")
            self.assertEqual(lines[0], "")
            self.assertRegex(lines[1], r"^  Pairing code: \d{6}   \(valid 10 min\)$")
            self.assertEqual(lines[2:7], NOTE_TAIL)
            self.assertEqual(lines[7:], [""], "nothing after the note")

    def test_reset_replaces_the_secret(self):
        prog = Program("--pair")
        self.programs.append(prog)
        prog.communicate()
        path = os.path.join(prog.config_dir, "config.json")
        with open(path, "rb") as f:
            before = f.read()
        self.assertEqual(len(before), 78)
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual(self.run_program("--pair", home=prog.home)[0], 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(self.run_program("--reset", "--pair", home=prog.home)[0], 0)
        with open(path, "rb") as f:
            after = f.read()
        self.assertEqual(len(after), 78)
        self.assertNotEqual(after, before)

    def test_unusable_secret_refuses_to_serve_but_pair_works(self):
        home = tempfile.mkdtemp(prefix="quenderlin-home-")
        self.addCleanup(shutil.rmtree, home, True)
        os.makedirs(os.path.join(home, ".quenderlin"), exist_ok=True)
        path = os.path.join(home, ".quenderlin", "config.json")
        with open(path, "w") as f:
            f.write('{"secret": "edited by hand"}')
        prog = Program("--console", home=home)
        self.programs.append(prog)
        status, out, err = prog.communicate()
        self.assertNotEqual(status, 0)
        self.assertEqual(out, "")
        self.assertIn(path, err)
        self.assertIn("--reset", err)
        self.assertEqual(len(err.strip().splitlines()), 1)
        status, out, _ = self.run_program("--pair", home=home)
        self.assertEqual(status, 0)
        self.assertIn("Pairing code:", out)
        with open(path) as f:
            self.assertEqual(f.read(), '{"secret": "edited by hand"}', "the edited file is left alone")


class Console(ProgramTest):
    def test_banner_and_interrupt(self):
        prog, lines = self.console()
        # Without a display, one line before the banner says that nothing will be typed.
        self.assertTrue(lines[0].startswith("  [input] "), lines[0])
        lines = lines[1:]
        self.assertEqual(len(lines), 8)
        rule = "=" * 52
        self.assertEqual(lines[0], rule)
        self.assertEqual(lines[1], "  Quenderlin server  -  " + socket.gethostname())
        self.assertRegex(lines[2], r"^  http://\d+\.\d+\.\d+\.\d+:%d$" % prog.port)
        self.assertRegex(lines[3], r"^  Pairing code: \d{6}   \(valid 10 min\)$")
        self.assertEqual(lines[4:], ["  In the app: Settings -> Pair new PC -> enter the code", "  Ctrl+C to stop",
                                     rule, ""])
        self.assertEqual(prog.interrupt(), 0)
        self.assertEqual(prog.proc.stdout.read(), b"", "nothing is printed after Ctrl+C")

    def test_busy_port_falls_back_and_says_so(self):
        holder = socket.socket()
        holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        holder.bind(("0.0.0.0", 8765))
        holder.listen()
        busy = 8765
        try:
            prog = Program("--console")
            self.programs.append(prog)
            first = prog.read_line()
            prog.read_line()  # the line that says no display is there
            match = re.fullmatch(r"  \(port %d was busy -> using free port (\d+)\)" % busy, first)
            self.assertIsNotNone(match, first)
            bound = int(match.group(1))
            self.assertNotEqual(bound, busy)
            banner = prog.read_lines(8)
            self.assertTrue(banner[2].endswith(":%d" % bound), banner[2])
        finally:
            holder.close()

    def test_out_of_range_port_falls_back(self):
        prog = Program("--console", "--port", "70000")
        self.programs.append(prog)
        self.assertRegex(prog.read_line(), r"^  \(port 70000 was busy -> using free port \d+\)$")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
