// Unit update_comm.
#include "update_comm.h"

#include "update.h"
#include "update_log.h"
#include <cerrno>
#include <cstring>
#include <unistd.h>

// ==== Re-execution from the copy ====

#define UPDATE_SELF_EXE "/proc/self/exe"
#define UPDATE_TMP_COPY "/tmp/memupdate"

int UPDATE_ReexecFromTmp(char **argv)
{
    char szSelf[64];
    ssize_t iLen = readlink(UPDATE_SELF_EXE, szSelf, sizeof(szSelf));
    if (iLen < 0 || iLen >= (ssize_t)sizeof(szSelf)) {
        if (iLen >= 0) {
            errno = ENAMETOOLONG;
        }
        UPDATE_LOG_OUT("read update link failed, error: %s\n", std::strerror(errno));
        return -1;
    }
    szSelf[iLen] = '\0';
    if (std::strcmp(szSelf, UPDATE_TMP_COPY) == 0 || std::strcmp(szSelf, UPDATE_TMP_BUSYBOX) == 0) {
        return 0;
    }

    char szWord[256];
    char szCmd[512];
    if (FUNC_QuoteWord(szSelf, szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "cp  -f %s %s", szWord, UPDATE_TMP_COPY) != 0) {
        return -1;
    }
    int iRet = FUNC_System(szCmd);
    if (iRet != 0) {
        UPDATE_LOG("failed to exec cmd %s, iRet %d\n", szCmd, iRet);
        return iRet;
    }

    iRet = execv(UPDATE_TMP_COPY, argv);
    UPDATE_LOG("failed to start progress %s \n", UPDATE_TMP_COPY);
    return iRet;
}

// ==== Success report ====

// Success words by bit number 0 to 10; the updater bit has none.
static const char *const s_apszSuccessWords[11] = {
    "uImage", "program", "uboot", "config", "bootlogo", "activex",
    nullptr,  "oem",     "slave_uboot", "slave_kernel", "slave_program",
};

void UPDATE_ReportSuccess(const UPDATE_PARAM_S *pstParam)
{
    const uint32_t ulRequest = pstParam->usUpdateType;
    // The program as started (updater bit set) reports nothing: an updater
    // handed over to, started with -loop, reports the passes it wrote.
    if ((ulRequest & UPDATE_TYPE_UPDATE) != 0) {
        return;
    }
    if ((ulRequest & UPDATE_TYPE_ALL) == (g_pstBoardInfo->ulSupportMask & UPDATE_TYPE_ALL)) {
        UPDATE_LOG_OUT("update all success!\n");
        return;
    }
    for (uint32_t i = 0; i < 11; ++i) {
        if ((ulRequest & (1U << i)) != 0 && s_apszSuccessWords[i] != nullptr) {
            UPDATE_LOG_OUT("update %s success!\n", s_apszSuccessWords[i]);
        }
    }
}

// ==== Component pass sequencing ====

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

// ==== Component pass ====

int UPDATE_UpdateComponent(UPDATE_ITEM_S *pstItem)
{
    uint32_t ulType = pstItem->ulType;
    if (ulType == UPDATE_TYPE_ALL) {
        ulType = g_pstBoardInfo->ulSupportMask & UPDATE_TYPE_ALL;
    }
    if ((pstItem->pstParam->usUpdateType & UPDATE_TYPE_UPDATE) != 0) {
        ulType |= UPDATE_TYPE_UPDATE;
    }
    pstItem->ulType = ulType;

    HARD_LINK_INFO_S stLink;
    std::memset(&stLink, 0, sizeof(stLink));
    const int iRet = UPDATE_UpdateItem(pstItem, &stLink);
    // The child removed the package's name; the link puts it back.
    if (stLink.bRename == 1 && rename(stLink.szLink, stLink.szTarget) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG("failed to rename %s to %s, error: %s", stLink.szLink, stLink.szTarget, pszErr);
        UPDATE_LOG_OUT("failed to rename %s to %s, error: %s", stLink.szLink, stLink.szTarget,
                       pszErr);
    }
    return iRet;
}

// ==== Hard link of the hand-over ====

int UPDATE_CreateHardLink(HARD_LINK_INFO_S *pstLink)
{
    // link() never replaces an existing name.
    if (link(pstLink->szTarget, pstLink->szLink) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("failed to create hard link %s for %s, error %s", pstLink->szLink,
                       pstLink->szTarget, pszErr);
        return -1;
    }
    UPDATE_LOG("create hard link %s success", pstLink->szLink);
    return 0;
}

// ==== Device-capability languages ====

const LANG_INFO_S g_astLangTable[LANG_TABLE_ROWS] = {};

int UPDATE_GetDevcapLanguage(uint32_t *, uint8_t *) { return UPDATE_NotBuilt("UPDATE_GetDevcapLanguage"); }
void XML_ParseU32List(char *, uint32_t, uint32_t *) { UPDATE_NotBuilt("XML_ParseU32List"); }
int IsAllZero(const uint32_t *, uint32_t) { return UPDATE_NotBuilt("IsAllZero"); }
int LANG_IsSupported(const uint32_t *, uint8_t) { return UPDATE_NotBuilt("LANG_IsSupported"); }
const char *LANG_GetName(uint8_t)
{
    UPDATE_NotBuilt("LANG_GetName");
    return nullptr;
}
