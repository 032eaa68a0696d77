#!/bin/sh
# Installs what the rig needs, from Debian 12's packages.  Run as root;
# running it again changes nothing.
set -eu

PKGS="qemu-system-x86 linux-image-amd64 linux-headers-amd64 busybox-static
build-essential libc6-dev linux-libc-dev tftpd-hpa python3 cpio xz-utils zstd curl strace"

missing=""
for p in $PKGS; do
	dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' ||
		missing="$missing $p"
done
if [ -n "$missing" ]; then
	export DEBIAN_FRONTEND=noninteractive
	# the packages' services (tftpd-hpa) are not to be started on the host:
	# the rig runs its servers inside the VM only
	made_policy=""
	if [ ! -e /usr/sbin/policy-rc.d ]; then
		printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
		chmod 755 /usr/sbin/policy-rc.d
		made_policy=1
	fi
	status=0
	apt-get update && apt-get install -y --no-install-recommends $missing || status=$?
	if [ -n "$made_policy" ]; then rm -f /usr/sbin/policy-rc.d; fi
	if [ "$status" != 0 ]; then exit "$status"; fi
fi

# linux-headers-amd64 and linux-image-amd64 must be of the same version
ver=$(ls -1 /boot | sed -n 's/^vmlinuz-//p' | sort -V | tail -n1)
if [ ! -e "/lib/modules/$ver/build/Makefile" ]; then
	apt-get install -y --no-install-recommends "linux-headers-$ver"
fi
echo "rig: setup done (kernel $ver)"
