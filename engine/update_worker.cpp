// Worker road.
#include "update_worker.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <unistd.h>

#include "shell_cmd.h"
#include "update_compat.h"
#include "update_fetch.h"
#include "update_log.h"
#include "update_package.h"
#include "update_probe.h"
#include "update_progress.h"
#include "update_prompt.h"
#include "update_run_end.h"
#include "update_run_state.h"
#include "update_sequence.h"
#include "update_shared.h"
#include "update_types.h"

int g_iCoreKilled = 0;

void UPDATE_KillCore(void)
{
    g_iCoreKilled = 1;
    (void)std::system("killall daemon core");
    sleep(1);
}

#define UPDATE_RECORD_FILE "/var/runtime/log/update_record.log"

// Marks the worker running for its lifetime and ended on every way out.
struct UPDATE_WORKER_GUARD_S {
    UPDATE_WORKER_GUARD_S() { UPDATE_SetWorkerState(UPDATE_WORKER_RUNNING); }
    ~UPDATE_WORKER_GUARD_S() { UPDATE_SetWorkerState(UPDATE_WORKER_ENDED); }
    UPDATE_WORKER_GUARD_S(const UPDATE_WORKER_GUARD_S &) = delete;
    UPDATE_WORKER_GUARD_S &operator=(const UPDATE_WORKER_GUARD_S &) = delete;
};

// Rewrites the update record: the installed inner version as read now, the
// package's inner version and the date.
static void UPDATE_WriteUpdateRecord(const char *pszImageInner)
{
    char szPub[128] = "Unknown";
    char szNew[128] = "Unknown";
    char szInner[128] = "Unknown";
    char szDate[11] = "";
    char szTime[9] = "";
    (void)UPDATE_ReadVersionFile(szPub, szNew, szInner, szDate, szTime);

    FILE *pstRecord = std::fopen(UPDATE_RECORD_FILE, "w+");
    if (pstRecord == nullptr) {
        std::printf("Open recent update log file %s failed\n", UPDATE_RECORD_FILE);
        std::fflush(stdout);
        return;
    }
    std::fprintf(pstRecord, "Previous Verion: %s\n", szInner);
    std::fprintf(pstRecord, "Upgraded Verion: %s\n", pszImageInner);
    std::fflush(pstRecord);
    (void)FUNC_System("date>>" UPDATE_RECORD_FILE);
    std::fclose(pstRecord);
}

