"""The Linux black-box suites of the control server and the responder, replayed against
quenderlin.exe under Wine: the same malformed and hostile requests must get the same answers, and
nothing may crash. Each class reuses its Linux original and only starts the program under Wine."""
import unittest

import wine_harness
from wine_harness import WineTest

import test_discovery
import test_framing
import test_pairing
import test_signed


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
    @unittest.skip("a host name of its own needs a UTS namespace around the wineserver as well")
    def test_host_name_sent_unchanged(self):
        pass

    # Windows lets a port in TIME_WAIT be bound again, so a Linux socket cannot be relied on to
    # hold the port here; test_windows_console holds it with a second instance instead.
    @unittest.skip("the port is held by a second instance in test_windows_console")
    def test_reply_names_the_fallback_port(self):
        pass


if __name__ == "__main__":
    wine_harness.main()
