// Partition writer and single-image writer.
#include "update_flash.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "mtd_query.h"
#include "shell_cmd.h"
#include "update_log.h"
#include "update_nvram.h"
#include "update_probe.h"
#include "update_shared.h"
#include "update_types.h"

// ==== Partition writer ====

#define UPDATE_CMD_LEN 512
// Writes firmware sub-images to flash by running external tools, and holds helpers for unlocking
// NOR, stopping JFFS2 collector threads and computing a CRC-32. A write looks up the partition's
// role in the board table, builds a command line, checks file and device, then erases and writes.
// NOR leaves the erase to the flashcp command, while NAND erases once and then retries the write
// alone. Commands are split at blanks without a shell, so each path must stand as one short word.
// The board table has to be in place first, or no partition is recognised by its role.
#define UPDATE_ARG_SLOTS 31
// One fewer than the slots, which keeps the last pointer free for the null that ends argv.
#define UPDATE_ARG_MAX 30
// Includes the terminating zero, so a word may have at most 63 characters.
#define UPDATE_ARG_LEN 64
#define UPDATE_WRITE_TRIES 10

// The device's tools, with the multi-call program that holds the applets.
// constexpr: the tool sets are constant data, built without a constructor.
static constexpr FLASH_TOOLS_S UPDATE_DeviceTools(const char *pszBusybox)
{
    // The fields point at string literals, which live as long as the program; a caller's
    // pszBusybox has to do the same.
    return FLASH_TOOLS_S{
        .pszBusybox = pszBusybox,
        .pszNorChip = "/dev/mtd0",
        .pszNandwrite = "/usr/sbin/nandwrite",
        .pszNandwriteMboot = "/usr/sbin/nandwrite_mboot",
        .pszUbiupdatevol = "/usr/sbin/ubiupdatevol",
        .pszUbiVolume = "/dev/ubi0_0",
        .pszRuntimeDir = "/var/runtime",
        .pszNvramDev = "/dev/hal_nvram",
        .ulPauseSec = 1,
    };
}

// constinit guarantees the set is filled before any dynamic initialiser runs, so it can be used at
// any point of start-up.
constinit const FLASH_TOOLS_S g_stFlashTools = UPDATE_DeviceTools("/tmp/busybox");

static const NVRAM_ITEM_S g_stSyncMmapItem = {"sync_mmap", "1"};

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// Compares by device path. A missing board table, an out-of-range slot or a role without a device
// all mean "no", which sends a NAND write down the general path. pszDev must not be null.
bool UPDATE_IsRoleDev(uint32_t ulSlot, const char *pszDev)
{
    if (g_pstBoardInfo == nullptr || ulSlot >= BOARD_SLOT_BUTT) {
        return false;
    }
    const char *pszRoleDev = g_pstBoardInfo->astDev[ulSlot].pszDev;
    return pszRoleDev != nullptr && std::strcmp(pszRoleDev, pszDev) == 0;
}

void UPDATE_ReportCmd(const char *pszCmd)
{
    UPDATE_LOG("%s", pszCmd);
    std::printf("%s\n", pszCmd);
    // Flushed at once so that this line comes out ahead of anything the started tool prints.
    std::fflush(stdout);
}

// A value that becomes one word of a command split at blanks and tabs.
int UPDATE_CheckWord(const char *pszWhat, const char *pszValue)
{
    size_t ulLen = std::strlen(pszValue);
    if (ulLen == 0 || ulLen >= UPDATE_ARG_LEN || std::strpbrk(pszValue, " \t") != nullptr) {
        UPDATE_LOG_OUT_OWN("Flash write refused: %s \"%.200s\" cannot stand as one command word "
                           "(1 to %d characters, no blank or tab)\n",
                           pszWhat, pszValue, UPDATE_ARG_LEN - 1);
        return -1;
    }
    return 0;
}

