"""The Windows build's memory at rest under Wine: tray mode of build-windows/quenderlin.exe with
icewm as the tray host, idle, with the pairing window open, and 10 s after it closed, for several
cycles. Wine runs the program as a Linux process, so the figures are that process's
(/proc/PID/smaps_rollup: Private_Dirty, RSS) and include what Wine itself keeps in it (its DLLs'
data, its heaps); Windows' own "private bytes" cannot be read from outside Wine.

Run through tools/bench/memory-wine, inside a private network namespace:

  tools/bench/memory-wine [--cycles 3]
"""
import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path[:0] = [os.path.join(ROOT, "tests", "blackbox"), os.path.join(ROOT, "tests", "receiver")]

import bench  # noqa: E402
import memory  # noqa: E402
import wine_harness  # noqa: E402

REQUEST_PAIR = b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n"


def program_pid():
    """The Linux process that runs quenderlin.exe (Wine names it after the program)."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/comm" % entry) as f:
                    if f.read().strip() == "quenderlin.exe":
                        return int(entry)
            except OSError:
                pass
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cycles", type=int, default=3)
    ap.add_argument("--settle", type=float, default=15.0, help="seconds after the start before reading idle")
    args = ap.parse_args()
    if os.environ.get("QUENDERLIN_IN_NETNS") != "1":
        raise SystemExit("run through tools/bench/memory-wine (a private network namespace)")
    missing = wine_harness.missing_tools()
    if missing:
        raise SystemExit("not available: %s" % ", ".join(missing))
    wine = wine_harness.WinePrefix()
    display = memory.Display.__new__(memory.Display)  # the prefix's own X server
    display.display = wine.xvfb.display
    display.env = dict(os.environ, DISPLAY=display.display)
    icewm = subprocess.Popen(["icewm"], env=display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    proc = None
    try:
        display.wait(lambda: display.selection_owner("_NET_SYSTEM_TRAY_S0"), "the tray host")
        proc = subprocess.Popen(["wine", wine_harness.EXE], env=wine.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bench.wait_port(8765, timeout=120)
        pid = display.wait(program_pid, "the quenderlin.exe process")
        time.sleep(args.settle)
        print(memory.header())
        print(memory.line("windows tray under wine, idle %.0f s after start" % args.settle, memory.figures(pid)),
              flush=True)
        for cycle in range(1, args.cycles + 1):
            time.sleep(3.1)  # the pairing window's request gate
            bench.one_request(8765, REQUEST_PAIR)
            window = display.wait(display.windows, "pairing window", timeout=120)[0]
            time.sleep(3)
            print(memory.line("windows, cycle %d: pairing window open 3 s" % cycle, memory.figures(pid)), flush=True)
            display.close_window(window)
            display.wait(lambda: not display.windows(), "closed window")
            time.sleep(10)
            print(memory.line("windows, cycle %d: 10 s after the window closed" % cycle, memory.figures(pid)),
                  flush=True)
    finally:
        if proc is not None:
            bench.stop(proc)
        bench.stop(icewm)
        wine.close()


if __name__ == "__main__":
    sys.exit(main())
