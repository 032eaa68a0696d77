// Unit update_nvram.
#include "update_nvram.h"

#include "update.h"
#include "update_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// ==== Boot environment checksum rewrite ====

// ==== NVRAM setter ====

#define NVRAM_DEV "/dev/hal_nvram"
// The driver's request that sets one variable from an NVRAM_ITEM_S.
#define NVRAM_IOCTL_SET 0x40615UL

int SetEnvToFlash(const NVRAM_ITEM_S *pstItem)
{
    return SetEnvToDevice(NVRAM_DEV, pstItem);
}

int SetEnvToDevice(const char *pszDev, const NVRAM_ITEM_S *pstItem)
{
    int iFd = open(pszDev, O_RDWR | O_CLOEXEC);
    if (iFd < 0) {
        std::printf("open %s failed in %s at line %d\n", pszDev, "SetEnvToFlash", __LINE__);
        return -1;
    }
    // The driver gets its own copy; the caller's record stays unchanged.
    NVRAM_ITEM_S stItem = *pstItem;
    if (ioctl(iFd, NVRAM_IOCTL_SET, &stItem) < 0) {
        const char *pszErr = std::strerror(errno);
        std::printf("Failed to set nvram value(%.*s) of %.*s, errno(%s)\n",
                    (int)sizeof(pstItem->szValue) - 1, pstItem->szValue,
                    (int)sizeof(pstItem->szName) - 1, pstItem->szName, pszErr);
        close(iFd);
        return -1;
    }
    close(iFd);
    return 0;
}

int NvramFix(uint8_t)
{
    return 0;
}
