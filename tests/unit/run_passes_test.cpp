// Component pass sequencing: which passes run, in which order, with which
// type and name, and where a failure stops the walk.
#include <gtest/gtest.h>

#include <algorithm>

#include <ostream>
#include <string>
#include <vector>

#include "run_stdout.h"
#include "update_sequence.h"
#include "update_shared.h"
#include "update_types.h"

namespace {

// One call of the pass function, held by value. The same item is handed to each pass, so a stored
// pointer would show only its latest type and name. The defaulted comparison lets the test compare
// whole vectors, which checks order and count at once.
struct PassSeen {
    uint32_t ulType;
    std::string strName;
    bool operator==(const PassSeen &) const = default;
};

// The pass function is a plain function that receives only the item, so its record and its orders
// live in these statics. SetUp resets the first three for each case, and the test body sets the
// expected item.
std::vector<PassSeen> s_vecSeen;
const char *s_pszFailAt = nullptr;
int s_iFailCode = 0;
const UPDATE_ITEM_S *s_pstExpectedItem = nullptr;

std::vector<PassSeen> s_vecChecked;
const char *s_pszCheckFailAt = nullptr;

// Every check comes before the first pass.
int RecordCheck(UPDATE_ITEM_S *pstItem)
{
    EXPECT_EQ(pstItem, s_pstExpectedItem);
    EXPECT_TRUE(s_vecSeen.empty());
    s_vecChecked.push_back({pstItem->ulType, pstItem->pszFileName});
    if (s_pszCheckFailAt != nullptr && s_vecChecked.back().strName == s_pszCheckFailAt) {
        return -1;
    }
    return 0;
}

// Takes the place of the real pass. It records the call before deciding on failure, so a failing
// pass is still the last entry of the expected list. A null s_pszFailAt lets all passes succeed.
int RecordPass(UPDATE_ITEM_S *pstItem)
{
    EXPECT_EQ(pstItem, s_pstExpectedItem);
    s_vecSeen.push_back({pstItem->ulType, pstItem->pszFileName});
    // Comparing the std::string copy with the char pointer compares the text, not the addresses.
    if (s_pszFailAt != nullptr && s_vecSeen.back().strName == s_pszFailAt) {
        return s_iFailCode;
    }
    return 0;
}

// One request on one board. vecExpected holds the passes in the order they must run, including the
// one that fails; iExpected is what the walk returns, which is the failing pass's own code or 0.
struct PassCase {
    const char *pszName;
    uint32_t ulBoardMask;
    uint16_t usRequest;
    const char *pszFailAt;
    int iFailCode;
    std::vector<PassSeen> vecExpected;
    int iExpected;
};

// The expected order doesn't follow the order in which a request names its bits. When the request
// covers the board's whole "all" set, one All.bin pass of type 0xa3 replaces the member passes,
// and the remaining parts follow singly. With mask 0x1f, kernel and program alone are enough for
// that, yet the pass still carries 0xa3. UPDATE_TYPE_UPDATE adds no pass and doesn't appear in a
// pass's type.
const PassCase s_astPassCases[] = {
    {"all_one_pass", 0x7ff, 0xa3 | UPDATE_TYPE_UPDATE, nullptr, 0, {{0xa3, "All.bin"}}, 0},
    {"all_then_uboot", 0x7ff, 0xa3 | UPDATE_TYPE_UBOOT | UPDATE_TYPE_UPDATE, nullptr, 0,
     {{0xa3, "All.bin"}, {UPDATE_TYPE_UBOOT, "Uboot.bin"}}, 0},
    {"members_one_by_one", 0x7ff, UPDATE_TYPE_PROGRAM | UPDATE_TYPE_UIMAGE, nullptr, 0,
     {{UPDATE_TYPE_UIMAGE, "uImage.bin"}, {UPDATE_TYPE_PROGRAM, "Program.bin"}}, 0},
    {"slave_after_master", 0x7ff, UPDATE_TYPE_SLAVE_PROGRAM | UPDATE_TYPE_PROGRAM, nullptr, 0,
     {{UPDATE_TYPE_PROGRAM, "Program.bin"}, {UPDATE_TYPE_SLAVE_PROGRAM, "SlaveProgram.bin"}}, 0},
    {"everything", 0x7ff, 0x7ff, nullptr, 0,
     {{0xa3, "All.bin"},
      {UPDATE_TYPE_UBOOT, "Uboot.bin"},
      {UPDATE_TYPE_CONFIG, "Config.bin"},
      {UPDATE_TYPE_BOOTLOGO, "Bootlog.bin"},
      {UPDATE_TYPE_SLAVE_UBOOT, "SlaveUboot.bin"},
      {UPDATE_TYPE_SLAVE_KERNEL, "SlaveKernel.bin"},
      {UPDATE_TYPE_SLAVE_PROGRAM, "SlaveProgram.bin"}},
     0},
    {"single_parts_in_bit_order", 0x7ff,
     UPDATE_TYPE_OEM | UPDATE_TYPE_ACTIVEX | UPDATE_TYPE_CONFIG | UPDATE_TYPE_UIMAGE, nullptr, 0,
     {{UPDATE_TYPE_UIMAGE, "uImage.bin"},
      {UPDATE_TYPE_CONFIG, "Config.bin"},
      {UPDATE_TYPE_ACTIVEX, "Activex.bin"},
      {UPDATE_TYPE_OEM, "Oem.bin"}},
     0},
    {"updater_bit_only_no_pass", 0x7ff, UPDATE_TYPE_UPDATE, nullptr, 0, {}, 0},
    {"tvconfig_not_walked", 0x7ff, UPDATE_TYPE_TVCONFIG | UPDATE_TYPE_UPDATE, nullptr, 0, {}, 0},
    {"all_fails_nothing_after", 0x7ff, 0xa3 | UPDATE_TYPE_UBOOT, "All.bin", -4,
     {{0xa3, "All.bin"}}, -4},
    {"first_single_fails", 0x7ff, UPDATE_TYPE_UIMAGE | UPDATE_TYPE_PROGRAM, "uImage.bin", 3,
     {{UPDATE_TYPE_UIMAGE, "uImage.bin"}}, 3},
    {"later_single_fails", 0x7ff,
     UPDATE_TYPE_UBOOT | UPDATE_TYPE_CONFIG | UPDATE_TYPE_SLAVE_UBOOT, "Config.bin", -1,
     {{UPDATE_TYPE_UBOOT, "Uboot.bin"}, {UPDATE_TYPE_CONFIG, "Config.bin"}}, -1},
    // A board whose "all" set is kernel and program: those two are "all".
    {"small_board_all", 0x1f, UPDATE_TYPE_UIMAGE | UPDATE_TYPE_PROGRAM, nullptr, 0,
     {{0xa3, "All.bin"}}, 0},
    {"small_board_part", 0x1f, UPDATE_TYPE_UIMAGE, nullptr, 0,
     {{UPDATE_TYPE_UIMAGE, "uImage.bin"}}, 0},
};

// The run's records, as the worker lays them out for the passes.
struct PassRun {
    UPDATE_PARAM_S stParam{};
    char szBin[17] = "/tmp/Program.bin";
    UPDATE_FILE_TABLE_S stTable{};
    UPDATE_ITEM_S stItem{};
    explicit PassRun(uint16_t usRequest)
    {
        stParam.usUpdateType = usRequest;
        stItem.pstParam = &stParam;
        stItem.pszBinFile = szBin;
        stItem.pstFileStruct = &stTable;
        s_pstExpectedItem = &stItem;
    }
    PassRun(const PassRun &) = delete;
    PassRun &operator=(const PassRun &) = delete;
};

// GoogleTest finds this overload by argument lookup and shows the case name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const PassCase &stCase, std::ostream *pstOut) { *pstOut << stCase.pszName; }

class RunPassesTest : public ::testing::TestWithParam<PassCase> {
protected:
    void SetUp() override
    {
        m_pstSavedBoard = g_pstBoardInfo;
        m_stBoard.ulSupportMask = GetParam().ulBoardMask;
        g_pstBoardInfo = &m_stBoard;
        s_vecSeen.clear();
        s_vecChecked.clear();
        s_pszCheckFailAt = nullptr;
        s_pszFailAt = GetParam().pszFailAt;
        s_iFailCode = GetParam().iFailCode;
    }
    void TearDown() override
    {
        g_pstBoardInfo = m_pstSavedBoard;
        s_pstExpectedItem = nullptr;
    }

