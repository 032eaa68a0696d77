// The download's state record and file, as the progress publication reads them.
#include "update_download_stat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "file_io.h"
#include "update_log.h"
#include "update_types.h"

DOWNLOAD_STAT_S g_stDownloadStat;

void UPDATE_GetDownloadStat(uint32_t *pulRate, uint32_t *pulStat)
{
    if (access(UPDATE_DOWNLOAD_STAT_FILE, F_OK) != 0) {
        *pulStat = DOWNLOAD_STAT_FAILED;
        *pulRate = 0;
        return;
    }
    char szText[64] = {0};
    {
        StdioFile pstFile(std::fopen(UPDATE_DOWNLOAD_STAT_FILE, "re"));
        if (!pstFile) {
            UPDATE_LOG_OUT("failed to open");
            return;
        }
        szText[std::fread(szText, 1, sizeof(szText) - 1, pstFile.get())] = '\0';
    }
    // A field that does not parse counts as 0; the rate is kept to 0..100.
    unsigned int uiStat = 0;
    int iRateAt = -1;
    std::sscanf(szText, "Stat:%u,DownladRate:%n", &uiStat, &iRateAt);
    long long llRate = 0;
    if (iRateAt >= 0) {
        llRate = std::strtoll(szText + iRateAt, nullptr, 10);
    }
    *pulStat = uiStat;
    *pulRate = (uint32_t)std::clamp(llRate, 0LL, 100LL);
}
