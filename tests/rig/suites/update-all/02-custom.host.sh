# a package with a boot logo (row 7) and a customization archive (row 10)
# holding the four members under oem/, and what loadtools must receive
python3 - "$RIG_FILES" <<'PY'
import gzip, io, os, random, sys, zipfile
d = sys.argv[1]
rnd = random.Random(7)
def put(name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)
put("logo_pkg.gz", gzip.compress(b"package logo " + rnd.randbytes(3000)))
put("logo_zip.gz", gzip.compress(b"archive logo " + rnd.randbytes(2000)))
res = io.BytesIO()
with zipfile.ZipFile(res, "w") as z:
    z.writestr("res/strings.txt", "resources\n")
put("res.zip", res.getvalue())
put("manuinfo.txt", b"DEVICE_SERIAL_NUMBER:ZIP0000000009\nMAC_ADDRESS:aa:bb:cc:dd:ee:ff\n"
    b"VENDOR:Pelqo\nBOARD_SERIAL_NUMBER:ZIPBRD9\nMAC_ADDRESS2:11:11\n")
# identity lines replaced by the lines of the profile's /proc/nvram
put("manuinfo.want", b"DEVICE_SERIAL_NUMBER=RIG0000000001\nMAC_ADDRESS=00:11:22:33:44:55\n"
    b"VENDOR:Pelqo\nBOARD_SERIAL_NUMBER=BRD0000000001\nMAC_ADDRESS=00:11:22:33:44:55\n")
put("cfginfo.txt", b"@@\r\nE_CONFIG_VER:1.00\r\nCHANNEL:16\r\n$$\r\n")
# current language 23, supported: every id of word 0 and ids 32-35
put("cfginfo.want", b"@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:DU\r\n"
    b"SUPPORT_LANGUAGE:ffffffff,f,0,0\r\n$$\r\n")
with zipfile.ZipFile(os.path.join(d, "custom.zip"), "w") as z:
    for src, member in (("manuinfo.txt", "oem/manuinfo.txt"), ("cfginfo.txt", "oem/cfginfo.txt"),
                        ("logo_zip.gz", "oem/bootlogo_non.gz"), ("res.zip", "oem/res.zip")):
        z.write(os.path.join(d, src), member)
PY
python3 "$RIG_TOOLS/mkpkg.py" -o "$RIG_FILES/custom.bin" \
	--row kernel=random:40000 --row program=random:60000 --row activex=random:20000 \
	--row logo="$RIG_FILES/logo_pkg.gz" --row custom="$RIG_FILES/custom.zip" \
	--row kernel_slave=random:10000 --row program_slave=random:10000
