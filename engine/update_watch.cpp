// Watch loop and the worker thread.
#include "update_watch.h"

#include <cstdint>
#include <string>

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
        std::string strNowFile = UPDATE_ReadRateFile();
        const bool bFileMoved = strNowFile != strRateFile;
        strRateFile = strNowFile;
        if ((int32_t)stNow.ulProgress > lMax) {
            lMax = (int32_t)stNow.ulProgress;
            ulStall = 0;
        } else if (bFileMoved) {
            ulStall = 0;
        } else if (UPDATE_StepRunning() == 0) {
            // A write or a handed-over updater may take long without progress.
            ++ulStall;
        }
        sleep(1);
    }
    return -5;
}
