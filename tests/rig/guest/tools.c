/* Stand-ins for the device's other tools and for the main application.
 *
 *   ubiupdatevol VOLUME --skip N -s N FILE
 *        copies the range of FILE into RIG_STATE/ubi/<basename of VOLUME>
 *   loadtools FILE SECTION
 *        keeps a copy of FILE as RIG_STATE/loadtools/<call>-<SECTION>
 *   flash_tool w FILE
 *        keeps a copy of FILE as RIG_STATE/flash_tool/<call>-<basename>
 *   reboot (installed as /tmp/reboot by a scenario)
 *        only records the call
 *   daemon, core
 *        long-running processes; they log their start and the signal that
 *        ends them to RIG_STATE/procs.log
 *   pty SIGNAL SECONDS COMMAND [ARG...]
 *        runs COMMAND in a session of its own on a new pseudo-terminal
 *        (standard input, output and error), copying what it writes; once
 *        the terminal is raw (no canonical input, no echo) sends SIGNAL to
 *        COMMAND's process group and waits up to SECONDS for the group to
 *        end; prints "raw", then "restored" or "left raw" (the terminal's
 *        attributes against those before COMMAND ran), or "never raw"
 * Every call but pty's is recorded (rigbox.h) and can be made to fail
 * through RIG_STATE/fail/<tool>. */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE
#include "rigbox.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static const char *base(const char *p)
{
	const char *s = strrchr(p, '/');

	return s ? s + 1 : p;
}

static int begin(const char *tool, int argc, char **argv)
{
	int inj;

	rig_record_call(tool, argc, argv);
	inj = rig_injected_failure(tool);
	if (inj)
		fprintf(stderr, "%s: injected failure\n", tool);
	return inj;
}

int ubiupdatevol_main(int argc, char **argv)
{
	const char *tool = "ubiupdatevol", *vol = NULL, *file = NULL;
	uint64_t skip = 0, size = 0;
	int have_size = 0, i, ok = 1, inj;
	char dst[256];

	inj = begin(tool, argc, argv);
	if (inj)
		return rig_record_exit(tool, inj, "injected");
	for (i = 1; i < argc && ok; i++) {
		if (!strcmp(argv[i], "--skip") && i + 1 < argc)
			skip = rig_parse_num(argv[++i], &ok);
		else if (!strcmp(argv[i], "-s") && i + 1 < argc) {
			size = rig_parse_num(argv[++i], &ok);
			have_size = 1;
		} else if (argv[i][0] == '-')
			ok = 0;
		else if (!vol)
			vol = argv[i];
		else if (!file)
			file = argv[i];
		else
			ok = 0;
	}
	if (!ok || !vol || !file || !have_size) {
		fprintf(stderr, "usage: ubiupdatevol VOLUME --skip N -s N FILE\n");
		return rig_record_exit(tool, 2, "usage");
	}
	rig_mkdirs(RIG_STATE "/ubi");
	snprintf(dst, sizeof(dst), RIG_STATE "/ubi/%s", base(vol));
	if (rig_copy_range(file, skip, size, dst)) {
		fprintf(stderr, "ubiupdatevol: cannot read %s\n", file);
		return rig_record_exit(tool, 1, "short");
	}
	return rig_record_exit(tool, 0, NULL);
}

static int keep_copy(const char *tool, const char *file, const char *label)
{
	char dir[128], dst[512];

	snprintf(dir, sizeof(dir), RIG_STATE "/%s", tool);
	rig_mkdirs(dir);
	snprintf(dst, sizeof(dst), "%s/%d-%s", dir, rig_call_seq(tool), label);
	{
		FILE *in = fopen(file, "rb"), *out = fopen(dst, "wb");
		char buf[8192];
		size_t n;

		if (!in || !out) {
			if (in)
				fclose(in);
			if (out)
				fclose(out);
			return -1;
		}
		while ((n = fread(buf, 1, sizeof(buf), in)) > 0)
			fwrite(buf, 1, n, out);
		fclose(in);
		fclose(out);
	}
	return 0;
}

int loadtools_main(int argc, char **argv)
{
	const char *tool = "loadtools";
	int inj = begin(tool, argc, argv);

	if (inj)
		return rig_record_exit(tool, inj, "injected");
	if (argc != 3) {
		fprintf(stderr, "usage: loadtools FILE SECTION\n");
		return rig_record_exit(tool, 2, "usage");
	}
	if (keep_copy(tool, argv[1], base(argv[2]))) {
		fprintf(stderr, "loadtools: cannot read %s\n", argv[1]);
		return rig_record_exit(tool, 1, "unreadable");
	}
	return rig_record_exit(tool, 0, NULL);
}

