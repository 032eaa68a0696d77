// Log line: prefix format, the clock, skipped lines, whole lines from two threads,
// a close amid writers, errno kept and each argument evaluated once.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "update_log.h"

// The clock of this test program: a fixed local time while s_bFixedClock is
// set, and a count of every read.
static std::atomic<bool> s_bFixedClock{false};
// Both time and localtime_r below add to this count, so zero means that neither was called.
static std::atomic<int> s_iClockReads{0};
// Holds the value last given to localtime_r under the fixed clock, so a test can check that the
// log converts what time returned.
static std::atomic<time_t> s_tLastConverted{0};
// localtime_r below does not convert this number but fills in fixed fields of its own, so the
// expected prefix is independent of the time zone.
static const time_t FIXED_NOW = 1804150000;

// This definition takes the place of the C library's time for calls that the dynamic linker or the
// linker binds to this program. The real time comes from clock_gettime, as calling time here would
// recurse.
extern "C" time_t time(time_t *ptOut) noexcept
{
    ++s_iClockReads;
    time_t tNow;
    if (s_bFixedClock) {
        tNow = FIXED_NOW;
    } else {
        struct timespec stTs;
        clock_gettime(CLOCK_REALTIME, &stTs);
        tNow = stTs.tv_sec;
    }
    if (ptOut != nullptr) {
        *ptOut = tNow;
    }
    return tNow;
}

extern "C" struct tm *localtime_r(const time_t *ptTime, struct tm *pstOut) noexcept
{
    ++s_iClockReads;
    if (!s_bFixedClock) {
        using Fn = struct tm *(*)(const time_t *, struct tm *);
        // A plain call to localtime_r would end up in this function again. RTLD_NEXT finds the
        // next definition in the search order, and the static keeps it after the first lookup.
        static Fn pfnReal = (Fn)dlsym(RTLD_NEXT, "localtime_r");
        return pfnReal(ptTime, pstOut);
    }
    s_tLastConverted = *ptTime;
    std::memset(pstOut, 0, sizeof(*pstOut));
    // tm_year counts from 1900 and tm_mon from 0, so 127 and 2 are printed as 2027-03.
    pstOut->tm_year = 2027 - 1900;
    pstOut->tm_mon = 2; // March
    pstOut->tm_mday = 2;
    pstOut->tm_hour = 9;
    pstOut->tm_min = 5;
    pstOut->tm_sec = 0;
    return pstOut;
}

namespace {

class LogLine : public ::testing::Test {
protected:
    char szPath[32] = "/tmp/log_test.XXXXXX";

    void SetUp() override
    {
        const int iFd = mkstemp(szPath);
        ASSERT_GE(iFd, 0);
        close(iFd);
        g_pstLogFile = std::fopen(szPath, "a");
        ASSERT_NE(g_pstLogFile, nullptr);
        s_bFixedClock = true;
        s_iClockReads = 0;
    }
    void TearDown() override
    {
        s_bFixedClock = false;
        UPDATE_LogClose();
        unlink(szPath);
    }
    // What the log's file holds so far, read by its name as another process
    // would: a line still in the stream's buffer is not there.
    std::string Contents() const
    {
        std::ifstream stIn(szPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stIn), {});
    }
};

TEST_F(LogLine, PrefixHasDateTimeFileAndLineOfTheStatement)
{
    // The logging statement must stay directly below this line, because the expected prefix holds
    // the line number computed here.
    int iLine = __LINE__ + 1;
    UPDATE_LOG("fetch %s try %d\n", "Program.bin", 2);
    EXPECT_EQ(Contents(), "2027-03-02 09:05:00[log_test.cpp " + std::to_string(iLine) +
                              "]fetch Program.bin try 2\n");
    EXPECT_EQ(s_tLastConverted.load(), FIXED_NOW);
}

TEST_F(LogLine, MessageWithoutLineEndJoinsTheNextLine)
{
    UPDATE_LogLine("update.cpp", 12, "fgets psResult file failed");
    UPDATE_LogLine("update_comm.cpp", 345, "next %u\n", 7u);
    EXPECT_EQ(Contents(), "2027-03-02 09:05:00[update.cpp 12]fgets psResult file failed"
                          "2027-03-02 09:05:00[update_comm.cpp 345]next 7\n");
}

