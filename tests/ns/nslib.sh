# Shared helper of the namespace tests. The program signals process 1, runs
# killall and reboot and writes under /tmp and /var, so it runs only inside its
# own mount, PID and network namespaces, with fresh tmpfs over /tmp, /var, /run
# (and /program when present) and fake device tools first on PATH.
#
#   source "$(dirname "$0")/nslib.sh"
#   ns_setup "$1"             # the built program; exits 77 where namespaces are unavailable
#   ns_run <<'INNER'          # the script runs inside, as process 1 of its namespace
#   run_update -h; expect_rc 0; expect_out_has "Update v2.01"
#   INNER
#
# Inside: $UPDATE is the program, run_update runs it (stdout in $OUT, stderr in
# $ERR, status in $RC), $NS/calls.log lists the calls of the fake tools, and the
# fake pidof prints the content of $NS/pidof.out (nothing when it is empty).
# The SIGTERMs of the reboot sequence reach the script as process 1 and are
# counted (run_update_counted waits so that each arrives; expect_terms 3).

NS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

ns_setup() {
    local prog=$1
    if [ ! -x "$prog" ]; then
        echo "no program at '$prog'" >&2
        exit 1
    fi
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount --pid --fork --mount-proc --net true 2>/dev/null; then
        echo "SKIP: cannot create mount, PID and network namespaces" >&2
        exit 77
    fi
    NS_STAGE=$(mktemp -d /tmp/nsupd.XXXXXX)
    trap 'rm -rf "$NS_STAGE"' EXIT
    mkdir -p "$NS_STAGE/bin" "$NS_STAGE/fake"
    cp "$prog" "$NS_STAGE/bin/update"
    cp "$NS_DIR/ns_inner.sh" "$NS_STAGE/ns_inner.sh"

    # Fake device tools: each records its call and touches nothing; tftp and
    # ftpget fetch nothing.
    local tool
    for tool in killall reboot; do
        printf '#!/bin/sh\necho "%s $*" >> /run/ns/calls.log\nexit 0\n' "$tool" > "$NS_STAGE/fake/$tool"
    done
    for tool in tftp ftpget; do
        printf '#!/bin/sh\necho "%s $*" >> /run/ns/calls.log\nexit 1\n' "$tool" > "$NS_STAGE/fake/$tool"
    done
    # pidof also records the programs of its caller and the caller's parents.
    cat > "$NS_STAGE/fake/pidof" <<'PIDOF'
#!/bin/sh
echo "pidof $*" >> /run/ns/calls.log
p=$PPID
for i in 1 2 3; do
    [ -r "/proc/$p/stat" ] || break
    echo "caller $(readlink "/proc/$p/exe")" >> /run/ns/calls.log
    p=$(sed 's/.*) [A-Za-z] \([0-9]*\) .*/\1/' "/proc/$p/stat")
done
if [ -s /run/ns/pidof.out ]; then
    cat /run/ns/pidof.out
    exit 0
fi
exit 1
PIDOF
    chmod +x "$NS_STAGE"/fake/*
    : > "$NS_STAGE/pidof.out"
    : > "$NS_STAGE/calls.log"
}

# Runs the script on standard input inside the namespaces; its status is the result.
ns_run() {
    cat > "$NS_STAGE/inner.sh"
    NS_STAGE="$NS_STAGE" unshare --mount --pid --fork --mount-proc --net bash -c '
        set -e
        mount --make-rprivate /
        mount -t tmpfs -o mode=0755 tmpfs /run
        mkdir /run/ns
        cp -a "$NS_STAGE"/. /run/ns/
        mount -t tmpfs -o mode=1777 tmpfs /tmp
        mount -t tmpfs -o mode=0755 tmpfs /var
        mkdir -p /var/log /var/runtime/log /var/tmp
        if [ -d /program ]; then mount -t tmpfs tmpfs /program; fi
        export NS=/run/ns UPDATE=/run/ns/bin/update PATH=/run/ns/fake:$PATH
        exec bash -c "source /run/ns/ns_inner.sh; source /run/ns/inner.sh; ns_done"
    '
}