int UPDATE_GetMtdInfo(const char *pszDev, struct mtd_info_user *pstMtd)
{
    std::memset(pstMtd, 0, sizeof(*pstMtd));
    UPDATE_FD_GUARD_S stFd(open(pszDev, O_RDONLY | O_CLOEXEC));
    if (stFd.iFd < 0 || ioctl(stFd.iFd, MEMGETINFO, pstMtd) < 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT_OWN("Flash write refused: %s is not a MTD flash device (error %s)\n", pszDev,
                           pszErr);
        return -1;
    }
    return 0;
}

// The programs that a write runs must be there and executable: the applets'
// multi-call program and, when given, the write tool.
int UPDATE_CheckTools(const char *pszBusybox, const char *pszTool)
{
    for (const char *pszPath : {pszBusybox, pszTool}) {
        if (pszPath == nullptr) {
            continue;
        }
        struct stat stTool;
        int iErr = 0;
        if (stat(pszPath, &stTool) != 0) {
            iErr = errno;
        } else if (!S_ISREG(stTool.st_mode)) {
            iErr = EACCES;
        } else if (access(pszPath, X_OK) != 0) {
            iErr = errno;
        }
        if (iErr != 0) {
            UPDATE_LOG_OUT_OWN("Flash write refused: %s cannot be executed (error %s)\n", pszPath,
                               std::strerror(iErr));
            return -1;
        }
    }
    return 0;
}

// No locked block in the range of the open device (iFd < 0: its open
// failed, errno kept); pszWhat: what a locked block would refuse.
int UPDATE_CheckUnlocked(int iFd, const char *pszDev, uint32_t ulStart, uint32_t ulLength,
                         uint32_t ulEraseSize, const char *pszWhat)
{
    uint32_t ulLockedAt = 0;
    const int iLocked =
        iFd < 0 ? -1 : FLASH_FindLocked(iFd, ulStart, ulLength, ulEraseSize, &ulLockedAt);
    if (iLocked == 0) {
        return 0;
    }
    const char *pszErr = iLocked < 0 ? std::strerror(errno) : "locked";
    UPDATE_LOG_OUT_OWN("Flash write refused: block at 0x%x of %s cannot be %s (%s)\n", ulLockedAt,
                       pszDev, pszWhat, pszErr);
    return -1;
}

// What flash_eraseall refuses, asked before it runs, with nothing erased: a
// character device that answers MEMGETINFO with an erase size; on a NAND
// device (type 4) a driver that answers the bad-block query; no failing
// query; with bLocks no locked block (the erase of one fails after the
// blocks before it are erased). *pulBad: the bad blocks found, 0 when the
// driver cannot tell.
int UPDATE_CheckEraseAll(const char *pszDev, bool bLocks, struct mtd_info_user *pstMtd,
                         uint32_t *pulBad)
{
    *pulBad = 0;
    std::memset(pstMtd, 0, sizeof(*pstMtd));
    UPDATE_FD_GUARD_S stFd(open(pszDev, O_RDWR | O_CLOEXEC));
    struct stat stDev;
    if (stFd.iFd < 0 || fstat(stFd.iFd, &stDev) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT_OWN("Flash write refused: cannot open %s (error %s)\n", pszDev, pszErr);
        return -1;
    }
    const char *pszNotMtd = nullptr;
    if (!S_ISCHR(stDev.st_mode)) {
        pszNotMtd = "not a char device";
    } else if (ioctl(stFd.iFd, MEMGETINFO, pstMtd) < 0) {
        pszNotMtd = std::strerror(errno);
    } else if (pstMtd->erasesize == 0) {
        pszNotMtd = "erase block size 0";
    }
    if (pszNotMtd != nullptr) {
        UPDATE_LOG_OUT_OWN("Flash write refused: %s is not a MTD flash device (error %s)\n", pszDev,
                           pszNotMtd);
        return -1;
    }
    for (uint64_t ullStart = 0; ullStart < pstMtd->size; ullStart += pstMtd->erasesize) {
        loff_t llOffset = (loff_t)ullStart;
        const int iRet = ioctl(stFd.iFd, MEMGETBADBLOCK, &llOffset);
        if (iRet < 0 && FLASH_IsUnsupported(errno) && pstMtd->type != MTD_NANDFLASH) {
            *pulBad = 0;
            break;
        }
        if (iRet < 0) {
            const char *pszErr = std::strerror(errno);
            UPDATE_LOG_OUT_OWN("Flash write refused: bad-block query of %s at 0x%llx failed (error "
                               "%s)\n",
                               pszDev, (unsigned long long)ullStart, pszErr);
            return -1;
        }
        *pulBad += iRet > 0 ? 1 : 0;
    }
    if (!bLocks) {
        return 0;
    }
    return UPDATE_CheckUnlocked(stFd.iFd, pszDev, 0, pstMtd->size, pstMtd->erasesize, "erased");
}

