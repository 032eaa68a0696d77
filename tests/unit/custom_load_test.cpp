// Customization archive and language configuration against stand-ins of the
// device tools: loadtools, flash_tool and a cat that reads "/proc/nvram" from
// a fixture file come first on PATH and record what they are given. The
// operations use their fixed paths under /tmp; a lock file keeps the tests of
// this program from running them at the same time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "env_crc32.h"
#include "update_archive.h"
#include "update_custom.h"
#include "update_language.h"
#include "custom_testutil.h"
#include "ver_fixture.h"

namespace {

// The lock file is not among the paths that are cleaned up. If it were deleted, a waiting process
// could hold a lock on the old file while another locks a new one under the same name.
const char *const kLockFile = "/tmp/custom_load_test.lock";
// Everything the operations leave under /tmp.
const char *const kTmpPaths[] = {"/tmp/oem", "/tmp/custom.zip", "/tmp/cfginfo.txt",
                                 "/tmp/bootlogo_non.gz", "/tmp/res_compress.tar.gz",
                                 "/tmp/custom_top_member.txt"};

std::string FindOnPath(const char *pszTool)
{
    std::string strCmd = std::string("command -v ") + pszTool + " 2>/dev/null";
    FILE *pstPipe = popen(strCmd.c_str(), "r");
    char szLine[512] = "";
    if (pstPipe != nullptr) {
        // With no output the buffer is cleared, so the result is the empty string that callers
        // test for.
        if (std::fgets(szLine, sizeof(szLine), pstPipe) == nullptr) {
            szLine[0] = '\0';
        }
        pclose(pstPipe);
    }
    std::string strPath(szLine);
    while (!strPath.empty() && (strPath.back() == '\n' || strPath.back() == '\r')) {
        strPath.pop_back();
    }
    return strPath;
}

// Low byte first, as zip headers need, whatever the byte order of the host. Bits above 16 are
// dropped.
void Put16(std::string &strOut, uint32_t ulValue)
{
    strOut += (char)(ulValue & 0xff);
    strOut += (char)((ulValue >> 8) & 0xff);
}

// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04, which is the "PK" mark that opens
// a zip member.
void Put32(std::string &strOut, uint32_t ulValue)
{
    Put16(strOut, ulValue & 0xffff);
    Put16(strOut, ulValue >> 16);
}

// One member of a test archive, stored (uncompressed); the other fields break
// it on purpose.
struct ZipMember {
    std::string strName;
    std::string strData;
    uint32_t ulAttr = 0;          // external attributes (Unix mode << 16)
    uint32_t ulFlags = 0;         // 1: encrypted, 8: sizes in a descriptor after the data
    std::string strLocalName{};   // the local header's name, if it differs
    int64_t llListedSize = -1;    // the listed uncompressed size, if not the data's
    uint32_t ulMethod = 0;        // 8: deflated (the data is then no deflate stream)
    bool bHidden = false;         // in the file, left out of the central directory
    std::string strPlain{};       // what deflated data inflates to, for its CRC
};

// One stored deflate block: a valid deflate stream that inflates to strData.
std::string DeflateStored(const std::string &strData)
{
    const uint32_t ulLen = (uint32_t)strData.size();
    std::string strOut = "\x01";
    strOut += (char)(ulLen & 0xff);
    strOut += (char)(ulLen >> 8);
    strOut += (char)(~ulLen & 0xff);
    strOut += (char)((~ulLen >> 8) & 0xff);
    return strOut + strData;
}

const uint32_t kLink = 0120777U << 16;
const uint32_t kFile = 0100644U << 16;
const uint32_t kDir = 0040755U << 16;

// A zip archive of the members, made on Unix (3) when one carries a mode.
std::string MakeZip(const std::vector<ZipMember> &vecMembers, const std::string &strComment = "")
{
    std::string strZip;
    std::string strCentral;
    uint32_t ulListed = 0;
    for (const ZipMember &stMember : vecMembers) {
        const std::string &strPlain =
            stMember.strPlain.empty() ? stMember.strData : stMember.strPlain;
        const uint32_t ulCrc = FUNC_Crc32(0, (const uint8_t *)strPlain.data(), strPlain.size());
        const uint32_t ulPacked = (uint32_t)stMember.strData.size();
        const uint32_t ulSize =
            stMember.llListedSize >= 0 ? (uint32_t)stMember.llListedSize : ulPacked;
        const bool bDescriptor = (stMember.ulFlags & 8) != 0;
        const std::string &strLocal =
            stMember.strLocalName.empty() ? stMember.strName : stMember.strLocalName;
        uint32_t ulOffset = (uint32_t)strZip.size();
        Put32(strZip, 0x04034b50);
        Put16(strZip, 10);     // version needed
        Put16(strZip, stMember.ulFlags);
        Put16(strZip, stMember.ulMethod);
        Put16(strZip, 0);      // time
        Put16(strZip, 0x21);   // 1980-01-01
        Put32(strZip, bDescriptor ? 0 : ulCrc);
        Put32(strZip, bDescriptor ? 0 : ulPacked);
        Put32(strZip, bDescriptor ? 0 : ulSize);
        Put16(strZip, (uint32_t)strLocal.size());
        Put16(strZip, 0);
        strZip += strLocal;
        strZip += stMember.strData;
        if (bDescriptor) {
            Put32(strZip, 0x08074b50);
            Put32(strZip, ulCrc);
            Put32(strZip, ulPacked);
            Put32(strZip, ulSize);
        }
        if (stMember.bHidden) {
            continue;
        }
        ++ulListed;
        Put32(strCentral, 0x02014b50);
        Put16(strCentral, stMember.ulAttr != 0 ? 0x031e : 20); // made by
        Put16(strCentral, 10);
        Put16(strCentral, stMember.ulFlags);
        Put16(strCentral, stMember.ulMethod);
        Put16(strCentral, 0);
        Put16(strCentral, 0x21);
        Put32(strCentral, ulCrc);
        Put32(strCentral, ulPacked);
        Put32(strCentral, ulSize);
        Put16(strCentral, (uint32_t)stMember.strName.size());
        Put16(strCentral, 0); // extra
        Put16(strCentral, 0); // comment
        Put16(strCentral, 0); // disk
        Put16(strCentral, 0); // internal attributes
        Put32(strCentral, stMember.ulAttr);
        Put32(strCentral, ulOffset);
        strCentral += stMember.strName;
    }
    uint32_t ulCentralAt = (uint32_t)strZip.size();
    strZip += strCentral;
    Put32(strZip, 0x06054b50);
    Put16(strZip, 0);
    Put16(strZip, 0);
    Put16(strZip, ulListed);
    Put16(strZip, ulListed);
    Put32(strZip, (uint32_t)strCentral.size());
    Put32(strZip, ulCentralAt);
    Put16(strZip, (uint32_t)strComment.size());
    return strZip + strComment;
}

uint32_t Get32(const std::string &strIn, size_t ulAt)
{
    uint32_t ulValue = 0;
    for (size_t i = 4; i-- > 0;) {
        ulValue = (ulValue << 8) | (uint8_t)strIn[ulAt + i];
    }
    return ulValue;
}

// The archive of vecShown whose end record's comment holds the hidden
// member's local header and data, a second central directory that lists
// vecShown and the hidden member, a second end record and two bytes after
// it: what unzip tools that take the last end record in the file unpack.
std::string MakeTwoEnds(const std::vector<ZipMember> &vecShown, const ZipMember &stHidden)
{
    const std::string strShown = MakeZip(vecShown);
    const size_t ulCentral = Get32(strShown, strShown.size() - 6);
    const std::string strHidden = MakeZip({stHidden});
    const size_t ulHiddenCentral = Get32(strHidden, strHidden.size() - 6);
    std::string strComment = strHidden.substr(0, ulHiddenCentral);
    const uint32_t ulCentral2At = (uint32_t)(strShown.size() + strComment.size());
    std::string strCentral2 = strShown.substr(ulCentral, strShown.size() - 22 - ulCentral);
    std::string strEntry =
        strHidden.substr(ulHiddenCentral, strHidden.size() - 22 - ulHiddenCentral);
    std::string strAt;
    Put32(strAt, (uint32_t)strShown.size());
    strEntry.replace(42, 4, strAt);
    strCentral2 += strEntry;
    strComment += strCentral2;
    Put32(strComment, 0x06054b50);
    Put16(strComment, 0);
    Put16(strComment, 0);
    Put16(strComment, (uint32_t)vecShown.size() + 1);
    Put16(strComment, (uint32_t)vecShown.size() + 1);
    Put32(strComment, (uint32_t)strCentral2.size());
    Put32(strComment, ulCentral2At);
    Put16(strComment, 0);
    strComment += std::string(2, '\0');
    return MakeZip(vecShown, strComment);
}

// The archive with the 32-bit value at ulAt replaced.
std::string Patched(std::string strZip, size_t ulAt, uint32_t ulValue)
{
    std::string strValue;
    Put32(strValue, ulValue);
    return strZip.replace(ulAt, 4, strValue);
}

class CustomToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Close-on-exec keeps the descriptor out of the started tools. A child that inherited it
        // would keep the lock held after this process closed its own copy.
        m_iLockFd = open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(m_iLockFd, 0);
        // Waits until any other process has let go. Only then may the shared paths be cleared, or
        // a test running elsewhere would lose its files.
        ASSERT_EQ(flock(m_iLockFd, LOCK_EX), 0);
        ClearTmp();

