// SPDX-License-Identifier: GPL-2.0
/*
 * rig_vendor: stand-in for the recorder vendor's kernel drivers.
 *
 * Files the updater reads or writes:
 *   /proc/board_type, /proc/uboot_rev, /proc/nvram
 *       contents from the module parameters of the same name (a line end is
 *       appended to a non-empty parameter); root may rewrite a file, which
 *       then holds exactly the bytes written (one open = one new content).
 *   /proc/rmc/test      every write is recorded; reading returns all bytes
 *                       written so far, in order.
 *   /dev/hal_nvram      ioctl 0x40615 takes a 1088-byte record (name[64],
 *                       value[1024]); accepted unless `nvram_refuse` is set
 *                       (then the ioctl fails with -nvram_refuse).
 * Files for the rig:
 *   /proc/rig/events     time-stamped log of what happened here ("rmc", "nvram"),
 *                        plus any line written to it (the rig's init logs the
 *                        signals it receives there)
 *   /proc/rig/nvram_set  "name=value" line for each accepted NVRAM request
 *   /proc/rig/reset      writing anything clears the records above
 * `hide=board_type,uboot_rev,nvram,rmc,hal_nvram` leaves those entries out.
 */
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/miscdevice.h>
#include <linux/fs.h>
#include <linux/uaccess.h>
#include <linux/slab.h>
#include <linux/mutex.h>
#include <linux/string.h>
#include <linux/timekeeping.h>
#include <linux/vmalloc.h>

// A bare number rather than one built with the _IO macros, so the record size is not checked
// through it; nv_ioctl copies a fixed 64 + 1024 bytes.
#define HAL_NVRAM_SET	0x40615
#define NV_NAME_LEN	64
#define NV_VALUE_LEN	1024
#define BLOB_MAX	(256 << 10)

static char *board_type = "";
module_param(board_type, charp, 0444);
static char *uboot_rev = "";
module_param(uboot_rev, charp, 0444);
static char *nvram = "";
module_param(nvram, charp, 0444);
static char *hide = "";
module_param(hide, charp, 0444);
static int nvram_refuse;
module_param(nvram_refuse, int, 0644);
MODULE_PARM_DESC(nvram_refuse, "errno with which NVRAM set requests are refused (0: accept)");

// A growable byte buffer. len counts the bytes in use, and buf may be NULL while len is 0. The
// content is not NUL-terminated, so use len.
struct blob {
	char *buf;
	size_t len;
};

// Guards the blobs below. Take it around blob_put, blob_clear and event_add, which do not lock by
// themselves.
static DEFINE_MUTEX(v_lock);
static struct blob b_board, b_uboot, b_nvram, b_rmc, b_events, b_nvset;

// Stores n bytes at pos, growing the blob as needed; pass b->len as pos to append. Overwriting
// inside the content keeps the length: 3 bytes at 2 in a 10-byte blob leave it at 10. On error the
// old content and length are unchanged.
static int blob_put(struct blob *b, size_t pos, const char *src, size_t n)
{
	char *nb;

	// Testing pos first keeps BLOB_MAX - pos from wrapping below zero.
	if (pos > BLOB_MAX || n > BLOB_MAX - pos)
		return -EFBIG;
	if (pos + n > b->len || !b->buf) {
		// The extra byte keeps the requested size above 0 even for an empty write, as krealloc
		// with size 0 frees the buffer. The result goes to nb first, so b->buf is not lost on
		// failure.
		nb = krealloc(b->buf, pos + n + 1, GFP_KERNEL);
		if (!nb)
			return -ENOMEM;
		b->buf = nb;
	}
	memcpy(b->buf + pos, src, n);
	if (pos + n > b->len)
		b->len = pos + n;
	return 0;
}

static void blob_clear(struct blob *b)
{
	kfree(b->buf);
	b->buf = NULL;
	b->len = 0;
}

