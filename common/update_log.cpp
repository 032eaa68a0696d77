// The log line.
#include "update_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <pthread.h>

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
