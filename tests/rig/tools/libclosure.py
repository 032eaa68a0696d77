#!/usr/bin/env python3
"""Shared libraries that ELF programs need, found without running them.

    libclosure.py ELF...        prints "HOST_PATH GUEST_PATH" per library

The program interpreter and every DT_NEEDED library, recursively, resolved
like the dynamic loader does on a Debian x86_64 host (RPATH/RUNPATH, then the
multiarch and default directories).  GUEST_PATH is where the guest's loader
finds it: /lib64/<interpreter> or /lib/x86_64-linux-gnu/<soname>.
Also usable as a module: closure(paths) -> {guest_path: host_path}.
"""
import os
import re
import subprocess
import sys

DEFAULT_DIRS = ["/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64",
                "/lib", "/usr/lib"]


def _readelf(args, path):
    r = subprocess.run(["readelf"] + args + [path], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, check=False)
    return r.stdout.decode(errors="replace")


def dynamic_info(path):
    out = _readelf(["-d", "-W"], path)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
    dirs = []
    for m in re.findall(r"\((?:RPATH|RUNPATH)\)\s+Library (?:rpath|runpath): \[([^\]]+)\]", out):
        for d in m.split(":"):
            dirs.append(d.replace("$ORIGIN", os.path.dirname(os.path.abspath(path))))
    interp = None
    m = re.search(r"\[Requesting program interpreter: ([^\]]+)\]", _readelf(["-l", "-W"], path))
    if m:
        interp = m.group(1)
    return needed, dirs, interp


def closure(paths):
    found = {}
    todo = list(paths)
    seen = set()
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.add(p)
        needed, dirs, interp = dynamic_info(p)
        if interp:
            found["/lib64/" + os.path.basename(interp)] = os.path.realpath(interp)
        for lib in needed:
            for d in dirs + DEFAULT_DIRS:
                cand = os.path.join(d, lib)
                if os.path.exists(cand):
                    real = os.path.realpath(cand)
                    found["/lib/x86_64-linux-gnu/" + lib] = real
                    todo.append(real)
                    break
            else:
                raise SystemExit("libclosure: %s needs %s, not found" % (p, lib))
    return found


def main():
    for guest, host in sorted(closure(sys.argv[1:]).items()):
        print(host, guest)


if __name__ == "__main__":
    main()
