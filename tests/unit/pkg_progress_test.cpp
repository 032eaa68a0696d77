// Progress record, publication, the download mix and the watch loop. The
// watch loop runs on a fake clock: sleep() below replaces the C library's in
// this test program and plays the worker's part between two polls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "pkg_sandbox.h"
#include "pkg_testfile.h"
#include "update_download_stat.h"
#include "update_progress.h"
#include "update_run_state.h"
#include "update_watch.h"

namespace {

// Checks how published progress reaches the record and the progress file, how the download state
// is averaged in, and when the watch loop ends. The watch runs in the test's own thread: each time
// it sleeps, the sleep() defined here counts the call and runs g_fnWorker, which may change the
// record or the file before the next poll. The sleep count is therefore both the worker's clock
// and the measure of how long the watch lasted. These variables and the record are global, so the
// fixture resets them before each test, and the table loops clear the record again for each case.
unsigned g_uiSleeps = 0;
std::function<void(unsigned)> g_fnWorker;

} // namespace

// Counts first and then calls the worker, so the worker sees 1 at the first sleep. C linkage and a
// place outside the unnamed namespace are needed for this to stand in for the library's symbol.
extern "C" unsigned int sleep(unsigned int)
{
    ++g_uiSleeps;
    if (g_fnWorker) {
        g_fnWorker(g_uiSleeps);
    }
    return 0;
}

namespace {

std::string ReadText(const char *pszPath)
{
    std::vector<uint8_t> vecData = PkgReadFile(pszPath);
    return std::string(vecData.begin(), vecData.end());
}

class PkgProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKG_NEED_SANDBOX();
        std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
        std::memset(&g_stDownloadStat, 0, sizeof(g_stDownloadStat));
        unlink(UPDATE_RATE_FILE);
        unlink(UPDATE_DOWNLOAD_STAT_FILE);
        g_uiSleeps = 0;
        g_fnWorker = nullptr;
    }
    // The worker may hold references to the test's locals, which are gone once the test body has
    // returned.
    void TearDown() override { g_fnWorker = nullptr; }
};

struct WatchStep {
    unsigned uiAfterSleeps; // applied once this many sleeps have passed (0: before the loop)
    int32_t lError;
    uint32_t ulProgress;
    uint32_t ulDone;
};

// iResult is what the watch returns: 0 when finished, -5 when it gave up for lack of progress,
// otherwise the recorded error code, which may be positive.
struct WatchCase {
    const char *pszName;
    std::vector<WatchStep> vecSteps;
    int iResult;
    unsigned uiSleeps;
};

TEST_F(PkgProgress, WatchLoop)
{
    // The watch gives up after 601 polls in a row without a new maximum. A value set in sleep 500
    // is seen by poll 501, which restarts the count, so the third case lasts 501 + 601 = 1102
    // sleeps. A poll that finds 100, done or an error returns without sleeping again, so those
    // cases expect exactly the step's own sleep count.
    const WatchCase astCases[] = {
        {"nothing published: 601 polls", {}, -5, 601},
        {"50 then 40: no new maximum", {{0, 0, 50, 0}, {1, 0, 40, 0}}, -5, 602},
        {"51 after 500 polls restarts the count", {{0, 0, 50, 0}, {500, 0, 51, 0}}, -5, 1102},
        {"a new maximum at poll 600 keeps it going",
         {{600, 0, 1, 0}, {1200, 0, 100, 0}}, 0, 1200},
        {"100 ends it", {{0, 0, 10, 0}, {10, 0, 100, 0}}, 0, 10},
        {"done with percent 0 ends it", {{3, 0, 0, 1}}, 0, 3},
        {"error wins over 100 in the same poll", {{0, -4, 0, 0}, {0, 0, 100, 0}}, -4, 0},
        {"error after a while", {{0, 0, 30, 0}, {42, 2, 0, 0}}, 2, 42},
    };
    for (const WatchCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
        g_uiSleeps = 0;
        auto fnApply = [&stCase](unsigned uiSleeps) {
            // Steps with the same count are applied in table order. Where an error meets 100, -4
            // is recorded first and the next step's error value of 0 does not clear it.
            for (const WatchStep &stStep : stCase.vecSteps) {
                if (stStep.uiAfterSleeps == uiSleeps) {
                    UPDATE_SetProgressState(stStep.lError, stStep.ulProgress, stStep.ulDone);
                }
            }
        };
        // The worker's first call already carries 1, so steps marked 0 have to be applied by hand
        // before the loop.
        fnApply(0);
        g_fnWorker = fnApply;
        EXPECT_EQ(UPDATE_WatchProgress(), stCase.iResult);
        EXPECT_EQ(g_uiSleeps, stCase.uiSleeps);
        g_fnWorker = nullptr;
    }
}

