# Helpers for the rig's guest side: flash layout (used by boot.sh) and the
# functions that scenarios use to act and to assert.  Sourced by busybox sh.

RIG_BIN=/rig/bin/rigbox
rigbox() { /rig/bin/rigbox "$@"; }
RIG_STATE=/rig/state
RIG_FILES=/rig/in/files
UPDATE=/bin/update

# name:offset:size of each partition added to the NAND chip (/dev/mtd0), in
# this order: /dev/mtd1 .. /dev/mtd11 are rows 1-11 of the board's partition
# table, /dev/mtd12 .. /dev/mtd15 its rows 12-14 and 17, which fill the gaps
# between them.
RIG_PARTS_TABLE7="uboot:0x0:0xc0000 env:0xc0000:0x80000 config:0x2c0000:0xa00000
kernel:0xcc0000:0x800000 program:0x14c0000:0x55e0000 ActiveX:0x6ac0000:0x800000
backenv:0x72c0000:0x80000 custom:0x7340000:0x100000 uboot_slave:0x7440000:0x80000
kernel_slave:0x74c0000:0x300000 program_slave:0x77c0000:0x840000
bootlogo_zh.gz:0x140000:0x80000 bootlogo_en.gz:0x1c0000:0x80000
bootlogo_non.gz:0x240000:0x80000 erasecnt:0x6aa0000:0x20000"
RIG_NAND_BLOCK=131072

# ---- flash layout ----------------------------------------------------------

# offset of a partition of RIG_PARTS by name
rig_part_offset() {
	for p in $RIG_PARTS; do
		case $p in "$1":*) p=${p#*:}; echo $((${p%%:*})); return 0 ;; esac
	done
	return 1
}

