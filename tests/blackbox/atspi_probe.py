"""Reads and works the program's accessible tree as a screen reader would, through at-spi2-core
(pyatspi). Run with the test's session bus in DBUS_SESSION_BUS_ADDRESS; prints one JSON value.

    atspi_probe.py tree                          the nodes of the program's tree, depth first
    atspi_probe.py act ROLE NAME ACTION          does the action of the first such node
    atspi_probe.py act-watch ROLE NAME ACTION    the same, then the names that changed within 5 s
    atspi_probe.py read-for SECONDS              reads the whole tree again and again, whatever fails
"""
import json
import sys
import time

import pyatspi
from gi.repository import GLib

APP = "quenderlin"


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP:
            return app
    return None


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def nodes(root):
    """(node, record) for every node under root, depth first."""
    out = []

    def walk(node, depth):
        states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
        out.append((node, {"depth": depth, "role": node.getRoleName(), "name": node.name,
                           "description": node.description, "states": states, "actions": actions(node)}))
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                walk(child, depth + 1)
    walk(root, 0)
    return out


def find(role, name):
    app = program()
    for node, record in nodes(app) if app else []:
        if record["role"] == role and record["name"] == name:
            return node
    raise SystemExit("no %s named %r" % (role, name))


def do_action(node, name):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            return action.doAction(i)
    raise SystemExit("no action %r" % name)


def watch(node, action_name):
    changed = []

    def on_event(event):
        changed.append(event.source.name if event.source is not None else None)

    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")
    GLib.timeout_add(200, lambda: do_action(node, action_name) and False)
    GLib.timeout_add(5000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    return changed


def read_for(seconds):
    deadline = time.time() + seconds
    reads = 0
    while time.time() < deadline:
        try:
            app = program()
            if app is not None:
                nodes(app)
        except Exception:  # the window (or the program) going away mid-read is what is tested
            pass
        reads += 1
    return reads


def main(args):
    if args[0] == "tree":
        app = program()
        return [record for _, record in nodes(app)] if app else []
    if args[0] == "act":
        return do_action(find(args[1], args[2]), args[3])
    if args[0] == "act-watch":
        return watch(find(args[1], args[2]), args[3])
    if args[0] == "read-for":
        return read_for(float(args[1]))
    raise SystemExit("unknown command %r" % args[0])


if __name__ == "__main__":
    print(json.dumps(main(sys.argv[1:])))
