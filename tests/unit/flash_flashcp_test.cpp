// The flashcp applet on a fake MTD device (a temporary file behind the
// ioctl stand-ins) and on plain files.
#include "flash_fake_mtd.h"
#include "flash_test_util.h"

#include "flashcp.h"

using namespace flashtest;

namespace {

// Runs the flashcp applet in a child process against a fake NOR device of eight 64 KiB blocks and
// checks its exit status, its output and the bytes left in the device file. The fixture writes the
// old contents and the image, then registers the device. Failure settings must go into the fake's
// record before Run, because the child inherits a copy at that point. Record changes made in the
// child do not come back, so the tests judge by the file.
constexpr uint32_t BLOCK = 65536;
constexpr uint32_t BLOCKS = 8;

// stDir must stay the first member, since the path initialisers use it. The old contents and the
// image come from different seeds and Pattern never yields 0xFF, so old, erased and copied bytes
// can be told apart.
class FlashcpTest : public ::testing::Test {
protected:
    TempDir stDir;
    std::string strDev = stDir / "mtd0";
    std::string strFile = stDir / "image.bin";
    std::vector<uint8_t> vOld = Pattern(BLOCK * BLOCKS, 1);
    std::vector<uint8_t> vImage = Pattern(3 * BLOCK, 2);
    FAKE_DEV_S *pstFake = nullptr;

    void SetUp() override
    {
        WriteFile(strDev, vOld);
        WriteFile(strFile, vImage);
        // Registered after the file is written, so that FakeMtdAdd keeps vOld instead of filling
        // the file with 0xFF.
        pstFake = &FakeMtdAdd(strDev, MTD_NORFLASH, BLOCK * BLOCKS, BLOCK);
    }
    void TearDown() override { FakeDevs().clear(); }

    RUN_S Run(std::vector<std::string> vArgs)
    {
        // The applet expects its own name as the first argument, as main does.
        vArgs.insert(vArgs.begin(), "flashcp");
        return RunApplet(FLASHCP_Main, vArgs);
    }