        m_strCat = FindOnPath("cat");
        ASSERT_FALSE(m_strCat.empty());
        std::string strBusybox = FindOnPath("busybox");
        m_bHaveUnzip = !strBusybox.empty() || !FindOnPath("unzip").empty();

        // Opening a script for writing does not create its directory.
        std::filesystem::create_directory(m_stScratch.Path("bin"));
        const std::string strDir = m_stScratch.Dir();
        // Each call appends its words to "calls" and keeps a copy of the file
        // it was given as "seen.N"; "rc.<tool>.<key>" holds an exit status.
        WriteTool("loadtools", "echo \"loadtools $*\" >> " + strDir + "/calls\n"
                               "n=$(wc -l < " + strDir + "/calls)\n"
                               "[ -f \"$1\" ] && " + m_strCat + " \"$1\" > " + strDir + "/seen.$n\n"
                               "rc=0\n"
                               "[ -f " + strDir + "/rc.loadtools.$2 ] && read rc < " + strDir +
                               "/rc.loadtools.$2\n"
                               "exit $rc\n");
        // Here the file is the second argument, after "w", and the status goes by its base name,
        // such as "rc.flash_tool.bootlogo_non.gz".
        WriteTool("flash_tool", "echo \"flash_tool $*\" >> " + strDir + "/calls\n"
                                "n=$(wc -l < " + strDir + "/calls)\n"
                                "[ -f \"$2\" ] && " + m_strCat + " \"$2\" > " + strDir + "/seen.$n\n"
                                "b=$(basename \"$2\")\n"
                                "rc=0\n"
                                "[ -f " + strDir + "/rc.flash_tool.$b ] && read rc < " + strDir +
                                "/rc.flash_tool.$b\n"
                                "exit $rc\n");
        // Only the exact call with "/proc/nvram" as its single argument is redirected. Without the
        // fixture file the real cat fails, which is how a test makes the source unreadable.
        WriteTool("cat", "if [ $# = 1 ] && [ \"$1\" = /proc/nvram ]; then\n"
                         "  exec " + m_strCat + " " + strDir + "/nvram\n"
                         "fi\n"
                         "exec " + m_strCat + " \"$@\"\n");
        // The device's unzip is busybox's.
        if (!strBusybox.empty()) {
            // Without busybox no script is written, and the host's own unzip is found further
            // along PATH.
            WriteTool("unzip", "exec " + strBusybox + " unzip \"$@\"\n");
        }
        const char *pszPath = std::getenv("PATH");
        m_strOldPath = pszPath != nullptr ? pszPath : "/usr/bin:/bin";
        setenv("PATH", (m_stScratch.Path("bin") + ":" + m_strOldPath).c_str(), 1);
    }

    void TearDown() override
    {
        // This also runs after a failed SetUp, when PATH may not have been changed yet; the empty
        // string marks that case.
        if (!m_strOldPath.empty()) {
            setenv("PATH", m_strOldPath.c_str(), 1);
        }
        // Clearing comes before the lock is released, so the next holder cannot have its new files
        // deleted.
        ClearTmp();
        if (m_iLockFd >= 0) {
            close(m_iLockFd);
        }
    }

    static void ClearTmp()
    {
        std::error_code ec;
        for (const char *pszPath : kTmpPaths) {
            // The error code form does not throw, and a path that does not exist is no error.
            // Directories such as /tmp/oem go with their contents.
            std::filesystem::remove_all(pszPath, ec);
        }
    }

    void WriteTool(const std::string &strName, const std::string &strBody)
    {
        std::string strPath = m_stScratch.Path("bin/" + strName);
        // The temporary stream closes at the end of the statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(strPath, std::ios::trunc) << "#!/bin/sh\n" << strBody;
        chmod(strPath.c_str(), 0755);
    }

    void SetRc(const std::string &strTool, const std::string &strKey, int iRc)
    {
        m_stScratch.Write("rc." + strTool + "." + strKey, std::to_string(iRc) + "\n");
    }

    std::vector<std::string> Calls() const
    {
        std::vector<std::string> vecCalls;
        std::string strAll = CustomReadFile(m_stScratch.Path("calls"));
        // The helper's text for a file that is not there: no tool has run yet, so the list is
        // empty.
        if (strAll == "<missing>") {
            return vecCalls;
        }
        size_t ulPos = 0;
        while (ulPos < strAll.size()) {
            size_t ulEnd = strAll.find('\n', ulPos);
            vecCalls.push_back(strAll.substr(ulPos, ulEnd - ulPos));
            // A last line without a line end is still taken whole, and the position then jumps to
            // the end to stop the loop.
            ulPos = ulEnd == std::string::npos ? strAll.size() : ulEnd + 1;
        }
        return vecCalls;
    }

    // The file the N-th call (from 1) was given, as it was at that moment.
    std::string Seen(int iCall) const { return CustomReadFile(m_stScratch.Path("seen." + std::to_string(iCall))); }

    VerScratch m_stScratch;
    VerLogCapture m_stLog;
    std::string m_strCat;
    std::string m_strOldPath;
    bool m_bHaveUnzip = false;
    // Stays -1 when the lock file could not be opened, so TearDown does not close it.
    int m_iLockFd = -1;
};

