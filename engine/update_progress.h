// Progress record and progress file.
#pragma once

#include <cstdint>

#include <pthread.h>

#include "update_types.h"

#define UPDATE_RATE_FILE "/tmp/update_rate.log"
#define UPDATE_PROGRESS_FAILED 101
extern UPDATE_PROGRESS_S g_stUpdateProgress;
// Guards g_stUpdateProgress and the running fields of g_stDownloadStat;
// statically initialised, usable from program start.
extern pthread_mutex_t g_stProgressMutex;
int UPDATE_InitProgressMutex(void);
void UPDATE_SetProgress(uint32_t ulProgress);
void UPDATE_SetFailed(int32_t lError);
void UPDATE_SetProgressState(int32_t lError, uint32_t ulProgress, uint32_t ulDone);
void UPDATE_MixDownloadRate(uint32_t *pulProgress);
