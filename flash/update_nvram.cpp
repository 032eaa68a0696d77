// Boot environment checksum and NVRAM variables.
#include "update_nvram.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "env_crc32.h"
#include "file_io.h"
#include "mtd_query.h"
#include "update_log.h"
#include "update_probe.h"
#include "update_shared.h"
#include "update_types.h"
#include "xio.h"

// ==== Boot environment checksum rewrite ====

// Log line of the message as it stands, then the message as a line on
// standard output.
#define ENV_REPORT(...) UPDATE_LOG_OUT_NL(__VA_ARGS__)

namespace {

// Compares the two characters at ulPos of the text with pszPair by character
// code; a text that ends earlier sorts first.
int EnvComparePair(const char *pszText, size_t ulPos, const char *pszPair)
{
    size_t ulLen = std::strlen(pszText);
    for (size_t i = 0; i < 2; ++i) {
        if (ulPos + i >= ulLen) {
            return -1;
        }
        unsigned char ucText = (unsigned char)pszText[ulPos + i];
        unsigned char ucPair = (unsigned char)pszPair[i];
        if (ucText != ucPair) {
            return ucText < ucPair ? -1 : 1;
        }
    }
    return 0;
}

// The package's public version is below 22.15: its characters 3-4 before
// "22", or equal to it and characters 6-7 before "15".
bool EnvImageBelow2215(void)
{
    int iMain = EnvComparePair(g_szImagePubVersion, 3, "22");
    return iMain < 0 || (iMain == 0 && EnvComparePair(g_szImagePubVersion, 6, "15") < 0);
}

struct EnvFree {
    void operator()(uint8_t *puc) const { std::free(puc); }
};
using EnvBuf = std::unique_ptr<uint8_t, EnvFree>;

// Exactly ulLen bytes, or -1: a short read or write is a failure.
int EnvReadAll(int iFd, uint8_t *pucBuf, uint32_t ulLen)
{
    return XIO_FullRead(iFd, pucBuf, ulLen) == (ssize_t)ulLen ? 0 : -1;
}

int EnvWriteAll(int iFd, const uint8_t *pucBuf, uint32_t ulLen)
{
    return XIO_FullWrite(iFd, pucBuf, ulLen) == (ssize_t)ulLen ? 0 : -1;
}

// The environment must cover whole erase blocks of the device, none of them
// bad.
int EnvCheckBlocks(int iFd, const char *pszDev, uint32_t ulEnvSize)
{
    mtd_info_user stInfo;
    std::memset(&stInfo, 0, sizeof(stInfo));
    if (ioctl(iFd, MEMGETINFO, &stInfo) != 0) {
        UPDATE_LOG_OUT("Failed to get MTD info of %s: %s\n", pszDev, std::strerror(errno));
        return -1;
    }
    if (stInfo.erasesize == 0 || stInfo.size < ulEnvSize || ulEnvSize % stInfo.erasesize != 0) {
        UPDATE_LOG_OUT("%s (size 0x%x, erase block 0x%x) cannot hold an environment of 0x%x bytes\n",
                       pszDev, (unsigned)stInfo.size, (unsigned)stInfo.erasesize,
                       (unsigned)ulEnvSize);
        return -1;
    }
    for (uint32_t ulOffset = 0; ulOffset < ulEnvSize; ulOffset += stInfo.erasesize) {
        int64_t llOffset = ulOffset;
        int iBad = ioctl(iFd, MEMGETBADBLOCK, &llOffset);
        // A device without bad-block support has no bad blocks.
        if (iBad < 0 && !FLASH_IsUnsupported(errno)) {
            UPDATE_LOG_OUT("Failed to check block 0x%x of %s: %s\n", (unsigned)ulOffset, pszDev,
                           std::strerror(errno));
            return -1;
        }
        if (iBad > 0) {
            UPDATE_LOG_OUT("Bad block at 0x%x in %s, environment not rewritten\n",
                           (unsigned)ulOffset, pszDev);
            return -1;
        }
    }
    return 0;
}

// Opens the primary, then the backup, for reading and synchronous writes.
int EnvOpenCopies(const char *pszEnvDev, const char *pszBakDev, UPDATE_FD_GUARD_S &stEnv,
                  UPDATE_FD_GUARD_S &stBak)
{
    stEnv.iFd = open(pszEnvDev, O_RDWR | O_SYNC);
    if (stEnv.iFd < 0) {
        ENV_REPORT("Failed to open %s", pszEnvDev);
        return -1;
    }
    stBak.iFd = open(pszBakDev, O_RDWR | O_SYNC);
    if (stBak.iFd < 0) {
        ENV_REPORT("Failed to open %s", pszBakDev);
        return -1;
    }
    return 0;
}

// Erases, writes, reads back and compares one copy. pszTag is "Env" or
// "BakEnv"; pucCheck is scratch of the environment size.
int EnvRewriteCopy(int iFd, const char *pszTag, const uint8_t *pucData, uint8_t *pucCheck,
                   uint32_t ulEnvSize)
{
    FLASH_ERASE_INFO_S stFhEraseInfo = {0, ulEnvSize};
    if (lseek(iFd, 0, SEEK_SET) != 0) {
        ENV_REPORT("Failed to opt file postion");
        return -1;
    }
    int lRet = ioctl(iFd, MEMERASE, &stFhEraseInfo);
    if (lRet != 0) {
        UPDATE_LOG_OUT("%s Failed to erase flash stFhEraseInfo (0x%x, 0x%x), lRet=%d\n", pszTag,
                       (unsigned)stFhEraseInfo.ulStart, (unsigned)stFhEraseInfo.ulLength, lRet);
        return -1;
    }
    if (EnvWriteAll(iFd, pucData, ulEnvSize) != 0) {
        UPDATE_LOG_OUT("Failed to wirte bakenv");
        return -1;
    }
    if (lseek(iFd, 0, SEEK_SET) != 0) {
        ENV_REPORT("Failed to opt file postion");
        return -1;
    }
    if (EnvReadAll(iFd, pucCheck, ulEnvSize) != 0) {
        ENV_REPORT("%s Failed to read flash", pszTag);
        return -1;
    }
    if (std::memcmp(pucCheck, pucData, ulEnvSize) != 0) {
        ENV_REPORT("%s Failed to verify flash", pszTag);
        return -1;
    }
    return 0;
}

} // namespace