    // The device after a copy: the old contents, the covered blocks erased,
    // the file's bytes at the flash offset.
    std::vector<uint8_t> Expected(uint32_t ulFileOffset, uint32_t ulLength, uint32_t ulFlashOffset)
    {
        std::vector<uint8_t> v = vOld;
        // Rounds up to whole blocks: 8193 bytes give 65536 erased, and 65537 give 131072.
        uint32_t ulErased = (ulLength + BLOCK - 1) / BLOCK * BLOCK;
        std::fill(v.begin() + ulFlashOffset, v.begin() + ulFlashOffset + ulErased, 0xFF);
        // Copied after the fill, so the tail of the last block stays 0xFF.
        std::copy(vImage.begin() + ulFileOffset, vImage.begin() + ulFileOffset + ulLength,
                  v.begin() + ulFlashOffset);
        return v;
    }
};

struct COPY_CASE_S {
    const char *pszName;
    std::vector<std::string> vOpts;
    uint32_t ulFileOffset;
    uint32_t ulLength;
    uint32_t ulFlashOffset;
    const char *pszEraseTail; // the last erase progress line
};

TEST_F(FlashcpTest, CopiesRegionsAcrossBlockBoundaries)
{
    const COPY_CASE_S astCases[] = {
        {"two chunks in one block", {"-g", "100", "-l", "8193", "-o", "65536"}, 100, 8193, BLOCK,
         "\rErasing block: 1/1 (100%) \n"},
        {"exactly one block", {"-l", "65536", "-o", "0x20000"}, 0, BLOCK, 2 * BLOCK,
         "\rErasing block: 1/1 (100%) \n"},
        {"one block and a byte", {"-g", "0x10", "-l", "65537", "-o", "0"}, 16, BLOCK + 1, 0,
         "\rErasing block: 2/2 (100%) \n"},
        {"no length: the rest of the file", {"-g", "100", "-o", "327680"}, 100, 3 * BLOCK - 100,
         5 * BLOCK, "\rErasing block: 3/3 (100%) \n"},
        {"length 0 is the rest of the file", {"-l", "0", "-o", "0"}, 0, 3 * BLOCK, 0,
         "\rErasing block: 3/3 (100%) \n"},
        {"a leading plus, also before a hex prefix", {"-g", "+16", "-l", "+65537", "-o", "+0x20000"},
         16, BLOCK + 1, 2 * BLOCK, "\rErasing block: 2/2 (100%) \n"},
    };
    for (const COPY_CASE_S &c : astCases) {
        SCOPED_TRACE(c.pszName);
        WriteFile(strDev, vOld);
        std::vector<std::string> vArgs = c.vOpts;
        vArgs.push_back(strFile);
        vArgs.push_back(strDev);
        RUN_S r = Run(vArgs);
        EXPECT_EQ(r.iStatus, 0) << r.strErr;
        EXPECT_EQ(r.strErr, "");
        EXPECT_TRUE(ReadFile(strDev) == Expected(c.ulFileOffset, c.ulLength, c.ulFlashOffset));
        EXPECT_NE(r.strOut.find(c.pszEraseTail), std::string::npos) << r.strOut;
        EXPECT_EQ(CountOf(r.strOut, "\n"), 3u);
    }
}

TEST_F(FlashcpTest, ProgressLinesOfTwoChunks)
{
    // 8193 bytes make two chunks, 8192 and 1, with one progress entry for each. The total in kb
    // rounds down to 8.
    RUN_S r = Run({"-l", "8193", strFile, strDev});
    ASSERT_EQ(r.iStatus, 0) << r.strErr;
    EXPECT_EQ(r.strOut, "\rErasing block: 1/1 (100%) \n"
                        "\rWriting kb: 0/8 (0%) \rWriting kb: 8/8 (100%) \n"
                        "\rVerifying kb: 0/8 (0%) \rVerifying kb: 8/8 (100%) \n");
}

TEST_F(FlashcpTest, EmptyFileCopiesNothing)
{
    WriteFile(strFile, {});
    RUN_S r = Run({strFile, strDev});
    EXPECT_EQ(r.iStatus, 0) << r.strErr;
    // With nothing to copy, each of the three stages prints just its closing newline and no block
    // is erased.
    EXPECT_EQ(r.strOut, "\n\n\n");
    EXPECT_TRUE(ReadFile(strDev) == vOld);
}

TEST_F(FlashcpTest, UsageErrors)
{
    // A trailing -g lacks its value, a lone file lacks the device, and the empty list lacks both.
    const std::vector<std::vector<std::string>> avCases = {
        {"-h", strFile, strDev}, {"-v", strFile, strDev}, {strFile, strDev, "-g"},
        {"-x", strFile, strDev}, {strFile},           {},
    };
    for (const std::vector<std::string> &vArgs : avCases) {
        SCOPED_TRACE(::testing::PrintToString(vArgs));
        RUN_S r = Run(vArgs);
        EXPECT_EQ(r.iStatus, 1);
        EXPECT_EQ(r.strErr,
                  "update: Usage: flashcp [-v] -g file_offset -l file_length -o flash_offset\n");
        EXPECT_TRUE(ReadFile(strDev) == vOld);
    }
}

// Every check that fails leaves the flash untouched: nothing is erased.
TEST_F(FlashcpTest, RefusesBeforeErasing)
{
    // The image holds 196608 bytes, so 200 + 196508 = 196708 is too long. Offset 4294967295 plus 2
    // would wrap to 1 in 32 bits and seem to fit. At 0x70000, the last block, 65537 bytes need a
    // second block past the device end at 0x80000, while 0x90000 is aligned but lies wholly
    // outside.
    struct {
        std::vector<std::string> vOpts;
        const char *pszMessage;
    } const astCases[] = {
        {{"-g", "200", "-l", "196508"}, "holds 196608 bytes, fewer than offset 200 + length 196508"},
        {{"-g", std::to_string(vImage.size() + 1)}, "is past the end of"},
        {{"-g", "4294967295", "-l", "2"}, "fewer than offset 4294967295 + length 2"},
        {{"-l", "0xffffffff"}, "fewer than offset 0 + length 4294967295"},
        {{"-l", "0x100000000"}, "update: number out of range: 0x100000000\n"},
        {{"-l", "-1"}, "update: number out of range: -1\n"},
        {{"-o", "-65536"}, "update: number out of range: -65536\n"},
        {{"-o", "100"}, "flash offset 0x64 is not on an erase block boundary"},
        {{"-l", "65537", "-o", "0x70000"}, "0x10001 bytes at 0x70000 do not fit in"},
        {{"-o", "0x90000"}, "do not fit in"},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(::testing::PrintToString(c.vOpts));
        std::vector<std::string> vArgs = c.vOpts;
        vArgs.push_back(strFile);
        vArgs.push_back(strDev);
        RUN_S r = Run(vArgs);
        EXPECT_EQ(r.iStatus, 1);
        EXPECT_NE(r.strErr.find(c.pszMessage), std::string::npos) << r.strErr;
        EXPECT_EQ(r.strOut.find("Erasing"), std::string::npos) << r.strOut;
        EXPECT_TRUE(ReadFile(strDev) == vOld);
    }
}

TEST_F(FlashcpTest, PlainFileIsNotAnMtdDevice)
{
    std::string strPlain = stDir / "plain";
    // This file is not registered, so its requests reach the kernel and its status shows a regular
    // file, though its contents equal those of the fake device.
    WriteFile(strPlain, vOld);
    RUN_S r = Run({strFile, strPlain});
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.strErr, "update: " + strPlain + " is not a MTD flash device\n");
    EXPECT_TRUE(ReadFile(strPlain) == vOld);
}