// A NAND partition holds its size less its bad blocks, and is erased first.
int UPDATE_CheckGoodCapacity(const char *pszDev, uint32_t ulFileLength)
{
    struct mtd_info_user stMtd;
    uint32_t ulBad = 0;
    if (UPDATE_CheckEraseAll(pszDev, false, &stMtd, &ulBad) != 0) {
        return -1;
    }
    const uint64_t ullGood = (uint64_t)stMtd.size - (uint64_t)ulBad * stMtd.erasesize;
    if (ulFileLength > ullGood) {
        UPDATE_LOG_OUT_OWN("Flash write refused: sub-image of 0x%x bytes does not fit in the "
                           "0x%llx good bytes of %s (%u bad blocks)\n",
                           ulFileLength, (unsigned long long)ullGood, pszDev, ulBad);
        return -1;
    }
    return 0;
}

// The configuration partition, only erased.
int UPDATE_CheckConfigErase(const FLASH_TOOLS_S *pstTools, const char *pszDev, bool bNor)
{
    struct mtd_info_user stMtd;
    uint32_t ulBad = 0;
    if (UPDATE_CheckWord("device", pszDev) != 0 ||
        UPDATE_CheckTools(pstTools->pszBusybox, nullptr) != 0) {
        return -1;
    }
    return UPDATE_CheckEraseAll(pszDev, bNor, &stMtd, &ulBad);
}