// A handed-over updater writes only the progress file; the record stays at 20.
TEST_F(PkgProgress, WatchFollowsTheProgressFile)
{
    UPDATE_SetProgress(20);
    // Writes 61, 62, 63 and 64 at sleeps 500, 1000, 1500 and 2000. The gaps stay below 601 polls,
    // so changes in the file alone keep the watch going.
    g_fnWorker = [](unsigned uiSleeps) {
        if (uiSleeps % 500 == 0 && uiSleeps <= 2000) {
            const std::string strText = std::to_string(60 + uiSleeps / 500);
            PkgWriteFile(UPDATE_RATE_FILE, std::vector<uint8_t>(strText.begin(), strText.end()));
        }
    };
    // The last change is seen by poll 2001; 601 polls without one follow.
    EXPECT_EQ(UPDATE_WatchProgress(), -5);
    EXPECT_EQ(g_uiSleeps, 2602u);

    // The file alone never ends the watch, and a stale file is no progress.
    g_uiSleeps = 0;
    g_fnWorker = nullptr;
    PkgWriteFile(UPDATE_RATE_FILE, {'1', '0', '0'});
    EXPECT_EQ(UPDATE_WatchProgress(), -5);
    EXPECT_EQ(g_uiSleeps, 602u); // poll 1 takes the record's 20 as its maximum
}

// Only a new maximum of the file's percent counts: a child's percent that
// falls back, the failure mark 101 and text that is no percent do not.
TEST_F(PkgProgress, FileFallingBackIsNoProgress)
{
    struct FileCase {
        const char *pszName;
        std::vector<const char *> vecTexts; // written after sleeps 100, 200, ...
        unsigned uiSleeps;
    };
    const FileCase astCases[] = {
        {"rising: each restarts the count", {"60", "65", "70"}, 300 + 601},
        {"falls back: no restart", {"80", "40", "60"}, 100 + 601},
        {"back to the record's 20 after a child", {"85", "20", "85"}, 100 + 601},
        {"the failure mark is no progress", {"30", "101"}, 100 + 601},
        {"no percent", {"30", "abc", "", "1000"}, 100 + 601},
    };
    for (const FileCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
        g_uiSleeps = 0;
        UPDATE_SetProgress(20);
        const std::vector<const char *> vecTexts = stCase.vecTexts;
        g_fnWorker = [&vecTexts](unsigned uiSleeps) {
            if (uiSleeps % 100 == 0 && uiSleeps / 100 <= vecTexts.size()) {
                const std::string strText = vecTexts[uiSleeps / 100 - 1];
                PkgWriteFile(UPDATE_RATE_FILE, std::vector<uint8_t>(strText.begin(), strText.end()));
            }
        };
        EXPECT_EQ(UPDATE_WatchProgress(), -5);
        EXPECT_EQ(g_uiSleeps, stCase.uiSleeps + 1);
        g_fnWorker = nullptr;
    }
}

// A write or a handed-over updater may run long without progress: its
// polls are not counted as stalled, those before and after it are.
TEST_F(PkgProgress, RunningStepHoldsTheStallCount)
{
    UPDATE_SetProgress(20);
    g_fnWorker = [](unsigned uiSleeps) {
        if (uiSleeps == 100) {
            EXPECT_EQ(UPDATE_BeginStep(g_ulStepBound), 0);
        } else if (uiSleeps == 2000) {
            UPDATE_EndStep();
        }
    };
    EXPECT_EQ(UPDATE_WatchProgress(), -5);
    EXPECT_EQ(g_uiSleeps, 602u + 1900u); // polls 101 to 2000 ran under the step
}

TEST_F(PkgProgress, FailureReportIsSeenWhole)
{
    UPDATE_SetProgress(30);
    g_fnWorker = [](unsigned uiSleeps) {
        if (uiSleeps == 5) {
            UPDATE_SetFailed(-4);
        }
    };
    EXPECT_EQ(UPDATE_WatchProgress(), -4);
    EXPECT_EQ(ReadText(UPDATE_RATE_FILE), "101");
    // A failure shows as 101 in the file only; the record keeps the last real percent.
    EXPECT_EQ(g_stUpdateProgress.ulProgress, 30u);

    // A code of 0 stands for the usual failure.
    std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
    UPDATE_SetProgress(30);
    UPDATE_SetFailed(0);
    EXPECT_EQ(g_stUpdateProgress.lError, -1);
    EXPECT_EQ(g_stUpdateProgress.ulProgress, 0u);
}

