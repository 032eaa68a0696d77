// The log line: "%s %s[%s %d]" (date, time, source file, line) and the message.
#pragma once

#include <cstdio>

// The log file; it also receives the error output of the fetch tools.
#define UPDATE_LOG_PATH "/var/log/update.log"

// Open log stream, or none; opened and closed by the driver.
extern FILE *g_pstLogFile;

// Writes one log line when the log is open; flushes it at once. errno is
// as the caller left it.
void UPDATE_LogLine(const char *pszFile, int iLine, const char *pszFmt, ...)
    __attribute__((format(printf, 3, 4)));

// Closes the log (excluding concurrent writers); later lines are skipped.
void UPDATE_LogClose(void);

// Console forms of UPDATE_LogOutLine, combined: a line end after the
// message; a line end before it, so that it stands on a line of its own
// after a report that ends without one ("Write flash over.").
#define UPDATE_OUT_LINE_END 1
#define UPDATE_OUT_OWN_LINE 2

// The message as a log line, then on standard output without the prefix,
// in the console form of iOut (UPDATE_OUT_* flags, 0 the bare text), and
// flushed. The message is formatted once; errno is as the caller left it.
void UPDATE_LogOutLine(const char *pszFile, int iLine, int iOut, const char *pszFmt, ...)
    __attribute__((format(printf, 4, 5)));

// Log line for the statement's own file and line.
#define UPDATE_LOG(...) UPDATE_LogLine(__FILE_NAME__, __LINE__, __VA_ARGS__)

// The same message as a log line, then on standard output (flushed).
#define UPDATE_LOG_OUT(...) UPDATE_LogOutLine(__FILE_NAME__, __LINE__, 0, __VA_ARGS__)

// A message quoted without a line end: the log line as it is (the next line
// follows on it), on standard output a line of its own (flushed).
#define UPDATE_LOG_OUT_NL(...)                                                                    \
    UPDATE_LogOutLine(__FILE_NAME__, __LINE__, UPDATE_OUT_LINE_END, __VA_ARGS__)

// As UPDATE_LOG_OUT and UPDATE_LOG_OUT_NL, on standard output on a line of
// its own: for refusals and skipped parts.
#define UPDATE_LOG_OUT_OWN(...)                                                                   \
    UPDATE_LogOutLine(__FILE_NAME__, __LINE__, UPDATE_OUT_OWN_LINE, __VA_ARGS__)
#define UPDATE_LOG_OUT_OWN_NL(...)                                                                \
    UPDATE_LogOutLine(__FILE_NAME__, __LINE__, UPDATE_OUT_OWN_LINE | UPDATE_OUT_LINE_END,        \
                      __VA_ARGS__)

// Stands in place of every password on a log line or on standard output.
#define UPDATE_PASSWORD_MASK "******"