// Everything a write needs, checked before anything is erased: the words of
// the command, a non-empty range inside the file, a sub-image no longer than
// its partition (on NAND, than its good blocks) and, where the flash offset
// is used, an aligned region inside the target device.
int UPDATE_CheckWrite(const char *pszDev, const char *pszFile, uint32_t ulFileOffset,
                      uint32_t ulFileLength, const char *pszTarget, uint32_t ulFlashOffset)
{
    if (UPDATE_CheckWord("device", pszDev) != 0 || UPDATE_CheckWord("file", pszFile) != 0) {
        return -1;
    }
    if (pszTarget != nullptr && UPDATE_CheckWord("device", pszTarget) != 0) {
        return -1;
    }
    if (ulFileLength == 0) {
        UPDATE_LOG_OUT_OWN("Flash write refused: sub-image for %s has length 0\n", pszDev);
        return -1;
    }
    struct stat stFile;
    if (stat(pszFile, &stFile) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT_OWN("Flash write refused: cannot stat %s (error %s)\n", pszFile, pszErr);
        return -1;
    }
    uint64_t ullEnd = (uint64_t)ulFileOffset + ulFileLength;
    if (!S_ISREG(stFile.st_mode) || ullEnd > (uint64_t)stFile.st_size) {
        UPDATE_LOG_OUT_OWN("Flash write refused: bytes 0x%x+0x%x lie beyond the end of %s (0x%llx "
                           "bytes)\n",
                           ulFileOffset, ulFileLength, pszFile, (unsigned long long)stFile.st_size);
        return -1;
    }
    struct mtd_info_user stMtd;
    if (UPDATE_GetMtdInfo(pszDev, &stMtd) != 0) {
        return -1;
    }
    if (ulFileLength > stMtd.size) {
        UPDATE_LOG_OUT_OWN("Flash write refused: sub-image of 0x%x bytes is longer than %s (0x%x "
                           "bytes)\n",
                           ulFileLength, pszDev, (unsigned)stMtd.size);
        return -1;
    }
    if (pszTarget == nullptr) {
        return UPDATE_CheckGoodCapacity(pszDev, ulFileLength);
    }
    if (std::strcmp(pszTarget, pszDev) != 0 && UPDATE_GetMtdInfo(pszTarget, &stMtd) != 0) {
        return -1;
    }
    if (stMtd.erasesize == 0 || ulFlashOffset % stMtd.erasesize != 0) {
        UPDATE_LOG_OUT_OWN("Flash write refused: flash offset 0x%x is not on an erase block "
                           "boundary of %s (0x%x)\n",
                           ulFlashOffset, pszTarget, (unsigned)stMtd.erasesize);
        return -1;
    }
    if ((uint64_t)ulFlashOffset + ulFileLength > stMtd.size) {
        UPDATE_LOG_OUT_OWN("Flash write refused: 0x%x bytes at 0x%x do not fit in %s (0x%x "
                           "bytes)\n",
                           ulFileLength, ulFlashOffset, pszTarget, (unsigned)stMtd.size);
        return -1;
    }
    // The copy refuses a locked block; asked here too, so that nothing that
    // comes before the write (the boot environment) is done for a refused one.
    UPDATE_FD_GUARD_S stTarget(open(pszTarget, O_RDONLY | O_CLOEXEC));
    return UPDATE_CheckUnlocked(stTarget.iFd, pszTarget, ulFlashOffset, ulFileLength,
                                stMtd.erasesize, "written");
}

// A role without a device (or no file) is refused before anything is touched.
int UPDATE_CheckGiven(const char *pszDev, const char *pszFile)
{
    if (pszDev == nullptr || pszFile == nullptr) {
        UPDATE_LOG_OUT_OWN("%s", "Flash write refused: no device or no file given\n");
        return -1;
    }
    return 0;
}

// The retry rule: up to ten runs, a pause after each failure but the last.
int UPDATE_RunWithRetry(const char *pszCmd, bool bNor, uint32_t ulPauseSec)
{
    for (int iTry = 0; iTry < UPDATE_WRITE_TRIES; ++iTry) {
        int iRet = UPDATE_ExecCmd(pszCmd);
        if (iRet == 0) {
            return 0;
        }
        if (bNor) {
            UPDATE_LOG_OUT("NOR flash write failed[%d] error [%d]\n", iTry, iRet);
        } else {
            UPDATE_LOG_OUT("NAND flash write failed[%d].\n", iTry);
        }
        // Past the step's bound no further try starts.
        if (iTry == UPDATE_WRITE_TRIES - 1 || FUNC_CmdBoundPassed() == 1) {
            UPDATE_LOG_OUT("%s", bNor ? "NOR flash write final failed."
                                      : "NAND flash write final failed.");
            return -1;
        }
        sleep(ulPauseSec);
    }
    return -1;
}

// The erase before a NAND write (or of the configuration partition): run once.
int UPDATE_EraseOnce(const FLASH_TOOLS_S *pstTools, const char *pszDev)
{
    char szCmd[UPDATE_CMD_LEN];
    if (FUNC_FormatCmd(szCmd, sizeof(szCmd), "%s flash_eraseall %s", pstTools->pszBusybox,
                       pszDev) != 0) {
        return -1;
    }
    UPDATE_ReportCmd(szCmd);
    int iRet = UPDATE_ExecCmd(szCmd);
    if (iRet != 0) {
        UPDATE_LOG("Erase flash failed, err=%d\n", iRet);
        UPDATE_LOG_OUT("%s", "Erase flash failed.");
    }
    // The tool's own result goes back unchanged, so callers can return values other than -1 for a
    // failed erase.
    return iRet;
}

