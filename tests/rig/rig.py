#!/usr/bin/env python3
"""Run a suite of rig scenarios in one boot of the rig's VM.

    rig.py SUITE_DIR [--build DIR] [--update BIN] [--only NAME ...] [--results DIR]

SUITE_DIR holds suite.conf (the board profile, sh assignments) and the
scenarios NAME.sh, run in name order in one boot.  A scenario NAME may come
with NAME.host.sh, run on the host before the boot with RIG_FILES (the
directory that the guest sees as /rig/in/files), RIG_TOOLS (tests/rig/tools)
and UPDATE_BIN in its environment.  A scenario whose header holds the line
"# needs: update" is skipped when no program is given.

The program under test: --update, else $UPDATE_BIN, else $RIG_CMAKE_UPDATE_BIN.
Exit status: 0 all ran scenarios passed, 1 a failure, 77 nothing ran.
"""
import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools"))
import libclosure  # noqa: E402

RIG_SRC = os.path.dirname(os.path.abspath(__file__))
SKIP = 77

# keys of suite.conf that the host uses; the rest goes to the guest as is
HOST_KEYS = {"RIG_CMDLINE", "RIG_MEM", "RIG_SMP", "RIG_BOOT_TIMEOUT", "RIG_HOST_BINS",
             "RIG_SECONDS"}


def parse_conf(path):
    """KEY=VALUE assignments in sh syntax (quotes, comments) -> ordered list."""
    items = []
    if not os.path.exists(path):
        return items
    lex = shlex.shlex(open(path).read(), posix=True)
    lex.whitespace_split = True
    lex.commenters = "#"
    for tok in lex:
        m = re.match(r"^([A-Za-z_][A-Za-z0-9_]*)=(.*)$", tok, re.S)
        if not m:
            raise SystemExit("%s: not an assignment: %r" % (path, tok))
        items.append((m.group(1), m.group(2)))
    return items


def scenario_header(path):
    hdr = {}
    with open(path) as f:
        for line in f:
            if not line.startswith("#"):
                break
            m = re.match(r"^#\s*([a-z-]+):\s*(.*?)\s*$", line)
            if m:
                hdr[m.group(1)] = m.group(2)
    return hdr


def write_cpio(out, files):
    """Append a newc archive of {guest_path: host_path} (regular files)."""
    ino = [0x10000]

    def entry(name, mode, data):
        ino[0] += 1
        nm = name.encode() + b"\0"
        hdr = "070701" + "".join("%08X" % v for v in (
            ino[0], mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(nm), 0))
        buf = hdr.encode() + nm
        buf += b"\0" * (-len(buf) % 4)
        buf += data + b"\0" * (-len(data) % 4)
        out.write(buf)

    dirs = set()
    for g in files:
        d = os.path.dirname(g)
        while d not in ("/", ""):
            dirs.add(d)
            d = os.path.dirname(d)
    for d in sorted(dirs):
        entry(d.lstrip("/"), 0o40755, b"")
    for g, h in sorted(files.items()):
        with open(h, "rb") as f:
            entry(g.lstrip("/"), 0o100755, f.read())
    entry("TRAILER!!!", 0, b"")
    out.write(b"\0" * (-out.tell() % 512))


