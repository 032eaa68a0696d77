// Command line: option record, argument-count windows, cuts, unrecognised
// words, the usage text and the parameter check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "update_cmdline.h"
#include "update_shared.h"
#include "update_types.h"
#include "found_testutil.h"

namespace {

// Drives the command-line functions with literal word lists and compares the option record, the
// collected unknown words and the printed text. Parse selects the board, builds an argument vector
// and bundles what the parser returns, and the ParseParam tests go through it. The usage, address
// and parameter tests call their functions directly and capture stdout. The shared state is
// g_pstBoardInfo, whose mask decides which parts and usage lines exist, so it has to point to a
// record before the parser or the usage text is used.
struct Parsed {
    int iRet;
    UPDATE_PARAM_S stParam;
    std::string strUnknown;
};

// Parses the words after the applet's name, as the driver does on board 7.
Parsed Parse(const std::vector<std::string> &vecWords)
{
    // Selecting the board on each call keeps the result independent of a record that another test
    // installed. EXPECT is used because the fatal ASSERT forms need a function that returns void.
    EXPECT_EQ(BOARD_Init(&g_pstBoardInfo), 0);
    // Takes the place of argv[0], so argc is one more than the number of words that a test passes.
    std::vector<std::string> vecAll = {"update"};
    vecAll.insert(vecAll.end(), vecWords.begin(), vecWords.end());
    TestArgv stArgs(std::move(vecAll));

    Parsed stOut;
    // Gives the record a known content, so the values seen later do not depend on stack garbage.
    std::memset(&stOut.stParam, 0, sizeof(stOut.stParam));
    // The parser receives no length for this buffer, so its size has to agree with the limit the
    // parser works with: at most 511 characters and the terminator. Zeroing makes it an empty
    // string if nothing is stored.
    char szUnknown[512];
    std::memset(szUnknown, 0, sizeof(szUnknown));
    stOut.iRet = UPDATE_ParseParam(stArgs.Argc(), stArgs.Argv(), &stOut.stParam, szUnknown);
    // Looks at the last byte before the buffer is read as a C string.
    EXPECT_EQ(szUnknown[511], '\0');
    stOut.strUnknown = szUnknown;
    return stOut;
}

std::string Words(const std::vector<std::string> &vecWords)
{
    std::string strAll;
    for (const std::string &strWord : vecWords) {
        // The brackets show word borders in a failure trace: the value "x y" appears as one [x y]
        // and not as two words.
        strAll += "[" + strWord + "]";
    }
    return strAll;
}

// Fields that a row of the table checks; -1 (or nullptr) leaves one unchecked.
struct ParseCase {
    std::vector<std::string> vecWords;
    int iRet;
    int iUpdateType;
    int iInfoType;
    int iTransType;
    int iForce;
    int iReboot;
    int iPathGiven;
    int iCheck;
    int iDebug;
    int iFix;
    int iFixValue;
    const char *pszRemote;
    const char *pszUser;
    const char *pszPassword;
    const char *pszLocalPath;
    const char *pszUrl;
    // Has no unchecked form: it is compared for every row, so it must be a string and never
    // nullptr. The same holds for iRet, where -1 is a real expected result.
    const char *pszUnknown;
};

// The value expected in the user and password fields as long as no option replaces it.
const char *const LOGIN = UPDATE_FTP_LOGIN;

TEST(ParseParam, CommandLinesToOptionRecords)
{
    // The type column is a mask with the bit numbers of g_apszUpdateFileNames. Bit 6 (0x40) is set
    // from the start, so "program" gives 0x40 | 0x02 = 0x42 and "all" gives 0x40 | 0xa3 = 0xe3.
    // Four part words in one row add up as 0x40 + 0x04 + 0x08 + 0x20 + 0x02 = 0x6e. The -loop row
    // ends at 0xa3, without bit 6.
    const ParseCase astCases[] = {
        // words                                   ret  type   info tr  frc rbt path chk dbg fix fv  remote       user    password  local     url     unknown
        {{"-tftp", "192.168.1.10", "all"},           0, 0xe3,  30,  0,  0,  1,  0,  0,  0,  0,  0, "192.168.1.10", LOGIN, LOGIN,    "",      "",     ""},
        {{"-ftp", "10.0.0.2", "program", "-u", "adm", "-p", "pw", "-f", "-w"},
                                                     0, 0x42,  30,  1,  1,  0,  0,  0,  0,  0,  0, "10.0.0.2",   "adm",  "pw",     "",       "",     ""},
        {{"-local", "/mnt/usb", "all", "-loop"},     0, 0xa3,  30,  3,  0,  1,  1,  0,  0,  0,  0, "",           LOGIN,  LOGIN,    "/mnt/usb", "",   ""},
        {{"-netpull", "http://127.0.0.1/p.bin", "uImage", "-c"},
                                                     0, 0x41,  30,  5,  0,  1,  0,  1,  0,  0,  0, "",           LOGIN,  LOGIN,    "",  "http://127.0.0.1/p.bin", ""},
        {{"-v"},                                     0, 0,     20,  0,  0,  1,  0,  0,  0,  0,  0, "",           LOGIN,  LOGIN,    "",       "",     ""},
        {{"-ver"},                                   0, 0,     20, -1, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-version"},                               0, 0,     20, -1, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-h"},                                     0, 0,     30, -1, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-help"},                                  0, 0,     30, -1, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-innerversion"},                          0, 0,      0, -1, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        // An information word clears the bits before it; later ones come back
        // without the hand-over bit.
        {{"-i", "all"},                              0, 0xa3,   0, -1, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"all", "-v"},                              0, 0,     20, -1, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        // Board 7 lacks tvconfig: the word adds nothing.
        {{"tvconfig", "-tftp", "1.2.3.4"},           0, 0x40,  30,  0, -1, -1, -1, -1, -1, -1, -1, "1.2.3.4",    nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-tftp", "1.2.3.4", "tvconfig.img", "u-boot", "config.img", "activex.img", "program.img"},
                                                     0, 0x6e,  30,  0, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-tftp", "1.2.3.4", "uboot", "u-boot.bin", "slaveuboot", "slavekernel", "slaveprogram"},
                                                     0, 0x744, 30,  0, -1, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-web", "1.2.3.4", "all"},                -1, 0xe3,  30,  0, -1, -1, -1, -1, -1, -1, -1, "",           nullptr, nullptr, nullptr,  nullptr, "-web 1.2.3.4 "},
        {{"-tftp", "1.2.3.4", "ALL", "-x", "all"},  -1, 0xe3,  30,  0, -1, -1, -1, -1, -1, -1, -1, "1.2.3.4",    nullptr, nullptr, nullptr,  nullptr, "ALL -x "},
        {{"-fix", "1"},                              0, 0x40,  30,  0,  0,  1,  0,  0,  0,  1,  1, "",           LOGIN,  LOGIN,    "",       "",     ""},
        {{"-fix", "0"},                              0, -1,    -1, -1, -1, -1, -1, -1, -1,  1,  0, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        // A value option as the last word takes no value; its other effects stay.
        {{"all", "-u"},                              0, 0xe3,  30,  0, -1, -1, -1, -1, -1, -1, -1, nullptr,      LOGIN,  nullptr,  nullptr,  nullptr, ""},
        {{"all", "-local"},                          0, 0xe3,  30,  3, -1,  1,  1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, "",       nullptr, ""},
        // A value is taken without being looked at.
        {{"-tftp", "1.2.3.4", "all", "-p", "-f"},    0, 0xe3,  30,  0,  0, -1, -1, -1, -1, -1, -1, nullptr,      nullptr, "-f",    nullptr,  nullptr, ""},
        {{"-tftp", "1.2.3.4", "all", "-password", "x y", "-username", "-w"},
                                                     0, 0xe3,  30,  0, -1,  1, -1, -1, -1, -1, -1, nullptr,      "-w",   "x y",    nullptr,  nullptr, ""},
        // Later options override earlier ones; -path and -local share the field.
        {{"-local", "/a", "all", "-path", "/b"},     0, 0xe3,  30,  3, -1, -1,  1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, "/b",     nullptr, ""},
        {{"-tftp", "1.2.3.4", "-P", "/srv", "all", "-ftp", "5.6.7.8"},
                                                     0, 0xe3,  30,  1, -1, -1,  1, -1, -1, -1, -1, "5.6.7.8",    nullptr, nullptr, "/srv",   nullptr, ""},
        {{"-tftp", "1.2.3.4", "all", "-d", "-check", "-force"},
                                                     0, 0xe3,  30,  0,  1, -1, -1,  1,  1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        // Reboot flag: the last of -reboot, -wait and -local decides.
        {{"-wait", "-local", "/d", "all"},           0, -1,    -1,  3, -1,  1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-local", "/d", "all", "-wait"},           0, -1,    -1,  3, -1,  0, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-local", "/d", "all", "-w", "-r"},        0, -1,    -1, -1, -1,  1, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
        {{"-tftp", "1.2.3.4", "all", "-reboot", "-wait"},
                                                     0, -1,    -1, -1, -1,  0, -1, -1, -1, -1, -1, nullptr,      nullptr, nullptr, nullptr,  nullptr, ""},
    };
    for (const ParseCase &c : astCases) {
        SCOPED_TRACE(Words(c.vecWords));
        Parsed p = Parse(c.vecWords);
        const UPDATE_PARAM_S &r = p.stParam;
        EXPECT_EQ(p.iRet, c.iRet);
        auto fnCheck = [](int iWant, int iGot, const char *pszField) {
            // The record fields are unsigned and arrive here widened to int, so no real value can
            // be mistaken for the -1 that skips a check.
            if (iWant >= 0) {
                EXPECT_EQ(iGot, iWant) << pszField;
            }
        };
        fnCheck(c.iUpdateType, r.usUpdateType, "usUpdateType");
        fnCheck(c.iInfoType, r.usInfoType, "usInfoType");
        fnCheck(c.iTransType, r.usTransType, "usTransType");
        fnCheck(c.iForce, r.usForceFlag, "usForceFlag");
        fnCheck(c.iReboot, r.usReboot, "usReboot");
        fnCheck(c.iPathGiven, r.usPathGiven, "usPathGiven");
        fnCheck(c.iCheck, r.usCheck, "usCheck");
        fnCheck(c.iDebug, r.usDebug, "usDebug");
        fnCheck(c.iFix, r.usFix, "usFix");
        fnCheck(c.iFixValue, r.usFixValue, "usFixValue");
        // A null pointer skips the field, while "" demands that it is empty; the two are not
        // interchangeable in the table.
        if (c.pszRemote) {
            EXPECT_STREQ(r.szRemote, c.pszRemote);
        }
        if (c.pszUser) {
            EXPECT_STREQ(r.szUser, c.pszUser);
        }
        if (c.pszPassword) {
            EXPECT_STREQ(r.szPassword, c.pszPassword);
        }
        if (c.pszLocalPath) {
            EXPECT_STREQ(r.szLocalPath, c.pszLocalPath);
        }
        if (c.pszUrl) {
            EXPECT_STREQ(r.szUrl, c.pszUrl);
        }
        EXPECT_EQ(p.strUnknown, c.pszUnknown);
    }
}

TEST(ParseParam, ArgumentCountWindowsOfTheProtocolWords)
{
    // Limits are inclusive and count argc, thus the program name too: "update -fix 1" is 3, the
    // one count accepted for -fix.
    struct Window {
        const char *pszWord;
        int iMin;
        int iMax; // -1: none
    };
    const Window astWindows[] = {
        {"-tftp", 4, 10}, {"-ftp", 4, 14}, {"-netpull", 4, 10},
        {"-fix", 3, 3},   {"-local", 3, -1}, {"-web", 3, -1},
    };
    for (const Window &w : astWindows) {
        // 2 lies just below the smallest minimum and 16 lies above the largest maximum of 14, so
        // both edges of every bounded window are crossed.
        for (int iArgc = 2; iArgc <= 16; ++iArgc) {
            SCOPED_TRACE(std::string(w.pszWord) + " argc " + std::to_string(iArgc));
            // Filler words that the parser knows and that take no value.
            std::vector<std::string> vecWords = {w.pszWord};
            while ((int)vecWords.size() + 1 < iArgc) {
                bool bFix = std::strcmp(w.pszWord, "-fix") == 0;
                // The second word is the value that the protocol option consumes; -fix gets a
                // number and the others an address. Repeating -f merely sets the same flag again,
                // so the count can grow without other effects.
                vecWords.push_back(vecWords.size() == 1 ? (bFix ? "1" : "1.2.3.4") : "-f");
            }
            Parsed p = Parse(vecWords);
            bool bInside = iArgc >= w.iMin && (w.iMax < 0 || iArgc <= w.iMax);
            if (!bInside) {
                // Refused before any word is read: the start values stand.
                EXPECT_EQ(p.iRet, -1);
                EXPECT_EQ(p.stParam.usUpdateType, 0);
                EXPECT_EQ(p.stParam.usInfoType, UPDATE_INFO_USAGE);
                EXPECT_EQ(p.stParam.usTransType, UPDATE_TRANS_TFTP);
                EXPECT_EQ(p.stParam.usReboot, 1);
                EXPECT_EQ(p.stParam.usForceFlag, 0);
                EXPECT_STREQ(p.stParam.szRemote, "");
                EXPECT_STREQ(p.stParam.szUser, LOGIN);
                EXPECT_STREQ(p.stParam.szPassword, LOGIN);
                EXPECT_EQ(p.strUnknown, "");
            } else if (std::strcmp(w.pszWord, "-web") != 0) {
                EXPECT_EQ(p.iRet, 0);
                // No part is named among the fillers; the mask is non-zero because of the bit the
                // parser sets at its start. In a refused call it stays 0, which tells the two
                // outcomes apart.
                EXPECT_NE(p.stParam.usUpdateType, 0);
            } else {
                // -web is read as an unrecognised word.
                EXPECT_EQ(p.iRet, -1);
                // rfind with position 0 can match only at the very beginning, so this is a prefix
                // test. The words after -web vary with argc and are not compared.
                EXPECT_EQ(p.strUnknown.rfind("-web ", 0), 0u);
            }
        }
    }
    // A protocol word later on the line has no window.
    EXPECT_EQ(Parse({"all", "-tftp", "1.2.3.4"}).iRet, 0);
}

TEST(ParseParam, LongValuesAreCutToTheirFields)
{
    const std::string str40(40, 'a');
    const std::string str600(600, 'b');
    const std::string str300(300, 'c');
    Parsed p = Parse({"-tftp", str40, "all", "-u", str40, "-p", str40});
    EXPECT_EQ(p.iRet, 0);
    // The field has 32 bytes: 31 characters are kept and the last byte stays for the terminator.
    // Converting to std::string stops at that terminator, so a value that ran on into the next
    // field would fail.
    EXPECT_EQ(std::string(p.stParam.szRemote), str40.substr(0, 31));
    EXPECT_EQ(std::string(p.stParam.szUser), str40.substr(0, 31));
    EXPECT_EQ(std::string(p.stParam.szPassword), str40.substr(0, 31));

    p = Parse({"-local", str600, "all"});
    // The path field keeps 511 characters and the URL field below 255, again one less than a power
    // of two for the terminator.
    EXPECT_EQ(std::string(p.stParam.szLocalPath), str600.substr(0, 511));
    p = Parse({"-netpull", str300, "all", "-w"});
    EXPECT_EQ(std::string(p.stParam.szUrl), str300.substr(0, 255));

    // A shorter value after a longer one leaves nothing of the first behind.
    p = Parse({"-tftp", str40, "all", "-tftp", "1.2.3.4"});
    EXPECT_STREQ(p.stParam.szRemote, "1.2.3.4");
    // The last byte of the field must still be a terminator after the second write.
    EXPECT_EQ(p.stParam.szRemote[31], '\0');
}

TEST(ParseParam, UnrecognisedWordsAreKeptWhileTheyFitWhole)
{
    // Five words of 100 characters take 505 bytes with their blanks; a sixth
    // of 100 no longer fits, nor one of 6 (512 bytes: no room left for the
    // terminator of the 512-byte buffer); a later one of 5 (511) still does.
    std::vector<std::string> vecWords;
    std::string strWant;
    for (char c = 'a'; c <= 'e'; ++c) {
        vecWords.push_back(std::string(100, c));
        strWant += vecWords.back() + " ";
    }
    vecWords.push_back(std::string(100, 'f'));
    vecWords.push_back("gggggg");
    vecWords.push_back("hhhhh");
    strWant += "hhhhh ";
    vecWords.push_back("i");
    Parsed p = Parse(vecWords);
    EXPECT_EQ(p.iRet, -1);
    EXPECT_EQ(p.strUnknown, strWant);
    EXPECT_EQ(p.strUnknown.size(), 511u);

    // A word that is never appended still makes the result -1.
    p = Parse({"-tftp", "1.2.3.4", "all", std::string(600, 'z')});
    EXPECT_EQ(p.iRet, -1);
    EXPECT_EQ(p.strUnknown, "");
}

// Builds the complete expected output, compared byte for byte, so blanks and the two similar Usage
// lines count. The flag switches the three slave lines together; a board with just some of them
// needs substring checks instead.
std::string UsageText(bool bSlaves)
{
    std::string s = "Update v2.01\n"
                    "update software of device.\n\n"
                    "Usage: update PROTOCOL [remote ip/local path] FILE [OPTION]\n\n"
                    "Usage: update PROTOCOL [remote ip/local path/url] FILE [OPTION]\n\n"
                    "PROTOCOL:\n"
                    "        -tftp           load remote file with tftp protocol\n"
                    "        -ftp            load remote file with  ftp protocol\n"
                    "        -local          load file from local path\n"
                    "        -netpull        load file from cloud\n"
                    "FILE:\n"
                    "        all             update uImage, program and webctrl of device\n"
                    "        uImage          update uImage  of device\n"
                    "        program         update program of device\n"
                    "        config          update config of device\n"
                    "        u-boot          update u-boot  of device\n"
                    "        activex         update activex and logo of device\n";
    if (bSlaves) {
        s += "        slaveuboot      update slave uboot of device\n"
             "        slavekernel     update slave kernel of device\n"
             "        slaveprogram    update slave program of device\n";
    }
    s += "OPTION:\n"
         "        -username ftp username to be used\n"
         "        -password ftp password to be used\n"
         "        -reboot   reboot  device after update\n"
         "        -wait     not reboot device after update\n"
         "        -force    force update and ignore version\n"
         "        -path     path of files in tftp or ftp server\n"
         "        -help     print help\n";
    return s;
}

TEST(Usage, TextOnBoardSevenWithTheSlaveLines)
{
    ASSERT_EQ(BOARD_Init(&g_pstBoardInfo), 0);
    testing::internal::CaptureStdout();
    UPDATE_Usage();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), UsageText(true));
}

TEST(Usage, SlaveLinesFollowTheBoardMask)
{
    // A copy, so that changing the mask below does not alter the global record that other tests
    // compare.
    BOARD_INFO_S stBoard = g_astBoardInfo[0]; // mask 0xff: no slave parts
    // The global pointer is about to refer to a local variable and would dangle after the test.
    // The checks in between are EXPECTs, which do not leave the function, so the restoring line at
    // the end is reached after a failed comparison too.
    BOARD_INFO_S *pstSaved = g_pstBoardInfo;
    g_pstBoardInfo = &stBoard;
    testing::internal::CaptureStdout();
    UPDATE_Usage();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), UsageText(false));

    // 0x200 is bit 9, the slave kernel alone, which shows that each slave line depends on its own
    // bit and not on the group.
    stBoard.ulSupportMask = 0x200;
    testing::internal::CaptureStdout();
    UPDATE_Usage();
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find("        slavekernel     update slave kernel of device\n"), std::string::npos);
    EXPECT_EQ(strOut.find("slaveuboot"), std::string::npos);
    EXPECT_EQ(strOut.find("slaveprogram"), std::string::npos);
    g_pstBoardInfo = pstSaved;
}

