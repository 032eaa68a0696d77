// Boot environment: the rewrite decision, the environment size, CRC-32 and
// the checksum rewrite. The rewrite on MTD devices runs only where the rig
// names them: UPDATE_TEST_ENV_MTD and UPDATE_TEST_BAKENV_MTD (both erased and
// rewritten), UPDATE_TEST_ENV_BAD_MTD (a device with a bad block in its first
// 512 KiB), UPDATE_TEST_BAKENV_BAD_MTD (one whose second erase block is bad),
// and UPDATE_TEST_ENV_FAULT_MTD or UPDATE_TEST_BAKENV_FAULT_MTD (a device whose
// read, erase, write or read-back the rig makes fail, as UPDATE_TEST_ENV_FAULT
// says).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "env_crc32.h"
#include "update_nvram.h"
#include "update_shared.h"
#include "ver_fixture.h"

namespace {

// Bitwise CRC-32 (reflected 0xEDB88320, inverted in and out), independent of
// the table-driven code under test.
uint32_t BitwiseCrc32(const uint8_t *puc, size_t ulLen)
{
    uint32_t ulCrc = 0xFFFFFFFFu;
    for (size_t i = 0; i < ulLen; ++i) {
        ulCrc ^= puc[i];
        for (int iBit = 0; iBit < 8; ++iBit) {
            ulCrc = (ulCrc >> 1) ^ (0xEDB88320u & (0u - (ulCrc & 1u)));
        }
    }
    return ~ulCrc;
}

std::vector<uint8_t> Pattern(size_t ulLen, uint32_t ulSeed)
{
    std::vector<uint8_t> v(ulLen);
    uint32_t ulX = ulSeed;
    for (uint8_t &uc : v) {
        ulX = ulX * 1103515245u + 12345u;
        uc = (uint8_t)(ulX >> 16);
    }
    return v;
}

uint32_t Le32(const uint8_t *puc)
{
    return (uint32_t)puc[0] | ((uint32_t)puc[1] << 8) | ((uint32_t)puc[2] << 16) |
           ((uint32_t)puc[3] << 24);
}

TEST(Crc32, KnownAnswers)
{
    const uint8_t *puc = (const uint8_t *)"123456789";
    EXPECT_EQ(FUNC_Crc32(0, puc, 9), 0xCBF43926u);
    EXPECT_EQ(FUNC_Crc32Update(0xFFFFFFFFu, puc, 9), ~0xCBF43926u);
    EXPECT_EQ(FUNC_Crc32(0, puc, 0), 0u);
    const uint8_t *pucFox = (const uint8_t *)"The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(FUNC_Crc32(0, pucFox, 43), 0x414FA339u);
    // Chained over two pieces gives the CRC of the whole.
    EXPECT_EQ(FUNC_Crc32(FUNC_Crc32(0, puc, 4), puc + 4, 5), 0xCBF43926u);
}

TEST(Crc32, EveryAlignmentAndLength)
{
    std::vector<uint8_t> v = Pattern(200, 1);
    for (size_t ulOff = 0; ulOff < 8; ++ulOff) {
        for (size_t ulLen = 0; ulLen + ulOff <= v.size(); ulLen += 7) {
            ASSERT_EQ(FUNC_Crc32(0, v.data() + ulOff, ulLen), BitwiseCrc32(v.data() + ulOff, ulLen))
                << "offset " << ulOff << " length " << ulLen;
        }
    }
}

TEST(EnvCrc, SetCrcOverBothSizes)
{
    for (uint32_t ulSize : {UPDATE_ENV_SIZE_SMALL, UPDATE_ENV_SIZE_LARGE}) {
        SCOPED_TRACE(ulSize);
        // Environment followed by bytes that belong to nothing.
        std::vector<uint8_t> v = Pattern(UPDATE_ENV_SIZE_LARGE + 4096, ulSize);
        const std::vector<uint8_t> vOld = v;
        EnvSetCrc(v.data(), ulSize);
        EXPECT_EQ(Le32(v.data()), BitwiseCrc32(vOld.data() + 4, ulSize - 4));
        EXPECT_TRUE(std::equal(v.begin() + 4, v.end(), vOld.begin() + 4));
    }
}

TEST(EnvCrc, SizeFromPackageVersion)
{
    const struct {
        const char *pszPub;
        uint32_t ulSize;
    } aRows[] = {
        {"B0121P99", UPDATE_ENV_SIZE_LARGE}, {"B0122P14", UPDATE_ENV_SIZE_LARGE},
        {"B0122P15", UPDATE_ENV_SIZE_SMALL}, {"B0122P16", UPDATE_ENV_SIZE_SMALL},
        {"B0123P00", UPDATE_ENV_SIZE_SMALL}, {"B0130", UPDATE_ENV_SIZE_SMALL},
        {"B0122", UPDATE_ENV_SIZE_LARGE},    {"B0122P1", UPDATE_ENV_SIZE_LARGE},
        {"B0122L15", UPDATE_ENV_SIZE_SMALL}, {"A012", UPDATE_ENV_SIZE_LARGE},
        {"B01", UPDATE_ENV_SIZE_LARGE},      {"", UPDATE_ENV_SIZE_LARGE},
    };
    for (const auto &stRow : aRows) {
        SCOPED_TRACE(stRow.pszPub);
        std::snprintf(g_szImagePubVersion, sizeof(g_szImagePubVersion), "%s", stRow.pszPub);
        EXPECT_EQ(EnvSizeForImage(), stRow.ulSize);
    }
}

struct NeedRow {
    const char *pszName;
    const char *pszInner;
    const char *pszBoard; // nullptr: no file
    const char *pszRev;   // nullptr: no file
    const char *pszPub;
    int iResult;
    const char *pszOut;
};

const NeedRow kNeedRows[] = {
    {"other firmware line", "KXDBV512R007B03", "BRD\n", "1.57\n", "B0121P01", 0, ""},
    {"empty inner version", "", "BRD\n", "1.57\n", "B0121P01", 0, ""},
    {"KX line, old package", "KXDBV512R007B04.1", "BRD\n", "1.58\n", "B0121P01", 1,
     "Image need to update env\n"},
    {"LX line, old package", "LXDBV628R002B09", "BRD\n", "1.58\n", "B0122P14", 1,
     "Image need to update env\n"},
    {"excluded board 48", "KXDBV512R007B04", "QTM-K540-H24@48-C\n", "1.57\n", "B0121P01", 0, ""},
    {"excluded board 96", "KXDBV512R007B04", "QTM-K540-H24@96-C\n", "1.57\n", "B0121P01", 0, ""},
    {"board only begins like an excluded one", "KXDBV512R007B04", "QTM-K540-H24@48-CX\n", "1.58\n",
     "B0121P01", 1, "Image need to update env\n"},
    {"new package, old boot loader", "KXDBV512R007B04", "BRD\n", "1.57\n", "B0122P15", 1,
     "Local need to update env\n"},
    {"new package, boot loader 58", "KXDBV512R007B04", "BRD\n", "1.58\n", "B0122P15", 0, ""},
    {"newer package, boot loader 59", "KXDBV512R007B04", "BRD\n", "1.59\n", "B0123P00", 0, ""},
    {"revision ends after one character", "KXDBV512R007B04", "BRD\n", "1.5\n", "B0122P15", 1,
     "Local need to update env\n"},
    {"revision ends after one larger character", "KXDBV512R007B04", "BRD\n", "1.6\n", "B0122P15",
     0, ""},
    {"revision empty line", "KXDBV512R007B04", "BRD\n", "\n", "B0122P15", 1,
     "Local need to update env\n"},
    {"revision file empty", "KXDBV512R007B04", "BRD\n", "", "B0122P15", 0, ""},
    {"revision file missing", "KXDBV512R007B04", "BRD\n", nullptr, "B0122P15", 0, ""},
    {"board file missing", "KXDBV512R007B04", nullptr, "1.58\n", "B0121P01", 1,
     "Image need to update env\n"},
    {"short package version", "KXDBV512R007B04", "BRD\n", "1.58\n", "A012", 1,
     "Image need to update env\n"},
    {"package version without B", "KXDBV512R007B04", "BRD\n", "1.58\n", "B0122", 1,
     "Image need to update env\n"},
};

TEST(NeedUpdateEnv, Table)
{
    for (const NeedRow &stRow : kNeedRows) {
        SCOPED_TRACE(stRow.pszName);
        VerScratch stDir;
        stDir.WriteIf("board_type", stRow.pszBoard);
        stDir.WriteIf("uboot_rev", stRow.pszRev);
        std::snprintf(g_szLocalInnerVersion, sizeof(g_szLocalInnerVersion), "%s", stRow.pszInner);
        std::snprintf(g_szImagePubVersion, sizeof(g_szImagePubVersion), "%s", stRow.pszPub);
        testing::internal::CaptureStdout();
        EXPECT_EQ(NeedUpdateEnvFrom(stDir.Src()), stRow.iResult);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), stRow.pszOut);
    }
}