def fail_env(msg):
    print("rig: " + msg, file=sys.stderr)
    if os.environ.get("RIG_REQUIRED") == "1":
        return 1
    return SKIP


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("suite")
    ap.add_argument("--build", default=os.environ.get("RIG_BUILD", os.path.join(RIG_SRC, ".build")))
    ap.add_argument("--update")
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--results")
    ap.add_argument("--verbose", "-v", action="store_true")
    ap.add_argument("--console", action="store_true",
                    help="show the VM's serial console while it runs")
    args = ap.parse_args()

    suite = os.path.abspath(args.suite)
    name = os.path.basename(suite.rstrip("/"))
    build = os.path.abspath(args.build)
    for f in ("vmlinux", "initrd.cpio", "accel"):
        if not os.path.exists(os.path.join(build, f)):
            return fail_env("rig not built in %s (run tests/rig/build.sh)" % build)
    accel = open(os.path.join(build, "accel")).read().strip() or "tcg"

    update = args.update or os.environ.get("UPDATE_BIN") or os.environ.get("RIG_CMAKE_UPDATE_BIN") or ""
    if update and not os.access(update, os.X_OK):
        print("rig: program %s not found or not executable; program scenarios skip" % update)
        update = ""
    update = os.path.abspath(update) if update else ""

    results = os.path.abspath(args.results or os.path.join(build, "results", name))
    shutil.rmtree(results, ignore_errors=True)
    din = os.path.join(results, "in")
    dout = os.path.join(results, "out")
    os.makedirs(os.path.join(din, "scenarios"))
    os.makedirs(os.path.join(din, "files"))
    os.makedirs(dout)

    conf = parse_conf(os.path.join(suite, "suite.conf"))
    # RIG_PROFILE=NAME: profiles/NAME.conf first, the suite's lines after it
    prof = [v for k, v in conf if k == "RIG_PROFILE"]
    if prof:
        pconf = parse_conf(os.path.join(RIG_SRC, "profiles", prof[-1] + ".conf"))
        if not pconf and not os.path.exists(os.path.join(RIG_SRC, "profiles", prof[-1] + ".conf")):
            raise SystemExit("rig: no profile %s" % prof[-1])
        conf = pconf + [(k, v) for k, v in conf if k != "RIG_PROFILE"]
    host = {k: v for k, v in conf if k in HOST_KEYS}

    scen = sorted(f[:-3] for f in os.listdir(suite)
                  if f.endswith(".sh") and not f.endswith(".host.sh"))
    if args.only:
        scen = [s for s in scen if s in args.only]
    run, skipped = [], []
    env = dict(os.environ, RIG_FILES=os.path.join(din, "files"),
               RIG_TOOLS=os.path.join(RIG_SRC, "tools"), UPDATE_BIN=update)
    for s in scen:
        hdr = scenario_header(os.path.join(suite, s + ".sh"))
        if "update" in hdr.get("needs", "").split() and not update:
            skipped.append((s, "no program under test (UPDATE_BIN)"))
            continue
        hook = os.path.join(suite, s + ".host.sh")
        if os.path.exists(hook):
            r = subprocess.run(["bash", hook], env=env, cwd=suite)
            if r.returncode:
                print("rig: %s: host preparation failed (%d)" % (s, r.returncode))
                return 1
        shutil.copy(os.path.join(suite, s + ".sh"), os.path.join(din, "scenarios"))
        run.append(s)
    for s, why in skipped:
        print("SKIP %s/%s: %s" % (name, s, why))
    if not run:
        print("0 passed, 0 failed, %d skipped" % len(skipped))
        return SKIP

    # the program and its host libraries join the initramfs as a second cpio
    # archive: loading them over 9p is slow under emulation
    # RIG_HOST_BINS: host programs for the scenarios, as /rig/bin/<name>
    initrd = os.path.join(build, "initrd.cpio")
    files = {}
    for b in host.get("RIG_HOST_BINS", "").split():
        if not os.access(b, os.X_OK):
            return fail_env("host program %s missing" % b)
        files["/rig/bin/" + os.path.basename(b)] = b
    if update:
        files["/bin/update"] = update
    if files:
        files.update(libclosure.closure(list(files.values())))
        initrd = os.path.join(results, "initrd.cpio")
        with open(initrd, "wb") as out:
            with open(os.path.join(build, "initrd.cpio"), "rb") as base:
                shutil.copyfileobj(base, out)
            write_cpio(out, files)
    timeout_each = 120
    with open(os.path.join(din, "boot.conf"), "w") as f:
        for k, v in conf:
            if k not in HOST_KEYS:
                f.write("%s=%s\n" % (k, shlex.quote(v)))
                if k == "RIG_SCENARIO_TIMEOUT":
                    timeout_each = int(v)
        f.write("RIG_SCENARIOS=%s\n" % shlex.quote(" ".join(run)))

    cmdline = " ".join(w for w in [host.get("RIG_CMDLINE", ""),
                                   "console=ttyS0 quiet panic=-1 cryptomgr.notests pci=noacpi",
                                   os.environ.get("RIG_EXTRA_CMDLINE", "")] if w)
    cpu = "host" if accel == "kvm" else "max"
    qemu = ["qemu-system-x86_64", "-M", "pc", "-accel", accel, "-cpu", cpu,
            "-smp", host.get("RIG_SMP", "2"), "-m", host.get("RIG_MEM", "1024"),
            "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
            "-chardev", "%s,id=con,%s=%s" % (("stdio", "logfile", os.path.join(results, "console.log"))
                                              if args.console else
                                              ("file", "path", os.path.join(results, "console.log"))),
            "-serial", "chardev:con",
            "-kernel", os.path.join(build, "vmlinux"),
            "-initrd", initrd, "-append", cmdline]
    # the host's /usr read-only; the results folder (in/ and out/) is the one
    # place on the host that the guest can write
    for tag, path, ro in (("hostusr", "/usr", True), ("rig", results, False)):
        qemu += ["-fsdev", "local,id=%s,path=%s,security_model=none%s" % (tag, path, ",readonly=on" if ro else ""),
                 "-device", "virtio-9p-pci,fsdev=%s,mount_tag=%s" % (tag, tag)]
    limit = int(host.get("RIG_BOOT_TIMEOUT", 60 + timeout_each * len(run)))
    t0 = time.time()
    try:
        r = subprocess.run(qemu, timeout=limit, stdin=subprocess.DEVNULL,
                           stdout=None if args.console else subprocess.PIPE,
                           stderr=subprocess.STDOUT)
        qout = r.stdout.decode(errors="replace") if r.stdout else ""
    except subprocess.TimeoutExpired:
        qout = "qemu killed after %d s" % limit
    elapsed = time.time() - t0

    npass = nfail = 0
    for s in run:
        sd = os.path.join(dout, s)
        res = open(os.path.join(sd, "results")).read() if os.path.exists(os.path.join(sd, "results")) else ""
        ex = open(os.path.join(sd, "exit")).read().strip() if os.path.exists(os.path.join(sd, "exit")) else "none"
        lines = res.splitlines()
        if any(l.startswith("skip") for l in lines) and not any(l.startswith("not ok") for l in lines):
            print("SKIP %s/%s: %s" % (name, s, [l for l in lines if l.startswith("skip")][0]))
            skipped.append((s, "guest"))
            continue
        bad = ex != "0" or not any(l.startswith("ok") for l in lines) or any(l.startswith("not ok") for l in lines)
        if bad:
            nfail += 1
            print("FAIL %s/%s (exit %s)" % (name, s, ex))
            for l in lines:
                print("    " + l)
            con = os.path.join(sd, "console.log")
            if os.path.exists(con):
                print("    --- console (last 40 lines) ---")
                for l in open(con, errors="replace").read().splitlines()[-40:]:
                    print("    | " + l)
        else:
            npass += 1
            n = sum(1 for l in lines if l.startswith("ok"))
            print("PASS %s/%s (%d checks)" % (name, s, n))
            if args.verbose:
                for l in lines:
                    print("    " + l)
    if not os.path.exists(os.path.join(dout, "boot.done")):
        print("rig: the boot did not finish (%s); console:" % qout.strip()[-200:])
        con = os.path.join(results, "console.log")
        if os.path.exists(con):
            for l in open(con, errors="replace").read().splitlines()[-60:]:
                print("  | " + l)
        if nfail == 0:
            nfail = 1
    print("rig: suite %s, %s, %.1f s, results in %s" % (name, accel, elapsed, results))
    print("%d passed, %d failed, %d skipped" % (npass, nfail, len(skipped)))
    return 1 if nfail else (0 if npass else SKIP)


if __name__ == "__main__":
    sys.exit(main())
