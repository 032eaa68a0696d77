#!/bin/bash
# Builds the rig into BUILDDIR (default: tests/rig/.build):
#   vmlinux         the kernel of Debian's linux-image package, uncompressed
#   kmod/*.ko       the rig's kernel modules, built against linux-headers
#   rigbox          the rig's static guest program
#   initrd.cpio     the guest's initramfs
#   accel           "kvm" or "tcg", found by one probe boot (RIG_ACCEL overrides)
# Exits 77 when the machine lacks what setup.sh installs (1 with RIG_REQUIRED=1).
set -euo pipefail

RIG_SRC=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$RIG_SRC/.build}
mkdir -p "$BUILD"
BUILD=$(cd "$BUILD" && pwd)

exec 9>"$BUILD/.lock"
flock 9

# 77: CTest reports the rig's tests as skipped; RIG_REQUIRED=1 (CI) fails
missing() {
	echo "rig: $*; run tests/rig/setup.sh" >&2
	[ "${RIG_REQUIRED:-}" = 1 ] && exit 1
	exit 77
}

command -v qemu-system-x86_64 >/dev/null || missing "no qemu-system-x86_64"
[ -x /bin/busybox ] && [ -n "$(/bin/busybox --list | grep -x ftpget)" ] || missing "no busybox-static"
command -v gcc >/dev/null || missing "no gcc"

# the newest installed kernel that has its headers
KVER=""
for v in $(ls -1 /boot | sed -n 's/^vmlinuz-//p' | sort -V -r); do
	if [ -e "/lib/modules/$v/build/Makefile" ] && [ -e "/lib/modules/$v/modules.dep" ]; then
		KVER=$v
		break
	fi
done
[ -n "$KVER" ] || missing "no kernel with matching linux-headers"
MODDIR=/lib/modules/$KVER
echo "$KVER" > "$BUILD/kver.new"
cmp -s "$BUILD/kver.new" "$BUILD/kver" 2>/dev/null || { mv "$BUILD/kver.new" "$BUILD/kver"; rm -f "$BUILD/vmlinux" "$BUILD/accel"; }
rm -f "$BUILD/kver.new"

if [ ! -s "$BUILD/vmlinux" ]; then
	python3 "$RIG_SRC/tools/extract-vmlinux.py" "/boot/vmlinuz-$KVER" "$BUILD/vmlinux.tmp"
	mv "$BUILD/vmlinux.tmp" "$BUILD/vmlinux"
fi