// Adds one time-stamped line to b_events; the caller holds v_lock. The result of blob_put is not
// passed on, so once the log has reached BLOB_MAX further events are dropped and the operation
// being logged carries on.
static void event_add(const char *fmt, ...)
{
	char line[256];
	int n;
	va_list ap;
	u64 ns = ktime_get_ns();

	// Seconds and microseconds of the monotonic clock: 12345678901 ns prints as 12.345678.
	n = scnprintf(line, sizeof(line), "%llu.%06llu ", ns / 1000000000ULL,
		      (ns % 1000000000ULL) / 1000);
	va_start(ap, fmt);
	// One byte less than the room left is offered, so even a cut-off text has space for the
	// newline added below.
	n += vscnprintf(line + n, sizeof(line) - n - 1, fmt, ap);
	va_end(ap);
	if (n && line[n - 1] != '\n')
		line[n++] = '\n';
	blob_put(&b_events, b_events.len, line, n);
}

/* printable copy of up to 64 bytes, escaping the rest as \xNN */
static void escape(char *dst, size_t dlen, const char *src, size_t n)
{
	size_t i, o = 0;

	// An escaped byte takes 4 characters plus the closing NUL, hence the margin of 5. 64 escaped
	// bytes need 257, which fits the 330-byte buffers of the callers.
	for (i = 0; i < n && i < 64 && o + 5 < dlen; i++) {
		unsigned char c = src[i];

		if (c >= 0x20 && c < 0x7f && c != '\\')
			dst[o++] = c;
		else
			o += scnprintf(dst + o, dlen - o, "\\x%02x", c);
	}
	dst[o] = 0;
}

static ssize_t blob_read(struct blob *b, char __user *ubuf, size_t count, loff_t *ppos)
{
	ssize_t ret;

	mutex_lock(&v_lock);
	// A blob that was never filled has no buffer; the empty string stands in, and with length 0
	// the reader gets end of file.
	ret = simple_read_from_buffer(ubuf, count, ppos, b->buf ? b->buf : "", b->len);
	mutex_unlock(&v_lock);
	return ret;
}

// Copies user data before the caller takes v_lock, so a slow page fault does not hold up others.
// The size is checked before allocating. On success the caller frees *out with kvfree; on error
// there is nothing to free.
static ssize_t copy_in(const char __user *ubuf, size_t count, char **out)
{
	if (count > BLOB_MAX)
		return -EFBIG;
	*out = vmemdup_user(ubuf, count);
	if (IS_ERR(*out))
		return PTR_ERR(*out);
	return 0;
}

/* Content files: a write at position 0 starts a new content. */
static ssize_t content_write(struct file *file, const char __user *ubuf,
			     size_t count, loff_t *ppos)
{
	struct blob *b = pde_data(file_inode(file));
	char *k;
	ssize_t ret = copy_in(ubuf, count, &k);

	if (ret)
		return ret;
	mutex_lock(&v_lock);
	// Without this, a short text written over a longer one would keep the old tail. Later writes
	// through the same open have a position above 0 and continue: "abc" then "de" gives "abcde".
	if (*ppos == 0)
		b->len = 0;
	ret = blob_put(b, *ppos, k, count);
	mutex_unlock(&v_lock);
	kvfree(k);
	if (ret)
		return ret;
	*ppos += count;
	return count;
}

static ssize_t pde_blob_read(struct file *file, char __user *ubuf, size_t count, loff_t *ppos)
{
	return blob_read(pde_data(file_inode(file)), ubuf, count, ppos);
}

static const struct proc_ops content_ops = {
	.proc_read = pde_blob_read,
	.proc_write = content_write,
	.proc_lseek = default_llseek,
};

