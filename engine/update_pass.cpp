// Component pass.
#include "update_pass.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "mtd_housekeeping.h"
#include "shell_cmd.h"
#include "update_archive.h"
#include "update_custom.h"
#include "update_fetch.h"
#include "update_handover.h"
#include "update_language.h"
#include "update_log.h"
#include "update_nvram.h"
#include "update_package.h"
#include "update_probe.h"
#include "update_progress.h"
#include "update_run_end.h"
#include "update_run_state.h"
#include "update_shared.h"
#include "update_slave.h"
#include "update_slot.h"
#include "update_types.h"

#define UPDATE_TMP_UPDATE "/tmp/update"
#define UPDATE_CUSTOM_ZIP "/tmp/custom.zip"

// The boot environment's checksum, rewritten where the versions call for it,
// just before this process writes the boot loader: -1 when that failed.
static int UPDATE_UpdateEnv(void)
{
    if (NeedUpdateEnv() != 1) {
        UPDATE_LOG_OUT("\nno need to update envcrc bakenvcrc. \n");
        return 0;
    }
    const int iRet = UpdateEnvCrc();
    if (iRet != 0) {
        UPDATE_LOG_OUT("\nfailed to update back env iRet %d.\n", iRet);
        return -1;
    }
    UPDATE_LOG_OUT("\nsuccess to update envcrc bakenvcrc. \n");
    return 0;
}

// cp -f writes through a link at its target: "/tmp/Program.bin" is freed
// before the relocation copy, unless it is the package itself under another
// spelling (the copy then refuses, as it always did). 0, or -1 and a message.
static int UPDATE_FreeRelocateName(const char *pszBinFile)
{
    struct stat stPkg;
    struct stat stName;
    if (stat(pszBinFile, &stPkg) == 0 && lstat(UPDATE_BIN_FILE, &stName) == 0 &&
        stPkg.st_dev == stName.st_dev && stPkg.st_ino == stName.st_ino) {
        return 0;
    }
    return FUNC_FreeName(UPDATE_BIN_FILE);
}

