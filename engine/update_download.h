// URL download and download state.
#pragma once

#include <cstddef>

#include "update_types.h"

// Smallest content length that counts as a package.
#define UPDATE_DOWNLOAD_MIN_LEN 10240
int UPDATE_UrlDownload(const char *pszUrl);
int UPDATE_InitDownloadStat(DOWNLOAD_STAT_S *pstStat);
int UPDATE_WriteDownloadStat(void);
int UPDATE_HttpDownload(DOWNLOAD_STAT_S *pstStat);
size_t UPDATE_CurlWriteData(void *pvData, size_t ulSize, size_t ulCount, void *pvStream);
int UPDATE_CurlProgress(void *pvUser, double dDlTotal, double dDlNow, double dUlTotal,
                        double dUlNow);