static ssize_t rmc_write(struct file *file, const char __user *ubuf,
			 size_t count, loff_t *ppos)
{
	char *k, esc[330];
	ssize_t ret = copy_in(ubuf, count, &k);

	if (ret)
		return ret;
	mutex_lock(&v_lock);
	// Appends at the end of the record whatever the file position is, so separate opens add up
	// instead of overwriting each other.
	ret = blob_put(&b_rmc, b_rmc.len, k, count);
	escape(esc, sizeof(esc), k, count);
	// Logged even if storing the bytes failed. The count is the full size of the write, while the
	// text shows at most its first 64 bytes.
	event_add("rmc %zu \"%s\"", count, esc);
	mutex_unlock(&v_lock);
	kvfree(k);
	return ret ? ret : count;
}

static const struct proc_ops rmc_ops = {
	.proc_read = pde_blob_read,
	.proc_write = rmc_write,
	.proc_lseek = default_llseek,
};

static ssize_t events_write(struct file *file, const char __user *ubuf,
			    size_t count, loff_t *ppos)
{
	char *k, esc[330];
	size_t n = count;
	ssize_t ret = copy_in(ubuf, count, &k);

	if (ret)
		return ret;
	// event_add supplies the line end itself. A newline in the middle is escaped to \x0a, so one
	// write gives one log line.
	while (n && k[n - 1] == '\n')
		n--;
	mutex_lock(&v_lock);
	escape(esc, sizeof(esc), k, n);
	// Passed as an argument, not as the format, so that a % in the text is kept as it is.
	event_add("%s", esc);
	mutex_unlock(&v_lock);
	kvfree(k);
	return count;
}

static const struct proc_ops events_ops = {
	.proc_read = pde_blob_read,
	.proc_write = events_write,
	.proc_lseek = default_llseek,
};

static const struct proc_ops record_ops = {
	.proc_read = pde_blob_read,
	.proc_lseek = default_llseek,
};

static ssize_t reset_write(struct file *file, const char __user *ubuf,
			   size_t count, loff_t *ppos)
{
	// The written bytes are never looked at. One hold of the lock empties the three records
	// together; the content files board_type, uboot_rev and nvram keep what they have.
	mutex_lock(&v_lock);
	blob_clear(&b_rmc);
	blob_clear(&b_events);
	blob_clear(&b_nvset);
	mutex_unlock(&v_lock);
	return count;
}

static const struct proc_ops reset_ops = {
	.proc_write = reset_write,
};

static long nv_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	struct {
		char name[NV_NAME_LEN];
		char value[NV_VALUE_LEN];
	} *item;
	// Room for the longest line: 63 + 1 + 1023 + 1 characters and the NUL make 1089 of the 1090
	// bytes.
	char line[NV_NAME_LEN + NV_VALUE_LEN + 2];
	int n, refuse;

	if (cmd != HAL_NVRAM_SET)
		return -ENOTTY;
	item = memdup_user((void __user *)arg, sizeof(*item));
	if (IS_ERR(item))
		return PTR_ERR(item);
	// User space need not terminate the fields, and they are printed as strings below. A name
	// therefore keeps at most 63 characters and a value 1023.
	item->name[NV_NAME_LEN - 1] = 0;
	item->value[NV_VALUE_LEN - 1] = 0;
	mutex_lock(&v_lock);
	// The parameter can change at run time, so it is read once; the event, the record and the
	// return value then agree.
	refuse = nvram_refuse;
	// Refused requests appear in the event log too, but not in nvram_set. The event shows up to
	// 100 characters of the value; the record below holds it in full. Neither changes /proc/nvram.
	event_add("nvram %s=%.100s%s", item->name, item->value,
		  refuse ? " refused" : "");
	if (!refuse) {
		n = scnprintf(line, sizeof(line), "%s=%s\n", item->name, item->value);
		blob_put(&b_nvset, b_nvset.len, line, n);
	}
	mutex_unlock(&v_lock);
	kfree(item);
	return refuse ? -refuse : 0;
}

static const struct file_operations nv_fops = {
	.owner = THIS_MODULE,
	.unlocked_ioctl = nv_ioctl,
	.open = nonseekable_open,
	.llseek = no_llseek,
};

