// The success report: which lines a successful run prints, by request and
// board.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "found_testutil.h"
#include "run_stdout.h"
#include "update_comm.h"
#include "update_log.h"
#include "update_shared.h"
#include "update_types.h"

namespace {

// pszExpected is the complete standard output and not a part of it, so an extra line fails the
// case just as a missing one does.
struct ReportCase {
    const char *pszName;
    uint32_t ulBoardMask;
    uint16_t usRequest;
    const char *pszExpected;
};

// A request that holds UPDATE_TYPE_UPDATE prints nothing, even with other parts beside it. A
// request that covers the board's "all" set prints the single "all" line, also when uboot or a
// slave part was requested as well; the pass walk, in contrast, runs those parts separately.
// Otherwise each reported part gets one line, lowest bit first: program with uImage gives the
// uImage line, then the program line.
const ReportCase s_astReportCases[] = {
    {"program_as_started_prints_nothing", 0x7ff, 0xa3 | UPDATE_TYPE_UPDATE, ""},
    {"updater_bit_with_parts", 0x7ff, UPDATE_TYPE_PROGRAM | UPDATE_TYPE_UPDATE, ""},
    {"all", 0x7ff, 0xa3, "update all success!\n"},
    {"all_and_uboot_only_all", 0x7ff, 0xa3 | UPDATE_TYPE_UBOOT | UPDATE_TYPE_SLAVE_PROGRAM,
     "update all success!\n"},
    {"some_members_one_line_each", 0x7ff, UPDATE_TYPE_UIMAGE | UPDATE_TYPE_PROGRAM,
     "update uImage success!\nupdate program success!\n"},
    {"lowest_bit_first", 0x7ff,
     UPDATE_TYPE_SLAVE_PROGRAM | UPDATE_TYPE_BOOTLOGO | UPDATE_TYPE_UBOOT | UPDATE_TYPE_CONFIG,
     "update uboot success!\nupdate config success!\nupdate bootlogo success!\n"
     "update slave_program success!\n"},
    {"every_single_word", 0x7ff,
     UPDATE_TYPE_UIMAGE | UPDATE_TYPE_UBOOT | UPDATE_TYPE_CONFIG | UPDATE_TYPE_BOOTLOGO |
         UPDATE_TYPE_ACTIVEX | UPDATE_TYPE_OEM | UPDATE_TYPE_SLAVE_UBOOT |
         UPDATE_TYPE_SLAVE_KERNEL,
     "update uImage success!\nupdate uboot success!\nupdate config success!\n"
     "update bootlogo success!\nupdate activex success!\nupdate oem success!\n"
     "update slave_uboot success!\nupdate slave_kernel success!\n"},
    {"tvconfig_not_reported", 0x7ff, UPDATE_TYPE_OEM | UPDATE_TYPE_TVCONFIG,
     "update oem success!\n"},
    {"nothing_requested", 0x7ff, 0, ""},
    // A board whose "all" set is kernel and program only.
    {"small_board_all", 0x1f, UPDATE_TYPE_UIMAGE | UPDATE_TYPE_PROGRAM, "update all success!\n"},
    {"small_board_part", 0x1f, UPDATE_TYPE_PROGRAM, "update program success!\n"},
};

void PrintTo(const ReportCase &stCase, std::ostream *pstOut) { *pstOut << stCase.pszName; }

// Lends each case a board whose support mask comes from the table. The mask decides what counts as
// "all": kernel and program together are "all" under 0x1f but two single parts under 0x7ff.
class RunReportTest : public ::testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override
    {
        m_pstSavedBoard = g_pstBoardInfo;
        m_stBoard.ulSupportMask = GetParam().ulBoardMask;
        // Points into the fixture, so TearDown has to put the saved pointer back before the
        // fixture goes away.
        g_pstBoardInfo = &m_stBoard;
    }
    void TearDown() override { g_pstBoardInfo = m_pstSavedBoard; }

    BOARD_INFO_S m_stBoard{};
    BOARD_INFO_S *m_pstSavedBoard = nullptr;
};

TEST_P(RunReportTest, PrintsTheLinesOfTheRequest)
{
    UPDATE_PARAM_S stParam{};
    stParam.usUpdateType = GetParam().usRequest;
    // Created after the parameters are ready and directly before the call, so only the report's
    // own output is compared.
    RunStdoutCapture stOut;
    UPDATE_ReportSuccess(&stParam);
    EXPECT_EQ(stOut.Text(), GetParam().pszExpected);
}

INSTANTIATE_TEST_SUITE_P(Table, RunReportTest, ::testing::ValuesIn(s_astReportCases),
                         [](const ::testing::TestParamInfo<ReportCase> &stInfo) {
                             return std::string(stInfo.param.pszName);
                         });

// Uses no fixture, so it swaps the board pointer by hand. Two parts are requested to show that the
// log keeps the order of the printed lines.
TEST(RunReportLog, EachLineIsLoggedToo)
{
    BOARD_INFO_S stBoard{};
    stBoard.ulSupportMask = 0x7ff;
    BOARD_INFO_S *pstSaved = g_pstBoardInfo;
    g_pstBoardInfo = &stBoard;
    FILE *pstLog = std::tmpfile();
    ASSERT_NE(pstLog, nullptr);
    g_pstLogFile = pstLog;

    UPDATE_PARAM_S stParam{};
    stParam.usUpdateType = UPDATE_TYPE_UBOOT | UPDATE_TYPE_OEM;
    {
        // The printed text isn't looked at here. The capture keeps it out of the test output, and
        // the end of the block gives standard output back before the checks.
        RunStdoutCapture stOut;
        UPDATE_ReportSuccess(&stParam);
    }
    // Has to happen before fclose, which also deletes the temporary file. ReadWholeStream flushes
    // and rewinds, so it reads from the first byte although the stream stands at its end after
    // writing.
    const std::string strLog = ReadWholeStream(pstLog);
    // Cleared before the stream is closed, so that no later log call can write to a closed FILE.
    g_pstLogFile = nullptr;
    std::fclose(pstLog);
    g_pstBoardInfo = pstSaved;

    // Checks only the file name at the start of the prefix; what follows the space is left open.
    EXPECT_NE(strLog.find("[update_comm.cpp "), std::string::npos) << strLog;
    // The leading "]" ties the message to the end of the log prefix, so the text must start right
    // after it.
    const size_t ulUboot = strLog.find("]update uboot success!\n");
    const size_t ulOem = strLog.find("]update oem success!\n");
    EXPECT_NE(ulUboot, std::string::npos) << strLog;
    EXPECT_NE(ulOem, std::string::npos) << strLog;
    // A smaller position means that uboot was logged before oem.
    EXPECT_LT(ulUboot, ulOem);
}

} // namespace
