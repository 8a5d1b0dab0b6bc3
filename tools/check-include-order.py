#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its own layer.

Layers, lowest first: platform -> core -> entry | upgrader | swap -> exchange -> surveys -> app.
Folders on one layer (entry, upgrader, swap) do not include each other. tests/<folder> follow the
folder they test; tests/support, bench/ and tools/ are not checked. Build folders (build*) and hidden
folders are not read.
"""
import os
import pathlib
import re
import sys

RANK = {"platform": 0, "core": 1, "entry": 2, "upgrader": 2, "swap": 2,
        "exchange": 3, "surveys": 4, "app": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(rel):
    parts = rel.parts
    if parts[0] == "tests" and len(parts) > 1:
        return parts[1] if parts[1] in RANK else None
    return parts[0] if parts[0] in RANK else None


def sources(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith((".", "build")))
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield pathlib.Path(folder, name)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    bad = []
    for path in sources(root):
        rel = path.relative_to(root)
        own = layer_of(rel)
        if own is None:
            continue
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            top = target.split("/", 1)[0]
            if top not in RANK or top == own:
                continue
            if RANK[top] > RANK[own] or RANK[top] == RANK[own]:
                bad.append(f"{rel}: includes {target} ({own} may not include {top})")
    for line in bad:
        print(line)
    if bad:
        print(f"{len(bad)} include(s) against the layer order "
              "platform -> core -> entry/upgrader/swap -> exchange -> surveys -> app", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