uint32_t EnvSizeForImage(void)
{
    return EnvImageBelow2215() ? UPDATE_ENV_SIZE_LARGE : UPDATE_ENV_SIZE_SMALL;
}

void EnvSetCrc(uint8_t *pucEnv, uint32_t ulEnvSize)
{
    if (ulEnvSize < 4) {
        return;
    }
    uint32_t ulCrc = FUNC_Crc32(0, pucEnv + 4, ulEnvSize - 4);
    pucEnv[0] = (uint8_t)ulCrc;
    pucEnv[1] = (uint8_t)(ulCrc >> 8);
    pucEnv[2] = (uint8_t)(ulCrc >> 16);
    pucEnv[3] = (uint8_t)(ulCrc >> 24);
}

int NeedUpdateEnvFrom(const UPDATE_PROBE_SRC_S *pstSrc, bool bReport)
{
    char szUbootRev[128] = "";
    char szBoardType[128] = "Unknown";
    UPDATE_ReadCmdLine(pstSrc->pszUbootRevCmd, szUbootRev);
    UPDATE_ReadCmdLine(pstSrc->pszBoardTypeCmd, szBoardType);

    if (std::strncmp(g_szLocalInnerVersion, "KXDBV512R007B04", 15) != 0 &&
        std::strncmp(g_szLocalInnerVersion, "LXDBV628R002B09", 15) != 0) {
        return 0;
    }
    if (std::strcmp(szBoardType, "QTM-K540-H24@48-C") == 0 ||
        std::strcmp(szBoardType, "QTM-K540-H24@96-C") == 0) {
        return 0;
    }
    if (EnvImageBelow2215()) {
        if (bReport) {
            ENV_REPORT("Image need to update env");
        }
        return 1;
    }
    if (EnvComparePair(szUbootRev, 2, "58") < 0) {
        if (bReport) {
            ENV_REPORT("Local need to update env");
        }
        return 1;
    }
    return 0;
}

