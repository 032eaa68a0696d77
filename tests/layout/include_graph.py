#!/usr/bin/env python3
"""Checks the structure of the program's sources.

Folders stand in layers, each using only those below it: include/, then
common/, flash/ and engine/. A file may include only headers of its own
layer or below, in either form of #include. A source file uses another when it includes that file's
header, directly or through other headers; no source file may use itself
through others, and no header may include itself through others (no
circle). With the three libraries given (common, flash, engine, in that
order), no library may need a symbol that only a library above it defines.
Prints every fault and exits 1 when there is one.

    include_graph.py ROOT [LIBCOMMON LIBFLASH LIBENGINE]
"""
import os
import re
import subprocess
import sys

LAYERS = ["include", "common", "flash", "engine"]
# Both forms: "name" must be a header of the program, <name> counts when it is one.
INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)', re.M)


def find_circles(graph, faults, what):
    state = {}
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for other in graph[node]:
            if state.get(other) == 1:
                circle = path[path.index(other):] + [other]
                faults.append("%s circle: %s" % (what, " -> ".join(circle)))
            elif other not in state:
                visit(other)
        path.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)


def check_sources(root, faults):
    files = {}  # path relative to root -> layer
    for layer, folder in enumerate(LAYERS):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if name.endswith((".h", ".cpp")):
                files[folder + "/" + name] = layer
    headers = {}
    for path in files:
        if path.endswith(".h"):
            name = os.path.basename(path)
            if name in headers:
                faults.append("two headers named %s: %s and %s" % (name, headers[name], path))
            headers[name] = path
    includes = {}
    for path, layer in files.items():
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        includes[path] = []
        for quoted, angled in INCLUDE.findall(text):
            inc = quoted or angled
            if inc not in headers:
                if quoted:
                    faults.append("%s includes %s, which is not a header of the program"
                                  % (path, inc))
                continue
            target = headers[inc]
            includes[path].append(target)
            if files[target] > layer:
                faults.append("%s includes %s from a layer above it" % (path, target))

    find_circles({p: includes[p] for p in files if p.endswith(".h")}, faults, "header")

    def reach(header, seen):
        if header not in seen:
            seen.add(header)
            for inc in includes[header]:
                reach(inc, seen)

    owner = {}
    for path in files:
        if path.endswith(".cpp") and path[:-4] + ".h" in files:
            owner[path[:-4] + ".h"] = path
    uses = {}
    for src in (p for p in files if p.endswith(".cpp")):
        seen = set()
        for inc in includes[src]:
            reach(inc, seen)
        uses[src] = sorted({owner[h] for h in seen if h in owner and owner[h] != src})
    find_circles(uses, faults, "include")


def symbols(lib, defined):
    args = ["nm", "-g", "--defined-only" if defined else "--undefined-only", lib]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line and not line.endswith(":")}


def check_libraries(libs, faults):
    defined = [symbols(lib, True) for lib in libs]
    for i, lib in enumerate(libs):
        below = set().union(*defined[:i + 1])
        for j in range(i + 1, len(libs)):
            for sym in sorted((symbols(lib, False) & defined[j]) - below):
                faults.append("%s needs %s from %s above it"
                              % (os.path.basename(lib), sym, os.path.basename(libs[j])))


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "..", "..")
    faults = []
    check_sources(root, faults)
    if len(argv) == 5:
        check_libraries(argv[2:5], faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
