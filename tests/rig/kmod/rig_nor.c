// SPDX-License-Identifier: GPL-2.0
/*
 * rig_nor: a RAM-backed MTD device that behaves like NOR flash.
 *
 * - type MTD_NORFLASH, writesize 1, erase blocks of `erasesize` bytes;
 * - erase sets a block to 0xFF, a write can only clear bits (new = old & data);
 * - blocks can be locked (MEMLOCK) and unlocked (MEMUNLOCK); a write or erase
 *   touching a locked block fails with -EROFS;
 * - `locked=1` locks every block at load time (as a chip that powers up locked);
 * - `nolock=1` leaves the lock operations out, so MEMLOCK/MEMUNLOCK answer
 *   -EOPNOTSUPP from the MTD core.
 */
#include <linux/module.h>
#include <linux/mtd/mtd.h>
#include <linux/vmalloc.h>
#include <linux/bitmap.h>
#include <linux/slab.h>
#include <linux/mutex.h>

// Size and block size are fixed at load because both mem and lockmap are allocated from them.
static unsigned long size = 4 << 20;
module_param(size, ulong, 0444);
MODULE_PARM_DESC(size, "device size in bytes (multiple of erasesize)");

static unsigned int erasesize = 64 << 10;
module_param(erasesize, uint, 0444);
MODULE_PARM_DESC(erasesize, "erase block size in bytes");

static char *name = "rig-nor";
module_param(name, charp, 0444);
MODULE_PARM_DESC(name, "MTD device name shown in /proc/mtd");

static bool locked;
module_param(locked, bool, 0444);
MODULE_PARM_DESC(locked, "lock every block at load time");

static bool nolock;
module_param(nolock, bool, 0444);
MODULE_PARM_DESC(nolock, "do not implement lock/unlock");

// Counts of operations per kind, failed writes and locked erases included. Reads and lock queries
// are not counted. Writable, so a test can start again from 0.
static unsigned int erase_ops, write_ops, lock_ops, unlock_ops;
module_param(erase_ops, uint, 0644);
module_param(write_ops, uint, 0644);
module_param(lock_ops, uint, 0644);
module_param(unlock_ops, uint, 0644);

static struct mtd_info nor_mtd;
static u8 *mem;
// One bit per erase block, set while the block is locked; nor_lock guards it together with mem.
static unsigned long *lockmap;
static unsigned long nblocks;
static DEFINE_MUTEX(nor_lock);

// True if at least one block in the range is locked. The caller holds nor_lock, so the answer
// still stands when it acts on it.
static bool range_locked(loff_t ofs, u64 len)
{
	unsigned long b, last;

	// An empty range has no last byte, and the subtraction below would point before its start.
	if (!len)
		return false;
	// The last block is taken from the last byte, not from the end: 65536 bytes at 65536 give
	// 131071 / 65536 = 1, so block 2 is not looked at.
	last = (ofs + len - 1) / erasesize;
	for (b = ofs / erasesize; b <= last; b++)
		if (test_bit(b, lockmap))
			return true;
	return false;
}

static int nor_erase(struct mtd_info *mtd, struct erase_info *instr)
{
	int ret = 0;

	if (instr->addr % erasesize || instr->len % erasesize) {
		instr->fail_addr = instr->addr;
		return -EINVAL;
	}
	mutex_lock(&nor_lock);
	erase_ops++;
	// The whole range is checked before memory is touched, so one locked block leaves all of it
	// unerased. fail_addr is then the start of the request, not the locked block.
	if (range_locked(instr->addr, instr->len)) {
		instr->fail_addr = instr->addr;
		ret = -EROFS;
	} else {
		memset(mem + instr->addr, 0xff, instr->len);
	}
	mutex_unlock(&nor_lock);
	return ret;
}

static int nor_read(struct mtd_info *mtd, loff_t from, size_t len,
		    size_t *retlen, u_char *buf)
{
	mutex_lock(&nor_lock);
	// Locks guard against change only, so reading ignores them.
	memcpy(buf, mem + from, len);
	mutex_unlock(&nor_lock);
	*retlen = len;
	return 0;
}

