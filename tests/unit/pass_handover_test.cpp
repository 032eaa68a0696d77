// The pieces of the hand-over to a package's own updater: package directory,
// parameter texts, the launch command, the relocation test and the hard link.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "found_testutil.h"
#include "update_handover.h"
#include "update_pass.h"
#include "update_shared.h"
#include "update_log.h"
#include "update_types.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// shows that the file exists.
std::string ReadFile(const std::string &strPath)
{
    std::ifstream stIn(strPath);
    return std::string(std::istreambuf_iterator<char>(stIn), {});
}

// Existing content is replaced. The temporary stream is closed at the end of the statement, so the
// text is in the file when the function returns.
void WriteFile(const std::string &strPath, const std::string &strText)
{
    std::ofstream(strPath) << strText;
}

// 1 when the path lies on tmpfs or ramfs, 0 on another file system, -1 when
// it cannot be examined.
int MemoryFs(const std::string &strPath)
{
    struct statfs stFs;
    if (statfs(strPath.c_str(), &stFs) != 0) {
        return -1;
    }
    // The type of f_type differs between platforms and may be signed. The cast to 32 bits lets
    // 0x858458f6, whose top bit is set, compare equal in either case. The first number is tmpfs,
    // the second ramfs.
    const uint32_t ulType = (uint32_t)stFs.f_type;
    return (ulType == 0x01021994U || ulType == 0x858458f6U) ? 1 : 0;
}

// A fresh directory of this test under the given parent.
std::string MakeDir(const std::string &strParent)
{
    // mkdtemp overwrites the six X in place with a unique ending, so it needs a writable string
    // and the same string then holds the path. An empty result means failure, which the callers
    // check before they build paths from it.
    std::string strTemplate = strParent + "/passXXXXXX";
    if (mkdtemp(strTemplate.data()) == nullptr) {
        return "";
    }
    return strTemplate;
}

// ---- package directory ----

struct BinDirCase {
    const char *pszPath;
    // Size of the output buffer as told to the function, with the terminator counted.
    uint32_t ulSize;
    int iRet;
    const char *pszDir;    // on success
    const char *pszOutput; // standard output
};

TEST(PassBinDir, Table)
{
    // The size cases follow from the terminator: "/abcd/" has 6 characters and needs 7 bytes, so
    // size 7 succeeds and size 6 is refused with a maximum of 5. A bare file name gives ".", which
    // needs 2 bytes. For sizes 1 and 0 the refusal prints nothing.
    const BinDirCase astCases[] = {
        {"/tmp/Program.bin", 512, 0, "/tmp/", ""},
        {"Program.bin", 512, 0, ".", ""},
        {"/mnt/usb/Program.bin", 512, 0, "/mnt/usb/", ""},
        // The directory ends before the first occurrence of the name.
        {"/a/Program.bin/b/Program.bin", 512, 0, "/a/", ""},
        {"/mnt/Program.bin.d/x", 512, 0, "/mnt/", ""},
        {"/mnt/usb/pkg.bin", 512, -1, nullptr,
         "update invalid bin file /mnt/usb/pkg.bin (no Program.bin).\n"},
        {"/abcd/Program.bin", 7, 0, "/abcd/", ""},
        {"/abcd/Program.bin", 6, -1, nullptr,
         "update invalid bin file /abcd/Program.bin (unexpected size 6, max 5).\n"},
        {"Program.bin", 2, 0, ".", ""},
        {"Program.bin", 1, -1, nullptr, ""},
        {"/tmp/Program.bin", 0, -1, nullptr, ""},
    };
    for (const BinDirCase &stCase : astCases) {
        SCOPED_TRACE(std::string(stCase.pszPath) + " size " + std::to_string(stCase.ulSize));
        char szDir[600];
        // The filler makes a missing terminator visible as trailing x characters, and the zero in
        // the last byte keeps the string comparison inside the array.
        std::memset(szDir, 'x', sizeof(szDir));
        szDir[sizeof(szDir) - 1] = '\0';
        CaptureStdout();
        const int iRet = UPDATE_GetBinDir(stCase.pszPath, szDir, stCase.ulSize);
        EXPECT_EQ(GetCapturedStdout(), stCase.pszOutput);
        ASSERT_EQ(iRet, stCase.iRet);
        // After a refusal the content of the buffer is left open; only the result and the output
        // are fixed.
        if (iRet == 0) {
            EXPECT_STREQ(szDir, stCase.pszDir);
        }
    }
}

