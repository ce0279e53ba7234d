"""A full disk under CONFIG_DIR: a small tmpfs mounted over it in a private mount namespace (never
on the machine's real paths). Start-up fails with a clear message when the secret cannot be
stored; a running server keeps serving when the typing log can no longer be written."""
import errno
import os
import shlex
import shutil
import tempfile
import unittest

import harness
from harness import ProgramTest

TMPFS_SIZE = "256k"


def fill(directory):
    """Writes a filler file into the directory until the file system is full."""
    fd = os.open(os.path.join(directory, "filler"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    try:
        while os.write(fd, b"\0" * 4096) > 0:
            pass
    except OSError as e:
        if e.errno != errno.ENOSPC:
            raise
    finally:
        os.close(fd)


class FullDisk(ProgramTest):
    def setUp(self):
        super().setUp()
        self.scratch = tempfile.mkdtemp(prefix="quenderlin-full-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.home = os.path.join(self.scratch, "home")
        os.makedirs(os.path.join(self.home, ".quenderlin"))
        self.real_bin = harness.BIN
        self.addCleanup(setattr, harness, "BIN", self.real_bin)

    def use_tmpfs(self, full_at_start):
        """From now on, the program starts in a mount namespace of its own with a small tmpfs as
        CONFIG_DIR, filled up before it starts when full_at_start."""
        config = shlex.quote(os.path.join(self.home, ".quenderlin"))
        script = "mount -t tmpfs -o size=%s,mode=0700 quenderlin-test %s || exit 99\n" % (TMPFS_SIZE, config)
        program = shlex.quote(os.path.abspath(self.real_bin))
        if full_at_start:
            # The run ends with what it left behind, as the tmpfs goes away with the namespace.
            script += "cat /dev/zero > %s/filler 2>/dev/null\n" % config
            script += '%s "$@"; status=$?\necho "left:" $(ls -A %s) >&2; exit $status\n' % (program, config)
        else:
            script += 'exec %s "$@"\n' % program
        wrapper = os.path.join(self.scratch, "in-tmpfs")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec unshare -m --propagation private -- sh -c %s sh \"$@\"\n" % shlex.quote(script))
        os.chmod(wrapper, 0o755)
        harness.BIN = wrapper

    def test_secret_that_cannot_be_stored_stops_start_up(self):
        self.use_tmpfs(full_at_start=True)
        status, out, err = self.run_program("--console", home=self.home)
        self.assertEqual(status, 1)
        message, left = err.rstrip("\n").rsplit("\n", 1)
        config = os.path.join(self.home, ".quenderlin", "config.json")
        self.assertIn("%s: No space left on device" % config, message)
        self.assertNotIn("Pairing code", out)
        # Neither a secret file nor its temporary file is left behind.
        self.assertNotIn("config.json", left)

    def test_running_server_keeps_serving_without_type_log(self):
        self.use_tmpfs(full_at_start=False)
        prog, _ = self.console(home=self.home)
        phone = phone_for_namespaced(prog)
        inside = "/proc/%d/root%s" % (prog.proc.pid, prog.config_dir)
        fill(inside)
        size_before = file_size(os.path.join(inside, "type.log"))
        for text in ["hello", "second", "third"]:
            answer = phone.type_text(text)
            self.assertTrue(answer.status is None or answer.signed)
            status = phone.status()
            self.assertEqual((status.status, status.signed), (200, True))
        self.assertEqual(phone.request("GET", "/time").status, 200)
        self.assertEqual(file_size(os.path.join(inside, "type.log")), size_before)
        self.assertIsNone(prog.proc.poll())


def file_size(path):
    try:
        return os.path.getsize(path)
    except FileNotFoundError:
        return 0


def phone_for_namespaced(prog):
    """A paired phone for a program whose CONFIG_DIR is only visible in its own mount namespace."""
    import quenderlin_phone
    import json
    with open("/proc/%d/root%s/config.json" % (prog.proc.pid, prog.config_dir)) as f:
        secret = json.load(f)["secret"]
    return quenderlin_phone.Phone(harness.HOST, prog.port, secret=secret)


if __name__ == "__main__":
    unittest.main(verbosity=2)
