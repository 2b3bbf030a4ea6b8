#!/usr/bin/env python3
"""Checks the window's catalogues against its sources: lupdate reads app/ and dialogs/ into a
copy of each catalogue, and the copy must have no entry left to translate (a new text), none
the sources no longer have (obsolete or vanished), and in every translation the same
placeholders (%1, %2 ...) as in its source, and an accelerator (&) where the source has one.

Usage: check_catalogues.py LUPDATE SOURCE_ROOT CATALOGUE...
"""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

PLACEHOLDER = re.compile(r"%(\d+|n)")


def accelerators(text):
    # A single '&' marks the accelerator; "&&" is a literal ampersand.
    return len(re.findall(r"&(?!&)", text.replace("&&", "")))


def problems(catalogue):
    found = []
    for context in ET.parse(catalogue).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            where = f"{catalogue.name}: {name}: {source!r}"
            kind = translation.get("type") if translation is not None else "missing"
            if kind in ("unfinished", "obsolete", "vanished", "missing"):
                found.append(f"{where}: {kind}")
                continue
            forms = [f.text or "" for f in translation.iter("numerusform")] or [
                translation.text or ""
            ]
            for text in forms:
                if not text.strip():
                    found.append(f"{where}: empty translation")
                elif sorted(PLACEHOLDER.findall(text)) != sorted(PLACEHOLDER.findall(source)):
                    found.append(f"{where}: placeholders differ in {text!r}")
                elif accelerators(source) and accelerators(text) != accelerators(source):
                    found.append(f"{where}: accelerator differs in {text!r}")
    return found


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    lupdate, root = sys.argv[1], Path(sys.argv[2])
    catalogues = [Path(p) for p in sys.argv[3:]]
    found = []
    with tempfile.TemporaryDirectory() as scratch:
        copies = []
        for catalogue in catalogues:
            copy = Path(scratch) / catalogue.name
            shutil.copyfile(catalogue, copy)
            copies.append(copy)
        # As scripts/update-translations.sh runs it, but keeping what the sources lost, so that
        # it shows as obsolete or vanished.
        run = subprocess.run(
            [lupdate, "-locations", "none", "-extensions", "cpp,h",
             str(root / "app"), str(root / "dialogs"), "-ts", *map(str, copies)],
            capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr, file=sys.stderr)
            return 1
        # lupdate's warnings (a tr() it cannot read) are faults of the sources.
        found += [line for line in run.stderr.splitlines() if "warning" in line.lower()]
        for copy in copies:
            found += problems(copy)
    for line in found:
        print(line)
    if found:
        print("run scripts/update-translations.sh and translate what it marks", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
