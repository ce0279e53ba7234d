"""Memory under a flood of unauthenticated heads and bodies: every connection sends 98 header
lines of 8 KB and most of a body of the largest size less 64 bytes (256 KiB), then stops. Without a bound a thousand
of them hold about 2 GB; the server holds at most its buffer budget (64 MB) whatever the number
of connections or addresses, one address at most a quarter of it, and a phone on another address
is served while one address floods. The server's resident memory is read from /proc."""
import sys
import time
import unittest

from harness import ProgramTest, phone_for
import stress_harness as sh

HEADER_LINES = 98
HEADER_LINE_BYTES = 8000
BODY_BYTES = 262144 - 64
BUDGET_MB = 64
CONNECTIONS = 1000
PER_ADDRESS = 25
# What the resident memory may grow by beyond the budget: thread stacks, the allocator's slack.
SLACK_MB = 128


def flood_request():
    lines = ["POST /command HTTP/1.1", "Content-Length: %d" % BODY_BYTES]
    for i in range(HEADER_LINES):
        name = "X-Fill-%02d: " % i
        lines.append(name + "a" * (HEADER_LINE_BYTES - len(name)))
    # All of the body but its last bytes: the server waits for them while holding the rest.
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + b"b" * (BODY_BYTES - 16)


class FloodMemory(ProgramTest):
    def growth_bound_mb(self):
        # A sanitizer build keeps freed memory in quarantine and shadows what it holds.
        return (BUDGET_MB + SLACK_MB) * (6 if sh.sanitized() else 1)

    def flood(self, prog, sources, count):
        """Sends the flood from `sources` in turn; returns the sockets and the peak resident
        memory (KiB) seen meanwhile."""
        request = flood_request()
        held, peak = [], sh.resident_kib(prog.proc.pid)
        for i in range(count):
            try:
                s = sh.connect_from(sources[i % len(sources)], prog.port)
            except OSError:
                continue
            held.append(s)
            try:
                s.sendall(request)
            except OSError:
                pass  # refused (closed at once, or when its bytes would pass the budget)
            if i % 10 == 0:
                peak = max(peak, sh.resident_kib(prog.proc.pid))
        time.sleep(0.5)
        return held, max(peak, sh.resident_kib(prog.proc.pid))

    def test_flood_from_many_addresses_stays_within_the_budget(self):
        sh.raise_descriptor_limit(CONNECTIONS)
        prog, _ = self.console()
        phone = phone_for(prog)
        idle = sh.resident_kib(prog.proc.pid)
        held, peak = self.flood(prog, sh.peer_addresses(CONNECTIONS // PER_ADDRESS), CONNECTIONS)
        try:
            growth_mb = (peak - idle) / 1024.0
            print("flood of %d connections (%.0f MB offered, %d connected) from %d addresses: resident "
                  "%.1f MB idle, %.1f MB at the peak"
                  % (CONNECTIONS, CONNECTIONS * len(flood_request()) / 1048576.0, len(held),
                     CONNECTIONS // PER_ADDRESS, idle / 1024.0, peak / 1024.0), file=sys.stderr)
            self.assertLess(growth_mb, self.growth_bound_mb())
        finally:
            for s in held:
                s.close()
        # The flood gone, the budget is free again once the server has taken the flood's last
        # connections off its queue (slow under a sanitizer). Each try is short, so that one that
        # waits behind them does not use up the wait.
        phone.timeout = 10.0
        try:
            sh.wait_until(lambda: self.answered(phone), 90 if sh.sanitized() else 30,
                          "an answer to the phone after the flood")
        except AssertionError as e:
            pid, status = prog.proc.pid, prog.proc.poll()
            server = ("ended with %s" % status if status is not None
                      else "%d threads, %d descriptors" % (sh.threads(pid), sh.descriptors(pid)))
            raise AssertionError("%s (last try: %s; the server: %s)" % (e, self.last_failure, server)) from None

    def test_phone_is_served_while_one_address_floods(self):
        prog, _ = self.console()
        phone = phone_for(prog)
        idle = sh.resident_kib(prog.proc.pid)
        held, peak = self.flood(prog, ["127.0.0.2"], 200)
        try:
            for _ in range(10):
                answer = phone.status()
                self.assertEqual((answer.status, answer.signed), (200, True))
            # One address holds at most a quarter of the budget.
            self.assertLess((peak - idle) / 1024.0, self.growth_bound_mb() / 2)
        finally:
            for s in held:
                s.close()

    def answered(self, phone):
        try:
            answer = phone.status()
        except OSError as e:
            self.last_failure = repr(e)
            return False
        self.last_failure = "answered %s" % answer.status
        return answer.status == 200


if __name__ == "__main__":
    unittest.main(verbosity=2)
