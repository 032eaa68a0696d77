// SPDX-License-Identifier: GPL-2.0
/*
 * rig_parts: lays partitions of our choosing onto an MTD chip.
 *
 * nandsim always registers its chip as partitions of a hidden master; this
 * module adds `parts` (name@offset+size,... with offsets and sizes in bytes,
 * decimal or 0x-hex) as further partitions of the master of /dev/mtd<base>,
 * in the given order, so they get the next free device numbers.  Partitions
 * may overlap.  They go away with the chip's driver; this module keeps no
 * state and can be unloaded at once.
 */
#include <linux/module.h>
#include <linux/mtd/mtd.h>
#include <linux/mtd/partitions.h>
#include <linux/slab.h>
#include <linux/string.h>

static char *parts = "";
module_param(parts, charp, 0444);
MODULE_PARM_DESC(parts, "name@offset+size,...");
static int base;
module_param(base, int, 0444);
MODULE_PARM_DESC(base, "device number whose master gets the partitions");

static int __init rig_parts_init(void)
{
	struct mtd_info *mtd, *master;
	char *list, *cur, *tok;
	int ret = 0;

	mtd = get_mtd_device(NULL, base);
	if (IS_ERR(mtd))
		return PTR_ERR(mtd);
	master = mtd_get_master(mtd);
	list = kstrdup(parts, GFP_KERNEL);
	if (!list) {
		put_mtd_device(mtd);
		return -ENOMEM;
	}
	cur = list;
	while ((tok = strsep(&cur, ",")) != NULL) {
		char *at = strchr(tok, '@'), *plus;
		unsigned long long off, len;

		if (!*tok)
			continue;
		plus = at ? strchr(at, '+') : NULL;
		if (!at || !plus) {
			ret = -EINVAL;
			break;
		}
		*at++ = 0;
		*plus++ = 0;
		if (kstrtoull(at, 0, &off) || kstrtoull(plus, 0, &len)) {
			ret = -EINVAL;
			break;
		}
		ret = mtd_add_partition(master, tok, off, len);
		if (ret) {
			pr_err("rig_parts: %s@%llx+%llx: %d\n", tok, off, len, ret);
			break;
		}
	}
	kfree(list);
	put_mtd_device(mtd);
	return ret;
}

static void __exit rig_parts_exit(void)
{
}

module_init(rig_parts_init);
module_exit(rig_parts_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("test rig: add partitions to an MTD chip");
