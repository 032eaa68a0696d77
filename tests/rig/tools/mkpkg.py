#!/usr/bin/env python3
"""Write update packages ("Program.bin") for tests.

    mkpkg.py -o OUT [--inner TEXT] [--field1 TEXT] [--pub VERSION]
             [--board NAME ...] [--row ROW=SOURCE[,flash=OFFSET][,name=NAME] ...]
             [--count N] [--align N]
             [--crc N | --wrong-crc] [--truncate SIZE] [--beyond ROW]
    mkpkg.py --dump FILE
    mkpkg.py --selftest

Layout: head string "inner$field1$pub$crc" (256 bytes), the compatible
boards joined by "$" at 256 (1792 bytes), the row count (u32 LE) at 2048,
rows of 144 bytes from 2052 (name[128], length, offset, flash offset,
reserved; u32 LE), payload from 4096 (or from the end of a longer table) with
each sub-image at the offset its row gives.  The CRC in the head is
CRC-32/MPEG-2 over every byte from 4096 to the end of the file.

ROW is a row index or a role of the board in use: uboot 0, config 2,
kernel 3, program 4, activex 5, logo 7, updater 8, custom 10,
uboot_slave 11, kernel_slave 12, program_slave 13.
SOURCE is a file path, "random:SIZE", "fill:BYTE:SIZE" or "text:STRING".

Breaking a package: --wrong-crc (head CRC off by one), --crc N (any head CRC),
--truncate SIZE (cut the file after the CRC was computed), --beyond ROW (that
row's length reaches 4096 bytes past the end of the file), --count N (a row
count other than the rows written, e.g. 0 or 0x7fffffff).
"""
import argparse
import os
import random
import struct
import sys

HEAD_LEN = 256
COMPAT_OFF, COMPAT_LEN = 256, 1792
COUNT_OFF = 2048
TABLE_OFF = 2052
ROW_LEN = 144
PAYLOAD_OFF = 4096

ROLES = {"uboot": 0, "config": 2, "kernel": 3, "program": 4, "activex": 5,
         "logo": 7, "updater": 8, "custom": 10, "uboot_slave": 11,
         "kernel_slave": 12, "program_slave": 13}
DEFAULT_NAMES = {0: "u-boot.bin", 2: "config.img", 3: "uImage", 4: "program.img",
                 5: "activex.img", 7: "bootlogo_non.gz", 8: "busybox", 10: "custom.zip",
                 11: "u-boot_slave.bin", 12: "uImage_slave", 13: "program_slave.img"}


def crc32_mpeg2(data, crc=0xFFFFFFFF):
    """CRC-32/MPEG-2, bit by bit: poly 0x04C11DB7, MSB first, no final xor."""
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            if crc & 0x80000000:
                crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF
            else:
                crc = (crc << 1) & 0xFFFFFFFF
    return crc


def crc32_mpeg2_fast(data, crc=0xFFFFFFFF):
    """Same CRC with a table built here from the bitwise definition."""
    table = _table()
    for byte in data:
        crc = ((crc << 8) & 0xFFFFFFFF) ^ table[((crc >> 24) ^ byte) & 0xFF]
    return crc


_TABLE = []


def _table():
    if not _TABLE:
        for i in range(256):
            _TABLE.append(crc32_mpeg2(bytes([i]), 0) if i else 0)
    return _TABLE


def source_bytes(src, seed):
    if src.startswith("random:"):
        rnd = random.Random(seed)
        return bytes(rnd.getrandbits(8) for _ in range(int(src[7:], 0)))
    if src.startswith("fill:"):
        _, b, n = src.split(":")
        return bytes([int(b, 0)]) * int(n, 0)
    if src.startswith("text:"):
        return src[5:].encode()
    with open(src, "rb") as f:
        return f.read()


def parse_row(spec):
    """ROW=SOURCE[,flash=OFFSET][,name=NAME]"""
    key, rest = spec.split("=", 1)
    parts = rest.split(",")
    src, name, flash = parts[0], None, 0
    for opt in parts[1:]:
        k, v = opt.split("=", 1)
        if k == "flash":
            flash = int(v, 0)
        elif k == "name":
            name = v
        else:
            raise SystemExit("unknown row option %r" % k)
    key = key.strip()
    row = ROLES[key] if key in ROLES else int(key, 0)
    return row, src, name, flash


