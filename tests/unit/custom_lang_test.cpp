// Language table, language sets, the device-capability reader and the
// configuration-information file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "update_comm.h"
#include "update_custom.h"
#include "update_language.h"
#include "custom_testutil.h"
#include "ver_fixture.h"

namespace {

// Stands in every output word that a call must leave untouched.
constexpr uint32_t kUntouched = 0xa5a5a5a5U;

// Each fragment in the text, in the given order.
void ExpectInOrder(const std::string &strText, const std::vector<std::string> &vecFragments)
{
    // Start of the part not yet matched. It moves past the end of each hit, so fragments cannot
    // overlap and a fragment listed twice must occur twice. An empty list passes with no search.
    size_t ulPos = 0;
    for (const std::string &strFragment : vecFragments) {
        size_t ulAt = strText.find(strFragment, ulPos);
        // A fatal assertion returns from this helper only: the remaining fragments are skipped,
        // while the calling test goes on with its next check.
        ASSERT_NE(ulAt, std::string::npos) << "missing (in order): " << strFragment << "\nin:\n"
                                           << strText;
        ulPos = ulAt + strFragment.size();
    }
}

} // namespace

// Shows that the row index and the language id are different numbers. Row 25 repeats id 23, so HU
// in row 26 has id 25 and PT_BR in row 36 has id 35, while rows 31 and 32 hold ids 31 and 30. Code
// that indexes the table by id would give wrong names from id 25 on.
TEST(CustomLangTable, OddAndEmptyRows)
{
    struct Row {
        uint32_t ulRow;
        uint32_t ulId;
        const char *pszName;
    };
    const Row astRows[] = {
        {0, 0, "ZH"},   {2, 2, "ZH_TW"}, {23, 23, "DU"}, {24, 24, "SK"},  {25, 23, "DU"},
        {26, 25, "HU"}, {27, 26, "BUL"}, {30, 29, "UK"}, {31, 31, "VN"},  {32, 30, "SER"},
        {33, 32, "UZ"}, {35, 34, "ES_MX"}, {36, 35, "PT_BR"},
    };
    for (const Row &stRow : astRows) {
        EXPECT_EQ(g_astLangTable[stRow.ulRow].ulId, stRow.ulId) << "row " << stRow.ulRow;
        EXPECT_STREQ(g_astLangTable[stRow.ulRow].szName, stRow.pszName) << "row " << stRow.ulRow;
    }
    // The rows after 36 are empty and carry id 0, the same id as ZH in row 0. A search by id
    // therefore has to meet row 0 first, or treat an empty name as no match, to give ZH for id 0.
    for (uint32_t ulRow = 37; ulRow < LANG_TABLE_ROWS; ++ulRow) {
        EXPECT_EQ(g_astLangTable[ulRow].ulId, 0U) << "row " << ulRow;
        EXPECT_STREQ(g_astLangTable[ulRow].szName, "") << "row " << ulRow;
    }
}

// The lookup goes by the id stored in the row, not by position: id 25 gives HU although row 25
// holds DU, and id 36 gives no name although row 36 is filled. An id that no named row carries
// yields nullptr, up to 255.
TEST(CustomLangTable, GetName)
{
    struct Case {
        uint8_t ucId;
        const char *pszName; // nullptr: no name
    };
    const Case astCases[] = {
        {0, "ZH"},  {1, "EN"},     {23, "DU"},    {24, "SK"},   {25, "HU"},    {29, "UK"},
        {30, "SER"}, {31, "VN"},   {35, "PT_BR"}, {36, nullptr}, {40, nullptr}, {127, nullptr},
        {128, nullptr}, {255, nullptr},
    };
    for (const Case &stCase : astCases) {
        const char *pszName = LANG_GetName(stCase.ucId);
        if (stCase.pszName == nullptr) {
            // The cast makes the stream print a number; a uint8_t would come out as a character.
            EXPECT_EQ(pszName, nullptr) << "id " << (int)stCase.ucId;
        } else {
            EXPECT_STREQ(pszName, stCase.pszName) << "id " << (int)stCase.ucId;
        }
    }
}

// A set is 128 bits in four words, with id n at bit n % 32 of word n / 32. Id 40 is bit 8 of word
// 1, hence the value 256. Ids 8 and 39 against the same set catch a mixed-up word or a bit that is
// off by one. Ids from 128 on lie beyond the four words and must give 0 even when every bit is
// set.
TEST(CustomLangSet, IsSupported)
{
    struct Case {
        uint32_t aulSet[4];
        uint8_t ucId;
        int iExpected;
    };
    const Case astCases[] = {
        {{1, 0, 0, 0}, 0, 1},
        {{1, 0, 0, 0}, 1, 0},
        {{0x80000000U, 0, 0, 0}, 31, 1},
        {{0, 256, 0, 0}, 40, 1},
        {{0, 256, 0, 0}, 8, 0},
        {{0, 256, 0, 0}, 39, 0},
        {{0, 0, 1, 0}, 64, 1},
        {{0, 0, 0, 0x80000000U}, 127, 1},
        {{~0U, ~0U, ~0U, ~0U}, 128, 0},
        {{~0U, ~0U, ~0U, ~0U}, 255, 0},
    };
    for (const Case &stCase : astCases) {
        EXPECT_EQ(LANG_IsSupported(stCase.aulSet, stCase.ucId), stCase.iExpected)
            << "id " << (int)stCase.ucId;
    }
}

