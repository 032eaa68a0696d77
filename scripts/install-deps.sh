#!/bin/bash
# Installs what the build and the tests need on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    $SUDO dpkg --add-architecture armhf
fi
$SUDO apt-get update -qq
# Package services (tftpd-hpa) are not started on this machine: the tests
# run their own servers in private namespaces or in the rig's VM.
MADE_POLICY=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod 755 /usr/sbin/policy-rc.d
    MADE_POLICY=1
fi
trap '[ -z "$MADE_POLICY" ] || $SUDO rm -f /usr/sbin/policy-rc.d' EXIT
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config git util-linux \
    googletest libcurl4-openssl-dev libmxml-dev ca-certificates \
    crossbuild-essential-armhf libcurl4-openssl-dev:armhf libmxml-dev:armhf \
    qemu-user clang libclang-rt-14-dev python3 \
    tftpd-hpa busybox-static openssl >/dev/null
if [ -f tests/rig/setup.sh ]; then
    $SUDO sh tests/rig/setup.sh
fi