# our kernel modules
mkdir -p "$BUILD/kmod"
for f in "$RIG_SRC"/kmod/*.c "$RIG_SRC/kmod/Kbuild"; do
	cmp -s "$f" "$BUILD/kmod/$(basename "$f")" || cp "$f" "$BUILD/kmod/"
done
make -s -C "$MODDIR/build" M="$BUILD/kmod" modules > "$BUILD/kmod/build.log" 2>&1 ||
	{ cat "$BUILD/kmod/build.log" >&2; exit 1; }

# the static guest program
gcc -static -O2 -Wall -Wextra -Wno-unused-parameter -o "$BUILD/rigbox.tmp" "$RIG_SRC"/guest/*.c
mv "$BUILD/rigbox.tmp" "$BUILD/rigbox"

# kernel modules with their dependencies, dependencies first
modpath() { awk -F: -v m="/$1.ko" 'index($1, m) == length($1) - length(m) + 1 { print $1; exit }' "$MODDIR/modules.dep"; }
moddeps() { awk -F: -v p="$1" '$1 == p { print $2; exit }' "$MODDIR/modules.dep"; }
declare -A SEEN=()
ORDER=()
add_mod() {
	local p=$1 d
	[ -n "${SEEN[$p]:-}" ] && return
	SEEN[$p]=1
	for d in $(moddeps "$p"); do add_mod "$d"; done
	ORDER+=("$p")
}
list_for() {
	local m p
	ORDER=()
	for m in "$@"; do
		p=$(modpath "$m")
		[ -n "$p" ] || { echo "rig: module $m not found in $MODDIR" >&2; exit 1; }
		add_mod "$p"
	done
}

ROOT="$BUILD/initramfs"
rm -rf "$ROOT"
mkdir -p "$ROOT"/{bin,sbin,dev,proc,sys,tmp,var,etc,root,srv,program,host/usr} \
	"$ROOT"/rig/{bin,modules,io,state} "$ROOT"/usr/{bin,sbin}

list_for virtio_pci 9pnet_virtio 9p
BASE=("${ORDER[@]}")
list_for mtd nandsim
NAND=("${ORDER[@]}")
: > "$ROOT/rig/modules/base.list"
for p in "${BASE[@]}" "${NAND[@]}"; do
	n=$(basename "$p" .ko)
	case $p in
	*.ko.xz) n=${n%.ko}; xz -dc "$MODDIR/$p" > "$ROOT/rig/modules/$n.ko.signed" ;;
	*) cp "$MODDIR/$p" "$ROOT/rig/modules/$n.ko.signed" ;;
	esac
	python3 "$RIG_SRC/tools/strip-modsig.py" "$ROOT/rig/modules/$n.ko.signed" "$ROOT/rig/modules/$n.ko"
	rm "$ROOT/rig/modules/$n.ko.signed"
	# nandsim is loaded for each scenario with its own parameters
	[ "$n" = nandsim ] || echo "$n" >> "$ROOT/rig/modules/base.list"
done
cp "$BUILD"/kmod/*.ko "$ROOT/rig/modules/"

# busybox itself lives in /rig/bin; /bin/busybox is a link that a profile
# may point at the dispatcher (RIG_BIN_BUSYBOX=update)
cp /bin/busybox "$ROOT/rig/bin/busybox"
ln -s /rig/bin/busybox "$ROOT/bin/busybox"
# every applet but the few that touch flash or UBI
for a in $(/bin/busybox --list); do
	case $a in busybox|flash*|nand*|ubi*|mtd*) continue ;; esac
	ln -s /rig/bin/busybox "$ROOT/bin/$a"
done
cp "$BUILD/rigbox" "$ROOT/rig/bin/rigbox"
ln -s rigbox "$ROOT/rig/bin/daemon"
ln -s rigbox "$ROOT/rig/bin/core"
for t in nandwrite nandwrite_mboot ubiupdatevol; do ln -s /rig/bin/rigbox "$ROOT/usr/sbin/$t"; done
for t in loadtools flash_tool; do ln -s /rig/bin/rigbox "$ROOT/usr/bin/$t"; done
ln -s /rig/bin/rigbox "$ROOT/init"
ln -s io/in "$ROOT/rig/in"
ln -s io/out "$ROOT/rig/out"
# the TFTP server of the host's tftpd-hpa, with its libraries; the runner
# adds the program under test and its libraries the same way
mkdir -p "$ROOT/lib/x86_64-linux-gnu" "$ROOT/lib64"
if [ -x /usr/sbin/in.tftpd ]; then
	cp /usr/sbin/in.tftpd "$ROOT/rig/bin/in.tftpd"
	python3 "$RIG_SRC/tools/libclosure.py" /usr/sbin/in.tftpd | while read -r host guest; do
		cp "$host" "$ROOT$guest"
	done
fi
cp "$RIG_SRC/guest/boot.sh" "$RIG_SRC/guest/lib.sh" "$ROOT/rig/"
cat > "$ROOT/etc/passwd" <<'EOF'
root:x:0:0:root:/root:/bin/sh
nobody:x:65534:65534:nobody:/nonexistent:/bin/false
EOF
cat > "$ROOT/etc/group" <<'EOF'
root:x:0:
nogroup:x:65534:
EOF
echo "127.0.0.1 localhost recorder" > "$ROOT/etc/hosts"
printf 'hosts: files\nservices: files\nprotocols: files\n' > "$ROOT/etc/nsswitch.conf"
for f in services protocols; do [ -e /etc/$f ] && cp /etc/$f "$ROOT/etc/"; done
cp /etc/ld.so.cache "$ROOT/etc/" 2>/dev/null || true

(cd "$ROOT" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0) > "$BUILD/initrd.cpio.tmp"
mv "$BUILD/initrd.cpio.tmp" "$BUILD/initrd.cpio"

# KVM when it boots this kernel, otherwise TCG
if [ -n "${RIG_ACCEL:-}" ]; then
	echo "$RIG_ACCEL" > "$BUILD/accel"
elif [ ! -s "$BUILD/accel" ]; then
	accel=tcg
	if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
		probe=$(timeout 10 qemu-system-x86_64 -M pc -accel kvm -cpu host -m 256M -nodefaults \
			-no-user-config -display none -no-reboot -serial stdio \
			-kernel "$BUILD/vmlinux" -initrd "$BUILD/initrd.cpio" \
			-append "console=ttyS0 quiet panic=-1 rig.probe" 2>/dev/null || true)
		case $probe in *RIG-PROBE-OK*) accel=kvm ;; esac
	fi
	echo "$accel" > "$BUILD/accel"
fi
echo "rig: built in $BUILD (kernel $KVER, accel $(cat "$BUILD/accel"))"