struct IpCase {
    const char *pszAddr;
    int iRet;
    // The exact text expected on stdout; an empty string means that the address is refused or
    // accepted silently.
    const char *pszOut;
};

TEST(CheckIpAddr, DottedQuadsOnly)
{
    // In these rows error(j) belongs to a group closed by a dot with no digit or more than three,
    // as in "1..2.3" or "1234.1.2.3". error(i) belongs to a wrong number of groups or a bad last
    // one, as in "1.2.3" or "1.2.3.4444". A character other than a digit or dot gives -1 with no
    // message.
    const IpCase astCases[] = {
        {"192.168.1.10", 0, ""},
        {"1.2.3.4", 0, ""},
        {"999.999.999.999", 0, ""}, // no range test
        {"0.0.0.0", 0, ""},
        {"1.2.3", -1, "ip address  error(i)\n"},
        {"1..2.3", -1, "ip address  error(j)\n"},
        {".1.2.3", -1, "ip address  error(j)\n"},
        {"1234.1.2.3", -1, "ip address  error(j)\n"},
        {"1.2.3.4.5", -1, "ip address  error(i)\n"},
        {"1.2.3.4444", -1, "ip address  error(i)\n"},
        {"1.2.3.", -1, "ip address  error(i)\n"},
        {"", -1, "ip address  error(i)\n"},
        {"1.2.3.4a", -1, ""},
        {"1.2.3.4 ", -1, ""},
        {"a.b.c.d", -1, ""},
        {"1.2.3.4;reboot", -1, ""},
    };
    for (const IpCase &c : astCases) {
        testing::internal::CaptureStdout();
        int iRet = UPDATE_CheckIpAddr(c.pszAddr);
        // The capture ends before the comparisons, so the report of a failed check is not
        // swallowed by it.
        std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(iRet, c.iRet) << c.pszAddr;
        EXPECT_EQ(strOut, c.pszOut) << c.pszAddr;
    }
}

