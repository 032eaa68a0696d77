// Re-execution from a copy, success report, device-capability languages.
#include "update_comm.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include <mxml.h>

#include "file_io.h"
#include "shell_cmd.h"
#include "update_log.h"
#include "update_package.h"
#include "update_shared.h"
#include "update_types.h"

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
    // cp -f writes through a link at its target: the name is freed first.
    if (FUNC_FreeName(UPDATE_TMP_COPY) != 0) {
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
    // Only the bits of UPDATE_TYPE_ALL take part, so a request bit outside that mask neither
    // causes nor prevents the single summary line.
    if ((ulRequest & UPDATE_TYPE_ALL) == (g_pstBoardInfo->ulSupportMask & UPDATE_TYPE_ALL)) {
        UPDATE_LOG_OUT("update all success!\n");
        return;
    }
    // Each requested bit gives its own line: 0x05, when it is not the board's whole set, reports
    // "uImage" (bit 0) and "uboot" (bit 2).
    for (uint32_t i = 0; i < 11; ++i) {
        if ((ulRequest & (1U << i)) != 0 && s_apszSuccessWords[i] != nullptr) {
            UPDATE_LOG_OUT("update %s success!\n", s_apszSuccessWords[i]);
        }
    }
}

// ==== Device-capability languages ====

// Rows 37 to 127 stay empty: id 0 is carried by row 0 first, so they never match.
const LANG_INFO_S g_astLangTable[LANG_TABLE_ROWS] = {
    {0, "ZH"},   {1, "EN"},   {2, "ZH_TW"}, {3, "JA"},     {4, "KO"},     {5, "FR"},
    {6, "ES"},   {7, "RU"},   {8, "DE"},    {9, "FA"},     {10, "PL"},    {11, "ID"},
    {12, "TH"},  {13, "PT"},  {14, "AR"},   {15, "IW"},    {16, "IT"},    {17, "EL"},
    {18, "CS"},  {19, "TR"},  {20, "DA"},   {21, "NO"},    {22, "RO"},    {23, "DU"},
    {24, "SK"},  {23, "DU"},  {25, "HU"},   {26, "BUL"},   {27, "CRO"},   {28, "LV"},
    {29, "UK"},  {31, "VN"},  {30, "SER"},  {32, "UZ"},    {33, "KK"},    {34, "ES_MX"},
    {35, "PT_BR"},
};

// Four words of 32 bits hold one bit for each id from 0 to 127, which is why LANG_ID_LIMIT is 128.
#define LANG_SET_WORDS 4
#define LANG_ID_NONE 255U
#define LANG_ID_LIMIT 128U

namespace {

struct DevcapTreeDeleter {
    void operator()(mxml_node_t *pst) const { mxmlDelete(pst); }
};

// Unsigned decimal as strtoul reads it on the target: leading white space,
// an optional sign ('-' negates modulo 2^32), digits up to the first other
// character; no digits give 0, a value above 4294967295 gives 4294967295.
uint32_t LangReadU32(const char *p)
{
    // The cast matters: isspace() is undefined for negative values, which a signed char gives for
    // bytes above 127.
    while (std::isspace((unsigned char)*p)) {
        ++p;
    }
    bool bNegative = false;
    if (*p == '+' || *p == '-') {
        bNegative = *p == '-';
        ++p;
    }
    uint64_t ullValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        ullValue = ullValue * 10 + (uint64_t)(*p - '0');
        // Checked after each digit, so the 64-bit value never exceeds 4294967295 * 10 + 9 and
        // cannot wrap. The limit is returned even after a minus sign.
        if (ullValue > UINT32_MAX) {
            return UINT32_MAX;
        }
    }
    return bNegative ? (uint32_t)(0U - (uint32_t)ullValue) : (uint32_t)ullValue;
}

} // namespace

