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
 * Every call is recorded (rigbox.h) and can be made to fail through
 * RIG_STATE/fail/<tool>. */
#include "rigbox.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
