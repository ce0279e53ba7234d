#!/usr/bin/env python3
"""Runs a command inside a private network namespace with only loopback up, and a private
/tmp/.X11-unix.

The program under test binds the fixed ports 8765 and 8767; in a namespace of its own every test
gets them free, and nothing it sends can leave the machine. An X server of a test listens on an
abstract socket, which is the network namespace's own, and on a socket file in /tmp/.X11-unix,
which would be the machine's: an X server started elsewhere on the same display number replaces
that file, and clients that prefer the file (python3-xlib) would reach the other server. With the
directory private, every test's display numbers are its own (and start again at 0). So is the
directory where X servers keep the keymaps they compile (/var/lib/xkb/server-<display>.xkm):
shared, two tests' servers on display 0 would write the same file, and a layout change
(setxkbmap) in one of them fails now and then with "Error loading new keyboard description"."""
import os
import sys


def main() -> int:
    if len(sys.argv) < 2:
        print("usage: netns_run.py COMMAND [ARGS...]", file=sys.stderr)
        return 2
    if os.environ.get("QUENDERLIN_IN_NETNS") == "1":
        os.execvp(sys.argv[1], sys.argv[1:])
    unshare = ["unshare", "--net", "--mount"] if os.geteuid() == 0 else ["unshare", "-rnm"]
    script = ('ip link set lo up && mkdir -p /tmp/.X11-unix && '
              'mount -t tmpfs -o mode=1777 quenderlin-x11 /tmp/.X11-unix && '
              '{ [ ! -d /var/lib/xkb ] || mount -t tmpfs -o mode=0755 quenderlin-xkb /var/lib/xkb; } && '
              'QUENDERLIN_IN_NETNS=1 exec "$@"')
    os.execvp(unshare[0], unshare + ["--", "sh", "-c", script, "sh"] + sys.argv[1:])
    return 1


if __name__ == "__main__":
    sys.exit(main())
