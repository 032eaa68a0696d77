// Unit update.
#include "update.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update_log.h"

int UPDATE_NotBuilt(const char *pszWhat)
{
    std::fprintf(stderr, "update: %s not built\n", pszWhat);
    return -1;
}

// ==== Log line and shell-command helpers ====

FILE *g_pstLogFile = nullptr;

// Excludes closing the log from writing a line.
static pthread_mutex_t s_stLogMutex = PTHREAD_MUTEX_INITIALIZER;

void UPDATE_LogLine(const char *pszFile, int iLine, const char *pszFmt, ...)
{
    pthread_mutex_lock(&s_stLogMutex);
    if (g_pstLogFile == nullptr) {
        pthread_mutex_unlock(&s_stLogMutex);
        return;
    }
    time_t tNow = time(nullptr);
    struct tm stTm;
    std::memset(&stTm, 0, sizeof(stTm));
    localtime_r(&tNow, &stTm);
    char szDate[12];
    char szTime[12];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(szDate, sizeof(szDate), "%.4d-%.2d-%.2d", stTm.tm_year + 1900, stTm.tm_mon + 1,
                  stTm.tm_mday);
    std::snprintf(szTime, sizeof(szTime), "%.2d:%.2d:%.2d", stTm.tm_hour, stTm.tm_min, stTm.tm_sec);
#pragma GCC diagnostic pop

    // One formatted write per line: prefix and message go out together.
    char szMsg[4096];
    va_list ap;
    va_start(ap, pszFmt);
    int iLen = std::vsnprintf(szMsg, sizeof(szMsg), pszFmt, ap);
    va_end(ap);
    if (iLen >= (int)sizeof(szMsg)) {
        std::string strMsg((size_t)iLen + 1, '\0');
        va_start(ap, pszFmt);
        std::vsnprintf(strMsg.data(), strMsg.size(), pszFmt, ap);
        va_end(ap);
        std::fprintf(g_pstLogFile, "%s %s[%s %d]%s", szDate, szTime, pszFile, iLine, strMsg.c_str());
    } else if (iLen >= 0) {
        std::fprintf(g_pstLogFile, "%s %s[%s %d]%s", szDate, szTime, pszFile, iLine, szMsg);
    }
    std::fflush(g_pstLogFile);
    pthread_mutex_unlock(&s_stLogMutex);
}

void UPDATE_LogClose(void)
{
    pthread_mutex_lock(&s_stLogMutex);
    if (g_pstLogFile != nullptr) {
        std::fclose(g_pstLogFile);
        g_pstLogFile = nullptr;
    }
    pthread_mutex_unlock(&s_stLogMutex);
}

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

    int iStatus = 0;
    do {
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
    } while (!WIFEXITED(iStatus) && !WIFSIGNALED(iStatus));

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
        UPDATE_LOG("value too long for a command line: %.64s\n", pszValue);
        std::printf("value too long for a command line: %.64s\n", pszValue);
        std::fflush(stdout);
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

// ==== Update driver ====

int UPDATE_Main(int, char **) { return UPDATE_NotBuilt("UPDATE_Main"); }

// ==== Command line and option record ====

// ==== Run end and reboot ====

void UPDATE_Reboot(void) { UPDATE_NotBuilt("UPDATE_Reboot"); }
void UPDATE_RemoveTmpFiles(void) { UPDATE_NotBuilt("UPDATE_RemoveTmpFiles"); }
void UPDATE_RemovePackage(void) { UPDATE_NotBuilt("UPDATE_RemovePackage"); }

// ==== Worker road ====

void *UPDATE_LoadUpdate(void *)
{
    UPDATE_NotBuilt("UPDATE_LoadUpdate");
    return nullptr;
}

// ==== Boot-loader confirmation prompt ====

// ==== Single-image debug road ====

int UPDATE_UpdateImage(UPDATE_PARAM_S *) { return UPDATE_NotBuilt("UPDATE_UpdateImage"); }

// ==== Progress record and watch loop ====

UPDATE_PROGRESS_S g_stUpdateProgress;
int UPDATE_InitProgressMutex(void) { return UPDATE_NotBuilt("UPDATE_InitProgressMutex"); }
int UPDATE_StartThread(void *(*)(void *), void *) { return UPDATE_NotBuilt("UPDATE_StartThread"); }
int UPDATE_WatchProgress(void) { return UPDATE_NotBuilt("UPDATE_WatchProgress"); }

// ==== Package fetch ====

// ==== URL download and download state ====

DOWNLOAD_STAT_S g_stDownloadStat;

// ==== Package format and sub-image table ====

// ==== Hand-over to the package's updater ====

int RelocateUpdate(UPDATE_PARAM_S *, const char *) { return UPDATE_NotBuilt("RelocateUpdate"); }

// ==== Version file and device probes ====

void UPDATE_ShowVersion(int) { UPDATE_NotBuilt("UPDATE_ShowVersion"); }

// ==== Compatibility and version check ====

// ==== Component pass ====

// ==== Slave-chip parts ====

// ==== Customization data ====

// ==== Language configuration ====
