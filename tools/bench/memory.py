"""What the program holds at rest, and whether it gives back what a burst or the pairing window
took. Private_Dirty of /proc/PID/smaps_rollup is the figure to judge by: the memory the process
itself wrote (heap, stacks, relocated data), which does not move with what else maps the same
libraries on the machine (PSS and USS do). Beside it: RSS, PSS and the number of threads.

Console mode without a display: idle, 5 s after a burst of GET /time from 64 clients, and 5 s
after the nonce window of a burst of signed requests has passed (and right after each burst).
Tray mode under Xvfb with icewm as the tray host: idle, with the pairing window open (opened by
POST /request-pair from loopback), then 10 s after it was closed, for several cycles.

Run through tools/bench/memory, inside a private network namespace:

  tools/bench/memory [--bin PATH] [--cycles 3] [--skip-console] [--skip-tray] [--signed-seconds 3]
"""
import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import bench

NONCE_WINDOW_S = 120.0  # how long a signed request's nonce is remembered (CLOCK_SKEW_MS)


def figures(pid):
    """Private_Dirty, RSS and PSS in MB, and the thread count, of a running process."""
    out = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("Rss", "Pss", "Private_Dirty"):
                out[name] = int(value.split()[0]) / 1024.0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("Threads:"):
                out["Threads"] = int(line.split()[1])
    return out


def thread_names(pid):
    """The names of a process's threads, counted: "quenderlin x3, QXcbEventQueue"."""
    names = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
        except OSError:
            continue
        names[name] = names.get(name, 0) + 1
    return ", ".join("%s x%d" % (n, c) if c > 1 else n for n, c in sorted(names.items()))


def line(what, fig):
    return "%-58s %9.1f %9.1f %9.1f %8d" % (what, fig["Private_Dirty"], fig["Rss"], fig["Pss"], fig["Threads"])


def header():
    return "%-58s %9s %9s %9s %8s" % ("", "priv.dirty", "RSS MB", "PSS MB", "threads")


class Console:
    def __init__(self, args, tmp):
        self.args = args
        self.tmp = tmp
        self.bench = bench.Bench(argparse.Namespace(server_cpus=args.server_cpus, client_cpus=args.client_cpus,
                                                    loadgen=args.loadgen), tmp)

    def run(self):
        a = self.args
        self.bench.args.bin = a.bin
        proc, port, secret = self.bench.start_program()
        rows = []
        try:
            time.sleep(2)
            idle = figures(proc.pid)
            rows.append(line("console, idle", idle))
            server = {"port": port, "pids": [proc.pid]}
            fig = self.bench.load(port, [bench.TIME_REQUEST], 64, a.burst_seconds)
            rows.append(line("console, right after %d GET /time from 64 clients" % fig["ok"], figures(proc.pid)))
            time.sleep(5)
            after_time = figures(proc.pid)
            rows.append(line("console, 5 s after that burst", after_time))
            requests = self.bench.signed_requests(secret, int(a.signed_count))
            fig = self.bench.load(server["port"], requests, 64, a.burst_seconds * 3)
            sent_at = time.time()
            rows.append(line("console, right after %d signed GET /status from 64 clients" % fig["ok"],
                             figures(proc.pid)))
            time.sleep(max(0.0, sent_at + NONCE_WINDOW_S + 5 - time.time()))
            after_signed = figures(proc.pid)
            rows.append(line("console, 5 s after the nonce window of that burst", after_signed))
        finally:
            bench.stop(proc, signal.SIGINT)
        limit = 2 * idle["Rss"] + 8
        rows.append("console RSS target <= 2 x idle + 8 MB = %.1f MB: after GET /time %.1f, after signed %.1f"
                    % (limit, after_time["Rss"], after_signed["Rss"]))
        return rows


