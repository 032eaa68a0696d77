// Compatibility and version check on fixture version and board-type files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "update_compat.h"
#include "update_shared.h"
#include "update_types.h"
#include "ver_fixture.h"

namespace {

// Runs the whole update check, and the board-type check on its own, against version and board-type
// files written to a scratch directory. A table row supplies the two files, the force flag, the
// image head and the compatibility list, and the loop turns the texts into full-size buffers
// before the call. Each outcome is read from the return code, the CRC output and two global
// version strings: 0 accepts, -2 refuses on the version side and -3 on the board side. The globals
// outlive a call, so the table test presets them before each row. The later tests cover the log
// and standard output texts, and how far the input buffers are split in place.
const char kLocalVersion[] = "PUB:A0122\nINN:LOCAL-INN\n";

// A list of 70 entries with the board type at the given 1-based place.
std::string ListWithBoardAt(int iPlace)
{
    std::string strList;
    for (int i = 1; i <= 70; ++i) {
        // The separator goes before every entry but the first, so the list has no empty entry at
        // either end. An empty entry would count, because it matches an empty board type.
        strList += (i > 1 ? "$" : "");
        // ListWithBoardAt(64) gives E1$...$E63$BRD-B$E65$...$E70, which is accepted, while place
        // 65 is refused with -3. The list has only some 270 characters, so it is the number of
        // entries that decides, not the length.
        strList += i == iPlace ? std::string("BRD-B") : "E" + std::to_string(i);
    }
    return strList;
}

// Rows are filled by position, so a new member must go at the same place in every row. The file
// texts are held as plain pointers and must be literals or other static text, because the rows
// outlive CheckRows().
struct CheckRow {
    const char *pszName;
    // Only the value 1 forces; a row with 2 is refused like one with 0. Forcing lifts the version
    // refusal, but not a board mismatch or a missing version file.
    uint16_t usForce;
    const char *pszVersionFile; // nullptr: none
    const char *pszBoardFile;   // nullptr: none (the probe answers "Unknown")
    std::string strHead;
    std::string strList;
    int iResult;
    // Holds kCrcUntouched where the head has no fourth field or the version file is missing. An
    // empty fourth field, or one without digits, gives 0 instead.
    uint32_t ulCrc;
    std::string strLocalInner;
    // With fewer than three fields in the head this is empty, not the preset text: the call clears
    // the old version even when it has no new one to store.
    std::string strImagePub;
};

// No row's CRC field converts to 7, so finding it after the call shows that the output was not
// written.
constexpr uint32_t kCrcUntouched = 7;

// Rows mostly differ from the first one in a single respect, so a failing row points at one rule.
// The pairs around a limit belong together: entries 64 and 65, board types of 18 and 19 compared
// characters, CRC 4294967295 and 4294967296.
std::vector<CheckRow> CheckRows()
{
    // The fields are the image's inner version, one that is not looked at here, the public version
    // and the CRC. A0125 is newer than the installed A0122, so this head passes without force.
    const std::string strNewer = "IMG-INN$skip$A0125$12345";
    const std::string strList = "BRD-A$BRD-B";
    // 155 characters, of which the first 128 are expected back: A0125 and 123 zeros. Its row is
    // forced, so the result does not depend on how such a text compares.
    const std::string strLongPub = "A0125" + std::string(150, '0');
    // 10 characters and 246 digits make exactly 256. Only the first 16 digits of the CRC field
    // count, so the expected value is 1111111111111111 modulo 2^32, which is 3071635911.
    const std::string strFullHead = "I$s$A0125$" + std::string(246, '1');
    // 6 characters and 1786 make exactly 1792, with the last entry running to the end of the
    // buffer. Only 19 characters of an entry are compared, so a board type of 19 Z matches it.
    const std::string strFullList = "BRD-A$" + std::string(1786, 'Z');
    // CRC texts are cut to 16 characters and then reduced to 32 bits: 12345678901234567890 becomes
    // 1234567890123456, and modulo 2^32 that is 1015724736.
    return {
        {"newer", 0, kLocalVersion, "BRD-B\n", strNewer, strList, 0, 12345, "LOCAL-INN", "A0125"},
        {"equal", 0, kLocalVersion, "BRD-B\n", "IMG$s$A0122$12345", strList, -2, 12345,
         "LOCAL-INN", "A0122"},
        {"older", 0, kLocalVersion, "BRD-B\n", "IMG$s$A0120$1", strList, -2, 1, "LOCAL-INN",
         "A0120"},
        {"older, forced", 1, kLocalVersion, "BRD-B\n", "IMG$s$A0120$1", strList, 0, 1,
         "LOCAL-INN", "A0120"},
        {"force flag other than 1 does not force", 2, kLocalVersion, "BRD-B\n", "IMG$s$A0120$1",
         strList, -2, 1, "LOCAL-INN", "A0120"},
        {"invalid image version", 0, kLocalVersion, "BRD-B\n", "IMG$s$X0125$1", strList, -2, 1,
         "LOCAL-INN", "X0125"},
        {"image version ends in T", 0, kLocalVersion, "BRD-B\n", "IMG$s$A0100T$1", strList, 0, 1,
         "LOCAL-INN", "A0100T"},
        {"no installed PUB", 0, "INN:LOCAL-INN\n", "BRD-B\n", strNewer, strList, -2, 12345,
         "LOCAL-INN", "A0125"},
        {"no installed PUB, forced", 1, "INN:LOCAL-INN\n", "BRD-B\n", strNewer, strList, 0, 12345,
         "LOCAL-INN", "A0125"},
        {"no installed INN", 0, "PUB:A0122\n", "BRD-B\n", strNewer, strList, 0, 12345, "", "A0125"},
        {"board not in list", 0, kLocalVersion, "BRD-C\n", strNewer, strList, -3, 12345,
         "LOCAL-INN", "A0125"},
        {"board not in list, forced", 1, kLocalVersion, "BRD-C\n", strNewer, strList, -3, 12345,
         "LOCAL-INN", "A0125"},
        {"board at entry 64", 0, kLocalVersion, "BRD-B\n", strNewer, ListWithBoardAt(64), 0, 12345,
         "LOCAL-INN", "A0125"},
        {"board at entry 65", 0, kLocalVersion, "BRD-B\n", strNewer, ListWithBoardAt(65), -3, 12345,
         "LOCAL-INN", "A0125"},
        {"board type longer than 19", 0, kLocalVersion, "ABCDEFGHIJKLMNOPQRSTUVW\n", strNewer,
         "X$ABCDEFGHIJKLMNOPQRS", 0, 12345, "LOCAL-INN", "A0125"},
        {"both longer than 19", 0, kLocalVersion, "ABCDEFGHIJKLMNOPQRSTUVW\n", strNewer,
         "X$ABCDEFGHIJKLMNOPQRSxyz", 0, 12345, "LOCAL-INN", "A0125"},
        {"board type a prefix of the entry", 0, kLocalVersion, "ABCDEFGHIJKLMNOPQR\n", strNewer,
         "X$ABCDEFGHIJKLMNOPQRS", -3, 12345, "LOCAL-INN", "A0125"},
        {"probe fails, Unknown listed", 0, kLocalVersion, nullptr, strNewer, "BRD-A$Unknown", 0,
         12345, "LOCAL-INN", "A0125"},
        {"probe fails, Unknown not listed", 0, kLocalVersion, nullptr, strNewer, strList, -3, 12345,
         "LOCAL-INN", "A0125"},
        {"empty entry matches an empty board type", 0, kLocalVersion, "\n", strNewer,
         "BRD-A$$BRD-C", 0, 12345, "LOCAL-INN", "A0125"},
        {"empty entry matches nothing else", 0, kLocalVersion, "BRD-B\n", strNewer, "BRD-A$$BRD-C",
         -3, 12345, "LOCAL-INN", "A0125"},
        {"one field", 0, kLocalVersion, "BRD-B\n", "", strList, -2, kCrcUntouched, "LOCAL-INN", ""},
        {"two fields", 0, kLocalVersion, "BRD-B\n", "IMG$skip", strList, -2, kCrcUntouched,
         "LOCAL-INN", ""},
        {"two fields, forced", 1, kLocalVersion, "BRD-B\n", "IMG$skip", strList, 0, kCrcUntouched,
         "LOCAL-INN", ""},
        {"three fields", 0, kLocalVersion, "BRD-B\n", "IMG$skip$A0125", strList, 0, kCrcUntouched,
         "LOCAL-INN", "A0125"},
        {"more fields", 0, kLocalVersion, "BRD-B\n", "IMG$skip$A0125$99$junk$x", strList, 0, 99,
         "LOCAL-INN", "A0125"},
        {"CRC -1", 0, kLocalVersion, "BRD-B\n", "I$s$A0125$-1", strList, 0, 0xFFFFFFFFu,
         "LOCAL-INN", "A0125"},
        {"CRC 4294967295", 0, kLocalVersion, "BRD-B\n", "I$s$A0125$4294967295", strList, 0,
         4294967295u, "LOCAL-INN", "A0125"},
        {"CRC 4294967296", 0, kLocalVersion, "BRD-B\n", "I$s$A0125$4294967296", strList, 0, 0,
         "LOCAL-INN", "A0125"},
        {"CRC of 20 digits keeps 16", 0, kLocalVersion, "BRD-B\n", "I$s$A0125$12345678901234567890",
         strList, 0, 1015724736u, "LOCAL-INN", "A0125"},
        {"CRC with blanks, sign and junk", 0, kLocalVersion, "BRD-B\n", "I$s$A0125$  +42x", strList,
         0, 42, "LOCAL-INN", "A0125"},
        {"CRC without digits", 0, kLocalVersion, "BRD-B\n", "I$s$A0125$abc", strList, 0, 0,
         "LOCAL-INN", "A0125"},
        {"CRC empty", 0, kLocalVersion, "BRD-B\n", "I$s$A0125$", strList, 0, 0, "LOCAL-INN",
         "A0125"},
        {"no version file", 0, nullptr, "BRD-B\n", strNewer, strList, -2, kCrcUntouched,
         "prev-inner", "prev-pub"},
        {"no version file, forced", 1, nullptr, "BRD-B\n", strNewer, strList, -2, kCrcUntouched,
         "prev-inner", "prev-pub"},
        // Buffers filled to their last byte, without a terminator.
        {"head of 256 bytes", 0, kLocalVersion, "BRD-B\n", strFullHead, "99$BRD-B", 0,
         1111111111111111u % 4294967296u, "LOCAL-INN", "A0125"},
        {"public version cut to 128", 1, kLocalVersion, "BRD-B\n", "I$s$" + strLongPub + "$5",
         strList, 0, 5, "LOCAL-INN", strLongPub.substr(0, 128)},
        {"list of 1792 bytes, no match", 0, kLocalVersion, "BRD-B\n", strNewer, strFullList, -3,
         12345, "LOCAL-INN", "A0125"},
        {"list of 1792 bytes, last entry", 0, kLocalVersion, "ZZZZZZZZZZZZZZZZZZZ\n", strNewer,
         strFullList, 0, 12345, "LOCAL-INN", "A0125"},
    };
}

TEST(CheckUpdateValid, Table)
{
    // The returned vector lives until the loop ends, so the row references stay valid.
    for (const CheckRow &stRow : CheckRows()) {
        SCOPED_TRACE(stRow.pszName);
        // These must stop the test before the copies below, which would write past the buffers if
        // a row were too long.
        ASSERT_LE(stRow.strHead.size(), (size_t)UPDATE_HEAD_STR_LEN);
        ASSERT_LE(stRow.strList.size(), (size_t)UPDATE_COMPAT_LIST_LEN);
        // A new directory for each row, so that a row without a file does not find the one of the
        // row before.
        VerScratch stDir;
        stDir.WriteIf("program.version", stRow.pszVersionFile);
        stDir.WriteIf("board_type", stRow.pszBoardFile);
        // Exact-size buffers, so that a walk past either end is caught.
        std::vector<char> vHead(UPDATE_HEAD_STR_LEN, '\0');
        // The zero fill terminates every shorter text; a text of full length has no terminator at
        // all.
        std::vector<char> vList(UPDATE_COMPAT_LIST_LEN, '\0');
        // Copies the characters without a terminator, so a head of 256 bytes fits exactly.
        std::memcpy(vHead.data(), stRow.strHead.data(), stRow.strHead.size());
        std::memcpy(vList.data(), stRow.strList.data(), stRow.strList.size());
        // Recognisable old values: the rows without a version file expect them back unchanged.
        // Without the preset they would see what the previous row left.
        std::snprintf(g_szLocalInnerVersion, sizeof(g_szLocalInnerVersion), "prev-inner");
        std::snprintf(g_szImagePubVersion, sizeof(g_szImagePubVersion), "prev-pub");
        uint32_t ulCrc = kCrcUntouched;

        testing::internal::CaptureStdout();
        int iResult = UPDATE_CheckUpdateValidFrom(stDir.Src(), stRow.usForce, vHead.data(),
                                                  vList.data(), &ulCrc);
        // Ends the capture before the checks, since googletest reports failures on standard output
        // too. The text is dropped here; the tests below check the messages.
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(iResult, stRow.iResult);
        EXPECT_EQ(ulCrc, stRow.ulCrc);
        EXPECT_EQ(std::string(g_szLocalInnerVersion), stRow.strLocalInner);
        EXPECT_EQ(std::string(g_szImagePubVersion), stRow.strImagePub);
        // Without a version file the call returns before it splits the head, so the separators are
        // still there.
        if (stRow.pszVersionFile != nullptr) {
            // Split: no separator is left, and the head reads as field 0.
            EXPECT_EQ(std::memchr(vHead.data(), '$', vHead.size()), nullptr);
            // For an empty head find() returns npos, and substr() then gives the whole, empty
            // text.
            std::string strField0 = stRow.strHead.substr(0, stRow.strHead.find('$'));
            EXPECT_EQ(std::string(vHead.data(), strnlen(vHead.data(), vHead.size())), strField0);
        }
    }
}

// The image's A0120 is older than the installed A0122, so the force flag alone decides between 0
// and -2.
TEST(CheckUpdateValid, MessagesAndForce)
{
    VerScratch stDir;
    stDir.Write("program.version", kLocalVersion);
    stDir.Write("board_type", "BRD-B\n");
    for (uint16_t usForce : {0, 1}) {
        SCOPED_TRACE(usForce);
        // Set up anew in each pass, because the call replaces the separators in both buffers.
        char szHead[UPDATE_HEAD_STR_LEN] = "IMG-INN$skip$A0120$12345";
        char szList[UPDATE_COMPAT_LIST_LEN] = "BRD-A$BRD-B";
        uint32_t ulCrc = 0;
        // One log per pass: the unforced pass logs the version report, and the forced pass must
        // not find it.
        VerLogCapture stLog;
        testing::internal::CaptureStdout();
        int iResult = UPDATE_CheckUpdateValidFrom(stDir.Src(), usForce, szHead, szList, &ulCrc);
        std::string strOut = testing::internal::GetCapturedStdout();
        std::string strLog = stLog.Text();
        // The search text begins with the bracket that closes the log line's prefix, so the
        // message must start right after it.
        EXPECT_NE(strLog.find("]crcSum:12345, *puCrcNum:12345\n"), std::string::npos) << strLog;
        // BRD-A is compared and reported before BRD-B matches, which shows that the list is walked
        // in order.
        EXPECT_NE(strLog.find("]Get compatible board type: BRD-A, pszBoardType: BRD-B\n"),
                  std::string::npos);
        EXPECT_NE(strLog.find("]Board Compatible\n"), std::string::npos);
        // A single log message with line breaks inside it, so it is searched for as one text.
        const std::string strFive = "]BoardType:BRD-B, \nLocal InnerVersion: LOCAL-INN, \nImage "
                                    "InnerVersion: IMG-INN, \nLocal PubVersion: A0122, \nImage "
                                    "PubVersion: A0120\n";
        if (usForce == 1) {
            EXPECT_EQ(iResult, 0);
            EXPECT_EQ(strLog.find(strFive), std::string::npos);
            EXPECT_EQ(strOut, "");
        } else {
            EXPECT_EQ(iResult, -2);
            EXPECT_NE(strLog.find(strFive), std::string::npos) << strLog;
            EXPECT_NE(strOut.find("Local version bigger than or equal as update version, not need "
                                  "update!\n"),
                      std::string::npos)
                << strOut;
        }
    }
}

TEST(CheckUpdateValid, NoVersionFileLogsOnly)
{
    // Neither file is written. The board would then be "Unknown", which the list lacks, so -2
    // rather than -3 shows that the version file is read before the board is judged.
    VerScratch stDir;
    char szHead[UPDATE_HEAD_STR_LEN] = "IMG$s$A0125$1";
    char szList[UPDATE_COMPAT_LIST_LEN] = "BRD-B";
    uint32_t ulCrc = 0;
    VerLogCapture stLog;
    testing::internal::CaptureStdout();
    EXPECT_EQ(UPDATE_CheckUpdateValidFrom(stDir.Src(), 1, szHead, szList, &ulCrc), -2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open version file error\n");
    EXPECT_NE(stLog.Text().find("]get Currentversion failed!\n"), std::string::npos);
    EXPECT_STREQ(szHead, "IMG$s$A0125$1");
}

TEST(CheckBoardType, NotCompatibleMessage)
{
    char szList[UPDATE_COMPAT_LIST_LEN] = "A$B";
    testing::internal::CaptureStdout();
    // This function reports a mismatch as -1; the whole check reports it as -3.
    EXPECT_EQ(UPDATE_CheckBoardType(szList, "C"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Board type is not compatible.\n");
    // Split up to the last entry examined.
    EXPECT_STREQ(szList, "A");
    // Offset 2 skips the A and the terminator that took the separator's place.
    EXPECT_STREQ(szList + 2, "B");
}

} // namespace
