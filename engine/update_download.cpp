// URL download and download state.
#include "update_download.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include "file_io.h"
#include "shell_cmd.h"
#include "update_download_stat.h"
#include "update_log.h"
#include "update_package.h"
#include "update_progress.h"
#include "update_types.h"

// Longest state text that the writers accept.
static const int s_iStatTextMax = 1000;

// Opens the state file for writing: created with mode 0777, synchronous
// writes, never through a link planted at the name; iExtraFlags: O_TRUNC or 0.
static int UPDATE_OpenStatFile(int iExtraFlags)
{
    return FUNC_OpenRegular(UPDATE_DOWNLOAD_STAT_FILE, O_WRONLY | O_SYNC | iExtraFlags, 0777);
}

int UPDATE_UrlDownload(const char *pszUrl)
{
    // A package already there is used; a link or anything else but a
    // regular file under the name is no package and is replaced.
    struct stat stPkg;
    if (lstat(UPDATE_BIN_FILE, &stPkg) == 0 && S_ISREG(stPkg.st_mode)) {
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
    // Created afresh: what stood under the name, a link included, goes first.
    const int iFd = FUNC_OpenAfresh(pstStat->szFile, O_RDWR, 0666);
    FILE *pstFile = iFd >= 0 ? fdopen(iFd, "w+b") : nullptr;
    if (pstFile == nullptr) {
        const char *pszErr = std::strerror(errno);
        if (iFd >= 0) {
            close(iFd);
        }
        UPDATE_LOG_OUT("cannot create %s afresh: %s\n", pstStat->szFile, pszErr);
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
