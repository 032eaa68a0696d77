// The log line.
#include "update_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <pthread.h>

FILE *g_pstLogFile = nullptr;

// Excludes closing the log from writing a line.
static pthread_mutex_t s_stLogMutex = PTHREAD_MUTEX_INITIALIZER;

// Keeps the caller's errno over a log call: a failed write or flush of the
// log or of standard output changes nothing for the caller.
struct UPDATE_ERRNO_KEEP_S {
    int iSaved = errno;
    ~UPDATE_ERRNO_KEEP_S() { errno = iSaved; }
};

// The message of a format and its arguments, whole however long; false when
// it cannot be formatted.
static bool UPDATE_FormatMsg(std::string &strMsg, const char *pszFmt, va_list ap)
{
    char szMsg[4096];
    va_list apCopy;
    va_copy(apCopy, ap);
    const int iLen = std::vsnprintf(szMsg, sizeof(szMsg), pszFmt, apCopy);
    va_end(apCopy);
    if (iLen < 0) {
        return false;
    }
    if (iLen < (int)sizeof(szMsg)) {
        strMsg.assign(szMsg, (size_t)iLen);
        return true;
    }
    strMsg.assign((size_t)iLen + 1, '\0');
    va_copy(apCopy, ap);
    std::vsnprintf(strMsg.data(), strMsg.size(), pszFmt, apCopy);
    va_end(apCopy);
    strMsg.resize((size_t)iLen);
    return true;
}

// One formatted write of prefix and message, then the flush; nothing (and
// no clock read) while the log is closed.
static void UPDATE_WriteLogLine(const char *pszFile, int iLine, const std::string &strMsg)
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
    std::fprintf(g_pstLogFile, "%s %s[%s %d]%s", szDate, szTime, pszFile, iLine, strMsg.c_str());
    std::fflush(g_pstLogFile);
    pthread_mutex_unlock(&s_stLogMutex);
}

// The message formatted once: the log line, then (with bConsole) its console
// form, iOut of UPDATE_OUT_* flags; errno is kept over all of it.
static void UPDATE_LogMessage(const char *pszFile, int iLine, bool bConsole, int iOut,
                              const char *pszFmt, va_list ap)
{
    UPDATE_ERRNO_KEEP_S stKeep;
    std::string strMsg;
    const bool bFormatted = UPDATE_FormatMsg(strMsg, pszFmt, ap);
    if (bFormatted) {
        UPDATE_WriteLogLine(pszFile, iLine, strMsg);
    }
    if (!bConsole) {
        return;
    }
    if ((iOut & UPDATE_OUT_OWN_LINE) != 0) {
        std::putchar('\n');
    }
    if (bFormatted) {
        std::fwrite(strMsg.data(), 1, strMsg.size(), stdout);
    }
    if ((iOut & UPDATE_OUT_LINE_END) != 0) {
        std::putchar('\n');
    }
    std::fflush(stdout);
}

void UPDATE_LogLine(const char *pszFile, int iLine, const char *pszFmt, ...)
{
    va_list ap;
    va_start(ap, pszFmt);
    UPDATE_LogMessage(pszFile, iLine, false, 0, pszFmt, ap);
    va_end(ap);
}

void UPDATE_LogOutLine(const char *pszFile, int iLine, int iOut, const char *pszFmt, ...)
{
    va_list ap;
    va_start(ap, pszFmt);
    UPDATE_LogMessage(pszFile, iLine, true, iOut, pszFmt, ap);
    va_end(ap);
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
