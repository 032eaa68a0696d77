// Shell command lines: running them, quoting their words, bounding them.
#pragma once

#include <cstddef>

// Runs a shell command line: 0, the command's exit status, or -1 when no
// child could be created or the command was ended by a signal.
int FUNC_System(const char *pszCmd);
// Runs a program (argument zero a path, no path search) and waits for it:
// its exit status, or -1.
int FUNC_ExecWait(char *const apszArgv[]);
// Writes the value as one shell word ('...' quoting) into the buffer; -1 and a
// message when it does not fit (the buffer then holds an empty text).
int FUNC_QuoteWord(const char *pszValue, char *pszOut, size_t ulSize);
// snprintf for command lines: -1 and a message when the line does not fit, so
// that a cut command is never run.
int FUNC_FormatCmd(char *pszBuf, size_t ulSize, const char *pszFmt, ...)
    __attribute__((format(printf, 3, 4)));
