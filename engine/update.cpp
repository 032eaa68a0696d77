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

#include <algorithm>
#include <memory>
#include <new>

#include <curl/curl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "update_crc.h"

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
pthread_mutex_t g_stProgressMutex = PTHREAD_MUTEX_INITIALIZER;

// Rewrites the progress file with the value; a failed open is only logged.
static void UPDATE_WriteRateFile(uint32_t ulProgress)
{
    int iFd = open(UPDATE_RATE_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (iFd < 0) {
        UPDATE_LOG("failed to open %s fd %d \n", UPDATE_RATE_FILE, iFd);
        return;
    }
    char szText[16] = {0};
    int iLen = std::snprintf(szText, sizeof(szText), "%u", ulProgress);
    ssize_t iIgnored = write(iFd, szText, (size_t)iLen);
    (void)iIgnored;
    close(iFd);
}

int UPDATE_InitProgressMutex(void)
{
    // The mutex is initialised statically; initialising it again while the
    // single-image or hand-over roads may already use it would be undefined.
    return 0;
}

int UPDATE_StartThread(void *(*pfnEntry)(void *), void *pvArg)
{
    pthread_attr_t stAttr;
    if (pthread_attr_init(&stAttr) != 0) {
        return -1;
    }
    if (pthread_attr_setdetachstate(&stAttr, PTHREAD_CREATE_DETACHED) != 0) {
        pthread_attr_destroy(&stAttr);
        return -1;
    }
    pthread_t stThread;
    if (pthread_create(&stThread, &stAttr, pfnEntry, pvArg) != 0) {
        pthread_attr_destroy(&stAttr);
        return -1;
    }
    pthread_attr_destroy(&stAttr);
    return 0;
}

// The progress file's text, empty when it cannot be read.
static std::string UPDATE_ReadRateFile(void)
{
    char szText[16] = {0};
    int iFd = open(UPDATE_RATE_FILE, O_RDONLY | O_CLOEXEC);
    if (iFd >= 0) {
        ssize_t iGot = read(iFd, szText, sizeof(szText) - 1);
        szText[iGot > 0 ? iGot : 0] = '\0';
        close(iFd);
    }
    return szText;
}

int UPDATE_WatchProgress(void)
{
    int32_t lMax = 0;
    uint32_t ulStall = 0;
    // A handed-over updater publishes only to the progress file, while this
    // record stays at 20: a change of the file's text counts as progress too,
    // so that the time-out does not end the run while that updater writes.
    std::string strRateFile = UPDATE_ReadRateFile();
    UPDATE_LOG_OUT("Begin to start watch!\n");
    while (ulStall <= UPDATE_WATCH_STALL_MAX) {
        pthread_mutex_lock(&g_stProgressMutex);
        UPDATE_PROGRESS_S stNow = g_stUpdateProgress;
        pthread_mutex_unlock(&g_stProgressMutex);
        if (stNow.lError != 0) {
            UPDATE_LOG_OUT("err:%d!\n", stNow.lError);
            return stNow.lError;
        }
        if (stNow.ulDone == 1 || (int32_t)stNow.ulProgress > 99) {
            return 0;
        }
        std::string strNowFile = UPDATE_ReadRateFile();
        const bool bFileMoved = strNowFile != strRateFile;
        strRateFile = strNowFile;
        if ((int32_t)stNow.ulProgress > lMax) {
            lMax = (int32_t)stNow.ulProgress;
            ulStall = 0;
        } else if (bFileMoved) {
            ulStall = 0;
        } else {
            ++ulStall;
        }
        sleep(1);
    }
    return -5;
}

void UPDATE_SetProgressState(int32_t lError, uint32_t ulProgress, uint32_t ulDone)
{
    pthread_mutex_lock(&g_stProgressMutex);
    if (lError != 0) {
        g_stUpdateProgress.lError = lError;
    } else {
        // A finished update stays finished: 100 and the done flag are never
        // taken back by a later, lower publication.
        if (g_stUpdateProgress.ulProgress < 100 || ulProgress >= 100) {
            g_stUpdateProgress.ulProgress = ulProgress;
        }
        if (g_stUpdateProgress.ulDone != 1) {
            g_stUpdateProgress.ulDone = ulDone;
        }
    }
    pthread_mutex_unlock(&g_stProgressMutex);
}

void UPDATE_SetProgress(uint32_t ulProgress)
{
    // 100 is the end of a successful update: it is published unmixed.
    if (ulProgress < 100 && g_stDownloadStat.szUrl[0] != '\0') {
        UPDATE_MixDownloadRate(&ulProgress);
    }
    UPDATE_WriteRateFile(ulProgress);
    if (ulProgress == UPDATE_PROGRESS_FAILED) {
        UPDATE_SetProgressState(-1, 0, 0);
    } else {
        UPDATE_SetProgressState(0, ulProgress, 0);
    }
}

void UPDATE_SetFailed(int32_t lError)
{
    UPDATE_WriteRateFile(UPDATE_PROGRESS_FAILED);
    pthread_mutex_lock(&g_stProgressMutex);
    if (lError != 0) {
        g_stUpdateProgress.lError = lError;
    } else {
        g_stUpdateProgress.lError = -1;
        g_stUpdateProgress.ulProgress = 0;
        g_stUpdateProgress.ulDone = 0;
    }
    pthread_mutex_unlock(&g_stProgressMutex);
}

void UPDATE_GetDownloadStat(uint32_t *pulRate, uint32_t *pulStat)
{
    if (access(UPDATE_DOWNLOAD_STAT_FILE, F_OK) != 0) {
        *pulStat = DOWNLOAD_STAT_FAILED;
        *pulRate = 0;
        return;
    }
    FILE *pstFile = std::fopen(UPDATE_DOWNLOAD_STAT_FILE, "re");
    if (pstFile == nullptr) {
        UPDATE_LOG_OUT("failed to open");
        return;
    }
    char szText[64] = {0};
    size_t ulGot = std::fread(szText, 1, sizeof(szText) - 1, pstFile);
    std::fclose(pstFile);
    szText[ulGot] = '\0';
    // A field that does not parse counts as 0; the rate is kept to 0..100.
    unsigned int uiStat = 0;
    int iRateAt = -1;
    std::sscanf(szText, "Stat:%u,DownladRate:%n", &uiStat, &iRateAt);
    long long llRate = 0;
    if (iRateAt >= 0) {
        llRate = std::strtoll(szText + iRateAt, nullptr, 10);
    }
    *pulStat = uiStat;
    *pulRate = (uint32_t)std::clamp(llRate, 0LL, 100LL);
}

void UPDATE_MixDownloadRate(uint32_t *pulProgress)
{
    if (pulProgress == nullptr) {
        return;
    }
    uint32_t ulRate = 0;
    uint32_t ulStat = 5;
    UPDATE_GetDownloadStat(&ulRate, &ulStat);
    if (ulStat == DOWNLOAD_STAT_OK || ulStat == DOWNLOAD_STAT_INIT) {
        *pulProgress = (*pulProgress + ulRate) / 2;
        return;
    }
    UPDATE_LOG_OUT("Download failed err is[%u]\n", ulStat);
    unlink(UPDATE_DOWNLOAD_STAT_FILE);
    *pulProgress = UPDATE_PROGRESS_FAILED;
}

// ==== Package fetch ====

// The tools' error output is appended to the log file.
static const char *const s_pszFetchLog = "/var/log/update.log";

void UPDATE_GetBinFileName(const UPDATE_PARAM_S *pstParam, char *pszRemoteName, char *pszLocalFile)
{
    const bool bRemote =
        pstParam->usTransType == UPDATE_TRANS_TFTP || pstParam->usTransType == UPDATE_TRANS_FTP;
    if (pstParam->usTransType == UPDATE_TRANS_URL) {
        // The download always lands in /tmp/Program.bin, with or without a path.
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
    } else if (pstParam->usPathGiven != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%s/%s", pstParam->szLocalPath,
                      UPDATE_BIN_NAME);
#pragma GCC diagnostic pop
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s",
                      bRemote ? UPDATE_BIN_FILE : pszRemoteName);
    } else {
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_NAME);
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
    }
}