// The count bounds the scan: the 1 in the fourth word is seen with a count of 4 and ignored with
// 3. A count of 0 looks at no word and reports all zero.
TEST(CustomLangSet, IsAllZero)
{
    const uint32_t aulZero[4] = {0, 0, 0, 0};
    const uint32_t aulLast[4] = {0, 0, 0, 1};
    EXPECT_EQ(IsAllZero(aulZero, 4), 1);
    EXPECT_EQ(IsAllZero(aulLast, 4), 0);
    EXPECT_EQ(IsAllZero(aulLast, 3), 1);
    EXPECT_EQ(IsAllZero(aulLast, 0), 1);
}

TEST(CustomLangSet, ParseU32List)
{
    struct Case {
        const char *pszText;
        uint32_t ulCount;
        std::vector<uint32_t> vecExpected; // six words; kUntouched where not filled
    };
    const uint32_t U = kUntouched;
    const Case astCases[] = {
        {"3,0,0,0", 4, {3, 0, 0, 0, U, U}},
        {"1,,2", 4, {1, 2, U, U, U, U}},
        {",1,2,", 4, {1, 2, U, U, U, U}},
        {",,,", 4, {U, U, U, U, U, U}},
        {"", 4, {U, U, U, U, U, U}},
        {"1,2,3,4,5,6", 4, {1, 2, 3, 4, U, U}},
        {"1,2,3", 0, {U, U, U, U, U, U}},
        {"4294967295,4294967296,99999999999999999999999", 4, {~0U, ~0U, ~0U, U, U, U}},
        {"-1,-2,-4294967295,-4294967296", 4, {~0U, 0xfffffffeU, 1, ~0U, U, U}},
        {" 7,+8,x9,12abc", 4, {7, 8, 0, 12, U, U}},
    };
    for (const Case &stCase : astCases) {
        std::string strText(stCase.pszText);
        std::vector<uint32_t> vecWords(6, kUntouched);
        XML_ParseU32List(strText.data(), stCase.ulCount, vecWords.data());
        EXPECT_EQ(vecWords, stCase.vecExpected) << "text \"" << stCase.pszText << "\"";
    }
    // Without text or words nothing is touched: not the words, not the text.
    std::vector<uint32_t> vecWords(4, kUntouched);
    XML_ParseU32List(nullptr, 4, vecWords.data());
    EXPECT_EQ(vecWords, std::vector<uint32_t>(4, kUntouched));
    char szText[] = "1,2";
    XML_ParseU32List(szText, 4, nullptr);
    EXPECT_EQ(std::string(szText, sizeof(szText)), std::string("1,2", sizeof(szText)));
}

