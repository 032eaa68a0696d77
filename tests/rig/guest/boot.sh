#!/bin/sh
# Started by the rig's init (process 1).  Mounts the shares, loads the
# modules, lays out the flash, starts the loopback servers and runs the
# scenarios named in /rig/in/boot.conf, each from a freshly laid-out flash.
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
. /rig/lib.sh

log() { echo "rig-boot: $*"; }

mount -t tmpfs -o mode=1777 tmp /tmp
mount -t tmpfs var /var
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts

for m in $(cat /rig/modules/base.list); do
	insmod "/rig/modules/$m.ko" || log "insmod $m failed"
done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=524288,cache=loose hostusr /host/usr || log "no hostusr share"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 rig /rig/io || log "no rig share"

# defaults, then the suite's profile
RIG_NAND=1
RIG_NAND_BAD=""
RIG_NANDSIM_ARGS=""
RIG_PARTS="$RIG_PARTS_TABLE7"
RIG_NOR=1
RIG_NOR_ARGS=""
RIG_FAULTY=0
RIG_FAULTY_ARGS=""
RIG_VENDOR_ARGS=""
RIG_BOARD_TYPE="NVR-RIG-7"
RIG_UBOOT_REV="U-2016.11"
RIG_NVRAM="DEVICE_SERIAL_NUMBER=RIG0000000001
MAC_ADDRESS=00:11:22:33:44:55
BOARD_SERIAL_NUMBER=BRD0000000001"
RIG_VERSION="PUB:B0116P05
NEW:B0116P05
INN:RIG7B01
BUILD:2024-01-01 12:00:00"
RIG_ROOT_VERSION=""
RIG_SERVERS="tftp ftp http"
RIG_FTP_USER="pelqo"
RIG_FTP_PASS="pelqo"
RIG_APP=1
RIG_BIN_BUSYBOX=busybox
RIG_RUNTIME_UBI=0
RIG_SCENARIOS=""
RIG_SCENARIO_TIMEOUT=300
[ -f /rig/in/boot.conf ] && . /rig/in/boot.conf

ip link set lo up 2>/dev/null || ifconfig lo 127.0.0.1 up
hostname recorder


mkdir -p /srv/tftp /srv/ftp /srv/http
SERVER_PIDS=""
for s in $RIG_SERVERS; do
	case $s in
	tftp)
		if [ -x /rig/bin/in.tftpd ]; then
			# no --address: with only a loopback interface its address
			# lookup fails (AI_ADDRCONFIG); the guest has no other network
			/rig/bin/in.tftpd --foreground --listen --user root \
				--secure /srv/tftp &
			SERVER_PIDS="$SERVER_PIDS $!"
		else
			log "no in.tftpd (tftpd-hpa) in the rig"
		fi ;;
	ftp)
		/rig/bin/rigbox ftpd -p 21 -r /srv/ftp -u "$RIG_FTP_USER" -P "$RIG_FTP_PASS" &
		SERVER_PIDS="$SERVER_PIDS $!" ;;
	http)
		/rig/bin/rigbox httpd -p 80 -r /srv/http &
		SERVER_PIDS="$SERVER_PIDS $!" ;;
	esac
done

# Kill what a scenario left behind: every user process but init, this
# script and the servers.
reap_leftovers() {
	for d in /proc/[0-9]*; do
		p=${d#/proc/}
		[ "$p" = 1 ] || [ "$p" = $$ ] && continue
		case " $SERVER_PIDS " in *" $p "*) continue ;; esac
		[ -s "$d/cmdline" ] || continue	# kernel threads
		# the servers' children (connections) may go too
		kill -9 "$p" 2>/dev/null
	done
	sleep 0.1
}

stamp() { echo "$(cut -d' ' -f1 /proc/uptime) $*"; }

reset_world() {
	stamp reap
	reap_leftovers
	stamp unload
	rig_flash_unload
	stamp files
	grep -q ' /var/runtime ' /proc/mounts && umount /var/runtime
	rm -rf /rig/state /tmp/* /tmp/.[!.]* /var/* /program /.version 2>/dev/null
	mkdir -p /rig/state /var/log /var/runtime /var/devcap /var/run /program
	# a runtime partition that /proc/mounts shows as the UBI volume ubi1_0
	[ "$RIG_RUNTIME_UBI" = 1 ] && mount -t tmpfs ubi1_0 /var/runtime
	mkdir -p /var/runtime/log
	[ -n "$RIG_VERSION" ] && printf '%s\n' "$RIG_VERSION" > /program/.version
	[ -n "$RIG_ROOT_VERSION" ] && printf '%s\n' "$RIG_ROOT_VERSION" > /.version
	rm -rf /srv/tftp/* /srv/ftp/* /srv/http/*
	stamp load
	rig_flash_load
	stamp vendor
	if [ -e /proc/rig/reset ]; then
		echo 1 > /proc/rig/reset
		echo 0 > /sys/module/rig_vendor/parameters/nvram_refuse
		[ -e /proc/board_type ] && printf '%s\n' "$RIG_BOARD_TYPE" > /proc/board_type
		[ -e /proc/uboot_rev ] && printf '%s\n' "$RIG_UBOOT_REV" > /proc/uboot_rev
		[ -e /proc/nvram ] && printf '%s\n' "$RIG_NVRAM" > /proc/nvram
	fi
	# the device tools, which a scenario may have removed or replaced
	for t in nandwrite nandwrite_mboot ubiupdatevol; do ln -sfn /rig/bin/rigbox /usr/sbin/$t; done
	if [ "$RIG_BIN_BUSYBOX" = update ]; then
		ln -sf /rig/bin/rigbox /bin/busybox
	else
		ln -sf /rig/bin/busybox /bin/busybox
	fi
	if [ "$RIG_APP" = 1 ]; then
		/rig/bin/daemon </dev/null >/dev/null 2>&1 &
		/rig/bin/core </dev/null >/dev/null 2>&1 &
	fi
	stamp ready
}

insmod /rig/modules/rig_vendor.ko $RIG_VENDOR_ARGS || log "insmod rig_vendor failed"

for name in $RIG_SCENARIOS; do
	out=/rig/out/$name
	mkdir -p "$out"
	reset_world > "$out/setup.log" 2>&1
	log "scenario $name"
	start=$(cut -d' ' -f1 /proc/uptime)
	(
		cd /
		export RIG_OUT="$out" RIG_NAME="$name"
		exec timeout -s KILL "$RIG_SCENARIO_TIMEOUT" sh -c \
			'. /rig/lib.sh; . "/rig/in/scenarios/$RIG_NAME.sh"'
	) > "$out/console.log" 2>&1 < /dev/null
	echo $? > "$out/exit"
	end=$(cut -d' ' -f1 /proc/uptime)
	echo "$start $end" > "$out/time"
	cp -a /rig/state "$out/state" 2>/dev/null
	cp /var/log/update.log "$out/update.log" 2>/dev/null
	cat /proc/rig/events > "$out/events" 2>/dev/null
	cat /proc/mtd > "$out/proc_mtd" 2>/dev/null
	dmesg > "$out/dmesg" 2>/dev/null
	log "scenario $name exit $(cat "$out/exit")"
done
echo done > /rig/out/boot.done
sync
umount /rig/io
