/* A small HTTP/1.1 server for the rig, on 127.0.0.1 only.
 *
 *   httpd [-p PORT] [-r ROOT] [-c CONTROL] [-l LOG]
 *
 * GET and HEAD of files under ROOT, with single byte ranges ("bytes=A-",
 * "bytes=A-B", "bytes=-N") answered by 206 and an unsatisfiable range by 416.
 * One request per connection.  The control file (RIG_STATE/httpd.ctl by
 * default) is read for every request; its "key=value" lines:
 *   stall_after=N   stop sending after N body bytes and hold the connection
 *   stall_secs=N    how long a stall lasts before the connection is closed (600)
 *   drop_after=N    close the connection after N body bytes
 *   rate=N          send at most N body bytes per second
 *   status=N        answer every request with status N and an empty body
 *   no_range=1      ignore Range headers (always 200 with the whole file)
 *   fault_requests=N  apply stall/drop/status only to the first N requests
 * Requests are numbered from 1 (RIG_STATE/httpd.count) and logged, one line
 * each, to RIG_STATE/httpd.log:
 *   "<n> <METHOD> <path> range=<header or -> status=<code> start=<A> len=<L> sent=<S>" */
#include "rigbox.h"

#include <arpa/inet.h>
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char *root = "/srv/http", *ctlf = RIG_STATE "/httpd.ctl";
static const char *logf = RIG_STATE "/httpd.log";

struct ctl {
	long long stall_after, drop_after, rate;
	long stall_secs, fault_requests;
	int status, no_range;
};

static void read_ctl(struct ctl *c)
{
	FILE *f = fopen(ctlf, "r");
	char line[256];

	memset(c, 0, sizeof(*c));
	c->stall_after = -1;
	c->drop_after = -1;
	c->stall_secs = 600;
	if (!f)
		return;
	while (fgets(line, sizeof(line), f)) {
		char *eq = strchr(line, '=');
		long long v;

		if (!eq)
			continue;
		*eq = 0;
		v = atoll(eq + 1);
		if (!strcmp(line, "stall_after")) c->stall_after = v;
		else if (!strcmp(line, "stall_secs")) c->stall_secs = v;
		else if (!strcmp(line, "drop_after")) c->drop_after = v;
		else if (!strcmp(line, "rate")) c->rate = v;
		else if (!strcmp(line, "status")) c->status = v;
		else if (!strcmp(line, "no_range")) c->no_range = v;
		else if (!strcmp(line, "fault_requests")) c->fault_requests = v;
	}
	fclose(f);
}

static long next_request_number(void)
{
	int fd = open(RIG_STATE "/httpd.count", O_RDWR | O_CREAT, 0644);
	char buf[32] = "";
	long n;
	ssize_t r;

	if (fd < 0)
		return 1;
	flock(fd, LOCK_EX);
	r = read(fd, buf, sizeof(buf) - 1);
	n = (r > 0 ? atol(buf) : 0) + 1;
	lseek(fd, 0, SEEK_SET);
	if (ftruncate(fd, 0) == 0)
		dprintf(fd, "%ld\n", n);
	close(fd);
	return n;
}

static const char *reason(int code)
{
	switch (code) {
	case 200: return "OK";
	case 206: return "Partial Content";
	case 400: return "Bad Request";
	case 404: return "Not Found";
	case 416: return "Range Not Satisfiable";
	case 500: return "Internal Server Error";
	case 501: return "Not Implemented";
	case 503: return "Service Unavailable";
	default: return "Status";
	}
}

static void sleep_ms(long ms)
{
	struct timespec ts = { ms / 1000, (ms % 1000) * 1000000L };

	while (nanosleep(&ts, &ts) && errno == EINTR)
		;
}

/* Parse one "bytes=" range against size; 0 ok, -1 unsatisfiable, 1 ignore. */
static int parse_range(const char *h, long long size, long long *start, long long *len)
{
	long long a, b;
	char *end;

	while (*h == ' ')
		h++;
	if (strncasecmp(h, "bytes=", 6))
		return 1;
	h += 6;
	if (strchr(h, ','))
		return 1;
	if (*h == '-') {
		b = strtoll(h + 1, &end, 10);
		if (end == h + 1 || b <= 0)
			return -1;
		if (b > size)
			b = size;
		*start = size - b;
		*len = b;
		return size ? 0 : -1;
	}
	a = strtoll(h, &end, 10);
	if (end == h || *end != '-')
		return 1;
	if (a >= size)
		return -1;
	h = end + 1;
	if (*h && isdigit((unsigned char)*h)) {
		b = strtoll(h, &end, 10);
		if (b < a)
			return 1;
		if (b >= size)
			b = size - 1;
	} else {
		b = size - 1;
	}
	*start = a;
	*len = b - a + 1;
	return 0;
}

