/* Process 1 of the rig's VM.
 *
 * Mounts the kernel file systems, runs /rig/boot.sh, reaps orphans and
 * records every reboot-style signal it receives (TERM, USR1, USR2, INT, HUP)
 * as a line "<seconds> sig<NAME> pid=<sender>" in RIG_STATE/signals and in
 * /proc/rig/events.  Signals never stop it: when boot.sh ends, it syncs and
 * powers the VM off. */
#include "rigbox.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Boots the VM and stays until its boot script ends. init_main mounts the kernel file systems
   first, since the probe check reads /proc and the console is under /dev. A probe boot prints its
   marker and powers off; otherwise the state directory is made, on_signal is installed and a child
   runs boot.sh while the parent reaps. on_signal can interrupt at any moment, so it builds its
   line with fmt_u and put_line, which use local buffers and system calls instead of stdio. */
static char *fmt_u(char *p, unsigned long v)
{
	char tmp[24];
	int n = 0;

	/* Digits come out lowest first and are reversed below; the do loop makes 0 print as "0". */
	do {
		tmp[n++] = '0' + v % 10;
		v /= 10;
	} while (v);
	while (n)
		*p++ = tmp[--n];
	return p;
}

static void put_line(const char *path, const char *s, size_t n)
{
	int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);

	if (fd >= 0) {
		ssize_t r = write(fd, s, n);
		(void)r;
		close(fd);
	}
}

static void on_signal(int sig, siginfo_t *si, void *uc)
{
	char line[128], *p = line;
	const char *name = "?";
	struct timespec ts;
	/* The wait loop in init_main tests errno, which the calls here could overwrite. */
	int saved = errno;

	(void)uc;
	switch (sig) {
	case SIGTERM: name = "TERM"; break;
	case SIGUSR1: name = "USR1"; break;
	case SIGUSR2: name = "USR2"; break;
	case SIGINT: name = "INT"; break;
	case SIGHUP: name = "HUP"; break;
	}
	clock_gettime(CLOCK_MONOTONIC, &ts);
	p = fmt_u(p, ts.tv_sec);
	*p++ = '.';
	{
		/* Padded to six digits: 5000000 ns is 5000 us, written as "005000". */
		unsigned long us = ts.tv_nsec / 1000;
		char d[6];
		int i;

		for (i = 5; i >= 0; i--) {
			d[i] = '0' + us % 10;
			us /= 10;
		}
		memcpy(p, d, 6);
		p += 6;
	}
	memcpy(p, " sig", 4);
	p += 4;
	memcpy(p, name, strlen(name));
	p += strlen(name);
	memcpy(p, " pid=", 5);
	p += 5;
	p = fmt_u(p, si ? (unsigned long)si->si_pid : 0);
	*p++ = '\n';
	put_line(RIG_STATE "/signals", line, p - line);
	/* the events file stamps its own time: give it the text only */
	{
		/* "12.005000 sigTERM pid=7" is passed on as "sigTERM pid=7". */
		char *q = strchr(line, ' ');

		if (q)
			put_line("/proc/rig/events", q + 1, p - q - 1);
	}
	errno = saved;
}

static int has_word(const char *file, const char *word)
{
	char buf[4096];
	int fd = open(file, O_RDONLY);
	ssize_t n;
	char *p;
	size_t wl = strlen(word);

	if (fd < 0)
		return 0;
	n = read(fd, buf, sizeof(buf) - 1);
	close(fd);
	if (n <= 0)
		return 0;
	buf[n] = 0;
	/* Only whole words count: "rig.probe" is not found in "rig.probe2". */
	for (p = buf; (p = strstr(p, word)); p += wl)
		if ((p == buf || p[-1] == ' ') &&
		    (p[wl] == 0 || p[wl] == ' ' || p[wl] == '\n'))
			return 1;
	return 0;
}

static void power_off(void)
{
	sync();
	reboot(RB_POWER_OFF);
	/* Process 1 must not return, as the kernel panics when it exits. */
	for (;;)
		pause();
}

int init_main(int argc, char **argv)
{
	struct sigaction sa;
	pid_t boot;
	int status = 0;
	static const int sigs[] = { SIGTERM, SIGUSR1, SIGUSR2, SIGINT, SIGHUP };
	size_t i;

	(void)argc;
	(void)argv;
	mkdir("/proc", 0755);
	mkdir("/sys", 0755);
	mkdir("/dev", 0755);
	mount("proc", "/proc", "proc", 0, NULL);
	mount("sysfs", "/sys", "sysfs", 0, NULL);
	mount("devtmpfs", "/dev", "devtmpfs", 0, NULL);

	if (has_word("/proc/cmdline", "rig.probe")) {
		static const char msg[] = "RIG-PROBE-OK\n";
		int fd = open("/dev/console", O_WRONLY);

		if (fd >= 0) {
			ssize_t r = write(fd, msg, sizeof(msg) - 1);
			(void)r;
		}
		power_off();
	}

	rig_mkdirs(RIG_STATE);
	memset(&sa, 0, sizeof(sa));
	sa.sa_sigaction = on_signal;
	/* SA_SIGINFO supplies the sender's pid; SA_RESTART resumes an interrupted waitpid. */
	sa.sa_flags = SA_SIGINFO | SA_RESTART;
	sigemptyset(&sa.sa_mask);
	for (i = 0; i < sizeof(sigs) / sizeof(sigs[0]); i++)
		sigaction(sigs[i], &sa, NULL);

	boot = fork();
	if (boot == 0) {
		static char *const bargv[] = { "/bin/sh", "/rig/boot.sh", NULL };
		static char *const envp[] = {
			"PATH=/bin:/sbin:/usr/bin:/usr/sbin",
			"HOME=/root", "TERM=dumb", NULL
		};
		int fd = open("/dev/console", O_RDWR);

		if (fd >= 0) {
			dup2(fd, 0);
			dup2(fd, 1);
			dup2(fd, 2);
			if (fd > 2)
				close(fd);
		}
		setsid();
		/* Until this point the child would record signals through the inherited handler. */
		for (i = 0; i < sizeof(sigs) / sizeof(sigs[0]); i++)
			signal(sigs[i], SIG_DFL);
		execve(bargv[0], bargv, envp);
		_exit(127);
	}
	/* Orphans are handed to process 1, so any child is reaped, but only boot.sh's end or having no
	   children stops the loop. */
	for (;;) {
		pid_t p = waitpid(-1, &status, 0);

		if (p == boot)
			break;
		if (p < 0 && errno == ECHILD)
			break;
	}
	{
		char line[64];
		/* Exit code 3 shows as 3, death by signal 9 as 137; 127 can mean that the exec failed. */
		int n = snprintf(line, sizeof(line), "rig-init: boot.sh ended, status %d\n",
				 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
		int fd = open("/dev/console", O_WRONLY);

		if (fd >= 0) {
			ssize_t r = write(fd, line, n);
			(void)r;
			close(fd);
		}
	}
	power_off();
	return 0;
}
