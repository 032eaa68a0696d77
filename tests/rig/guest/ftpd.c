/* A small FTP server for the rig, on 127.0.0.1 only.
 *
 *   ftpd [-p PORT] [-r ROOT] [-u USER] [-P PASSWORD] [-l LOG]
 *
 * Passive mode only (PASV, EPSV); RETR with REST, SIZE, STOR, LIST/NLST,
 * CWD/PWD.  One login is accepted.  Every command line received is logged
 * (RIG_STATE/ftpd.log by default), passwords included. */
#include "rigbox.h"

#include <arpa/inet.h>
#include <dirent.h>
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

/* Serves one FTP client for the life of the process. session reads a command line, logs it, splits
   off the verb and answers with reply, all over the one stdio stream ctl. Client paths go through
   resolve, which maps them under root. File data uses a second socket: PASV or EPSV leaves a
   listener in pasv and the next transfer uses it up through accept_data, so a new one must be
   opened before every transfer. cwd, pasv and rest carry state between commands and end with the
   process, because session finishes in _exit. */
static const char *root = "/srv/ftp", *user = "admin", *pass = "admin";
static const char *logf = RIG_STATE "/ftpd.log";
static FILE *ctl;
/* An FTP path as the client sees it, without root; the process's own working directory is not
   changed to match. */
static char cwd[1024] = "/";
/* -1 means that no listener is waiting. */
static int pasv = -1;
/* Byte offset set by REST, used and cleared by the next RETR that can open its file. */
static long long rest;

