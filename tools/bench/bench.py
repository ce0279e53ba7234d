"""Measures the control server on loopback against two baselines with one load client for all:
GET /time with a new connection per request against the program, the floor (floor_server.cpp:
four threads that accept and answer fixed bytes) and nginx with keep-alive off; the signed status
request and one refused at its signature against GET /time on the program. Every run reports the
server's CPU time per answered request (user + system, every thread; nginx with its workers)
beside its rate, and how busy the server's and the client's CPUs were: with the clients on more
CPUs than the server, the server is the bottleneck. Run through tools/bench/run, inside a private
network namespace; prints a table."""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "phone"))
import quenderlin_phone as qp  # noqa: E402

TIME_REQUEST = b"GET /time HTTP/1.0\r\n\r\n"
NGINX_PORT = 18080
PYTHON_PORT = 18081
FLOOR_PORT = 18082


def wait_port(port, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise SystemExit("nothing listens on port %d" % port)


def stop(proc, sig=signal.SIGTERM):
    if proc.poll() is None:
        os.kill(proc.pid, sig)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.kill(proc.pid, signal.SIGKILL)
            proc.wait()


def memory(pid):
    """VmRSS, RssAnon and RssFile of a process, in KiB."""
    out = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "RssAnon", "RssFile"):
                out[name] = int(value.split()[0])
    return out


def read_banner_port(proc):
    """The port of the program's banner ("  http://ADDRESS:PORT"), read from its standard output."""
    port, rules = None, 0
    while rules < 2:
        line = proc.stdout.readline()
        if not line:
            raise SystemExit("the program ended before its banner")
        rules += line.startswith("==")
        if line.startswith("  http://"):
            port = int(line.strip().rsplit(":", 1)[1])
    return port


def read_secret(home):
    with open(os.path.join(home, ".quenderlin", "config.json")) as f:
        return json.load(f)["secret"]


def one_request(port, request, host="127.0.0.1"):
    """One request on a connection of its own; the whole answer, read until the server closes."""
    with socket.create_connection((host, port), timeout=60) as s:
        s.sendall(request)
        chunks = []
        while True:
            data = s.recv(65536)
            if not data:
                return b"".join(chunks)
            chunks.append(data)


def median(values):
    values = sorted(values)
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2.0


# The clients come in groups of this many from loopback addresses of their own (127.0.2.N), as
# peers do: the program admits at most 32 connections at once from one address.
CLIENTS_PER_ADDRESS = 8
GROUP_BASE = "127.0.2.1"


def group_address(i):
    return "127.0.2.%d" % (i + 1)


def add_group_addresses(count):
    """Connections to 127.0.2.N come from 127.0.2.N: a local route of its own per address."""
    for i in range(count):
        subprocess.run(["ip", "route", "replace", "local", group_address(i) + "/32", "dev", "lo", "src",
                        group_address(i), "table", "local"], check=True)


def tune_namespace():
    # Per-namespace settings: many short connections need many client ports.
    for path, value in (("/proc/sys/net/ipv4/ip_local_port_range", "1024 65535"),
                        ("/proc/sys/net/ipv4/tcp_tw_reuse", "1")):
        try:
            with open(path, "w") as f:
                f.write(value)
        except OSError:
            pass


def start_nginx(tmp, server_cpus, pin_server):
    """nginx serving GET /time with keep-alive off, on NGINX_PORT, its files in tmp."""
    d = os.path.join(tmp, "nginx")
    os.makedirs(d)
    os.chmod(tmp, 0o755)
    os.chmod(d, 0o755)
    workers = len(expand_cpus(server_cpus))
    conf = os.path.join(d, "nginx.conf")
    with open(conf, "w") as f:
        f.write("""worker_processes %d;
pid %s/nginx.pid;
error_log %s/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    keepalive_timeout 0;
    client_body_temp_path %s/body;
    proxy_temp_path %s/proxy;
    fastcgi_temp_path %s/fastcgi;
    uwsgi_temp_path %s/uwsgi;
    scgi_temp_path %s/scgi;
    server {
        listen %d backlog=1024;
        location = /time {
            default_type application/json;
            return 200 '{"server_ms": %d}';
        }
    }
}
""" % ((workers, d, d) + (d,) * 5 + (NGINX_PORT, qp.now_ms())))
    proc = subprocess.Popen(pin_server + ["nginx", "-p", d, "-c", conf, "-e", os.path.join(d, "error.log"),
                                          "-g", "daemon off;"])
    wait_port(NGINX_PORT)
    return proc