// The flashcp command of a NOR write, run under the retry rule.
int UPDATE_NorCopy(const FLASH_TOOLS_S *pstTools, const char *pszFile, uint32_t ulFileOffset,
                   uint32_t ulFileLength, uint32_t ulFlashOffset, const char *pszTarget)
{
    char szCmd[UPDATE_CMD_LEN];
    // The numbers are printed in decimal without leading zeros, because flashcp would read a
    // leading 0 as octal. The file must come before the target.
    if (FUNC_FormatCmd(szCmd, sizeof(szCmd), "%s flashcp -g %lu -l %lu -o %lu %s %s",
                       pstTools->pszBusybox, (unsigned long)ulFileOffset,
                       (unsigned long)ulFileLength, (unsigned long)ulFlashOffset, pszFile,
                       pszTarget) != 0) {
        return -1;
    }
    UPDATE_ReportCmd(szCmd);
    // Each retry repeats flashcp's erase, write and read-back, so a half-finished run leaves
    // nothing the next one depends on.
    return UPDATE_RunWithRetry(szCmd, true, pstTools->ulPauseSec);
}

// A nandwrite command ("-o" or "-p"), formatted into szCmd.
int UPDATE_FormatNandwrite(char *pszCmd, const FLASH_TOOLS_S *pstTools, const char *pszMode,
                           const char *pszDev, const char *pszFile, uint32_t ulFileOffset,
                           uint32_t ulFileLength)
{
    // The size is not passed in, so pszCmd must be a buffer of UPDATE_CMD_LEN bytes.
    return FUNC_FormatCmd(pszCmd, UPDATE_CMD_LEN, "%s %s %s -g %lu -l %lu -m %s",
                          pstTools->pszNandwrite, pszMode, pszDev, (unsigned long)ulFileOffset,
                          (unsigned long)ulFileLength, pszFile);
}

} // namespace

// Splits the command into words and runs it directly. Quotes, wildcards and redirections have no
// special meaning here. Returns -1 for a command that breaks the limits, errno when memory runs
// out, otherwise the result of FUNC_ExecWait.
int UPDATE_ExecCmd(const char *pszCmd)
{
    size_t ulLen = std::strlen(pszCmd);
    // Keeps room for the terminator: at most 511 characters plus the zero are copied into szWork.
    if (ulLen >= UPDATE_CMD_LEN) {
        UPDATE_LOG_OUT("Invalid argument: cmd len %d\n", (int)ulLen);
        return -1;
    }
    // One block of 31 slots of 64 bytes, with word n at n * 64. The owner frees it on each return
    // path, and it outlives the call that uses the pointers.
    std::unique_ptr<char, FreeDeleter> pcTable(
        static_cast<char *>(std::calloc(UPDATE_ARG_SLOTS, UPDATE_ARG_LEN)));
    if (!pcTable) {
        return errno;
    }
    char *apszArgv[UPDATE_ARG_SLOTS];
    char szWork[UPDATE_CMD_LEN];
    std::memcpy(szWork, pszCmd, ulLen + 1);

    int iArgc = 0;
    char *p = szWork;
    for (;;) {
        // Runs of blanks count as one separator, and leading or trailing ones create no empty
        // words: "a  b " gives "a" and "b".
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        const char *pszWord = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') {
            ++p;
        }
        size_t ulWordLen = (size_t)(p - pszWord);
        // Checked before the copy, so a 31st word or one of 64 characters is refused instead of
        // overrunning its slot.
        if (iArgc >= UPDATE_ARG_MAX || ulWordLen >= UPDATE_ARG_LEN) {
            UPDATE_LOG_OUT("Invalid argument: arg num %d arg len %d\n", iArgc, (int)ulWordLen);
            return -1;
        }
        char *pszSlot = pcTable.get() + (size_t)iArgc * UPDATE_ARG_LEN;
        std::memcpy(pszSlot, pszWord, ulWordLen);
        pszSlot[ulWordLen] = '\0';
        apszArgv[iArgc++] = pszSlot;
    }
    // iArgc is at most 30 here, the last valid index of the array.
    apszArgv[iArgc] = nullptr;
    if (iArgc == 0) {
        UPDATE_LOG_OUT("%s", "Invalid argument: empty cmd\n");
        return -1;
    }
    return FUNC_ExecWait(apszArgv);
}