// The tftp or ftpget command line into a buffer of ulSize bytes; -1 (and a
// message) when a value or the line does not fit.
static int UPDATE_FormatGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                               const char *pszPassword, const char *pszRemoteName, char *pszCmd,
                               size_t ulSize)
{
    // Each value is one quoted shell word; a quoted word is at most four
    // times its text plus the quotes, and the command refuses what is too long.
    char szName[4 * UPDATE_BIN_NAME_LEN + 3];
    char szAddr[4 * sizeof(UPDATE_PARAM_S::szRemote) + 3];
    if (FUNC_QuoteWord(pszRemoteName, szName, sizeof(szName)) != 0 ||
        FUNC_QuoteWord(pszRemote, szAddr, sizeof(szAddr)) != 0) {
        return -1;
    }
    if (usTransType == UPDATE_TRANS_TFTP) {
        return FUNC_FormatCmd(pszCmd, ulSize, "mkdir -p /tmp; tftp -g -r %s -l %s %s -b 8192 2>>%s",
                              szName, UPDATE_BIN_FILE, szAddr, s_pszFetchLog);
    }
    char szUser[4 * sizeof(UPDATE_PARAM_S::szUser) + 3];
    char szPassword[4 * sizeof(UPDATE_PARAM_S::szPassword) + 3];
    if (FUNC_QuoteWord(pszUser, szUser, sizeof(szUser)) != 0 ||
        FUNC_QuoteWord(pszPassword, szPassword, sizeof(szPassword)) != 0) {
        return -1;
    }
    return FUNC_FormatCmd(pszCmd, ulSize, "mkdir -p /tmp; ftpget -u %s -p %s %s %s %s 2>>%s",
                          szUser, szPassword, szAddr, UPDATE_BIN_FILE, szName, s_pszFetchLog);
}

