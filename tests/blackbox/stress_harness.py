"""What the load and fault tests share: counting a running program's threads, descriptors and
resident memory in /proc, and the traffic of a soak (tools/soak/run uses the same code)."""
import os
import random
import select
import socket
import threading
import time

import quenderlin_phone as qp
from harness import HOST, wait_until  # noqa: F401  (wait_until is re-exported)


def threads(pid):
    return len(os.listdir("/proc/%d/task" % pid))


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for %d" % pid)


def connect_from(source, port, timeout=30.0):
    """A connection to the server from the loopback address `source` (all of 127/8 is
    loopback): the server sees it as another peer."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.settimeout(timeout)
        s.bind((source, 0))
        s.connect((HOST, port))
    except BaseException:
        s.close()
        raise
    return s


def peer_addresses(count, subnet=1):
    """`count` loopback addresses other than 127.0.0.1 (the phone's): 127.0.<subnet>.1 and on."""
    return ["127.0.%d.%d" % (subnet + i // 250, 1 + i % 250) for i in range(count)]


def closed_by_server(s):
    """True when the server has closed the connection without an answer (end of stream or a
    reset); fails on any byte of an answer."""
    try:
        data = s.recv(4096)
    except ConnectionResetError:
        return True
    except (BlockingIOError, socket.timeout):
        return False
    assert data == b"", "an answer where none was due: %r" % data[:60]
    return True


class ServerCloses:
    """Which of a list of non-blocking connections the server has closed without an answer."""

    def __init__(self, sockets):
        self.sockets = sockets
        self.closed = set()

    def poll(self):
        """Looks at the connections not seen closed yet; gives how many are closed now."""
        for s in self.sockets:
            if s not in self.closed and select.select([s], [], [], 0)[0] and closed_by_server(s):
                self.closed.add(s)
        return len(self.closed)

    def wait_for(self, count, timeout, what):
        wait_until(lambda: self.poll() >= count, timeout, what)


def raise_descriptor_limit(needed):
    """Raises this process's soft descriptor limit for `needed` sockets, or skips the test."""
    import resource
    import unittest
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < needed + 100:
        raise unittest.SkipTest("the hard descriptor limit %d leaves no room for %d connections" % (hard, needed))
    if soft != resource.RLIM_INFINITY and soft < needed + 100:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def sanitized():
    """True when the program under test is a sanitizer build (slower, and with memory of its own)."""
    build = os.path.basename(os.path.normpath(os.environ.get("QUENDERLIN_BUILD", "")))
    return build.endswith(("-asan", "-tsan"))


def settle(pid, threads_at_most, fds_at_most, timeout=60.0):
    """Waits until the program is back to (at most) the given thread and descriptor counts, and
    returns the counts it settled at; fails with the counts seen if it never gets there."""
    seen = {}

    def back():
        seen["threads"], seen["fds"] = threads(pid), descriptors(pid)
        return seen["threads"] <= threads_at_most and seen["fds"] <= fds_at_most

    try:
        wait_until(back, timeout, "the return to %d threads / %d descriptors" % (threads_at_most, fds_at_most))
    except AssertionError as e:
        raise AssertionError("%s (still %d threads, %d descriptors)" % (e, seen["threads"], seen["fds"]))
    return seen["threads"], seen["fds"]


# Up to four connection threads wait in accept() after a burst, at least one at any time: an idle
# count may include three that a busy server does not have.
SPARE_ACCEPTORS = 3


def idle_counts(prog, phone):
    """Thread and descriptor counts of a server that has served one request and gone idle."""
    assert phone.server_time() > 0
    # A thread that has served a connection waits up to a second for the next one before it ends.
    time.sleep(1.5)
    counts = {}

    def steady():
        now = (threads(prog.proc.pid), descriptors(prog.proc.pid))
        same = counts.get("last") == now
        counts["last"] = now
        return same

    wait_until(steady, 30, "a steady idle state")
    return counts["last"]


class MixedTraffic:
    """One round of each kind of traffic a phone (or a hostile peer) sends, each answer checked
    against what it must be. `check` is a unittest.TestCase; `phone` a paired Phone."""

    BAD_REQUESTS = [
        (b"nonsense\r\n\r\n", 400),
        (b"PUT / HTTP/1.1\r\n\r\n", 501),
        (b"GET / HTTP/2.0\r\n\r\n", 505),
        (b"POST /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400),
        (b"GET / HTTP/1.1\r\n" + b"X-A: 1\r\n" * 101 + b"\r\n", 431),
        (b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\n\r\n", 414),
    ]
    TEXTS = ["hello", "d\u00e9j\u00e0 vu", "\U0001f600 ok", "line\nbreak", ""]
    KEYS = ["enter", "backspace", "tab", "up", "nokey"]

    def __init__(self, check, phone, pairing_code, seed=1, source="127.0.0.1"):
        self.check = check
        self.source = source  # where this phone's discovery queries come from
        self.pairing_code = pairing_code
        self.phone = phone
        self.rng = random.Random(seed)
        self.hostname = socket.gethostname()
        self.first_command_answer = {}  # the same command must always get the same answer
        self.discovery = qp.discover(timeout=2.0, tries=10, source=source)
        self.counts = {}

    def count(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1

    def time(self):
        before = qp.now_ms()
        answer = self.phone.request("GET", "/time")
        self.check.assertEqual(answer.status, 200)
        self.check.assertEqual(list(answer.obj), ["server_ms"])
        self.check.assertGreater(answer.obj["server_ms"], before - 120000)
        self.count("time")

    def status(self):
        answer = self.phone.status()
        self.check.assertEqual((answer.status, answer.signed), (200, True), answer.text)
        self.check.assertEqual(answer.obj["status"], "ok")
        self.check.assertEqual(answer.obj["hostname"], self.hostname)
        self.count("status")

    def command(self):
        if self.rng.random() < 0.5:
            what = ("text", self.rng.choice(self.TEXTS))
            answer = self.phone.type_text(what[1])
        else:
            what = ("key", self.rng.choice(self.KEYS))
            answer = self.phone.key(what[1])
        # Without a display to type into, typing fails and the connection closes without an
        # answer; either way every answer is signed and the same command always gets the same.
        self.check.assertTrue(answer.status is None or answer.signed, "unsigned answer %r" % (answer,))
        got = (answer.status, answer.text)
        self.check.assertEqual(self.first_command_answer.setdefault(what, got), got, what)
        self.count("command")

    def bad_request(self):
        data, status = self.rng.choice(self.BAD_REQUESTS)
        answer = qp.parse_http(qp.http_exchange(HOST, self.phone.port, data))
        self.check.assertEqual(answer.status, status, data[:40])
        self.check.assertIn(b'"error"', answer.body)
        self.count("bad")

    def forged(self):
        answer = self.phone.signed("GET", "/", secret="00" * 32)
        self.check.assertEqual((answer.status, answer.signed), (401, False))
        self.count("forged")

    def pairing_attempt(self):
        wrong = qp.Phone(HOST, self.phone.port)
        code = "%06d" % self.rng.randrange(1000000)
        if code == self.pairing_code:
            return
        try:
            wrong.pair(code)
            self.check.fail("a guessed pairing code was accepted")
        except qp.PairingError as e:
            self.check.assertIn(e.answer.status, (400, 401, 403, 429))
            self.check.assertIn("error", e.answer.obj)
        self.count("pair")

    def discover(self):
        if self.discovery is None:
            return  # no responder in this build: nothing to compare against
        # A phone repeats its query; the responder answers each sender address a few times a
        # second, so each phone asks from an address of its own.
        self.check.assertEqual(qp.discover(timeout=10.0, tries=50, source=self.source), self.discovery)
        self.count("discovery")

    def one_round(self):
        kinds = [self.time, self.status, self.status, self.command, self.bad_request, self.forged,
                 self.pairing_attempt, self.discover]
        self.rng.shuffle(kinds)
        for kind in kinds:
            kind()


def soak(check, prog, phone, pairing_code, seconds, max_rounds, workers=4):
    """Mixed traffic from `workers` phones at once until `seconds` have passed or every worker
    has done `max_rounds` rounds. Every answer is checked as it comes; the first failure ends
    the soak and is raised. Returns the report: rounds, request counts, resident memory (KiB)
    after the first round, at every tenth of the time and at the end, and the idle thread and
    descriptor counts before and after."""
    pid = prog.proc.pid
    idle = idle_counts(prog, phone)
    sources = peer_addresses(workers, subnet=200)
    traffic = [MixedTraffic(check, phone, pairing_code, seed=n, source=sources[n]) for n in range(workers)]
    for t in traffic:
        t.one_round()  # warm-up: the first answers of each kind, the allocator's first pages
    rss_start = resident_kib(pid)
    deadline = time.monotonic() + seconds
    failures = []
    rounds = [1] * workers

    def work(n):
        try:
            while rounds[n] < max_rounds and time.monotonic() < deadline and not failures:
                traffic[n].one_round()
                rounds[n] += 1
        except BaseException as e:  # handed to the caller, which raises it
            failures.append(e)

    samples = []  # resident memory at every tenth of the soak: flat, or still growing at the end?
    stop_sampling = threading.Event()

    def sample():
        while not stop_sampling.wait(seconds / 10.0):
            samples.append(resident_kib(pid))

    threads_ = [threading.Thread(target=work, args=(n,)) for n in range(workers)]
    sampler = threading.Thread(target=sample)
    for t in threads_ + [sampler]:
        t.start()
    for t in threads_:
        t.join()
    stop_sampling.set()
    sampler.join()
    if failures:
        raise failures[0]
    rss_end = resident_kib(pid)
    after = settle(pid, *idle)
    counts = {}
    for t in traffic:
        for kind, n in t.counts.items():
            counts[kind] = counts.get(kind, 0) + n
    return {"rounds": sum(rounds), "requests": counts, "rss_start_kib": rss_start, "rss_end_kib": rss_end,
            "rss_samples_kib": samples, "idle_before": idle, "idle_after": after}


def describe(report):
    growth = report["rss_end_kib"] - report["rss_start_kib"]
    kinds = ", ".join("%s %d" % kv for kv in sorted(report["requests"].items()))
    return ("%d rounds (%s); resident memory %d KiB -> %d KiB (%+d KiB; along the way %s); "
            "idle threads/descriptors %s -> %s"
            % (report["rounds"], kinds, report["rss_start_kib"], report["rss_end_kib"], growth,
               " ".join(str(k) for k in report["rss_samples_kib"]) or "-", report["idle_before"],
               report["idle_after"]))