static int nor_write(struct mtd_info *mtd, loff_t to, size_t len,
		     size_t *retlen, const u_char *buf)
{
	size_t i;

	mutex_lock(&nor_lock);
	write_ops++;
	// Unlike an erase, a write goes ahead up to the first locked block. With 65536-byte blocks and
	// block 1 locked, 100 bytes at 65486 store 50, set *retlen to 50 and return -EROFS.
	for (i = 0; i < len; i++) {
		if (test_bit((to + i) / erasesize, lockmap))
			break;
		mem[to + i] &= buf[i];
	}
	mutex_unlock(&nor_lock);
	*retlen = i;
	return i == len ? 0 : -EROFS;
}

// Affects each block the range touches, even partly, and stops at the end of the device. The
// caller holds nor_lock. Setting a bit that is already set changes nothing, so locks do not nest.
static void set_lock(loff_t ofs, u64 len, bool on)
{
	unsigned long b, last;

	if (!len)
		return;
	last = (ofs + len - 1) / erasesize;
	for (b = ofs / erasesize; b <= last && b < nblocks; b++) {
		if (on)
			set_bit(b, lockmap);
		else
			clear_bit(b, lockmap);
	}
}

static int nor_lock_op(struct mtd_info *mtd, loff_t ofs, u64 len)
{
	mutex_lock(&nor_lock);
	lock_ops++;
	set_lock(ofs, len, true);
	mutex_unlock(&nor_lock);
	return 0;
}

static int nor_unlock_op(struct mtd_info *mtd, loff_t ofs, u64 len)
{
	mutex_lock(&nor_lock);
	unlock_ops++;
	set_lock(ofs, len, false);
	mutex_unlock(&nor_lock);
	return 0;
}

// Answers 1 as soon as a single block in the range is locked, so 0 means the entire range is
// unlocked.
static int nor_is_locked(struct mtd_info *mtd, loff_t ofs, u64 len)
{
	int ret;

	mutex_lock(&nor_lock);
	ret = range_locked(ofs, len) ? 1 : 0;
	mutex_unlock(&nor_lock);
	return ret;
}

static int __init rig_nor_init(void)
{
	int ret;

	// The zero test on erasesize must precede the remainder. Whole blocks only, so that nblocks
	// covers the full device.
	if (!erasesize || !size || size % erasesize)
		return -EINVAL;
	nblocks = size / erasesize;
	mem = vmalloc(size);
	if (!mem)
		return -ENOMEM;
	// Starts erased, as writes can only clear bits.
	memset(mem, 0xff, size);
	lockmap = bitmap_zalloc(nblocks, GFP_KERNEL);
	if (!lockmap) {
		vfree(mem);
		return -ENOMEM;
	}
	// Happens before registration, so no write can slip in ahead of the locks. Combined with
	// nolock=1 the blocks stay locked, since nothing is left that clears the bits.
	if (locked)
		bitmap_fill(lockmap, nblocks);

	nor_mtd.name = name;
	nor_mtd.type = MTD_NORFLASH;
	nor_mtd.flags = MTD_CAP_NORFLASH;
	nor_mtd.size = size;
	nor_mtd.erasesize = erasesize;
	nor_mtd.writesize = 1;
	nor_mtd.writebufsize = 1;
	nor_mtd.owner = THIS_MODULE;
	nor_mtd._erase = nor_erase;
	nor_mtd._read = nor_read;
	nor_mtd._write = nor_write;
	// nolock only drops the callbacks; lockmap is still allocated, because nor_write and nor_erase
	// consult it either way.
	if (!nolock) {
		nor_mtd._lock = nor_lock_op;
		nor_mtd._unlock = nor_unlock_op;
		nor_mtd._is_locked = nor_is_locked;
	}
	// Comes last because the callbacks may run as soon as the device exists, and they use mem and
	// lockmap.
	ret = mtd_device_register(&nor_mtd, NULL, 0);
	if (ret) {
		bitmap_free(lockmap);
		vfree(mem);
	}
	return ret;
}

static void __exit rig_nor_exit(void)
{
	// The device goes first, so that no callback is left using the two buffers when they are
	// freed.
	mtd_device_unregister(&nor_mtd);
	bitmap_free(lockmap);
	vfree(mem);
}

module_init(rig_nor_init);
module_exit(rig_nor_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("test rig: NOR flash stand-in");