TEST_F(PkgProgress, PublishWritesFileAndRecord)
{
    UPDATE_SetProgress(60);
    EXPECT_EQ(ReadText(UPDATE_RATE_FILE), "60");
    EXPECT_EQ(g_stUpdateProgress.ulProgress, 60u);
    // The percent may go down again as long as 100 has not been reached.
    UPDATE_SetProgress(5);
    EXPECT_EQ(ReadText(UPDATE_RATE_FILE), "5");
    EXPECT_EQ(g_stUpdateProgress.ulProgress, 5u);
    UPDATE_SetProgress(101);
    EXPECT_EQ(ReadText(UPDATE_RATE_FILE), "101");
    EXPECT_EQ(g_stUpdateProgress.lError, -1);
    EXPECT_EQ(g_stUpdateProgress.ulProgress, 5u);
    // Later codes replace the error; it never returns to 0.
    UPDATE_SetProgressState(-4, 0, 0);
    UPDATE_SetProgress(70);
    EXPECT_EQ(g_stUpdateProgress.lError, -4);
}

TEST_F(PkgProgress, FinishedStaysFinished)
{
    // Once 100 or the done flag is recorded, later and lower values must not reopen the record, or
    // a watch that polls late would miss the end.
    UPDATE_SetProgress(100);
    UPDATE_SetProgress(40);
    EXPECT_EQ(g_stUpdateProgress.ulProgress, 100u);
    EXPECT_EQ(UPDATE_WatchProgress(), 0);

    std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
    UPDATE_SetProgressState(0, 0, 1);
    UPDATE_SetProgress(20);
    EXPECT_EQ(g_stUpdateProgress.ulDone, 1u);
    EXPECT_EQ(UPDATE_WatchProgress(), 0);
}

struct MixCase {
    const char *pszName;
    const char *pszStatText; // nullptr: no state file
    uint32_t ulPublish;
    uint32_t ulExpect;
};

// Below 100, the published value is averaged with the download percent and rounded down: 65 with
// 100 gives 165 / 2 = 82. The download percent is first limited to 0 to 100, so 250 with 50 gives
// 150 / 2 = 75. Unparsable or empty text counts as a running download at 0, while a missing file
// or a state other than 0 or 1 publishes 101.
TEST_F(PkgProgress, DownloadMix)
{
    const MixCase astCases[] = {
        {"running, 100 received: 20", "Stat:0,DownladRate:100", 20, 60},
        {"running, 100 received: 65", "Stat:0,DownladRate:100", 65, 82},
        {"running, 100 received: 99", "Stat:0,DownladRate:100", 99, 99},
        {"running, 100 received: 100", "Stat:0,DownladRate:100", 100, 100},
        {"reset: 0", "Stat:1,DownladRate:0", 0, 0},
        {"reset: 31 rounds down", "Stat:1,DownladRate:0", 31, 15},
        {"failure value is not mixed", "Stat:0,DownladRate:100", 101, 101},
        {"rate above 100 counts as 100", "Stat:0,DownladRate:250", 50, 75},
        {"negative rate counts as 0", "Stat:0,DownladRate:-5", 50, 25},
        {"huge rate counts as 100", "Stat:0,DownladRate:99999999999999999999999", 50, 75},
        {"text that does not parse", "hello", 50, 25},
        {"empty file", "", 50, 25},
        {"too small", "Stat:2,DownladRate:100", 50, 101},
        {"failed", "Stat:4,DownladRate:10", 0, 101},
        {"unknown state", "Stat:7,DownladRate:10", 0, 101},
        {"no state file", nullptr, 50, 101},
        {"100 is not taken back by a failed download", "Stat:4,DownladRate:10", 100, 100},
    };
    for (const MixCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
        // A URL in the download record is what switches the mix on; NoUrlNoMix covers the empty
        // one.
        std::strcpy(g_stDownloadStat.szUrl, "http://127.0.0.1/Program.bin");
        unlink(UPDATE_DOWNLOAD_STAT_FILE);
        if (stCase.pszStatText != nullptr) {
            const std::string strText = stCase.pszStatText;
            PkgWriteFile(UPDATE_DOWNLOAD_STAT_FILE,
                         std::vector<uint8_t>(strText.begin(), strText.end()));
        }
        UPDATE_SetProgress(stCase.ulPublish);
        EXPECT_EQ(ReadText(UPDATE_RATE_FILE), std::to_string(stCase.ulExpect));
        const bool bFailed = stCase.ulExpect == 101;
        EXPECT_EQ(g_stUpdateProgress.lError, bFailed ? -1 : 0);
        if (!bFailed) {
            EXPECT_EQ(g_stUpdateProgress.ulProgress, stCase.ulExpect);
        }
        // A failed download state is dropped by the mix; others stay.
        const bool bStatFailed = stCase.ulPublish < 100 && bFailed;
        EXPECT_EQ(access(UPDATE_DOWNLOAD_STAT_FILE, F_OK) == 0,
                  stCase.pszStatText != nullptr && !bStatFailed);
    }
}

