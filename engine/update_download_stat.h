// The download's state record and file, as the progress publication reads them.
#pragma once

#include <cstdint>

#include "update_types.h"

#define UPDATE_DOWNLOAD_STAT_FILE "/tmp/download_stat.log"
extern DOWNLOAD_STAT_S g_stDownloadStat;
void UPDATE_GetDownloadStat(uint32_t *pulRate, uint32_t *pulStat);
