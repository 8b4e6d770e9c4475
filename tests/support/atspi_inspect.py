#!/usr/bin/python3
"""Reads what a screen reader reads of a running program, through the
accessibility bus (AT-SPI); the sibling of atspi_locate.py, which finds where
an object is.

    atspi_inspect.py focused PID ROLE NAME [TIMEOUT-SECONDS]
        exit 0 once the object ROLE NAME is showing and has the "focused"
        state, 1 when it has not by the deadline (10 s unless given)
    atspi_inspect.py keeps-focus PID ROLE NAME SECONDS
        exit 0 when the object ROLE NAME has the "focused" state all the
        SECONDS long (looked at five times a second), 1 as soon as it has not
        (the focus went elsewhere, to an in-place editor say)
    atspi_inspect.py centre-in PID SCOPE-ROLE SCOPE-NAME ROLE NAME
        prints "X Y", the centre of the showing object ROLE NAME inside the
        showing object SCOPE-ROLE SCOPE-NAME (a tree node, not the list
        item of the same name); exit 1 when there is none within 15 s
    atspi_inspect.py children PID ROLE NAME
        prints the role and name (and description, when there is one) of
        each child of the showing object ROLE NAME, one a line, tab-separated
    atspi_inspect.py extents PID ROLE NAME [TIMEOUT-SECONDS]
        prints "X Y WIDTH HEIGHT", the rectangle of the showing object ROLE
        NAME in its window's coordinates (which a Wayland client also
        knows: it is never told where its window is on the screen); exit 1
        when there is none by the deadline (15 s unless given)
    atspi_inspect.py dump PID
        prints every object of the program, indented by depth: role, name,
        description, the text it holds (text=), whether it is not showing
        and whether it has the focus

ROLE and NAME are matched as atspi_locate.py matches them ("*" any role; a
NAME starting with "~" matches any name holding the rest). The program must
run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the same session bus.
"""
import sys
import time

import pyatspi

from atspi_locate import walk


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def matches(node, role, name):
    try:
        if name.startswith("~"):
            if name[1:] not in (node.name or ""):
                return False
        elif node.name != name:
            return False
        return role == "*" or node.getRoleName() == role
    except Exception:
        return False


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def find(pid, role, name):
    app = application(pid)
    if app is None:
        return None
    for node in walk(app):
        if matches(node, role, name) and showing(node):
            return node
    return None


def describe(node):
    parts = [node.getRoleName(), node.name or ""]
    if node.description:
        parts.append(node.description)
    return "\t".join(parts)


def held_text(node):
    """What a text object holds, as a screen reader would read it out."""
    try:
        text = node.queryText()
        return "\ttext=" + text.getText(0, min(text.characterCount, 500)).replace("\n", "\\n")
    except Exception:
        return ""


def focused(pid, role, name, timeout):
    deadline = time.monotonic() + timeout
    while True:
        node = find(pid, role, name)
        try:
            if node is not None and node.getState().contains(pyatspi.STATE_FOCUSED):
                return 0
        except Exception:
            pass
        if time.monotonic() > deadline:
            return 1
        time.sleep(0.2)


def keeps_focus(pid, role, name, seconds):
    deadline = time.monotonic() + seconds
    while True:
        node = find(pid, role, name)
        try:
            if node is None or not node.getState().contains(pyatspi.STATE_FOCUSED):
                return 1
        except Exception:
            return 1
        if time.monotonic() > deadline:
            return 0
        time.sleep(0.2)


def centre_in(pid, scope_role, scope_name, role, name):
    deadline = time.monotonic() + 15
    while True:
        scope = find(pid, scope_role, scope_name)
        for node in walk(scope) if scope is not None else []:
            if node is scope or not matches(node, role, name) or not showing(node):
                continue
            try:
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            except Exception:
                continue
            if box.width > 0 and box.height > 0:
                print(box.x + box.width // 2, box.y + box.height // 2)
                return 0
        if time.monotonic() > deadline:
            return 1
        time.sleep(0.2)


def children(pid, role, name):
    node = find(pid, role, name)
    if node is None:
        deadline = time.monotonic() + 15
        while node is None and time.monotonic() < deadline:
            time.sleep(0.2)
            node = find(pid, role, name)
        if node is None:
            return 1
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            print(describe(child))
    return 0


def extents(pid, role, name, timeout):
    deadline = time.monotonic() + timeout
    while True:
        node = find(pid, role, name)
        if node is not None:
            try:
                box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
                if box.width > 0 and box.height > 0:
                    print(box.x, box.y, box.width, box.height)
                    return 0
            except Exception:
                pass
        if time.monotonic() > deadline:
            return 1
        time.sleep(0.2)


def dump(pid):
    deadline = time.monotonic() + 15
    app = application(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.2)
        app = application(pid)
    if app is None:
        return 1

    def show(node, depth):
        try:
            focus = node.getState().contains(pyatspi.STATE_FOCUSED)
        except Exception:
            focus = False
        print("  " * depth + describe(node) + held_text(node) + ("" if showing(node) else "\t(not showing)")
              + ("\t(focused)" if focus else ""))
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None and depth < 60:
                show(child, depth + 1)

    show(app, 0)
    return 0


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    if command == "focused":
        timeout = float(sys.argv[5]) if len(sys.argv) > 5 else 10.0
        return focused(pid, sys.argv[3], sys.argv[4], timeout)
    if command == "keeps-focus":
        return keeps_focus(pid, sys.argv[3], sys.argv[4], float(sys.argv[5]))
    if command == "centre-in":
        return centre_in(pid, *sys.argv[3:7])
    if command == "children":
        return children(pid, sys.argv[3], sys.argv[4])
    if command == "extents":
        return extents(pid, sys.argv[3], sys.argv[4], float(sys.argv[5]) if len(sys.argv) > 5 else 15.0)
    if command == "dump":
        return dump(pid)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
