"""Discovery behind a full-tunnel VPN: the reply names the address on which the query arrived,
not the tunnel's that holds the default route. Inside the test's private network namespace a
veth pair stands for the LAN (its far end in a namespace of its own, the phone's) and a TUN
device with the default route stands for the tunnel. Queries go to addresses inside these
namespaces only, never to a broadcast address; nothing is ever read from the TUN device, so
nothing leaves."""
import os
import shutil
import signal
import socket
import subprocess
import sys
import unittest

from harness import HOST, ProgramTest

import quenderlin_phone as qp

LAN_SERVER, LAN_PHONE = "192.168.77.1", "192.168.77.2"
TUNNEL = "10.8.0.2"
WAIT = 20.0

# Run in the phone's namespace: one query to the server's LAN address, the reply on stdout.
ASK = ("import socket, sys\n"
       "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
       "s.settimeout(%r)\n"
       "s.bind((%r, 0))\n"
       "for _ in range(50):\n"
       "    s.sendto(b'QUENDERLIN_DISCOVER', (%r, 8767))\n"
       "    try:\n"
       "        data, sender = s.recvfrom(4096)\n"
       "    except socket.timeout:\n"
       "        continue\n"
       "    print(data.decode('utf-8'), sender[0])\n"
       "    break\n") % (WAIT / 50, LAN_PHONE, LAN_SERVER)


def ip(*args, netns_pid=None):
    cmd = ["ip", *args]
    if netns_pid is not None:
        cmd = ["nsenter", "--net=/proc/%d/ns/net" % netns_pid, *cmd]
    subprocess.run(cmd, check=True, capture_output=True, timeout=30)


@unittest.skipIf(os.geteuid() != 0 or not shutil.which("nsenter"), "needs root and nsenter")
class DiscoveryBehindATunnel(ProgramTest):
    def setUp(self):
        super().setUp()
        # The phone's namespace, held open by a process that waits for its end.
        self.phone_ns = subprocess.Popen(["unshare", "--net", "sleep", "3600"])
        self.addCleanup(self.end_phone_ns)
        ip("link", "add", "qlan0", "type", "veth", "peer", "name", "qphone0")
        self.addCleanup(ip, "link", "del", "qlan0")
        ip("link", "set", "qphone0", "netns", str(self.phone_ns.pid))
        ip("addr", "add", LAN_SERVER + "/24", "dev", "qlan0")
        ip("link", "set", "qlan0", "up")
        for args in (("link", "set", "lo", "up"), ("addr", "add", LAN_PHONE + "/24", "dev", "qphone0"),
                     ("link", "set", "qphone0", "up")):
            ip(*args, netns_pid=self.phone_ns.pid)
        ip("tuntap", "add", "dev", "qtun0", "mode", "tun")
        self.addCleanup(ip, "link", "del", "qtun0")
        ip("addr", "add", TUNNEL + "/24", "dev", "qtun0")
        ip("link", "set", "qtun0", "up")
        ip("route", "add", "default", "dev", "qtun0")

    def end_phone_ns(self):
        self.phone_ns.send_signal(signal.SIGTERM)
        self.phone_ns.wait(timeout=10)

    def ask_from_the_phone(self):
        out = subprocess.run(["nsenter", "--net=/proc/%d/ns/net" % self.phone_ns.pid, sys.executable, "-c", ASK],
                             capture_output=True, text=True, timeout=WAIT + 10)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout, "no reply in the phone's namespace")
        reply, sender = out.stdout.split()
        return qp.parse_discovery_reply(reply.encode()), sender

    def test_reply_names_the_address_the_query_arrived_on(self):
        prog, banner = self.console()
        # get_local_ip follows the default route: the banner names the tunnel.
        self.assertIn("http://%s:%d" % (TUNNEL, prog.port), [line.strip() for line in banner])
        (ip_field, port, _), sender = self.ask_from_the_phone()
        self.assertEqual((ip_field, port), (LAN_SERVER, prog.port))
        self.assertEqual(sender, LAN_SERVER)
        # On this machine: loopback for a query to loopback, the tunnel's address for one to it.
        for target in (HOST, TUNNEL):
            with self.subTest(target=target), qp.discovery_socket(WAIT) as s:
                s.sendto(qp.DISCOVERY_MAGIC.encode(), (target, qp.DISCOVERY_PORT))
                self.assertEqual(qp.parse_discovery_reply(s.recvfrom(4096)[0])[:2], (target, prog.port))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