TEST_F(LogLine, LongMessageIsWrittenWhole)
{
    // Together with the prefix the text is well over 10000 characters, so a log that formatted
    // into a small fixed buffer would show up as a cut line.
    std::string strLong(10000, 'x');
    UPDATE_LogLine("ver_cmp.cpp", 1, "%s\n", strLong.c_str());
    EXPECT_EQ(Contents(), "2027-03-02 09:05:00[ver_cmp.cpp 1]" + strLong + "\n");
}

TEST_F(LogLine, ClosedLogWritesNothingAndReadsNoClock)
{
    UPDATE_LogClose();
    EXPECT_EQ(g_pstLogFile, nullptr);
    // The count is cleared after the close, so that only clock reads made by the two skipped
    // statements are seen.
    s_iClockReads = 0;
    UPDATE_LOG("skipped %d\n", 1);
    UPDATE_LOG_OUT("%s", "");
    EXPECT_EQ(s_iClockReads.load(), 0);
}

TEST_F(LogLine, ConsoleFormGoesToStdoutWithoutPrefix)
{
    testing::internal::CaptureStdout();
    int iLine = __LINE__ + 1;
    UPDATE_LOG_OUT("invalid remote address: %s\n", "1.2.3");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid remote address: 1.2.3\n");
    EXPECT_EQ(Contents(), "2027-03-02 09:05:00[log_test.cpp " + std::to_string(iLine) +
                              "]invalid remote address: 1.2.3\n");
}

TEST_F(LogLine, TwoThreadsNeverMixWithinALine)
{
    const int iLines = 400;
    auto fnWriter = [&](char cTag) {
        std::string strBody(300, cTag);
        for (int i = 0; i < iLines; ++i) {
            UPDATE_LogLine("update.cpp", i, "%s\n", strBody.c_str());
        }
    };
    std::thread stA(fnWriter, 'a');
    std::thread stB(fnWriter, 'b');
    stA.join();
    stB.join();

    std::istringstream stIn(Contents());
    std::string strLine;
    int aiCount[2] = {0, 0};
    while (std::getline(stIn, strLine)) {
        size_t ulBody = strLine.find(']');
        ASSERT_NE(ulBody, std::string::npos);
        std::string strBody = strLine.substr(ulBody + 1);
        ASSERT_EQ(strBody.size(), 300u) << strLine;
        ASSERT_EQ(strBody.find_first_not_of(strBody[0]), std::string::npos) << strLine;
        ++aiCount[strBody[0] == 'a' ? 0 : 1];
    }
    EXPECT_EQ(aiCount[0], iLines);
    EXPECT_EQ(aiCount[1], iLines);
}

