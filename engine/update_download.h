// URL download and download state.
#pragma once

#include <cstddef>

#include "update_types.h"

// Smallest content length that counts as a package.
#define UPDATE_DOWNLOAD_MIN_LEN 10240
// Downloads the package to "/tmp/Program.bin" (nothing when it is there):
// as UPDATE_HttpDownload, or -1 when the state file cannot be set up.
int UPDATE_UrlDownload(const char *pszUrl);
// Resets the record and writes the initial state file: 0, or -1.
int UPDATE_InitDownloadStat(DOWNLOAD_STAT_S *pstStat);
// Rewrites the state file from g_stDownloadStat under its lock, then
// publishes the progress: 0, or -1.
int UPDATE_WriteDownloadStat(void);
// The transfer of the record's URL into its file with libcurl: 0; 2 when
// the content is too small for a package; 4 when the transfer failed; -1.
int UPDATE_HttpDownload(DOWNLOAD_STAT_S *pstStat);
// libcurl's write and progress callbacks.
size_t UPDATE_CurlWriteData(void *pvData, size_t ulSize, size_t ulCount, void *pvStream);
int UPDATE_CurlProgress(void *pvUser, double dDlTotal, double dDlNow, double dUlTotal,
                        double dUlNow);
