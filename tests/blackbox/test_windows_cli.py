"""The one-shot commands of quenderlin.exe under Wine: the version and the logon entry in the
registry's Run key."""
import os

import wine_harness
from wine_harness import WineTest

RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"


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


if __name__ == "__main__":
    wine_harness.main()