static struct miscdevice nv_misc = {
	.minor = MISC_DYNAMIC_MINOR,
	.name = "hal_nvram",
	.fops = &nv_fops,
	.mode = 0666,
};

// Compares whole list items: p stands at the start of an item, and the match must end at a comma
// or the end of the list. So hide=hal_nvram does not hide nvram. Spaces after commas are not
// skipped.
static bool hidden(const char *what)
{
	const char *p = hide;
	size_t n = strlen(what);

	while (p && *p) {
		if (!strncmp(p, what, n) && (p[n] == ',' || p[n] == 0))
			return true;
		p = strchr(p, ',');
		if (p)
			p++;
	}
	return false;
}

// Runs before the proc entries exist, so it needs no lock. An empty parameter leaves the blob
// empty, without a line end.
static void init_content(struct blob *b, const char *param)
{
	size_t n = strlen(param);

	if (n) {
		blob_put(b, 0, param, n);
		blob_put(b, n, "\n", 1);
	}
}

static struct proc_dir_entry *d_rmc, *d_rig;
static bool misc_ok;

// Shared by module exit and by a failed init, so it must cope with a half-finished setup: misc_ok
// tells whether the device was registered, and proc_remove accepts NULL for a directory that was
// not made. Entries go before the blobs, as their handlers use them.
static void rig_vendor_cleanup(void)
{
	if (misc_ok)
		misc_deregister(&nv_misc);
	remove_proc_entry("board_type", NULL);
	remove_proc_entry("uboot_rev", NULL);
	remove_proc_entry("nvram", NULL);
	proc_remove(d_rmc);
	proc_remove(d_rig);
	blob_clear(&b_board);
	blob_clear(&b_uboot);
	blob_clear(&b_nvram);
	blob_clear(&b_rmc);
	blob_clear(&b_events);
	blob_clear(&b_nvset);
}

static int __init rig_vendor_init(void)
{
	int ret;

	// Filled first, so that a reader finds the content as soon as an entry appears.
	init_content(&b_board, board_type);
	init_content(&b_uboot, uboot_rev);
	init_content(&b_nvram, nvram);

	if (!hidden("board_type") &&
	    !proc_create_data("board_type", 0644, NULL, &content_ops, &b_board))
		goto nomem;
	if (!hidden("uboot_rev") &&
	    !proc_create_data("uboot_rev", 0644, NULL, &content_ops, &b_uboot))
		goto nomem;
	if (!hidden("nvram") &&
	    !proc_create_data("nvram", 0644, NULL, &content_ops, &b_nvram))
		goto nomem;
	if (!hidden("rmc")) {
		d_rmc = proc_mkdir("rmc", NULL);
		if (!d_rmc || !proc_create_data("test", 0666, d_rmc, &rmc_ops, &b_rmc))
			goto nomem;
	}
	d_rig = proc_mkdir("rig", NULL);
	if (!d_rig ||
	    !proc_create_data("events", 0666, d_rig, &events_ops, &b_events) ||
	    !proc_create_data("nvram_set", 0444, d_rig, &record_ops, &b_nvset) ||
	    !proc_create("reset", 0200, d_rig, &reset_ops))
		goto nomem;
	// The only step with an error code of its own, so it cleans up and returns that code instead
	// of the -ENOMEM used for proc entries. misc_ok is set only after success, which keeps the
	// cleanup from deregistering a device that was never registered.
	if (!hidden("hal_nvram")) {
		ret = misc_register(&nv_misc);
		if (ret) {
			rig_vendor_cleanup();
			return ret;
		}
		misc_ok = true;
	}
	return 0;
nomem:
	rig_vendor_cleanup();
	return -ENOMEM;
}

static void __exit rig_vendor_exit(void)
{
	rig_vendor_cleanup();
}

module_init(rig_vendor_init);
module_exit(rig_vendor_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("test rig: vendor driver stand-in");
