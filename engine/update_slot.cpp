// Writes and checks of a board slot within a pass.
#include "update_slot.h"

#include <cstdint>
#include <cstring>

#include "update_flash.h"
#include "update_log.h"
#include "update_package.h"
#include "update_run_state.h"
#include "update_shared.h"
#include "update_types.h"

int UPDATE_WriteSlotIn(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot, bool bShowRow)
{
    const BOARD_DEV_S &stDev = g_pstBoardInfo->astDev[ulSlot];
    const UPDATE_FILE_STRUCT_S stRow = UPDATE_GetFileRow(pstItem->pstFileStruct, stDev.ulFileIndex);
    char szName[sizeof(stRow.FileName) + 1];
    std::memcpy(szName, stRow.FileName, sizeof(stRow.FileName));
    szName[sizeof(stRow.FileName)] = '\0';
    if (bShowRow) {
        UPDATE_LOG_OUT_NL("read FileName:%s, FileLength:%d, FileOffset: %d, FlashOffset:%d", szName,
                        (int)stRow.FileLength, (int)stRow.FileOffset, (int)stRow.FlashOffset);
    } else {
        UPDATE_LOG("read FileName:%s, FileLength:%d, FileOffset: %d, FlashOffset:%d", szName,
                   (int)stRow.FileLength, (int)stRow.FileOffset, (int)stRow.FlashOffset);
    }
    return UPDATE_WriteFlash(stDev.pszDev, pstItem->pszBinFile, g_pstBoardInfo->ulFlashType,
                             stRow.FileOffset, stRow.FileLength, stRow.FlashOffset);
}

int UPDATE_WriteSlot(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot, bool bShowRow)
{
    UPDATE_STEP_GUARD_S stStep;
    if (stStep.iRet != 0) {
        UPDATE_LOG_OUT("run ended: %s not written.\n", g_pstBoardInfo->astDev[ulSlot].pszDev);
        return -1;
    }
    return UPDATE_WriteSlotIn(pstItem, ulSlot, bShowRow);
}

int UPDATE_CheckSlot(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot)
{
    const BOARD_DEV_S &stDev = g_pstBoardInfo->astDev[ulSlot];
    const UPDATE_FILE_STRUCT_S stRow = UPDATE_GetFileRow(pstItem->pstFileStruct, stDev.ulFileIndex);
    return UPDATE_CheckFlash(stDev.pszDev, pstItem->pszBinFile, g_pstBoardInfo->ulFlashType,
                             stRow.FileOffset, stRow.FileLength, stRow.FlashOffset);
}

bool UPDATE_SlotCarried(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot)
{
    return UPDATE_GetFileRow(pstItem->pstFileStruct, g_pstBoardInfo->astDev[ulSlot].ulFileIndex)
               .FileLength != 0;
}

int UPDATE_RefuseStep(const char *pszFailed)
{
    if (pszFailed != nullptr) {
        UPDATE_LOG("%s", pszFailed);
    }
    return -1;
}

int UPDATE_RefuseMissingRow(uint32_t ulSlot, const char *pszFailed)
{
    const BOARD_DEV_S &stDev = g_pstBoardInfo->astDev[ulSlot];
    // On a line of its own: an earlier write's report may end without one.
    UPDATE_LOG_OUT_OWN("Flash write refused: the package carries no sub-image for %s (row %u)\n",
                       stDev.pszDev != nullptr ? stDev.pszDev : "(none)",
                       (unsigned)stDev.ulFileIndex);
    return UPDATE_RefuseStep(pszFailed);
}
