"""Measures the control server on loopback against two baselines, with one load client for all:
GET /time with a new connection per request (the program, Python's ThreadingHTTPServer, nginx
with keep-alive off), the signed status request against GET /time, and the idle resident memory
of console mode without a display. Run through tools/bench/run, inside a private network
namespace; prints a table."""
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


class Bench:
    def __init__(self, args, tmp):
        self.args = args
        self.tmp = tmp
        self.pin_server = ["taskset", "-c", args.server_cpus]
        self.pin_client = ["taskset", "-c", args.client_cpus]

    def load(self, port, requests, threads, seconds, want=200):
        path = os.path.join(self.tmp, "requests.bin")
        with open(path, "wb") as f:
            f.write(b"\0".join(requests))
        out = subprocess.run(self.pin_client + [self.args.loadgen, "--host", GROUP_BASE, "--per-address",
                                                str(CLIENTS_PER_ADDRESS), str(port), str(threads), str(seconds),
                                                path, str(want)],
                             check=True, capture_output=True, text=True).stdout
        fig = dict(kv.split("=") for kv in out.split())
        return {k: float(v) for k, v in fig.items()}

    def start_program(self):
        home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        env = dict(os.environ, HOME=home, QUENDERLIN_UPDATE_URL="http://127.0.0.1:9/latest.json")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        proc = subprocess.Popen(self.pin_server + [self.args.bin, "--console"], stdout=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env=env, text=True)
        port = read_banner_port(proc)
        secret = read_secret(home)
        wait_port(port)
        return proc, port, secret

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
        # The program first, alone, for its idle memory.
        proc, port, secret = self.start_program()
        time.sleep(a.idle_wait)
        idle = memory(proc.pid)
        phone = qp.Phone("127.0.0.1", port, secret=secret)
        check = phone.status()
        assert check.status == 200 and check.signed and check.obj["status"] == "ok", check.text

        py = subprocess.Popen(self.pin_server + [sys.executable, os.path.join(HERE, "py_time_server.py"),
                                                 str(PYTHON_PORT)], stdout=subprocess.PIPE, text=True)
        py.stdout.readline()
        wait_port(PYTHON_PORT)
        ngx = self.start_nginx()
        try:
            figures = self.measure(port, secret)
            loaded = memory(proc.pid)
        finally:
            stop(proc, signal.SIGINT)
            stop(py)
            stop(ngx, signal.SIGQUIT)
        self.report(figures, idle, loaded)

    def measure(self, port, secret):
        """Rounds that interleave the servers, so that a busy moment of the machine falls on all
        of them alike; each figure is the median over the rounds."""
        a = self.args
        n = a.latency_requests
        kinds = [("quenderlin GET /time", port, lambda count: [TIME_REQUEST] * count),
                 ("quenderlin signed status", port, lambda count: self.signed_requests(secret, count)),
                 ("python ThreadingHTTPServer", PYTHON_PORT, lambda count: [TIME_REQUEST] * count),
                 ("nginx", NGINX_PORT, lambda count: [TIME_REQUEST] * count)]
        # One at a time, also a request refused at its signature: verify's cost up to the HMAC.
        refused = ("quenderlin 401 bad signature", port,
                   lambda count: self.signed_requests(secret, count, good=False))
        runs = {}
        for _ in range(a.rounds):
            for name, p, make in kinds + [refused]:
                want = 401 if name == refused[0] else 200
                runs.setdefault((name, 1), []).append(self.load(p, make(n), 1, 120, want=want))
        for _ in range(a.rounds):
            for name, p, make in kinds:
                self.load(p, [TIME_REQUEST], a.threads, 0.5)  # warm-up
                if "signed" in name:
                    # Each signed request is sent once: enough of them for the run.
                    rate = runs[("quenderlin GET /time", a.threads)][-1]["rps"]
                    reqs = make(int(rate * a.seconds * 1.5) + 1000)
                else:
                    reqs = make(1)
                runs.setdefault((name, a.threads), []).append(self.load(p, reqs, a.threads, a.seconds))
        return {k: {m: median([r[m] for r in v]) for m in v[0]} | {"ok": sum(r["ok"] for r in v),
                                                                 "failed": sum(r["failed"] for r in v)}
                for k, v in runs.items()}

    def report(self, f, idle, loaded):
        a = self.args
        print("median of %d rounds; %d requests per one-at-a-time run, %.1f s per run of %d client threads"
              % (a.rounds, a.latency_requests, a.seconds, a.threads))
        print("%-28s %7s %9s %7s %11s %9s %9s %9s" % ("server / request", "threads", "requests", "failed",
                                                     "requests/s", "mean us", "p50 us", "p99 us"))
        for threads in (1, a.threads):
            for name in ("quenderlin GET /time", "quenderlin signed status", "quenderlin 401 bad signature",
                         "python ThreadingHTTPServer", "nginx"):
                fig = f.get((name, threads))
                if fig is None:
                    continue
                print("%-28s %7d %9d %7d %11.0f %9.1f %9.1f %9.1f" % (
                    name, threads, fig["ok"], fig["failed"], fig["rps"], fig["mean_us"], fig["p50_us"], fig["p99_us"]))
        qt, qs = f[("quenderlin GET /time", a.threads)], f[("quenderlin signed status", a.threads)]
        pt, nt = f[("python ThreadingHTTPServer", a.threads)], f[("nginx", a.threads)]
        qt1, qs1 = f[("quenderlin GET /time", 1)], f[("quenderlin signed status", 1)]
        pt1, nt1 = f[("python ThreadingHTTPServer", 1)], f[("nginx", 1)]
        print()
        print("GET /time, %d client threads: quenderlin / python = %.1fx (target >= 20x), "
              "quenderlin / nginx = %.2fx (target >= 0.5x); nginx / python = %.1fx"
              % (a.threads, qt["rps"] / pt["rps"], qt["rps"] / nt["rps"], nt["rps"] / pt["rps"]))
        print("GET /time, one at a time:      quenderlin / python = %.1fx, quenderlin / nginx = %.2fx"
              % (qt1["rps"] / pt1["rps"], qt1["rps"] / nt1["rps"]))
        print("signed status vs GET /time, one at a time: median round trip %.1f vs %.1f us (%+.1f%%), "
              "mean %.1f vs %.1f us (%+.1f%%); target < +25%%"
              % (qs1["p50_us"], qt1["p50_us"], 100.0 * (qs1["p50_us"] / qt1["p50_us"] - 1),
                 qs1["mean_us"], qt1["mean_us"], 100.0 * (qs1["mean_us"] / qt1["mean_us"] - 1)))
        print("signed status vs GET /time, %d client threads: %.0f vs %.0f requests/s (%+.1f%%)"
              % (a.threads, qs["rps"], qt["rps"], 100.0 * (qs["rps"] / qt["rps"] - 1)))
        print("resident memory of console mode without a display: idle %.1f MB (target <= 8 MB; "
              "%.1f MB anonymous, %.1f MB file-backed), after the load %.1f MB"
              % (idle["VmRSS"] / 1024.0, idle["RssAnon"] / 1024.0, idle["RssFile"] / 1024.0,
                 loaded["VmRSS"] / 1024.0))
        failed = sum(fig["failed"] for fig in f.values())
        if failed:
            print("WARNING: %d requests failed (not 200)" % failed)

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
    ap.add_argument("--seconds", type=float, default=3.0, help="length of each throughput run")
    ap.add_argument("--rounds", type=int, default=5, help="rounds over all servers; figures are medians")
    ap.add_argument("--threads", type=int, default=8, help="client threads of the throughput runs")
    ap.add_argument("--latency-requests", type=int, default=1000, help="requests of each one-at-a-time run")
    ap.add_argument("--server-cpus", default="0-3", help="CPUs for the server under test (taskset list)")
    ap.add_argument("--client-cpus", default="4-7", help="CPUs for the load client")
    ap.add_argument("--idle-wait", type=float, default=2.0, help="seconds to wait before reading idle memory")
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
