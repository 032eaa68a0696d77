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
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config git util-linux \
    googletest libcurl4-openssl-dev libmxml-dev ca-certificates \
    crossbuild-essential-armhf libcurl4-openssl-dev:armhf libmxml-dev:armhf \
    qemu-user clang libclang-rt-14-dev python3 \
    tftpd-hpa busybox-static openssl >/dev/null
if [ -x tests/rig/setup.sh ]; then
    tests/rig/setup.sh
fi
