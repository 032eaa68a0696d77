// Progress record and progress file.
#include "update_progress.h"

#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "file_io.h"
#include "update_download_stat.h"
#include "update_log.h"
#include "update_types.h"

UPDATE_PROGRESS_S g_stUpdateProgress;
pthread_mutex_t g_stProgressMutex = PTHREAD_MUTEX_INITIALIZER;

// Rewrites the progress file with the value; a failed open is only logged.
static void UPDATE_WriteRateFile(uint32_t ulProgress)
{
    // Never through a link planted at the name.
    int iFd = FUNC_OpenRegular(UPDATE_RATE_FILE, O_WRONLY | O_TRUNC, 0644);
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