TEST(CustomDevcap, ReadsLanguages)
{
    struct Case {
        const char *pszName;
        const char *pszDoc; // nullptr: no file
        int iRet;
        uint32_t aulSet[4];
        uint8_t ucId;
        std::vector<std::string> vecLog; // in this order
        const char *pszNotLogged;
    };
    const char *const pszDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string strBasic = std::string(pszDecl) +
                           "<DevCap>\n <Sys><ACustomCfg Vendor=\"x\" SupportLanguage=\"3,0,0,0\"/>"
                           "</Sys>\n <Ui><CurLanguage> 1 </CurLanguage></Ui>\n</DevCap>\n";
    const Case astCases[] = {
        {"missing", nullptr, -1, {}, 0, {"devcap.xml inexistence"}, nullptr},
        {"not xml", "no document here", -1, {}, 0, {"XmlNode is NULL."}, nullptr},
        {"two roots", "<a/><ACustomCfg/>", -1, {}, 0, {"XmlNode is NULL."}, nullptr},
        {"basic", strBasic.c_str(), 0, {3, 0, 0, 0}, 1, {}, "NULL"},
        {"full words",
         "<D><ACustomCfg SupportLanguage=\"4294967295,15,0,0\"/><CurLanguage>0</CurLanguage></D>", 0,
         {~0U, 15, 0, 0}, 0, {}, nullptr},
        {"id 40",
         "<D><CurLanguage>40</CurLanguage><ACustomCfg SupportLanguage=\"0,256,0,0\"/></D>", 0,
         {0, 256, 0, 0}, 40, {}, nullptr},
        {"first of each",
         "<D><E><ACustomCfg SupportLanguage=\"2\"/></E><ACustomCfg SupportLanguage=\"1\"/>"
         "<CurLanguage>1</CurLanguage><CurLanguage>0</CurLanguage></D>",
         0, {2, 0, 0, 0}, 1, {}, nullptr},
        {"id 200", "<D><ACustomCfg SupportLanguage=\"3,0,0,0\"/><CurLanguage>200</CurLanguage></D>",
         -1, {}, 0, {"Default language(200) is not in support language(3/0/0/0)."}, nullptr},
        {"id text 256 wraps to 0",
         "<D><ACustomCfg SupportLanguage=\"1\"/><CurLanguage>256</CurLanguage></D>", 0, {1, 0, 0, 0},
         0, {}, nullptr},
        {"id text not a number",
         "<D><ACustomCfg SupportLanguage=\"1\"/><CurLanguage>EN</CurLanguage></D>", 0, {1, 0, 0, 0},
         0, {}, nullptr},
        {"id -1 is 255",
         "<D><ACustomCfg SupportLanguage=\"1\"/><CurLanguage>-1</CurLanguage></D>", -1, {}, 0,
         {"Default language(255) is not in support language(1/0/0/0)."}, nullptr},
        {"double comma", "<D><ACustomCfg SupportLanguage=\"1,,2\"/><CurLanguage>0</CurLanguage></D>",
         0, {1, 2, 0, 0}, 0, {}, nullptr},
        {"six pieces",
         "<D><ACustomCfg SupportLanguage=\"1,2,3,4,5,6\"/><CurLanguage>0</CurLanguage></D>", 0,
         {1, 2, 3, 4}, 0, {}, nullptr},
        {"no custom node", "<D><CurLanguage>1</CurLanguage></D>", -1, {}, 0,
         {"A custom node is NULL.", "Default language(1) is not in support language(0/0/0/0)."},
         nullptr},
        {"custom node is the root", "<ACustomCfg SupportLanguage=\"2\"><CurLanguage>1</CurLanguage></ACustomCfg>",
         -1, {}, 0,
         {"A custom node is NULL.", "Default language(1) is not in support language(0/0/0/0)."},
         nullptr},
        {"neither", "<D><Other/></D>", -1, {}, 0,
         {"A custom node is NULL.", "Current language node is NULL.",
          "Default and support language are inexistence."},
         nullptr},
        {"no attribute", "<D><ACustomCfg/><CurLanguage>0</CurLanguage></D>", -1, {}, 0,
         {"Default language(0) is not in support language(0/0/0/0)."}, "custom node"},
        {"empty current", "<D><ACustomCfg SupportLanguage=\"3\"/><CurLanguage></CurLanguage></D>",
         -1, {}, 0, {"Default language(255) is not in support language(3/0/0/0)."}, nullptr},
        // Blanks and line ends only: no text, not the id 0 that bit 0 would accept.
        {"blank current",
         "<D><ACustomCfg SupportLanguage=\"1\"/><CurLanguage>  </CurLanguage></D>", -1, {}, 0,
         {"Default language(255) is not in support language(1/0/0/0)."}, nullptr},
        {"pretty-printed empty current",
         "<D>\n <ACustomCfg SupportLanguage=\"1\"/>\n <CurLanguage>\r\n\t\n </CurLanguage>\n</D>\n", -1,
         {}, 0, {"Default language(255) is not in support language(1/0/0/0)."}, nullptr},
        {"empty set, no current", "<D><ACustomCfg SupportLanguage=\"0,0\"/><CurLanguage/></D>", -1,
         {}, 0, {"Default and support language are inexistence."}, nullptr},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        VerScratch stScratch;
        VerLogCapture stLog;
        stScratch.WriteIf("devcap.xml", stCase.pszDoc);
        uint32_t aulSet[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
        uint8_t ucId = 0x5a;
        int iRet = UPDATE_GetDevcapLanguageFrom(stScratch.Path("devcap.xml").c_str(), aulSet, &ucId);
        EXPECT_EQ(iRet, stCase.iRet);
        if (stCase.iRet == 0) {
            EXPECT_EQ(std::vector<uint32_t>(aulSet, aulSet + 4),
                      std::vector<uint32_t>(stCase.aulSet, stCase.aulSet + 4));
            EXPECT_EQ(ucId, stCase.ucId);
        } else {
            EXPECT_EQ(std::vector<uint32_t>(aulSet, aulSet + 4), std::vector<uint32_t>(4, kUntouched));
            EXPECT_EQ(ucId, 0x5a);
        }
        std::string strLog = stLog.Text();
        ExpectInOrder(strLog, stCase.vecLog);
        if (stCase.pszNotLogged != nullptr) {
            EXPECT_EQ(strLog.find(stCase.pszNotLogged), std::string::npos) << strLog;
        }
        // Every message names the unit that gives it.
        if (!stCase.vecLog.empty()) {
            EXPECT_NE(strLog.find("[update_comm.cpp "), std::string::npos) << strLog;
        }
    }
}

// Compares whole files byte for byte. The words are written in lower-case hex without leading
// zeros, so 256 becomes 100. The default line is left out when the id has no name (40 and 255),
// and the support line when the set is all zero. The writer does not require the id to be in the
// set: id 35 with an empty set still gives PT_BR.
TEST(CustomLangCfg, FileBytes)
{
    struct Case {
        const char *pszName;
        uint32_t aulSet[4];
        uint8_t ucId;
        const char *pszBytes;
    };
    const Case astCases[] = {
        {"example", {3, 0, 0, 0}, 1,
         "@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:EN\r\nSUPPORT_LANGUAGE:3,0,0,0\r\n$$\r\n"},
        {"hex words", {~0U, 15, 0, 0}, 0,
         "@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:ZH\r\nSUPPORT_LANGUAGE:ffffffff,f,0,0\r\n$$\r\n"},
        {"id without a row", {0, 256, 0, 0}, 40,
         "@@\r\nE_CONFIG_VER:1.00\r\nSUPPORT_LANGUAGE:0,100,0,0\r\n$$\r\n"},
        {"id 23", {0x800000, 0, 0, 0}, 23,
         "@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:DU\r\nSUPPORT_LANGUAGE:800000,0,0,0\r\n$$\r\n"},
        {"id 31 and 30", {0xc0000000U, 0, 0, 0}, 30,
         "@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:SER\r\nSUPPORT_LANGUAGE:c0000000,0,0,0\r\n$$\r\n"},
        {"empty set", {0, 0, 0, 0}, 35, "@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:PT_BR\r\n$$\r\n"},
        {"nothing", {0, 0, 0, 0}, 255, "@@\r\nE_CONFIG_VER:1.00\r\n$$\r\n"},
    };
    VerScratch stScratch;
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        std::string strPath = stScratch.Path("cfginfo.txt");
        // The path is reused, and filling it before each call makes the exact comparison fail if
        // the writer appends instead of replacing.
        stScratch.Write("cfginfo.txt", "older and longer content than any of the cases above, to be emptied");
        EXPECT_EQ(UPDATE_WriteLanguageCfg(strPath.c_str(), stCase.aulSet, stCase.ucId), 0);
        EXPECT_EQ(CustomReadFile(strPath), stCase.pszBytes);
    }
    const uint32_t aulSet[4] = {3, 0, 0, 0};
    ASSERT_EQ(UPDATE_WriteLanguageCfg(stScratch.Path("cfginfo.txt").c_str(), aulSet, 1), 0);
    // 74 bytes are 4 + 19 + 21 + 26 + 4 for the five lines, each counted with its CR and LF.
    EXPECT_EQ(CustomReadFile(stScratch.Path("cfginfo.txt")).size(), 74U);
}

