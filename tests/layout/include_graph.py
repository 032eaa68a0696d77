#!/usr/bin/env python3
"""Checks the include structure of the program's sources.

A source file uses another when it includes that file's header, directly or
through other headers. No source file may use itself through others (no
circle), and each folder uses only those below it: engine/ uses flash/,
common/ and include/; flash/ uses common/ and include/; common/ uses only
include/. Prints every fault and exits 1 when there is one.
"""
import os
import re
import sys

LEVEL = {"include": 0, "common": 0, "flash": 1, "engine": 2}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(root):
    files = {}
    for folder in LEVEL:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if name.endswith((".h", ".cpp")):
                files[name] = folder
    faults = []
    includes = {}
    for name, folder in files.items():
        with open(os.path.join(root, folder, name), encoding="utf-8") as f:
            text = f.read()
        includes[name] = [inc for inc in INCLUDE.findall(text)]
        for inc in includes[name]:
            if inc not in files:
                faults.append("%s/%s includes %s, which is not a header of the program"
                              % (folder, name, inc))
            elif LEVEL[files[inc]] > LEVEL[folder]:
                faults.append("%s/%s includes %s/%s from a folder above it"
                              % (folder, name, files[inc], inc))

    def reach(header, seen):
        """Headers reachable from a header, itself included."""
        if header in seen or header not in files:
            return
        seen.add(header)
        for inc in includes[header]:
            reach(inc, seen)

    sources = [n for n in files if n.endswith(".cpp")]
    owner = {}
    for src in sources:
        header = src[:-4] + ".h"
        if header in files:
            owner[header] = src
    uses = {}
    for src in sources:
        seen = set()
        for inc in includes[src]:
            reach(inc, seen)
        uses[src] = sorted({owner[h] for h in seen if h in owner and owner[h] != src})

    # Depth-first search for a circle among the sources.
    state = {}
    path = []

    def visit(src):
        state[src] = 1
        path.append(src)
        for other in uses[src]:
            if state.get(other) == 1:
                circle = path[path.index(other):] + [other]
                faults.append("include circle: " + " -> ".join(circle))
            elif other not in state:
                visit(other)
        path.pop()
        state[src] = 2

    for src in sorted(sources):
        if src not in state:
            visit(src)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else
                  os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")))
