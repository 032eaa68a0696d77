#!/usr/bin/env python3
"""Checks of the test package builder (runs on the host, no VM)."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mkpkg  # noqa: E402


def build(*args):
    fd, path = tempfile.mkstemp(suffix=".bin")
    os.close(fd)
    subprocess.run([sys.executable, os.path.join(HERE, "mkpkg.py"), "-o", path] + list(args),
                   check=True, stdout=subprocess.DEVNULL)
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    return data


def head_fields(data):
    return data[:256].split(b"\0")[0].decode().split("$")


def row(data, i):
    r = data[2052 + i * 144: 2052 + (i + 1) * 144]
    name = r[:128].split(b"\0")[0].decode()
    return (name,) + struct.unpack_from("<IIII", r, 128)


class Crc(unittest.TestCase):
    def test_known_answers(self):
        for f in (mkpkg.crc32_mpeg2, mkpkg.crc32_mpeg2_fast):
            self.assertEqual(f(b"123456789"), 0x0376E6E7)
            self.assertEqual(f(b""), 0xFFFFFFFF)
            self.assertEqual(f(b"\0" * 4), 0xC704DD7B)


class Layout(unittest.TestCase):
    def test_fields_rows_and_payload(self):
        d = build("--inner", "INN1", "--field1", "x", "--pub", "V7.2.0",
                  "--board", "B-ONE", "--board", "B-TWO",
                  "--row", "kernel=fill:0x11:3000,flash=0x40000",
                  "--row", "program=text:hello,name=prog.img")
        inner, f1, pub, crc = head_fields(d)
        self.assertEqual((inner, f1, pub), ("INN1", "x", "V7.2.0"))
        self.assertEqual(int(crc), mkpkg.crc32_mpeg2(d[4096:]))
        self.assertEqual(d[256:2048].split(b"\0")[0], b"B-ONE$B-TWO")
        self.assertEqual(struct.unpack_from("<I", d, 2048)[0], 5)
        name, length, off, flash, _ = row(d, 3)
        self.assertEqual((name, length, flash), ("uImage", 3000, 0x40000))
        self.assertEqual(d[off:off + length], b"\x11" * 3000)
        name, length, off, flash, _ = row(d, 4)
        self.assertEqual((name, d[off:off + length]), ("prog.img", b"hello"))
        self.assertEqual(row(d, 1)[1:3], (0, 0))
        self.assertGreaterEqual(min(row(d, 3)[2], row(d, 4)[2]), 4096)

    def test_long_table_reaches_into_payload(self):
        d = build("--row", "20=text:abc")
        self.assertEqual(struct.unpack_from("<I", d, 2048)[0], 21)
        name, length, off, _, _ = row(d, 20)
        self.assertGreaterEqual(off, 2052 + 21 * 144)
        self.assertEqual(d[off:off + 3], b"abc")
        self.assertEqual(int(head_fields(d)[3]), mkpkg.crc32_mpeg2(d[4096:]))


class Breakers(unittest.TestCase):
    ARGS = ["--row", "kernel=random:5000", "--row", "program=random:3000"]

    def test_wrong_crc(self):
        good = build(*self.ARGS)
        bad = build(*self.ARGS, "--wrong-crc")
        self.assertEqual(good[4096:], bad[4096:])
        self.assertEqual(int(head_fields(bad)[3]), int(head_fields(good)[3]) ^ 1)

    def test_truncated_keeps_the_full_crc(self):
        good = build(*self.ARGS)
        cut = build(*self.ARGS, "--truncate", "6000")
        self.assertEqual(len(cut), 6000)
        self.assertEqual(cut, good[:6000])
        self.assertNotEqual(int(head_fields(cut)[3]), mkpkg.crc32_mpeg2(cut[4096:]))

    def test_row_beyond_end(self):
        d = build(*self.ARGS, "--beyond", "kernel")
        _, length, off, _, _ = row(d, 3)
        self.assertGreater(off + length, len(d))
        self.assertEqual(int(head_fields(d)[3]), mkpkg.crc32_mpeg2(d[4096:]))

    def test_count_override(self):
        for n in (0, 0x7FFFFFFF):
            d = build(*self.ARGS, "--count", str(n))
            self.assertEqual(struct.unpack_from("<I", d, 2048)[0], n)


if __name__ == "__main__":
    unittest.main()
