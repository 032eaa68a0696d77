// Language configuration.
#include "update_language.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "file_io.h"
#include "update_comm.h"
#include "update_custom.h"
#include "update_log.h"

#define LANG_CFGINFO_FILE "/tmp/cfginfo.txt"
#define LANG_LINE_LEN 64

int UPDATE_WriteLanguageCfg(const char *pszPath, const uint32_t *pulLangSet, uint8_t ucCurLang)
{
    // Created afresh: a file or link left under the name is removed first.
    const int iFd = FUNC_OpenAfresh(pszPath, O_WRONLY, 0666);
    StdioFile pstFile(iFd < 0 ? nullptr : fdopen(iFd, "wb"));
    if (!pstFile) {
        if (iFd >= 0) {
            close(iFd);
        }
        UPDATE_LOG_OUT_NL("Failed to open %s.", pszPath);
        return -1;
    }
    // Every line ends with CR LF; write errors are not looked at.
    std::fputs("@@\r\n", pstFile.get());
    std::fputs("E_CONFIG_VER:1.00\r\n", pstFile.get());
    char szLine[LANG_LINE_LEN];
    const char *pszName = ucCurLang < 128 ? LANG_GetName(ucCurLang) : nullptr;
    if (pszName != nullptr) {
        std::snprintf(szLine, sizeof(szLine), "DEFAULT_LANGUAGE:%s", pszName);
        std::fprintf(pstFile.get(), "%s\r\n", szLine);
    }
    if (IsAllZero(pulLangSet, 4) == 0) {
        std::snprintf(szLine, sizeof(szLine), "SUPPORT_LANGUAGE:%x,%x,%x,%x", (unsigned)pulLangSet[0],
                      (unsigned)pulLangSet[1], (unsigned)pulLangSet[2], (unsigned)pulLangSet[3]);
        std::fprintf(pstFile.get(), "%s\r\n", szLine);
    }
    std::fputs("$$\r\n", pstFile.get());
    return 0;
}

void UPDATE_LoadLanguageCfgFrom(const char *pszDevcapFile)
{
    uint32_t aulLangSet[4] = {0, 0, 0, 0};
    uint8_t ucCurLang = 255;
    if (UPDATE_GetDevcapLanguageFrom(pszDevcapFile, aulLangSet, &ucCurLang) != 0) {
        return;
    }
    UPDATE_LOG_OUT_NL("Get xml language default:%u, support:%u,%u,%u,%u.", (unsigned)ucCurLang,
                   (unsigned)aulLangSet[0], (unsigned)aulLangSet[1], (unsigned)aulLangSet[2],
                   (unsigned)aulLangSet[3]);
    if (UPDATE_WriteLanguageCfg(LANG_CFGINFO_FILE, aulLangSet, ucCurLang) != 0) {
        return;
    }
    int iRet = UPDATE_LoadCfgInfo(LANG_CFGINFO_FILE);
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("Failed to load %s, %ld.", LANG_CFGINFO_FILE, (long)iRet);
    }
    (void)std::system("rm -f " LANG_CFGINFO_FILE);
}

void UPDATE_LoadLanguageCfg(void) { UPDATE_LoadLanguageCfgFrom(UPDATE_DEVCAP_FILE); }
