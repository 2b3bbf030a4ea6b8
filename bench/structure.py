#!/usr/bin/env python3
"""The shape of the tree in figures, the same way on any checkout.

For every code folder (each folder holding C++ files directly, outside tests/, bench/, fuzz/ and
the build folders; so link/jobs, link/server and any new folder under link/ each get a row):
the longest function, found with Universal Ctags (its end line minus its first line, plus one).
Then the line counts of the window's files (app/*.cpp and app/*.h) and their total, and the
number of lines in app/ that run an event loop of their own (QEventLoop, processEvents,
`.exec(`), leaving out #include lines and comments.

    bench/structure.py [--root DIR] [--list]

--root: the tree to measure (default: the one this script lives in); --list: also print each
event-loop line counted.
"""

import argparse
import json
import os
import re
import subprocess
import sys

CODE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".cxx", ".hh")
# Top-level folders that are not the product's code.
SKIPPED_TOP = {"tests", "bench", "fuzz", "packaging", "scripts", "help"}
EVENT_LOOP = re.compile(r"QEventLoop|processEvents|\.exec\(")


def code_folders(root):
    """Folders (relative to root) that hold C++ files directly, in path order."""
    found = []
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root)
        top = rel.split(os.sep)[0]
        if rel != "." and (top in SKIPPED_TOP or top.startswith("build") or top.startswith(".")):
            dirs[:] = []
            continue
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        if rel != "." and any(f.endswith(CODE_SUFFIXES) for f in files):
            found.append(rel)
    return sorted(found)


def functions(root, folder):
    """(lines, file, name) of every function defined in the folder's own files."""
    path = os.path.join(root, folder)
    files = sorted(f for f in os.listdir(path) if f.endswith(CODE_SUFFIXES))
    if not files:
        return []
    out = subprocess.run(
        ["ctags", "--output-format=json", "--fields=+ne", "--kinds-C++=f", "--language-force=C++",
         "-f", "-"] + [os.path.join(folder, f) for f in files],
        cwd=root, check=True, capture_output=True, text=True).stdout
    result = []
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag" or tag.get("kind") != "function" or "end" not in tag:
            continue
        name = tag["name"]
        if tag.get("scope") and tag.get("scopeKind") in ("class", "struct"):
            name = tag["scope"].split("::")[-1] + "::" + name
        result.append((tag["end"] - tag["line"] + 1, tag["path"], name))
    return result


def line_count(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


def event_loop_lines(root):
    """(file:line, text) of each line in app/ that runs or builds an event loop."""
    app = os.path.join(root, "app")
    if not os.path.isdir(app):
        return []
    hits = []
    for name in sorted(os.listdir(app)):
        if not name.endswith(CODE_SUFFIXES):
            continue
        with open(os.path.join(app, name), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                code = text.strip()
                if code.startswith("//") or code.startswith("#include"):
                    continue
                if EVENT_LOOP.search(code.split("//")[0]):
                    hits.append((f"app/{name}:{number}", code))
    return hits


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    print("Longest function per folder")
    print(f"  {'folder':<16} {'lines':>6}  function")
    for folder in code_folders(root):
        found = functions(root, folder)
        if not found:
            print(f"  {folder:<16} {'-':>6}  (no function)")
            continue
        lines, path, name = max(found, key=lambda f: (f[0], f[1], f[2]))
        print(f"  {folder:<16} {lines:>6}  {path}:{name}")

    print()
    print("The window's files (app/*.cpp, app/*.h)")
    app = os.path.join(root, "app")
    total = 0
    if os.path.isdir(app):
        for name in sorted(os.listdir(app)):
            if name.endswith((".cpp", ".h")):
                count = line_count(os.path.join(app, name))
                total += count
                print(f"  {name:<28} {count:>6}")
    print(f"  {'total':<28} {total:>6}")

    print()
    hits = event_loop_lines(root)
    loops = sum(1 for _, text in hits if re.search(r"QEventLoop|processEvents", text))
    print(f"Event-loop lines in app/ (QEventLoop, processEvents, .exec( ; no includes, no comments): "
          f"{len(hits)} (QEventLoop or processEvents: {loops}, other .exec(: {len(hits) - loops})")
    if args.list:
        for where, text in hits:
            print(f"  {where}: {text}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
