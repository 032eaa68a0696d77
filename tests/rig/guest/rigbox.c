#include "rigbox.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

/* An empty argument counts as not plain, so it shows up as '' instead of vanishing from the line.
   Within quotes, a single quote is written as close, escaped quote, reopen: it's becomes
   'it'\''s'. */
static void quote_into(FILE *f, const char *a)
{
	const char *p;
	int plain = *a != 0;

	for (p = a; *p; p++)
		if (!(('a' <= *p && *p <= 'z') || ('A' <= *p && *p <= 'Z') ||
		      ('0' <= *p && *p <= '9') || strchr("/._-+=:,@%", *p)))
			plain = 0;
	if (plain) {
		fputs(a, f);
		return;
	}
	fputc('\'', f);
	for (p = a; *p; p++) {
		if (*p == '\'')
			fputs("'\\''", f);
		else
			fputc(*p, f);
	}
	fputc('\'', f);
}

static void append_line(const char *path, const char *tool, int argc, char **argv)
{
	FILE *f = fopen(path, "a");
	int i;

	if (!f)
		return;
	fputs(tool, f);
	for (i = 1; i < argc; i++) {
		fputc(' ', f);
		quote_into(f, argv[i]);
	}
	fputc('\n', f);
	fclose(f);
}

int rig_mkdirs(const char *path)
{
	char buf[512];
	char *p;

	snprintf(buf, sizeof(buf), "%s", path);
	/* Cuts the path at each slash in turn: /rig/state/calls makes /rig, then /rig/state, and the
	   final mkdir makes the rest. Starting at buf + 1 skips the root slash. Results are ignored
	   here since parents often exist already; a parent that could not be made shows up in the
	   final mkdir. */
	for (p = buf + 1; *p; p++) {
		if (*p == '/') {
			*p = 0;
			mkdir(buf, 0755);
			*p = '/';
		}
	}
	return mkdir(buf, 0755) == 0 || errno == EEXIST ? 0 : -1;
}

void rig_record_call(const char *tool, int argc, char **argv)
{
	char path[256];

	rig_mkdirs(RIG_STATE "/calls");
	append_line(RIG_STATE "/calls.log", tool, argc, argv);
	snprintf(path, sizeof(path), RIG_STATE "/calls/%s", tool);
	append_line(path, tool, argc, argv);
	rig_injected_delay(tool);
}

void rig_injected_delay(const char *tool)
{
	char path[256];
	FILE *f;
	unsigned long secs = 0;

	snprintf(path, sizeof(path), RIG_STATE "/hang/%s", tool);
	f = fopen(path, "r");
	if (!f)
		return;
	if (fscanf(f, "%lu", &secs) != 1)
		secs = 0;
	fclose(f);
	rig_log(RIG_STATE "/hang.log", "%s %d hangs %lu s\n", tool, (int)getpid(), secs);
	while (secs > 0) {
		unsigned n = secs > 3600 ? 3600 : (unsigned)secs;

		secs -= n - sleep(n);
	}
}

int rig_record_exit(const char *tool, int status, const char *extra)
{
	char path[256];

	snprintf(path, sizeof(path), RIG_STATE "/calls/%s.exit", tool);
	rig_log(path, "exit %d%s%s\n", status, extra && *extra ? " " : "",
		extra ? extra : "");
	return status;
}

int rig_call_seq(const char *tool)
{
	char path[256], line[1024];
	FILE *f;
	int n = 0;

	snprintf(path, sizeof(path), RIG_STATE "/calls/%s", tool);
	f = fopen(path, "r");
	if (!f)
		return 1;
	/* A line longer than the buffer arrives in pieces, and only the piece holding the newline is
	   counted. */
	while (fgets(line, sizeof(line), f))
		if (strchr(line, '\n'))
			n++;
	fclose(f);
	return n ? n : 1;
}

int rig_injected_failure(const char *tool)
{
	char path[256];
	FILE *f;
	long count = 0, status = 1;

	snprintf(path, sizeof(path), RIG_STATE "/fail/%s", tool);
	f = fopen(path, "r");
	if (!f)
		return 0;
	if (fscanf(f, "%ld %ld", &count, &status) < 1)
		count = 0;
	fclose(f);
	if (count == 0)
		return 0;
	/* A file holding "2 7" makes this call return 7 and becomes "1 7"; once it reads 0, calls run
	   normally. A negative count is not rewritten, so it keeps failing. */
	if (count > 0) {
		f = fopen(path, "w");
		if (f) {
			fprintf(f, "%ld %ld\n", count - 1, status);
			fclose(f);
		}
	}
	/* A stored status of 0 is turned into 1, because 0 tells the caller that no failure is
	   injected. */
	return status ? (int)status : 1;
}

