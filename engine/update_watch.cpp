// Watch loop and the worker thread.
#include "update_watch.h"

#include <cstdint>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "update_log.h"
#include "update_progress.h"
#include "update_run_state.h"
#include "update_types.h"

uint32_t g_ulWatchStallMax = UPDATE_WATCH_STALL_MAX;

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

// The progress file's percent, or -1 when it cannot be read or holds none
// (101 marks a failure, not progress).
static int32_t UPDATE_ReadRatePercent(void)
{
    char szText[16] = {0};
    int iFd = open(UPDATE_RATE_FILE, O_RDONLY | O_CLOEXEC);
    if (iFd < 0) {
        return -1;
    }
    ssize_t iGot = read(iFd, szText, sizeof(szText) - 1);
    close(iFd);
    if (iGot <= 0) {
        return -1;
    }
    szText[iGot] = '\0';
    int32_t lPercent = 0;
    for (const char *p = szText; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || lPercent > 100) {
            return -1;
        }
        lPercent = lPercent * 10 + (*p - '0');
    }
    return lPercent <= 100 ? lPercent : -1;
}

int UPDATE_WatchProgress(void)
{
    int32_t lMax = 0;
    int32_t lFileMax = 0;
    uint32_t ulStall = 0;
    // A handed-over updater publishes only to the progress file, while this
    // record stays at 20: a new maximum of the file's percent counts as
    // progress too (on its own scale: the child counts from its start), so
    // that the time-out does not end the run while that updater writes. A
    // percent that falls back, and the failure mark, do not.
    UPDATE_LOG_OUT("Begin to start watch!\n");
    while (ulStall <= g_ulWatchStallMax) {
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
        bool bRise = false;
        if ((int32_t)stNow.ulProgress > lMax) {
            lMax = (int32_t)stNow.ulProgress;
            bRise = true;
        }
        const int32_t lFile = UPDATE_ReadRatePercent();
        if (lFile > lFileMax) {
            lFileMax = lFile;
            bRise = true;
        }
        if (bRise) {
            ulStall = 0;
        } else if (UPDATE_StepRunning() == 0) {
            // A step (bounded on its own) may take long without progress.
            ++ulStall;
        }
        sleep(1);
    }
    return -5;
}