int NeedUpdateEnv(void) { return NeedUpdateEnvFrom(&g_stProbeSrc, true); }

int UpdateEnvNeeded(void) { return NeedUpdateEnvFrom(&g_stProbeSrc, false); }

int UpdateEnvCheckOn(const char *pszEnvDev, const char *pszBakDev, uint32_t ulEnvSize)
{
    UPDATE_FD_GUARD_S stEnv{-1};
    UPDATE_FD_GUARD_S stBak{-1};
    if (EnvOpenCopies(pszEnvDev, pszBakDev, stEnv, stBak) != 0 ||
        EnvCheckBlocks(stEnv.iFd, pszEnvDev, ulEnvSize) != 0 ||
        EnvCheckBlocks(stBak.iFd, pszBakDev, ulEnvSize) != 0) {
        return -1;
    }
    return 0;
}

int UpdateEnvCheck(void) { return UpdateEnvCheckOn("/dev/mtd2", "/dev/mtd7", EnvSizeForImage()); }

int UpdateEnvCrcOn(const char *pszEnvDev, const char *pszBakDev, uint32_t ulEnvSize)
{
    EnvBuf pucEnv((uint8_t *)std::calloc(ulEnvSize, 1));
    if (!pucEnv) {
        ENV_REPORT("malloc environment failed.");
        return -1;
    }
    EnvBuf pucBak((uint8_t *)std::calloc(ulEnvSize, 1));
    if (!pucBak) {
        ENV_REPORT("malloc environment_bak failed.");
        return -1;
    }
    EnvBuf pucCheck((uint8_t *)std::malloc(ulEnvSize));
    if (!pucCheck) {
        ENV_REPORT("malloc environment check failed.");
        return -1;
    }

    UPDATE_FD_GUARD_S stEnv{-1};
    UPDATE_FD_GUARD_S stBak{-1};
    if (EnvOpenCopies(pszEnvDev, pszBakDev, stEnv, stBak) != 0) {
        return -1;
    }

    // Both copies are read and both ranges checked before anything is erased.
    if (EnvReadAll(stEnv.iFd, pucEnv.get(), ulEnvSize) != 0) {
        ENV_REPORT("Env Failed to read flash");
        return -1;
    }
    if (EnvReadAll(stBak.iFd, pucBak.get(), ulEnvSize) != 0) {
        ENV_REPORT("BakEnv Failed to read flash");
        return -1;
    }
    if (EnvCheckBlocks(stEnv.iFd, pszEnvDev, ulEnvSize) != 0 ||
        EnvCheckBlocks(stBak.iFd, pszBakDev, ulEnvSize) != 0) {
        return -1;
    }

    // Only bytes 0-3 change: the primary's own are kept to put it back.
    uint8_t aucEnvCrc[4];
    std::memcpy(aucEnvCrc, pucEnv.get(), sizeof(aucEnvCrc));
    EnvSetCrc(pucEnv.get(), ulEnvSize);
    EnvSetCrc(pucBak.get(), ulEnvSize);

    // The primary is complete and verified before the backup is erased, so a
    // failure of the primary leaves the backup as it was.
    if (EnvRewriteCopy(stEnv.iFd, "Env", pucEnv.get(), pucCheck.get(), ulEnvSize) != 0) {
        return -1;
    }
    if (EnvRewriteCopy(stBak.iFd, "BakEnv", pucBak.get(), pucCheck.get(), ulEnvSize) != 0) {
        // The primary goes back to what it held, so that both copies keep
        // the checksum of the same environment size.
        std::memcpy(pucEnv.get(), aucEnvCrc, sizeof(aucEnvCrc));
        if (EnvRewriteCopy(stEnv.iFd, "Env", pucEnv.get(), pucCheck.get(), ulEnvSize) != 0) {
            ENV_REPORT("Env not restored after the failed BakEnv rewrite");
        } else {
            UPDATE_LOG("Env restored after the failed BakEnv rewrite\n");
        }
        return -1;
    }
    return 0;
}

int UpdateEnvCrc(void) { return UpdateEnvCrcOn("/dev/mtd2", "/dev/mtd7", EnvSizeForImage()); }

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
