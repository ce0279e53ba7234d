#!/usr/bin/env python3
"""Runs a command inside a private network namespace with only loopback up.

The program under test binds the fixed ports 8765 and 8767; in a namespace of its own every test
gets them free, and nothing it sends can leave the machine."""
import os
import sys


def main() -> int:
    if len(sys.argv) < 2:
        print("usage: netns_run.py COMMAND [ARGS...]", file=sys.stderr)
        return 2
    if os.environ.get("QUENDERLIN_IN_NETNS") == "1":
        os.execvp(sys.argv[1], sys.argv[1:])
    unshare = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "-rn"]
    script = 'ip link set lo up && QUENDERLIN_IN_NETNS=1 exec "$@"'
    os.execvp(unshare[0], unshare + ["--", "sh", "-c", script, "sh"] + sys.argv[1:])
    return 1


if __name__ == "__main__":
    sys.exit(main())