int UPDATE_GetDevcapLanguageFrom(const char *pszPath, uint32_t *pulLangSet, uint8_t *pucCurLang)
{
    uint32_t aulSet[LANG_SET_WORDS] = {0, 0, 0, 0};
    uint32_t ulCurLang = LANG_ID_NONE;

    if (access(pszPath, F_OK) != 0) {
        UPDATE_LOG_OUT_NL("%s inexistence", pszPath);
        return -1;
    }
    StdioFile pstFile(std::fopen(pszPath, "r"));
    if (!pstFile) {
        UPDATE_LOG_OUT_NL("Failed to open file(%s)", pszPath);
        return -1;
    }
    std::unique_ptr<mxml_node_t, DevcapTreeDeleter> pstTree(
        mxmlLoadFile(nullptr, pstFile.get(), MXML_NO_CALLBACK));
    pstFile.reset();
    if (!pstTree) {
        UPDATE_LOG_OUT_NL("XmlNode is NULL.");
        return -1;
    }

    mxml_node_t *pstCustom = mxmlFindElement(pstTree.get(), pstTree.get(), "ACustomCfg", nullptr,
                                             nullptr, MXML_DESCEND);
    if (pstCustom != nullptr) {
        const char *pszAttr = mxmlElementGetAttr(pstCustom, "SupportLanguage");
        if (pszAttr != nullptr) {
            std::string strAttr(pszAttr);
            XML_ParseU32List(strAttr.data(), LANG_SET_WORDS, aulSet);
        }
    } else {
        UPDATE_LOG_OUT_NL("A custom node is NULL.");
    }

    mxml_node_t *pstCur = mxmlFindElement(pstTree.get(), pstTree.get(), "CurLanguage", nullptr,
                                          nullptr, MXML_DESCEND);
    if (pstCur != nullptr) {
        // A pretty-printed empty element holds only blanks and line ends: no text.
        const char *pszText = mxmlGetText(pstCur, nullptr);
        if (pszText != nullptr && pszText[std::strspn(pszText, " \t\r\n")] != '\0') {
            ulCurLang = LangReadU32(pszText) & 0xffU;
        }
    } else {
        UPDATE_LOG_OUT_NL("Current language node is NULL.");
    }

    if (ulCurLang == LANG_ID_NONE && IsAllZero(aulSet, LANG_SET_WORDS) == 1) {
        UPDATE_LOG_OUT_NL("Default and support language are inexistence.");
        return -1;
    }
    if (LANG_IsSupported(aulSet, (uint8_t)ulCurLang) != 1) {
        UPDATE_LOG_OUT_NL("Default language(%u) is not in support language(%u/%u/%u/%u).",
                       (unsigned)ulCurLang, (unsigned)aulSet[0], (unsigned)aulSet[1],
                       (unsigned)aulSet[2], (unsigned)aulSet[3]);
        return -1;
    }
    std::memcpy(pulLangSet, aulSet, sizeof(aulSet));
    *pucCurLang = (uint8_t)ulCurLang;
    return 0;
}

int UPDATE_GetDevcapLanguage(uint32_t *pulLangSet, uint8_t *pucCurLang)
{
    return UPDATE_GetDevcapLanguageFrom(UPDATE_DEVCAP_FILE, pulLangSet, pucCurLang);
}

// Splits pszText in place and fills at most ulCount words. Words without a piece keep their old
// value, so the caller clears them first. "6,,1" puts 6 into word 0 and 1 into word 1.
void XML_ParseU32List(char *pszText, uint32_t ulCount, uint32_t *pulWords)
{
    if (pszText == nullptr || pulWords == nullptr) {
        return;
    }
    // Commas in a row, and commas at either end, give no piece.
    char *pszSave = nullptr;
    uint32_t ulIndex = 0;
    for (char *pszPiece = strtok_r(pszText, ",", &pszSave); pszPiece != nullptr && ulIndex < ulCount;
         pszPiece = strtok_r(nullptr, ",", &pszSave)) {
        pulWords[ulIndex++] = LangReadU32(pszPiece);
    }
}

// A count of 0 gives 1.
int IsAllZero(const uint32_t *pulWords, uint32_t ulCount)
{
    for (uint32_t i = 0; i < ulCount; ++i) {
        if (pulWords[i] != 0) {
            return 0;
        }
    }
    return 1;
}

int LANG_IsSupported(const uint32_t *pulLangSet, uint8_t ucId)
{
    // Keeps the word index below at 3 or less, inside the four-word set.
    if (ucId >= LANG_ID_LIMIT) {
        return 0;
    }
    // Id 37 is tested in word 1 (37 / 32), bit 5 (37 % 32).
    return (int)((pulLangSet[ucId / 32U] >> (ucId % 32U)) & 1U);
}

const char *LANG_GetName(uint8_t ucId)
{
    // The table is searched, not indexed, because row and id differ from row 25 on: id 25 stands
    // in row 26. The first matching row wins.
    for (const LANG_INFO_S &stRow : g_astLangTable) {
        if (stRow.ulId == ucId) {
            return stRow.szName;
        }
    }
    return nullptr;
}