// The partition writer. With bWrite false it makes every check that comes
// before the first erase and returns there: 0 when the write would start.
static int UPDATE_FlashSubImage(const FLASH_TOOLS_S *pstTools, const FLASH_FS_FACTS_S *pstFacts,
                                const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                                uint32_t ulFileOffset, uint32_t ulFileLength,
                                uint32_t ulFlashOffset, bool bWrite)
{
    if (UPDATE_CheckGiven(pszDev, pszBinFile) != 0) {
        return -1;
    }
    const bool bNoFsWord = pstFacts->iYaffs2 != 0 && pstFacts->iJffs2 != 0 &&
                           pstFacts->iSquashFs != 0;
    const bool bProgramLike = pstFacts->iYaffs2 == 0 &&
                              (UPDATE_IsRoleDev(BOARD_SLOT_PROGRAM, pszDev) ||
                               UPDATE_IsRoleDev(BOARD_SLOT_ACTIVEX, pszDev));
    const bool bUboot = UPDATE_IsRoleDev(BOARD_SLOT_UBOOT, pszDev);
    const bool bTvconfig = UPDATE_IsRoleDev(BOARD_SLOT_TVCONFIG, pszDev);
    const bool bConfig = UPDATE_IsRoleDev(BOARD_SLOT_CONFIG, pszDev);
    if (bWrite) {
        UPDATE_LOG_OUT("Begin write flash, mtd:%s\n", pszDev);
    }

    char szCmd[UPDATE_CMD_LEN];
    if (ulFlashType == FLASH_TYPE_NOR) {
        if (bConfig) {
            if (UPDATE_CheckConfigErase(pstTools, pszDev, true) != 0 ||
                FUNC_FormatCmd(szCmd, sizeof(szCmd), "%s flash_eraseall %s",
                               pstTools->pszBusybox, pszDev) != 0) {
                return -1;
            }
            if (!bWrite) {
                return 0;
            }
            UPDATE_ReportCmd(szCmd);
            if (UPDATE_RunWithRetry(szCmd, true, pstTools->ulPauseSec) != 0) {
                return -1;
            }
        } else {
            if (UPDATE_CheckWrite(pszDev, pszBinFile, ulFileOffset, ulFileLength,
                                  pstTools->pszNorChip, ulFlashOffset) != 0 ||
                UPDATE_CheckTools(pstTools->pszBusybox, nullptr) != 0) {
                return -1;
            }
            if (!bWrite) {
                return 0;
            }
            if (UPDATE_NorCopy(pstTools, pszBinFile, ulFileOffset, ulFileLength, ulFlashOffset,
                               pstTools->pszNorChip) != 0) {
                return -1;
            }
        }
        UPDATE_LOG_OUT("%s", "Write flash over.");
        return 0;
    }

    if (bConfig && (pstFacts->iUbiRuntime == 0 || bNoFsWord)) {
        if (FUNC_FormatCmd(szCmd, sizeof(szCmd), "rm -rf %s/*", pstTools->pszRuntimeDir) != 0) {
            return -1;
        }
        if (!bWrite) {
            return 0;
        }
        (void)FUNC_System(szCmd);
        UPDATE_LOG_OUT("rm -rf %s/*.", pstTools->pszRuntimeDir);
        return 0;
    }

    if (bConfig) {
        if (UPDATE_CheckConfigErase(pstTools, pszDev, false) != 0) {
            return -1;
        }
        if (!bWrite) {
            return 0;
        }
        int iRet = UPDATE_EraseOnce(pstTools, pszDev);
        if (iRet != 0) {
            return iRet;
        }
        UPDATE_LOG_OUT("%s", "Write flash over.");
        return 0;
    }

    // The write command is formed and checked before the erase.
    const char *pszMarker = nullptr;
    const char *pszTool = pstTools->pszNandwrite;
    bool bUbiVolume = false;
    int iFmt;
    if (bNoFsWord && bUboot) {
        pszMarker = "MTD_BOOTLOAD";
        pszTool = pstTools->pszNandwriteMboot;
        iFmt = FUNC_FormatCmd(szCmd, sizeof(szCmd), "%s -g %lu -l %lu -m %s",
                              pstTools->pszNandwriteMboot, (unsigned long)ulFileOffset,
                              (unsigned long)ulFileLength, pszBinFile);
    } else if (bNoFsWord && bTvconfig) {
        pszMarker = "MTD_BOOTLOAD";
        pszTool = pstTools->pszUbiupdatevol;
        bUbiVolume = true;
        iFmt = FUNC_FormatCmd(szCmd, sizeof(szCmd), "%s %s --skip %lu -s %lu %s",
                              pstTools->pszUbiupdatevol, pstTools->pszUbiVolume,
                              (unsigned long)ulFileOffset, (unsigned long)ulFileLength,
                              pszBinFile);
    } else if (bProgramLike) {
        pszMarker = "MTD_PROGRAM";
        iFmt = UPDATE_FormatNandwrite(szCmd, pstTools, "-o", pszDev, pszBinFile, ulFileOffset,
                                      ulFileLength);
    } else {
        iFmt = UPDATE_FormatNandwrite(szCmd, pstTools, "-p", pszDev, pszBinFile, ulFileOffset,
                                      ulFileLength);
    }
    if (iFmt != 0 ||
        UPDATE_CheckWrite(pszDev, pszBinFile, ulFileOffset, ulFileLength, nullptr, 0) != 0 ||
        UPDATE_CheckTools(pstTools->pszBusybox, pszTool) != 0) {
        return -1;
    }
    if (!bWrite) {
        return 0;
    }

    int iRet = UPDATE_EraseOnce(pstTools, pszDev);
    if (iRet != 0) {
        return iRet;
    }
    if (pszMarker != nullptr) {
        std::printf("%s\n", pszMarker);
        std::fflush(stdout);
    }
    UPDATE_ReportCmd(szCmd);
    if (UPDATE_RunWithRetry(szCmd, false, pstTools->ulPauseSec) != 0) {
        return -1;
    }
    if (bUbiVolume) {
        NVRAM_ITEM_S stItem = g_stSyncMmapItem;
        (void)SetEnvToDevice(pstTools->pszNvramDev, &stItem);
    }
    UPDATE_LOG_OUT("%s", "Write flash over.");
    return 0;
}