def cpu_seconds(pids):
    """User and system CPU time of processes (every thread of each), in seconds."""
    total = 0
    for pid in pids:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def family(pid):
    """A process and its children (nginx's workers)."""
    pids = [pid]
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        pids.append(int(entry))
            except OSError:
                pass
    return pids


def spread(values, fmt="%.0f"):
    """The median, with the least and the most in brackets."""
    return (fmt + " [" + fmt + "-" + fmt + "]") % (median(values), min(values), max(values))


class Bench:
    def __init__(self, args, tmp):
        self.args = args
        self.tmp = tmp
        self.pin_server = ["taskset", "-c", args.server_cpus]
        self.pin_client = ["taskset", "-c", args.client_cpus]

    def load(self, port, requests, threads, seconds, want=200):
        """One run of the load client; its figures, and the CPU time it used (user + system)."""
        path = os.path.join(self.tmp, "requests.bin")
        with open(path, "wb") as f:
            f.write(b"\0".join(requests))
        before = os.times()
        out = subprocess.run(self.pin_client + [self.args.loadgen, "--host", GROUP_BASE, "--per-address",
                                                str(CLIENTS_PER_ADDRESS), str(port), str(threads), str(seconds),
                                                path, str(want)],
                             check=True, capture_output=True, text=True).stdout
        after = os.times()
        fig = {k: float(v) for k, v in (kv.split("=") for kv in out.split())}
        fig["client_cpu"] = (after.children_user - before.children_user) + (after.children_system -
                                                                            before.children_system)
        return fig

    def measured_load(self, server, requests, threads, seconds, want=200):
        """A run of the load client with the server's CPU time over it: CPU per answered request, and
        how busy the server's and the client's CPUs were."""
        cpu = cpu_seconds(server["pids"])
        fig = self.load(server["port"], requests, threads, seconds, want)
        used = cpu_seconds(server["pids"]) - cpu
        fig["cpu_us"] = used * 1e6 / max(1.0, fig["ok"])
        fig["server_busy"] = 100.0 * used / (fig["seconds"] * len(expand_cpus(self.args.server_cpus)))
        fig["client_busy"] = 100.0 * fig["client_cpu"] / (fig["seconds"] * len(expand_cpus(self.args.client_cpus)))
        return fig

    def start_program(self, binary=None):
        home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        env = dict(os.environ, HOME=home, QUENDERLIN_UPDATE_URL="http://127.0.0.1:9/latest.json")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        proc = subprocess.Popen(self.pin_server + [binary or self.args.bin, "--console"], stdout=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env=env, text=True)
        port = read_banner_port(proc)
        secret = read_secret(home)
        wait_port(port)
        return proc, port, secret

    def start_floor(self):
        proc = subprocess.Popen(self.pin_server + [self.args.floor, str(FLOOR_PORT), "4"], stdout=subprocess.PIPE,
                                text=True)
        proc.stdout.readline()
        wait_port(FLOOR_PORT)
        return proc

    def signed_requests(self, secret, count, good=True):
        key_secret = qp.hex_bytes(secret)
        import hashlib
        import hmac
        ts = str(qp.now_ms())
        out = []
        for i in range(count):
            nonce = "b%d-%s" % (i, os.urandom(6).hex())
            msg = "\n".join(["GET", "/status", ts, nonce, ""]).encode()
            sig = hmac.new(key_secret, msg, hashlib.sha256).hexdigest() if good else "0" * 64
            out.append(("GET /status HTTP/1.0\r\nX-Ts: %s\r\nX-Nonce: %s\r\nX-Sig: %s\r\n\r\n"
                        % (ts, nonce, sig)).encode())
        return out

    def run(self):
        a = self.args
        proc, port, secret = self.start_program()
        phone = qp.Phone("127.0.0.1", port, secret=secret)
        check = phone.status()
        assert check.status == 200 and check.signed and check.obj["status"] == "ok", check.text
        procs = [(proc, signal.SIGINT)]
        servers = {"quenderlin": {"port": port, "pids": [proc.pid]}}
        try:
            floor = self.start_floor()
            procs.append((floor, signal.SIGTERM))
            servers["floor"] = {"port": FLOOR_PORT, "pids": [floor.pid]}
            ngx = self.start_nginx()
            procs.append((ngx, signal.SIGQUIT))
            time.sleep(0.5)
            servers["nginx"] = {"port": NGINX_PORT, "pids": family(ngx.pid)}
            if a.before_bin:
                before, before_port, before_secret = self.start_program(a.before_bin)
                procs.append((before, signal.SIGINT))
                servers["before"] = {"port": before_port, "pids": [before.pid], "secret": before_secret}
            if a.python:
                py = subprocess.Popen(self.pin_server + [sys.executable, os.path.join(HERE, "py_time_server.py"),
                                                         str(PYTHON_PORT)], stdout=subprocess.PIPE, text=True)
                procs.append((py, signal.SIGTERM))
                py.stdout.readline()
                wait_port(PYTHON_PORT)
                servers["python"] = {"port": PYTHON_PORT, "pids": [py.pid]}
            figures = self.measure(servers, secret)
        finally:
            for p, sig in procs:
                stop(p, sig)
        self.report(figures)

    def kinds(self, servers, secret):
        """(name, server, requests(count), wanted status) of every kind of run."""
        time_of = lambda count: [TIME_REQUEST] * count  # noqa: E731
        out = [("quenderlin GET /time", servers["quenderlin"], time_of, 200),
               ("quenderlin signed status", servers["quenderlin"], lambda c: self.signed_requests(secret, c), 200),
               ("quenderlin 401 bad signature", servers["quenderlin"],
                lambda c: self.signed_requests(secret, c, good=False), 401),
               ("floor GET /time", servers["floor"], time_of, 200),
               ("nginx GET /time", servers["nginx"], time_of, 200)]
        if "before" in servers:
            before, before_secret = servers["before"], servers["before"]["secret"]
            out[3:3] = [("before GET /time", before, time_of, 200),
                        ("before signed status", before, lambda c: self.signed_requests(before_secret, c), 200)]
        if "python" in servers:
            out.append(("python GET /time", servers["python"], time_of, 200))
        return out

    def client_counts(self):
        a = self.args
        return (a.threads,) if a.no_single else (1, a.threads)

    def measure(self, servers, secret):
        """Rounds that interleave the servers, so that a busy moment of the machine falls on all
        of them alike; the figures of every round are kept. Every run lasts --seconds; a signed
        request is sent once, so a run gets half as many again as GET /time answered in its round."""
        a = self.args
        runs = {}
        kinds = self.kinds(servers, secret)
        for _ in range(a.rounds):
            for threads in self.client_counts():
                rate = 0.0
                for name, server, make, want in kinds:
                    once_each = want == 401 or "signed" in name
                    self.load(server["port"], make(200 if once_each else 1), threads, 0.3, want)  # warm-up
                    count = int(rate * a.seconds * 1.5) + 1000 if once_each else 1
                    fig = self.measured_load(server, make(count), threads, a.seconds, want)
                    if name == "quenderlin GET /time":
                        rate = fig["rps"]
                    runs.setdefault((name, threads), []).append(fig)
        return runs

    def report(self, runs):
        a = self.args
        print("%d interleaved rounds of %.1f s runs, %s%d client threads"
              % (a.rounds, a.seconds, "" if a.no_single else "one client and ", a.threads))
        print("server CPUs %s, client CPUs %s; a new TCP connection per request; median [min-max] over the rounds"
              % (a.server_cpus, a.client_cpus))
        print("%-30s %7s %20s %20s %18s %9s %9s %7s" % ("server / request", "clients", "requests/s",
                                                        "server CPU us/req", "p50 us", "srv busy", "cli busy",
                                                        "failed"))
        for threads in self.client_counts():
            for (name, t), rs in runs.items():
                if t != threads:
                    continue
                print("%-30s %7d %20s %20s %18s %8.0f%% %8.0f%% %7d" % (
                    name, threads, spread([r["rps"] for r in rs]), spread([r["cpu_us"] for r in rs], "%.1f"),
                    spread([r["p50_us"] for r in rs]), median([r["server_busy"] for r in rs]),
                    median([r["client_busy"] for r in rs]), sum(r["failed"] for r in rs)))
        cpu = {k: median([r["cpu_us"] for r in v]) for k, v in runs.items()}
        rps = {k: median([r["rps"] for r in v]) for k, v in runs.items()}
        print()
        for threads in self.client_counts():
            t, s = cpu[("quenderlin GET /time", threads)], cpu[("quenderlin signed status", threads)]
            fl, ng = cpu[("floor GET /time", threads)], cpu[("nginx GET /time", threads)]
            print("%2d client(s): server CPU per GET /time %.1f us = %.2fx the floor's %.1f (target <= 1.1x), "
                  "%.2fx nginx's %.1f; signed status %.1f us = GET /time %+.1f us (target <= +15)"
                  % (threads, t, t / fl, fl, t / ng, ng, s, s - t))
            if ("before GET /time", threads) in cpu:
                bt, bs = cpu[("before GET /time", threads)], cpu[("before signed status", threads)]
                print("%2d client(s): before: GET /time %.1f us, signed status %.1f us = GET /time %+.1f us"
                      % (threads, bt, bs, bs - bt))
        n = a.threads
        print("%2d clients: requests/s quenderlin / floor = %.2fx, quenderlin / nginx = %.2fx"
              % (n, rps[("quenderlin GET /time", n)] / rps[("floor GET /time", n)],
                 rps[("quenderlin GET /time", n)] / rps[("nginx GET /time", n)]))
        failed = sum(r["failed"] for v in runs.values() for r in v)
        if failed:
            print("WARNING: %d requests failed (another status than the wanted one)" % failed)

    def start_nginx(self):
        return start_nginx(self.tmp, self.args.server_cpus, self.pin_server)


