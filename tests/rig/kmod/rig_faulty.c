// SPDX-License-Identifier: GPL-2.0
/*
 * rig_faulty: a RAM-backed MTD device with injectable faults.
 *
 * Flash semantics as for NOR/NAND cells: erase sets 0xFF, a write clears bits.
 * Faults (all parameters are writable at run time through
 * /sys/module/rig_faulty/parameters/):
 *   isbad_err=N         MEMGETBADBLOCK fails with -N (95 EOPNOTSUPP, 524 ENOTSUPP);
 *                       0 answers from the `badblocks` list
 *   badblocks=a,b,...   blocks reported bad (when isbad_err is 0)
 *   erase_fail_block=B  an erase covering block B fails with -erase_err
 *   write_fail_block=B  a write touching block B fails with -write_err
 *   flip_offset=O       byte O reads back with flip_mask xor-ed in
 *   read_fail_block=B   a read touching block B fails with -read_err
 * type=nand|nor selects MTD_NANDFLASH or MTD_NORFLASH.
 */
#include <linux/module.h>
#include <linux/mtd/mtd.h>
#include <linux/vmalloc.h>
#include <linux/mutex.h>

// The geometry can be read but not changed after load (0444): mem is allocated once from size, and
// the callbacks derive block bounds from erasesize.
static unsigned long size = 1 << 20;
module_param(size, ulong, 0444);
static unsigned int erasesize = 128 << 10;
module_param(erasesize, uint, 0444);
static unsigned int writesize = 2048;
module_param(writesize, uint, 0444);
static char *type = "nand";
module_param(type, charp, 0444);
static char *name = "rig-faulty";
module_param(name, charp, 0444);

// The fault settings are looked up on each operation, so a new value acts from the next call on.
// Error numbers are given as positive values and negated on return. A block or offset of -1
// switches that fault off.
static int isbad_err;
module_param(isbad_err, int, 0644);
static int badblocks[32];
static int nbadblocks;
module_param_array(badblocks, int, &nbadblocks, 0644);
static int erase_fail_block = -1;
module_param(erase_fail_block, int, 0644);
static int erase_err = 5;
module_param(erase_err, int, 0644);
static int write_fail_block = -1;
module_param(write_fail_block, int, 0644);
static int write_err = 5;
module_param(write_err, int, 0644);
static int read_fail_block = -1;
module_param(read_fail_block, int, 0644);
static int read_err = 5;
module_param(read_err, int, 0644);
static long flip_offset = -1;
module_param(flip_offset, long, 0644);
static int flip_mask = 0x01;
module_param(flip_mask, int, 0644);

// Operations that got as far as taking f_lock, injected failures included. They are writable, so a
// test can set them back to 0 between steps.
static unsigned int erase_ops, write_ops, read_ops, isbad_ops;
module_param(erase_ops, uint, 0644);
module_param(write_ops, uint, 0644);
module_param(read_ops, uint, 0644);
module_param(isbad_ops, uint, 0644);

static struct mtd_info f_mtd;
static u8 *mem;
static DEFINE_MUTEX(f_lock);

// Overlap test on half-open ranges. With 131072-byte blocks, block 1 is 131072 up to but not
// including 262144: 2 bytes at 131071 touch it, 1 byte there does not. A negative block or a zero
// length touches nothing.
static bool touches(loff_t ofs, u64 len, int block)
{
	u64 bs, be;

	if (block < 0 || !len)
		return false;
	bs = (u64)block * erasesize;
	be = bs + erasesize;
	return ofs < be && ofs + len > bs;
}

static int f_erase(struct mtd_info *mtd, struct erase_info *instr)
{
	int ret = 0;

	// A misaligned request is turned away before it is counted or compared with the faulty block.
	if (instr->addr % erasesize || instr->len % erasesize) {
		instr->fail_addr = instr->addr;
		return -EINVAL;
	}
	mutex_lock(&f_lock);
	erase_ops++;
	// A failing erase changes nothing, not even the blocks ahead of the faulty one. fail_addr
	// names the start of that block: block 3 of 131072 bytes gives 393216.
	if (touches(instr->addr, instr->len, erase_fail_block)) {
		instr->fail_addr = (u64)erase_fail_block * erasesize;
		ret = -erase_err;
	} else {
		memset(mem + instr->addr, 0xff, instr->len);
	}
	mutex_unlock(&f_lock);
	return ret;
}

