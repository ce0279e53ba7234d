"""What one request costs the server, in instructions: the program in console mode runs under
callgrind with collection on inside handle_connection only, is sent N requests of one kind one at
a time, and the instructions counted are divided by N. Instruction counts do not move with the
load of the machine, so this is the figure for the signed path before and after a change (wall
time moves by a third here). Run through tools/bench/signed-cost, inside a private network
namespace:

  tools/bench/signed-cost [--bin PATH] [--before-bin PATH] [--requests 2000] [--top 15]
"""
import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import bench

KEEP = None  # --keep DIR: the callgrind dumps are copied there
SELF = False  # --self: the costliest functions by their own instructions, not inclusive
KINDS = ("GET /time", "signed GET /status", "401 bad signature")


def requests_of(kind, secret, count):
    if kind == "GET /time":
        return [bench.TIME_REQUEST] * count
    fake = bench.Bench(argparse.Namespace(server_cpus="0", client_cpus="0"), None)
    return fake.signed_requests(secret, count, good=kind == "signed GET /status")


def measure(binary, kind, count, tmp, top):
    out_file = os.path.join(tmp, "callgrind.out")
    for old in glob.glob(out_file + "*"):
        os.remove(old)
    home = tempfile.mkdtemp(prefix="home-", dir=tmp)
    env = dict(os.environ, HOME=home, QUENDERLIN_UPDATE_URL="http://127.0.0.1:9/latest.json")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file, "--collect-atstart=no",
           "--toggle-collect=quenderlin::net::handle_connection*", binary, "--console"]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                            env=env, text=True)
    port = bench.read_banner_port(proc)
    bench.wait_port(port, timeout=120)
    secret = bench.read_secret(home)
    reqs = requests_of(kind, secret, count)
    want = b" 401 " if kind == "401 bad signature" else b" 200 "
    # A few requests first, so that what happens once (first use of a code path) is not counted
    # against every request: the figures are those of the steady state.
    warm = requests_of(kind, secret, 20)
    for req in warm:
        bench.one_request(port, req)
    subprocess.run(["callgrind_control", "--zero", str(proc.pid)], check=True, capture_output=True)
    for req in reqs:
        answer = bench.one_request(port, req)
        if answer[8:13] != want:
            raise SystemExit("%s: unexpected answer %r" % (kind, answer[:40]))
    subprocess.run(["callgrind_control", "--dump", str(proc.pid)], check=True, capture_output=True)
    bench.stop(proc, signal.SIGINT)
    dumps = sorted(glob.glob(out_file + "*"), key=os.path.getmtime)
    dump = [d for d in dumps if re.search(r"\.\d+$", d)] or dumps
    total = 0
    with open(dump[-1]) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
    if KEEP:
        shutil.copy(dump[-1], os.path.join(KEEP, "callgrind.%s.%s" % (os.path.basename(binary), kind.replace(" ", "_").replace("/", ""))))
    detail = ""
    if top:
        detail = subprocess.run(["callgrind_annotate", "--inclusive=%s" % ("no" if SELF else "yes"), "--threshold=100",
                                 dump[-1]],
                                capture_output=True, text=True).stdout
        detail = "\n".join(per_request_lines(detail, count, top))
    return total / count, detail


def per_request_lines(annotate, count, top):
    """The first `top` functions of callgrind_annotate's inclusive table, in instructions per request."""
    rows = []
    for line in annotate.splitlines():
        m = re.match(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(\S.*)$", line)
        if m and not m.group(2).startswith("PROGRAM TOTALS"):
            name = re.sub(r"\s*\[[^\]]*\]$", "", m.group(2)).split(":", 1)[-1]
            rows.append("%12.0f  %s" % (int(m.group(1).replace(",", "")) / count, name[:110]))
        if len(rows) >= top:
            break
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=os.path.join(bench.ROOT, "build", "quenderlin"))
    ap.add_argument("--before-bin", help="a second build, measured beside the first")
    ap.add_argument("--requests", type=int, default=2000)
    ap.add_argument("--top", type=int, default=0, help="also list the costliest functions of the signed request")
    ap.add_argument("--keep", help="a directory to copy the callgrind dumps to")
    ap.add_argument("--self", action="store_true", help="with --top: by each function's own instructions")
    args = ap.parse_args()
    global SELF, KEEP
    SELF = args.self
    KEEP = args.keep
    if os.environ.get("QUENDERLIN_IN_NETNS") != "1":
        raise SystemExit("run through tools/bench/signed-cost (a private network namespace)")
    builds = ([("before", args.before_bin)] if args.before_bin else []) + [("after" if args.before_bin else
                                                                           "quenderlin", args.bin)]
    tmp = tempfile.mkdtemp(prefix="quenderlin-cost-")
    try:
        figures, details = {}, {}
        for name, binary in builds:
            for kind in KINDS:
                want_detail = args.top if kind == "signed GET /status" else 0
                figures[(name, kind)], d = measure(binary, kind, args.requests, tmp, want_detail)
                if d:
                    details[name] = d
        print("instructions per request inside handle_connection (callgrind), %d requests one at a time"
              % args.requests)
        print("%-12s" % "build" + "".join("%22s" % k for k in KINDS) + "%26s" % "signed - time")
        for name, _ in builds:
            t, s = figures[(name, KINDS[0])], figures[(name, KINDS[1])]
            print("%-12s" % name + "".join("%22.0f" % figures[(name, k)] for k in KINDS) + "%26.0f" % (s - t))
        for name, d in details.items():
            print("\n%s: costliest functions of a signed GET /status, %s instructions per request"
                  % (name, "own" if SELF else "inclusive"))
            print(d)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
