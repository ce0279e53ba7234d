#!/usr/bin/python3
"""Checks a Quenderlin set-up without the phone: discover, pair, status, type, key.

    phone.py discover
    phone.py pair 123456
    phone.py status
    phone.py type "hello world"
    phone.py key enter

The secret that pairing hands over is kept in --state (default ~/.quenderlin-phone.json, mode
0600) together with the port it was paired on."""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quenderlin_phone as qp  # noqa: E402

DEFAULT_STATE = os.path.join(os.path.expanduser("~"), ".quenderlin-phone.json")


def load_state(path):
    try:
        with open(path, encoding="utf-8") as f:
            state = json.load(f)
        return state if isinstance(state, dict) else {}
    except (OSError, ValueError):
        return {}


def save_state(path, state):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(state, f)
    os.chmod(path, 0o600)


def show(answer):
    if answer.status is None:
        print("no answer (the server closed the connection)")
        return 1
    form = "signed, encrypted" if answer.signed else "clear"
    print("%d (%s) %s" % (answer.status, form, answer.text))
    return 0 if answer.status == 200 else 1


def main(argv=None):
    ap = argparse.ArgumentParser(description="Phone simulator for the Quenderlin desktop server.")
    ap.add_argument("--host", default="127.0.0.1", help="server address (default 127.0.0.1)")
    ap.add_argument("--port", type=int, default=None,
                    help="server port (default: the port paired on, else %d)" % qp.DEFAULT_PORT)
    ap.add_argument("--state", default=DEFAULT_STATE,
                    help="file that keeps the secret (default %s)" % DEFAULT_STATE)
    sub = ap.add_subparsers(dest="command", required=True)
    sub.add_parser("discover", help="ask the discovery responder at 127.0.0.1:%d" % qp.DISCOVERY_PORT)
    p = sub.add_parser("pair", help="pair with the six-digit code that the computer shows")
    p.add_argument("code")
    sub.add_parser("status", help="signed status: host name and focused window")
    p = sub.add_parser("type", help="type a phrase into the focused window")
    p.add_argument("text")
    p = sub.add_parser("key", help="press a named key (enter, backspace, tab, escape, delete, "
                                   "up, down, left, right, home, end)")
    p.add_argument("name")
    args = ap.parse_args(argv)

    state = load_state(args.state)
    port = args.port if args.port is not None else state.get("port", qp.DEFAULT_PORT)

    try:
        if args.command == "discover":
            reply = qp.discover(timeout=3.0, tries=3)
            if reply is None:
                print("no reply from 127.0.0.1:%d" % qp.DISCOVERY_PORT)
                return 1
            ip, port, hostname, _ = reply
            print("found %s at %s:%d" % (hostname, ip, port))
            return 0

        phone = qp.Phone(args.host, port, secret=state.get("secret"))
        if args.command == "pair":
            try:
                phone.pair(args.code)
            except qp.PairingError as e:
                return show(e.answer)
            save_state(args.state, {"secret": phone.secret, "host": args.host, "port": port,
                                    "hostname": phone.hostname})
            print("paired with %s; secret kept in %s" % (phone.hostname, args.state))
            return 0

        if phone.secret is None:
            print("not paired: run 'phone.py pair CODE' first", file=sys.stderr)
            return 1
        phone.sync_clock()
        if args.command == "status":
            return show(phone.status())
        if args.command == "type":
            return show(phone.type_text(args.text))
        return show(phone.key(args.name))
    except qp.SignatureError:
        print("the answer's signature does not match: this is not the computer you paired with",
              file=sys.stderr)
        return 1
    except (OSError, qp.ProtocolError) as e:
        print("error: %s" % e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
