/* Stand-ins for the device's NAND write tools.
 *
 *   nandwrite [-p|-o] [-g FILE_OFFSET] [-l LENGTH] -m FILE DEVICE
 *   nandwrite_mboot [-g FILE_OFFSET] [-l LENGTH] -m FILE
 *
 * Writes LENGTH bytes of FILE from FILE_OFFSET into the MTD device page by
 * page from its start, skipping the blocks that the driver reports bad and
 * padding the last page with 0xFF.  The device is not erased first.
 * nandwrite_mboot writes the boot-loader area, /dev/mtd1 (or the device named
 * in RIG_STATE/mboot_dev).  -p and -o are both accepted and recorded; the
 * data is written the same way.
 * Each call is recorded (rigbox.h); the exit record carries the offsets of
 * the skipped blocks: "exit 0 skipped=0x20000,0x40000".  Besides
 * RIG_STATE/fail/<tool>, RIG_STATE/fail/<tool>@<device name> (e.g.
 * nandwrite@mtd6) makes calls for that device fail. */
#include "rigbox.h"

#include <errno.h>
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *tool;
static char extra[1024];

static int fail(int status, const char *fmt, const char *arg)
{
	fprintf(stderr, "%s: ", tool);
	fprintf(stderr, fmt, arg, strerror(errno));
	fputc('\n', stderr);
	return rig_record_exit(tool, status, extra);
}

int nandwrite_main(int argc, char **argv)
{
	const char *file = NULL, *dev = NULL;
	uint64_t foff = 0, len = 0, done = 0;
	int have_len = 0, i, fd, in, inj;
	struct mtd_info_user mi;
	struct stat st;
	unsigned char *page;
	uint32_t chunk;
	uint64_t blk;
	char mbootdev[128], devfail[192];

	tool = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];
	rig_record_call(tool, argc, argv);
	inj = rig_injected_failure(tool);
	if (inj) {
		fprintf(stderr, "%s: injected failure\n", tool);
		return rig_record_exit(tool, inj, "injected");
	}
	for (i = 1; i < argc; i++) {
		int ok = 1;

		if (!strcmp(argv[i], "-p") || !strcmp(argv[i], "-o"))
			continue;
		if (!strcmp(argv[i], "-g") && i + 1 < argc)
			foff = rig_parse_num(argv[++i], &ok);
		else if (!strcmp(argv[i], "-l") && i + 1 < argc) {
			len = rig_parse_num(argv[++i], &ok);
			have_len = 1;
		} else if (!strcmp(argv[i], "-m") && i + 1 < argc)
			file = argv[++i];
		else if (argv[i][0] == '-')
			ok = 0;
		else if (!dev)
			dev = argv[i];
		else
			ok = 0;
		if (!ok) {
			errno = EINVAL;
			return fail(2, "bad argument %s (%s)", argv[i]);
		}
	}
	if (!strcmp(tool, "nandwrite_mboot")) {
		FILE *f = fopen(RIG_STATE "/mboot_dev", "r");

		snprintf(mbootdev, sizeof(mbootdev), "/dev/mtd1");
		if (f) {
			if (fscanf(f, "%127s", mbootdev) != 1)
				snprintf(mbootdev, sizeof(mbootdev), "/dev/mtd1");
			fclose(f);
		}
		if (dev) {
			errno = EINVAL;
			return fail(2, "unexpected device %s (%s)", dev);
		}
		dev = mbootdev;
	}
	if (!file || !dev) {
		errno = EINVAL;
		return fail(2, "usage: need -m FILE and a device%s(%s)", " ");
	}
	/* RIG_STATE/fail/<tool>@<device name> fails the calls for that device */
	snprintf(devfail, sizeof(devfail), "%s@%s", tool,
		 strrchr(dev, '/') ? strrchr(dev, '/') + 1 : dev);
	inj = rig_injected_failure(devfail);
	if (inj) {
		fprintf(stderr, "%s: injected failure on %s\n", tool, dev);
		return rig_record_exit(tool, inj, "injected");
	}
	in = open(file, O_RDONLY);
	if (in < 0 || fstat(in, &st) < 0)
		return fail(1, "cannot open %s (%s)", file);
	if (!have_len)
		len = (uint64_t)st.st_size > foff ? st.st_size - foff : 0;
	if ((uint64_t)st.st_size < foff + len) {
		errno = EINVAL;
		return fail(1, "file %s is shorter than offset + length (%s)", file);
	}
	fd = open(dev, O_RDWR);
	if (fd < 0)
		return fail(1, "cannot open %s (%s)", dev);
	if (ioctl(fd, MEMGETINFO, &mi) < 0)
		return fail(1, "MEMGETINFO on %s (%s)", dev);
	chunk = mi.writesize > 1 ? mi.writesize : 4096;
	if (chunk > mi.erasesize)
		chunk = mi.erasesize;
	page = malloc(chunk);
	if (!page)
		return fail(1, "out of memory%s (%s)", "");

	for (blk = 0; done < len; blk += mi.erasesize) {
		loff_t ofs = blk;
		int bad;
		uint32_t p;

		if (blk >= mi.size) {
			errno = ENOSPC;
			return fail(1, "data does not fit into %s (%s)", dev);
		}
		bad = ioctl(fd, MEMGETBADBLOCK, &ofs);
		if (bad < 0 && errno != EOPNOTSUPP)
			return fail(1, "MEMGETBADBLOCK on %s (%s)", dev);
		if (bad > 0) {
			size_t n = strlen(extra);

			printf("Bad block at 0x%llx, skipped\n", (unsigned long long)blk);
			snprintf(extra + n, sizeof(extra) - n, "%s0x%llx",
				 n ? "," : "skipped=", (unsigned long long)blk);
			continue;
		}
		for (p = 0; p < mi.erasesize && done < len; p += chunk) {
			uint64_t want = len - done < chunk ? len - done : chunk;
			ssize_t r;

			memset(page, 0xff, chunk);
			if (pread(in, page, want, foff + done) != (ssize_t)want)
				return fail(1, "read error on %s (%s)", file);
			r = pwrite(fd, page, chunk, blk + p);
			if (r != (ssize_t)chunk) {
				char where[256];

				snprintf(where, sizeof(where), "%s at 0x%llx", dev,
					 (unsigned long long)(blk + p));
				return fail(1, "write error on %s (%s)", where);
			}
			done += want;
		}
	}
	free(page);
	close(fd);
	close(in);
	return rig_record_exit(tool, 0, extra);
}