void *UPDATE_LoadUpdate(void *pvParam)
{
    UPDATE_WORKER_GUARD_S stRunning;
    UPDATE_PARAM_S *pstParam = static_cast<UPDATE_PARAM_S *>(pvParam);
    UPDATE_LOG("UPDATE_LoadUpdate\n");

    // A package name that does not fit is refused before the main
    // application is stopped.
    char szRemoteName[UPDATE_BIN_NAME_LEN] = {0};
    char szLocalFile[UPDATE_BIN_NAME_LEN] = {0};
    if (UPDATE_GetBinFileName(pstParam, szRemoteName, szLocalFile) != 0) {
        UPDATE_LOG_OUT("compare version failed.\n");
        UPDATE_SetFailed(-1);
        return nullptr;
    }

    const bool bRemote =
        pstParam->usTransType == UPDATE_TRANS_TFTP || pstParam->usTransType == UPDATE_TRANS_FTP;
    if (bRemote && g_iCoreKilled == 0) {
        UPDATE_KillCore();
    }

    std::unique_ptr<char[]> pszCompatList(new (std::nothrow) char[UPDATE_COMPAT_LIST_LEN]());
    if (!pszCompatList) {
        UPDATE_LOG_OUT("compare version failed.\n");
        UPDATE_SetFailed(-1);
        return nullptr;
    }
    // One byte more than the head: its first field is always terminated.
    char szHead[UPDATE_HEAD_STR_LEN + 1] = {0};
    int iRet = UPDATE_GetBinHead(pstParam->usTransType, pstParam->szRemote, pstParam->szUser,
                                 pstParam->szPassword, szRemoteName, pstParam->szUrl, szHead,
                                 pszCompatList.get());
    if (iRet != 0) {
        UPDATE_LOG_OUT("compare version failed.\n");
        UPDATE_SetFailed(iRet);
        return nullptr;
    }

    std::unique_ptr<UPDATE_FILE_TABLE_S, void (*)(UPDATE_FILE_TABLE_S *)> pstTable(
        UPDATE_GetFileStruct(szLocalFile), UPDATE_FreeFileStruct);
    if (!pstTable) {
        UPDATE_LOG_OUT("update failed! please try again!\n");
        UPDATE_SetFailed(-1);
        return nullptr;
    }

    if ((pstParam->usUpdateType & UPDATE_TYPE_UBOOT) != 0 &&
        (pstParam->usUpdateType & UPDATE_TYPE_UPDATE) == 0) {
        UPDATE_LOG("warning: it will be a risk to update u-boot!");
        std::printf("warning: it will be a risk to update u-boot!");
        std::fflush(stdout);
        const int iConfirm = UPDATE_ConfirmUboot();
        // An answer that comes after the run end has decided is not taken.
        if (UPDATE_RunEnded() == 1) {
            UPDATE_LOG_OUT("run ended before the answer: u-boot.bin not updated.\n");
            UPDATE_SetFailed(-1);
            return nullptr;
        }
        if (iConfirm != 0) {
            UPDATE_LOG_OUT("\r\nuser quit updating u-boot.bin!\n");
            UPDATE_SetFailed(-1);
            return nullptr;
        }
    }

    // Made also when forced: forcing only skips the version comparison.
    uint32_t ulCrcSum = 0;
    iRet = UPDATE_CheckUpdateValid(pstParam->usForceFlag, szHead, pszCompatList.get(), &ulCrcSum);
    if (iRet != 0) {
        UPDATE_LOG_OUT("check update valid failed.\n");
        UPDATE_SetFailed(iRet);
        return nullptr;
    }

    // The boot environment is left to the pass that writes the boot loader.
    pszCompatList.reset();

    if (pstParam->usCheck == 1) {
        if (UPDATE_CheckFileCrc(ulCrcSum, szLocalFile) == 0) {
            pstTable.reset();
            UPDATE_SetProgressState(0, 0, 1);
            return nullptr;
        }
        UPDATE_LOG_OUT("update check crc failed.\n");
        pstTable.reset();
        UPDATE_RemoveTmpFiles();
        UPDATE_SetFailed(-4);
        return nullptr;
    }

    // A local or downloaded package stops the main application only now,
    // after the checks.
    if (g_iCoreKilled == 0) {
        UPDATE_KillCore();
    }

    UPDATE_ITEM_S stItem;
    std::memset(&stItem, 0, sizeof(stItem));
    stItem.pstParam = pstParam;
    stItem.pszBinFile = szLocalFile;
    stItem.pstFileStruct = pstTable.get();
    stItem.ulCrcSum = ulCrcSum;
    iRet = UPDATE_UpdateAllComponents(&stItem);
    if (iRet != 0) {
        UPDATE_LOG_OUT("update failed! please try again!, ulRet=%d\n", iRet);
        pstTable.reset();
        UPDATE_SetFailed(iRet);
        return nullptr;
    }

    UPDATE_SetProgress(99);
    UPDATE_SetProgress(100);

    // A full update: the request holds exactly the board's members of "all".
    if ((pstParam->usUpdateType & UPDATE_TYPE_ALL) ==
        (g_pstBoardInfo->ulSupportMask & UPDATE_TYPE_ALL)) {
        UPDATE_WriteUpdateRecord(szHead);
    }

    UPDATE_LOG_OUT("done!\n");
    pstTable.reset();
    UPDATE_RemovePackage();
    return nullptr;
}