class Display:
    """Xvfb on a display number it chooses (-displayfd), with icewm as the tray host."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten",
                                      "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise SystemExit("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.icewm = subprocess.Popen(["icewm"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait(lambda: self.selection_owner("_NET_SYSTEM_TRAY_S0"), "the tray host")

    def wait(self, condition, what, timeout=60.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.2)
        raise SystemExit("no %s within %.0f s" % (what, timeout))

    def _x11(self):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        return x11

    def selection_owner(self, name):
        x11 = self._x11()
        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            return 0
        try:
            return x11.XGetSelectionOwner(dpy, x11.XInternAtom(dpy, name.encode(), 0))
        finally:
            x11.XCloseDisplay(dpy)

    def windows(self, name="^Quenderlin$"):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        return [int(w) for w in out.split()]

    def close_window(self, window):
        """WM_DELETE_WINDOW, as a window manager's close button sends it."""
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

        class XEvent(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
        x11 = self._x11()
        dpy = x11.XOpenDisplay(self.display.encode())
        try:
            event = XEvent()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
            x11.XFlush(dpy)
        finally:
            x11.XCloseDisplay(dpy)

    def stop(self):
        for proc in (self.icewm, self.xvfb):
            bench.stop(proc)


class Tray:
    def __init__(self, args, tmp):
        self.args = args
        self.tmp = tmp

    def run(self):
        a = self.args
        display = Display()
        home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        env = dict(display.env, HOME=home, QUENDERLIN_UPDATE_URL="http://127.0.0.1:9/latest.json")
        env.pop("WAYLAND_DISPLAY", None)
        # Not pinned: Qt sizes its thread pool by the CPUs the process may use, as on a user's machine.
        proc = subprocess.Popen([a.bin], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rows = []
        try:
            port = display.wait(lambda: self.recorded_port(home), "tray port")
            bench.wait_port(port)
            time.sleep(a.settle)
            idle = figures(proc.pid)
            rows.append(line("tray, idle %.0f s after start" % a.settle, idle))
            rows.append("    threads: " + thread_names(proc.pid))
            closed = []
            for cycle in range(1, a.cycles + 1):
                time.sleep(3.1)  # the pairing window's request gate
                bench.one_request(port, b"POST /request-pair HTTP/1.0\r\nContent-Length: 0\r\n\r\n")
                window = display.wait(display.windows, "pairing window")[0]
                time.sleep(3)
                rows.append(line("tray, cycle %d: pairing window open 3 s" % cycle, figures(proc.pid)))
                rows.append("    threads: " + thread_names(proc.pid))
                display.close_window(window)
                display.wait(lambda: not display.windows(), "closed window")
                time.sleep(10)
                closed.append(figures(proc.pid))
                rows.append(line("tray, cycle %d: 10 s after the window closed" % cycle, closed[-1]))
                rows.append("    threads: " + thread_names(proc.pid))
                time.sleep(10)
                rows.append(line("tray, cycle %d: 20 s after the window closed" % cycle, figures(proc.pid)))
        finally:
            bench.stop(proc)
            display.stop()
        worst = max(closed, key=lambda f: f["Private_Dirty"])
        rows.append("tray targets: idle private dirty %.1f MB (<= 8), after the window %.1f MB (<= 15) with %d "
                    "threads (<= 8)" % (idle["Private_Dirty"], worst["Private_Dirty"], max(f["Threads"] for f in closed)))
        return rows

    @staticmethod
    def recorded_port(home):
        try:
            with open(os.path.join(home, ".quenderlin", "tray.lock")) as f:
                text = f.read()
        except OSError:
            return None
        port = text.split(" ")[0]  # "PORT PID"
        return int(port) if port.isdigit() else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=os.path.join(bench.ROOT, "build", "quenderlin"))
    ap.add_argument("--loadgen", required=True)
    ap.add_argument("--cycles", type=int, default=3, help="times the pairing window is opened and closed")
    ap.add_argument("--settle", type=float, default=10.0, help="seconds after the tray's start before reading idle")
    ap.add_argument("--burst-seconds", type=float, default=3.0, help="length of the GET /time burst")
    ap.add_argument("--signed-count", type=int, default=100000, help="signed requests of the signed burst")
    ap.add_argument("--server-cpus", default="0-1")
    ap.add_argument("--client-cpus", default="2-7")
    ap.add_argument("--skip-console", action="store_true")
    ap.add_argument("--skip-tray", action="store_true")
    args = ap.parse_args()
    if os.environ.get("QUENDERLIN_IN_NETNS") != "1":
        raise SystemExit("run through tools/bench/memory (a private network namespace)")
    bench.tune_namespace()
    bench.add_group_addresses(64 // bench.CLIENTS_PER_ADDRESS + 1)
    tmp = tempfile.mkdtemp(prefix="quenderlin-memory-")
    try:
        print(header())
        if not args.skip_tray:
            for row in Tray(args, tmp).run():
                print(row, flush=True)
        if not args.skip_console:
            for row in Console(args, tmp).run():
                print(row, flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