TEST(PassBinDir, LongestDirectoryThatFits)
{
    // The slash and 510 letters make 511 characters, which fill the 512 bytes together with the
    // terminator. No slash stands before the file name, so the directory is simply the text in
    // front of it. One more character gives the refused size 512.
    const std::string strDir = "/" + std::string(510, 'd');
    const std::string strPath = strDir + "Program.bin";
    char szDir[512];
    ASSERT_EQ(UPDATE_GetBinDir(strPath.c_str(), szDir, sizeof(szDir)), 0);
    EXPECT_EQ(std::string(szDir), strDir);
    const std::string strLonger = "/" + strDir + "Program.bin";
    CaptureStdout();
    EXPECT_EQ(UPDATE_GetBinDir(strLonger.c_str(), szDir, sizeof(szDir)), -1);
    EXPECT_NE(GetCapturedStdout().find("(unexpected size 512, max 511)."), std::string::npos);
}

// ---- parameter texts ----

TEST(PassTypeName, StrictAndNotStrict)
{
    struct Case {
        uint32_t ulType;
        const char *pszWord; // the same strict and not strict; nullptr: none
    };
    // 0xa3 is 0x80, 0x20, 0x2 and 0x1 together, and only this exact set is "all" in the strict
    // form. A set that lacks a member, such as 0x83, or has an extra bit, such as 0xe3, gets no
    // word there.
    const Case astCases[] = {
        {0x1, "uImage "},      {0x2, "program "},      {0x4, "uboot "},
        {0x8, "config "},      {0x20, "activex "},     {0x100, "slaveuboot "},
        {0x200, "slavekernel "}, {0x400, "slaveprogram "}, {0xa3, "all "},
        {0x0, nullptr},        {0x10, nullptr},        {0x80, nullptr},
        {0x800, nullptr},      {0x3, nullptr},         {0x83, nullptr},
        {0xa3 | 0x40, nullptr}, {0x41, nullptr},       {0x7ff, nullptr},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.ulType);
        // The text already in the buffer must survive, which shows that the word is appended.
        // Where the strict form finds no word it leaves "x " alone, while the other form falls
        // back to "all ".
        char szStrict[512] = "x ";
        char szLoose[512] = "x ";
        UPDATE_AppendTypeName(stCase.ulType, 1, szStrict);
        UPDATE_AppendTypeName(stCase.ulType, 0, szLoose);
        const std::string strWord = stCase.pszWord != nullptr ? stCase.pszWord : "";
        EXPECT_EQ(std::string(szStrict), "x " + strWord);
        EXPECT_EQ(std::string(szLoose), "x " + (stCase.pszWord != nullptr ? strWord : "all "));
    }
}

TEST(PassTypeName, PassTexts)
{
    struct Case {
        uint32_t ulType;
        uint16_t usForce;
        uint16_t usReboot;
        const char *pszText;
    };
    // The double space is part of the expected text: the type word ends with a space and each
    // option begins with one. A reboot flag of 0 gives -w and 1 gives -r.
    const Case astCases[] = {
        {0xa3, 0, 0, "all  -w"},
        {0x1, 1, 0, "uImage  -f -w"},
        {0x83, 0, 0, "all  -w"}, // an "all" set that lacks a member
        {0x400, 0, 1, "slaveprogram  -r"},
        {0x4, 1, 1, "uboot  -f -r"},
        {0x80, 0, 0, "all  -w"},
    };
    for (const Case &stCase : astCases) {
        char szPara[512] = {0};
        UPDATE_AppendTypeName(stCase.ulType, 0, szPara);
        UPDATE_AppendOptions(stCase.usForce, stCase.usReboot, szPara);
        EXPECT_STREQ(szPara, stCase.pszText) << stCase.ulType;
    }
}

