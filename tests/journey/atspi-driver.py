#!/usr/bin/env python3
"""Drives the application the way assistive technology does, through its accessibility tree on the
AT-SPI bus. Started with the application's process id; reads one JSON command a line on standard
input and answers each with one JSON line:

  {"cmd": "dump"}                                  every showing node: role, name, description, text
  {"cmd": "press", "name": N, "role": R}           clicks the first showing, enabled node so named;
                                                   "with": "Control" holds that modifier around the click
  {"cmd": "doubleclick", "name": N, "role": R}     double-clicks it, both clicks well inside the
                                                   desktop's double-click interval
  {"cmd": "settext", "name": N, "role": R, "text": T}   replaces an editable text's contents
  {"cmd": "type", "name": N, "role": R, "text": T}      clicks the node, then types the text on the keyboard
  {"cmd": "activate"}                              gives the application's window the keyboard
  {"cmd": "resize", "width": W, "height": H}       resizes the application's window, as a window manager does
  {"cmd": "extents", "name": N, "role": R}         where the first showing node so named lies on the screen, and
                                                   its window: {"node": [x, y, w, h], "window": [x, y, w, h]};
                                                   the node may be disabled
  {"cmd": "key", "key": K}                         presses and releases one key on the keyboard, where the
                                                   focus is: "Tab", "Shift+Tab", "Down", "Return", "space", …

A name of null matches any name; a name ending in "…" matches the names that start with the rest.
role is the AT-SPI role name ("push button", "text", …) or null; "in" names a dialog to search
within (the file dialogs repeat the names of the buttons that opened them).
"""
import ctypes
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


# The X keysyms of the keys the tests press, and the modifier masks they may hold.
KEYSYMS = {"Tab": 0xFF09, "Return": 0xFF0D, "Escape": 0xFF1B, "space": 0x20, "Home": 0xFF50, "End": 0xFF57,
           "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54}
MODIFIERS = {"Shift": 1 << 0, "Control": 1 << 2}


def holding(modifiers, event):
    """Sends the event with the modifiers held (locked) around it; false for an unknown modifier."""
    if any(name not in MODIFIERS for name in modifiers):
        return False
    mask = sum(MODIFIERS[name] for name in modifiers)
    if mask:
        Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.LOCKMODIFIERS)
    try:
        return event()
    finally:
        if mask:
            Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.UNLOCKMODIFIERS)


def press(node, clicks="b1c", modifiers=()):
    """A click of the primary button at the middle of the node, as a user's pointer does it (Qt
    Quick's buttons do not all answer the accessibility press action); "b1d" double-clicks, both
    clicks in one burst through the display's input queue."""
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        return False
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    return holding(modifiers, lambda: Atspi.generate_mouse_event(x, y, clicks))


def press_key(spec):
    """One key pressed and released through the display's input queue, as a user's keyboard sends
    it, with its modifiers held around it: it goes wherever the window's focus is."""
    *modifiers, key = spec.split("+")
    if key not in KEYSYMS:
        return False
    return holding(modifiers, lambda: Atspi.generate_keyboard_event(KEYSYMS[key], None, Atspi.KeySynthType.SYM))


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def x11_library():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                       ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def largest_window(x11, display, pid):
    """The largest viewable window of the application: its main window."""
    pid_atom = x11.XInternAtom(display, b"_NET_WM_PID", False)
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return None
    windows = [children[index] for index in range(count.value)]
    if children:
        x11.XFree(children)
    chosen, largest = None, 0
    for window in windows:
        attributes = XWindowAttributes()
        if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
            continue
        # Viewable, and not a tooltip or other window that bypasses the window manager.
        if attributes.map_state != 2 or attributes.override_redirect:
            continue
        kind, size_format, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        value = ctypes.c_void_p()
        if x11.XGetWindowProperty(display, window, pid_atom, 0, 1, False, 6, ctypes.byref(kind), ctypes.byref(size_format),
                                  ctypes.byref(items), ctypes.byref(after), ctypes.byref(value)) != 0:
            continue
        owner = ctypes.cast(value, ctypes.POINTER(ctypes.c_ulong))[0] if items.value == 1 else None
        if value:
            x11.XFree(value)
        area = attributes.width * attributes.height
        if owner == pid and area > largest:
            chosen, largest = window, area
    return chosen


def on_main_window(pid, action):
    """Runs action(x11, display, window) on the application's main window; false when it has none."""
    x11 = x11_library()
    display = x11.XOpenDisplay(None)
    if not display:
        return False
    try:
        window = largest_window(x11, display, pid)
        if window is None:
            return False
        action(x11, display, window)
        x11.XSync(display, False)
        return True
    finally:
        x11.XCloseDisplay(display)


def activate(pid):
    """Gives the keyboard to the largest window the application shows, as a window manager does
    when a window above it goes: the test's display runs none, so when a file dialog closes the
    keyboard goes nowhere."""
    # RevertToParent, CurrentTime
    return on_main_window(pid, lambda x11, display, window: x11.XSetInputFocus(display, window, 2, 0))


def resize(pid, width, height):
    """Resizes the main window, as a window manager does when the user drags its corner."""
    return on_main_window(pid, lambda x11, display, window: x11.XResizeWindow(display, window, width, height))


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [box.x, box.y, box.width, box.height]


def window_of(node):
    """The top-level window that holds the node: its ancestor right under the application."""
    while node.parent is not None and node.parent.getRoleName() != "application":
        node = node.parent
    return node


def handle(app, command):
    cmd = command["cmd"]
    if cmd == "activate":
        return {"ok": bool(activate(app.get_process_id()))}
    if cmd == "key":
        return {"ok": bool(press_key(command["key"]))}
    if cmd == "resize":
        return {"ok": bool(resize(app.get_process_id(), int(command["width"]), int(command["height"])))}
    if cmd == "dump":
        return {"ok": True, "nodes": [describe(node, info) for node, info in walk(app)]}
    scope = app
    if command.get("in"):
        scope = find(app, command["in"], "dialog")
        if scope is None:
            return {"ok": False, "error": "no such dialog"}
    node = find(scope, command.get("name"), command.get("role"), enabled=cmd != "extents")
    if node is None:
        return {"ok": False, "error": "not found"}
    if cmd == "extents":
        return {"ok": True, "node": extents(node), "window": extents(window_of(node))}
    if cmd == "press":
        return {"ok": bool(press(node, modifiers=[command["with"]] if command.get("with") else []))}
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
