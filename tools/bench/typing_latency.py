#!/usr/bin/env python3
"""Typing benchmark: the time from sending a signed text command to its answer, under Xvfb, for
phrases of 10, 100 and 1000 characters, on the clipboard path and the per-character path, next
to the floor that the fixed pauses set (190 ms per phrase on the clipboard path, 8 ms per
character on the other).

The clipboard path runs in the normal build; the per-character path is what a build without the
desktop library does, so give one with --nogui-bin (cmake -DQUENDERLIN_GUI=OFF).

    tools/bench/typing_latency.py [--bin build/quenderlin] [--nogui-bin build-nogui/quenderlin] [--runs 5]

With --wayland the same phrases go to a native GTK 3 window under headless sway instead: the
clipboard path through the program (our data-control clipboard and virtual keyboard), and the
per-character path of the virtual keyboard driven through tests/receiver/wayland_tool.

    tools/bench/typing_latency.py --wayland [--bin build/quenderlin] [--runs 5]

Runs itself inside a private network namespace; all traffic stays on loopback."""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "../.."))
sys.path[:0] = [os.path.join(ROOT, "tests/blackbox"), os.path.join(ROOT, "tests/receiver"),
                os.path.join(ROOT, "tools/phone")]

SAMPLE = "Grüße aus Köln, das Café ist offen. The quick brown fox jumps over the lazy dog. "
LENGTHS = (10, 100, 1000)
CLIPBOARD_FLOOR_MS = 190.0
CHAR_FLOOR_MS = 8.0
KEYMAP_SETTLE_MS = 100.0


def phrase(n):
    return (SAMPLE * (n // len(SAMPLE) + 1))[:n]


def measure(binary, runs, lengths, xvfb=None, sway=None):
    import harness
    from x11_session import Receiver

    os.environ["QUENDERLIN_BIN"] = binary
    harness.BIN = binary
    if sway is not None:
        from sway_session import GtkReceiver
        prog, _ = harness.start_console(env=sway.session_env)
        receiver = GtkReceiver(sway)
    else:
        prog, _ = harness.start_console(env={"DISPLAY": xvfb.display})
        receiver = Receiver(xvfb)
    try:
        phone = harness.phone_for(prog)
        phone.type_text("warm-up")
        results = {}
        for n in lengths:
            text = phrase(n)
            times = []
            for _ in range(runs(n)):
                before = receiver.text()
                start = time.perf_counter()
                answer = phone.type_text(text)
                times.append((time.perf_counter() - start) * 1000.0)
                if answer.status != 200:
                    raise SystemExit("the program answered %s" % answer.status)
                if receiver.wait_for_text(before + text) != before + text:
                    raise SystemExit("the receiver did not get the phrase of %d characters" % n)
            results[n] = times
        return results
    finally:
        receiver.close()
        prog.stop()


def measure_wayland_chars(runs, lengths, sway):
    """The virtual keyboard's per-character path, as wayland_tool reports its own time."""
    from sway_session import GtkReceiver, wayland_tool
    receiver = GtkReceiver(sway)
    try:
        wayland_tool(sway, "chars", "warm-up")
        receiver.wait_for_text("warm-up")
        results = {}
        for n in lengths:
            text = phrase(n)
            times = []
            for _ in range(runs(n)):
                before = receiver.text()
                out, err = wayland_tool(sway, "chars", text)
                if "failed" in err:
                    raise SystemExit("wayland_tool: " + err.strip())
                # Each phrase uploads one keymap of its characters and waits the settle pause.
                times.append(float(out.splitlines()[-1]))
                got = receiver.wait_for_text(before + text, timeout=60)
                if got != before + text:
                    raise SystemExit("the receiver did not get the phrase of %d characters: %r" % (n, got[-80:]))
            results[n] = times
        return results
    finally:
        receiver.close()


def report(title, results, floor):
    print(title)
    print("  %6s %5s %10s %10s %10s %12s" % ("chars", "runs", "median ms", "min ms", "floor ms", "own cost"))
    for n, times in results.items():
        median = statistics.median(times)
        f = floor(n)
        own = median - f
        own_text = "%.1f ms" % own if floor(1) == CLIPBOARD_FLOOR_MS else "%.2f ms/char" % (own / n)
        print("  %6d %5d %10.1f %10.1f %10.1f %12s" % (n, len(times), median, min(times), f, own_text))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", default=os.path.join(ROOT, "build/quenderlin"))
    parser.add_argument("--nogui-bin", help="a build without the desktop library, for the per-character path")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--wayland", action="store_true", help="under headless sway instead of Xvfb")
    args = parser.parse_args()
    if os.environ.get("QUENDERLIN_IN_NETNS") != "1":
        netns = os.path.join(ROOT, "tests/blackbox/netns_run.py")
        os.execv(sys.executable, [sys.executable, netns, sys.executable, os.path.abspath(__file__), *sys.argv[1:]])

    if args.wayland:
        from sway_session import Sway
        sway = Sway("us")
        try:
            clip = measure(args.bin, lambda n: args.runs, LENGTHS, sway=sway)
            report("wayland clipboard path (%s)" % args.bin, clip, lambda n: CLIPBOARD_FLOOR_MS)
            chars = measure_wayland_chars(lambda n: args.runs if n < 1000 else max(1, args.runs // 2), LENGTHS, sway)
            report("wayland per-character path (wayland_tool; floor with the 100 ms keymap settle)", chars,
                   lambda n: CHAR_FLOOR_MS * n + KEYMAP_SETTLE_MS)
        finally:
            sway.close()
        return

    from x11_session import Xvfb
    xvfb = Xvfb()
    try:
        xvfb.layout("us")
        clip = measure(args.bin, lambda n: args.runs, LENGTHS, xvfb)
        report("clipboard path (%s)" % args.bin, clip, lambda n: CLIPBOARD_FLOOR_MS)
        if args.nogui_bin:
            chars = measure(args.nogui_bin, lambda n: args.runs if n < 1000 else max(1, args.runs // 2), LENGTHS, xvfb)
            report("per-character path (%s)" % args.nogui_bin, chars, lambda n: CHAR_FLOOR_MS * n)
    finally:
        xvfb.close()


if __name__ == "__main__":
    main()
