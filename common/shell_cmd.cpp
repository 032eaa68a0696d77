// Shell command lines: running them, quoting their words, bounding them.
#include "shell_cmd.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "update_log.h"

// The calling thread's command bound (FUNC_SetCmdBound).
struct FUNC_CMD_BOUND_S {
    int64_t llDeadlineMs;
    uint32_t ulSeconds;
};
static thread_local FUNC_CMD_BOUND_S t_stCmdBound = {0, 0};

// Seconds a killed group is given to go before the wait gives it up.
#define FUNC_KILL_REAP_SEC 5
// Poll interval of a bounded wait.
#define FUNC_BOUND_POLL_US 50000

int64_t FUNC_NowMs(void)
{
    struct timespec stNow;
    clock_gettime(CLOCK_MONOTONIC, &stNow);
    return (int64_t)stNow.tv_sec * 1000 + stNow.tv_nsec / 1000000;
}

void FUNC_SetCmdBound(int64_t llDeadlineMs, uint32_t ulSeconds)
{
    t_stCmdBound.llDeadlineMs = llDeadlineMs;
    t_stCmdBound.ulSeconds = ulSeconds;
}

int FUNC_CmdBoundPassed(void)
{
    return t_stCmdBound.llDeadlineMs != 0 && FUNC_NowMs() >= t_stCmdBound.llDeadlineMs ? 1 : 0;
}

// -1 and a message when the thread's bound has passed: the command is not run.
static int FUNC_RefuseAfterBound(const char *pszWhat)
{
    if (FUNC_CmdBoundPassed() == 0) {
        return 0;
    }
    UPDATE_LOG_OUT("step bound of %u seconds passed: %s not run\n",
                   (unsigned)t_stCmdBound.ulSeconds, pszWhat);
    return -1;
}

// A bounded child runs in a process group of its own; when this process's
// group holds the terminal, the child's group is given it (so that a child
// that asks on the terminal is not stopped), and taken back afterwards.
static bool FUNC_GiveTerminal(pid_t iPgrp)
{
    if (isatty(STDIN_FILENO) == 0 || tcgetpgrp(STDIN_FILENO) != getpgrp()) {
        return false;
    }
    return tcsetpgrp(STDIN_FILENO, iPgrp) == 0;
}

static void FUNC_TakeTerminalBack(void)
{
    // From a background group the change raises SIGTTOU unless blocked.
    sigset_t stTtou;
    sigset_t stOld;
    sigemptyset(&stTtou);
    sigaddset(&stTtou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &stTtou, &stOld);
    (void)tcsetpgrp(STDIN_FILENO, getpgrp());
    pthread_sigmask(SIG_SETMASK, &stOld, nullptr);
}

// waitpid, retried while interrupted.
static pid_t FUNC_WaitOnce(pid_t iPid, int *piStatus, int iOptions)
{
    pid_t iWait;
    do {
        iWait = waitpid(iPid, piStatus, iOptions);
    } while (iWait < 0 && errno == EINTR);
    return iWait;
}

// Kills the child's process group at the bound and reaps the child when it
// goes within FUNC_KILL_REAP_SEC (a child stuck in the kernel may not).
static void FUNC_KillAtBound(pid_t iPid, const char *pszWhat)
{
    UPDATE_LOG_OUT("step bound of %u seconds passed: %s (process %d) killed with its process "
                   "group\n",
                   (unsigned)t_stCmdBound.ulSeconds, pszWhat, (int)iPid);
    (void)kill(-iPid, SIGKILL);
    (void)kill(iPid, SIGKILL);
    const int64_t llGiveUp = FUNC_NowMs() + FUNC_KILL_REAP_SEC * 1000;
    int iStatus = 0;
    while (FUNC_WaitOnce(iPid, &iStatus, WNOHANG) == 0 && FUNC_NowMs() < llGiveUp) {
        usleep(FUNC_BOUND_POLL_US);
    }
}

