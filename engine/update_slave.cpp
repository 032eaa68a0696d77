// Slave-chip parts.
#include "update_slave.h"

#include <cstdint>

#include "update_log.h"
#include "update_progress.h"
#include "update_shared.h"
#include "update_slot.h"
#include "update_types.h"

// The slave chip's steps, after the master's.
constexpr uint32_t UPDATE_SLAVE_BITS =
    UPDATE_TYPE_SLAVE_UBOOT | UPDATE_TYPE_SLAVE_KERNEL | UPDATE_TYPE_SLAVE_PROGRAM;
struct UPDATE_SLAVE_STEP_S {
    uint32_t ulBits;
    uint32_t ulPart;
    uint32_t ulSlot;
    const char *pszAnnounce;
    const char *pszFailed;
    uint32_t ulProgress; // 0: nothing published after the step
    const char *pszName;
};

static const UPDATE_SLAVE_STEP_S s_astSlaveSteps[] = {
    {UPDATE_TYPE_UIMAGE | UPDATE_TYPE_SLAVE_KERNEL, PART_IDX_KERNEL_SLAVE, BOARD_SLOT_SLAVE_KERNEL,
     "update slave uImage......", "update slave uImage failed.", 90, "slave uImage"},
    {UPDATE_TYPE_PROGRAM | UPDATE_TYPE_SLAVE_PROGRAM, PART_IDX_PROGRAM_SLAVE,
     BOARD_SLOT_SLAVE_PROGRAM, "update slave program......", "update slave program failed.", 95,
     "slave program"},
    {UPDATE_TYPE_UBOOT | UPDATE_TYPE_SLAVE_UBOOT, PART_IDX_UBOOT_SLAVE, BOARD_SLOT_SLAVE_UBOOT,
     "loading slave u-boot.bin....", "update uboot failed.", 0, "slave u-boot"},
};

// A slave step runs for the master's component or its own bit, where the
// board has that slave partition.
static bool UPDATE_SlaveStepRuns(const UPDATE_ITEM_S *pstItem, const UPDATE_SLAVE_STEP_S &stStep)
{
    const PART_INFO_S *pstParts = g_pstBoardInfo->pstPartTable;
    return (pstItem->ulType & stStep.ulBits) != 0 && pstParts != nullptr &&
           pstParts[stStep.ulPart].ulSize != 0;
}

int UPDATE_CheckSlave(const UPDATE_ITEM_S *pstItem, bool bWriters)
{
    for (const UPDATE_SLAVE_STEP_S &stStep : s_astSlaveSteps) {
        if (!UPDATE_SlaveStepRuns(pstItem, stStep)) {
            continue;
        }
        if (!UPDATE_SlotCarried(pstItem, stStep.ulSlot)) {
            if ((pstItem->ulType & stStep.ulBits & UPDATE_SLAVE_BITS) != 0) {
                return UPDATE_RefuseMissingRow(stStep.ulSlot, stStep.pszFailed);
            }
            continue;
        }
        if (bWriters && UPDATE_CheckSlot(pstItem, stStep.ulSlot) != 0) {
            return UPDATE_RefuseStep(stStep.pszFailed);
        }
    }
    return 0;
}

// The slave chip's steps that run (UPDATE_SlaveStepRuns), each with its row.
int UPDATE_UpdateSlave(UPDATE_ITEM_S *pstItem)
{
    for (const UPDATE_SLAVE_STEP_S &stStep : s_astSlaveSteps) {
        const uint32_t ulRow = g_pstBoardInfo->astDev[stStep.ulSlot].ulFileIndex;
        const bool bRuns = UPDATE_SlaveStepRuns(pstItem, stStep);
        if (bRuns && !UPDATE_SlotCarried(pstItem, stStep.ulSlot)) {
            // A part that the package does not carry is not written; the
            // line stands alone after the write report without a line end.
            UPDATE_LOG_OUT_OWN_NL("the package carries no %s (row %u), skipped", stStep.pszName,
                                  (unsigned)ulRow);
        } else if (bRuns) {
            UPDATE_LOG_OUT_NL("%s", stStep.pszAnnounce);
            const int iRet = UPDATE_WriteSlot(pstItem, stStep.ulSlot, false);
            if (iRet != 0) {
                UPDATE_LOG("%s", stStep.pszFailed);
                return iRet;
            }
        }
        if (stStep.ulProgress != 0) {
            UPDATE_SetProgress(stStep.ulProgress);
        }
    }
    return 0;
}