// Two MAC lines, so that the tests can tell that the first matching line is the one used.
const char *const kNvram = "DEVICE_SERIAL_NUMBER:DS-REAL-0001\n"
                           "BOARD_SERIAL_NUMBER:BS-REAL-0002\n"
                           "MAC_ADDRESS:00:11:22:33:44:55\n"
                           "MAC_ADDRESS:66:77:88:99:aa:bb\n"
                           "OTHER:1\n";

// Lines whose key is one of the three identity names are replaced by the device's own line from
// nvram; all others pass through unchanged. The key is the first non-empty piece between colons
// and needs only to begin with the name: "MAC_ADDRESS_2:x" and "::MAC_ADDRESS:y" are replaced,
// "X:MAC_ADDRESS" and "last MAC_ADDRESS" are not. Without a matching nvram line, or without nvram
// at all, the archive's line is kept and the call still returns 0.
TEST_F(CustomToolsTest, AdaptManuInfoReplacesIdentityLines)
{
    struct Case {
        const char *pszName;
        const char *pszNvram; // nullptr: "/proc/nvram" cannot be read
        std::string strSource;
        std::string strExpected;
    };
    // Lines are handled in pieces of at most 511 characters. After exactly 511 letters the next
    // piece begins with "MAC_ADDRESS" and is replaced although it stands in mid-line. The line of
    // 1000 letters shows that cut pieces are joined again without loss.
    const std::string strLong(511, 'a');
    const std::string strThousand(1000, 'k');
    const Case astCases[] = {
        {"identity lines", kNvram,
         "MODEL:NVR-8\nDEVICE_SERIAL_NUMBER:DS-ARCHIVE\nMAC_ADDRESS:de:ad:be:ef:00:01\n"
         "BOARD_SERIAL_NUMBER:BS-ARCHIVE\nVENDOR:x\n",
         "MODEL:NVR-8\nDEVICE_SERIAL_NUMBER:DS-REAL-0001\nMAC_ADDRESS:00:11:22:33:44:55\n"
         "BOARD_SERIAL_NUMBER:BS-REAL-0002\nVENDOR:x\n"},
        {"key rule", kNvram,
         "MAC_ADDRESS_2:x\n::MAC_ADDRESS:y\nMAC:ADDRESS\nMAC_ADDRES:z\nBOARD_SERIAL_NUMBER\n"
         "X:MAC_ADDRESS\n:\n\nlast MAC_ADDRESS",
         "MAC_ADDRESS:00:11:22:33:44:55\nMAC_ADDRESS:00:11:22:33:44:55\nMAC:ADDRESS\nMAC_ADDRES:z\n"
         "BOARD_SERIAL_NUMBER:BS-REAL-0002\nX:MAC_ADDRESS\n:\n\nlast MAC_ADDRESS"},
        {"key absent from nvram", "OTHER:1\n",
         "DEVICE_SERIAL_NUMBER:DS-ARCHIVE\nMAC_ADDRESS:keep\n",
         "DEVICE_SERIAL_NUMBER:DS-ARCHIVE\nMAC_ADDRESS:keep\n"},
        {"nvram unreadable", nullptr, "MAC_ADDRESS:keep\n", "MAC_ADDRESS:keep\n"},
        {"long line in pieces", kNvram, strLong + "MAC_ADDRESS:tail\n" + strThousand + "\n",
         strLong + "MAC_ADDRESS:00:11:22:33:44:55\n" + strThousand + "\n"},
        {"empty", kNvram, "", ""},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        if (stCase.pszNvram != nullptr) {
            m_stScratch.Write("nvram", stCase.pszNvram);
        } else {
            m_stScratch.Remove("nvram");
        }
        m_stScratch.Write("manuinfo.txt", stCase.strSource);
        // The destination must be emptied first, which shows best in the case with an empty
        // source.
        m_stScratch.Write("adapted.txt", "stale content that must go");
        std::string strDst = m_stScratch.Path("adapted.txt");
        EXPECT_EQ(UPDATE_AdaptManuInfo(m_stScratch.Path("manuinfo.txt").c_str(), strDst.c_str()), 0);
        EXPECT_EQ(CustomReadFile(strDst), stCase.strExpected);
    }
}