    BOARD_INFO_S m_stBoard{};
    BOARD_INFO_S *m_pstSavedBoard = nullptr;
};

TEST_P(RunPassesTest, RunsThePassesInOrder)
{
    PassRun stRun(GetParam().usRequest);
    UPDATE_ITEM_S &stItem = stRun.stItem;
    stItem.ulCrcSum = 0x12345678;

    RunStdoutCapture stOut;
    const int iRet = UPDATE_UpdateAllComponentsWith(&stItem, RecordCheck, RecordPass);
    const std::string strOut = stOut.Text();

    EXPECT_EQ(iRet, GetParam().iExpected);
    EXPECT_EQ(s_vecSeen, GetParam().vecExpected);
    // Each pass that ran was checked, in the same order, and so was every
    // pass that a failure left out.
    ASSERT_GE(s_vecChecked.size(), s_vecSeen.size());
    EXPECT_TRUE(std::equal(s_vecSeen.begin(), s_vecSeen.end(), s_vecChecked.begin()));
    if (GetParam().pszFailAt == nullptr) {
        EXPECT_EQ(s_vecChecked, s_vecSeen);
    }
    // The fields that are not the pass's own pass through unchanged.
    EXPECT_EQ(stItem.pstParam, &stRun.stParam);
    EXPECT_EQ(stItem.pszBinFile, stRun.szBin);
    EXPECT_EQ(stItem.pstFileStruct, &stRun.stTable);
    EXPECT_EQ(stItem.ulCrcSum, 0x12345678u);
    EXPECT_EQ(stRun.stParam.usUpdateType, GetParam().usRequest);
    if (GetParam().pszFailAt != nullptr) {
        EXPECT_EQ(strOut, std::string("update ") + GetParam().pszFailAt +
                              " failed! ulRet=" + std::to_string(GetParam().iFailCode) + "\n");
    } else {
        EXPECT_EQ(strOut, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunPassesTest, ::testing::ValuesIn(s_astPassCases),
                         [](const ::testing::TestParamInfo<PassCase> &stInfo) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and use only letters, digits and underscores.
                             return std::string(stInfo.param.pszName);
                         });

// A pass whose check fails runs nothing: not even the passes before it.
TEST(RunPassesChecks, FailedCheckRunsNoPass)
{
    BOARD_INFO_S *pstSavedBoard = g_pstBoardInfo;
    BOARD_INFO_S stBoard{};
    stBoard.ulSupportMask = 0x7ff;
    g_pstBoardInfo = &stBoard;
    PassRun stRun(0xa3 | UPDATE_TYPE_UBOOT | UPDATE_TYPE_SLAVE_KERNEL | UPDATE_TYPE_UPDATE);
    s_vecSeen.clear();
    s_vecChecked.clear();
    s_pszFailAt = nullptr;
    s_pszCheckFailAt = "Uboot.bin";

    RunStdoutCapture stOut;
    const int iRet = UPDATE_UpdateAllComponentsWith(&stRun.stItem, RecordCheck, RecordPass);
    g_pstBoardInfo = pstSavedBoard;
    s_pstExpectedItem = nullptr;
    s_pszCheckFailAt = nullptr;

    EXPECT_EQ(iRet, -1);
    EXPECT_TRUE(s_vecSeen.empty());
    const std::vector<PassSeen> vecChecked = {{0xa3, "All.bin"}, {UPDATE_TYPE_UBOOT, "Uboot.bin"}};
    EXPECT_EQ(s_vecChecked, vecChecked);
    EXPECT_EQ(stOut.Text(), "update Uboot.bin failed! ulRet=-1\n");
}

} // namespace