# RIG_NAND_BAD entries "PART:BLOCK" (block within the partition) or "BLOCK"
# (block of the chip) -> comma-separated chip block numbers
rig_bad_chip_blocks() {
	out=""
	for b in $RIG_NAND_BAD; do
		case $b in
		*:*) o=$(rig_part_offset "${b%:*}") || { echo "unknown partition in $b" >&2; continue; }
		     n=$((o / RIG_NAND_BLOCK + ${b##*:})) ;;
		*) n=$((b)) ;;
		esac
		out="${out:+$out,}$n"
	done
	echo "$out"
}

rig_wait_dev() {
	i=0
	while [ ! -e "$1" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
	[ -e "$1" ]
}

rig_flash_load() {
	if [ "$RIG_NAND" = 1 ]; then
		bb=$(rig_bad_chip_blocks)
		insmod /rig/modules/nandsim.ko id_bytes=0x20,0xa1,0x00,0x15 \
			${bb:+badblocks=$bb} $RIG_NANDSIM_ARGS || echo "insmod nandsim failed"
		rig_wait_dev /dev/mtd0 || echo "no /dev/mtd0"
		pl=""
		for p in $RIG_PARTS; do
			n=${p%%:*}; r=${p#*:}
			pl="${pl:+$pl,}$n@${r%%:*}+${r#*:}"
		done
		if [ -n "$pl" ]; then
			insmod /rig/modules/rig_parts.ko "parts=$pl" || echo "cannot add partitions $pl"
			rmmod rig_parts
		fi
	fi
	[ "$RIG_NOR" = 1 ] && { insmod /rig/modules/rig_nor.ko $RIG_NOR_ARGS || echo "insmod rig_nor failed"; }
	[ "$RIG_FAULTY" = 1 ] && { insmod /rig/modules/rig_faulty.ko $RIG_FAULTY_ARGS || echo "insmod rig_faulty failed"; }
	n=$(($(grep -c '^mtd' /proc/mtd) - 1))
	[ $n -ge 0 ] && rig_wait_dev /dev/mtd$n
	cat /proc/mtd
}

rig_flash_unload() {
	for m in rig_faulty rig_nor nandsim; do
		grep -q "^$m " /proc/modules && rmmod $m
	done
	return 0
}

# /dev/mtdN of the MTD device named $1 in /proc/mtd
mtd_by_name() {
	d=$(grep "\"$1\"\$" /proc/mtd | head -n1 | cut -d: -f1)
	[ -n "$d" ] && echo "/dev/$d"
}

# ---- results ---------------------------------------------------------------

RIG_NCHECK=0
rig_result() { echo "$*" >> "$RIG_OUT/results"; echo "$*"; }
rig_ok() { RIG_NCHECK=$((RIG_NCHECK + 1)); rig_result "ok $RIG_NCHECK - $*"; }
rig_fail() {
	RIG_NCHECK=$((RIG_NCHECK + 1))
	rig_result "not ok $RIG_NCHECK - $1"
	shift
	for l in "$@"; do printf '%s\n' "$l" | sed 's/^/# /' | tee -a "$RIG_OUT/results"; done
}
# the whole scenario is skipped
rig_skip() { rig_result "skip - $*"; exit 0; }
rig_need_update() { [ -x "$UPDATE" ] || rig_skip "no program under test (UPDATE_BIN)"; }

# check DESC CMD [ARGS...]: passes when the command succeeds
check() {
	d=$1; shift
	if o=$("$@" 2>&1); then rig_ok "$d"; else rig_fail "$d" "command: $*" "$o"; fi
}
# check_not DESC CMD [ARGS...]: passes when the command fails
check_not() {
	d=$1; shift
	if o=$("$@" 2>&1); then rig_fail "$d" "command succeeded: $*" "$o"; else rig_ok "$d"; fi
}
check_eq() {
	if [ "$2" = "$3" ]; then rig_ok "$1"; else rig_fail "$1" "expected: $2" "actual:   $3"; fi
}
check_grep() {
	if grep -q -e "$2" "$3" 2>/dev/null; then rig_ok "$1"
	else rig_fail "$1" "no line matching '$2' in $3:" "$(head -c 2000 "$3" 2>&1)"; fi
}
check_nogrep() {
	if grep -q -e "$2" "$3" 2>/dev/null; then
		rig_fail "$1" "unexpected line matching '$2' in $3:" "$(grep -e "$2" "$3" | head -n 5)"
	else rig_ok "$1"; fi
}
check_same() {
	if cmp "$2" "$3" >/dev/null 2>&1; then rig_ok "$1"
	else rig_fail "$1" "files differ: $2 $3" "$(cmp "$2" "$3" 2>&1)"; fi
}

# ---- flash access ----------------------------------------------------------

flash_read() { $RIG_BIN mtd read "$@"; }		# DEV OFF LEN > file
flash_hex() { $RIG_BIN mtd readhex "$@"; }		# DEV OFF LEN
flash_read_good() { $RIG_BIN mtd readgood "$@"; }	# DEV LEN > file, bad blocks skipped
flash_write() { $RIG_BIN mtd write "$@"; }		# DEV OFF FILE
flash_writehex() { $RIG_BIN mtd writehex "$@"; }	# DEV OFF HEX
flash_erase() { $RIG_BIN mtd erase "$@"; }		# DEV OFF LEN
# LEN bytes of FILE from OFF to standard output
file_range() { tail -c +$(($2 + 1)) "$1" | head -c "$3"; }
# N bytes of 0xff as hex
ff_hex() { i=0; s=""; while [ $i -lt "$1" ]; do s="${s}ff"; i=$((i + 1)); done; echo "$s"; }

# ---- records ---------------------------------------------------------------

rig_calls() { cat "$RIG_STATE/calls/$1" 2>/dev/null; }	# argv lines of a tool
rig_exits() { cat "$RIG_STATE/calls/$1.exit" 2>/dev/null; }	# its exit records
rig_signals() { cat "$RIG_STATE/signals" 2>/dev/null; }		# signals to init
rig_rmc() { cat /proc/rmc/test 2>/dev/null; }			# bytes written there
# length and offset of row N of a package: "LEN OFF"
pkg_row() { od -An -tu4 -j $((2052 + $2 * 144 + 128)) -N 8 "$1" | awk '{print $1, $2}'; }
# make the next COUNT calls of TOOL fail with STATUS (COUNT -1: every call)
rig_fail_tool() { mkdir -p "$RIG_STATE/fail"; echo "$2 ${3:-1}" > "$RIG_STATE/fail/$1"; }
# make every call of TOOL sleep SECONDS after it is recorded (rig_hang_tool
# TOOL with no SECONDS: calls return at once again)
rig_hang_tool() {
	if [ -n "$2" ]; then mkdir -p "$RIG_STATE/hang"; echo "$2" > "$RIG_STATE/hang/$1"
	else rm -f "$RIG_STATE/hang/$1"; fi
}
# forget the records of the runs so far: signals, tool calls, rmc and NVRAM
rig_clear_records() {
	rm -rf "$RIG_STATE/signals" "$RIG_STATE/calls" "$RIG_STATE/calls.log"
	echo 1 > /proc/rig/reset
}
# wait until pid 1 has received N signals of NAME (default 3 TERM), max S s
rig_wait_signals() {
	i=0
	while [ "$(grep -c " sig${2:-TERM} " "$RIG_STATE/signals" 2>/dev/null)" -lt "${1:-3}" ] &&
	      [ $i -lt $((${3:-30} * 10)) ]; do sleep 0.1; i=$((i + 1)); done
}

# ---- the program under test --------------------------------------------------

RIG_NRUN=0
# rig_update ARGS...: runs the program; its output goes to
# $RIG_OUT/update.N.out, its exit status to $RIG_STATUS and update.N.status;
# standard input is /dev/null, or the file $RIG_INPUT when set
rig_update() {
	RIG_NRUN=$((RIG_NRUN + 1))
	RIG_LAST_OUT="$RIG_OUT/update.$RIG_NRUN.out"
	"$UPDATE" "$@" > "$RIG_LAST_OUT" 2>&1 < "${RIG_INPUT:-/dev/null}"
	RIG_STATUS=$?
	echo "$RIG_STATUS" > "$RIG_OUT/update.$RIG_NRUN.status"
	return 0
}
# rig_update_answer TEXT ARGS...: rig_update with TEXT (printf format) as
# its standard input, e.g. the answer "y\r" to a confirmation prompt
rig_update_answer() {
	printf "$1" > /tmp/.rig_input
	shift
	RIG_INPUT=/tmp/.rig_input rig_update "$@"
	rm -f /tmp/.rig_input
}

# ---- whole runs --------------------------------------------------------------

# check_row DESC DEV PKG ROW: DEV holds row ROW of package PKG from its start
# (bad blocks skipped)
check_row() {
	set -- "$1" "$2" "$3" $(pkg_row "$3" "$4")
	file_range "$3" "$5" "$4" > /tmp/.rig_want
	flash_read_good "$2" "$4" > /tmp/.rig_got
	check_same "$1" /tmp/.rig_want /tmp/.rig_got
	rm -f /tmp/.rig_want /tmp/.rig_got
}
# the NAND write command line for row ROW of PKG: nandwrite_cmd OPT DEV PKG ROW FILE
nandwrite_cmd() { set -- "$@" $(pkg_row "$3" "$4"); echo "nandwrite $1 $2 -g $7 -l $6 -m $5"; }
# check_reboot [DESC]: the reboot sequence ran: three SIGTERM to process 1,
# then "r" to /proc/rmc/test
check_reboot() {
	rig_wait_signals 3 TERM 5
	check_eq "${1:+$1: }three SIGTERM to process 1" 3 "$(grep -c ' sigTERM ' $RIG_STATE/signals 2>/dev/null)"
	check_eq "${1:+$1: }then r to /proc/rmc/test" r "$(rig_rmc)"
}
# check_no_reboot [DESC]: no signal to process 1 and nothing to /proc/rmc/test
check_no_reboot() {
	sleep 1
	check_eq "${1:+$1: }no signal to process 1" "" "$(rig_signals)"
	check_eq "${1:+$1: }nothing written to /proc/rmc/test" "" "$(rig_rmc)"
}
# check_update_record PREV NEW: the update record of a full update
check_update_record() {
	r=/var/runtime/log/update_record.log
	check_eq "update record line 1" "Previous Verion: $1" "$(sed -n 1p $r)"
	check_eq "update record line 2" "Upgraded Verion: $2" "$(sed -n 2p $r)"
	check_grep "update record line 3 is the date" "^[A-Z][a-z][a-z] [A-Z][a-z][a-z] .* [0-9][0-9]:[0-9][0-9]:[0-9][0-9] .*20[0-9][0-9]$" $r
	check_eq "update record has three lines" 3 "$(wc -l < $r)"
}
# check_progress VALUE: what /tmp/update_rate.log holds (no line end)
check_progress() { check_eq "progress file" "$1" "$(cat /tmp/update_rate.log 2>/dev/null)"; }
# check_log DESC TEXT: a line of /var/log/update.log whose message (after the
# date, time, unit and line) matches TEXT
check_log() { check_grep "$1" "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9:]*\\[[a-z_]*\\.[a-z]* [0-9]*\\]$2" /var/log/update.log; }