TEST(PassRelocatePara, Table)
{
    struct Case {
        uint16_t usType;
        uint16_t usForce;
        uint16_t usReboot;
        const char *pszUnknown;
        const char *pszText;
        uint16_t usCheck = 0;
    };
    const Case astCases[] = {
        {0xa3 | 0x40, 0, 1, "-foo ", "all -foo "},
        {0xa3, 0, 1, "-foo ", "all -foo "},
        {0x1 | 0x40, 1, 0, "-x -y ", "uImage -f -w -x -y "},
        {0x400 | 0x40, 0, 0, "", "slaveprogram -w "},
        // Two components, or tvconfig alone: no word at all.
        {0x3 | 0x40, 0, 0, "-x ", "-w -x "},
        {0x800 | 0x40, 1, 1, "-x ", "-f -x "},
        {0x40, 0, 1, "", ""},
        // A check-only request reaches the package's updater as one.
        {0xa3 | 0x40, 0, 1, "-foo ", "all -check -foo ", 1},
        {0x1 | 0x40, 1, 0, "-x ", "uImage -f -w -check -x ", 1},
    };
    for (const Case &stCase : astCases) {
        UPDATE_PARAM_S stParam;
        std::memset(&stParam, 0, sizeof(stParam));
        stParam.usUpdateType = stCase.usType;
        stParam.usForceFlag = stCase.usForce;
        stParam.usReboot = stCase.usReboot;
        stParam.usCheck = stCase.usCheck;
        char szPara[512] = {0};
        UPDATE_BuildRelocatePara(&stParam, stCase.pszUnknown, szPara);
        EXPECT_STREQ(szPara, stCase.pszText) << stCase.usType;
    }
}

TEST(PassRelocatePara, StopsAt511Characters)
{
    UPDATE_PARAM_S stParam;
    std::memset(&stParam, 0, sizeof(stParam));
    stParam.usUpdateType = 0x1;
    stParam.usForceFlag = 1;
    stParam.usReboot = 0;
    std::string strUnknown;
    // Steps of 6 characters end at 510. With the 13 characters of "uImage -f -w " in front the
    // whole text would have 523, so the last 12 must be cut off.
    while (strUnknown.size() < 505) {
        strUnknown += "-word ";
    }
    // The function is given no size and has to keep to 512 bytes by itself. The 16 extra bytes
    // hold a known letter, so a write past that bound can be detected.
    std::vector<char> vecPara(512 + 16, 'Z');
    vecPara[0] = '\0';
    UPDATE_BuildRelocatePara(&stParam, strUnknown.c_str(), vecPara.data());
    const std::string strPara = vecPara.data();
    ASSERT_EQ(strPara.size(), 511U);
    EXPECT_EQ(strPara, ("uImage -f -w " + strUnknown).substr(0, 511));
    EXPECT_EQ(vecPara[512], 'Z'); // nothing written beyond the 512 bytes

    // A full text takes no more.
    UPDATE_AppendOptions(1, 0, vecPara.data());
    EXPECT_EQ(std::string(vecPara.data()), strPara);
}

// ---- launch command ----

// The words that the shell makes of the command after "/tmp/busybox".
std::vector<std::string> ShellWords(const std::string &strCmd)
{
    // The launch prefix is exchanged for a printf that prints each argument on its own line. A
    // real shell thus resolves the quoting, without making or starting /tmp/busybox.
    const std::string strPrefix = "chmod +x /tmp/busybox; /tmp/busybox ";
    EXPECT_EQ(strCmd.compare(0, strPrefix.size(), strPrefix), 0) << strCmd;
    const std::string strShow = "printf '%s\\n' " + strCmd.substr(strPrefix.size());
    FILE *pstPipe = popen(strShow.c_str(), "r");
    std::vector<std::string> vecWords;
    if (pstPipe == nullptr) {
        return vecWords;
    }
    // A word must contain no line break and be shorter than this buffer, or it would come back as
    // several words. The commands tested here have at most 511 characters.
    char szLine[1024];
    while (std::fgets(szLine, sizeof(szLine), pstPipe) != nullptr) {
        szLine[std::strcspn(szLine, "\n")] = '\0';
        vecWords.push_back(szLine);
    }
    pclose(pstPipe);
    return vecWords;
}

