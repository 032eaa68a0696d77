// Per-block queries of an MTD device.
#include "mtd_query.h"

#include <cerrno>
#include <cstdint>

#include <mtd/mtd-user.h>
#include <sys/ioctl.h>

#include "update_types.h"

bool FLASH_IsUnsupported(int iErr)
{
    return iErr == EOPNOTSUPP || iErr == FLASH_ENOTSUPP;
}

int FLASH_FindLocked(int iFd, uint32_t ulStart, uint32_t ulLength, uint32_t ulEraseSize,
                     uint32_t *pulAt)
{
    if (ulEraseSize == 0) {
        return 0;
    }
    const uint64_t ullEnd = (uint64_t)ulStart + ulLength;
    for (uint64_t ullAt = ulStart; ullAt < ullEnd; ullAt += ulEraseSize) {
        FLASH_ERASE_INFO_S stQuery;
        stQuery.ulStart = (uint32_t)ullAt;
        stQuery.ulLength = ulEraseSize;
        *pulAt = stQuery.ulStart;
        const int iRet = ioctl(iFd, MEMISLOCKED, &stQuery);
        if (iRet < 0 && FLASH_IsUnsupported(errno)) {
            return 0;
        }
        if (iRet < 0) {
            return -1;
        }
        if (iRet > 0) {
            return 1;
        }
    }
    return 0;
}