int flash_tool_main(int argc, char **argv)
{
	const char *tool = "flash_tool";
	int inj = begin(tool, argc, argv);

	if (inj)
		return rig_record_exit(tool, inj, "injected");
	if (argc != 3 || strcmp(argv[1], "w")) {
		fprintf(stderr, "usage: flash_tool w FILE\n");
		return rig_record_exit(tool, 2, "usage");
	}
	if (keep_copy(tool, argv[2], base(argv[2]))) {
		fprintf(stderr, "flash_tool: cannot read %s\n", argv[2]);
		return rig_record_exit(tool, 1, "unreadable");
	}
	return rig_record_exit(tool, 0, NULL);
}

int reboot_main(int argc, char **argv)
{
	const char *tool = "reboot";
	int inj = begin(tool, argc, argv);

	return rig_record_exit(tool, inj, inj ? "injected" : NULL);
}

static const char *proc_name;

static void on_term(int sig)
{
	rig_log(RIG_STATE "/procs.log", "%s %d ended by signal %d\n", proc_name,
		(int)getpid(), sig);
	signal(sig, SIG_DFL);
	raise(sig);
}

int fakeproc_main(int argc, char **argv)
{
	(void)argc;
	proc_name = base(argv[0]);
	signal(SIGTERM, on_term);
	signal(SIGINT, on_term);
	signal(SIGHUP, on_term);
	rig_log(RIG_STATE "/procs.log", "%s %d started\n", proc_name, (int)getpid());
	for (;;)
		pause();
}

static double now_s(void)
{
	struct timespec ts;

	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec / 1e9;
}

static int same_attrs(const struct termios *a, const struct termios *b)
{
	return a->c_iflag == b->c_iflag && a->c_oflag == b->c_oflag &&
	       a->c_cflag == b->c_cflag && a->c_lflag == b->c_lflag &&
	       !memcmp(a->c_cc, b->c_cc, sizeof(a->c_cc));
}

/* Copies what the terminal has for up to ms milliseconds. */
static void pty_drain(int master, int ms)
{
	struct pollfd pfd = { master, POLLIN, 0 };
	char buf[4096];
	ssize_t n;

	while (poll(&pfd, 1, ms) > 0 && (n = read(master, buf, sizeof(buf))) > 0) {
		fwrite(buf, 1, (size_t)n, stdout);
		ms = 0;
	}
	fflush(stdout);
}

int pty_main(int argc, char **argv)
{
	struct termios before, cur;
	int master, slave, sig, seconds, raw = 0;
	double end;
	pid_t pid;

	if (argc < 4) {
		fprintf(stderr, "usage: pty SIGNAL SECONDS COMMAND [ARG...]\n");
		return 2;
	}
	sig = atoi(argv[1]);
	seconds = atoi(argv[2]);
	master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master < 0 || grantpt(master) || unlockpt(master) ||
	    (slave = open(ptsname(master), O_RDWR | O_NOCTTY)) < 0 || tcgetattr(slave, &before)) {
		perror("pty");
		return 1;
	}
	fflush(stdout);
	pid = fork();
	if (pid == 0) {
		setsid();
		ioctl(slave, TIOCSCTTY, 0);
		dup2(slave, 0);
		dup2(slave, 1);
		dup2(slave, 2);
		close(master);
		close(slave);
		execv(argv[3], argv + 3);
		_exit(127);
	}
	for (end = now_s() + seconds; !raw && now_s() < end && waitpid(pid, NULL, WNOHANG) == 0;) {
		pty_drain(master, 20);
		raw = !tcgetattr(master, &cur) && !(cur.c_lflag & (ICANON | ECHO));
	}
	if (!raw) {
		kill(-pid, SIGKILL);
		printf("\nnever raw\n");
		return 0;
	}
	printf("\nraw\n");
	kill(-pid, sig);
	/* The group has ended when no process of it is left to signal. */
	for (end = now_s() + seconds; now_s() < end && (kill(-pid, 0) == 0 || errno != ESRCH);) {
		waitpid(pid, NULL, WNOHANG);
		pty_drain(master, 20);
	}
	waitpid(pid, NULL, WNOHANG);
	printf("\n%s\n", !tcgetattr(slave, &cur) && same_attrs(&before, &cur) ? "restored" : "left raw");
	return 0;
}