TEST_F(CustomToolsTest, AdaptManuInfoFailures)
{
    // Only a regular file is read: not a link to one, nor a FIFO (whose open
    // would wait for a writer) or a device that never ends.
    m_stScratch.Write("real.txt", "MODEL:x\n");
    ASSERT_EQ(symlink(m_stScratch.Path("real.txt").c_str(), m_stScratch.Path("link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(m_stScratch.Path("fifo").c_str(), 0644), 0);
    std::string strDst = m_stScratch.Path("adapted.txt");
    for (const std::string &strSrc : {m_stScratch.Path("missing.txt"), m_stScratch.Path("link.txt"),
                                      m_stScratch.Path("fifo"), std::string("/dev/zero"),
                                      m_stScratch.Dir()}) {
        SCOPED_TRACE(strSrc);
        EXPECT_EQ(UPDATE_AdaptManuInfo(strSrc.c_str(), strDst.c_str()), -1);
        EXPECT_NE(m_stLog.Text().find("Read MaunInfoFile: " + strSrc + " failed\n"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(strDst));
    }

    m_stScratch.Write("manuinfo.txt", "MODEL:x\n");
    std::string strBadDst = m_stScratch.Path("no/dir/adapted.txt");
    EXPECT_EQ(UPDATE_AdaptManuInfo(m_stScratch.Path("manuinfo.txt").c_str(), strBadDst.c_str()), -1);
    EXPECT_NE(m_stLog.Text().find("Write MaunInfoFile: " + strBadDst + " failed\n"),
              std::string::npos);
}

// The tree that unpacking left in "/tmp/oem", against what the archive lists.
TEST_F(CustomToolsTest, CheckUnpackedWalksTheTree)
{
    namespace fs = std::filesystem;
    const auto File = [](const char *pszPath, const std::string &strData) {
        std::ofstream(pszPath, std::ios::binary) << strData;
    };
    struct Case {
        const char *pszName;
        std::vector<CUSTOM_MEMBER_S> vecMembers;
        void (*pfnMake)(); // what lies in "/tmp/oem" besides "a.txt" of 3 bytes
        const char *pszWhy; // the end of the reason; nullptr: accepted
    };
    const CUSTOM_MEMBER_S stA = {"oem/a.txt", 3, false};
    const Case astCases[] = {
        {"as listed, folders made for a member", {{"oem/d/b", 0, false}, stA},
         [] { fs::create_directory("/tmp/oem/d"); std::ofstream("/tmp/oem/d/b"); }, nullptr},
        {"a listed folder", {{"oem/", 0, true}, {"oem/d/", 0, true}, stA},
         [] { fs::create_directory("/tmp/oem/d"); }, nullptr},
        {"the last of one name counts", {{"oem/a.txt", 9, false}, stA}, [] {}, nullptr},
        {"a set-id file", {stA}, [] { chmod("/tmp/oem/a.txt", 06755); }, nullptr},
        {"an extra file", {stA}, [] { std::ofstream("/tmp/oem/x"); },
         "\"oem/x\" unpacked but not listed"},
        {"an extra link", {stA}, [] { (void)symlink("/dev/zero", "/tmp/oem/z"); },
         "\"oem/z\" unpacked but not listed"},
        {"an extra entry in a folder", {{"oem/d/", 0, true}, stA},
         [] { fs::create_directory("/tmp/oem/d"); (void)mkfifo("/tmp/oem/d/f", 0644); },
         "\"oem/d/f\" unpacked but not listed"},
        {"a link where a file is listed", {stA, {"oem/m", 9, false}},
         [] { (void)symlink("/tmp/oem/a.txt", "/tmp/oem/m"); }, "\"oem/m\" unpacked as other than listed"},
        {"a link where a folder is listed", {stA, {"oem/d/", 0, true}},
         [] { (void)symlink("/tmp", "/tmp/oem/d"); }, "\"oem/d\" unpacked as other than listed"},
        {"a FIFO where a file is listed", {stA, {"oem/m", 0, false}},
         [] { (void)mkfifo("/tmp/oem/m", 0644); }, "\"oem/m\" unpacked as other than listed"},
        {"a folder where a file is listed", {stA, {"oem/m", 0, false}},
         [] { fs::create_directory("/tmp/oem/m"); }, "\"oem/m\" unpacked as other than listed"},
        {"a file where a folder is listed", {stA, {"oem/m/", 0, true}}, [] { std::ofstream("/tmp/oem/m"); },
         "\"oem/m\" unpacked as other than listed"},
        {"a file and a folder of one name", {stA, {"oem/m", 0, false}, {"oem/m/n", 0, false}},
         [] { fs::create_directory("/tmp/oem/m"); std::ofstream("/tmp/oem/m/n"); },
         "\"oem/m\" unpacked as other than listed"},
        {"another size", {{"oem/a.txt", 4, false}}, [] {}, "\"oem/a.txt\" unpacked as other than listed"},
        {"a second name of a file", {stA, {"oem/h", 3, false}},
         [] { (void)link("/tmp/oem/a.txt", "/tmp/oem/h"); }, "\" unpacked as other than listed"},
        {"a listed file missing", {stA, {"oem/m", 0, false}}, [] {},
         "\"oem/m\" unpacked as other than listed"},
        {"the folder a link", {stA}, [] {
             fs::rename("/tmp/oem", "/tmp/custom_top_member.txt");
             (void)symlink("/tmp/custom_top_member.txt", "/tmp/oem");
         },
         "\"oem\" unpacked as other than a folder"},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        ClearTmp();
        fs::create_directory("/tmp/oem");
        File("/tmp/oem/a.txt", "abc");
        stCase.pfnMake();
        const std::string strWhy = CustomCheckUnpacked(stCase.vecMembers);
        if (stCase.pszWhy == nullptr) {
            EXPECT_EQ(strWhy, "");
            struct stat stInfo;
            ASSERT_EQ(lstat("/tmp/oem/a.txt", &stInfo), 0);
            EXPECT_EQ(stInfo.st_mode & 07000, 0U);
        } else {
            EXPECT_TRUE(strWhy.size() >= std::strlen(stCase.pszWhy) &&
                        strWhy.compare(strWhy.size() - std::strlen(stCase.pszWhy),
                                       std::string::npos, stCase.pszWhy) == 0)
                << strWhy;
        }
    }
}

struct LoadCase {
    const char *pszName;
    std::vector<ZipMember> vecMembers;                       // empty: no archive at all
    std::string strArchive;                                  // raw bytes instead, if set
    std::vector<std::pair<std::string, std::string>> vecRc;  // tool, key: status 3/2/1
    int iRet;                                                // -2: any non-zero
    std::vector<std::string> vecCalls;
    std::vector<std::string> vecLog;
    std::vector<const char *> vecLinks{}; // links to a file outside, made beforehand
};

// Where a member that escaped "/tmp/oem" would land.
const char *const kEscaped = "/tmp/custom_top_member.txt";

TEST_F(CustomToolsTest, LoadCustom)
{
    if (!m_bHaveUnzip) {
        GTEST_SKIP() << "neither busybox nor unzip on this host";
    }
    const std::string strManu = "DEVICE_SERIAL_NUMBER:DS-ARCHIVE\nMODEL:NVR-8\n";
    const std::string strManuAdapted = "DEVICE_SERIAL_NUMBER:DS-REAL-0001\nMODEL:NVR-8\n";
    const std::string strCfg = "@@\r\nSOME_CFG:1\r\n$$\r\n";
    const std::string strLogo = std::string("\x1f\x8b logo of the archive", 22);
    const std::string strRes = "PK resource archive";
    const std::vector<ZipMember> vecAll = {
        {"oem/manuinfo.txt", strManu},
        {"oem/cfginfo.txt", strCfg},
        {"oem/bootlogo_non.gz", strLogo},
        {"oem/res.zip", strRes},
    };
    const std::vector<std::string> vecAllCalls = {
        "loadtools /tmp/oem/manuinfoTmp.txt ManuInfo",
        "loadtools /tmp/oem/cfginfo.txt CfgInfo",
        "flash_tool w /tmp/bootlogo_non.gz",
        "flash_tool w /tmp/res_compress.tar.gz",
    };
    const std::vector<std::string> vecCfgCall = {"loadtools /tmp/oem/cfginfo.txt CfgInfo"};
    const std::string strFailed = "tar file /tmp/custom.zip failed.\n";
    const ZipMember stCfg = {"oem/cfginfo.txt", strCfg};
    const ZipMember stRes = {"oem/res.zip", strRes};
    // Members that list more than "/tmp" holds (each 4 GiB - 1, data of none).
    struct statfs stFs;
    ASSERT_EQ(statfs("/tmp", &stFs), 0);
    const uint64_t ullFree = (uint64_t)stFs.f_bavail * stFs.f_bsize;
    std::vector<ZipMember> vecHuge;
    for (uint64_t ullListed = 0; ullListed <= ullFree && vecHuge.size() < 60000; ullListed += 0xffffffffU) {
        vecHuge.push_back({"oem/huge" + std::to_string(vecHuge.size()), "", 0, 0, "", 0xffffffff, 8});
    }
    const LoadCase astCases[] = {
        {"all members", vecAll, "", {}, 0, vecAllCalls,
         {"mkdir -p /tmp/oem;unzip -o /tmp/custom.zip 'oem/*' -d /tmp </dev/null .\n",
          "UPDATE_LoadManuInfo file : /tmp/oem/manuinfo.txt.\n",
          "]loadtools /tmp/oem/manuinfoTmp.txt ManuInfo\n", "]loadtools /tmp/oem/cfginfo.txt CfgInfo\n",
          "]flash_tool w /tmp/bootlogo_non.gz\n", "]flash_tool w /tmp/res_compress.tar.gz\n"}},
        {"links left under the fixed names", vecAll, "", {}, 0, vecAllCalls, {},
         {"/tmp/res_compress.tar.gz"}},
        // What lies in "/tmp/oem" beside the members is not the archive's.
        {"an entry left in /tmp/oem", vecAll, "", {}, -1, {},
         {"refuse /tmp/custom.zip: \"oem/manuinfoTmp.txt\" unpacked but not listed.\n", strFailed},
         {"/tmp/oem/manuinfoTmp.txt"}},
        {"every member fails", vecAll, "",
         {{"loadtools", "ManuInfo"}, {"loadtools", "CfgInfo"}, {"flash_tool", "bootlogo_non.gz"},
          {"flash_tool", "res_compress.tar.gz"}},
         0, vecAllCalls,
         {"UPDATE_LoadManuInfo failed.\n", "UPDATE_LoadCfgInfo failed.\n",
          "UPDATE_LoadLogoFile bootlogo_non.gz failed.\n", "UPDATE_LoadLogoFile res.zip failed.\n"}},
        // Nothing lies under oem/: nothing to unpack, no unzip to run.
        {"members at the top", {{"custom_top_member.txt", "x"}}, "", {}, 0, {},
         {"]mkdir -p /tmp/oem .\n", "UPDATE_LoadManuInfo file : /tmp/oem/manuinfo.txt.\n"}},
        {"a top-level name of the pass's own", {{"bootlogo_non.gz", "top logo"}, stCfg}, "", {}, 0,
         vecCfgCall, {}},
        {"only the resource archive", {stRes}, "", {}, 0,
         {"flash_tool w /tmp/res_compress.tar.gz"}, {}},
        {"modes, a folder, a descriptor, two of one name",
         {{"oem/", "", kDir},
          {"oem/cfginfo.txt", "first", kFile},
          {"oem/cfginfo.txt", DeflateStored(strCfg), kFile, 8, "", (int64_t)strCfg.size(), 8, false,
           strCfg}},
         "", {}, 0, vecCfgCall, {}},
        // Unpacked without its set-id bits.
        {"set-id bits", {{"oem/cfginfo.txt", strCfg, 0106755U << 16}}, "", {}, 0, vecCfgCall, {}},
        // Unzip tools that take the last end record would unpack a link.
        {"two end records", {}, MakeTwoEnds({stCfg}, {"oem/manuinfo.txt", "/dev/zero", kLink}), {},
         -1, {}, {"refuse /tmp/custom.zip: more than one end of central directory.\n", strFailed}},
        {"a local header that differs in its CRC", {}, Patched(MakeZip({stCfg}), 14, 0), {}, -1, {},
         {"member 1 \"oem/cfginfo.txt\" has a local header that differs from its central entry"}},
        {"a descriptor that differs in its size", {},
         Patched(MakeZip({{"oem/cfginfo.txt", DeflateStored(strCfg), 0, 8, "", (int64_t)strCfg.size(),
                           8, false, strCfg}}),
                 30 + 15 + DeflateStored(strCfg).size() + 12, 1),
         {}, -1, {}, {"has a local header that differs from its central entry"}},
        {"stored with its sizes after the data", {{"oem/cfginfo.txt", strCfg, 0, 8}}, "", {}, -1, {},
         {"member 1 \"oem/cfginfo.txt\" is stored with its sizes after the data"}},
        // The deflate stream ends before its listed data, which holds a
        // member that only the local headers show.
        {"a local header inside compressed data",
         {{"oem/cfginfo.txt", DeflateStored(strCfg) + MakeZip({{"oem/evil", "x"}}).substr(0, 39), 0, 0,
           "", (int64_t)strCfg.size(), 8, false, strCfg}},
         "", {}, -1, {}, {"member 1 \"oem/cfginfo.txt\" holds a local header in its data"}},
        // A stored member may hold a zip archive of its own, end record and all.
        {"a stored zip archive", {stCfg, {"oem/res.zip", MakeZip({{"a", "b"}})}}, "", {}, 0,
         {"loadtools /tmp/oem/cfginfo.txt CfgInfo", "flash_tool w /tmp/res_compress.tar.gz"}, {}},
        // Unpacked as "oem/cfginfo.txt", which the listing does not name.
        {"a name that is not the path unpacked", {{"oem/./cfginfo.txt", strCfg}}, "", {}, -1, {},
         {"\"oem/cfginfo.txt\" unpacked but not listed.\n", strFailed}},
        {"a link under oem/", {stCfg, {"oem/res.zip", kEscaped, kLink}}, "", {}, -1, {},
         {"refuse /tmp/custom.zip: member 2 \"oem/res.zip\" has a link or other file that is not a "
          "regular file.\n", strFailed}},
        {"a link at the top", {{"res_compress.tar.gz", kEscaped, kLink}, stCfg}, "", {}, -1, {},
         {"member 1 \"res_compress.tar.gz\" has a link", strFailed}},
        {"a fifo", {stCfg, {"oem/fifo", "", 0010644U << 16}}, "", {}, -1, {}, {"has a link or other"}},
        {"a folder's mode on a file", {{"oem/cfginfo.txt", strCfg, kDir}}, "", {}, -1, {},
         {"has a link or other"}},
        {"\"..\" under oem/", {stCfg, {"oem/../custom_top_member.txt", "x"}}, "", {}, -1, {},
         {"member 2 \"oem/../custom_top_member.txt\" has a \"..\" in its name.\n", strFailed}},
        {"\"..\" at the end", {{"oem/..", ""}, stCfg}, "", {}, -1, {}, {"has a \"..\" in its name"}},
        {"an absolute name", {stCfg, {kEscaped, "x"}}, "", {}, -1, {}, {"has an absolute name"}},
        {"a backslash", {{"oem\\..\\custom_top_member.txt", "x"}}, "", {}, -1, {}, {"'\\' in its name"}},
        {"a control character", {{std::string("oem/\n..\0x", 9), "x"}}, "", {}, -1, {},
         {"member 1 \"oem/?..?x\" has an empty or cut name"}},
        {"encrypted", {{"oem/cfginfo.txt", strCfg, 0, 1}}, "", {}, -1, {}, {"is encrypted"}},
        {"another local name", {{"oem/cfginfo.txt", strCfg, 0, 0, "oem/../custom_top_member.txt"}}, "",
         {}, -1, {}, {"has a local header that differs from its central entry"}},
        {"a member left out of the listing",
         {stCfg, {"oem/../custom_top_member.txt", "x", 0, 0, "", -1, 0, true}, stRes}, "", {}, -1,
         {}, {"member 2 \"oem/res.zip\" does not follow the member before it"}},
        {"stored with two sizes", {{"oem/cfginfo.txt", strCfg, 0, 0, "", 3}}, "", {}, -1, {},
         {"is stored with two sizes"}},
        {"more than /tmp holds", vecHuge, "", {}, -1, {}, {" free in /tmp.\n", strFailed}},
        // Inflates to 60000 bytes, lists 10: counted before anything is unpacked.
        {"a listing that understates its data",
         {stCfg, {"oem/res.zip", DeflateStored(std::string(60000, 'x')), 0, 0, "", 10, 8}}, "", {},
         -1, {},
         {"refuse /tmp/custom.zip: its members hold more data than the " +
              std::to_string(strCfg.size() + 10) + " bytes that it lists.\n",
          strFailed}},
        {"a folder under a fixed name", {stCfg, {"oem/bootlogo_non.gz/evil", "x"}}, "", {}, -1, {},
         {"member 2 \"oem/bootlogo_non.gz/evil\" makes a folder of a file that the loaders take",
          strFailed}},
        // Unpacking fails at the second member: the first goes too.
        {"damaged data", {stCfg, {"oem/res.zip", "no deflate stream", 0, 0, "", 4000, 8}}, "", {}, -2, {},
         {"]mkdir -p /tmp/oem;unzip -o /tmp/custom.zip 'oem/*' -d /tmp </dev/null .\n", strFailed}},
        {"no archive", {}, "", {}, -1, {}, {"refuse /tmp/custom.zip: cannot be read: ", strFailed}},
        {"damaged archive", {}, "PK\x03\x04 this is not a zip archive", {}, -1, {},
         {"refuse /tmp/custom.zip: no end of central directory.\n", strFailed}},
        {"cut archive", {}, MakeZip(vecAll).substr(0, 200), {}, -1, {}, {strFailed}},
    };
    m_stScratch.Write("nvram", kNvram);
    const std::string strVictim = m_stScratch.Path("victim.txt");
    for (const LoadCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        ClearTmp();
        m_stScratch.Remove("calls");
        m_stScratch.Write("victim.txt", "outside");
        for (const char *pszKey : {"ManuInfo", "CfgInfo"}) {
            m_stScratch.Remove(std::string("rc.loadtools.") + pszKey);
        }
        for (const char *pszKey : {"bootlogo_non.gz", "res_compress.tar.gz"}) {
            m_stScratch.Remove(std::string("rc.flash_tool.") + pszKey);
        }
        for (const auto &[strTool, strKey] : stCase.vecRc) {
            SetRc(strTool, strKey, strKey == "ManuInfo" ? 2 : 1);
        }
        if (!stCase.vecMembers.empty()) {
            std::ofstream("/tmp/custom.zip", std::ios::binary) << MakeZip(stCase.vecMembers);
        } else if (!stCase.strArchive.empty()) {
            std::ofstream("/tmp/custom.zip", std::ios::binary) << stCase.strArchive;
        }
        // The component pass has just written the package's own boot logo.
        std::ofstream("/tmp/bootlogo_non.gz", std::ios::binary) << "logo of the package";
        std::filesystem::create_directory("/tmp/oem");
        for (const char *pszPath : stCase.vecLinks) {
            ASSERT_EQ(symlink(strVictim.c_str(), pszPath), 0) << pszPath;
        }
        size_t ulLogAt = m_stLog.Text().size();

        int iRet = UPDATE_LoadCustom("/tmp/custom.zip");
        if (stCase.iRet == -2) {
            EXPECT_NE(iRet, 0);
        } else {
            EXPECT_EQ(iRet, stCase.iRet);
        }
        EXPECT_EQ(Calls(), stCase.vecCalls);
        std::string strLog = m_stLog.Text().substr(ulLogAt);
        for (const std::string &strLine : stCase.vecLog) {
            EXPECT_NE(strLog.find(strLine), std::string::npos) << strLine << "\nin:\n" << strLog;
        }
        // Nothing reached outside "/tmp/oem"; a failed unpacking leaves nothing.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(kEscaped)));
        EXPECT_EQ(CustomReadFile(strVictim), "outside");
        if (iRet == 0) {
            EXPECT_TRUE(std::filesystem::is_directory("/tmp/oem"));
            for (const auto &stEntry : std::filesystem::recursive_directory_iterator("/tmp/oem")) {
                const auto ePerms = stEntry.symlink_status().permissions();
                EXPECT_EQ(ePerms & (std::filesystem::perms::set_uid | std::filesystem::perms::set_gid |
                                    std::filesystem::perms::sticky_bit),
                          std::filesystem::perms::none)
                    << stEntry.path();
            }
        } else {
            EXPECT_TRUE(!std::filesystem::exists("/tmp/oem") || std::filesystem::is_empty("/tmp/oem"));
            EXPECT_EQ(CustomReadFile("/tmp/bootlogo_non.gz"), "logo of the package");
        }
        if (stCase.vecCalls == vecAllCalls) {
            // What each tool got: the adapted manufacturing lines, the
            // archive's files, the archive's boot logo in place of the package's.
            EXPECT_EQ(Seen(1), strManuAdapted);
            EXPECT_EQ(CustomReadFile("/tmp/oem/manuinfo.txt"), strManu);
            EXPECT_EQ(Seen(2), strCfg);
            EXPECT_EQ(Seen(3), strLogo);
            EXPECT_FALSE(std::filesystem::exists("/tmp/oem/bootlogo_non.gz"));
            EXPECT_EQ(CustomReadFile("/tmp/bootlogo_non.gz"), strLogo);
            EXPECT_EQ(std::system("tar tzf /tmp/res_compress.tar.gz | grep -qx res.zip"), 0);
            EXPECT_EQ(Seen(4), CustomReadFile("/tmp/res_compress.tar.gz"));
        } else if (stCase.vecCalls == vecCfgCall) {
            EXPECT_EQ(Seen(1), strCfg);
            EXPECT_EQ(CustomReadFile("/tmp/bootlogo_non.gz"), "logo of the package");
        }
    }
}

// The three loaders that log nothing for an absent member, run against an empty unpack directory.
// The manufacturing loader is left out, since it logs its path in any case.
TEST_F(CustomToolsTest, AbsentMembersRunNothing)
{
    std::filesystem::create_directory("/tmp/oem");
    EXPECT_EQ(UPDATE_LoadLogoFile("bootlogo_non.gz"), 0);
    EXPECT_EQ(UPDATE_LoadResFile("res.zip"), 0);
    EXPECT_EQ(UPDATE_LoadCfgInfo("/tmp/oem/cfginfo.txt"), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_stLog.Text(), "");
}

TEST_F(CustomToolsTest, LanguageConfiguration)
{
    struct Case {
        const char *pszName;
        const char *pszDoc;
        int iLoadRc;
        std::vector<std::string> vecCalls;
        std::string strLoaded;
        std::vector<std::string> vecLog;
        bool bLinkLeft = false; // a link to a file outside under the file's name
    };
    const Case astCases[] = {
        {"link left under the name",
         "<D><ACustomCfg SupportLanguage=\"2\"/><CurLanguage>1</CurLanguage></D>", 0,
         {"loadtools /tmp/cfginfo.txt CfgInfo"},
         "@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:EN\r\nSUPPORT_LANGUAGE:2,0,0,0\r\n$$\r\n", {},
         true},
        {"example", "<D><ACustomCfg SupportLanguage=\"3,0,0,0\"/><CurLanguage>1</CurLanguage></D>", 0,
         {"loadtools /tmp/cfginfo.txt CfgInfo"},
         "@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:EN\r\nSUPPORT_LANGUAGE:3,0,0,0\r\n$$\r\n",
         {"Get xml language default:1, support:3,0,0,0.", "]loadtools /tmp/cfginfo.txt CfgInfo\n"}},
        {"id without a row", "<D><ACustomCfg SupportLanguage=\"0,256\"/><CurLanguage>40</CurLanguage></D>",
         0, {"loadtools /tmp/cfginfo.txt CfgInfo"},
         "@@\r\nE_CONFIG_VER:1.00\r\nSUPPORT_LANGUAGE:0,100,0,0\r\n$$\r\n",
         {"Get xml language default:40, support:0,256,0,0."}},
        {"load fails", "<D><ACustomCfg SupportLanguage=\"1\"/><CurLanguage>0</CurLanguage></D>", 3,
         {"loadtools /tmp/cfginfo.txt CfgInfo"},
         "@@\r\nE_CONFIG_VER:1.00\r\nDEFAULT_LANGUAGE:ZH\r\nSUPPORT_LANGUAGE:1,0,0,0\r\n$$\r\n",
         {"Failed to load /tmp/cfginfo.txt, 3."}},
        {"not supported", "<D><ACustomCfg SupportLanguage=\"3\"/><CurLanguage>200</CurLanguage></D>", 0,
         {}, "", {"Default language(200) is not in support language(3/0/0/0)."}},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        m_stScratch.Remove("calls");
        m_stScratch.Remove("seen.1");
        SetRc("loadtools", "CfgInfo", stCase.iLoadRc);
        m_stScratch.Write("devcap.xml", stCase.pszDoc);
        m_stScratch.Write("victim.txt", "outside");
        if (stCase.bLinkLeft) {
            ASSERT_EQ(symlink(m_stScratch.Path("victim.txt").c_str(), "/tmp/cfginfo.txt"), 0);
        }
        size_t ulLogAt = m_stLog.Text().size();

        UPDATE_LoadLanguageCfgFrom(m_stScratch.Path("devcap.xml").c_str());

        EXPECT_EQ(Calls(), stCase.vecCalls);
        if (!stCase.vecCalls.empty()) {
            EXPECT_EQ(Seen(1), stCase.strLoaded);
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("/tmp/cfginfo.txt")));
        EXPECT_EQ(CustomReadFile(m_stScratch.Path("victim.txt")), "outside");
        std::string strLog = m_stLog.Text().substr(ulLogAt);
        for (const std::string &strLine : stCase.vecLog) {
            EXPECT_NE(strLog.find(strLine), std::string::npos) << strLine << "\nin:\n" << strLog;
        }
        if (stCase.iLoadRc == 0) {
            EXPECT_EQ(strLog.find("Failed to load"), std::string::npos) << strLog;
        }
    }
}

} // namespace
