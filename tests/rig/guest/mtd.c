/* Test clients for the MTD devices and the NVRAM driver.
 *
 *   mtd info DEV                    type, flags, size, erasesize, writesize
 *   mtd read DEV OFF LEN            raw bytes to standard output
 *   mtd readhex DEV OFF LEN         the bytes as lower-case hex
 *   mtd write DEV OFF FILE          FILE's bytes at OFF (no erase)
 *   mtd writehex DEV OFF HEX        the given bytes at OFF (no erase)
 *   mtd erase DEV OFF LEN           MEMERASE
 *   mtd lock|unlock|islocked DEV OFF LEN
 *   mtd isbad DEV OFF               prints "bad" or "good"
 *   mtd markbad DEV OFF             MEMSETBADBLOCK (until the chip is reloaded)
 *   mtd readgood DEV LEN            LEN bytes from the good blocks, from the
 *                                   start (as the NAND write tools lay them)
 *   mtd erasedev DEV                erases every good block (rig reset)
 *   mtd addpart MASTER NAME OFF LEN adds a partition (BLKPG)
 *   nvram set NAME VALUE [DEV]      the NVRAM set request (ioctl 0x40615)
 * A failing call prints "errno=N" on standard output and exits with 1. */
#include "rigbox.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/blkpg.h>
#include <mtd/mtd-user.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int err(const char *what)
{
	int e = errno;

	fprintf(stderr, "%s: %s (errno %d)\n", what, strerror(e), e);
	printf("errno=%d\n", e);
	return 1;
}

static uint64_t num(const char *s)
{
	int ok;
	uint64_t v = rig_parse_num(s, &ok);

	if (!ok) {
		fprintf(stderr, "bad number %s\n", s);
		exit(2);
	}
	return v;
}

static int open_dev(const char *dev, int flags)
{
	int fd = open(dev, flags);

	if (fd < 0) {
		err(dev);
		exit(1);
	}
	return fd;
}