TEST(CustomLangCfg, FileCannotBeCreated)
{
    VerScratch stScratch;
    VerLogCapture stLog;
    const uint32_t aulSet[4] = {3, 0, 0, 0};
    // The parent directories do not exist, so opening the file for writing fails.
    std::string strPath = stScratch.Path("no/such/dir/cfginfo.txt");
    EXPECT_EQ(UPDATE_WriteLanguageCfg(strPath.c_str(), aulSet, 1), -1);
    // Quoted without a line end: the log ends right after the message.
    const std::string strText = stLog.Text();
    const std::string strWant = "Failed to open " + strPath + ".";
    // Guards the subtraction below: with a shorter log the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(strText.size(), strWant.size());
    EXPECT_EQ(strText.substr(strText.size() - strWant.size()), strWant);
}

// An absent file is no error for either loader. The configuration loader stays silent, while the
// manufacturing loader first logs the path it was given. The empty-log check must come before the
// second call, because the capture keeps growing.
TEST(CustomLoad, AbsentFilesRunNothing)
{
    VerScratch stScratch;
    VerLogCapture stLog;
    std::string strMissing = stScratch.Path("missing.txt");
    EXPECT_EQ(UPDATE_LoadCfgInfo(strMissing.c_str()), 0);
    EXPECT_EQ(stLog.Text(), "");
    EXPECT_EQ(UPDATE_LoadManuInfo(strMissing.c_str()), 0);
    EXPECT_NE(stLog.Text().find("UPDATE_LoadManuInfo file : " + strMissing + ".\n"),
              std::string::npos);
    // The tool's name would be in the log if its command had been issued.
    EXPECT_EQ(stLog.Text().find("loadtools"), std::string::npos);
}
