#!/usr/bin/python3
# Reads the accessible tree of one running program through AT-SPI, as a screen reader does, and
# prints one line per node: the path of roles down to it, its role, its name and its
# description, separated by tabs (tabs and line breaks inside a text become blanks).
# Usage: read_accessible_tree.py PID [SECONDS]
# Waits up to SECONDS (default 20) for the program to appear on the accessibility bus; exits 2
# when it does not.
import sys
import time

import pyatspi


def clean(text):
    return " ".join((text or "").split())


def find_application(pid, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        time.sleep(0.2)
    return None


def walk(node, path, out, depth=0):
    if node is None or depth > 60:
        return
    try:
        role = node.getRoleName()
        name = clean(node.name)
        description = clean(node.description)
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
    except Exception:
        return
    here = path + [role]
    out.write("\t".join(["/".join(here), role, name, description,
                         "showing" if showing else "hidden"]) + "\n")
    try:
        count = node.childCount
    except Exception:
        return
    # Tables and lists: their cells are read as the rows' texts; a large list is read in part.
    for i in range(min(count, 400)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        walk(child, here, out, depth + 1)


def main():
    pid = int(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    app = find_application(pid, seconds)
    if app is None:
        sys.stderr.write("no application with process %d on the accessibility bus\n" % pid)
        return 2
    walk(app, [], sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