// The package's updater takes the pass over; its exit status is the result.
static int UPDATE_HandOver(UPDATE_ITEM_S *pstItem, HARD_LINK_INFO_S *pstLink,
                           const UPDATE_FILE_STRUCT_S *pstUpdater)
{
    int iRet = UPDATE_ReplaceUpdate(pstUpdater, pstItem->pszBinFile);
    if (iRet != 0) {
        return iRet;
    }
    char szUpdatePara[UPDATE_PARA_LEN] = {0};
    UPDATE_AppendTypeName(pstItem->ulType & ~(uint32_t)UPDATE_TYPE_UPDATE, 0, szUpdatePara);
    UPDATE_AppendOptions(pstItem->pstParam->usForceFlag, 0, szUpdatePara);
    UPDATE_LOG_OUT_NL("after encode, szUpdatePara: %s", szUpdatePara);

    char szDir[UPDATE_BIN_NAME_LEN] = {0};
    if (UPDATE_NeedRelocate(pstItem->pszBinFile) == 1) {
        UPDATE_LOG_OUT_NL("update relocate %s -> %s", pstItem->pszBinFile, UPDATE_BIN_FILE);
        std::vector<char> vecWord(4 * std::strlen(pstItem->pszBinFile) + 3);
        char szCmd[UPDATE_LAUNCH_CMD_LEN];
        if (FUNC_QuoteWord(pstItem->pszBinFile, vecWord.data(), vecWord.size()) != 0 ||
            FUNC_FormatCmd(szCmd, sizeof(szCmd), "cp -f %s %s", vecWord.data(),
                           UPDATE_BIN_FILE) != 0) {
            return -1;
        }
        if (UPDATE_FreeRelocateName(pstItem->pszBinFile) != 0) {
            return -1;
        }
        iRet = FUNC_System(szCmd);
        if (iRet != 0) {
            UPDATE_LOG("relocate cmd %s failed.", szCmd);
            return iRet;
        }
        std::strcpy(szDir, "/tmp");
    } else if (UPDATE_GetPackageDir(pstItem->pszBinFile, szDir, sizeof(szDir)) != 0) {
        return -1;
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(pstLink->szLink, sizeof(pstLink->szLink), "%s/ln%s", szDir,
                  pstItem->pszFileName);
    std::snprintf(pstLink->szTarget, sizeof(pstLink->szTarget), "%s/%s", szDir, UPDATE_BIN_NAME);
#pragma GCC diagnostic pop
    // A file of the link's name is never replaced, and not moved back later.
    struct stat stLinkInfo;
    if (lstat(pstLink->szLink, &stLinkInfo) != 0 && errno == ENOENT) {
        iRet = UPDATE_CreateHardLink(pstLink);
        if (iRet != 0) {
            return iRet;
        }
        pstLink->bRename = 1;
    }
    UPDATE_SetProgress(20);
    // The updater bounds its own steps; it is given its bound and a margin
    // for its failure road.
    UPDATE_STEP_GUARD_S stStep(g_ulStepBound + g_ulStepMargin);
    if (stStep.iRet != 0) {
        UPDATE_LOG_OUT("run ended: the package's updater not started.\n");
        return -1;
    }
    return UPDATE_LaunchUpdate(szDir, szUpdatePara);
}

// "/tmp/busybox" for the flash applets: kept when it can run, else a link to
// "/tmp/update" or a copy of the running executable.
static int UPDATE_ProvideBusybox(void)
{
    if (access(UPDATE_TMP_BUSYBOX, R_OK | X_OK) == 0) {
        return 0;
    }
    // A copy over an old file would keep its mode, and a link would not be
    // made over it: the old name goes first.
    if (unlink(UPDATE_TMP_BUSYBOX) != 0 && errno != ENOENT) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT_NL("remove %s failed, error: %s", UPDATE_TMP_BUSYBOX, pszErr);
        return -1;
    }
    char szCmd[UPDATE_LAUNCH_CMD_LEN];
    if (access(UPDATE_TMP_UPDATE, R_OK | X_OK) == 0) {
        std::snprintf(szCmd, sizeof(szCmd), "ln -s %s %s", UPDATE_TMP_UPDATE, UPDATE_TMP_BUSYBOX);
    } else {
        char szSelf[64] = {0};
        const ssize_t iLen = readlink("/proc/self/exe", szSelf, sizeof(szSelf));
        if (iLen < 0 || iLen >= (ssize_t)sizeof(szSelf)) {
            if (iLen >= 0) {
                errno = ENAMETOOLONG;
            }
            const char *pszErr = std::strerror(errno);
            UPDATE_LOG_OUT_NL("read update link failed, error: %s", pszErr);
            return -1;
        }
        szSelf[iLen] = '\0';
        char szWord[4 * sizeof(szSelf) + 3];
        if (FUNC_QuoteWord(szSelf, szWord, sizeof(szWord)) != 0 ||
            FUNC_FormatCmd(szCmd, sizeof(szCmd), "cp  -f %s %s", szWord, UPDATE_TMP_BUSYBOX) != 0) {
            return -1;
        }
    }
    const int iRet = FUNC_System(szCmd);
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("exec cmd %s failed", szCmd);
    }
    return iRet;
}

// Boot logo and customization data of the package; only a failed extraction
// or a failed boot-logo write ends the pass.
static int UPDATE_LoadPackageCustom(const UPDATE_ITEM_S *pstItem,
                                    const UPDATE_FILE_STRUCT_S *pstCustom)
{
    const UPDATE_FILE_STRUCT_S stLogo = UPDATE_GetFileRow(
        pstItem->pstFileStruct, g_pstBoardInfo->astDev[BOARD_SLOT_LOGO_NON].ulFileIndex);
    const char *const pszLogo = "/tmp/" CUSTOM_LOGO_NAME;
    int iRet = 0;
    // A package without its boot-logo row has no logo to write.
    if (stLogo.FileLength == 0) {
        UPDATE_LOG_OUT_OWN_NL("the package carries no boot logo (row %u), skipped",
                              (unsigned)g_pstBoardInfo->astDev[BOARD_SLOT_LOGO_NON].ulFileIndex);
    } else {
        iRet = UPDATE_UnpackFile(pstItem->pszBinFile, stLogo.FileOffset, stLogo.FileLength,
                                 pszLogo);
        if (iRet != 0) {
            UPDATE_LOG("update unpack custom file failed.");
            return iRet;
        }
        iRet = FUNC_System("flash_tool w /tmp/" CUSTOM_LOGO_NAME);
        if (iRet != 0) {
            UPDATE_LOG("UPDATE_LoadLogoFile %s failed.", CUSTOM_LOGO_NAME);
            return iRet;
        }
    }
    UPDATE_LOG("update custom file.");
    iRet = UPDATE_UnpackFile(pstItem->pszBinFile, pstCustom->FileOffset, pstCustom->FileLength,
                             UPDATE_CUSTOM_ZIP);
    if (iRet != 0) {
        UPDATE_LOG("update unpack custom file failed.");
        return iRet;
    }
    UPDATE_LOG("update UPDATE_LoadCustom.");
    if (UPDATE_LoadCustom(UPDATE_CUSTOM_ZIP) != 0) {
        UPDATE_LOG("load custom failed.");
    }
    return 0;
}

