// NOR unlock, MTD count, JFFS2 collector stop and the NVRAM setter, on
// temporary files (fake MTD and NVRAM devices behind the ioctl stand-ins).
#include "flash_fake_mtd.h"
#include "flash_test_util.h"

#include "mtd_housekeeping.h"
#include "update_nvram.h"
#include "update_shared.h"
#include "update_types.h"

using namespace flashtest;

namespace {

// Checks the NOR unlock, the MTD count, the JFFS2 collector stop and the NVRAM setter by calling
// them in the test process and comparing their printed text. As no child is involved, the requests
// they send can be read straight from the fake device records. The unlock takes the flash type
// from the global board pointer, so the fixture points it at its own board and each unlock test
// sets the type first. Teardown resets the pointer and clears the records, since both outlive a
// single test.
class HousekeepingTest : public ::testing::Test {
protected:
    TempDir stDir;
    BOARD_INFO_S stBoard{};
    void SetUp() override { g_pstBoardInfo = &stBoard; }
    void TearDown() override
    {
        g_pstBoardInfo = nullptr;
        FakeDevs().clear();
    }
};

TEST_F(HousekeepingTest, UnlockOnNandTouchesNothing)
{
    stBoard.ulFlashType = FLASH_TYPE_NAND;
    std::string strChip = stDir / "mtd0";
    // The fake would accept an unlock, so an empty list shows that no request was sent.
    FAKE_DEV_S &stChip = FakeMtdAdd(strChip, MTD_NANDFLASH, 0x100000, 0x20000);
    EXPECT_EQ(CaptureStdout([&] { UPDATE_UnlockNorChip(strChip.c_str()); }), "");
    EXPECT_TRUE(stChip.vUnlocks.empty());
}

TEST_F(HousekeepingTest, UnlockOnNor)
{
    stBoard.ulFlashType = FLASH_TYPE_NOR;
    std::string strChip = stDir / "mtd0";
    FAKE_DEV_S &stChip = FakeMtdAdd(strChip, MTD_NORFLASH, 0x2000000, 0x10000);
    EXPECT_EQ(CaptureStdout([&] { UPDATE_UnlockNorChip(strChip.c_str()); }),
              "unlock flash success!");
    ASSERT_EQ(stChip.vUnlocks.size(), 1u);
    EXPECT_EQ(stChip.vUnlocks[0].ulStart, 0u);
    // The request has to span the whole chip, from 0 to the size that the fake reports.
    EXPECT_EQ(stChip.vUnlocks[0].ulLength, 0x2000000u);

    // The same record now refuses the request, so the second call takes the failure path after a
    // successful open.
    stChip.iUnlockErrno = EOPNOTSUPP;
    EXPECT_EQ(CaptureStdout([&] { UPDATE_UnlockNorChip(strChip.c_str()); }),
              "failed to unlock flash, error Operation not supported\n");
}

TEST_F(HousekeepingTest, UnlockFailuresAreReported)
{
    stBoard.ulFlashType = FLASH_TYPE_NOR;
    std::string strMissing = stDir / "missing";
    std::string strPlain = stDir / "plain";
    WriteText(strPlain, "not a chip");
    EXPECT_EQ(CaptureStdout([&] { UPDATE_UnlockNorChip(strMissing.c_str()); }),
              "failed to open " + strMissing + ", error No such file or directory!\n");
    // A plain file opens but refuses MEMGETINFO. The expected text comes from a real attempt on
    // the same file, because the errno can differ between platforms.
    EXPECT_EQ(CaptureStdout([&] { UPDATE_UnlockNorChip(strPlain.c_str()); }),
              "failed to get mtd info, error " + PlainFileIoctlError(strPlain, MEMGETINFO) +
                  "\n");
}

const char *const PROC_MTD_HEAD = "dev:    size   erasesize  name\n";

// Builds a device table with its heading and iCount entries, numbered from 0; ProcMtd(0) is the
// heading alone.
std::string ProcMtd(int iCount)
{
    std::string s = PROC_MTD_HEAD;
    for (int i = 0; i < iCount; ++i) {
        s += "mtd" + std::to_string(i) + ": 00100000 00020000 \"part" + std::to_string(i) + "\"\n";
    }
    return s;
}

TEST_F(HousekeepingTest, CountMtd)
{
    std::string strProc = stDir / "mtd";
    // 0 shows that the heading is not counted, and 12 brings in names with two-digit numbers.
    for (int iCount : {0, 1, 12}) {
        SCOPED_TRACE(iCount);
        WriteText(strProc, ProcMtd(iCount));
        EXPECT_EQ(FUNC_CountMtdIn(strProc.c_str()), iCount);
    }
    // Starts at -1 so that the 0 expected below must come from the call.
    int iCount = -1;
    std::string strOut =
        CaptureStdout([&] { iCount = FUNC_CountMtdIn((stDir / "missing").c_str()); });
    EXPECT_EQ(iCount, 0);
    EXPECT_EQ(strOut, "Failed to open No such file or directory\n");
}

TEST_F(HousekeepingTest, KillJffs2GcOnePerDevice)
{
    std::string strProc = stDir / "mtd";
    std::string strJournal = stDir / "journal";
    std::string strKillall = MakeTool(stDir, "killall", strJournal);
    SetToolStatus(strKillall, 1); // no such thread: ignored
    WriteText(strProc, ProcMtd(12));
    std::string strOut =
        CaptureStdout([&] { UPDATE_KillJffs2GcWith(strProc.c_str(), strKillall.c_str()); });
    std::string strWantOut, strWantJournal;
    // Each device gets one command, in ascending order up to mtd11, although the tool reports
    // failure every time.
    for (int i = 0; i < 12; ++i) {
        std::string strCmd = strKillall + " -9 jffs2_gcd_mtd" + std::to_string(i);
        strWantOut += "kill cmd " + strCmd + "\n";
        strWantJournal += strCmd + "\n";
    }
    EXPECT_EQ(strOut, strWantOut);
    EXPECT_EQ(ReadText(strJournal), strWantJournal);

    WriteText(strProc, PROC_MTD_HEAD);
    // The tool appends, so the old journal has to go. ReadText gives an empty string for a missing
    // file, which is what remains when no command runs.
    std::remove(strJournal.c_str());
    EXPECT_EQ(CaptureStdout([&] { UPDATE_KillJffs2GcWith(strProc.c_str(), strKillall.c_str()); }),
              "");
    EXPECT_EQ(ReadText(strJournal), "");
}

NVRAM_ITEM_S Item(const char *pszName, const char *pszValue)
{
    // Zeroing the whole item gives the bytes after each string a fixed value, so the memcmp of
    // complete items further down is meaningful. snprintf cuts a long text and still terminates
    // it.
    NVRAM_ITEM_S st{};
    std::snprintf(st.szName, sizeof(st.szName), "%s", pszName);
    std::snprintf(st.szValue, sizeof(st.szValue), "%s", pszValue);
    return st;
}

TEST_F(HousekeepingTest, SetEnvToDevice)
{
    const NVRAM_ITEM_S stItem = Item("sync_mmap", "1");
    std::string strDev = stDir / "hal_nvram";
    int iRet = 0;

    std::string strOut = CaptureStdout([&] { iRet = SetEnvToDevice(strDev.c_str(), &stItem); });
    EXPECT_EQ(iRet, -1);
    // Compares the beginning of the text only, so the source line number in the message may
    // change.
    EXPECT_EQ(strOut.rfind("open " + strDev + " failed in SetEnvToFlash at line ", 0), 0u)
        << strOut;

    WriteText(strDev, ""); // a plain file refuses the request
    strOut = CaptureStdout([&] { iRet = SetEnvToDevice(strDev.c_str(), &stItem); });
    EXPECT_EQ(iRet, -1);
    EXPECT_EQ(strOut, "Failed to set nvram value(1) of sync_mmap, errno(" +
                          PlainFileIoctlError(strDev, FAKE_NVRAM_SET) + ")\n");

    // The file already exists and is kept; registering it turns the refused request of the
    // previous step into an accepted one.
    FAKE_DEV_S &stNvram = FakeNvramAdd(strDev);
    strOut = CaptureStdout([&] { iRet = SetEnvToDevice(strDev.c_str(), &stItem); });
    EXPECT_EQ(iRet, 0);
    EXPECT_EQ(strOut, "");
    ASSERT_EQ(stNvram.vItems.size(), 1u);
    EXPECT_EQ(std::memcmp(&stNvram.vItems[0], &stItem, sizeof(stItem)), 0);
}

TEST(NvramFix, DoesNothing)
{
    // Takes in both ends of the uint8_t range. The result starts at -1, so the 0 has to be
    // returned.
    for (int i : {0, 1, 255}) {
        int iRet = -1;
        EXPECT_EQ(CaptureStdout([&] { iRet = NvramFix((uint8_t)i); }), "");
        EXPECT_EQ(iRet, 0);
    }
}

} // namespace
