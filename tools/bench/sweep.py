"""GET /time with a new connection per request at several numbers of concurrent clients, with
two load clients (loadgen, and wrk with "Connection: close"), against the program, optionally a
second build of it (--before-bin: the before/after figures of one run), and nginx with keep-alive
off. The clients come in groups of --per-address from loopback addresses of their own, as peers
do (the program admits at most 32 connections per peer address). Run through tools/bench/sweep,
inside a private network namespace; prints a table of medians over interleaved rounds."""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import bench

NGINX_PORT = bench.NGINX_PORT
TIME_REQUEST = b"GET /time HTTP/1.0\r\n\r\n"
WRK_THREADS = 4  # per group of clients, so that wrk itself is not what limits the rate


cpu_seconds = bench.cpu_seconds
family = bench.family
group_address = bench.group_address


class Sweep:
    def __init__(self, args, tmp):
        self.args = args
        self.tmp = tmp
        self.pin_server = ["taskset", "-c", args.server_cpus]
        self.pin_client = ["taskset", "-c", args.client_cpus]
        self.request_file = os.path.join(tmp, "time.req")
        with open(self.request_file, "wb") as f:
            f.write(TIME_REQUEST)

    def groups(self, clients):
        per = self.args.per_address
        return [(group_address(g), min(per, clients - g * per)) for g in range((clients + per - 1) // per)]

    def run_loadgen(self, port, clients, seconds):
        procs = [subprocess.Popen(self.pin_client + [self.args.loadgen, "--host", host, str(port), str(n), str(seconds),
                                                     self.request_file], stdout=subprocess.PIPE, text=True)
                 for host, n in self.groups(clients)]
        ok = failed = 0
        elapsed = 0.0
        for p in procs:
            out, _ = p.communicate()
            fig = dict(kv.split("=") for kv in out.split())
            ok += int(fig["ok"])
            failed += int(fig["failed"])
            elapsed = max(elapsed, float(fig["seconds"]))
        return ok / elapsed, failed

    def run_wrk(self, port, clients, seconds):
        procs = [subprocess.Popen(self.pin_client + ["wrk", "-t%d" % min(n, WRK_THREADS), "-c%d" % n, "-d%ds" % max(1, round(seconds)),
                                                     "-H", "Connection: close", "http://%s:%d/time" % (host, port)],
                                  stdout=subprocess.PIPE, text=True)
                 for host, n in self.groups(clients)]
        rps = 0.0
        failed = 0
        for p in procs:
            out, _ = p.communicate()
            m = re.search(r"^\s*(\d+) requests in ([\d.]+)s", out, re.M)
            requests, elapsed = int(m.group(1)), float(m.group(2))
            bad = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
            errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
            wrong = (int(bad.group(1)) if bad else 0)
            # wrk counts the end of every answer that has no Content-Length (the program's) as a
            # read error; its request count holds complete answers only, so those are not failures.
            failed += wrong + (sum(int(errors.group(i)) for i in (1, 3, 4)) if errors else 0)
            rps += (requests - wrong) / elapsed
        return rps, failed

    def start_program(self, binary):
        home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        env = dict(os.environ, HOME=home, QUENDERLIN_UPDATE_URL="http://127.0.0.1:9/latest.json")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        proc = subprocess.Popen(self.pin_server + [binary, "--console"], stdout=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env=env, text=True)
        port, rules = None, 0
        while rules < 2:
            line = proc.stdout.readline()
            if not line:
                raise SystemExit("%s ended before its banner" % binary)
            rules += line.startswith("==")
            if line.startswith("  http://"):
                port = int(line.strip().rsplit(":", 1)[1])
        bench.wait_port(port)
        return proc, port

    def start_nginx(self):
        return bench.start_nginx(self.tmp, self.args.server_cpus, self.pin_server)

    def run(self):
        a = self.args
        servers, procs = [], []
        try:
            if a.before_bin:
                proc, port = self.start_program(a.before_bin)
                procs.append((proc, signal.SIGINT))
                servers.append(("before", port, [proc.pid]))
            proc, port = self.start_program(a.bin)
            procs.append((proc, signal.SIGINT))
            servers.append(("quenderlin" if not a.before_bin else "after", port, [proc.pid]))
            ngx = self.start_nginx()
            procs.append((ngx, signal.SIGQUIT))
            time.sleep(0.5)
            servers.append(("nginx", NGINX_PORT, family(ngx.pid)))
            figures = self.measure(servers)
        finally:
            for proc, sig in procs:
                bench.stop(proc, sig)
        self.report(servers, figures)

    def measure(self, servers):
        a = self.args
        tools = {"loadgen": self.run_loadgen, "wrk": self.run_wrk}
        runs = {}
        for _ in range(a.rounds):
            for clients in a.clients:
                for tool in a.tools:
                    for name, port, pids in servers:
                        tools[tool](port, clients, 0.5)  # warm-up
                        cpu = cpu_seconds(pids)
                        rps, failed = tools[tool](port, clients, a.seconds)
                        us = (cpu_seconds(pids) - cpu) * 1e6 / max(1.0, rps * a.seconds)
                        runs.setdefault((clients, tool, name), []).append((rps, failed, us))
        return {k: (bench.median([r[0] for r in v]), sum(r[1] for r in v), bench.median([r[2] for r in v]))
                for k, v in runs.items()}

    def report(self, servers, f):
        a = self.args
        names = [n for n, _, _ in servers]
        print("GET /time, a new connection per request; median of %d rounds of %.0f s; clients in groups of %d "
              "per loopback address; server CPUs %s, client CPUs %s"
              % (a.rounds, a.seconds, a.per_address, a.server_cpus, a.client_cpus))
        head = "%7s %-8s" % ("clients", "client") + "".join("%12s" % n for n in names)
        head += "".join("%18s" % ("%s/nginx" % n) for n in names if n != "nginx")
        head += "   server CPU us per request: " + " / ".join(names)
        print(head)
        failed = 0
        for clients in a.clients:
            for tool in a.tools:
                row = "%7d %-8s" % (clients, tool)
                row += "".join("%12.0f" % f[(clients, tool, n)][0] for n in names)
                row += "".join("%17.2fx" % (f[(clients, tool, n)][0] / f[(clients, tool, "nginx")][0])
                               for n in names if n != "nginx")
                row += "   " + " / ".join("%.0f" % f[(clients, tool, n)][2] for n in names)
                failed += sum(f[(clients, tool, n)][1] for n in names)
                print(row)
        if failed:
            print("WARNING: %d requests failed (no 200 answer): %s" % (failed, ", ".join(
                "%s %d %s: %d" % (n, c, t, f[(c, t, n)][1]) for c in a.clients for t in a.tools for n in names
                if f[(c, t, n)][1])))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", default=os.path.join(bench.ROOT, "build", "quenderlin"))
    ap.add_argument("--before-bin", help="a second build, measured in the same rounds")
    ap.add_argument("--loadgen", required=True)
    ap.add_argument("--clients", default="8,16,64", help="comma-separated numbers of concurrent clients")
    ap.add_argument("--tools", default="loadgen,wrk", help="load clients: loadgen, wrk or both")
    ap.add_argument("--per-address", type=int, default=8, help="clients that share one loopback address")
    ap.add_argument("--seconds", type=float, default=3.0)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--server-cpus", default="0-3")
    ap.add_argument("--client-cpus", default="4-7")
    args = ap.parse_args()
    args.clients = [int(c) for c in args.clients.split(",")]
    args.tools = args.tools.split(",")
    if os.environ.get("QUENDERLIN_IN_NETNS") != "1":
        raise SystemExit("run through tools/bench/sweep (a private network namespace)")
    bench.tune_namespace()
    bench.add_group_addresses(max(args.clients) // args.per_address + 1)
    tmp = tempfile.mkdtemp(prefix="quenderlin-sweep-")
    try:
        Sweep(args, tmp).run()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
