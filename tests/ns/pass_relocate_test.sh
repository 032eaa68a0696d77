#!/bin/bash
# A command line with words that this program does not know goes to the
# package's own updater: the package is fetched and its CRC verified (also
# when forced), the updater extracted to /tmp/busybox and run with the words;
# its exit status is the result. No copy to /tmp/memupdate, no log file.
source "$(dirname "$0")/nslib.sh"
ns_setup "$1"

MKPKG="$NS_DIR/../rig/tools/mkpkg.py"
# The package's updater: records its program path and every argument.
cat > "$NS_STAGE/updater.sh" <<'CHILD'
#!/bin/sh
echo "$0" > /run/ns/child.args
for a in "$@"; do echo "[$a]" >> /run/ns/child.args; done
exit "${PASS_CHILD_RC:-0}"
CHILD
mkdir -p "$NS_STAGE/pkg" "$NS_STAGE/pk g" "$NS_STAGE/bad" "$NS_STAGE/none" "$NS_STAGE/Program.bin.d"
python3 "$MKPKG" -o "$NS_STAGE/pkg/Program.bin" --row kernel=random:3000 \
    --row updater="$NS_STAGE/updater.sh" > /dev/null
cp "$NS_STAGE/pkg/Program.bin" "$NS_STAGE/pk g/Program.bin"
cp "$NS_STAGE/pkg/Program.bin" "$NS_STAGE/Program.bin.d/Program.bin"
python3 "$MKPKG" -o "$NS_STAGE/bad/Program.bin" --row kernel=random:3000 \
    --row updater="$NS_STAGE/updater.sh" --wrong-crc > /dev/null
python3 "$MKPKG" -o "$NS_STAGE/none/Program.bin" --row kernel=random:3000 > /dev/null

ns_run <<'INNER'
# The child's words after its program path, one a line.
expect_child() {
    local want
    want=$(printf '%s\n' "$UPDATER_PATH" "$@")
    [ "$(cat "$NS/child.args" 2>/dev/null)" = "$want" ] ||
        ns_fail "child words: $(tr '\n' ' ' < "$NS/child.args" 2>/dev/null), expected: $*"
}
# What every run of this road leaves alone.
expect_no_run_files() {
    expect_absent /tmp/memupdate
    expect_absent /var/log/update.log
    expect_file_lacks "$NS/calls.log" "pidof"
}
UPDATER_PATH=/tmp/busybox
P=$NS/pkg

# The component word of exactly one component or the "all" set, then the
# unknown words.
run_update -local "$P" all -foo
expect_rc 0
expect_child "[update]" "[-local]" "[$P/]" "[all]" "[-foo]" "[-loop]"
expect_out_has "Launch update cmd (chmod +x /tmp/busybox; /tmp/busybox update -local '$P/' 'all' '-foo' -loop)"
cmp -s /tmp/busybox "$NS/updater.sh" || ns_fail "/tmp/busybox is not the package's updater"
expect_no_run_files
expect_absent /tmp/update_rate.log

# -force and -wait become -f and -w; the unknown words keep their order.
ns_reset
run_update -local "$P" uImage -wait -force -foo -bar
expect_rc 0
expect_child "[update]" "[-local]" "[$P/]" "[uImage]" "[-f]" "[-w]" "[-foo]" "[-bar]" "[-loop]"

# Two components: no component word at all.
ns_reset
run_update -local "$P" uImage program -foo
expect_rc 0
expect_child "[update]" "[-local]" "[$P/]" "[-foo]" "[-loop]"

# Directory and words reach the child as words, never as shell text.
ns_reset
run_update -local "$NS/pk g" all '-x;touch /tmp/hit' '$(touch /tmp/hit2)' "-q'\`touch /tmp/hit3\`"
expect_rc 0
expect_child "[update]" "[-local]" "[$NS/pk g/]" "[all]" "[-x;touch]" "[/tmp/hit]" \
    "[\$(touch]" "[/tmp/hit2)]" "[-q'\`touch]" "[/tmp/hit3\`]" "[-loop]"
expect_absent /tmp/hit
expect_absent /tmp/hit2
expect_absent /tmp/hit3

# A directory whose name holds "Program.bin": the child would open another
# file than the one verified here, so nothing is launched.
ns_reset
rm -f "$NS/child.args"
run_update -local "$NS/Program.bin.d" all -foo
expect_rc 255
expect_out_has "update invalid bin file $NS/Program.bin.d/Program.bin (Program.bin is not its last name)."
expect_absent "$NS/child.args"
expect_no_run_files

# The child's exit status is the result.
for status in 3 252; do
    ns_reset
    PASS_CHILD_RC=$status run_update -local "$P" all -foo
    expect_rc "$status"
    expect_out_has "Launch update cmd (chmod +x /tmp/busybox; /tmp/busybox update -local '$P/' 'all' '-foo' -loop) failed"
    expect_no_run_files
done

# A wrong CRC ends the road with -4 before anything is extracted, forced too.
for force in "" -force; do
    ns_reset
    rm -f "$NS/child.args"
    run_update -local "$NS/bad" all -foo $force
    expect_rc 252
    expect_out_has "update check crc failed."
    expect_absent /tmp/busybox
    expect_absent "$NS/child.args"
    expect_file_has /tmp/update_rate.log "101"
    expect_no_run_files
done

# A package without an updater.
ns_reset
rm -f "$NS/child.args"
run_update -local "$NS/none" all -foo
expect_rc 255
expect_out_has "RelocateUpdate failed."
expect_absent /tmp/busybox
expect_absent "$NS/child.args"
expect_file_has /tmp/update_rate.log "101"
expect_no_run_files

# No package at the path.
ns_reset
run_update -local "$NS/missing" all -foo
expect_rc 255
expect_out_has "update failed! please try again!"
expect_absent /tmp/busybox
expect_no_run_files

# A protocol word with too few arguments: the parser's defaults (tftp
# without an address) stop the road before anything is fetched.
ns_reset
run_update -tftp 127.0.0.1
expect_rc 255
expect_out_has "Usage: update PROTOCOL"
expect_file_lacks "$NS/calls.log" "tftp"
expect_absent /tmp/busybox
expect_no_run_files

# A fetch that fails ends the road with its result; the fetch tool's error
# redirection leaves no log file behind.
ns_reset
run_update -tftp 127.0.0.1 all -foo
expect_rc 255
expect_out_has "Get File failed."
[ "$(grep -c '^tftp ' "$NS/calls.log")" = 3 ] || ns_fail "not three tftp tries"
expect_file_has /tmp/update_rate.log "101"
expect_absent /tmp/busybox
expect_no_run_files

# A malformed address is refused the same way.
ns_reset
run_update -tftp 1.2.3 all -foo
expect_rc 255
expect_out_has "invalid remote address: 1.2.3"
expect_file_lacks "$NS/calls.log" "tftp"
expect_no_run_files
INNER
