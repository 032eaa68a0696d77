// Component pass sequencing.
#include "update_sequence.h"

#include <cstdint>

#include "update_cmdline.h"
#include "update_log.h"
#include "update_pass.h"
#include "update_shared.h"
#include "update_types.h"

// Runs one pass with the given type and name; logs a failure.
static int UPDATE_RunPass(UPDATE_ITEM_S *pstItem, int (*pfnPass)(UPDATE_ITEM_S *), uint32_t ulType,
                          const char *pszName)
{
    pstItem->ulType = ulType;
    pstItem->pszFileName = pszName;
    const int iRet = pfnPass(pstItem);
    if (iRet != 0) {
        UPDATE_LOG_OUT("update %s failed! ulRet=%d\n", pszName, iRet);
    }
    return iRet;
}

int UPDATE_UpdateAllComponentsWith(UPDATE_ITEM_S *pstItem, int (*pfnPass)(UPDATE_ITEM_S *))
{
    uint32_t ulRequest = pstItem->pstParam->usUpdateType & ~(uint32_t)UPDATE_TYPE_UPDATE;
    if ((ulRequest & UPDATE_TYPE_ALL) == (g_pstBoardInfo->ulSupportMask & UPDATE_TYPE_ALL)) {
        ulRequest &= ~(uint32_t)UPDATE_TYPE_ALL;
        const int iRet = UPDATE_RunPass(pstItem, pfnPass, UPDATE_TYPE_ALL, "All.bin");
        if (iRet != 0) {
            return iRet;
        }
    }
    // Bits 0 to 10; tvconfig (bit 11) is not walked.
    for (uint32_t i = 0; i < 11; ++i) {
        if ((ulRequest & (1U << i)) == 0) {
            continue;
        }
        const int iRet = UPDATE_RunPass(pstItem, pfnPass, 1U << i, g_apszUpdateFileNames[i]);
        if (iRet != 0) {
            return iRet;
        }
    }
    return 0;
}

int UPDATE_UpdateAllComponents(UPDATE_ITEM_S *pstItem)
{
    return UPDATE_UpdateAllComponentsWith(pstItem, UPDATE_UpdateComponent);
}
