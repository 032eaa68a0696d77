#!/usr/bin/env python3
"""Extract the uncompressed ELF kernel (vmlinux) from an x86 bzImage.

The bzImage setup header gives the location of the compressed payload
(payload_offset at 0x248, payload_length at 0x24c, relative to the start of
the protected-mode code, which follows the setup sectors).  The payload is
decompressed according to its magic bytes and must yield an ELF image.
"""
import gzip
import lzma
import shutil
import struct
import subprocess
import sys


def payload(img):
    if img[0x202:0x206] != b"HdrS":
        raise SystemExit("not a bzImage: no HdrS signature")
    setup_sects = img[0x1f1] or 4
    pm_start = (setup_sects + 1) * 512
    off, length = struct.unpack_from("<II", img, 0x248)
    return img[pm_start + off: pm_start + off + length]


def decompress(data):
    if data.startswith(b"\xfd7zXZ\x00"):
        # The kernel's xz stream may carry trailing padding.
        return lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(data)
    if data.startswith(b"\x1f\x8b"):
        return gzip.decompress(data)
    if data.startswith(b"\x5d\x00\x00"):
        return lzma.LZMADecompressor(format=lzma.FORMAT_ALONE).decompress(data)
    if data.startswith(b"\x28\xb5\x2f\xfd"):
        zstd = shutil.which("zstd")
        if not zstd:
            raise SystemExit("zstd payload but no zstd tool")
        return subprocess.run([zstd, "-dc"], input=data, stdout=subprocess.PIPE,
                              check=True).stdout
    raise SystemExit("unknown payload compression: %s" % data[:6].hex())


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: extract-vmlinux.py BZIMAGE OUT")
    with open(sys.argv[1], "rb") as f:
        img = f.read()
    elf = decompress(payload(img))
    if not elf.startswith(b"\x7fELF"):
        raise SystemExit("decompressed payload is not an ELF image")
    with open(sys.argv[2], "wb") as f:
        f.write(elf)


if __name__ == "__main__":
    main()