static FLASH_FS_FACTS_S UPDATE_ProbeFsFacts(void)
{
    // Braced initialisation runs the probes in this order.
    return {UPDATE_IsYaffs2Fs(), UPDATE_IsJffs2Fs(), UPDATE_IsSquashFs(), UPDATE_IsUbiRuntime()};
}

int UPDATE_WriteFlash(const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                      uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset)
{
    const FLASH_FS_FACTS_S stFacts = UPDATE_ProbeFsFacts();
    return UPDATE_FlashSubImage(&g_stFlashTools, &stFacts, pszDev, pszBinFile, ulFlashType,
                                ulFileOffset, ulFileLength, ulFlashOffset, true);
}

int UPDATE_CheckFlash(const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                      uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset)
{
    const FLASH_FS_FACTS_S stFacts = UPDATE_ProbeFsFacts();
    return UPDATE_FlashSubImage(&g_stFlashTools, &stFacts, pszDev, pszBinFile, ulFlashType,
                                ulFileOffset, ulFileLength, ulFlashOffset, false);
}

int UPDATE_WriteFlashWith(const FLASH_TOOLS_S *pstTools, const FLASH_FS_FACTS_S *pstFacts,
                          const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                          uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset)
{
    return UPDATE_FlashSubImage(pstTools, pstFacts, pszDev, pszBinFile, ulFlashType, ulFileOffset,
                                ulFileLength, ulFlashOffset, true);
}