def expand_cpus(cpu_list):
    cpus = []
    for part in cpu_list.split(","):
        lo, _, hi = part.partition("-")
        cpus += list(range(int(lo), int(hi or lo) + 1))
    return cpus


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "quenderlin"))
    ap.add_argument("--loadgen", required=True)
    ap.add_argument("--floor", required=True, help="the floor server (floor_server.cpp), built")
    ap.add_argument("--seconds", type=float, default=3.0, help="length of each run under load")
    ap.add_argument("--rounds", type=int, default=5, help="rounds over all servers; figures are medians")
    ap.add_argument("--threads", type=int, default=16, help="client threads of the runs under load")
    ap.add_argument("--server-cpus", default="0-1", help="CPUs for the server under test (taskset list)")
    ap.add_argument("--client-cpus", default="2-7", help="CPUs for the load client: more than the server's")
    ap.add_argument("--no-single", action="store_true", help="leave out the runs with one client")
    ap.add_argument("--before-bin", help="a second build of the program, measured in the same rounds")
    ap.add_argument("--python", action="store_true", help="also Python's ThreadingHTTPServer")
    args = ap.parse_args()
    if os.environ.get("QUENDERLIN_IN_NETNS") != "1":
        raise SystemExit("run through tools/bench/run (a private network namespace)")
    tune_namespace()
    add_group_addresses(args.threads // CLIENTS_PER_ADDRESS + 1)
    tmp = tempfile.mkdtemp(prefix="quenderlin-bench-")
    try:
        Bench(args, tmp).run()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