TEST(CheckParam, SourceMustBeUsable)
{
    // The usage text compared below depends on the board: record 7 has the slave bits 0x700 in its
    // mask, which matches UsageText(true).
    ASSERT_EQ(BOARD_Init(&g_pstBoardInfo), 0);
    UPDATE_PARAM_S stParam;
    std::memset(&stParam, 0, sizeof(stParam));

    for (uint16_t usTrans : {UPDATE_TRANS_LOCAL, UPDATE_TRANS_URL}) {
        stParam.usTransType = usTrans;
        // A bad address on purpose: with a local path or a URL as the source the remote field must
        // not be looked at, so the call succeeds and prints nothing.
        std::strcpy(stParam.szRemote, "not an address");
        testing::internal::CaptureStdout();
        EXPECT_EQ(UPDATE_CheckParam(&stParam), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    for (uint16_t usTrans : {UPDATE_TRANS_TFTP, UPDATE_TRANS_FTP}) {
        stParam.usTransType = usTrans;
        // The record is reused from the loop above and still holds its text there, so the empty
        // address has to be set again for each protocol.
        stParam.szRemote[0] = '\0';
        testing::internal::CaptureStdout();
        EXPECT_EQ(UPDATE_CheckParam(&stParam), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), UsageText(true));

        // An address that is present but malformed takes another path than an empty one: instead
        // of the usage text, the message of the address check comes first, followed by a line that
        // quotes the address.
        std::strcpy(stParam.szRemote, "1.2.3");
        testing::internal::CaptureStdout();
        EXPECT_EQ(UPDATE_CheckParam(&stParam), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ip address  error(i)\ninvalid remote address: 1.2.3\n");

        std::strcpy(stParam.szRemote, "127.0.0.1");
        EXPECT_EQ(UPDATE_CheckParam(&stParam), 0);
    }
}

TEST(UpdateFileNames, IndexedByBitNumber)
{
    // Position i belongs to mask bit 1 << i: "Program.bin" at 1 is the 0x02 in the mask 0x42, and
    // "SlaveKernel.bin" at 9 is 0x200. Reordering the names would pair a selected part with
    // another file.
    const char *const apszWant[12] = {
        "uImage.bin", "Program.bin", "Uboot.bin",      "Config.bin",      "Bootlog.bin",      "Activex.bin",
        "Update.bin", "Oem.bin",     "SlaveUboot.bin", "SlaveKernel.bin", "SlaveProgram.bin", "TvConfig.bin",
    };
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(g_apszUpdateFileNames[i], apszWant[i]) << "bit " << i;
    }
}

} // namespace