TEST(PassLaunchCmd, WordsReachTheChildUnchanged)
{
    struct Case {
        const char *pszDir;
        const char *pszPara;
        const char *pszCmd; // nullptr: only the words are checked
        std::vector<std::string> vecWords;
    };
    const Case astCases[] = {
        {"/tmp/", "all  -w",
         "chmod +x /tmp/busybox; /tmp/busybox update -local '/tmp/' 'all' '-w' -loop",
         {"update", "-local", "/tmp/", "all", "-w", "-loop"}},
        {".", "", "chmod +x /tmp/busybox; /tmp/busybox update -local '.' -loop",
         {"update", "-local", ".", "-loop"}},
        {"/tmp", "uImage  -f -w", nullptr,
         {"update", "-local", "/tmp", "uImage", "-f", "-w", "-loop"}},
        {"/mnt/a b;$(touch /tmp/pass-hit)'`x`/", " -x  -y;rm  $HOME ", nullptr,
         {"update", "-local", "/mnt/a b;$(touch /tmp/pass-hit)'`x`/", "-x", "-y;rm", "$HOME",
          "-loop"}},
        // The text is split at blanks only: a tab stays inside its word.
        {"/tmp/", "all \t-x\t-y ", nullptr, {"update", "-local", "/tmp/", "all", "\t-x\t-y", "-loop"}},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszDir);
        char szCmd[512];
        ASSERT_EQ(UPDATE_FormatLaunchCmd(stCase.pszDir, stCase.pszPara, szCmd, sizeof(szCmd)), 0);
        if (stCase.pszCmd != nullptr) {
            EXPECT_STREQ(szCmd, stCase.pszCmd);
        }
        EXPECT_EQ(ShellWords(szCmd), stCase.vecWords);
    }
    EXPECT_NE(access("/tmp/pass-hit", F_OK), 0);
}

TEST(PassLaunchCmd, RefusedWhenLongerThan511)
{
    // The command for an empty parameter text and a directory of n characters
    // holds n plus this many characters.
    const size_t ulFixed =
        std::strlen("chmod +x /tmp/busybox; /tmp/busybox update -local '' -loop");
    // This directory brings the command to exactly 511 characters, so that the terminator takes
    // the last of the 512 bytes.
    const std::string strFits(511 - ulFixed, 'd');
    char szCmd[512];
    ASSERT_EQ(UPDATE_FormatLaunchCmd(strFits.c_str(), "", szCmd, sizeof(szCmd)), 0);
    EXPECT_EQ(std::strlen(szCmd), 511U);

    const std::string strLong = strFits + "d";
    CaptureStdout();
    EXPECT_EQ(UPDATE_FormatLaunchCmd(strLong.c_str(), "", szCmd, sizeof(szCmd)), -1);
    EXPECT_NE(GetCapturedStdout().find("command line too long"), std::string::npos);
    // A refused command leaves an empty string, so the buffer never holds a cut command that a
    // caller could run by mistake.
    EXPECT_STREQ(szCmd, "");

    // The same bound holds when the words of the parameter text make it long.
    CaptureStdout();
    // The directory is 2 characters shorter, but the word x adds 4, a space and two quotes
    // included. That makes 513 characters, again over the limit.
    EXPECT_EQ(UPDATE_FormatLaunchCmd(strFits.substr(2).c_str(), "x", szCmd, sizeof(szCmd)), -1);
    // Ends the capture and drops the text. Google Test allows one capture of standard output at a
    // time, so each one has to be ended before the next begins.
    GetCapturedStdout();
}

// ---- relocation test ----

