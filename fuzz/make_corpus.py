#!/usr/bin/env python3
"""Writes the fuzzer's seed packages into fuzz/corpus (run once; the output is
committed)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def package(count, rows, payload, head=b"inner$x$V1.0.0$0", compat=b"BOARD_A$BOARD_B"):
    data = bytearray(4096) + bytearray(payload)
    data[0:len(head)] = head
    data[256:256 + len(compat)] = compat
    data[2048:2052] = struct.pack("<I", count)
    for i, (length, offset, flash) in enumerate(rows):
        at = 2052 + i * 144
        if len(data) < at + 144:
            data.extend(bytes(at + 144 - len(data)))
        name = b"img%d" % i
        data[at:at + 128] = name + bytes(128 - len(name))
        data[at + 128:at + 144] = struct.pack("<IIII", length, offset, flash, 0)
    return bytes(data)


def main():
    os.makedirs(HERE, exist_ok=True)
    payload = bytes((i * 37 + 11) & 255 for i in range(3000))
    seeds = {
        "rows14": package(14, [(100 + i, 4096 + 50 * i, i << 16) for i in range(14)], payload),
        "rows15": package(15, [(200, 4096 + 100 * i, 0) for i in range(15)], payload),
        "count0": package(0, [], payload),
        "hugecount": package(0xFFFFFFFF, [(10, 4096, 0)], payload[:200]),
        "pastend": package(2, [(5000, 6000, 0), (0xFFFFFFFF, 0xFFFFFF00, 0)], payload[:100]),
        "inside_table": package(14, [(1, 4096, 0)] * 14, b"")[:2052 + 3 * 144 + 20],
        "short": b"x" * 1000,
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
