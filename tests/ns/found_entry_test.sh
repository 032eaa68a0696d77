#!/bin/bash
# Entry of the multi-call program: usage, applet dispatch, the roads that end
# before the copy to /tmp (information requests, -fix, unrecognised words).
source "$(dirname "$0")/nslib.sh"
ns_setup "$1"
ns_run <<'INNER'
# No argument: the usage text, -1.
run_update
expect_rc 255
expect_out_has "Update v2.01"
expect_out_has "Usage: update PROTOCOL [remote ip/local path/url] FILE [OPTION]"

# The first word names an applet: it runs with the rest of the words.
ns_reset
run_update flashcp -g 0 -l 4 -o 0 /tmp/x /dev/null
expect_err_has "update: can't open '/tmp/x'"
expect_rc 1
run_update flash_eraseall /dev/null
expect_err_has "update: ioctl "
expect_rc 1
# "update" enters the driver again with the words after it.
run_update update
expect_rc 255
expect_out_has "Update v2.01"
run_update update -h
expect_rc 0
expect_out_has "        -help     print help"
expect_absent /tmp/memupdate

# Information requests end at once with 0: no copy, no log.
ns_reset
run_update -h
expect_rc 0
expect_out_has "Update v2.01"
run_update -v
expect_rc 0
expect_out_lacks "Usage: update"
run_update -i
expect_rc 0
expect_out_lacks "Usage: update"
expect_absent /tmp/memupdate
expect_absent /var/log/update.log

# -fix: the NVRAM fix handler's result, nothing copied, nothing logged.
ns_reset
run_update -fix 1
if grep -qF "NvramFix not built" "$ERR"; then
    expect_rc 255
else
    expect_rc 0
fi
expect_absent /tmp/memupdate
expect_absent /var/log/update.log
expect_absent /tmp/psResult

# Unrecognised words (an applet-like word that names no applet, a word that
# begins with "-") go to the package's updater, before any copy or log.
for words in "foo -tftp 127.0.0.1 all" "-flashcp" "-web 127.0.0.1 all"; do
    ns_reset
    run_update $words
    # Without an address the parameter check of that road prints the usage.
    case $words in foo*) expect_out_lacks "Usage: update" ;; esac
    expect_absent /tmp/memupdate
    expect_absent /var/log/update.log
    expect_absent /tmp/psResult
    if grep -qF "RelocateUpdate not built" "$ERR"; then
        expect_rc 255
    fi
done

# A protocol word outside its argument-count window: the usage text, -1.
ns_reset
run_update -tftp 127.0.0.1
expect_absent /tmp/memupdate
expect_absent /var/log/update.log
INNER
