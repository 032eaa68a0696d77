// Shell command lines: running them, quoting their words, bounding them.
#include "shell_cmd.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update_log.h"

int FUNC_System(const char *pszCmd)
{
    int iStatus = std::system(pszCmd);
    if (iStatus == 0) {
        return 0;
    }
    if (iStatus > 0 && WIFEXITED(iStatus)) {
        return WEXITSTATUS(iStatus);
    }
    return -1;
}

int FUNC_ExecWait(char *const apszArgv[])
{
    // The child reports a failed exec through this pipe; a successful exec
    // closes it. Under vfork the child only calls exec, write and _exit.
    int aiPipe[2];
    if (pipe2(aiPipe, O_CLOEXEC) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG("Failed to vfork %s\n", pszErr);
        std::printf("Failed to vfork %s\n", pszErr);
        std::fflush(stdout);
        return -1;
    }
    pid_t iPid = vfork();
    if (iPid < 0) {
        const char *pszErr = std::strerror(errno);
        close(aiPipe[0]);
        close(aiPipe[1]);
        UPDATE_LOG("Failed to vfork %s\n", pszErr);
        std::printf("Failed to vfork %s\n", pszErr);
        std::fflush(stdout);
        return iPid;
    }
    if (iPid == 0) {
        execv(apszArgv[0], apszArgv);
        int iErr = errno;
        ssize_t iIgnored = write(aiPipe[1], &iErr, sizeof(iErr));
        (void)iIgnored;
        _exit(1);
    }
    close(aiPipe[1]);
    int iChildErr = 0;
    ssize_t iGot;
    do {
        iGot = read(aiPipe[0], &iChildErr, sizeof(iChildErr));
    } while (iGot < 0 && errno == EINTR);
    close(aiPipe[0]);
    if (iGot == (ssize_t)sizeof(iChildErr)) {
        const char *pszErr = std::strerror(iChildErr);
        UPDATE_LOG("Failed to exe cmd %s\n", pszErr);
        std::printf("Failed to exe cmd %s\n", pszErr);
        std::fflush(stdout);
    }

    // Waits until the child has ended; stops and continuations are reported
    // on the way. An interrupted wait is retried: the child still runs.
    int iStatus = 0;
    for (;;) {
        pid_t iWait = waitpid(iPid, &iStatus, WUNTRACED | WCONTINUED);
        if (iWait < 0 && errno == EINTR) {
            continue;
        }
        if (iWait != iPid) {
            const char *pszErr = std::strerror(errno);
            UPDATE_LOG("Failed to waitpid %s\n", pszErr);
            std::printf("Failed to waitpid %s\n", pszErr);
            std::fflush(stdout);
            return -1;
        }
        if (WIFSIGNALED(iStatus)) {
            UPDATE_LOG("%d killed by signal %d\n", (int)iPid, WTERMSIG(iStatus));
            std::printf("%d killed by signal %d\n", (int)iPid, WTERMSIG(iStatus));
            std::fflush(stdout);
        } else if (WIFSTOPPED(iStatus)) {
            UPDATE_LOG("%d stopped by signal %d\n", (int)iPid, WSTOPSIG(iStatus));
            std::printf("%d stopped by signal %d\n", (int)iPid, WSTOPSIG(iStatus));
            std::fflush(stdout);
        } else if (WIFCONTINUED(iStatus)) {
            UPDATE_LOG("%d continued by signal\n", (int)iPid);
            std::printf("%d continued by signal\n", (int)iPid);
            std::fflush(stdout);
        }
        if (WIFEXITED(iStatus) || WIFSIGNALED(iStatus)) {
            break;
        }
    }

    if (WIFSIGNALED(iStatus)) {
        return -1;
    }
    return WEXITSTATUS(iStatus);
}

int FUNC_QuoteWord(const char *pszValue, char *pszOut, size_t ulSize)
{
    // '...' with every ' written as '\''; the shell passes the text unchanged.
    std::string strWord = "'";
    for (const char *p = pszValue; *p != '\0'; ++p) {
        if (*p == '\'') {
            strWord += "'\\''";
        } else {
            strWord += *p;
        }
    }
    strWord += "'";
    if (strWord.size() + 1 > ulSize) {
        // The value itself is not shown: it may be a password.
        UPDATE_LOG_OUT("value of %u characters too long for a command line\n",
                       (unsigned)std::strlen(pszValue));
        if (ulSize > 0) {
            pszOut[0] = '\0';
        }
        return -1;
    }
    std::memcpy(pszOut, strWord.c_str(), strWord.size() + 1);
    return 0;
}

int FUNC_FormatCmd(char *pszBuf, size_t ulSize, const char *pszFmt, ...)
{
    va_list ap;
    va_start(ap, pszFmt);
    int iLen = std::vsnprintf(pszBuf, ulSize, pszFmt, ap);
    va_end(ap);
    if (iLen < 0 || (size_t)iLen >= ulSize) {
        UPDATE_LOG("command line too long (%d bytes, room for %u), not run\n", iLen,
                   (unsigned)(ulSize - 1));
        std::printf("command line too long (%d bytes, room for %u), not run\n", iLen,
                    (unsigned)(ulSize - 1));
        std::fflush(stdout);
        if (ulSize > 0) {
            pszBuf[0] = '\0';
        }
        return -1;
    }
    return 0;
}