// ---- The rewrite on files: refused before anything is changed ----

std::string ReadAll(const std::string &strPath)
{
    std::ifstream stIn(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stIn), {});
}

TEST(EnvRewrite, PlainFilesAreLeftAlone)
{
    const std::string strEnv(UPDATE_ENV_SIZE_SMALL, 'e');
    const std::string strBak(UPDATE_ENV_SIZE_SMALL, 'b');
    const struct {
        const char *pszName;
        bool bEnv, bBak;
        std::string strEnv;
        std::string strOut; // start of standard output; "@" stands for the scratch directory
        std::string strCheckOut; // the same of the checks alone, which read nothing
    } aRows[] = {
        {"primary missing", false, true, strEnv, "Failed to open @/env\n",
         "Failed to open @/env\n"},
        {"backup missing", true, false, strEnv, "Failed to open @/bakenv\n",
         "Failed to open @/bakenv\n"},
        // A short read is a failure, before anything is erased.
        {"primary short", true, true, strEnv.substr(0, 1000), "Env Failed to read flash\n",
         "Failed to get MTD info of @/env: "},
        {"not MTD devices", true, true, strEnv, "Failed to get MTD info of @/env: ",
         "Failed to get MTD info of @/env: "},
    };
    for (const auto &stRow : aRows) {
        SCOPED_TRACE(stRow.pszName);
        VerScratch stDir;
        if (stRow.bEnv) {
            stDir.Write("env", stRow.strEnv);
        }
        if (stRow.bBak) {
            stDir.Write("bakenv", strBak);
        }
        for (bool bCheckOnly : {false, true}) {
            SCOPED_TRACE(bCheckOnly ? "checks alone" : "rewrite");
            std::string strExpect = bCheckOnly ? stRow.strCheckOut : stRow.strOut;
            size_t ulAt = strExpect.find('@');
            if (ulAt != std::string::npos) {
                strExpect.replace(ulAt, 1, stDir.Dir());
            }
            const std::string strEnvPath = stDir.Path("env");
            const std::string strBakPath = stDir.Path("bakenv");
            testing::internal::CaptureStdout();
            EXPECT_EQ(bCheckOnly ? UpdateEnvCheckOn(strEnvPath.c_str(), strBakPath.c_str(),
                                                    UPDATE_ENV_SIZE_SMALL)
                                 : UpdateEnvCrcOn(strEnvPath.c_str(), strBakPath.c_str(),
                                                  UPDATE_ENV_SIZE_SMALL),
                      -1);
            std::string strOut = testing::internal::GetCapturedStdout();
            EXPECT_EQ(strOut.rfind(strExpect, 0), 0u) << strOut;
            if (stRow.bEnv) {
                EXPECT_EQ(ReadAll(strEnvPath), stRow.strEnv);
            }
            if (stRow.bBak) {
                EXPECT_EQ(ReadAll(strBakPath), strBak);
            }
        }
    }
}

