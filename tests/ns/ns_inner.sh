# Helpers of the scripts that nslib.sh runs inside the namespaces.
OUT=$NS/out
ERR=$NS/err
NS_FAILS=0

# Runs the program with the given arguments; a run that hangs is ended.
run_update() {
    RC=0
    timeout 120 "$UPDATE" "$@" > "$OUT" 2> "$ERR" || RC=$?
    CMDLINE="update $*"
}

# The same with another argument zero.
run_update_as() {
    local name=$1
    shift
    RC=0
    timeout 120 bash -c 'exec -a "$0" "$@"' "$name" "$UPDATE" "$@" > "$OUT" 2> "$ERR" || RC=$?
    CMDLINE="[$name] $*"
}

# Runs another program path (a copy of the program) with the given arguments.
run_program() {
    local prog=$1
    shift
    RC=0
    timeout 120 "$prog" "$@" > "$OUT" 2> "$ERR" || RC=$?
    CMDLINE="$prog $*"
}

ns_fail() {
    echo "FAIL [$CMDLINE]: $*"
    echo "--- stdout"; cat "$OUT"
    echo "--- stderr"; cat "$ERR"
    NS_FAILS=$((NS_FAILS + 1))
}

expect_rc() { [ "$RC" -eq "$1" ] || ns_fail "exit status $RC, expected $1"; }
expect_out_has() { grep -qF -- "$1" "$OUT" || ns_fail "stdout lacks '$1'"; }
expect_out_lacks() { ! grep -qF -- "$1" "$OUT" || ns_fail "stdout has '$1'"; }
expect_err_has() { grep -qF -- "$1" "$ERR" || ns_fail "stderr lacks '$1'"; }
expect_absent() { [ ! -e "$1" ] || ns_fail "$1 exists"; }
expect_present() { [ -e "$1" ] || ns_fail "$1 is missing"; }
expect_file_has() { grep -qF -- "$2" "$1" 2>/dev/null || ns_fail "$1 lacks '$2'"; }
expect_file_lacks() { ! grep -qF -- "$2" "$1" 2>/dev/null || ns_fail "$1 has '$2'"; }

# This shell is process 1 of its namespace: the reboot sequence's SIGTERMs
# come here and are counted.
trap 'echo TERM >> "$NS/term.log"' TERM
terms() { [ -e "$NS/term.log" ] && wc -l < "$NS/term.log" || echo 0; }
# 0: no reboot; 3: the reboot sequence ran.
expect_terms() { [ "$(terms)" -eq "$1" ] || ns_fail "$(terms) SIGTERMs to process 1, expected $1"; }

# run_update, with this shell waiting so that it can count the SIGTERMs
# that come meanwhile (each one interrupts the wait and runs the trap); the
# status comes through a file, whatever the wait returned.
run_update_counted() {
    CMDLINE="update $*"
    rm -f "$NS/rc"
    (
        timeout 120 "$UPDATE" "$@" > "$OUT" 2> "$ERR"
        echo $? > "$NS/rc"
    ) &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        wait "$pid" || true
    done
    RC=$(cat "$NS/rc" 2>/dev/null || echo 999)
}

# Leaves /tmp and /var as a fresh run finds them.
ns_reset() {
    rm -rf /tmp/* /var/log/* "$NS/calls.log" "$NS/term.log"
    : > "$NS/pidof.out"
    : > "$NS/calls.log"
}

ns_done() {
    if [ "$NS_FAILS" -ne 0 ]; then
        echo "$NS_FAILS check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