static void serve(int fd)
{
	char req[16384], method[16] = "", path[2048] = "", fs[4200];
	char range[256] = "-";
	size_t got = 0;
	struct ctl c;
	long n = next_request_number();
	int status = 200, faulty, f = -1, r;
	long long size = 0, start = 0, len = 0, sent = 0;
	struct stat st;
	char *p, *line;

	read_ctl(&c);
	faulty = !c.fault_requests || n <= c.fault_requests;
	while (got < sizeof(req) - 1) {
		ssize_t k = read(fd, req + got, sizeof(req) - 1 - got);

		if (k <= 0)
			break;
		got += k;
		req[got] = 0;
		if (strstr(req, "\r\n\r\n") || strstr(req, "\n\n"))
			break;
	}
	req[got] = 0;
	if (sscanf(req, "%15s %2047s", method, path) != 2) {
		status = 400;
		goto head;
	}
	p = strchr(path, '?');
	if (p)
		*p = 0;
	for (line = strchr(req, '\n'); line; line = strchr(line, '\n')) {
		line++;
		if (!strncasecmp(line, "Range:", 6)) {
			size_t k = strcspn(line + 6, "\r\n");

			if (k >= sizeof(range))
				k = sizeof(range) - 1;
			memcpy(range, line + 6, k);
			range[k] = 0;
			p = range;
			while (*p == ' ')
				p++;
			memmove(range, p, strlen(p) + 1);
		}
	}
	if (faulty && c.status) {
		status = c.status;
		goto head;
	}
	if (strcmp(method, "GET") && strcmp(method, "HEAD")) {
		status = 501;
		goto head;
	}
	if (strstr(path, "..")) {
		status = 404;
		goto head;
	}
	snprintf(fs, sizeof(fs), "%s%s", root, path);
	f = open(fs, O_RDONLY);
	if (f < 0 || fstat(f, &st) || !S_ISREG(st.st_mode)) {
		status = 404;
		goto head;
	}
	size = st.st_size;
	len = size;
	if (strcmp(range, "-") && !c.no_range) {
		r = parse_range(range, size, &start, &len);
		if (r == 0)
			status = 206;
		else if (r < 0)
			status = 416;
		else
			start = 0, len = size;
	}
head:
	if (status != 200 && status != 206)
		len = 0;
	dprintf(fd, "HTTP/1.1 %d %s\r\nServer: rig-httpd\r\nConnection: close\r\n"
		"Accept-Ranges: bytes\r\nContent-Type: application/octet-stream\r\n"
		"Content-Length: %lld\r\n", status, reason(status), len);
	if (status == 206)
		dprintf(fd, "Content-Range: bytes %lld-%lld/%lld\r\n", start,
			start + len - 1, size);
	if (status == 416)
		dprintf(fd, "Content-Range: bytes */%lld\r\n", size);
	dprintf(fd, "\r\n");
	if (f >= 0 && len && strcmp(method, "HEAD")) {
		char buf[16384];
		long long chunk = sizeof(buf);

		if (c.rate > 0 && c.rate / 10 < chunk)
			chunk = c.rate / 10 > 0 ? c.rate / 10 : 1;
		while (sent < len) {
			long long want = len - sent < chunk ? len - sent : chunk;
			ssize_t k;

			if (faulty && c.stall_after >= 0 && sent + want > c.stall_after)
				want = c.stall_after - sent;
			if (faulty && c.drop_after >= 0 && sent + want > c.drop_after)
				want = c.drop_after - sent;
			if (want > 0) {
				k = pread(f, buf, want, start + sent);
				if (k <= 0 || write(fd, buf, k) != k)
					break;
				sent += k;
			}
			if (faulty && c.drop_after >= 0 && sent >= c.drop_after)
				break;
			if (faulty && c.stall_after >= 0 && sent >= c.stall_after) {
				rig_log(logf, "%ld stall at %lld\n", n, sent);
				sleep_ms(c.stall_secs * 1000);
				break;
			}
			if (c.rate > 0)
				sleep_ms(100);
		}
	}
	rig_log(logf, "%ld %s %s range=%s status=%d start=%lld len=%lld sent=%lld\n", n,
		method, path, range, status, start, len, sent);
	if (f >= 0)
		close(f);
	close(fd);
	_exit(0);
}

int httpd_main(int argc, char **argv)
{
	int port = 80, opt;

	while ((opt = getopt(argc, argv, "p:r:c:l:")) != -1) {
		switch (opt) {
		case 'p': port = atoi(optarg); break;
		case 'r': root = optarg; break;
		case 'c': ctlf = optarg; break;
		case 'l': logf = optarg; break;
		default:
			fprintf(stderr, "usage: httpd [-p PORT] [-r ROOT] [-c CONTROL] [-l LOG]\n");
			return 2;
		}
	}
	return rig_serve_loopback("httpd", port, serve);
}