// ---- The rewrite on MTD devices (rig only) ----

struct MtdDev {
    int iFd = -1;
    mtd_info_user stInfo{};
    explicit MtdDev(const char *pszPath)
    {
        iFd = open(pszPath, O_RDWR | O_SYNC);
        if (iFd >= 0 && ioctl(iFd, MEMGETINFO, &stInfo) != 0) {
            close(iFd);
            iFd = -1;
        }
    }
    ~MtdDev()
    {
        if (iFd >= 0) {
            close(iFd);
        }
    }
    // Erases the good blocks of [0, ulLen) and writes the data there.
    bool Fill(const std::vector<uint8_t> &vData)
    {
        uint32_t ulLen = (uint32_t)vData.size();
        for (uint32_t ulOff = 0; ulOff < ulLen; ulOff += stInfo.erasesize) {
            int64_t llOff = ulOff;
            if (ioctl(iFd, MEMGETBADBLOCK, &llOff) > 0) {
                continue;
            }
            erase_info_user stErase = {ulOff, stInfo.erasesize};
            if (ioctl(iFd, MEMERASE, &stErase) != 0 ||
                pwrite(iFd, vData.data() + ulOff, stInfo.erasesize, ulOff) !=
                    (ssize_t)stInfo.erasesize) {
                return false;
            }
        }
        return true;
    }
    // The good blocks of [0, vOld.size()) still hold vOld.
    bool GoodBlocksHold(const std::vector<uint8_t> &vOld)
    {
        std::vector<uint8_t> vNow = Read((uint32_t)vOld.size());
        for (uint32_t ulOff = 0; ulOff < vOld.size(); ulOff += stInfo.erasesize) {
            int64_t llOff = ulOff;
            if (ioctl(iFd, MEMGETBADBLOCK, &llOff) > 0) {
                continue;
            }
            if (vNow.size() < ulOff + stInfo.erasesize ||
                std::memcmp(vNow.data() + ulOff, vOld.data() + ulOff, stInfo.erasesize) != 0) {
                return false;
            }
        }
        return true;
    }
    std::vector<uint8_t> Read(uint32_t ulLen)
    {
        std::vector<uint8_t> v(ulLen);
        uint32_t ulDone = 0;
        while (ulDone < ulLen) {
            ssize_t lGot = pread(iFd, v.data() + ulDone, ulLen - ulDone, ulDone);
            if (lGot <= 0) {
                v.resize(ulDone);
                break;
            }
            ulDone += (uint32_t)lGot;
        }
        return v;
    }
};