void rig_log(const char *file, const char *fmt, ...)
{
	FILE *f = fopen(file, "a");
	va_list ap;

	if (!f)
		return;
	va_start(ap, fmt);
	vfprintf(f, fmt, ap);
	va_end(ap);
	fclose(f);
}

uint64_t rig_parse_num(const char *s, int *ok)
{
	char *end;
	unsigned long long v;

	/* strtoull sets errno on overflow but never clears it, so an older error would spoil the check
	   below. Base 0 reads 0x10 as 16 and 010 as 8; empty text or a tail as in 12k clears *ok. */
	errno = 0;
	v = strtoull(s, &end, 0);
	if (ok)
		*ok = (*s && !*end && !errno);
	return v;
}

/* Copy len bytes of src from off into dst (created/truncated).  A source
 * shorter than off + len fails. */
int rig_copy_range(const char *src, uint64_t off, uint64_t len, const char *dst)
{
	char buf[65536];
	int in, out;
	uint64_t done = 0;

	in = open(src, O_RDONLY);
	if (in < 0)
		return -1;
	out = open(dst, O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (out < 0) {
		close(in);
		return -1;
	}
	/* 100000 bytes go as 65536 and then 34464. A read of 0 means the source ended early: the loop
	   stops with done below len, and dst keeps the part already copied. */
	while (done < len) {
		size_t want = len - done > sizeof(buf) ? sizeof(buf) : len - done;
		ssize_t n = pread(in, buf, want, off + done);

		if (n <= 0 || write(out, buf, n) != n)
			break;
		done += n;
	}
	close(in);
	close(out);
	return done == len ? 0 : -1;
}

/* /bin/busybox with RIG_BIN_BUSYBOX=update: the device's busybox carries
 * the flash applets of the program under test; the rest is busybox's. */
int rig_serve_loopback(const char *name, int port, void (*session)(int fd))
{
	struct sockaddr_in a;
	int s, one = 1;

	/* With SIGCHLD ignored, finished children are reaped without a wait call. With SIGPIPE
	   ignored, writing to a closed connection returns an error instead of killing the session. */
	signal(SIGCHLD, SIG_IGN);
	signal(SIGPIPE, SIG_IGN);
	s = socket(AF_INET, SOCK_STREAM, 0);
	setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
	memset(&a, 0, sizeof(a));
	a.sin_family = AF_INET;
	a.sin_port = htons(port);
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (bind(s, (void *)&a, sizeof(a)) || listen(s, 16)) {
		perror(name);
		return 1;
	}
	for (;;) {
		int c = accept(s, NULL, NULL);

		if (c < 0) {
			if (errno == EINTR)
				continue;
			return 1;
		}
		if (fork() == 0) {
			close(s);
			session(c);
		}
		/* The child holds its own copy of the descriptor. If the parent kept this one, the
		   connection would stay open after the session ended and descriptors would pile up. */
		close(c);
	}
}

static int busybox_main(int argc, char **argv)
{
	(void)argc;
	if (argv[1] && (!strcmp(argv[1], "flashcp") || !strcmp(argv[1], "flash_eraseall")))
		execv("/bin/update", argv);
	else
		execv("/rig/bin/busybox", argv);
	perror("busybox dispatch");
	return 127;
}

struct applet {
	const char *name;
	int (*main)(int, char **);
};

static const struct applet applets[] = {
	{ "init", init_main },
	{ "busybox", busybox_main },
	{ "nandwrite", nandwrite_main },
	{ "nandwrite_mboot", nandwrite_main },
	{ "ubiupdatevol", ubiupdatevol_main },
	{ "loadtools", loadtools_main },
	{ "flash_tool", flash_tool_main },
	{ "reboot", reboot_main },
	{ "daemon", fakeproc_main },
	{ "core", fakeproc_main },
	{ "mtd", mtd_main },
	{ "nvram", nvram_main },
	{ "pty", pty_main },
	{ "ftpd", ftpd_main },
	{ "httpd", httpd_main },
};

int main(int argc, char **argv)
{
	const char *base = strrchr(argv[0], '/');
	size_t i;

	base = base ? base + 1 : argv[0];
	if (!strcmp(base, "rigbox")) {
		if (argc < 2) {
			fprintf(stderr, "usage: rigbox APPLET [ARGS]\n");
			return 1;
		}
		/* Shifts the arguments so that the applet finds its own name in argv[0], just as when it
		   is started through a link. */
		argv++;
		argc--;
		base = argv[0];
	}
	for (i = 0; i < sizeof(applets) / sizeof(applets[0]); i++)
		if (!strcmp(base, applets[i].name))
			return applets[i].main(argc, argv);
	fprintf(stderr, "rigbox: unknown applet %s\n", base);
	return 127;
}