static int f_read(struct mtd_info *mtd, loff_t from, size_t len,
		  size_t *retlen, u_char *buf)
{
	int ret = 0;

	mutex_lock(&f_lock);
	read_ops++;
	if (touches(from, len, read_fail_block)) {
		*retlen = 0;
		ret = -read_err;
	} else {
		memcpy(buf, mem + from, len);
		// The flip is applied to the caller's copy only, so mem stays intact and the same wrong
		// byte comes back on each read until the parameter changes. For a read at 4096,
		// flip_offset 4100 alters buf[4].
		if (flip_offset >= from && flip_offset < from + (loff_t)len)
			buf[flip_offset - from] ^= (u8)flip_mask;
		*retlen = len;
	}
	mutex_unlock(&f_lock);
	return ret;
}

static int f_write(struct mtd_info *mtd, loff_t to, size_t len,
		   size_t *retlen, const u_char *buf)
{
	size_t i;
	int ret = 0;

	mutex_lock(&f_lock);
	write_ops++;
	if (touches(to, len, write_fail_block)) {
		*retlen = 0;
		ret = -write_err;
	} else {
		// ANDing lets a write clear bits but never set them: 0x3C written over 0xF0 leaves 0x30.
		// Only f_erase brings bits back to 1.
		for (i = 0; i < len; i++)
			mem[to + i] &= buf[i];
		*retlen = len;
	}
	mutex_unlock(&f_lock);
	return ret;
}

static int f_block_isbad(struct mtd_info *mtd, loff_t ofs)
{
	int i, ret = 0;

	mutex_lock(&f_lock);
	isbad_ops++;
	// An error takes precedence over the list, so badblocks has no effect while isbad_err is set.
	if (isbad_err) {
		ret = -isbad_err;
	} else {
		// Rounds ofs down to its block start, so an offset anywhere inside a listed block reports
		// it as bad.
		for (i = 0; i < nbadblocks; i++)
			if ((u64)badblocks[i] * erasesize == (u64)ofs - ofs % erasesize)
				ret = 1;
	}
	mutex_unlock(&f_lock);
	return ret;
}

static int f_block_markbad(struct mtd_info *mtd, loff_t ofs)
{
	mutex_lock(&f_lock);
	// Adds to the same array that backs the badblocks parameter, so the mark is seen by
	// f_block_isbad and when the parameter is read back. The bound keeps the index within the
	// array.
	if (nbadblocks < ARRAY_SIZE(badblocks))
		badblocks[nbadblocks++] = ofs / erasesize;
	mutex_unlock(&f_lock);
	return 0;
}

static int __init rig_faulty_init(void)
{
	int ret;
	// Anything other than exactly "nor" selects NAND.
	bool nand = strcmp(type, "nor") != 0;

	// The zero checks come first because the remainders after them would otherwise divide by zero.
	// The device must be whole erase blocks, and each erase block whole write units.
	if (!erasesize || !writesize || !size || size % erasesize ||
	    erasesize % writesize)
		return -EINVAL;
	mem = vmalloc(size);
	if (!mem)
		return -ENOMEM;
	// The device starts out fully erased; with zeroed memory, the ANDing in f_write could never
	// store a 1 bit.
	memset(mem, 0xff, size);

	f_mtd.name = name;
	f_mtd.type = nand ? MTD_NANDFLASH : MTD_NORFLASH;
	f_mtd.flags = nand ? MTD_CAP_NANDFLASH : MTD_CAP_NORFLASH;
	f_mtd.size = size;
	f_mtd.erasesize = erasesize;
	// NOR can be programmed byte by byte, so the writesize parameter matters only for NAND, apart
	// from the check above.
	f_mtd.writesize = nand ? writesize : 1;
	f_mtd.writebufsize = f_mtd.writesize;
	f_mtd.owner = THIS_MODULE;
	f_mtd._erase = f_erase;
	f_mtd._read = f_read;
	f_mtd._write = f_write;
	f_mtd._block_isbad = f_block_isbad;
	f_mtd._block_markbad = f_block_markbad;
	// Registered last, since the callbacks can be called from this point on and need mem and the
	// geometry. If it fails, only mem has to be given back.
	ret = mtd_device_register(&f_mtd, NULL, 0);
	if (ret)
		vfree(mem);
	return ret;
}

static void __exit rig_faulty_exit(void)
{
	// Unregister before freeing, or a callback could still reach mem after it is gone.
	mtd_device_unregister(&f_mtd);
	vfree(mem);
}

module_init(rig_faulty_init);
module_exit(rig_faulty_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("test rig: MTD device with injectable faults");
