// Component pass sequencing.
#include "update_sequence.h"

#include <cstdint>
#include <vector>

#include "update_cmdline.h"
#include "update_log.h"
#include "update_pass.h"
#include "update_shared.h"
#include "update_types.h"

namespace {

struct UPDATE_PASS_S {
    uint32_t ulType;
    const char *pszName;
};

// The passes of the request, in their order: "All.bin" for exactly the
// board's members of "all", then one per remaining bit 0 to 10 (tvconfig,
// bit 11, is not walked).
std::vector<UPDATE_PASS_S> UPDATE_ListPasses(const UPDATE_ITEM_S *pstItem)
{
    std::vector<UPDATE_PASS_S> vecPasses;
    uint32_t ulRequest = pstItem->pstParam->usUpdateType & ~(uint32_t)UPDATE_TYPE_UPDATE;
    if ((ulRequest & UPDATE_TYPE_ALL) == (g_pstBoardInfo->ulSupportMask & UPDATE_TYPE_ALL)) {
        ulRequest &= ~(uint32_t)UPDATE_TYPE_ALL;
        vecPasses.push_back({UPDATE_TYPE_ALL, "All.bin"});
    }
    for (uint32_t i = 0; i < 11; ++i) {
        if ((ulRequest & (1U << i)) != 0) {
            vecPasses.push_back({1U << i, g_apszUpdateFileNames[i]});
        }
    }
    return vecPasses;
}

// Runs pfnRun for each pass with its type and name; the first failure is
// logged and ends the walk.
int UPDATE_WalkPasses(UPDATE_ITEM_S *pstItem, const std::vector<UPDATE_PASS_S> &vecPasses,
                      int (*pfnRun)(UPDATE_ITEM_S *))
{
    for (const UPDATE_PASS_S &stPass : vecPasses) {
        pstItem->ulType = stPass.ulType;
        pstItem->pszFileName = stPass.pszName;
        const int iRet = pfnRun(pstItem);
        if (iRet != 0) {
            UPDATE_LOG_OUT("update %s failed! ulRet=%d\n", stPass.pszName, iRet);
            return iRet;
        }
    }
    return 0;
}

} // namespace

int UPDATE_UpdateAllComponentsWith(UPDATE_ITEM_S *pstItem, int (*pfnCheck)(UPDATE_ITEM_S *),
                                   int (*pfnPass)(UPDATE_ITEM_S *))
{
    // Every pass is checked before the first one writes.
    const std::vector<UPDATE_PASS_S> vecPasses = UPDATE_ListPasses(pstItem);
    const int iRet = UPDATE_WalkPasses(pstItem, vecPasses, pfnCheck);
    if (iRet != 0) {
        return iRet;
    }
    return UPDATE_WalkPasses(pstItem, vecPasses, pfnPass);
}

int UPDATE_UpdateAllComponents(UPDATE_ITEM_S *pstItem)
{
    return UPDATE_UpdateAllComponentsWith(pstItem, UPDATE_CheckComponent, UPDATE_UpdateComponent);
}