// Remounts the configuration file system read-only before its erase.
static void UPDATE_RemountConfig(void)
{
    static const char *const s_pszYaffs2 =
        "mount -o remount,ro -t yaffs2 /dev/mtdblock3 /var/runtime";
    static const char *const s_pszJffs2 = "mount -o remount,ro -t jffs2 /dev/mtdblock3 /var/runtime";
    if (UPDATE_IsYaffs2Fs() == 0) {
        (void)FUNC_System(s_pszYaffs2);
    } else if (UPDATE_IsJffs2Fs() == 0) {
        (void)FUNC_System(s_pszJffs2);
    } else if (UPDATE_IsSquashFs() != 0 || UPDATE_IsUbiRuntime() == 0) {
        UPDATE_LOG_OUT_NL("remount nothing");
    } else {
        (void)FUNC_System(s_pszJffs2);
    }
}

// The master's partition steps of an in-process pass, in their order.
struct UPDATE_PASS_STEP_S {
    uint32_t ulBit;
    uint32_t ulSlot;
    const char *pszAnnounce;
    const char *pszFailed; // nullptr: a failed write does not end the pass
    uint32_t ulProgress;
};

static const UPDATE_PASS_STEP_S s_astPassSteps[] = {
    {UPDATE_TYPE_UIMAGE, BOARD_SLOT_KERNEL, "update uImage......", "update uImage failed.", 60},
    {UPDATE_TYPE_PROGRAM, BOARD_SLOT_PROGRAM, "update program......", "update program failed.", 65},
    {UPDATE_TYPE_TVCONFIG, BOARD_SLOT_TVCONFIG, "update tvconfig......", "update tvconfig failed.",
     70},
    {UPDATE_TYPE_ACTIVEX, BOARD_SLOT_ACTIVEX, "update web oem activex & logo......", nullptr, 80},
    {UPDATE_TYPE_UBOOT, BOARD_SLOT_UBOOT, "loading u-boot.bin....", "update uboot failed.", 85},
};

// Everything the pass will write, checked before anything of it is written:
// every requested component needs its row (a slave part that only follows
// the master's may be absent: it is skipped; one requested by its own word
// may not), and with bWriters the writer's own checks for each write (tools,
// sizes, bad and locked blocks).
static int UPDATE_CheckPass(const UPDATE_ITEM_S *pstItem, bool bWriters)
{
    for (const UPDATE_PASS_STEP_S &stStep : s_astPassSteps) {
        if ((pstItem->ulType & stStep.ulBit) == 0) {
            continue;
        }
        if (!UPDATE_SlotCarried(pstItem, stStep.ulSlot)) {
            return UPDATE_RefuseMissingRow(stStep.ulSlot, stStep.pszFailed);
        }
        if (bWriters && UPDATE_CheckSlot(pstItem, stStep.ulSlot) != 0) {
            return UPDATE_RefuseStep(stStep.pszFailed);
        }
    }
    // The configuration is only erased: no row, only the writer's checks.
    if (bWriters && (pstItem->ulType & UPDATE_TYPE_CONFIG) != 0 &&
        UPDATE_CheckSlot(pstItem, BOARD_SLOT_CONFIG) != 0) {
        return -1;
    }
    return UPDATE_CheckSlave(pstItem, bWriters);
}

// The boot environment and the boot loader's write as one step, so that the
// run end cannot decide between the rewrite and the write it is made for.
// The writer's checks for the boot loader have passed before (the pass's).
static int UPDATE_WriteUboot(const UPDATE_ITEM_S *pstItem, const UPDATE_PASS_STEP_S &stStep)
{
    UPDATE_STEP_GUARD_S stGuard;
    if (stGuard.iRet != 0) {
        UPDATE_LOG_OUT("run ended: boot environment not rewritten, %s not written.\n",
                       g_pstBoardInfo->astDev[stStep.ulSlot].pszDev);
        return -1;
    }
    if (UPDATE_UpdateEnv() != 0) {
        return -1;
    }
    UPDATE_LOG_OUT_NL("%s", stStep.pszAnnounce);
    return UPDATE_WriteSlotIn(pstItem, stStep.ulSlot, false);
}

