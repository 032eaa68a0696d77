#!/usr/bin/env python3
"""Copy a kernel module without its appended signature (the kernel then loads
it unverified instead of spending time on the signature check)."""
import struct
import sys

MAGIC = b"~Module signature appended~\n"

data = open(sys.argv[1], "rb").read()
if data.endswith(MAGIC):
    sig_len = struct.unpack(">I", data[-len(MAGIC) - 4:-len(MAGIC)])[0]
    data = data[:-len(MAGIC) - 12 - sig_len]
open(sys.argv[2], "wb").write(data)