int UPDATE_BuildGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                       const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                       char *pszCmd)
{
    if (usTransType == UPDATE_TRANS_TFTP || usTransType == UPDATE_TRANS_FTP) {
        return UPDATE_FormatGetCmd(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                   pszCmd, UPDATE_GET_CMD_LEN);
    }
    if (usTransType == UPDATE_TRANS_URL) {
        int iRet = UPDATE_UrlDownload(pszUrl);
        if (iRet != 0) {
            UPDATE_LOG_OUT("download version failed.\n");
        }
        return iRet;
    }
    return 0;
}

int UPDATE_GetRemoteFile(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                         const char *pszPassword, const char *pszRemoteName, const char *pszUrl)
{
    char szCmd[UPDATE_GET_CMD_LEN + 1] = {0};
    int iRet = UPDATE_BuildGetCmd(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                  pszUrl, szCmd);
    if (iRet != 0) {
        UPDATE_LOG_OUT("Get remote bin file failed.\n");
        return iRet;
    }
    if (usTransType != UPDATE_TRANS_TFTP && usTransType != UPDATE_TRANS_FTP) {
        return 0;
    }

    UPDATE_LOG_OUT("loading Program.bin....\n");
    // The logged command carries the mask where the password stands (in a
    // buffer with room for a mask longer than the password).
    char szShown[2 * UPDATE_GET_CMD_LEN] = {0};
    UPDATE_FormatGetCmd(usTransType, pszRemote, pszUser, UPDATE_PASSWORD_MASK, pszRemoteName,
                        szShown, sizeof(szShown));
    UPDATE_LOG("loading cmd: %s\n", szShown);

    for (int iTry = 0; iTry < 3; ++iTry) {
        if (FUNC_System(szCmd) == 0) {
            UPDATE_LOG_OUT("done!\n");
            return 0;
        }
        sleep(1);
    }
    // A partial file must not be taken for a package by a later run.
    unlink(UPDATE_BIN_FILE);
    UPDATE_LOG_OUT("load bin file failed! please try again!\n");
    return -1;
}