static void reply(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void reply(const char *fmt, ...)
{
	va_list ap;

	va_start(ap, fmt);
	vfprintf(ctl, fmt, ap);
	va_end(ap);
	fputs("\r\n", ctl);
	/* The stream is buffered and the client waits for the answer, so it must be pushed out now. */
	fflush(ctl);
}

/* Resolve an FTP path against the current directory into a file system path
 * under root; ".." is refused.  vpath gets the normalised FTP path. */
static int resolve(const char *arg, char *vpath, size_t vn, char *fs, size_t fn)
{
	/* tmp has room for cwd, a slash and an argument, each of the two under 1024 bytes. */
	char tmp[2100], out[1024] = "";
	char *tok, *save;

	if (arg[0] == '/')
		snprintf(tmp, sizeof(tmp), "%s", arg);
	else
		snprintf(tmp, sizeof(tmp), "%s/%s", cwd, arg);
	for (tok = strtok_r(tmp, "/", &save); tok; tok = strtok_r(NULL, "/", &save)) {
		if (!strcmp(tok, "."))
			continue;
		if (!strcmp(tok, ".."))
			return -1;
		/* Each kept component gets exactly one slash, so "/a//./b/" becomes "/a/b". */
		strncat(out, "/", sizeof(out) - strlen(out) - 1);
		strncat(out, tok, sizeof(out) - strlen(out) - 1);
	}
	/* An empty out stands for the top: the client sees "/", while fs is root alone. */
	snprintf(vpath, vn, "%s", *out ? out : "/");
	snprintf(fs, fn, "%s%s", root, out);
	return 0;
}

static int open_pasv(int extended)
{
	struct sockaddr_in a;
	socklen_t al = sizeof(a);
	int s = socket(AF_INET, SOCK_STREAM, 0);
	unsigned port;

	/* The port stays 0, so bind picks a free one and getsockname reads it back. */
	memset(&a, 0, sizeof(a));
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (s < 0 || bind(s, (void *)&a, sizeof(a)) || listen(s, 1) ||
	    getsockname(s, (void *)&a, &al)) {
		if (s >= 0)
			close(s);
		reply("425 Cannot open data connection");
		return -1;
	}
	port = ntohs(a.sin_port);
	/* The old listener is dropped only once the new one works; a failed call leaves it usable. */
	if (pasv >= 0)
		close(pasv);
	pasv = s;
	/* PASV sends the port as two bytes: 50000 becomes 195,80, since 195 * 256 + 80 = 50000. */
	if (extended)
		reply("229 Entering Extended Passive Mode (|||%u|)", port);
	else
		reply("227 Entering Passive Mode (127,0,0,1,%u,%u)", port >> 8, port & 255);
	return 0;
}

static int accept_data(void)
{
	int d;

	if (pasv < 0) {
		reply("425 Use PASV first");
		return -1;
	}
	/* Blocks until the client connects. The listener is closed even if accept fails. */
	d = accept(pasv, NULL, NULL);
	close(pasv);
	pasv = -1;
	if (d < 0)
		reply("425 Cannot open data connection");
	return d;
}

static void session(int fd)
{
	char line[1024], vpath[1024], fs[1100], who[64] = "";
	int logged = 0;

	ctl = fdopen(fd, "r+");
	if (!ctl)
		_exit(1);
	reply("220 rig ftpd ready");
	while (fgets(line, sizeof(line), ctl)) {
		char *cmd = line, *arg;
		size_t n = strcspn(line, "\r\n");

		line[n] = 0;
		rig_log(logf, "%s\n", line);
		arg = strchr(line, ' ');
		if (arg)
			*arg++ = 0;
		else
			arg = "";
		/* Only the verb is upper-cased; the argument lies beyond the NUL and keeps its case. */
		for (n = 0; cmd[n]; n++)
			if (cmd[n] >= 'a' && cmd[n] <= 'z')
				cmd[n] -= 32;
		if (!strcmp(cmd, "USER")) {
			snprintf(who, sizeof(who), "%s", arg);
			/* A new USER ends the current login until PASS succeeds again. */
			logged = 0;
			reply("331 Password required for %s", who);
			continue;
		}
		if (!strcmp(cmd, "PASS")) {
			if (!strcmp(who, user) && !strcmp(arg, pass)) {
				logged = 1;
				reply("230 User logged in");
			} else {
				reply("530 Login incorrect");
			}
			continue;
		}
		if (!strcmp(cmd, "QUIT")) {
			reply("221 Goodbye");
			break;
		}
		/* USER, PASS and QUIT were handled above; everything below needs a login. */
		if (!logged) {
			reply("530 Please login with USER and PASS");
			continue;
		}
		if (!strcmp(cmd, "SYST")) {
			reply("215 UNIX Type: L8");
		} else if (!strcmp(cmd, "TYPE") || !strcmp(cmd, "MODE") ||
			   !strcmp(cmd, "STRU") || !strcmp(cmd, "NOOP")) {
			reply("200 OK");
		} else if (!strcmp(cmd, "PWD")) {
			reply("257 \"%s\" is the current directory", cwd);
		} else if (!strcmp(cmd, "CWD")) {
			struct stat st;

			/* cwd changes only after stat finds a directory. "CWD .." gets 550 because resolve
			   refuses it. */
			if (!resolve(arg, vpath, sizeof(vpath), fs, sizeof(fs)) &&
			    !stat(fs, &st) && S_ISDIR(st.st_mode)) {
				snprintf(cwd, sizeof(cwd), "%s", vpath);
				reply("250 Directory changed");
			} else {
				reply("550 No such directory");
			}
		} else if (!strcmp(cmd, "PASV")) {
			open_pasv(0);
		} else if (!strcmp(cmd, "EPSV")) {
			open_pasv(1);
		} else if (!strcmp(cmd, "REST")) {
			rest = atoll(arg);
			reply("350 Restarting at %lld", rest);
		} else if (!strcmp(cmd, "SIZE")) {
			struct stat st;

			if (!resolve(arg, vpath, sizeof(vpath), fs, sizeof(fs)) &&
			    !stat(fs, &st) && S_ISREG(st.st_mode))
				reply("213 %lld", (long long)st.st_size);
			else
				reply("550 No such file");
		} else if (!strcmp(cmd, "RETR")) {
			int f = -1, d;
			char buf[65536];
			ssize_t r;

			if (!resolve(arg, vpath, sizeof(vpath), fs, sizeof(fs)))
				f = open(fs, O_RDONLY);
			if (f < 0) {
				reply("550 No such file");
				/* The failed transfer still uses up the listener, so the client must send PASV
				   again. */
				if (pasv >= 0)
					close(pasv), pasv = -1;
				continue;
			}
			lseek(f, rest, SEEK_SET);
			rest = 0;
			/* Sent before accept_data blocks, for clients that wait for the 150 before connecting. */
			reply("150 Opening BINARY mode data connection for %s", vpath);
			d = accept_data();
			if (d < 0) {
				close(f);
				continue;
			}
			while ((r = read(f, buf, sizeof(buf))) > 0)
				if (write(d, buf, r) != r)
					break;
			close(f);
			/* Closing the data socket is what tells the client that the file has ended. */
			close(d);
			reply("226 Transfer complete");
		} else if (!strcmp(cmd, "STOR")) {
			int f = -1, d;
			char buf[65536];
			ssize_t r;

			/* An existing file is emptied here, before any data connection is accepted. */
			if (!resolve(arg, vpath, sizeof(vpath), fs, sizeof(fs)))
				f = open(fs, O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (f < 0) {
				reply("553 Cannot create file");
				continue;
			}
			reply("150 Ok to send data");
			d = accept_data();
			if (d < 0) {
				close(f);
				continue;
			}
			while ((r = read(d, buf, sizeof(buf))) > 0)
				if (write(f, buf, r) != r)
					break;
			close(f);
			close(d);
			reply("226 Transfer complete");
		} else if (!strcmp(cmd, "LIST") || !strcmp(cmd, "NLST")) {
			DIR *dir;
			struct dirent *e;
			int d;

			/* An argument such as "-la" is taken as options and lists the current directory.
			   resolve must run first, as it fills fs for opendir. */
			if (resolve(*arg && *arg != '-' ? arg : ".", vpath, sizeof(vpath),
				    fs, sizeof(fs)) || !(dir = opendir(fs))) {
				reply("550 No such directory");
				continue;
			}
			reply("150 Here comes the listing");
			d = accept_data();
			if (d >= 0) {
				/* LIST and NLST both send bare names, leaving out those that start with a dot. */
				while ((e = readdir(dir)))
					if (e->d_name[0] != '.')
						dprintf(d, "%s\r\n", e->d_name);
				close(d);
			}
			closedir(dir);
			reply("226 Listing sent");
		} else {
			reply("502 Command not implemented");
		}
	}
	fclose(ctl);
	_exit(0);
}

int ftpd_main(int argc, char **argv)
{
	int port = 21, opt;

	while ((opt = getopt(argc, argv, "p:r:u:P:l:")) != -1) {
		switch (opt) {
		case 'p': port = atoi(optarg); break;
		case 'r': root = optarg; break;
		case 'u': user = optarg; break;
		case 'P': pass = optarg; break;
		case 'l': logf = optarg; break;
		default:
			fprintf(stderr, "usage: ftpd [-p PORT] [-r ROOT] [-u USER] [-P PASS] [-l LOG]\n");
			return 2;
		}
	}
	return rig_serve_loopback("ftpd", port, session);
}