TEST_F(LogLine, CloseAmidWritersLeavesWholeLinesAndNothingAfterIt)
{
    // A descriptor of its own keeps the log's file readable after the close.
    const int iFd = open(szPath, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(iFd, 0);
    auto fnSize = [iFd]() {
        struct stat stSt;
        return fstat(iFd, &stSt) == 0 ? (long long)stSt.st_size : -1LL;
    };
    std::atomic<bool> bClosed{false};
    std::atomic<bool> bStop{false};
    std::atomic<int> iCallsAfterClose{0};
    auto fnWriter = [&](char cTag) {
        const std::string strBody(300, cTag);
        while (!bStop) {
            const bool bAfter = bClosed;
            UPDATE_LogLine("update.cpp", 1, "%s\n", strBody.c_str());
            if (bAfter) {
                ++iCallsAfterClose;
            }
        }
    };
    std::vector<std::thread> vecWriters;
    for (char cTag : {'a', 'b', 'c'}) {
        vecWriters.emplace_back(fnWriter, cTag);
    }
    // The close comes while the writers are busy: once lines have arrived.
    while (fnSize() >= 0 && fnSize() < 100 * 334) {
        std::this_thread::yield();
    }
    UPDATE_LogClose();
    bClosed = true;
    const long long llSizeAtClose = fnSize();
    while (iCallsAfterClose < 300) {
        std::this_thread::yield();
    }
    bStop = true;
    for (std::thread &stWriter : vecWriters) {
        stWriter.join();
    }

    EXPECT_EQ(fnSize(), llSizeAtClose) << "written after the close";
    std::string strAll((size_t)std::max(llSizeAtClose, 0LL), '\0');
    ASSERT_EQ(pread(iFd, strAll.data(), strAll.size(), 0), (ssize_t)strAll.size());
    close(iFd);
    ASSERT_FALSE(strAll.empty());
    EXPECT_EQ(strAll.back(), '\n') << "the last line is cut";
    std::istringstream stIn(strAll);
    std::string strLine;
    while (std::getline(stIn, strLine)) {
        ASSERT_EQ(strLine.compare(0, 33, "2027-03-02 09:05:00[update.cpp 1]"), 0) << strLine;
        const std::string strBody = strLine.substr(33);
        ASSERT_EQ(strBody.size(), 300u) << strLine;
        ASSERT_NE(std::string("abc").find(strBody[0]), std::string::npos) << strLine;
        ASSERT_EQ(strBody.find_first_not_of(strBody[0]), std::string::npos) << strLine;
    }
}

// Each macro evaluates its arguments once and leaves errno as the caller set
// it, also when the log write fails (the log on a full device) and for a
// message built from errno itself.
TEST_F(LogLine, ErrnoKeptAndArgumentsEvaluatedOnce)
{
    struct Case {
        const char *pszName;
        bool bFullDevice;
        // 0 log only, 1 log and out, 2 log and out as a line, 3 and 4 the
        // same two on a line of their own
        int iMacro;
    };
    const Case astCases[] = {
        {"log", false, 0},        {"log and out", false, 1},        {"log and out line", false, 2},
        {"log, full", true, 0},   {"log and out, full", true, 1},   {"log and out line, full", true, 2},
        {"own line", false, 3},   {"own line, line end", false, 4}, {"own line, full", true, 3},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        UPDATE_LogClose();
        g_pstLogFile = std::fopen(stCase.bFullDevice ? "/dev/full" : szPath, "w");
        ASSERT_NE(g_pstLogFile, nullptr);
        int iCalls = 0;
        auto fnNext = [&iCalls]() { return ++iCalls; };
        testing::internal::CaptureStdout();
        errno = EIO;
        if (stCase.iMacro == 0) {
            UPDATE_LOG("Failed to get MTD info of %s: %s (%d)\n", "/dev/mtd2", std::strerror(errno),
                       fnNext());
        } else if (stCase.iMacro == 1) {
            UPDATE_LOG_OUT("Failed to get MTD info of %s: %s (%d)\n", "/dev/mtd2",
                           std::strerror(errno), fnNext());
        } else if (stCase.iMacro == 2) {
            UPDATE_LOG_OUT_NL("Failed to get MTD info of %s: %s (%d)", "/dev/mtd2",
                              std::strerror(errno), fnNext());
        } else if (stCase.iMacro == 3) {
            UPDATE_LOG_OUT_OWN("Failed to get MTD info of %s: %s (%d)\n", "/dev/mtd2",
                               std::strerror(errno), fnNext());
        } else {
            UPDATE_LOG_OUT_OWN_NL("Failed to get MTD info of %s: %s (%d)", "/dev/mtd2",
                                  std::strerror(errno), fnNext());
        }
        const int iErrAfter = errno;
        const std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(iErrAfter, EIO);
        EXPECT_EQ(iCalls, 1);
        const std::string strMsg = "Failed to get MTD info of /dev/mtd2: " +
                                   std::string(std::strerror(EIO)) + " (1)\n";
        EXPECT_EQ(strOut, stCase.iMacro == 0   ? std::string()
                          : stCase.iMacro >= 3 ? "\n" + strMsg
                                               : strMsg);
        if (!stCase.bFullDevice) {
            // The forms with a line end of their own write the message bare
            // into the log.
            const bool bBare = stCase.iMacro == 2 || stCase.iMacro == 4;
            const std::string strLog = Contents();
            ASSERT_GT(strLog.size(), 33u);
            EXPECT_EQ(strLog.substr(strLog.find(']') + 1),
                      bBare ? strMsg.substr(0, strMsg.size() - 1) : strMsg);
        }
    }
}

} // namespace
