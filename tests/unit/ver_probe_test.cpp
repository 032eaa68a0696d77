// Version file reader, build-date suffix and the device probes, on fixture files.
#include <gtest/gtest.h>

#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "update_probe.h"
#include "ver_fixture.h"

namespace {

// The preset texts are sentinels. A buffer that still holds its "pre-" text after a call was left
// alone by the reader, which is how the tests tell a missing key from an empty value. The sizes
// are part of the check: date holds ten characters and time eight, plus the terminator.
struct VersionBufs {
    char szPub[128] = "pre-pub";
    char szNew[128] = "pre-new";
    char szInner[128] = "pre-inn";
    char szDate[11] = "pre-date";
    char szTime[9] = "pre-tim";
};

// File content and the five texts expected afterwards. An expected text starting with "pre-" means
// the key had no effect and the sentinel from VersionBufs must survive.
struct VersionRow {
    const char *pszName;
    std::string strFile;
    std::string strPub, strNew, strInner, strDate, strTime;
};

TEST(VersionFile, Entries)
{
    // With the four characters of "PUB:", the first piece of 127 has room for 123 of these 150.
    // The other 27 arrive as a piece without a key and change nothing.
    const std::string strLong(150, 'v');
    // Keys are case-sensitive and must open the line, and a key with only blanks after it leaves
    // its buffer alone. In the row with cut build words, the "-03" left over from the date is
    // skipped and does not turn up as the time.
    const VersionRow aRows[] = {
        {"all keys", "PUB:B0116P05\nNEW:B0116P06\nINN:KXDBV512R007B04\nBUILD:2019-5-7 12:34:56\n",
         "B0116P05", "B0116P06", "KXDBV512R007B04", "2019-5-7", "12:34:56"},
        {"blanks before the word, text after it", "PUB:   B0116  rest\nINN:  I1\tx\n", "B0116",
         "pre-new", "I1", "pre-date", "pre-tim"},
        {"last occurrence wins", "PUB:first\nPUB:second\n", "second", "pre-new", "pre-inn",
         "pre-date", "pre-tim"},
        {"key not at the line start", " PUB:x\nxINN:y\npub:z\n", "pre-pub", "pre-new", "pre-inn",
         "pre-date", "pre-tim"},
        {"key without a word", "PUB:\nNEW:   \nINN:I2\n", "pre-pub", "pre-new", "I2", "pre-date",
         "pre-tim"},
        {"build date only", "BUILD:2020-01-02\n", "pre-pub", "pre-new", "pre-inn", "2020-01-02",
         "pre-tim"},
        {"build words cut", "BUILD:2020-01-02-03 12:34:56.789\n", "pre-pub", "pre-new", "pre-inn",
         "2020-01-02", "12:34:56"},
        {"CRLF lines", "PUB:B0116\r\nINN:I3\r\n", "B0116", "pre-new", "I3", "pre-date", "pre-tim"},
        {"no line end at the end", "INN:I4", "pre-pub", "pre-new", "I4", "pre-date", "pre-tim"},
        // A line is read in pieces of 127 characters: the version word keeps
        // 123 of them, and a later piece counts as a line of its own.
        {"long version word", "PUB:" + strLong + "\n", std::string(123, 'v'), "pre-new",
         "pre-inn", "pre-date", "pre-tim"},
        {"key in a later piece", std::string(127, 'x') + "INN:I5\n", "pre-pub", "pre-new", "I5",
         "pre-date", "pre-tim"},
        {"empty file", "", "pre-pub", "pre-new", "pre-inn", "pre-date", "pre-tim"},
    };
    for (const VersionRow &stRow : aRows) {
        SCOPED_TRACE(stRow.pszName);
        // A new directory per row keeps a program.version from an earlier row out of the next one.
        VerScratch stDir;
        stDir.Write("program.version", stRow.strFile);
        VersionBufs st;
        // The result is 0 in every row, even for the empty file: it tells that a file was opened,
        // not that a key was found.
        EXPECT_EQ(UPDATE_ReadVersionFileFrom(stDir.Src(), st.szPub, st.szNew, st.szInner, st.szDate,
                                             st.szTime),
                  0);
        EXPECT_EQ(std::string(st.szPub), stRow.strPub);
        EXPECT_EQ(std::string(st.szNew), stRow.strNew);
        EXPECT_EQ(std::string(st.szInner), stRow.strInner);
        EXPECT_EQ(std::string(st.szDate), stRow.strDate);
        EXPECT_EQ(std::string(st.szTime), stRow.strTime);
    }
}

// Both halves share one directory and one set of buffers, so the second call also has to replace
// the "root" left by the first.
TEST(VersionFile, FallbackOnlyWhenMissing)
{
    VerScratch stDir;
    stDir.Write("root.version", "PUB:root\n");
    VersionBufs st;
    EXPECT_EQ(UPDATE_ReadVersionFileFrom(stDir.Src(), st.szPub, st.szNew, st.szInner, st.szDate,
                                         st.szTime),
              0);
    EXPECT_STREQ(st.szPub, "root");

    // root.version stays in place here, so reading "program" shows that program.version takes
    // precedence when both exist.
    stDir.Write("program.version", "PUB:program\n");
    EXPECT_EQ(UPDATE_ReadVersionFileFrom(stDir.Src(), st.szPub, st.szNew, st.szInner, st.szDate,
                                         st.szTime),
              0);
    EXPECT_STREQ(st.szPub, "program");
}

// -1 with "Unknown" in the three versions, date and time untouched.
void ExpectUnreadable(const VerScratch &stDir)
{
    VersionBufs st;
    // Capturing has to start before the call, because the reader reports the failure on stdout as
    // well as through its result.
    testing::internal::CaptureStdout();
    EXPECT_EQ(UPDATE_ReadVersionFileFrom(stDir.Src(), st.szPub, st.szNew, st.szInner, st.szDate,
                                         st.szTime),
              -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open version file error\n");
    EXPECT_STREQ(st.szPub, "Unknown");
    EXPECT_STREQ(st.szNew, "Unknown");
    EXPECT_STREQ(st.szInner, "Unknown");
    EXPECT_STREQ(st.szDate, "pre-date");
    EXPECT_STREQ(st.szTime, "pre-tim");
}

TEST(VersionFile, ExistingButUnopenableDoesNotFallBack)
{
    // A socket exists but cannot be opened, whoever runs the test.
    VerScratch stDir;
    // A readable fallback is put there on purpose. If the reader turned to it after the failed
    // open, the result would be 0 and the version "root" instead of -1 and "Unknown".
    stDir.Write("root.version", "PUB:root\n");
    int iSock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(iSock, 0);
    sockaddr_un stAddr{};
    stAddr.sun_family = AF_UNIX;
    std::string strPath = stDir.Path("program.version");
    // sun_path must also hold the terminator, so a path of exactly its size is already too long.
    // The length depends on where the scratch directory lies, hence a skip instead of a failure.
    // The socket is closed first because GTEST_SKIP returns from the test.
    if (strPath.size() >= sizeof(stAddr.sun_path)) {
        close(iSock);
        GTEST_SKIP() << "socket path too long: " << strPath;
    }
    std::snprintf(stAddr.sun_path, sizeof(stAddr.sun_path), "%s", strPath.c_str());
    // It is bind that creates the entry in the file system; until then program.version does not
    // exist and the test would exercise the fallback instead.
    ASSERT_EQ(bind(iSock, (sockaddr *)&stAddr, sizeof(stAddr)), 0);

    ExpectUnreadable(stDir);
    close(iSock);
}

TEST(VersionFile, NoneAtAll)
{
    VerScratch stDir;
    // The capture has to exist before the reader runs. The same failure is reported twice, on
    // stdout and in the log, and ExpectUnreadable checks only the first.
    VerLogCapture stLog;
    ExpectUnreadable(stDir);
    std::string strLog = stLog.Text();
    // The search starts at the closing bracket of the log line's prefix, so the test does not
    // depend on what the prefix contains.
    EXPECT_NE(strLog.find("]open version file error"), std::string::npos) << strLog;
}

// The suffix is a dot, the last two digits of the year, then month and day with two digits each.
// Parsing stops at the first part that does not fit, and the parts not reached count as 0:
// "2019-x-5" gives ".190000", without the 5.
TEST(BuildDate, Suffix)
{
    const struct {
        const char *pszDate;
        const char *pszSuffix;
    } aRows[] = {
        {"2019-5-7", ".190507"},  {"2019-05-07", ".190507"}, {"2019-12-31", ".191231"},
        {"2000-1-1", ".000101"},  {"", ".000000"},           {"garbage", ".000000"},
        {"2019", ".190000"},      {"2019-7", ".190700"},     {"2019-x-5", ".190000"},
        {"2019-300-1", ".194401"}, {"2019-1-256", ".190100"}, {"-2019-1-1", ".-190101"},
        {"2019/05/07", ".190000"},
    };
    // Month and day wrap at 256: 300 becomes 44 in ".194401" and 256 becomes 00 in ".190100". A
    // negative year keeps its sign, so ".-190101" is the longest suffix here, eight characters
    // plus the terminator.
    for (const auto &stRow : aRows) {
        SCOPED_TRACE(stRow.pszDate);
        // The filler would show up behind a suffix that was written without its terminator.
        char szSuffix[10] = "xxxxxxxxx";
        char szVersion[128] = "B0116P06";
        UPDATE_AppendBuildDate(stRow.pszDate, szSuffix, szVersion);
        EXPECT_STREQ(szSuffix, stRow.pszSuffix);
        EXPECT_EQ(std::string(szVersion), std::string("B0116P06") + stRow.pszSuffix);
    }
}

TEST(BuildDate, AppendIsBoundedTo127)
{
    char szSuffix[10];
    char szVersion[128];
    // 124 characters leave room for three more before the terminator in a buffer of 128, so only
    // ".19" of ".190507" is appended. The separate suffix buffer still gets the whole text.
    std::string strVer(124, 'v');
    std::snprintf(szVersion, sizeof(szVersion), "%s", strVer.c_str());
    UPDATE_AppendBuildDate("2019-5-7", szSuffix, szVersion);
    EXPECT_EQ(std::string(szVersion), strVer + ".19");
    EXPECT_STREQ(szSuffix, ".190507");
}

// An empty line is a valid answer with result 0 and an empty text, while no output at all is a
// failure that puts "Unknown" in the buffer.
TEST(Probe, FirstLineOfCommand)
{
    const struct {
        const char *pszName;
        const char *pszText; // nullptr: no file
        int iResult;
        std::string strOut;
    } aRows[] = {
        {"board type", "QTM-K540-H24@48-C\n", 0, "QTM-K540-H24@48-C"},
        {"first line only", "first\nsecond\n", 0, "first"},
        {"empty line", "\n", 0, ""},
        // Without a line end the value keeps its last character.
        {"no line end", "ABC", 0, "ABC"},
        {"long line cut to 127", nullptr, 0, std::string(127, 'L')},
        {"no output", "", -1, "Unknown"},
        {"no file", nullptr, -1, "Unknown"},
    };
    for (const auto &stRow : aRows) {
        SCOPED_TRACE(stRow.pszName);
        VerScratch stDir;
        if (stRow.pszText != nullptr) {
            stDir.Write("board_type", stRow.pszText);
        } else if (stRow.iResult == 0) {
            // A null text combined with an expected 0 marks the long-line row, whose text is built
            // here. A null text with -1 writes nothing, so the file is absent.
            stDir.Write("board_type", std::string(300, 'L') + "\n");
        }
        char szOut[128] = "pre";
        EXPECT_EQ(UPDATE_ReadCmdLine(stDir.Src()->pszBoardTypeCmd, szOut), stRow.iResult);
        EXPECT_EQ(std::string(szOut), stRow.strOut);
    }
}

TEST(Probe, KernelCommandLineWord)
{
    // Long enough to push the word past the first 255 characters wherever it is used.
    const std::string strPad(600, 'p');
    const struct {
        const char *pszName;
        std::string strCmdline;
        const char *pszWord;
        int iResult;
    } aRows[] = {
        {"yaffs2", "console=ttyS0 rootfstype=yaffs2 root=/dev/mtdblock5\n", "yaffs2", 0},
        {"jffs2 absent", "console=ttyS0 rootfstype=yaffs2\n", "jffs2", -1},
        {"inside a longer word", "root=/dev/x rootfstype=squashfsx\n", "squashfs", 0},
        // The whole line counts, not only its first 255 characters.
        {"beyond 255 characters", "mtdparts=" + strPad + " rootfstype=squashfs\n", "squashfs", 0},
        {"last characters of a long line", strPad + "jffs2", "jffs2", 0},
        {"empty", "", "yaffs2", -1},
        {"only on a second line", "console=ttyS0\nyaffs2\n", "yaffs2", -1},
    };
    for (const auto &stRow : aRows) {
        SCOPED_TRACE(stRow.pszName);
        VerScratch stDir;
        stDir.Write("cmdline", stRow.strCmdline);
        // 0 means found and -1 not found. The match is a plain substring search in the first line,
        // so "squashfsx" counts as "squashfs" and a word on the second line does not count.
        EXPECT_EQ(UPDATE_CmdlineHasWord(stDir.Src()->pszCmdlineCmd, stRow.pszWord), stRow.iResult);
    }
    // Nothing is written to this directory: a missing command line gives the same -1 as an absent
    // word.
    VerScratch stDir;
    EXPECT_EQ(UPDATE_CmdlineHasWord(stDir.Src()->pszCmdlineCmd, "yaffs2"), -1);
}

// The device and mount point are matched as text, so "/var/runtimes" also counts as mounted. In
// the boundary row, 40 fillers and a blank leave eight characters in the first piece, "ubi1_0 /",
// and the rest falls into the next. With 49 fillers the whole entry starts the second piece and is
// found.
TEST(Probe, UbiRuntime)
{
    const struct {
        const char *pszName;
        std::string strMounts;
        int iResult;
    } aRows[] = {
        {"mounted", "rootfs / rootfs rw 0 0\nubi1_0 /var/runtime ubifs rw,relatime 0 0\n", 0},
        {"other volume", "ubi0_0 /var/runtime ubifs rw 0 0\n", -1},
        {"other mount point", "ubi1_0 /var/runtimes ubifs rw 0 0\n", 0},
        {"not mounted", "/dev/mtdblock3 /var/runtime jffs2 rw 0 0\n", -1},
        // Pieces of 49 characters: text across a piece boundary is not seen.
        {"across a piece boundary", std::string(40, 'x') + " ubi1_0 /var/runtime ubifs\n", -1},
        {"within the second piece", std::string(49, 'x') + "ubi1_0 /var/runtime ubifs\n", 0},
        {"empty", "", -1},
    };
    for (const auto &stRow : aRows) {
        SCOPED_TRACE(stRow.pszName);
        VerScratch stDir;
        stDir.Write("mounts", stRow.strMounts);
        EXPECT_EQ(UPDATE_IsUbiRuntimeFrom(stDir.Src()->pszMounts), stRow.iResult);
    }
}

// The result is the same as for a runtime that is not mounted; only the message on stdout tells
// the two apart.
TEST(Probe, UbiRuntimeWithoutMounts)
{
    VerScratch stDir;
    testing::internal::CaptureStdout();
    EXPECT_EQ(UPDATE_IsUbiRuntimeFrom(stDir.Src()->pszMounts), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "fopen " + stDir.Path("mounts") + " is error \r\n");
}

// Mode 20 prints the full list, 0 only the inner version and 30 nothing. The build-date suffix
// goes on the new version alone, and without a BUILD line it becomes ".000000". The two blanks
// after "Build date:" are then the separators around an empty date and an empty time.
TEST(ShowVersion, Display)
{
    const struct {
        const char *pszName;
        const char *pszVersion; // nullptr: no version file
        const char *pszBoard;   // nullptr: no board file
        uint32_t ulMode;
        std::string strOut;
    } aRows[] = {
        {"everything", "PUB:B0116P05\nNEW:B0116P06\nINN:KX1\nBUILD:2019-5-7 12:34:56\n", "BRD\n", 20,
         "Current version: B0116P05\nNew Pub version: B0116P06.190507\nInerversion: KX1\n"
         "Board type: BRD\nUboot version: Unknown\nBuild date: 2019-5-7 12:34:56\n"},
        {"inner only", "PUB:B0116P05\nINN:KX1\n", "BRD\n", 0, "Inerversion: KX1\n"},
        {"no NEW and no BUILD", "PUB:B0116P05\nINN:KX1\n", nullptr, 20,
         "Current version: B0116P05\nNew Pub version: Unknown.000000\nInerversion: KX1\n"
         "Board type: Unknown\nUboot version: Unknown\nBuild date:  \n"},
        {"no version file", nullptr, "BRD\n", 20,
         "open version file error\nCurrent version: Unknown\nNew Pub version: Unknown.000000\n"
         "Inerversion: Unknown\nBoard type: BRD\nUboot version: Unknown\nBuild date:  \n"},
        {"other mode", "INN:KX1\n", nullptr, 30, ""},
    };
    for (const auto &stRow : aRows) {
        SCOPED_TRACE(stRow.pszName);
        VerScratch stDir;
        // Writing root.version and no program.version sends these rows through the reader's
        // fallback.
        stDir.WriteIf("root.version", stRow.pszVersion);
        stDir.WriteIf("board_type", stRow.pszBoard);
        testing::internal::CaptureStdout();
        UPDATE_ShowVersionFrom(stDir.Src(), stRow.ulMode);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), stRow.strOut);
    }
}

