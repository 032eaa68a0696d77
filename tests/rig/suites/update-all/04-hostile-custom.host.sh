# packages whose customization archive (row 10) tries to reach outside
# /tmp/oem or to fill /tmp, one per case of the scenario's table; all carry the
# same kernel, slave kernel and boot logo rows
python3 - "$RIG_FILES" <<'PY'
import os, struct, sys, zipfile, zlib
d = sys.argv[1]
cfg = b"@@\r\nE_CONFIG_VER:1.00\r\nCHANNEL:8\r\n$$\r\n"
with open(os.path.join(d, "hostile-cfginfo.txt"), "wb") as f:
    f.write(cfg)

def link(z, name, target):
    info = zipfile.ZipInfo(name)
    info.create_system = 3
    info.external_attr = 0o120777 << 16
    z.writestr(info, target)

def make(case, fill, level=6):
    path = os.path.join(d, "hostile-%s.zip" % case)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
        fill(z)
    return path

manu = b"MODEL:NVR-RIG\nVENDOR:Pelqo\n"
with open(os.path.join(d, "hostile-manuinfo.txt"), "wb") as f:
    f.write(manu)
with open(os.path.join(d, "hostile-lang.want"), "wb") as f:
    f.write(b"@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:EN\r\nSUPPORT_LANGUAGE:3,0,0,0\r\n$$\r\n")
make("leftover", lambda z: (z.writestr("oem/manuinfo.txt", manu), z.writestr("oem/cfginfo.txt", cfg),
                            z.writestr("oem/res.zip", b"PK resources")))
make("link-top", lambda z: (link(z, "res_compress.tar.gz", "/program/.version"),
                            link(z, "cfginfo.txt", "/program/.version"),
                            z.writestr("oem/res.zip", b"PK resources"),
                            z.writestr("oem/cfginfo.txt", cfg)))
make("link-oem", lambda z: (link(z, "oem/cfginfo.txt", "/program/.version"),
                            z.writestr("oem/res.zip", b"PK resources")))
make("dotdot", lambda z: (z.writestr("oem/cfginfo.txt", cfg), z.writestr("../x", b"x"),
                          z.writestr("oem/../../y", b"y")))
make("absolute", lambda z: (z.writestr("oem/cfginfo.txt", cfg), z.writestr("/rig-abs", b"a")))
make("clash", lambda z: (z.writestr("bootlogo_non.gz", b"top-level logo"), z.writestr("z", b"z"),
                         z.writestr("oem/cfginfo.txt", cfg)))

def oversized(z):
    z.writestr("oem/cfginfo.txt", cfg)
    with z.open("oem/res.zip", "w") as f:
        chunk = bytes(1 << 20)
        for _ in range(600):
            f.write(chunk)
make("oversized", oversized, level=1)

# 20 MiB of zeros listed as 1000 bytes, in the local header and the listing
path = make("lying", lambda z: (z.writestr("oem/cfginfo.txt", cfg),
                                z.writestr("oem/res.zip", bytes(20 << 20))))
data = bytearray(open(path, "rb").read())
local = data.index(b"oem/res.zip") - 30
central = data.rindex(b"PK\x01\x02")
assert data[local:local + 4] == b"PK\x03\x04" and data[central + 46:central + 57] == b"oem/res.zip"
struct.pack_into("<I", data, local + 22, 1000)
struct.pack_into("<I", data, central + 24, 1000)
open(path, "wb").write(data)

# one member shown by the end record whose comment reaches the end of the file;
# that comment holds a link's local header, a second central directory with
# the link and a second end record, which the unzip tools take
def two_ends(case, target):
    shown = make(case, lambda z: z.writestr("oem/cfginfo.txt", cfg))
    data = bytearray(open(shown, "rb").read())
    hidden = make(case + "-hidden", lambda z: link(z, "oem/manuinfo.txt", target))
    extra = open(hidden, "rb").read()
    os.remove(hidden)
    central = struct.unpack_from("<I", data, len(data) - 6)[0]
    hidden_central = struct.unpack_from("<I", extra, len(extra) - 6)[0]
    comment = bytearray(extra[:hidden_central])
    central2_at = len(data) + len(comment)
    entry = bytearray(extra[hidden_central:len(extra) - 22])
    struct.pack_into("<I", entry, 42, len(data))
    central2 = data[central:len(data) - 22] + entry
    comment += central2 + struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 2, 2, len(central2), central2_at, 0)
    comment += b"\0\0"
    struct.pack_into("<H", data, len(data) - 2, len(comment))
    open(shown, "wb").write(data + comment)
two_ends("two-ends-version", "/program/.version")
two_ends("two-ends-zero", "/dev/zero")
# unpacked as oem/manuinfo.txt, a name that the listing does not hold
make("dot-name", lambda z: (z.writestr("oem/./manuinfo.txt", manu), z.writestr("oem/cfginfo.txt", cfg)))

# the second member's deflate stream broken: unzip fails after the first
path = make("damaged", lambda z: (z.writestr("oem/cfginfo.txt", cfg),
                                  z.writestr("oem/res.zip", os.urandom(3000))))
data = bytearray(open(path, "rb").read())
at = data.index(b"oem/res.zip") + len("oem/res.zip")
for i in range(at, at + 200):
    data[i] ^= 0xA5
open(path, "wb").write(data)
PY
python3 - "$RIG_FILES/hostile-logo.gz" <<'PY'
import gzip, sys
open(sys.argv[1], "wb").write(gzip.compress(b"package logo " + bytes(range(256)) * 8))
PY
for c in link-top link-oem dotdot absolute clash oversized lying damaged leftover \
	two-ends-version two-ends-zero dot-name; do
	python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/hostile-$c.bin" \
		--row kernel=random:20000 --row kernel_slave=random:5000 \
		--row logo="$RIG_FILES/hostile-logo.gz" --row custom="$RIG_FILES/hostile-$c.zip" > /dev/null
done
