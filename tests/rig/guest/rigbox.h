/* rigbox: the rig's multi-call guest program (init, device-tool stand-ins,
 * loopback servers, MTD and NVRAM test clients). */
#ifndef RIGBOX_H
#define RIGBOX_H

#include <stddef.h>
#include <stdint.h>

#define RIG_STATE "/rig/state"

/* Append "tool arg1 arg2 ..." (shell-quoted where needed) to
 * RIG_STATE/calls.log and RIG_STATE/calls/<tool>. */
void rig_record_call(const char *tool, int argc, char **argv);
/* Append "exit N[ extra]" to RIG_STATE/calls/<tool>.exit; returns status. */
int rig_record_exit(const char *tool, int status, const char *extra);
/* Injected failure: RIG_STATE/fail/<tool> holds "COUNT [STATUS]"; a COUNT of
 * -1 fails every call, otherwise COUNT is decremented.  Returns the status to
 * fail with, or 0 when this call runs normally. */
int rig_injected_failure(const char *tool);
/* Injected delay, run by rig_record_call: RIG_STATE/hang/<tool> holds the
 * seconds every call sleeps after it is recorded (a tool that never returns
 * within a scenario); each such call appends "TOOL PID hangs N s" to
 * RIG_STATE/hang.log. */
void rig_injected_delay(const char *tool);
/* Sequence number of this tool's call (1, 2, ...). */
int rig_call_seq(const char *tool);

void rig_log(const char *file, const char *fmt, ...)
	__attribute__((format(printf, 2, 3)));
uint64_t rig_parse_num(const char *s, int *ok);
int rig_copy_range(const char *src, uint64_t off, uint64_t len, const char *dst);
int rig_mkdirs(const char *path);
/* Listens on 127.0.0.1:port and runs session(fd) in a child process for
 * every connection; the child must not return.  Returns only on failure. */
int rig_serve_loopback(const char *name, int port, void (*session)(int fd));

int init_main(int argc, char **argv);
int nandwrite_main(int argc, char **argv);
int ubiupdatevol_main(int argc, char **argv);
int loadtools_main(int argc, char **argv);
int flash_tool_main(int argc, char **argv);
int reboot_main(int argc, char **argv);
int fakeproc_main(int argc, char **argv);
int mtd_main(int argc, char **argv);
int nvram_main(int argc, char **argv);
int pty_main(int argc, char **argv);
int ftpd_main(int argc, char **argv);
int httpd_main(int argc, char **argv);

#endif