static int hexval(int c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

static int do_read(int fd, uint64_t off, uint64_t len, int hex)
{
	unsigned char buf[65536];

	while (len) {
		size_t want = len > sizeof(buf) ? sizeof(buf) : len;
		ssize_t n = pread(fd, buf, want, off);
		ssize_t i;

		if (n < 0)
			return err("read");
		if (n == 0)
			break;
		if (hex)
			for (i = 0; i < n; i++)
				printf("%02x", buf[i]);
		else if (fwrite(buf, 1, n, stdout) != (size_t)n)
			return err("write stdout");
		off += n;
		len -= n;
	}
	if (hex)
		printf("\n");
	return 0;
}

static int do_write(int fd, uint64_t off, const unsigned char *data, size_t n)
{
	ssize_t w = pwrite(fd, data, n, off);

	if (w < 0)
		return err("write");
	if ((size_t)w != n) {
		errno = EIO;
		return err("short write");
	}
	return 0;
}

static int erase_range(int fd, uint64_t off, uint64_t len)
{
	struct erase_info_user ei = { (uint32_t)off, (uint32_t)len };

	if (ioctl(fd, MEMERASE, &ei) < 0)
		return err("MEMERASE");
	return 0;
}

int mtd_main(int argc, char **argv)
{
	const char *op = argc > 1 ? argv[1] : "";
	const char *dev = argc > 2 ? argv[2] : "";
	int fd;

	if (!strcmp(op, "info") && argc == 3) {
		struct mtd_info_user mi;

		fd = open_dev(dev, O_RDONLY);
		if (ioctl(fd, MEMGETINFO, &mi) < 0)
			return err("MEMGETINFO");
		printf("type=%u flags=0x%x size=%u erasesize=%u writesize=%u oobsize=%u\n",
		       mi.type, mi.flags, mi.size, mi.erasesize, mi.writesize, mi.oobsize);
		return 0;
	}
	if ((!strcmp(op, "read") || !strcmp(op, "readhex")) && argc == 5) {
		fd = open_dev(dev, O_RDONLY);
		return do_read(fd, num(argv[3]), num(argv[4]), op[4] == 'h');
	}
	if (!strcmp(op, "write") && argc == 5) {
		FILE *f = fopen(argv[4], "rb");
		unsigned char *buf;
		long n;
		int r;

		if (!f)
			return err(argv[4]);
		fseek(f, 0, SEEK_END);
		n = ftell(f);
		rewind(f);
		buf = malloc(n ? n : 1);
		if (!buf || fread(buf, 1, n, f) != (size_t)n)
			return err("read file");
		fclose(f);
		fd = open_dev(dev, O_RDWR);
		r = do_write(fd, num(argv[3]), buf, n);
		free(buf);
		return r;
	}
	if (!strcmp(op, "writehex") && argc == 5) {
		size_t n = strlen(argv[4]) / 2, i;
		unsigned char *buf = malloc(n + 1);

		for (i = 0; i < n; i++) {
			int h = hexval(argv[4][2 * i]), l = hexval(argv[4][2 * i + 1]);

			if (h < 0 || l < 0) {
				fprintf(stderr, "bad hex\n");
				return 2;
			}
			buf[i] = h << 4 | l;
		}
		fd = open_dev(dev, O_RDWR);
		return do_write(fd, num(argv[3]), buf, n);
	}
	if (!strcmp(op, "erase") && argc == 5) {
		fd = open_dev(dev, O_RDWR);
		return erase_range(fd, num(argv[3]), num(argv[4]));
	}
	if ((!strcmp(op, "lock") || !strcmp(op, "unlock") || !strcmp(op, "islocked")) &&
	    argc == 5) {
		struct erase_info_user ei = { (uint32_t)num(argv[3]), (uint32_t)num(argv[4]) };
		unsigned long req = op[0] == 'l' ? MEMLOCK : op[0] == 'u' ? MEMUNLOCK : MEMISLOCKED;
		int r;

		fd = open_dev(dev, O_RDWR);
		r = ioctl(fd, req, &ei);
		if (r < 0)
			return err(op);
		if (req == MEMISLOCKED)
			printf("%s\n", r ? "locked" : "unlocked");
		return 0;
	}
	if (!strcmp(op, "markbad") && argc == 4) {
		loff_t ofs = num(argv[3]);

		fd = open_dev(dev, O_RDWR);
		if (ioctl(fd, MEMSETBADBLOCK, &ofs) < 0)
			return err(op);
		return 0;
	}
	if (!strcmp(op, "isbad") && argc == 4) {
		loff_t ofs = num(argv[3]);
		int r;

		fd = open_dev(dev, O_RDONLY);
		r = ioctl(fd, MEMGETBADBLOCK, &ofs);
		if (r < 0)
			return err("MEMGETBADBLOCK");
		printf("%s\n", r ? "bad" : "good");
		return 0;
	}
	if (!strcmp(op, "readgood") && argc == 4) {
		struct mtd_info_user mi;
		uint64_t b, left = num(argv[3]);

		fd = open_dev(dev, O_RDONLY);
		if (ioctl(fd, MEMGETINFO, &mi) < 0)
			return err("MEMGETINFO");
		for (b = 0; b < mi.size && left; b += mi.erasesize) {
			loff_t ofs = b;
			uint64_t n = left < mi.erasesize ? left : mi.erasesize;

			if (ioctl(fd, MEMGETBADBLOCK, &ofs) > 0)
				continue;
			if (do_read(fd, b, n, 0))
				return 1;
			left -= n;
		}
		return left ? 1 : 0;
	}
	if (!strcmp(op, "erasedev") && argc == 3) {
		struct mtd_info_user mi;
		uint64_t b;

		fd = open_dev(dev, O_RDWR);
		if (ioctl(fd, MEMGETINFO, &mi) < 0)
			return err("MEMGETINFO");
		for (b = 0; b < mi.size; b += mi.erasesize) {
			loff_t ofs = b;
			int bad = ioctl(fd, MEMGETBADBLOCK, &ofs);

			if (bad > 0)
				continue;
			if (erase_range(fd, b, mi.erasesize))
				return 1;
		}
		return 0;
	}
	if (!strcmp(op, "addpart") && argc == 6) {
		struct blkpg_partition part;
		struct blkpg_ioctl_arg arg;

		memset(&part, 0, sizeof(part));
		part.start = num(argv[4]);
		part.length = num(argv[5]);
		snprintf(part.devname, sizeof(part.devname), "%s", argv[3]);
		memset(&arg, 0, sizeof(arg));
		arg.op = BLKPG_ADD_PARTITION;
		arg.datalen = sizeof(part);
		arg.data = &part;
		fd = open_dev(dev, O_RDWR);
		if (ioctl(fd, BLKPG, &arg) < 0)
			return err("BLKPG_ADD_PARTITION");
		return 0;
	}
	fprintf(stderr, "usage: mtd info|read|readhex|write|writehex|erase|lock|unlock|"
		"islocked|isbad|markbad|readgood|erasedev|addpart DEV ...\n");
	return 2;
}

#define HAL_NVRAM_SET 0x40615

struct nvram_item {
	char name[64];
	char value[1024];
};

int nvram_main(int argc, char **argv)
{
	struct nvram_item item;
	const char *dev = argc > 4 ? argv[4] : "/dev/hal_nvram";
	int fd;

	if (argc < 4 || strcmp(argv[1], "set")) {
		fprintf(stderr, "usage: nvram set NAME VALUE [DEV]\n");
		return 2;
	}
	_Static_assert(sizeof(item) == 1088, "NVRAM record is 1088 bytes");
	memset(&item, 0, sizeof(item));
	strncpy(item.name, argv[2], sizeof(item.name) - 1);
	strncpy(item.value, argv[3], sizeof(item.value) - 1);
	fd = open(dev, O_RDWR);
	if (fd < 0)
		return err(dev);
	if (ioctl(fd, HAL_NVRAM_SET, &item) < 0)
		return err("NVRAM set");
	printf("ok\n");
	close(fd);
	return 0;
}