const char *RigDev(const char *pszVar)
{
    const char *psz = std::getenv(pszVar);
    return psz != nullptr && *psz != '\0' ? psz : nullptr;
}

TEST(EnvRewriteRig, BothCopiesBothSizes)
{
    const char *pszEnv = RigDev("UPDATE_TEST_ENV_MTD");
    const char *pszBak = RigDev("UPDATE_TEST_BAKENV_MTD");
    if (pszEnv == nullptr || pszBak == nullptr) {
        GTEST_SKIP() << "no rig MTD devices named";
    }
    for (uint32_t ulSize : {UPDATE_ENV_SIZE_SMALL, UPDATE_ENV_SIZE_LARGE}) {
        SCOPED_TRACE(ulSize);
        std::vector<uint8_t> avOld[2];
        const char *apszDev[2] = {pszEnv, pszBak};
        for (int i = 0; i < 2; ++i) {
            MtdDev stDev(apszDev[i]);
            ASSERT_GE(stDev.iFd, 0) << apszDev[i];
            ASSERT_GE(stDev.stInfo.size, UPDATE_ENV_SIZE_LARGE);
            avOld[i] = Pattern(stDev.stInfo.size, ulSize + i);
            ASSERT_TRUE(stDev.Fill(avOld[i]));
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(UpdateEnvCrcOn(pszEnv, pszBak, ulSize), 0);
        testing::internal::GetCapturedStdout();
        for (int i = 0; i < 2; ++i) {
            MtdDev stDev(apszDev[i]);
            std::vector<uint8_t> vNew = stDev.Read(stDev.stInfo.size);
            ASSERT_EQ(vNew.size(), avOld[i].size());
            EXPECT_EQ(Le32(vNew.data()), BitwiseCrc32(avOld[i].data() + 4, ulSize - 4));
            EXPECT_TRUE(std::equal(vNew.begin() + 4, vNew.end(), avOld[i].begin() + 4));
        }
    }
}


// One rewrite: its result, standard output and log.
// The contents with bytes 0-3 set to the CRC-32 of bytes 4..ulSize-1.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> v, uint32_t ulSize)
{
    uint32_t ulCrc = BitwiseCrc32(v.data() + 4, ulSize - 4);
    for (int i = 0; i < 4; ++i) {
        v[i] = (uint8_t)(ulCrc >> (8 * i));
    }
    return v;
}

struct EnvRun {
    int iResult = 0;
    std::string strOut;
    std::string strLog;
};

EnvRun RunRewrite(const char *pszEnv, const char *pszBak, uint32_t ulSize)
{
    VerLogCapture stLog;
    testing::internal::CaptureStdout();
    EnvRun stRun;
    stRun.iResult = UpdateEnvCrcOn(pszEnv, pszBak, ulSize);
    stRun.strOut = testing::internal::GetCapturedStdout();
    stRun.strLog = stLog.Text();
    return stRun;
}

// The message is the last log line, and the printed text all of standard
// output.
struct EnvReport {
    const char *pszLog;
    const char *pszOut;
};

void ExpectReport(const EnvRun &stRun, const EnvReport &stReport)
{
    EXPECT_EQ(stRun.strOut, stReport.pszOut);
    const std::string strLine = std::string("]") + stReport.pszLog;
    EXPECT_TRUE(stRun.strLog.size() >= strLine.size() &&
                stRun.strLog.compare(stRun.strLog.size() - strLine.size(), strLine.size(),
                                     strLine) == 0)
        << stRun.strLog;
}

// The fault that the rig sets on the fault device (UPDATE_TEST_ENV_FAULT) and
// what a 512 KiB rewrite reports when it hits the primary or the backup.
struct FaultRow {
    const char *pszFault;
    EnvReport stEnv;
    EnvReport stBak;
    bool bPrimaryRestored; // when the fault hits the backup: the primary was rewritten first
};

#define ENV_ERASE_TEXT " Failed to erase flash stFhEraseInfo (0x0, 0x80000), lRet=-1\n"
const FaultRow kFaultRows[] = {
    {"read",
     {"Env Failed to read flash", "Env Failed to read flash\n"},
     {"BakEnv Failed to read flash", "BakEnv Failed to read flash\n"},
     false},
    {"erase",
     {"Env" ENV_ERASE_TEXT, "Env" ENV_ERASE_TEXT},
     {"BakEnv" ENV_ERASE_TEXT, "BakEnv" ENV_ERASE_TEXT},
     true},
    // Without a line end, in the log and on standard output.
    {"write",
     {"Failed to wirte bakenv", "Failed to wirte bakenv"},
     {"Failed to wirte bakenv", "Failed to wirte bakenv"},
     true},
    {"verify",
     {"Env Failed to verify flash", "Env Failed to verify flash\n"},
     {"BakEnv Failed to verify flash", "BakEnv Failed to verify flash\n"},
     true},
};
#undef ENV_ERASE_TEXT

const FaultRow *RigFault()
{
    const char *pszFault = std::getenv("UPDATE_TEST_ENV_FAULT");
    for (const FaultRow &stRow : kFaultRows) {
        if (pszFault != nullptr && std::strcmp(pszFault, stRow.pszFault) == 0) {
            return &stRow;
        }
    }
    ADD_FAILURE() << "UPDATE_TEST_ENV_FAULT names no known fault: "
                  << (pszFault != nullptr ? pszFault : "(unset)");
    return nullptr;
}

// A failure in the first device (a 512 KiB rewrite) leaves the second as it was.
void ExpectBackupIntact(const char *pszFirst, const char *pszBak, EnvRun *pstRun)
{
    MtdDev stBak(pszBak);
    ASSERT_GE(stBak.iFd, 0);
    std::vector<uint8_t> vOld = Pattern(UPDATE_ENV_SIZE_LARGE, 99);
    ASSERT_TRUE(stBak.Fill(vOld));
    *pstRun = RunRewrite(pszFirst, pszBak, UPDATE_ENV_SIZE_LARGE);
    EXPECT_EQ(pstRun->iResult, -1);
    EXPECT_EQ(stBak.Read(UPDATE_ENV_SIZE_LARGE), vOld);
}


// The copy holds vOld's environment with its CRC over either size: the old
// checksum (not yet rewritten) or the new one.
bool ValidCopy(const std::vector<uint8_t> &vNow, const std::vector<uint8_t> &vOld)
{
    if (vNow.size() != vOld.size() || !std::equal(vNow.begin() + 4, vNow.end(), vOld.begin() + 4)) {
        return false;
    }
    const uint32_t ulCrc = Le32(vNow.data());
    return ulCrc == BitwiseCrc32(vNow.data() + 4, UPDATE_ENV_SIZE_SMALL - 4) ||
           ulCrc == BitwiseCrc32(vNow.data() + 4, UPDATE_ENV_SIZE_LARGE - 4);
}

// Runs the rewrite from 128 to 512 KiB in a child that is killed once it has
// made iStops system calls (0: before the first; -1: never). The child is
// traced: a call's effect is complete when the kill comes, as at any moment
// between two calls. Returns the number of calls made, or -1.
int RewriteKilledAfter(const char *pszEnv, const char *pszBak, int iStops)
{
    std::fflush(stdout);
    const pid_t iPid = fork();
    if (iPid < 0) {
        return -1;
    }
    if (iPid == 0) {
        const int iNull = open("/dev/null", O_WRONLY);
        dup2(iNull, 1);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        _exit(UpdateEnvCrcOn(pszEnv, pszBak, UPDATE_ENV_SIZE_LARGE) == 0 ? 0 : 1);
    }
    int iStatus = 0;
    int iCalls = 0;
    waitpid(iPid, &iStatus, 0);
    ptrace(PTRACE_SETOPTIONS, iPid, nullptr, (void *)(long)PTRACE_O_TRACESYSGOOD);
    // Every call stops twice: at its entry and at its exit.
    for (int iStop = 0;; ++iStop) {
        if (iStops >= 0 && iCalls == iStops && iStop % 2 == 0) {
            kill(iPid, SIGKILL);
            waitpid(iPid, &iStatus, 0);
            return iCalls;
        }
        ptrace(PTRACE_SYSCALL, iPid, nullptr, nullptr);
        if (waitpid(iPid, &iStatus, 0) != iPid || WIFEXITED(iStatus) || WIFSIGNALED(iStatus)) {
            return WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0 ? iCalls : -1;
        }
        if (iStop % 2 == 1) {
            ++iCalls;
        }
    }
}

// The rewrite from 128 to 512 KiB killed between any two of its system calls
// leaves at least one valid copy.
TEST(EnvRewriteRig, KilledAtAnyMomentLeavesAValidCopy)
{
    const char *pszEnv = RigDev("UPDATE_TEST_ENV_MTD");
    const char *pszBak = RigDev("UPDATE_TEST_BAKENV_MTD");
    if (pszEnv == nullptr || pszBak == nullptr) {
        GTEST_SKIP() << "no rig MTD devices named";
    }
    const char *apszDev[2] = {pszEnv, pszBak};
    std::vector<uint8_t> avOld[2];
    auto fnLay = [&](uint32_t ulSeed) {
        for (int i = 0; i < 2; ++i) {
            MtdDev stDev(apszDev[i]);
            avOld[i] = WithCrc(Pattern(UPDATE_ENV_SIZE_LARGE, ulSeed + i), UPDATE_ENV_SIZE_SMALL);
            if (stDev.iFd < 0 || !stDev.Fill(avOld[i])) {
                return false;
            }
        }
        return true;
    };
    // A whole run counts the calls.
    ASSERT_TRUE(fnLay(1));
    const int iCalls = RewriteKilledAfter(pszEnv, pszBak, -1);
    ASSERT_GT(iCalls, 4);
    for (int iKill = 0; iKill <= iCalls; ++iKill) {
        SCOPED_TRACE("killed after " + std::to_string(iKill) + " of " + std::to_string(iCalls) +
                     " calls");
        ASSERT_TRUE(fnLay(100 + (uint32_t)iKill));
        // Killed there, or (the last calls vary by a few) run to its end.
        ASSERT_GE(RewriteKilledAfter(pszEnv, pszBak, iKill), 0);
        bool abValid[2];
        for (int i = 0; i < 2; ++i) {
            MtdDev stDev(apszDev[i]);
            ASSERT_GE(stDev.iFd, 0);
            abValid[i] = ValidCopy(stDev.Read(UPDATE_ENV_SIZE_LARGE), avOld[i]);
        }
        EXPECT_TRUE(abValid[0] || abValid[1]);
    }
}

TEST(EnvRewriteRig, BadBlockInPrimary)
{
    const char *pszBad = RigDev("UPDATE_TEST_ENV_BAD_MTD");
    const char *pszBak = RigDev("UPDATE_TEST_BAKENV_MTD");
    if (pszBad == nullptr || pszBak == nullptr) {
        GTEST_SKIP() << "no rig device with a bad block named";
    }
    // Nothing is erased on the device with the bad block either.
    MtdDev stBad(pszBad);
    ASSERT_GE(stBad.iFd, 0);
    std::vector<uint8_t> vOld = Pattern(UPDATE_ENV_SIZE_LARGE, 7);
    ASSERT_TRUE(stBad.Fill(vOld));
    EnvRun stRun;
    ExpectBackupIntact(pszBad, pszBak, &stRun);
    EXPECT_TRUE(stBad.GoodBlocksHold(vOld));
}

// A bad block (the second erase block) in the backup: a 512 KiB rewrite fails
// before the primary is erased; a 128 KiB one, whose range lies before the bad
// block, rewrites both copies.
TEST(EnvRewriteRig, BadBlockInBackup)
{
    const char *pszEnv = RigDev("UPDATE_TEST_ENV_MTD");
    const char *pszBad = RigDev("UPDATE_TEST_BAKENV_BAD_MTD");
    if (pszEnv == nullptr || pszBad == nullptr) {
        GTEST_SKIP() << "no rig backup device with a bad block named";
    }
    MtdDev stEnv(pszEnv);
    MtdDev stBad(pszBad);
    ASSERT_GE(stEnv.iFd, 0);
    ASSERT_GE(stBad.iFd, 0);
    ASSERT_EQ(stBad.stInfo.erasesize, UPDATE_ENV_SIZE_SMALL);
    const std::vector<uint8_t> vEnvOld = Pattern(stEnv.stInfo.size, 11);
    const std::vector<uint8_t> vBadOld = Pattern(UPDATE_ENV_SIZE_LARGE, 13);
    ASSERT_TRUE(stEnv.Fill(vEnvOld));
    ASSERT_TRUE(stBad.Fill(vBadOld));

    EXPECT_EQ(RunRewrite(pszEnv, pszBad, UPDATE_ENV_SIZE_LARGE).iResult, -1);
    EXPECT_EQ(stEnv.Read(stEnv.stInfo.size), vEnvOld);
    EXPECT_TRUE(stBad.GoodBlocksHold(vBadOld));

    EXPECT_EQ(RunRewrite(pszEnv, pszBad, UPDATE_ENV_SIZE_SMALL).iResult, 0);
    EXPECT_EQ(stEnv.Read(stEnv.stInfo.size), WithCrc(vEnvOld, UPDATE_ENV_SIZE_SMALL));
    EXPECT_TRUE(stBad.GoodBlocksHold(WithCrc(vBadOld, UPDATE_ENV_SIZE_SMALL)));
}

// The rig sets the fault on the primary: the call fails with the fault's
// report and the backup keeps its contents.
TEST(EnvRewriteRig, FailingPrimary)
{
    const char *pszFault = RigDev("UPDATE_TEST_ENV_FAULT_MTD");
    const char *pszBak = RigDev("UPDATE_TEST_BAKENV_MTD");
    if (pszFault == nullptr || pszBak == nullptr) {
        GTEST_SKIP() << "no rig fault device named";
    }
    const FaultRow *pstFault = RigFault();
    ASSERT_NE(pstFault, nullptr);
    EnvRun stRun;
    ExpectBackupIntact(pszFault, pszBak, &stRun);
    ExpectReport(stRun, pstFault->stEnv);
}

// The rig sets the fault on the backup: the call fails with the fault's
// report, and the primary holds what it held before: it was never touched
// (the backup could not be read) or it was put back (the backup was erased
// or written).
TEST(EnvRewriteRig, FailingBackup)
{
    const char *pszEnv = RigDev("UPDATE_TEST_ENV_MTD");
    const char *pszFault = RigDev("UPDATE_TEST_BAKENV_FAULT_MTD");
    if (pszEnv == nullptr || pszFault == nullptr) {
        GTEST_SKIP() << "no rig fault device named as the backup";
    }
    const FaultRow *pstFault = RigFault();
    ASSERT_NE(pstFault, nullptr);
    MtdDev stEnv(pszEnv);
    ASSERT_GE(stEnv.iFd, 0);
    const std::vector<uint8_t> vOld = Pattern(stEnv.stInfo.size, 21);
    ASSERT_TRUE(stEnv.Fill(vOld));

    EnvRun stRun = RunRewrite(pszEnv, pszFault, UPDATE_ENV_SIZE_LARGE);
    EXPECT_EQ(stRun.iResult, -1);
    if (pstFault->bPrimaryRestored) {
        EXPECT_EQ(stRun.strOut, pstFault->stBak.pszOut);
        EXPECT_NE(stRun.strLog.find(std::string("]") + pstFault->stBak.pszLog), std::string::npos)
            << stRun.strLog;
        ExpectReport(stRun, {"Env restored after the failed BakEnv rewrite\n", pstFault->stBak.pszOut});
    } else {
        ExpectReport(stRun, pstFault->stBak);
    }
    EXPECT_EQ(stEnv.Read(stEnv.stInfo.size), vOld);
}

} // namespace