static int UPDATE_WriteInProcess(UPDATE_ITEM_S *pstItem)
{
    if (UPDATE_CheckPass(pstItem, false) != 0) {
        return -1;
    }
    {
        // loadtools writes the recorder's configuration: a step that the run
        // end waits for.
        UPDATE_STEP_GUARD_S stStep;
        if (stStep.iRet != 0) {
            UPDATE_LOG_OUT("run ended: language configuration not loaded.\n");
            return -1;
        }
        UPDATE_LoadLanguageCfg();
    }
    int iRet = UPDATE_ProvideBusybox();
    if (iRet != 0) {
        return iRet;
    }
    // The applets are in place: every write of the pass is checked now.
    if (UPDATE_CheckPass(pstItem, true) != 0) {
        return -1;
    }
    const uint32_t ulProgramRow = g_pstBoardInfo->astDev[BOARD_SLOT_PROGRAM].ulFileIndex;
    const UPDATE_FILE_STRUCT_S stCustom = UPDATE_GetFileRow(pstItem->pstFileStruct, ulProgramRow + 6);
    UPDATE_LOG("customization length: %d.", (int)stCustom.FileLength);
    if (stCustom.FileLength != 0 && (pstItem->ulType & UPDATE_TYPE_UBOOT) == 0) {
        // The boot logo's tool writes flash: a step that the run end waits for.
        UPDATE_STEP_GUARD_S stStep;
        if (stStep.iRet != 0) {
            UPDATE_LOG_OUT("run ended: customization not loaded.\n");
            return -1;
        }
        iRet = UPDATE_LoadPackageCustom(pstItem, &stCustom);
        if (iRet != 0) {
            return iRet;
        }
    }
    if ((pstItem->ulType & 0x3fU) != 0) {
        UPDATE_KillJffs2Gc();
    }

    // A failed web plug-in write or configuration erase lets the pass go on,
    // but the pass fails at its end.
    int iGoneOnFailed = 0;
    for (const UPDATE_PASS_STEP_S &stStep : s_astPassSteps) {
        if ((pstItem->ulType & stStep.ulBit) != 0) {
            if (stStep.ulBit == UPDATE_TYPE_UBOOT) {
                iRet = UPDATE_WriteUboot(pstItem, stStep);
            } else {
                UPDATE_LOG_OUT_NL("%s", stStep.pszAnnounce);
                iRet = UPDATE_WriteSlot(pstItem, stStep.ulSlot, stStep.ulBit == UPDATE_TYPE_UIMAGE);
            }
            if (iRet != 0 && stStep.pszFailed != nullptr) {
                UPDATE_LOG("%s", stStep.pszFailed);
                return iRet;
            }
            if (iRet != 0) {
                iGoneOnFailed = -1;
            }
        }
        UPDATE_SetProgress(stStep.ulProgress);
    }
    if ((pstItem->ulType & UPDATE_TYPE_CONFIG) != 0) {
        UPDATE_LOG_OUT_NL("remount config mtd as read-only");
        UPDATE_RemountConfig();
        UPDATE_LOG_OUT_NL("loading config....");
        if (UPDATE_WriteSlot(pstItem, BOARD_SLOT_CONFIG, false) != 0) {
            iGoneOnFailed = -1;
        }
    }
    iRet = UPDATE_UpdateSlave(pstItem);
    return iRet != 0 ? iRet : iGoneOnFailed;
}

// The package's updater row: what a hand-over extracts.
static UPDATE_FILE_STRUCT_S UPDATE_UpdaterRow(const UPDATE_ITEM_S *pstItem)
{
    return UPDATE_GetFileRow(pstItem->pstFileStruct,
                             g_pstBoardInfo->astDev[BOARD_SLOT_PROGRAM].ulFileIndex + 4);
}

static bool UPDATE_HandsOver(const UPDATE_ITEM_S *pstItem)
{
    return (pstItem->ulType & UPDATE_TYPE_UPDATE) != 0 && UPDATE_UpdaterRow(pstItem).FileLength != 0;
}

// The pass's bits: the board's members for "all", the updater bit of the
// request added.
static uint32_t UPDATE_PassType(const UPDATE_ITEM_S *pstItem)
{
    uint32_t ulType = pstItem->ulType;
    if (ulType == UPDATE_TYPE_ALL) {
        ulType = g_pstBoardInfo->ulSupportMask & UPDATE_TYPE_ALL;
    }
    if ((pstItem->pstParam->usUpdateType & UPDATE_TYPE_UPDATE) != 0) {
        ulType |= UPDATE_TYPE_UPDATE;
    }
    return ulType;
}

