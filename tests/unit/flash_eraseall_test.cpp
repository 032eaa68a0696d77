// The flash_eraseall applet on fake MTD devices (temporary files behind the
// ioctl stand-ins).
#include "flash_fake_mtd.h"
#include "flash_test_util.h"

#include "flash_eraseall.h"

using namespace flashtest;

namespace {

// Runs ERASEALL_Main against a simulated flash device of four 128 KiB blocks and checks the exit
// status, the printed text and the bytes left in the backing file. Device writes the old contents
// and registers the file as an MTD device; a test then adjusts the returned record to inject bad
// blocks or errors, and this must happen before Run. ErasedBlocks computes the expected contents.
// The registry of fake devices outlives a single test, so it is cleared afterwards.
constexpr uint32_t BLOCK = 0x20000;

class EraseallTest : public ::testing::Test {
protected:
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of declaration.
    TempDir stDir;
    std::string strDev = stDir / "mtd4";
    std::string strJournal = stDir / "journal";
    std::vector<uint8_t> vOld = Pattern(4 * BLOCK, 7);

    // Rewrites the file on each call, so a second run in the same test starts from the old
    // contents again. The reference points into the registry and must not be used after that is
    // cleared.
    FAKE_DEV_S &Device(uint8_t ucType)
    {
        WriteFile(strDev, vOld);
        FAKE_DEV_S &stDev = FakeMtdAdd(strDev, ucType, 4 * BLOCK, BLOCK);
        stDev.strJournal = strJournal;
        return stDev;
    }
    void TearDown() override { FakeDevs().clear(); }

    RUN_S Run() { return RunApplet(ERASEALL_Main, {"flash_eraseall", strDev}); }

    // The old contents with the given blocks erased.
    std::vector<uint8_t> ErasedBlocks(std::initializer_list<uint32_t> aulBlocks)
    {
        std::vector<uint8_t> v = vOld;
        for (uint32_t ulBlock : aulBlocks) {
            // Erased flash reads as 0xFF. Block 1, for example, covers offsets 0x20000 up to but
            // not including 0x40000.
            std::fill(v.begin() + ulBlock * BLOCK, v.begin() + (ulBlock + 1) * BLOCK, 0xFF);
        }
        return v;
    }
};

TEST_F(EraseallTest, ErasesEveryBlockWithProgress)
{
    Device(MTD_NORFLASH);
    RUN_S r = Run();
    EXPECT_EQ(r.iStatus, 0) << r.strErr;
    // Each step is one block of four, hence 25 percent. The closing line names 0x80000, the end of
    // the device, where nothing is left to erase.
    EXPECT_EQ(r.strOut, "\rErasing 128 Kibyte @ 0 -  0% complete."
                        "\rErasing 128 Kibyte @ 20000 - 25% complete."
                        "\rErasing 128 Kibyte @ 40000 - 50% complete."
                        "\rErasing 128 Kibyte @ 60000 - 75% complete."
                        "\rErasing 128 Kibyte @ 80000 - 100% complete.\n");
    EXPECT_TRUE(ReadFile(strDev) == ErasedBlocks({0, 1, 2, 3}));
}

TEST_F(EraseallTest, SkipsBadBlocks)
{
    // Bad blocks are given as byte offsets, so this marks block 1. Its progress line is replaced
    // by the skip message, and the percentage still counts it: the next line says 50.
    Device(MTD_NANDFLASH).setBad = {BLOCK};
    RUN_S r = Run();
    EXPECT_EQ(r.iStatus, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "\rErasing 128 Kibyte @ 0 -  0% complete."
                        "update: \nSkipping bad block at 0x00020000\n"
                        "\rErasing 128 Kibyte @ 40000 - 50% complete."
                        "\rErasing 128 Kibyte @ 60000 - 75% complete."
                        "\rErasing 128 Kibyte @ 80000 - 100% complete.\n");
    EXPECT_TRUE(ReadFile(strDev) == ErasedBlocks({0, 2, 3}));
}

// EOPNOTSUPP and the kernel's ENOTSUPP (524) both mean "no bad-block query".
TEST_F(EraseallTest, BadBlockQueryNotSupported)
{
    for (int iErrno : {EOPNOTSUPP, 524}) {
        SCOPED_TRACE(iErrno);
        // NAND cannot be erased without knowing its bad blocks, so the applet stops before
        // touching any; NOR below goes on without the query.
        Device(MTD_NANDFLASH).iBadBlockErrno = iErrno;
        std::remove(strJournal.c_str());
        RUN_S r = Run();
        EXPECT_EQ(r.iStatus, 1);
        EXPECT_EQ(r.strErr, "update: bad block check not available\n");
        EXPECT_TRUE(ReadFile(strDev) == vOld);
        FakeDevs().clear();

        Device(MTD_NORFLASH).iBadBlockErrno = iErrno;
        // The journal of the NAND run is removed so that the exact comparison below sees this run
        // alone.
        std::remove(strJournal.c_str());
        r = Run();
        EXPECT_EQ(r.iStatus, 0) << r.strErr;
        EXPECT_TRUE(ReadFile(strDev) == ErasedBlocks({0, 1, 2, 3}));
        // One query, then no more.
        EXPECT_EQ(ReadText(strJournal), "badblock 0x0\nerase 0x0\nerase 0x20000\n"
                                        "erase 0x40000\nerase 0x60000\n");
        FakeDevs().clear();
    }
}

TEST_F(EraseallTest, OtherBadBlockQueryFailure)
{
    // Even on NOR only the "not supported" errors are tolerated. The query precedes the erase, so
    // block 0 is still intact.
    Device(MTD_NORFLASH).iBadBlockErrno = EIO;
    RUN_S r = Run();
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.strErr, "update: MEMGETBADBLOCK error (error Input/output error)\n");
    EXPECT_TRUE(ReadFile(strDev) == vOld);
}

TEST_F(EraseallTest, FailedEraseKeepsEarlierBlocksErased)
{
    // The third erase fails, at 0x40000. Blocks 0 and 1 stay erased, and block 3 is never tried.
    Device(MTD_NANDFLASH).llEraseFailAt = 2 * BLOCK;
    RUN_S r = Run();
    EXPECT_EQ(r.iStatus, 1);
    // MEMERASE is _IOW('M', 2, struct erase_info_user).
    EXPECT_EQ(r.strErr, "update: ioctl 0x40084d02 failed (error Input/output error)\n");
    EXPECT_TRUE(ReadFile(strDev) == ErasedBlocks({0, 1}));
}

TEST_F(EraseallTest, RefusedDevices)
{
    // Never registered as a fake device, so the applet sees an ordinary file and must refuse it
    // with its contents unchanged.
    std::string strPlain = stDir / "plain";
    WriteFile(strPlain, vOld);
    std::string strMissing = stDir / "missing";
    struct {
        std::vector<std::string> vArgs;
        std::string strErr;
    } const astCases[] = {
        {{"flash_eraseall", strPlain}, "update: " + strPlain + ": not a char device\n"},
        {{"flash_eraseall", strMissing},
         "update: can't open '" + strMissing + "' (error No such file or directory)\n"},
        {{"flash_eraseall"}, "update: Usage: flash_eraseall MTD_DEVICE\n"},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.strErr);
        RUN_S r = RunApplet(ERASEALL_Main, c.vArgs);
        EXPECT_EQ(r.iStatus, 1);
        EXPECT_EQ(r.strErr, c.strErr);
        EXPECT_EQ(r.strOut, "");
    }
    EXPECT_TRUE(ReadFile(strPlain) == vOld);
}

} // namespace
