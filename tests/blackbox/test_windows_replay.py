"""The Linux black-box suites of the control server and the responder, replayed against
quenderlin.exe under Wine: the same malformed and hostile requests must get the same answers, and
nothing may crash. Each class reuses its Linux original and only starts the program under Wine."""
import socket
import unittest

import wine_harness
from harness import parse_answer, raw_exchange
from wine_harness import WineTest

import test_attack_discovery
import test_discovery
import test_discovery_interfaces
import test_framing
import test_pairing
import test_signed

import quenderlin_phone as qp


def tearDownModule():
    wine_harness.close_prefix()


class WindowsFraming(test_framing.Framing, WineTest):
    pass


class WindowsStatus(test_signed.Status, WineTest):
    pass


class WindowsCommands(test_signed.Commands, WineTest):
    pass


class WindowsPairing(test_pairing.Pairing, WineTest):
    pass


class WindowsDiscovery(test_discovery.Discovery, WineTest):
    def test_discovery_port_taken(self):
        # As the Linux test, but the responder's one line is awaited rather than expected by the
        # time a first request has its answer: under Wine its thread may start later than that.
        holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        holder.bind(("0.0.0.0", qp.DISCOVERY_PORT))
        try:
            prog, banner = WineTest.console(self)
            status, _, _ = parse_answer(raw_exchange(b"GET /time HTTP/1.0\r\n\r\n", port=prog.port))
            self.assertEqual(status, 200)
            prefix = "  [discovery] could not bind UDP 8767: "
            lines = list(banner)
            while not any(line.startswith(prefix) for line in lines):
                lines.append(prog.read_line(timeout=30))
            self.assertEqual(prog.interrupt(), 0)
            lines += prog.proc.stdout.read().decode("utf-8").splitlines()
            failures = [line for line in lines if line.startswith(prefix)]
            self.assertEqual(len(failures), 1, lines)
            self.assertGreater(len(failures[0].rstrip("\r")), len(prefix))
        finally:
            holder.close()

    @unittest.skip("a host name of its own needs a UTS namespace around the wineserver as well")
    def test_host_name_sent_unchanged(self):
        pass

    # Windows lets a port in TIME_WAIT be bound again, so a Linux socket cannot be relied on to
    # hold the port here; test_windows_console holds it with a second instance instead.
    @unittest.skip("the port is held by a second instance in test_windows_console")
    def test_reply_names_the_fallback_port(self):
        pass


class WindowsDiscoveryAttacks(test_attack_discovery.DiscoveryAttacks, WineTest):
    @unittest.skip("a host name of its own needs a UTS namespace around the wineserver as well")
    def test_reply_no_larger_than_the_query_allows(self):
        pass

    @unittest.skip("a Windows handle's inheritance is not what /proc shows of Wine's descriptors")
    def test_discovery_socket_is_close_on_exec(self):
        pass


class WindowsDiscoveryBehindATunnel(test_discovery_interfaces.DiscoveryBehindATunnel, WineTest):
    pass


if __name__ == "__main__":
    wine_harness.main()
