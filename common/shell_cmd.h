// Shell command lines: running them, quoting their words, bounding them.
#pragma once

#include <cstddef>
#include <cstdint>

// Monotonic clock in milliseconds.
int64_t FUNC_NowMs(void);
// Bound of the commands that the calling thread runs: a deadline on the
// monotonic clock (FUNC_NowMs), and the bound's length in seconds for the
// messages; a deadline of 0 is none. Under a bound each command runs in a
// process group of its own; at the deadline the group is killed and the
// command gives -1, and past it no command starts.
void FUNC_SetCmdBound(int64_t llDeadlineMs, uint32_t ulSeconds);
// 1 when the calling thread's bound has passed, else 0.
int FUNC_CmdBoundPassed(void);
// Runs a shell command line: 0, the command's exit status, or -1 when no
// child could be created or the command was ended by a signal (or killed at
// the thread's bound).
int FUNC_System(const char *pszCmd);
// Runs a program (argument zero a path, no path search) and waits for it:
// its exit status, or -1 (also when killed at the thread's bound).
int FUNC_ExecWait(char *const apszArgv[]);
// Writes the value as one shell word ('...' quoting) into the buffer; -1 and a
// message when it does not fit (the buffer then holds an empty text).
int FUNC_QuoteWord(const char *pszValue, char *pszOut, size_t ulSize);
// snprintf for command lines: -1 and a message when the line does not fit, so
// that a cut command is never run.
int FUNC_FormatCmd(char *pszBuf, size_t ulSize, const char *pszFmt, ...)
    __attribute__((format(printf, 3, 4)));