TEST(PassRelocate, TmpProgramBinIsNeverExamined)
{
    CaptureStdout();
    // The result does not depend on whether the file exists: a path that is examined and missing
    // would print an error and give 1, as the next test shows.
    EXPECT_EQ(UPDATE_NeedRelocate("/tmp/Program.bin"), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(PassRelocate, MissingPathIsRelocated)
{
    const char *pszPath = "/nonexistent-pass-dir/Program.bin";
    CaptureStdout();
    // A path that cannot be examined gives 0, the same as one on a disk file system, so
    // UPDATE_NeedRelocate answers 1 for both.
    EXPECT_EQ(UPDATE_CheckFileFs(pszPath), 0);
    EXPECT_EQ(GetCapturedStdout(), std::string("update check fs of file ") + pszPath +
                                       " error No such file or directory.\n");
    CaptureStdout();
    EXPECT_EQ(UPDATE_NeedRelocate(pszPath), 1);
    GetCapturedStdout();
}

TEST(PassRelocate, MemoryFileSystemIsUsedInPlace)
{
    if (MemoryFs("/dev/shm") != 1) {
        GTEST_SKIP() << "/dev/shm is no tmpfs here";
    }
    const std::string strDir = MakeDir("/dev/shm");
    ASSERT_FALSE(strDir.empty());
    const std::string strPath = strDir + "/Program.bin";
    WriteFile(strPath, "package");
    CaptureStdout();
    EXPECT_EQ(UPDATE_CheckFileFs(strPath.c_str()), 1);
    // The two functions have opposite senses: 1 from the check means a memory file system, and 0
    // here means that the package stays where it is. One capture covers both calls, as neither may
    // print.
    EXPECT_EQ(UPDATE_NeedRelocate(strPath.c_str()), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    unlink(strPath.c_str());
    rmdir(strDir.c_str());
}

TEST(PassRelocate, DiskFileSystemIsRelocated)
{
    // The build tree, or failing that the root, on a file system held on disk.
    std::string strParent = ".";
    // A result of -1 also leads to the root, so a current directory that cannot be examined is not
    // taken for a disk.
    if (MemoryFs(strParent) != 0) {
        strParent = "/";
    }
    if (MemoryFs(strParent) != 0 || access(strParent.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no writable disk file system here";
    }
    const std::string strDir = MakeDir(strParent);
    ASSERT_FALSE(strDir.empty());
    const std::string strPath = strDir + "/Program.bin";
    WriteFile(strPath, "package");
    // The type of the disk file system differs between machines, so the test asks for it and
    // builds the expected message from the answer.
    struct statfs stFs;
    ASSERT_EQ(statfs(strPath.c_str(), &stFs), 0);
    char szType[32];
    // The inner cast removes a possible sign extension, and the outer one gives the type that %lx
    // requires.
    std::snprintf(szType, sizeof(szType), "0x%lx", (unsigned long)(uint32_t)stFs.f_type);

    CaptureStdout();
    EXPECT_EQ(UPDATE_CheckFileFs(strPath.c_str()), 0);
    EXPECT_EQ(GetCapturedStdout(), "update file " + strPath + " in fs " + szType +
                                       " (neither 0x1021994 nor 0x858458f6).\n");
    CaptureStdout();
    EXPECT_EQ(UPDATE_NeedRelocate(strPath.c_str()), 1);
    GetCapturedStdout();
    unlink(strPath.c_str());
    rmdir(strDir.c_str());
}

// ---- hard link ----

class PassHardLink : public testing::Test {
protected:
    // The package and its link get names in the same new directory, because a hard link cannot
    // cross file systems. Neither file is created here; each test writes those it needs.
    void SetUp() override
    {
        m_strDir = MakeDir(testing::TempDir().empty() ? "." : testing::TempDir());
        ASSERT_FALSE(m_strDir.empty());
        std::memset(&m_stLink, 0, sizeof(m_stLink));
        std::snprintf(m_stLink.szTarget, sizeof(m_stLink.szTarget), "%s/Program.bin",
                      m_strDir.c_str());
        std::snprintf(m_stLink.szLink, sizeof(m_stLink.szLink), "%s/lnAll.bin", m_strDir.c_str());
    }
    // unlink on a name that does not exist merely fails, so this serves tests that made one file,
    // both or none. The directory goes last, since rmdir requires it to be empty.
    void TearDown() override
    {
        unlink(m_stLink.szLink);
        unlink(m_stLink.szTarget);
        rmdir(m_strDir.c_str());
    }
    std::string m_strDir;
    HARD_LINK_INFO_S m_stLink;
};

TEST_F(PassHardLink, SecondNameOfThePackage)
{
    WriteFile(m_stLink.szTarget, "package");
    ASSERT_EQ(UPDATE_CreateHardLink(&m_stLink), 0);
    struct stat stTarget;
    struct stat stLink;
    ASSERT_EQ(stat(m_stLink.szTarget, &stTarget), 0);
    ASSERT_EQ(stat(m_stLink.szLink, &stLink), 0);
    // Equal inode numbers within one directory mean one file under two names, which a copy with
    // the same content would not give. The link count of 2 says the same from the file's side.
    EXPECT_EQ(stTarget.st_ino, stLink.st_ino);
    EXPECT_EQ(stTarget.st_nlink, 2U);
    // The package survives the removal of its name under the link.
    unlink(m_stLink.szTarget);
    EXPECT_EQ(ReadFile(m_stLink.szLink), "package");
}

TEST_F(PassHardLink, ExistingNameIsNeverReplaced)
{
    WriteFile(m_stLink.szTarget, "package");
    WriteFile(m_stLink.szLink, "older file");
    FILE *pstLog = std::tmpfile();
    ASSERT_NE(pstLog, nullptr);
    g_pstLogFile = pstLog;
    CaptureStdout();
    EXPECT_EQ(UPDATE_CreateHardLink(&m_stLink), -1);
    const std::string strMsg = std::string("failed to create hard link ") + m_stLink.szLink +
                               " for " + m_stLink.szTarget + ", error File exists";
    // A line on standard output; in the log without a line end of its own.
    EXPECT_EQ(GetCapturedStdout(), strMsg + "\n");
    const std::string strLog = ReadWholeStream(pstLog);
    g_pstLogFile = nullptr;
    std::fclose(pstLog);
    const size_t ulAt = strLog.find("]" + strMsg);
    ASSERT_NE(ulAt, std::string::npos) << strLog;
    EXPECT_EQ(strLog.substr(ulAt + 1), strMsg);
    EXPECT_EQ(ReadFile(m_stLink.szLink), "older file");
    EXPECT_EQ(ReadFile(m_stLink.szTarget), "package");
}

TEST_F(PassHardLink, MissingPackage)
{
    CaptureStdout();
    EXPECT_EQ(UPDATE_CreateHardLink(&m_stLink), -1);
    EXPECT_NE(GetCapturedStdout().find("error No such file or directory"), std::string::npos);
    // A failed call must not leave a link name behind.
    EXPECT_NE(access(m_stLink.szLink, F_OK), 0);
}

} // namespace

namespace {

// A package gone before a pass (a child removed it) is reported missing with
// the fetch's status for a package it cannot open, not as a CRC failure.
TEST(PassPackage, MissingPackageIsNotACrcFailure)
{
    BOARD_INFO_S stBoard{};
    BOARD_INFO_S *pstSaved = g_pstBoardInfo;
    g_pstBoardInfo = &stBoard;
    UPDATE_PARAM_S stParam{};
    char szPath[] = "/nonexistent-update-test/Program.bin";
    UPDATE_ITEM_S stItem{};
    stItem.pstParam = &stParam;
    stItem.ulType = UPDATE_TYPE_UIMAGE | UPDATE_TYPE_UPDATE;
    stItem.pszFileName = "All.bin";
    stItem.pszBinFile = szPath;
    HARD_LINK_INFO_S stLink{};
    CaptureStdout();
    const int iRet = UPDATE_UpdateItem(&stItem, &stLink);
    const std::string strOut = GetCapturedStdout();
    g_pstBoardInfo = pstSaved;
    EXPECT_EQ(iRet, -1);
    EXPECT_NE(strOut.find("cannot open /nonexistent-update-test/Program.bin (error No such file"),
              std::string::npos)
        << strOut;
    EXPECT_EQ(strOut.find("crc failed"), std::string::npos) << strOut;
    EXPECT_EQ(stLink.bRename, 0);
}

} // namespace
