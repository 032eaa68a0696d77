// NOR unlock and MTD housekeeping.
#include "mtd_housekeeping.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>

#include "file_io.h"
#include "shell_cmd.h"
#include "update_log.h"
#include "update_shared.h"
#include "update_types.h"

void UPDATE_UnlockNorFlash(void)
{
    UPDATE_UnlockNorChip("/dev/mtd0");
}

void UPDATE_UnlockNorChip(const char *pszChip)
{
    if (g_pstBoardInfo == nullptr || g_pstBoardInfo->ulFlashType != FLASH_TYPE_NOR) {
        return;
    }
    UPDATE_FD_GUARD_S stFd(open(pszChip, O_RDWR | O_CLOEXEC));
    if (stFd.iFd < 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("failed to open %s, error %s!\n", pszChip, pszErr);
        return;
    }
    struct mtd_info_user stMtd;
    std::memset(&stMtd, 0, sizeof(stMtd));
    if (ioctl(stFd.iFd, MEMGETINFO, &stMtd) < 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("failed to get mtd info, error %s\n", pszErr);
        return;
    }
    FLASH_ERASE_INFO_S stUnlock;
    stUnlock.ulStart = 0;
    stUnlock.ulLength = stMtd.size;
    if (ioctl(stFd.iFd, MEMUNLOCK, &stUnlock) < 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("failed to unlock flash, error %s\n", pszErr);
    } else {
        UPDATE_LOG_OUT("%s", "unlock flash success!");
    }
}

int FUNC_CountMtd(void)
{
    return FUNC_CountMtdIn("/proc/mtd");
}

int FUNC_CountMtdIn(const char *pszProcMtd)
{
    StdioFile pstFile(std::fopen(pszProcMtd, "r"));
    if (!pstFile) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("Failed to open %s\n", pszErr);
        return 0;
    }
    int iCount = 0;
    char szLine[512];
    while (std::fgets(szLine, sizeof(szLine), pstFile.get()) != nullptr) {
        if (std::strncmp(szLine, "mtd", 3) == 0) {
            ++iCount;
        }
    }
    return iCount;
}

void UPDATE_KillJffs2Gc(void)
{
    UPDATE_KillJffs2GcWith("/proc/mtd", "killall");
}

void UPDATE_KillJffs2GcWith(const char *pszProcMtd, const char *pszKillall)
{
    int iCount = FUNC_CountMtdIn(pszProcMtd);
    for (int i = 0; i < iCount; ++i) {
        char szCmd[512];
        if (FUNC_FormatCmd(szCmd, sizeof(szCmd), "%s -9 jffs2_gcd_mtd%d", pszKillall, i) != 0) {
            continue;
        }
        UPDATE_LOG_OUT("kill cmd %s\n", szCmd);
        (void)FUNC_System(szCmd);
    }
}