// Waits for the child until it ended (0, its wait status in *piStatus) or
// the wait failed (-1); with a bound, -2 once the child was killed at it.
// With bReport, stops and continuations are reported on the way.
static int FUNC_WaitChild(pid_t iPid, const char *pszWhat, bool bReport, int *piStatus)
{
    const bool bBounded = t_stCmdBound.llDeadlineMs != 0;
    const int iOptions = (bReport ? WUNTRACED | WCONTINUED : 0) | (bBounded ? WNOHANG : 0);
    for (;;) {
        const pid_t iWait = FUNC_WaitOnce(iPid, piStatus, iOptions);
        if (iWait == 0) {
            if (FUNC_CmdBoundPassed() == 1) {
                FUNC_KillAtBound(iPid, pszWhat);
                return -2;
            }
            usleep(FUNC_BOUND_POLL_US);
            continue;
        }
        if (iWait != iPid) {
            if (bReport) {
                const char *pszErr = std::strerror(errno);
                UPDATE_LOG("Failed to waitpid %s\n", pszErr);
                std::printf("Failed to waitpid %s\n", pszErr);
                std::fflush(stdout);
            }
            return -1;
        }
        const int iStatus = *piStatus;
        if (bReport && WIFSIGNALED(iStatus)) {
            UPDATE_LOG("%d killed by signal %d\n", (int)iPid, WTERMSIG(iStatus));
            std::printf("%d killed by signal %d\n", (int)iPid, WTERMSIG(iStatus));
            std::fflush(stdout);
        } else if (bReport && WIFSTOPPED(iStatus)) {
            UPDATE_LOG("%d stopped by signal %d\n", (int)iPid, WSTOPSIG(iStatus));
            std::printf("%d stopped by signal %d\n", (int)iPid, WSTOPSIG(iStatus));
            std::fflush(stdout);
        } else if (bReport && WIFCONTINUED(iStatus)) {
            UPDATE_LOG("%d continued by signal\n", (int)iPid);
            std::printf("%d continued by signal\n", (int)iPid);
            std::fflush(stdout);
        }
        if (WIFEXITED(iStatus) || WIFSIGNALED(iStatus)) {
            return 0;
        }
    }
}

// A shell command line under the thread's bound: the shell in a process
// group of its own, so that the kill at the bound reaches what it started.
static int FUNC_SystemBounded(const char *pszCmd)
{
    if (FUNC_RefuseAfterBound(pszCmd) != 0) {
        return -1;
    }
    pid_t iPid = vfork();
    if (iPid < 0) {
        return -1;
    }
    if (iPid == 0) {
        (void)setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", pszCmd, (char *)nullptr);
        _exit(127);
    }
    const bool bTerminal = FUNC_GiveTerminal(iPid);
    int iStatus = 0;
    const int iWait = FUNC_WaitChild(iPid, pszCmd, false, &iStatus);
    if (bTerminal) {
        FUNC_TakeTerminalBack();
    }
    if (iWait != 0 || !WIFEXITED(iStatus)) {
        return -1;
    }
    return WEXITSTATUS(iStatus);
}

int FUNC_System(const char *pszCmd)
{
    if (t_stCmdBound.llDeadlineMs != 0) {
        return FUNC_SystemBounded(pszCmd);
    }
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
    if (FUNC_RefuseAfterBound(apszArgv[0]) != 0) {
        return -1;
    }
    const bool bBounded = t_stCmdBound.llDeadlineMs != 0;
    // The child reports a failed exec through this pipe; a successful exec
    // closes it. Under vfork the child only calls setpgid, exec, write and
    // _exit.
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
        if (bBounded) {
            (void)setpgid(0, 0);
        }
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
    const bool bTerminal = bBounded && FUNC_GiveTerminal(iPid);
    int iStatus = 0;
    const int iWait = FUNC_WaitChild(iPid, apszArgv[0], true, &iStatus);
    if (bTerminal) {
        FUNC_TakeTerminalBack();
    }
    if (iWait != 0 || WIFSIGNALED(iStatus)) {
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