def build(args):
    rows = {}
    for spec in args.row or []:
        row, src, name, flash = parse_row(spec)
        rows[row] = (source_bytes(src, 1000 + row), name or DEFAULT_NAMES.get(row, "image%d" % row), flash)
    nrows = (max(rows) + 1) if rows else 1
    table_end = TABLE_OFF + nrows * ROW_LEN
    pos = max(PAYLOAD_OFF, table_end)
    layout = {}
    for row in sorted(rows):
        data, name, flash = rows[row]
        if args.align > 1:
            pos = (pos + args.align - 1) // args.align * args.align
        layout[row] = (pos, data, name, flash)
        pos += len(data)
    buf = bytearray(pos)
    count = args.count if args.count is not None else nrows
    struct.pack_into("<I", buf, COUNT_OFF, count & 0xFFFFFFFF)
    boards = "$".join(args.board if args.board is not None else ["NVR-RIG-7"]).encode()
    if len(boards) > COMPAT_LEN:
        raise SystemExit("compatible-board list longer than %d bytes" % COMPAT_LEN)
    buf[COMPAT_OFF:COMPAT_OFF + len(boards)] = boards
    for row in range(nrows):
        off = TABLE_OFF + row * ROW_LEN
        if row in layout:
            p, data, name, flash = layout[row]
            length = len(data)
            buf[p:p + length] = data
        else:
            p, name, flash, length = 0, "", 0, 0
        nm = name.encode()[:127]
        entry = nm + bytes(128 - len(nm)) + struct.pack("<IIII", length, p, flash, 0)
        buf[off:off + ROW_LEN] = entry
    if args.beyond is not None:
        row = ROLES.get(args.beyond, None)
        row = row if row is not None else int(args.beyond, 0)
        off = TABLE_OFF + row * ROW_LEN + 128
        length, p = struct.unpack_from("<II", buf, off)
        struct.pack_into("<I", buf, off, len(buf) - p + 4096)
    # the head goes in last; the CRC covers bytes 4096.. only
    crc = crc32_mpeg2_fast(bytes(buf[PAYLOAD_OFF:]))
    if args.crc is not None:
        crc = args.crc & 0xFFFFFFFF
    elif args.wrong_crc:
        crc ^= 1
    head = "%s$%s$%s$%u" % (args.inner, args.field1, args.pub, crc)
    hb = head.encode()
    if len(hb) >= HEAD_LEN:
        raise SystemExit("head string longer than 255 bytes")
    buf[0:len(hb)] = hb
    if args.truncate is not None:
        del buf[args.truncate:]
    with open(args.output, "wb") as f:
        f.write(buf)
    return crc


def dump(path):
    data = open(path, "rb").read()
    head = data[:HEAD_LEN].split(b"\0")[0].decode(errors="replace")
    boards = data[COMPAT_OFF:COMPAT_OFF + COMPAT_LEN].split(b"\0")[0].decode(errors="replace")
    count = struct.unpack_from("<I", data, COUNT_OFF)[0] if len(data) >= COUNT_OFF + 4 else None
    print("size %d" % len(data))
    print("head %r" % head)
    print("boards %r" % boards)
    print("count %s" % count)
    for i in range(min(count or 0, (len(data) - TABLE_OFF) // ROW_LEN)):
        row = data[TABLE_OFF + i * ROW_LEN: TABLE_OFF + (i + 1) * ROW_LEN]
        name = row[:128].split(b"\0")[0].decode(errors="replace")
        length, off, flash, _ = struct.unpack_from("<IIII", row, 128)
        if length:
            print("row %2d %-20s offset %8d length %8d flash 0x%x" % (i, name, off, length, flash))
    print("crc %u" % crc32_mpeg2_fast(data[PAYLOAD_OFF:]))


def selftest():
    assert crc32_mpeg2(b"123456789") == 0x0376E6E7, hex(crc32_mpeg2(b"123456789"))
    assert crc32_mpeg2_fast(b"123456789") == 0x0376E6E7
    assert crc32_mpeg2(b"") == 0xFFFFFFFF
    data = bytes(range(256)) * 3
    assert crc32_mpeg2(data) == crc32_mpeg2_fast(data)
    print("selftest ok")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-o", "--output")
    ap.add_argument("--inner", default="RIG7B02")
    ap.add_argument("--field1", default="")
    ap.add_argument("--pub", default="B0117P02")
    ap.add_argument("--board", action="append",
                    help="compatible board type (default: NVR-RIG-7, the rig's)")
    ap.add_argument("--row", action="append")
    ap.add_argument("--count", type=lambda s: int(s, 0))
    ap.add_argument("--align", type=lambda s: int(s, 0), default=1)
    ap.add_argument("--crc", type=lambda s: int(s, 0))
    ap.add_argument("--wrong-crc", action="store_true")
    ap.add_argument("--truncate", type=lambda s: int(s, 0))
    ap.add_argument("--beyond")
    ap.add_argument("--dump")
    ap.add_argument("--selftest", action="store_true")
    args = ap.parse_args()
    if args.selftest:
        selftest()
        return 0
    if args.dump:
        dump(args.dump)
        return 0
    if not args.output:
        ap.error("-o is required")
    crc = build(args)
    print("%s: crc %u" % (args.output, crc))
    return 0


if __name__ == "__main__":
    sys.exit(main())
