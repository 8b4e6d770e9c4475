#!/usr/bin/python3
"""Finds an object of a running program the way a screen reader does, through
the accessibility bus (AT-SPI), and prints the centre of its rectangle on the
screen as "X Y" (exit status 1 when there is none).

    atspi_locate.py PID ROLE NAME [TIMEOUT-SECONDS]

ROLE is an AT-SPI role name ("push button", "dialog", "list item", "*" for
any); NAME is the object's accessible name, matched exactly, or with a
leading "~" any name that holds the rest. Objects that
are not showing on the screen are skipped. The program must run with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the same session bus.
"""
import sys
import time

import pyatspi


def walk(accessible, depth=0):
    if accessible is None or depth > 60:
        return
    yield accessible
    try:
        count = accessible.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = accessible.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find(pid, role, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for node in walk(app):
            try:
                if name.startswith("~"):
                    if name[1:] not in (node.name or ""):
                        continue
                elif node.name != name:
                    continue
                if role != "*" and node.getRoleName() != role:
                    continue
                if not node.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if box.width <= 0 or box.height <= 0:
                    continue
                return box.x + box.width // 2, box.y + box.height // 2
            except Exception:
                continue
    return None


def main():
    pid, role, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    deadline = time.monotonic() + (float(sys.argv[4]) if len(sys.argv) > 4 else 10.0)
    while True:
        place = find(pid, role, name)
        if place:
            print(*place)
            return 0
        if time.monotonic() > deadline:
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