int UPDATE_CheckComponent(UPDATE_ITEM_S *pstItem)
{
    pstItem->ulType = UPDATE_PassType(pstItem);
    if (UPDATE_CheckPass(pstItem, false) != 0) {
        return -1;
    }
    // The package's updater checks its own writes.
    if (UPDATE_HandsOver(pstItem)) {
        return 0;
    }
    const int iRet = UPDATE_ProvideBusybox();
    if (iRet != 0) {
        return iRet;
    }
    if (UPDATE_CheckPass(pstItem, true) != 0) {
        return -1;
    }
    // The boot environment is rewritten just before the boot loader's write.
    if ((pstItem->ulType & UPDATE_TYPE_UBOOT) != 0 && UpdateEnvNeeded() == 1 &&
        UpdateEnvCheck() != 0) {
        UPDATE_LOG_OUT_OWN("Flash write refused: the boot environment cannot be rewritten, %s not "
                           "written\n",
                           g_pstBoardInfo->astDev[BOARD_SLOT_UBOOT].pszDev);
        return UPDATE_RefuseStep("update uboot failed.");
    }
    return 0;
}

int UPDATE_UpdateItem(UPDATE_ITEM_S *pstItem, HARD_LINK_INFO_S *pstLink)
{
    pstLink->bRename = 0;
    const UPDATE_FILE_STRUCT_S stUpdater = UPDATE_UpdaterRow(pstItem);
    const bool bHandOver = UPDATE_HandsOver(pstItem);

    // A package gone since the fetch (removed by a child) is missing, with
    // the fetch's status for a package it cannot open, not a CRC failure.
    const int iFd = open(pstItem->pszBinFile, O_RDONLY | O_CLOEXEC);
    if (iFd < 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("cannot open %s (error %s)\n", pstItem->pszBinFile, pszErr);
        return -1;
    }
    close(iFd);

    // Forced or not: forcing skips only the version comparison.
    if (UPDATE_CheckFileCrc(pstItem->ulCrcSum, pstItem->pszBinFile) != 0) {
        UPDATE_LOG_OUT_NL("update check crc failed.");
        UPDATE_RemoveTmpFiles();
        return -4;
    }

    UPDATE_LOG("rm oem ");
    char szCmd[UPDATE_LAUNCH_CMD_LEN];
    std::snprintf(szCmd, sizeof(szCmd), "rm -rf %s", CUSTOM_OEM_DIR);
    const int iRet = FUNC_System(szCmd);
    if (iRet != 0) {
        UPDATE_LOG("rm oem : %s failed.", szCmd);
        return iRet;
    }

    if (bHandOver) {
        return UPDATE_HandOver(pstItem, pstLink, &stUpdater);
    }
    return UPDATE_WriteInProcess(pstItem);
}

int UPDATE_UpdateComponent(UPDATE_ITEM_S *pstItem)
{
    pstItem->ulType = UPDATE_PassType(pstItem);

    HARD_LINK_INFO_S stLink;
    std::memset(&stLink, 0, sizeof(stLink));
    const int iRet = UPDATE_UpdateItem(pstItem, &stLink);
    // The child removed the package's name; the link puts it back.
    if (stLink.bRename == 1 && rename(stLink.szLink, stLink.szTarget) != 0) {
        const char *pszErr = std::strerror(errno);
        // Twice to the log, once to standard output as a line.
        UPDATE_LOG("failed to rename %s to %s, error: %s", stLink.szLink, stLink.szTarget, pszErr);
        UPDATE_LOG_OUT_NL("failed to rename %s to %s, error: %s", stLink.szLink, stLink.szTarget,
                          pszErr);
    } else if (stLink.bRename == 1) {
        // A child that kept the package (a failed one) leaves two names of
        // one file, which the rename leaves as they are: the link goes.
        struct stat stLinkInfo;
        struct stat stTargetInfo;
        if (lstat(stLink.szLink, &stLinkInfo) == 0 && lstat(stLink.szTarget, &stTargetInfo) == 0 &&
            stLinkInfo.st_dev == stTargetInfo.st_dev && stLinkInfo.st_ino == stTargetInfo.st_ino) {
            (void)unlink(stLink.szLink);
        }
    }
    return iRet;
}