TEST_F(PkgProgress, NoUrlNoMix)
{
    // State 4 would turn 50 into 101 if it were mixed in, so an unchanged 50 and a surviving file
    // show that it was not looked at.
    PkgWriteFile(UPDATE_DOWNLOAD_STAT_FILE, {'S', 't', 'a', 't', ':', '4'});
    UPDATE_SetProgress(50);
    EXPECT_EQ(ReadText(UPDATE_RATE_FILE), "50");
    EXPECT_EQ(g_stUpdateProgress.lError, 0);
    EXPECT_EQ(access(UPDATE_DOWNLOAD_STAT_FILE, F_OK), 0);
}

TEST_F(PkgProgress, UnwritableProgressFileStillUpdatesRecord)
{
    // The tests run as root, whom permission bits would not stop; a directory at the path makes
    // opening it for writing fail.
    ASSERT_EQ(mkdir(UPDATE_RATE_FILE, 0755), 0);
    UPDATE_SetProgress(65);
    EXPECT_EQ(g_stUpdateProgress.ulProgress, 65u);
    // The unlink in SetUp cannot remove a directory, so it has to go here or later tests could not
    // write the file.
    rmdir(UPDATE_RATE_FILE);
}

// Records that it ran: 1 in a detached thread, 2 in a joinable one.
void *MarkRun(void *pvFlag)
{
    int iState = PTHREAD_CREATE_JOINABLE;
    pthread_attr_t stAttr;
    if (pthread_getattr_np(pthread_self(), &stAttr) == 0) {
        pthread_attr_getdetachstate(&stAttr, &iState);
        pthread_attr_destroy(&stAttr);
    }
    static_cast<std::atomic<int> *>(pvFlag)->store(iState == PTHREAD_CREATE_DETACHED ? 1 : 2);
    return nullptr;
}

TEST_F(PkgProgress, StartThreadRunsDetached)
{
    EXPECT_EQ(UPDATE_InitProgressMutex(), 0);
    static std::atomic<int> s_iRan{0};
    ASSERT_EQ(UPDATE_StartThread(MarkRun, &s_iRan), 0);
    for (int i = 0; i < 5000 && s_iRan == 0; ++i) {
        usleep(1000);
    }
    EXPECT_EQ(s_iRan.load(), 1);
    // The mutex was usable before the (no-op) initialisation and still is.
    EXPECT_EQ(pthread_mutex_trylock(&g_stProgressMutex), 0);
    pthread_mutex_unlock(&g_stProgressMutex);
}

// The run end's decision waits for a running step and lets no other start.
// (It holds for the rest of the process: this test comes last.)
TEST_F(PkgProgress, RunEndWaitsForTheRunningStep)
{
    ASSERT_EQ(UPDATE_BeginStep(g_ulStepBound), 0);
    std::atomic<bool> bDecided{false};
    std::thread stRunEnd([&bDecided] {
        EXPECT_EQ(UPDATE_EndSteps(), 0);
        bDecided = true;
    });
    while (UPDATE_RunEnded() == 0) {
        usleep(1000);
    }
    EXPECT_EQ(UPDATE_BeginStep(g_ulStepBound), -1);
    usleep(100000);
    EXPECT_FALSE(bDecided);
    UPDATE_EndStep();
    stRunEnd.join();
    EXPECT_TRUE(bDecided);
    EXPECT_EQ(UPDATE_StepRunning(), 0);
}

} // namespace