// Reads up to ulLen bytes, fewer only at the end of the file; -1 on an error.
static ssize_t UPDATE_ReadFull(int iFd, void *pvBuf, size_t ulLen)
{
    size_t ulDone = 0;
    while (ulDone < ulLen) {
        ssize_t iGot = read(iFd, static_cast<char *>(pvBuf) + ulDone, ulLen - ulDone);
        if (iGot < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (iGot == 0) {
            break;
        }
        ulDone += (size_t)iGot;
    }
    return (ssize_t)ulDone;
}

int UPDATE_GetBinHead(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                      const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                      char *pszHead, char *pszCompatList)
{
    int iRet = UPDATE_GetRemoteFile(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                    pszUrl);
    if (iRet != 0) {
        UPDATE_LOG_OUT("Get remote bin file failed.\n");
        return iRet;
    }
    const char *pszFile = (usTransType == UPDATE_TRANS_TFTP || usTransType == UPDATE_TRANS_FTP)
                              ? UPDATE_BIN_FILE
                              : pszRemoteName;
    UPDATE_LOG("open file:%s\n", pszFile);
    int iFd = open(pszFile, O_RDONLY | O_CLOEXEC);
    if (iFd < 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("Get version failed (error %s)\n", pszErr);
        return -1;
    }
    if (UPDATE_ReadFull(iFd, pszHead, UPDATE_HEAD_STR_LEN) < 0 ||
        UPDATE_ReadFull(iFd, pszCompatList, UPDATE_COMPAT_LIST_LEN) < 0) {
        UPDATE_LOG_OUT("Read version file failed!\n");
        close(iFd);
        return -1;
    }
    UPDATE_LOG("read head:%.*s, compatlist: %.*s\n", UPDATE_HEAD_STR_LEN, pszHead,
               UPDATE_COMPAT_LIST_LEN, pszCompatList);
    close(iFd);
    return 0;
}

// ==== URL download and download state ====

DOWNLOAD_STAT_S g_stDownloadStat;

// Longest state text that the writers accept.
static const int s_iStatTextMax = 1000;

// Opens the state file for writing: created with mode 0777, synchronous writes.
static int UPDATE_OpenStatFile(int iExtraFlags)
{
    return open(UPDATE_DOWNLOAD_STAT_FILE, O_WRONLY | O_CREAT | O_SYNC | O_CLOEXEC | iExtraFlags,
                0777);
}

int UPDATE_UrlDownload(const char *pszUrl)
{
    if (access(UPDATE_BIN_FILE, F_OK) == 0) {
        return 0;
    }
    int iRet = UPDATE_InitDownloadStat(&g_stDownloadStat);
    if (iRet != 0) {
        UPDATE_LOG_OUT("failed to init download stat");
        return iRet;
    }
    std::snprintf(g_stDownloadStat.szUrl, sizeof(g_stDownloadStat.szUrl), "%s",
                  pszUrl != nullptr ? pszUrl : "");
    std::snprintf(g_stDownloadStat.szFile, sizeof(g_stDownloadStat.szFile), "%s",
                  UPDATE_BIN_FILE);
    return UPDATE_HttpDownload(&g_stDownloadStat);
}

int UPDATE_InitDownloadStat(DOWNLOAD_STAT_S *pstStat)
{
    if (pstStat == nullptr) {
        UPDATE_LOG_OUT("Invalid param.");
        return -1;
    }
    pstStat->dTotal = 0;
    pstStat->dNow = 0;
    pstStat->ulStat = DOWNLOAD_STAT_INIT;
    pstStat->ulDownloadRate = 0;
    std::memset(pstStat->szUrl, 0, sizeof(pstStat->szUrl));
    std::memset(pstStat->szFile, 0, sizeof(pstStat->szFile));

    char szText[s_iStatTextMax + 1] = {0};
    int iLen = std::snprintf(szText, s_iStatTextMax, "Stat:%u,DownladRate:%u",
                             (unsigned)DOWNLOAD_STAT_INIT, 0U);
    if (iLen < 0 || iLen >= s_iStatTextMax) {
        UPDATE_LOG_OUT("Invalid param, maxLen=%d, strLen=%d.", s_iStatTextMax, iLen);
        return -1;
    }
    int iFd = UPDATE_OpenStatFile(O_TRUNC);
    if (iFd < 0) {
        UPDATE_LOG_OUT("failed to open");
        return -1;
    }
    if (write(iFd, szText, (size_t)iLen) != (ssize_t)iLen) {
        UPDATE_LOG_OUT("failed to write");
        close(iFd);
        return -1;
    }
    close(iFd);
    return 0;
}

int UPDATE_WriteDownloadStat(void)
{
    char szText[s_iStatTextMax + 1] = {0};
    int iLen = std::snprintf(szText, s_iStatTextMax, "Stat:%u,DownladRate:%u",
                             g_stDownloadStat.ulStat, g_stDownloadStat.ulDownloadRate);
    int iFd = UPDATE_OpenStatFile(0);
    if (iFd < 0) {
        UPDATE_LOG_OUT("failed to open");
        return -1;
    }
    int iLock;
    do {
        iLock = flock(iFd, LOCK_EX);
    } while (iLock != 0 && errno == EINTR);
    if (iLock == 0) {
        // Truncated and written under the lock: a locking reader sees whole texts.
        if (ftruncate(iFd, 0) != 0 || pwrite(iFd, szText, (size_t)iLen, 0) != (ssize_t)iLen) {
            UPDATE_LOG_OUT("failed to write");
            flock(iFd, LOCK_UN);
            close(iFd);
            return -1;
        }
    }
    flock(iFd, LOCK_UN);
    close(iFd);
    UPDATE_SetProgress(0);
    return 0;
}

size_t UPDATE_CurlWriteData(void *pvData, size_t ulSize, size_t ulCount, void *pvStream)
{
    // The stream is unbuffered (set when it was opened); each chunk reaches the
    // file at once.
    FILE *pstFile = static_cast<FILE *>(pvStream);
    size_t ulWritten = std::fwrite(pvData, ulSize, ulCount, pstFile);
    std::fflush(pstFile);
    usleep(1000);
    return ulWritten;
}

int UPDATE_CurlProgress(void *, double dDlTotal, double dDlNow, double, double)
{
    uint32_t ulRate = 0;
    if (dDlTotal > 0) {
        double dRate = dDlNow * 100.0 / dDlTotal;
        ulRate = dRate >= 100.0 ? 100U : (dRate > 0 ? (uint32_t)dRate : 0U);
    }
    pthread_mutex_lock(&g_stProgressMutex);
    g_stDownloadStat.ulStat = DOWNLOAD_STAT_OK;
    g_stDownloadStat.dTotal = dDlTotal;
    g_stDownloadStat.dNow = dDlNow;
    g_stDownloadStat.ulDownloadRate = ulRate;
    pthread_mutex_unlock(&g_stProgressMutex);
    UPDATE_WriteDownloadStat();
    return 0;
}

// A byte count from libcurl as u32: fraction dropped, negative as 0.
static uint32_t UPDATE_CurlCount(double dValue)
{
    if (!(dValue > 0)) {
        return 0;
    }
    return dValue >= 4294967295.0 ? 0xFFFFFFFFU : (uint32_t)dValue;
}

// Ends a download that did not bring a package: the state is written (its
// publication reports the failure), then the package and the state file go.
static void UPDATE_DropDownload(DOWNLOAD_STAT_S *pstStat, uint32_t ulStat)
{
    pstStat->ulStat = ulStat;
    UPDATE_WriteDownloadStat();
    FUNC_System("rm -rf /tmp/Program.bin /tmp/download_stat.log");
}

int UPDATE_HttpDownload(DOWNLOAD_STAT_S *pstStat)
{
    if (pstStat == nullptr) {
        UPDATE_LOG_OUT("Invalid param.\n");
        return -1;
    }
    FILE *pstFile = std::fopen(pstStat->szFile, "w+be");
    if (pstFile == nullptr) {
        UPDATE_LOG_OUT("Fail to open file\n");
        return -1;
    }
    std::setvbuf(pstFile, nullptr, _IONBF, 0);
    char szUrl[256] = {0};
    std::snprintf(szUrl, sizeof(szUrl), "%s", pstStat->szUrl);
    CURL *pstCurl = curl_easy_init();
    if (pstCurl == nullptr) {
        std::fclose(pstFile);
        UPDATE_LOG_OUT("NULL pointer");
        return -1;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    curl_easy_setopt(pstCurl, CURLOPT_URL, szUrl);
    curl_easy_setopt(pstCurl, CURLOPT_WRITEFUNCTION, UPDATE_CurlWriteData);
    curl_easy_setopt(pstCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pstCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(pstCurl, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(pstCurl, CURLOPT_WRITEDATA, pstFile);
    curl_easy_setopt(pstCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pstCurl, CURLOPT_PROGRESSFUNCTION, UPDATE_CurlProgress);
    curl_easy_setopt(pstCurl, CURLOPT_PROGRESSDATA, "*");
    curl_easy_setopt(pstCurl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(pstCurl, CURLOPT_MAXREDIRS, 3L);
    // Redirects lead to http or https only; TLS verification keeps libcurl's
    // defaults (peer and host checked against the system's CA bundle).
    if (curl_easy_setopt(pstCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        curl_easy_cleanup(pstCurl);
        std::fclose(pstFile);
        UPDATE_LOG_OUT("cannot limit redirects to http and https\n");
        return -1;
    }

    // Attempts: a low-speed abort that brought bytes resumes where it stopped.
    CURLcode eRes = CURLE_OK;
    int64_t llReceived = 0;
    int64_t llBefore = 0;
    double dLength = 0;
    for (;;) {
        llBefore = llReceived;
        eRes = curl_easy_perform(pstCurl);
        long lCode = 0;
        curl_easy_getinfo(pstCurl, CURLINFO_RESPONSE_CODE, &lCode);
        if (eRes != CURLE_OK || lCode != 200) {
            UPDATE_LOG_OUT("Http breakpoint transmission fails. err is %d/%d\n", (int)eRes,
                           (int)lCode);
        }
        double dSize = 0;
        dLength = 0;
        curl_easy_getinfo(pstCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD, &dLength);
        curl_easy_getinfo(pstCurl, CURLINFO_SIZE_DOWNLOAD, &dSize);
        llReceived += UPDATE_CurlCount(dSize);
        curl_easy_setopt(pstCurl, CURLOPT_RESUME_FROM_LARGE, (curl_off_t)llReceived);
        if (eRes != CURLE_OPERATION_TIMEDOUT || UPDATE_CurlCount(dSize) == 0 ||
            UPDATE_CurlCount(dLength) == UPDATE_CurlCount(dSize)) {
            break;
        }
    }
#pragma GCC diagnostic pop
    curl_easy_cleanup(pstCurl);
    std::fclose(pstFile);

    if (eRes != CURLE_OK) {
        UPDATE_DropDownload(pstStat, DOWNLOAD_STAT_FAILED);
        UPDATE_LOG_OUT("Fail to call curl_easy_perform, err:%d", (int)eRes);
        return DOWNLOAD_STAT_FAILED;
    }
    // The size test covers the whole file: a resumed last attempt reports the
    // length of the remainder only. An unknown length (-1) is too small.
    int64_t llLength = dLength < 0 ? -1 : llBefore + (int64_t)dLength;
    if (llLength < UPDATE_DOWNLOAD_MIN_LEN) {
        UPDATE_DropDownload(pstStat, DOWNLOAD_STAT_TOO_SMALL);
        UPDATE_LOG_OUT("File too small, maybe no file on website.");
        return DOWNLOAD_STAT_TOO_SMALL;
    }
    pstStat->ulStat = DOWNLOAD_STAT_OK;
    return DOWNLOAD_STAT_OK;
}

// ==== Package format and sub-image table ====

// Size of one read or write when a sub-image is copied out.
static const uint32_t s_ulUnpackBufSize = 262144;

// Closes a descriptor when it goes out of scope.
struct UPDATE_FD_GUARD_S {
    int iFd;
    ~UPDATE_FD_GUARD_S()
    {
        if (iFd >= 0) {
            close(iFd);
        }
    }
};

UPDATE_FILE_TABLE_S *UPDATE_GetFileStruct(const char *pszBinFile)
{
    UPDATE_FD_GUARD_S stFd{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stFd.iFd < 0) {
        UPDATE_LOG_OUT("Get patifition failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    if (lseek(stFd.iFd, UPDATE_FILE_COUNT_OFFSET, SEEK_SET) < 0) {
        UPDATE_LOG_OUT("lseek image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    uint8_t aucCount[4] = {0};
    if (UPDATE_ReadFull(stFd.iFd, aucCount, sizeof(aucCount)) != (ssize_t)sizeof(aucCount)) {
        UPDATE_LOG_OUT("Read image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    const uint32_t ulCount = (uint32_t)aucCount[0] | ((uint32_t)aucCount[1] << 8) |
                             ((uint32_t)aucCount[2] << 16) | ((uint32_t)aucCount[3] << 24);
    if (ulCount == 0) {
        UPDATE_LOG_OUT("Read image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    UPDATE_LOG_OUT("sub image count %lu", (unsigned long)ulCount);

    // Rows past the end of the file read as zero, that is as absent. Only the
    // rows that the file reaches into, and no more than any reader can ask
    // for, are kept: the count in the package never sizes an allocation.
    struct stat stInfo;
    if (fstat(stFd.iFd, &stInfo) != 0) {
        UPDATE_LOG_OUT("Read image file failed.");
        return nullptr;
    }
    const uint64_t ullRowBytes = sizeof(UPDATE_FILE_STRUCT_S);
    uint64_t ullInFile = 0;
    if ((uint64_t)stInfo.st_size > UPDATE_FILE_TABLE_OFFSET) {
        ullInFile = ((uint64_t)stInfo.st_size - UPDATE_FILE_TABLE_OFFSET + ullRowBytes - 1) /
                    ullRowBytes;
    }
    const uint64_t ullRows = std::min<uint64_t>({ulCount, ullInFile, UPDATE_FILE_ROWS_MAX});
    std::unique_ptr<UPDATE_FILE_TABLE_S> pstTable(new (std::nothrow) UPDATE_FILE_TABLE_S{});
    UPDATE_FILE_STRUCT_S *pstRows = static_cast<UPDATE_FILE_STRUCT_S *>(
        std::calloc(ullRows != 0 ? (size_t)ullRows : 1, (size_t)ullRowBytes));
    if (!pstTable || pstRows == nullptr) {
        std::free(pstRows);
        UPDATE_LOG_OUT("malloc pstFileStruct failed.");
        return nullptr;
    }
    pstTable->ulFileCount = (uint32_t)ullRows;
    pstTable->pstFileStruct = pstRows;
    if (lseek(stFd.iFd, UPDATE_FILE_TABLE_OFFSET, SEEK_SET) < 0 ||
        UPDATE_ReadFull(stFd.iFd, pstRows, (size_t)(ullRows * ullRowBytes)) < 0) {
        UPDATE_LOG_OUT("Read image file failed.");
        UPDATE_FreeFileStruct(pstTable.release());
        return nullptr;
    }
    return pstTable.release();
}

void UPDATE_FreeFileStruct(UPDATE_FILE_TABLE_S *pstTable)
{
    if (pstTable != nullptr) {
        std::free(pstTable->pstFileStruct);
        delete pstTable;
    }
}

UPDATE_FILE_STRUCT_S UPDATE_GetFileRow(const UPDATE_FILE_TABLE_S *pstTable, uint32_t ulIndex)
{
    UPDATE_FILE_STRUCT_S stRow;
    std::memset(&stRow, 0, sizeof(stRow));
    if (pstTable != nullptr && pstTable->pstFileStruct != nullptr &&
        ulIndex < pstTable->ulFileCount) {
        std::memcpy(&stRow, &pstTable->pstFileStruct[ulIndex], sizeof(stRow));
    }
    return stRow;
}

// Writes the whole buffer; false on an error.
static bool UPDATE_WriteFull(int iFd, const uint8_t *pucBuf, size_t ulLen)
{
    while (ulLen > 0) {
        ssize_t iPut = write(iFd, pucBuf, ulLen);
        if (iPut < 0 && errno == EINTR) {
            continue;
        }
        if (iPut <= 0) {
            return false;
        }
        pucBuf += iPut;
        ulLen -= (size_t)iPut;
    }
    return true;
}

int UPDATE_UnpackFile(const char *pszBinFile, uint32_t ulOffset, uint32_t ulLength,
                      const char *pszUnpackFileName)
{
    std::unique_ptr<uint8_t[]> pucBuf(new (std::nothrow) uint8_t[s_ulUnpackBufSize]);
    if (!pucBuf) {
        std::printf("malloc head memery failed!\n");
        return -1;
    }
    UPDATE_FD_GUARD_S stIn{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stIn.iFd < 0) {
        UPDATE_LOG_OUT("Get Binfile: %s failed", pszBinFile);
        return -1;
    }
    if (lseek(stIn.iFd, (off_t)ulOffset, SEEK_SET) < 0) {
        UPDATE_LOG_OUT("lseek image file failed. BinFile:%s", pszBinFile);
        return -1;
    }
    UPDATE_FD_GUARD_S stOut{open(pszUnpackFileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0777)};
    if (stOut.iFd < 0) {
        UPDATE_LOG_OUT("open pszUnpackFileName file:%s. fail", pszUnpackFileName);
        return -1;
    }
    // A sub-image that is not copied whole is no sub-image: the output is
    // removed, so that no later step takes a cut file (an executable one, for
    // the package's updater) for the real one.
    uint32_t ulLeft = ulLength;
    while (ulLeft > 0) {
        ssize_t iGot = read(stIn.iFd, pucBuf.get(), std::min(ulLeft, s_ulUnpackBufSize));
        if (iGot < 0 && errno == EINTR) {
            continue;
        }
        if (iGot < 0) {
            UPDATE_LOG_OUT("read bin file fail");
            unlink(pszUnpackFileName);
            return -1;
        }
        if (iGot == 0) {
            UPDATE_LOG_OUT("bin file %s ends %u bytes before the end of the sub image", pszBinFile,
                           ulLeft);
            unlink(pszUnpackFileName);
            return -1;
        }
        if (!UPDATE_WriteFull(stOut.iFd, pucBuf.get(), (size_t)iGot)) {
            UPDATE_LOG_OUT("write new file fail");
            unlink(pszUnpackFileName);
            return -1;
        }
        ulLeft -= (uint32_t)iGot;
    }
    return 0;
}

int UPDATE_CheckFileCrc(uint32_t ulCrcSum, const char *pszBinFile)
{
    UPDATE_FD_GUARD_S stFd{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stFd.iFd < 0) {
        UPDATE_LOG("open file %s failed!", pszBinFile);
        return -1;
    }
    uint32_t ulCrc = 0;
    if (UPDATE_GetPacketCrc(stFd.iFd, &ulCrc) != 0) {
        UPDATE_LOG("Count crc failed!");
        return -1;
    }
    UPDATE_LOG("Read head crc: %u, count file crc: %u.", ulCrcSum, ulCrc);
    return ulCrc == ulCrcSum ? 0 : -1;
}

// ==== Hand-over to the package's updater ====

int RelocateUpdate(UPDATE_PARAM_S *, const char *) { return UPDATE_NotBuilt("RelocateUpdate"); }

// ==== Version file and device probes ====

void UPDATE_ShowVersion(int) { UPDATE_NotBuilt("UPDATE_ShowVersion"); }

// ==== Compatibility and version check ====

// ==== Component pass ====

// ==== Slave-chip parts ====

// ==== Customization data ====

// ==== Language configuration ====
