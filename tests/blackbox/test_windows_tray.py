"""Tray mode of quenderlin.exe under Wine where Qt cannot start (a copy without Qt's platform
plugin beside it): it serves headless, and a phone's POST /request-pair writes pairing_code.txt
(CR LF) and opens it with the shell's default action."""
import os
import re
import shutil
import signal

import harness
import wine_harness
from wine_harness import WineTest

import quenderlin_phone as qp

CODE_FILE = re.compile(r"Pairing code: (\d{6})\r\nEnter it in the app within 2 min\.")


def tearDownModule():
    wine_harness.close_prefix()


class HeadlessTray(WineTest):
    def setUp(self):
        super().setUp()
        # A stock Windows opens .txt files in Notepad; a fresh Wine prefix has no such association.
        self.wine.run("reg", "add", "HKCR\\.txt", "/ve", "/d", "txtfile", "/f")
        self.wine.run("reg", "add", "HKCR\\txtfile\\shell\\open\\command", "/ve", "/d", 'notepad.exe "%1"', "/f")

    def test_request_pair_writes_and_opens_the_code_file(self):
        folder = os.path.join(self.wine.dir, "no-plugin")
        exe = wine_harness.install(folder)
        shutil.rmtree(os.path.join(folder, "platforms"))
        prog = self.program(command=["wine", exe])  # no option: tray mode
        harness.wait_for_port(8765, timeout=60)
        phone = qp.Phone("127.0.0.1", 8765)
        answer = phone.request("POST", "/request-pair")
        self.assertEqual((answer.status, answer.text), (200, '{"status": "ok"}'))

        code_file = os.path.join(prog.config_dir, "pairing_code.txt")
        harness.wait_until(lambda: os.path.exists(code_file), 30, "pairing_code.txt")
        with open(code_file, "rb") as f:
            content = f.read().decode("utf-8")
        m = CODE_FILE.fullmatch(content)
        self.assertIsNotNone(m, "pairing_code.txt holds %r" % content)

        # The shell's default action for a .txt file opens it in Wine's Notepad, which takes the
        # focus: the focused window's title names the file.
        phone.pair(m.group(1))
        harness.wait_until(lambda: "pairing_code.txt" in phone.status().obj["active_window"], 60,
                           "a window showing pairing_code.txt")
        # Tray mode prints nothing, not even the code it showed.
        prog.proc.send_signal(signal.SIGTERM)
        prog.proc.wait(timeout=30)
        self.assertEqual(prog.proc.stdout.read(), b"")


if __name__ == "__main__":
    wine_harness.main()