int UPDATE_CheckFlashWith(const FLASH_TOOLS_S *pstTools, const FLASH_FS_FACTS_S *pstFacts,
                          const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                          uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset)
{
    return UPDATE_FlashSubImage(pstTools, pstFacts, pszDev, pszBinFile, ulFlashType, ulFileOffset,
                                ulFileLength, ulFlashOffset, false);
}

// ==== Single-image writer ====

constinit const FLASH_TOOLS_S g_stImageTools = UPDATE_DeviceTools("/bin/busybox");

int UPDATE_WriteImageFile(const char *pszDev, const char *pszImageFile, uint32_t ulFlashType,
                          uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset)
{
    return UPDATE_WriteImageFileWith(&g_stImageTools, pszDev, pszImageFile, ulFlashType,
                                     ulFileOffset, ulFileLength, ulFlashOffset);
}

int UPDATE_WriteImageFileWith(const FLASH_TOOLS_S *pstTools, const char *pszDev,
                              const char *pszImageFile, uint32_t ulFlashType,
                              uint32_t ulFileOffset, uint32_t ulFileLength,
                              uint32_t ulFlashOffset)
{
    if (UPDATE_CheckGiven(pszDev, pszImageFile) != 0) {
        return -1;
    }
    UPDATE_LOG_OUT("Begin write flash, mtd:%s\n", pszDev);
    if (ulFlashType == FLASH_TYPE_NOR) {
        if (UPDATE_CheckWrite(pszDev, pszImageFile, ulFileOffset, ulFileLength, pszDev,
                              ulFlashOffset) != 0 ||
            UPDATE_CheckTools(pstTools->pszBusybox, nullptr) != 0 ||
            UPDATE_NorCopy(pstTools, pszImageFile, ulFileOffset, ulFileLength, ulFlashOffset,
                           pszDev) != 0) {
            return -1;
        }
        UPDATE_LOG_OUT("%s", "Write flash over.");
        return 0;
    }

    const bool bProgramLike = UPDATE_IsRoleDev(BOARD_SLOT_PROGRAM, pszDev) ||
                              UPDATE_IsRoleDev(BOARD_SLOT_ACTIVEX, pszDev);
    char szCmd[UPDATE_CMD_LEN];
    if (UPDATE_FormatNandwrite(szCmd, pstTools, bProgramLike ? "-o" : "-p", pszDev,
                               pszImageFile, ulFileOffset, ulFileLength) != 0 ||
        UPDATE_CheckWrite(pszDev, pszImageFile, ulFileOffset, ulFileLength, nullptr, 0) != 0 ||
        UPDATE_CheckTools(pstTools->pszBusybox, pstTools->pszNandwrite) != 0) {
        return -1;
    }
    int iRet = UPDATE_EraseOnce(pstTools, pszDev);
    if (iRet != 0) {
        return iRet;
    }
    UPDATE_ReportCmd(szCmd);
    if (UPDATE_RunWithRetry(szCmd, false, pstTools->ulPauseSec) != 0) {
        return -1;
    }
    UPDATE_LOG_OUT("%s", "Write flash over.");
    return 0;
}
