#!/usr/bin/env python3
"""Drives the application the way assistive technology does, through its accessibility tree on the
AT-SPI bus. Started with the application's process id; reads one JSON command a line on standard
input and answers each with one JSON line:

  {"cmd": "dump"}                                  every showing node: role, name, description, text
  {"cmd": "press", "name": N, "role": R}           clicks the first showing, enabled node so named
  {"cmd": "doubleclick", "name": N, "role": R}     double-clicks it, both clicks well inside the
                                                   desktop's double-click interval
  {"cmd": "settext", "name": N, "role": R, "text": T}   replaces an editable text's contents
  {"cmd": "type", "name": N, "role": R, "text": T}      clicks the node, then types the text on the keyboard

A name of null matches any name; a name ending in "…" matches the names that start with the rest.
role is the AT-SPI role name ("push button", "text", …) or null; "in" names a dialog to search
within (the file dialogs repeat the names of the buttons that opened them).
"""
import json
import sys

import pyatspi
from gi.repository import Atspi


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away while being listed
            continue
    return None


def states_of(node):
    states = node.getState()
    return {
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "enabled": states.contains(pyatspi.STATE_ENABLED),
        "checked": states.contains(pyatspi.STATE_CHECKED),
        "focused": states.contains(pyatspi.STATE_FOCUSED),
    }


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return None
    except Exception:
        return None


def walk(node, depth=0):
    """Showing nodes, depth first; hidden subtrees are skipped. The tree is read afresh each time."""
    if node is None or depth > 60:
        return
    if depth == 0:
        node.clear_cache()
    try:
        info = states_of(node)
    except Exception:
        return
    if depth > 1 and not info["showing"]:
        return
    yield node, info
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def describe(node, info):
    return {
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "text": text_of(node),
        **info,
    }


def name_matches(actual, name):
    if name is None:
        return True
    if name.endswith("…"):
        return actual.startswith(name[:-1])
    return actual == name


def matches(node, info, name, role):
    if not name_matches(node.name or "", name):
        return False
    if role is not None and node.getRoleName() != role:
        return False
    return True


def find(app, name, role, enabled=True):
    for node, info in walk(app):
        if matches(node, info, name, role) and (info["enabled"] or not enabled):
            return node
    return None


def press(node, clicks="b1c"):
    """A click of the primary button at the middle of the node, as a user's pointer does it (Qt
    Quick's buttons do not all answer the accessibility press action); "b1d" double-clicks, both
    clicks in one burst through the display's input queue."""
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        return False
    return Atspi.generate_mouse_event(extents.x + extents.width // 2, extents.y + extents.height // 2, clicks)


def handle(app, command):
    cmd = command["cmd"]
    if cmd == "dump":
        return {"ok": True, "nodes": [describe(node, info) for node, info in walk(app)]}
    scope = app
    if command.get("in"):
        scope = find(app, command["in"], "dialog")
        if scope is None:
            return {"ok": False, "error": "no such dialog"}
    node = find(scope, command.get("name"), command.get("role"))
    if node is None:
        return {"ok": False, "error": "not found"}
    if cmd == "press":
        return {"ok": bool(press(node))}
    if cmd == "doubleclick":
        return {"ok": bool(press(node, "b1d"))}
    if cmd == "settext":
        return {"ok": bool(node.queryEditableText().setTextContents(command["text"]))}
    if cmd == "type":
        # Qt Quick's text fields offer no editable-text interface: the user's keyboard it is. The
        # click and the keys go through the display's one input queue, so the keys reach the field
        # the click focused.
        if not press(node):
            return {"ok": False, "error": "not pressable"}
        return {"ok": bool(Atspi.generate_keyboard_event(0, command["text"], Atspi.KeySynthType.STRING))}
    return {"ok": False, "error": "unknown command"}


def main():
    pid = int(sys.argv[1])
    app = None
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            if app is None:
                app = find_application(pid)
            if app is None:
                answer = {"ok": False, "error": "application not on the accessibility bus"}
            else:
                answer = handle(app, json.loads(line))
        except Exception as error:  # reported to the test, which decides
            answer = {"ok": False, "error": repr(error)}
            app = None
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