TEST_F(FlashcpTest, MissingFile)
{
    std::string strMissing = stDir / "missing.bin";
    RUN_S r = Run({strMissing, strDev});
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.strErr,
              "update: can't open '" + strMissing + "' (error No such file or directory)\n");
    EXPECT_TRUE(ReadFile(strDev) == vOld);
}

TEST_F(FlashcpTest, ReadBackMismatchFailsAtItsChunk)
{
    // Offset 73733 lies in the second 8 KiB chunk of the region that starts at 65536. The expected
    // message gives that chunk's start within the region, 0x2000, and not its place on the device.
    pstFake->llFlipAt = BLOCK + 8192 + 5;
    RUN_S r = Run({"-l", "24576", "-o", "65536", strFile, strDev});
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.strErr, "update: verification mismatch at 0x2000\n");
}

TEST_F(FlashcpTest, FailedEraseStopsAtItsBlock)
{
    // The region covers blocks 1 to 3 and the second of them fails. The expected contents show
    // block 1 erased and everything else old, so erasing has to come before any writing.
    pstFake->llEraseFailAt = 2 * BLOCK;
    RUN_S r = Run({"-l", "196608", "-o", "65536", strFile, strDev});
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.strErr,
              "update: erase error at 0x20000 on " + strDev + " (error Input/output error)\n");
    std::vector<uint8_t> vWant = vOld;
    std::fill(vWant.begin() + BLOCK, vWant.begin() + 2 * BLOCK, 0xFF);
    EXPECT_TRUE(ReadFile(strDev) == vWant);
}

// Every block of the region is asked before the first erase: a locked one
// (or a failing query) refuses the copy with nothing erased; a driver without
// locks (95, or the kernel's 524) lets it go on.
TEST_F(FlashcpTest, LockedBlockRefusedBeforeAnyErase)
{
    const struct {
        const char *pszName;
        uint64_t ullLocked;
        int iErrno;
        int iStatus;
        std::string strErr;
    } astCases[] = {
        {"third block locked", 3 * BLOCK, 0, 1,
         "update: block at 0x30000 on " + strDev + " is locked, nothing erased\n"},
        {"block after the region locked", 4 * BLOCK, 0, 0, ""},
        {"no lock support (95)", 3 * BLOCK, EOPNOTSUPP, 0, ""},
        {"no lock support (524)", 3 * BLOCK, 524, 0, ""},
        {"query fails", 3 * BLOCK, EIO, 1,
         "update: MEMISLOCKED error at 0x10000 on " + strDev + " (error Input/output error)\n"},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        WriteFile(strDev, vOld);
        pstFake->setLocked = {c.ullLocked};
        pstFake->iIsLockedErrno = c.iErrno;
        RUN_S r = Run({"-l", "196608", "-o", "65536", strFile, strDev});
        EXPECT_EQ(r.iStatus, c.iStatus);
        EXPECT_EQ(r.strErr, c.strErr);
        EXPECT_TRUE(ReadFile(strDev) == (c.iStatus == 0 ? Expected(0, 3 * BLOCK, BLOCK) : vOld));
    }
}

// A region from 2 GiB on (a sparse file as device) is erased, written and
// verified; where off_t has 32 bits the seeks still reach it.
TEST_F(FlashcpTest, RegionBeyondTwoGiB)
{
    // Ends the fixture's own record, so pstFake must not be used in this test.
    FakeDevs().clear();
    constexpr uint32_t ulAt = 0x80000000u;
    constexpr uint32_t ulSize = ulAt + 2 * BLOCK;
    std::string strBig = stDir / "mtd-big";
    int iFd = open(strBig.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_LARGEFILE, 0600);
    ASSERT_GE(iFd, 0);
    // Extending the file makes a sparse one that reads as zeros. It must exist before FakeMtdAdd,
    // which would otherwise build more than 2 GiB in memory to fill it.
    ASSERT_EQ(ftruncate64(iFd, (off64_t)ulSize), 0) << std::strerror(errno);
    FakeMtdAdd(strBig, MTD_NORFLASH, ulSize, BLOCK);
    RUN_S r = Run({"-g", "100", "-l", "70000", "-o", "0x80000000", strFile, strBig});
    EXPECT_EQ(r.iStatus, 0) << r.strErr;
    EXPECT_EQ(r.strErr, "");
    // One byte before the region plus its two blocks. The 70000 copied bytes leave 61072 bytes of
    // the second block, which must read 0xFF.
    std::vector<uint8_t> vGot(2 * BLOCK + 1);
    ASSERT_EQ(pread64(iFd, vGot.data(), vGot.size(), (off64_t)ulAt - 1), (ssize_t)vGot.size());
    close(iFd);
    std::vector<uint8_t> vWant(vGot.size(), 0xFF);
    vWant[0] = 0; // the byte before the region keeps its old contents
    std::copy(vImage.begin() + 100, vImage.begin() + 100 + 70000, vWant.begin() + 1);
    EXPECT_TRUE(vGot == vWant);
}

} // namespace