// The probes on the device's own files, where the rig says what they hold:
// UPDATE_TEST_BOARD_TYPE, UPDATE_TEST_UBOOT_REV, UPDATE_TEST_ROOT_FS (yaffs2,
// jffs2, squashfs or none) and UPDATE_TEST_UBI_RUNTIME (0 or -1).
TEST(ProbeRig, DeviceFiles)
{
    // This variable decides whether the test runs at all; the other three are optional, and each
    // unset one skips just its own checks.
    const char *pszBoard = std::getenv("UPDATE_TEST_BOARD_TYPE");
    if (pszBoard == nullptr) {
        GTEST_SKIP() << "not on the rig";
    }
    char szOut[128];
    EXPECT_EQ(UPDATE_GetBoardType(szOut), 0);
    EXPECT_STREQ(szOut, pszBoard);
    if (const char *pszRev = std::getenv("UPDATE_TEST_UBOOT_REV")) {
        EXPECT_EQ(UPDATE_GetUbootRev(szOut), 0);
        EXPECT_STREQ(szOut, pszRev);
    }
    if (const char *pszFs = std::getenv("UPDATE_TEST_ROOT_FS")) {
        // At most one of the three probes may answer 0. With "none", or any other name, all three
        // must answer -1.
        std::string strFs = pszFs;
        EXPECT_EQ(UPDATE_IsYaffs2Fs(), strFs == "yaffs2" ? 0 : -1);
        EXPECT_EQ(UPDATE_IsJffs2Fs(), strFs == "jffs2" ? 0 : -1);
        EXPECT_EQ(UPDATE_IsSquashFs(), strFs == "squashfs" ? 0 : -1);
    }
    if (const char *pszUbi = std::getenv("UPDATE_TEST_UBI_RUNTIME")) {
        // atoi gives 0 for text that is not a number, which here would mean that a mounted runtime
        // is expected.
        EXPECT_EQ(UPDATE_IsUbiRuntime(), std::atoi(pszUbi));
    }
}

} // namespace
