"""Console mode of quenderlin.exe under Wine, driven by the phone simulator over loopback: the
banner, pairing, signed status and commands typed into a focused Win32 EDIT control, discovery
and Ctrl+C."""
import json
import os
import socket

import wine_harness
from harness import pairing_code, stored_secret
from wine_harness import WineTest

import quenderlin_phone as qp

RULE = "=" * 52
TITLE = "Empfänger – Notizen ✓"


def tearDownModule():
    wine_harness.close_prefix()


class Console(WineTest):
    # A user name with a blank and letters outside every ANSI code page: the profile directory,
    # and with it the secret, the logs and every path the program builds, hold them too.
    wine_user = "Jürgen Øst 漢"

    def paired_phone(self, prog, banner):
        phone = qp.Phone("127.0.0.1", prog.port)
        phone.pair(pairing_code(banner))
        return phone

    def test_banner_pairing_status_discovery_and_ctrl_c(self):
        receiver = self.receiver(TITLE)
        prog, banner = self.console()
        host = socket.gethostname()
        self.assertEqual(banner[0], RULE)
        self.assertEqual(banner[1], "  Quenderlin server  -  " + host)
        self.assertRegex(banner[2], r"\A  http://127\.0\.0\.1:\d+\Z")
        self.assertRegex(banner[3], r"\A  Pairing code: \d{6}   \(valid 10 min\)\Z")
        self.assertEqual(banner[4:], ["  In the app: Settings -> Pair new PC -> enter the code",
                                      "  Ctrl+C to stop", RULE, ""])

        phone = self.paired_phone(prog, banner)
        self.assertEqual(phone.hostname, host)
        self.assertEqual(phone.secret, stored_secret(prog))
        status = phone.status()
        self.assertTrue(status.signed)
        self.assertEqual(status.obj, {"status": "ok", "hostname": host, "active_window": TITLE})
        # The title leaves as JSON escapes of its UTF-16 units, inside the envelope.
        self.assertIn("\\u00e4", status.text)

        self.assertEqual(qp.discover(timeout=10.0, tries=10)[:3], ("127.0.0.1", prog.port, host))

        self.assertEqual(prog.interrupt(), 0)
        self.assertEqual(prog.proc.stdout.read(), b"")
        receiver.stop()

    def test_text_and_named_keys_reach_the_focused_window(self):
        receiver = self.receiver(TITLE)
        prog, banner = self.console()
        phone = self.paired_phone(prog, banner)

        phrase = "Grüße 漢字 😀 é\nzweite Zeile"
        self.assertEqual(phone.type_text(phrase).obj, {"status": "ok"})
        # A line break arrives as the Enter key, which the multi-line control stores as CR LF.
        typed = phrase.replace("\n", "\r\n")
        self.assertEqual(receiver.wait_for_text(typed), typed)

        self.assertEqual(phone.key("BACKSPACE").obj, {"status": "ok", "key": "BACKSPACE"})
        self.assertEqual(receiver.wait_for_text(typed[:-1]), typed[:-1])
        self.assertEqual(phone.key("ENTER").obj, {"status": "ok", "key": "ENTER"})
        want = typed[:-1] + "\r\n"
        self.assertEqual(receiver.wait_for_text(want), want)
        # CR LF and a lone CR from the phone are one Enter each.
        self.assertEqual(phone.type_text("a\r\nb\rc").obj, {"status": "ok"})
        want += "a\r\nb\r\nc"
        self.assertEqual(receiver.wait_for_text(want), want)
        # The check before typing sees no higher level here (Wine gives every process the same
        # one) and lets everything through; a level it could not read would only add a note.
        log = os.path.join(prog.config_dir, "type.log")
        with open(log, encoding="utf-8") if os.path.exists(log) else open(os.devnull) as f:
            self.assertNotIn("refused", f.read())

    def test_a_second_instance_falls_back_to_a_free_port(self):
        first, _ = self.console()
        second, banner = self.console()
        # The first holds the port exclusively (a port left in TIME_WAIT does not count on Windows).
        self.assertEqual(first.port, 8765)
        self.assertNotEqual(second.port, 8765)
        # The first holds the replay journal open, which Windows does not let the second replace:
        # the second says so and keeps its replay memory for itself.
        notes = [line for line in banner if line.startswith("  [replay] cannot keep nonces.txt")]
        self.assertEqual(len(notes), 1, banner)
        self.assertTrue(notes[0].endswith("requests stamped before this start are refused"), notes[0])
        lines = [line for line in banner if line not in notes]
        self.assertEqual(lines[0], "  (port 8765 was busy -> using free port %d)" % second.port)
        for prog in (first, second):
            self.assertGreater(qp.Phone("127.0.0.1", prog.port).server_time(), 0)

    def test_secret_file_and_crash_log_start_record(self):
        prog, _ = self.console()
        self.assertIn("Jürgen Øst 漢", prog.config_dir)
        with open(os.path.join(prog.config_dir, "config.json"), "rb") as f:
            raw = f.read()
        self.assertEqual(len(raw), 78)
        self.assertRegex(json.loads(raw)["secret"], r"\A[0-9a-f]{64}\Z")
        with open(os.path.join(prog.config_dir, "crash.log"), "rb") as f:
            log = f.read()
        record = log[log.rindex(b"\r\n=== started "):]
        self.assertRegex(record, rb"\A\r\n=== started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d v1\.3\.0 pid \d+ ===\r\n\Z")
        self.assertNotIn(b"\r\r", log)
        self.assertEqual(log.count(b"\n"), log.count(b"\r\n"))


if __name__ == "__main__":
    wine_harness.main()
