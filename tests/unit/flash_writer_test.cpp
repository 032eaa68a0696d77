// The partition writer, the single-image writer and UPDATE_ExecCmd, with
// recording stand-ins for the applets and the NAND tools and fake MTD
// devices (temporary files behind the ioctl stand-ins).
#include "flash_fake_mtd.h"
#include "flash_test_util.h"

#include "mtd_query.h"
#include "update_flash.h"
#include "update_log.h"
#include "update_shared.h"
#include "update_types.h"

using namespace flashtest;

namespace {

// The sizes are chosen to separate the limits under test. A partition of 0x100000 bytes has 8 NAND
// blocks or 16 NOR blocks. The package of 0x180000 bytes is larger than a partition, so a
// sub-image can be too long for its partition and still lie inside the package.
constexpr uint32_t NAND_BLOCK = 0x20000;
constexpr uint32_t NOR_BLOCK = 0x10000;
constexpr uint32_t PART_SIZE = 0x100000;
constexpr uint32_t CHIP_SIZE = 0x800000;
constexpr uint32_t PKG_SIZE = 0x180000;
// OFF and LEN stand as decimal text, 4096 and 100000, in the expected command lines below, so a
// change here has to be made there too. LEN needs one NAND block (131072 bytes) but two NOR blocks
// (65536 bytes each).
constexpr uint32_t OFF = 4096;
constexpr uint32_t LEN = 100000;

// Answers of the file-system probes, handed to the writer so that no probe has to run: 0 means
// found, -1 means not found.
const FLASH_FS_FACTS_S FS_NONE = {-1, -1, -1, -1};
const FLASH_FS_FACTS_S FS_YAFFS2 = {0, -1, -1, -1};
const FLASH_FS_FACTS_S FS_JFFS2 = {-1, 0, -1, -1};
const FLASH_FS_FACTS_S FS_SQUASHFS = {-1, -1, 0, -1};
// Both answers are positive here. For the configuration partition the last one wins: its contents
// are removed instead of the partition being erased.
const FLASH_FS_FACTS_S FS_JFFS2_UBI = {-1, 0, -1, 0};

// What one write left behind, for comparison with the expected texts.
struct WRITE_S {
    int iRet;
    // Standard output of the call, including the progress lines and any refusal.
    std::string strOut;
    // One line for each tool run, in order; empty when no tool ran, because a journal that does
    // not exist reads as an empty text.
    std::string strJournal;
};

// Gives each test its own directory of recording tools, a package file and a fake board. Write and
// WriteImage run one call and return its status, output and journal; Erase and Nandwrite spell the
// command lines expected in that journal.
class WriterTest : public ::testing::Test {
protected:
    // Must stay the first member: the initializers below build their paths and tools in it. Being
    // first it is also destroyed last, so the directory outlives the strings that name files in
    // it.
    TempDir stDir;
    // Must precede the MakeTool members, since each script gets this path written into its text.
    std::string strJournal = stDir / "journal";
    std::string strBusybox = MakeTool(stDir, "busybox", strJournal);
    std::string strNandwrite = MakeTool(stDir, "nandwrite", strJournal);
    std::string strMboot = MakeTool(stDir, "nandwrite_mboot", strJournal);
    std::string strUbiupdatevol = MakeTool(stDir, "ubiupdatevol", strJournal);
    std::string strUbiVol = stDir / "ubi0_0";
    std::string strRuntime = stDir / "runtime";
    std::string strNvram = stDir / "hal_nvram";
    std::string strChip = stDir / "mtd0";
    std::string strPkg = stDir / "Program.bin";
    // Indexed by device number, so astrDev[4] ends in "mtd4". Element 0 stays empty; the whole
    // chip has strChip instead.
    std::string astrDev[14];
    // g_pstBoardInfo points at this member while a test runs.
    BOARD_INFO_S stBoard{};
    FLASH_TOOLS_S stTools{};

    void SetUp() override
    {
        // The content has no 0xFF byte, so package data cannot be mistaken for erased flash.
        WriteFile(strPkg, Pattern(PKG_SIZE, 3));
        // The names must be filled in before Board runs, because Board stores their c_str()
        // pointers in the board record.
        for (int i = 1; i < 14; ++i) {
            astrDev[i] = stDir / ("mtd" + std::to_string(i));
        }
        // Only pointers are kept here. The strings they come from are members that live as long as
        // stTools and must not be changed during a test, or the pointers would dangle.
        stTools = {strBusybox.c_str(),    strChip.c_str(),    strNandwrite.c_str(),
                   strMboot.c_str(),      strUbiupdatevol.c_str(), strUbiVol.c_str(),
                   strRuntime.c_str(),    strNvram.c_str(),   0};
        // The default is NAND without a tvconfig device; a test that needs another board calls
        // Board again.
        Board(FLASH_TYPE_NAND, false);
    }
    void TearDown() override
    {
        // stBoard is destroyed with the fixture, so the global pointer to it is cleared first, and
        // the fake devices, which are shared by the whole process, are dropped for the next test.
        g_pstBoardInfo = nullptr;
        FakeDevs().clear();
    }

    // A board laid out as record 7 (or record 3 on NOR); with bTvconfig the
    // tvconfig role gets a device as on record 6.
    void Board(uint32_t ulFlashType, bool bTvconfig)
    {
        // Starting from an empty list lets a test call Board once per case: locked blocks, bad
        // blocks and error numbers set for the previous case vanish with the old devices. Tool
        // status files are not touched and stay in force.
        FakeDevs().clear();
        stBoard = BOARD_INFO_S{};
        stBoard.ulFlashType = ulFlashType;
        stBoard.ulSupportMask = 0x7ff;
        // Pairs of board slot and device number. Devices 7, 12 and 13 have no role here, though
        // they are registered as fake devices below.
        const uint32_t aulSlotDev[][2] = {
            {BOARD_SLOT_UBOOT, 1},         {BOARD_SLOT_LOGO_ZH, 2},       {BOARD_SLOT_CONFIG, 3},
            {BOARD_SLOT_KERNEL, 4},        {BOARD_SLOT_PROGRAM, 5},       {BOARD_SLOT_ACTIVEX, 6},
            {BOARD_SLOT_CUSTOM, 8},        {BOARD_SLOT_SLAVE_UBOOT, 9},   {BOARD_SLOT_SLAVE_KERNEL, 10},
            {BOARD_SLOT_SLAVE_PROGRAM, 11},
        };
        for (const auto &a : aulSlotDev) {
            stBoard.astDev[a[0]].pszDev = astrDev[a[1]].c_str();
        }
        // Without this the slot keeps the null device of the fresh record, and mtd13 belongs to no
        // role.
        if (bTvconfig) {
            stBoard.astDev[BOARD_SLOT_TVCONFIG].pszDev = astrDev[13].c_str();
        }
        const bool bNor = ulFlashType == FLASH_TYPE_NOR;
        // The devices are added in number order, so mtd N is element N - 1 of FakeDevs().
        // NandGoodCapacity and ConfigEraseChecks index the list that way and assert the path they
        // find.
        for (int i = 1; i < 14; ++i) {
            FakeMtdAdd(astrDev[i], bNor ? MTD_NORFLASH : MTD_NANDFLASH, PART_SIZE,
                       bNor ? NOR_BLOCK : NAND_BLOCK);
        }
        // The whole chip is always NOR, on a NAND board too, and comes after the partitions so
        // that their positions in the list hold.
        FakeMtdAdd(strChip, MTD_NORFLASH, CHIP_SIZE, NOR_BLOCK);
        g_pstBoardInfo = &stBoard;
    }

    // Runs the partition writer once with the fixture's tools. The defaults describe a NAND write
    // of LEN bytes from OFF in the package; a null pszPkg selects the fixture's package.
    WRITE_S Write(const std::string &strDev, const FLASH_FS_FACTS_S &stFacts,
                  uint32_t ulFlashType = FLASH_TYPE_NAND, uint32_t ulOffset = OFF,
                  uint32_t ulLength = LEN, uint32_t ulFlashOffset = 0, const char *pszPkg = nullptr)
    {
        // The tools append to the journal, so it is removed first; otherwise the lines of an
        // earlier write in the same test would be counted again.
        std::remove(strJournal.c_str());
        WRITE_S stW{0, "", ""};
        // The capture replaces descriptor 1 itself, so text printed by a tool's process would land
        // in strOut as well.
        stW.strOut = CaptureStdout([&] {
            stW.iRet = UPDATE_WriteFlashWith(&stTools, &stFacts, strDev.c_str(),
                                             pszPkg != nullptr ? pszPkg : strPkg.c_str(),
                                             ulFlashType, ulOffset, ulLength, ulFlashOffset);
        });
        stW.strJournal = ReadText(strJournal);
        return stW;
    }

    // The single-image counterpart of Write. This writer takes no file-system facts, and both the
    // package offset and the flash offset are 0.
    WRITE_S WriteImage(const std::string &strDev, uint32_t ulFlashType, uint32_t ulLength)
    {
        std::remove(strJournal.c_str());
        WRITE_S stW{0, "", ""};
        stW.strOut = CaptureStdout([&] {
            stW.iRet = UPDATE_WriteImageFileWith(&stTools, strDev.c_str(), strPkg.c_str(),
                                                 ulFlashType, 0, ulLength, 0);
        });
        stW.strJournal = ReadText(strJournal);
        return stW;
    }

    std::string Erase(int iDev) { return strBusybox + " flash_eraseall " + astrDev[iDev]; }
    // Holds only for writes with the default offset and length, since 4096 and 100000 are fixed in
    // the text.
    std::string Nandwrite(const char *pszMode, int iDev)
    {
        return strNandwrite + " " + pszMode + " " + astrDev[iDev] + " -g 4096 -l 100000 -m " +
               strPkg;
    }
};

// ---- UPDATE_ExecCmd ----

// A command of exactly ulTotal characters: the tool and words of at most 60.
std::string CommandOfLength(const std::string &strTool, size_t ulTotal)
{
    // ulTotal must be greater than the length of the tool path, because the subtractions below are
    // unsigned and would wrap.
    std::string strCmd = strTool;
    // Each round adds 61 characters, a blank and 60 letters, and at most 61 are left for the last
    // word. With a tool path of 30 characters and a total of 511, 481 are missing: seven rounds
    // add 427, and the last blank and 53 letters add the other 54.
    while (ulTotal - strCmd.size() > 61) {
        strCmd += " " + std::string(60, 'a');
    }
    strCmd += " " + std::string(ulTotal - strCmd.size() - 1, 'b');
    return strCmd;
}

// Takes each limit of UPDATE_ExecCmd from both sides: the longest command, the highest word count
// and the longest word that still run, and the first value beyond each, which returns -1 and runs
// nothing.
TEST_F(WriterTest, ExecCmdLimits)
{
    // 29 words, which make 30 together with the tool. The 31st word, "abc", is then reported by
    // its index counted from 0, 30, and its length, 3.
    std::string strWords29;
    for (int i = 1; i < 30; ++i) {
        strWords29 += " w";
    }
    struct {
        const char *pszName;
        std::string strCmd;
        int iRet;
        std::string strOut;
    } const astCases[] = {
        {"511 characters", CommandOfLength(strBusybox, 511), 0, ""},
        {"512 characters", CommandOfLength(strBusybox, 512), -1, "Invalid argument: cmd len 512\n"},
        {"30 words", strBusybox + strWords29, 0, ""},
        {"31 words", strBusybox + strWords29 + " abc", -1,
         "Invalid argument: arg num 30 arg len 3\n"},
        {"63-character word", strBusybox + " " + std::string(63, 'x'), 0, ""},
        {"64-character word", strBusybox + " " + std::string(64, 'x'), -1,
         "Invalid argument: arg num 1 arg len 64\n"},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        // Guards the table itself: only the two cases about characters may reach 511, so the word
        // cases cannot be refused for their total length. A very long temporary directory would
        // trip this.
        ASSERT_EQ(c.strCmd.size() >= 511, std::string(c.pszName).find("characters") != std::string::npos);
        std::remove(strJournal.c_str());
        int iRet = 99;
        std::string strOut = CaptureStdout([&] { iRet = UPDATE_ExecCmd(c.strCmd.c_str()); });
        EXPECT_EQ(iRet, c.iRet);
        EXPECT_EQ(strOut, c.strOut);
        // Words in these commands are separated by single blanks, so the journal line "$0 $*" must
        // repeat the command exactly. A refused command must leave no journal at all.
        EXPECT_EQ(ReadText(strJournal), c.iRet == 0 ? c.strCmd + "\n" : "");
    }
}

// Covers runs at the start, between words and at the end, with blanks and tabs mixed; none of them
// may produce a word.
TEST_F(WriterTest, ExecCmdSplitsAtRunsOfBlanksAndTabs)
{
    std::string strCmd = "  " + strBusybox + " \t a\t\tb   c \t";
    EXPECT_EQ(UPDATE_ExecCmd(strCmd.c_str()), 0);
    // "$0 $*": an empty word would show as a double blank.
    EXPECT_EQ(ReadText(strJournal), strBusybox + " a b c\n");
}

// Separates the three kinds of result: the tool's own exit status, 1 when the program cannot be
// started, and -1 when the command holds no word.
TEST_F(WriterTest, ExecCmdResults)
{
    SetToolStatus(strBusybox, 3);
    EXPECT_EQ(UPDATE_ExecCmd((strBusybox + " x").c_str()), 3);
    std::string strMissing = stDir / "no-such-tool";
    int iRet = 0;
    std::string strOut = CaptureStdout([&] { iRet = UPDATE_ExecCmd(strMissing.c_str()); });
    // This is the same value as a tool that exits with 1, so a caller cannot tell the two apart by
    // the status alone.
    EXPECT_EQ(iRet, 1);
    // No search of the command path: a bare name is not found either.
    CaptureStdout([&] { iRet = UPDATE_ExecCmd("sh -c true"); });
    // The shell would have exited with 0 had it been found, so 1 shows that the name was not
    // looked up.
    EXPECT_EQ(iRet, 1);
    CaptureStdout([&] { iRet = UPDATE_ExecCmd(" \t "); });
    EXPECT_EQ(iRet, -1);
}

// ---- UPDATE_WriteFlash on NAND ----

struct NAND_CASE_S {
    const char *pszFs;
    // Points at one of the FS_ constants, which outlive the table.
    const FLASH_FS_FACTS_S *pstFacts;
    int iDev;
    const char *pszTool; // "mboot", "-o", "-p", "erase" (only), "rm" (removal)
};

// The table fixes which road a NAND write takes. Without a file system, mtd1 goes through
// nandwrite_mboot and the contents of the runtime directory are removed for mtd3. With one, mtd3
// is only erased and mtd1 takes plain nandwrite. Mode -o appears only for mtd5 and mtd6 on yaffs2;
// the other writes use -p.
TEST_F(WriterTest, NandCommandLinesByFileSystemAndDevice)
{
    const NAND_CASE_S astCases[] = {
        {"none", &FS_NONE, 1, "mboot"},      {"none", &FS_NONE, 3, "rm"},
        {"none", &FS_NONE, 4, "-p"},         {"none", &FS_NONE, 5, "-p"},
        {"none", &FS_NONE, 6, "-p"},         {"none", &FS_NONE, 9, "-p"},
        {"yaffs2", &FS_YAFFS2, 1, "-p"},     {"yaffs2", &FS_YAFFS2, 3, "erase"},
        {"yaffs2", &FS_YAFFS2, 4, "-p"},     {"yaffs2", &FS_YAFFS2, 5, "-o"},
        {"yaffs2", &FS_YAFFS2, 6, "-o"},     {"yaffs2", &FS_YAFFS2, 9, "-p"},
        {"jffs2", &FS_JFFS2, 1, "-p"},       {"jffs2", &FS_JFFS2, 3, "erase"},
        {"jffs2", &FS_JFFS2, 4, "-p"},       {"jffs2", &FS_JFFS2, 5, "-p"},
        {"jffs2", &FS_JFFS2, 6, "-p"},       {"jffs2", &FS_JFFS2, 9, "-p"},
        {"squashfs", &FS_SQUASHFS, 1, "-p"}, {"squashfs", &FS_SQUASHFS, 3, "erase"},
        {"squashfs", &FS_SQUASHFS, 4, "-p"}, {"squashfs", &FS_SQUASHFS, 5, "-p"},
        {"squashfs", &FS_SQUASHFS, 6, "-p"}, {"squashfs", &FS_SQUASHFS, 9, "-p"},
        {"jffs2 with ubi1_0 on /var/runtime", &FS_JFFS2_UBI, 3, "rm"},
    };
    for (const NAND_CASE_S &c : astCases) {
        SCOPED_TRACE(std::string(c.pszFs) + " " + astrDev[c.iDev] + " " + c.pszTool);
        // The directory and its file are made again for every case, because the "rm" cases delete
        // the file. When the directory already exists, mkdir fails and the result is ignored on
        // purpose.
        mkdir(strRuntime.c_str(), 0755);
        WriteText(strRuntime + "/cfg.dat", "x");
        WRITE_S w = Write(astrDev[c.iDev], *c.pstFacts);
        EXPECT_EQ(w.iRet, 0);
        const std::string strBegin = "Begin write flash, mtd:" + astrDev[c.iDev] + "\n";
        const std::string strTool = c.pszTool;
        if (strTool == "rm") {
            // The removal runs none of the recording tools, so only the output and the vanished
            // file show it. This road also ends without the "Write flash over." line.
            EXPECT_EQ(w.strJournal, "");
            EXPECT_EQ(w.strOut, strBegin + "rm -rf " + strRuntime + "/*.");
            EXPECT_NE(access((strRuntime + "/cfg.dat").c_str(), F_OK), 0);
            continue;
        }
        // On every other road the runtime files must survive.
        EXPECT_EQ(access((strRuntime + "/cfg.dat").c_str(), F_OK), 0);
        if (strTool == "erase") {
            EXPECT_EQ(w.strJournal, Erase(c.iDev) + "\n");
            EXPECT_EQ(w.strOut, strBegin + Erase(c.iDev) + "\nWrite flash over.");
            continue;
        }
        std::string strCmd, strMarker;
        if (strTool == "mboot") {
            // This tool is given no device; the erase before it still names the partition.
            strCmd = strMboot + " -g 4096 -l 100000 -m " + strPkg;
            strMarker = "MTD_BOOTLOAD\n";
        } else {
            strCmd = Nandwrite(c.pszTool, c.iDev);
            // Only -o is announced by a marker line; a -p write prints its command directly after
            // the erase.
            strMarker = strTool == "-o" ? "MTD_PROGRAM\n" : "";
        }
        // One exact comparison proves the order, erase before write, and that each ran once with
        // nothing else in between.
        EXPECT_EQ(w.strJournal, Erase(c.iDev) + "\n" + strCmd + "\n");
        EXPECT_EQ(w.strOut,
                  strBegin + Erase(c.iDev) + "\n" + strMarker + strCmd + "\nWrite flash over.");
    }
}

// The checks alone, as made before the boot environment is rewritten: on
// every road they answer as the write would, and run, erase and print nothing.
TEST_F(WriterTest, ChecksAloneTouchNothing)
{
    struct {
        const char *pszName;
        uint32_t ulFlashType;
        const FLASH_FS_FACTS_S *pstFacts;
        int iDev;
        uint32_t ulLength;
        int iRet;
    } const astCases[] = {
        {"NAND boot loader by nandwrite_mboot", FLASH_TYPE_NAND, &FS_NONE, 1, LEN, 0},
        {"NAND program -o", FLASH_TYPE_NAND, &FS_YAFFS2, 5, LEN, 0},
        {"NAND configuration erase", FLASH_TYPE_NAND, &FS_YAFFS2, 3, LEN, 0},
        {"NAND configuration contents removed", FLASH_TYPE_NAND, &FS_NONE, 3, LEN, 0},
        {"NOR copy", FLASH_TYPE_NOR, &FS_JFFS2, 4, LEN, 0},
        {"NAND sub-image of length 0", FLASH_TYPE_NAND, &FS_NONE, 1, 0, -1},
        {"NAND sub-image beyond its partition", FLASH_TYPE_NAND, &FS_NONE, 1, PART_SIZE + 1, -1},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        // A fresh board for every case, since the flash type changes between them.
        Board(c.ulFlashType, false);
        mkdir(strRuntime.c_str(), 0755);
        WriteText(strRuntime + "/cfg.dat", "x");
        std::remove(strJournal.c_str());
        int iRet = 1;
        const std::string strOut = CaptureStdout([&] {
            iRet = UPDATE_CheckFlashWith(&stTools, c.pstFacts, astrDev[c.iDev].c_str(),
                                         strPkg.c_str(), c.ulFlashType, OFF, c.ulLength, 0);
        });
        EXPECT_EQ(iRet, c.iRet);
        EXPECT_EQ(ReadText(strJournal), "");
        // Matters most for the case that would remove the contents: the check must pass and still
        // leave the file in place.
        EXPECT_EQ(access((strRuntime + "/cfg.dat").c_str(), F_OK), 0);
        // The silence holds for checks that pass. A refusal prints its reason, as the write itself
        // would.
        if (c.iRet == 0) {
            EXPECT_EQ(strOut, "");
        } else {
            EXPECT_NE(strOut.find("Flash write refused: "), std::string::npos) << strOut;
        }
    }
}

// Without a file system, the tvconfig partition is erased through its MTD device but written
// through the UBI volume, with the offset passed as --skip and the length as -s. A successful
// write then stores sync_mmap=1 in NVRAM.
TEST_F(WriterTest, TvconfigGoesThroughUbiupdatevolAndSetsSyncMmap)
{
    Board(FLASH_TYPE_NAND, true);
    FAKE_DEV_S &stNvram = FakeNvramAdd(strNvram);
    WRITE_S w = Write(astrDev[13], FS_NONE);
    EXPECT_EQ(w.iRet, 0);
    std::string strCmd =
        strUbiupdatevol + " " + strUbiVol + " --skip 4096 -s 100000 " + strPkg;
    EXPECT_EQ(w.strJournal, Erase(13) + "\n" + strCmd + "\n");
    EXPECT_EQ(w.strOut, "Begin write flash, mtd:" + astrDev[13] + "\n" + Erase(13) +
                            "\nMTD_BOOTLOAD\n" + strCmd + "\nWrite flash over.");
    // Exactly one item, so the setting was made once and nothing else was stored.
    ASSERT_EQ(stNvram.vItems.size(), 1u);
    EXPECT_STREQ(stNvram.vItems[0].szName, "sync_mmap");
    EXPECT_STREQ(stNvram.vItems[0].szValue, "1");

    // A failing NVRAM setting does not fail the write.
    stNvram.iNvramErrno = EPERM;
    w = Write(astrDev[13], FS_NONE);
    EXPECT_EQ(w.iRet, 0);
    EXPECT_NE(w.strOut.find("Failed to set nvram value(1) of sync_mmap, errno(Operation not "
                            "permitted)\n"),
              std::string::npos);
    // The NVRAM was added after the board's devices, so it is the last element. Once it is popped,
    // stNvram must not be used any more. Its file is removed as well, so that the next write
    // already fails at the open.
    FakeDevs().pop_back();
    std::remove(strNvram.c_str());
    w = Write(astrDev[13], FS_NONE);
    EXPECT_EQ(w.iRet, 0);
    EXPECT_NE(w.strOut.find("open " + strNvram + " failed in SetEnvToFlash at line "),
              std::string::npos);

    // With a file-system word the tvconfig partition is an ordinary one.
    w = Write(astrDev[13], FS_YAFFS2);
    EXPECT_EQ(w.strJournal, Erase(13) + "\n" + Nandwrite("-p", 13) + "\n");
}

// A failing nandwrite is tried ten times after a single erase. The command line is printed once,
// each failure gets its number from 0 to 9, and the result is -1 and not the tool's status.
TEST_F(WriterTest, NandWriteFailingTenTimes)
{
    SetToolStatus(strNandwrite, 1);
    WRITE_S w = Write(astrDev[4], FS_JFFS2);
    EXPECT_EQ(w.iRet, -1);
    std::string strWant = Erase(4) + "\n";
    std::string strFailures;
    for (int i = 0; i < 10; ++i) {
        strWant += Nandwrite("-p", 4) + "\n";
        strFailures += "NAND flash write failed[" + std::to_string(i) + "].\n";
    }
    EXPECT_EQ(w.strJournal, strWant);
    EXPECT_EQ(w.strOut, "Begin write flash, mtd:" + astrDev[4] + "\n" + Erase(4) + "\n" +
                            Nandwrite("-p", 4) + "\n" + strFailures +
                            "NAND flash write final failed.");
}

// On NAND a failed erase ends the write at once: it is not retried, nothing is written, and the
// caller gets the tool's own status, 1, where an exhausted write gives -1.
TEST_F(WriterTest, FailedEraseGivesItsStatusAndNoWrite)
{
    TempDir stLogDir;
    std::string strLog = stLogDir / "update.log";
    // The log is opened directly through its global pointer; UPDATE_LogClose below has to run
    // before the file is read, so that buffered text has reached it.
    g_pstLogFile = std::fopen(strLog.c_str(), "a");
    ASSERT_NE(g_pstLogFile, nullptr);
    SetToolStatus(strBusybox, 1);
    WRITE_S w = Write(astrDev[5], FS_YAFFS2);
    UPDATE_LogClose();
    EXPECT_EQ(w.iRet, 1);
    EXPECT_EQ(w.strJournal, Erase(5) + "\n");
    EXPECT_EQ(w.strOut, "Begin write flash, mtd:" + astrDev[5] + "\n" + Erase(5) +
                            "\nErase flash failed.");
    std::string strLogText = ReadText(strLog);
    EXPECT_NE(strLogText.find("[update_flash.cpp "), std::string::npos) << strLogText;
    // The status of the erase is found in the log only; the line on standard output does not give
    // it.
    EXPECT_NE(strLogText.find("]Erase flash failed, err=1\n"), std::string::npos) << strLogText;
}

// ---- UPDATE_WriteFlash on NOR ----

TEST_F(WriterTest, NorWritesThroughFlashcpIntoTheChip)
{
    // On NOR the data goes to the whole chip at the flash offset, 0x300000 or 3145728 in the
    // command, with no separate erase command. The partition's own device appears only in the
    // "Begin write flash" line.
    Board(FLASH_TYPE_NOR, false);
    WRITE_S w = Write(astrDev[4], FS_NONE, FLASH_TYPE_NOR, OFF, LEN, 0x300000);
    EXPECT_EQ(w.iRet, 0);
    std::string strCmd = strBusybox + " flashcp -g 4096 -l 100000 -o 3145728 " + strPkg + " " + strChip;
    EXPECT_EQ(w.strJournal, strCmd + "\n");
    EXPECT_EQ(w.strOut, "Begin write flash, mtd:" + astrDev[4] + "\n" + strCmd +
                            "\nWrite flash over.");

    // The configuration partition is only erased, under the retry rule.
    SetToolStatus(strBusybox, 2);
    w = Write(astrDev[3], FS_JFFS2, FLASH_TYPE_NOR);
    EXPECT_EQ(w.iRet, -1);
    // Unlike on NAND, where a failed erase stops at once, the erase of the configuration partition
    // on NOR is tried ten times and then gives -1.
    EXPECT_EQ(CountOf(w.strJournal, Erase(3) + "\n"), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(w.strOut.find("NOR flash write failed[" + std::to_string(i) + "] error [2]\n"),
                  std::string::npos);
    }
    // 29 is the length of the expected text, which must be the very end of the output with no line
    // break after it.
    EXPECT_EQ(w.strOut.substr(w.strOut.size() - 29), "NOR flash write final failed.");
}

// A locked block of the chip in the copy's range refuses the write before
// anything runs; one outside it, or a driver without locks, does not.
TEST_F(WriterTest, NorLockedBlockRefusedBeforeTheCopy)
{
    struct {
        const char *pszName;
        uint64_t ullLocked;
        int iErrno;
        int iRet;
    } const astCases[] = {
        {"locked block in the range", 0x310000, 0, -1},
        {"locked block after the range", 0x320000, 0, 0},
        {"driver without locks", 0x310000, EOPNOTSUPP, 0},
        {"driver without locks (524)", 0x310000, FLASH_ENOTSUPP, 0},
        {"failing query", 0x320000, EIO, -1},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        Board(FLASH_TYPE_NOR, false);
        for (FAKE_DEV_S &stDev : FakeDevs()) {
            // The lock state belongs on the chip, because that is where the copy writes; the
            // partition's own fake device stays unlocked.
            if (stDev.strPath == strChip) {
                stDev.setLocked.insert(c.ullLocked);
                stDev.iIsLockedErrno = c.iErrno;
            }
        }
        // 100000 bytes at 0x300000: the blocks at 0x300000 and 0x310000.
        WRITE_S w = Write(astrDev[4], FS_NONE, FLASH_TYPE_NOR, OFF, LEN, 0x300000);
        EXPECT_EQ(w.iRet, c.iRet);
        if (c.iRet == 0) {
            EXPECT_NE(w.strJournal, "");
        } else {
            EXPECT_EQ(w.strJournal, "");
            // The block named is the first one that stops the check. A locked block is found at
            // 0x310000, after 0x300000 has passed; a failing query already stops at 0x300000,
            // whichever block is locked.
            EXPECT_NE(w.strOut.find("Flash write refused: block at 0x" +
                                    std::string(c.iErrno == 0 ? "310000" : "300000") + " of " +
                                    strChip + " cannot be written ("),
                      std::string::npos)
                << w.strOut;
        }
    }
}

// ---- Checks before anything is erased ----

TEST_F(WriterTest, RefusesWritesThatCannotComplete)
{
    // The same content as the normal package, so the blank in its path is the only reason for a
    // refusal.
    std::string strBlankPkg = stDir / "Pro gram.bin";
    WriteFile(strBlankPkg, Pattern(PKG_SIZE, 3));
    // An existing file that is not registered as a fake device, so it opens but does not answer as
    // MTD.
    std::string strPlainDev = stDir / "plain";
    WriteFile(strPlainDev, {});
    // Nothing exists at this path, so the expected message also shows that the word length is
    // checked before the device is queried.
    std::string strLongDev = stDir / std::string(64, 'd');
    // The lengths sit just past their limits. PKG_SIZE - OFF + 1 ends one byte behind the package;
    // it is longer than the partition too, so its message shows that the package is checked first.
    // On the NOR chip, CHIP_SIZE - NOR_BLOCK leaves 65536 bytes for the 100000 to be written.
    struct {
        const char *pszName;
        uint32_t ulFlashType;
        std::string strDev;
        // In the wrapping case 0xffffff00 + 0x200 is 0x100 in 32 bits, which would seem to lie
        // inside the package; the sum has to be compared in a wider type to be refused.
        uint32_t ulOffset, ulLength, ulFlashOffset;
        const char *pszPkg;
        // Part of the refusal that tells its reason, so that a case refused by some other check
        // fails the test.
        const char *pszMessage;
    } const astCases[] = {
        {"length 0", FLASH_TYPE_NAND, astrDev[4], OFF, 0, 0, nullptr, "has length 0"},
        {"beyond the package", FLASH_TYPE_NAND, astrDev[4], OFF, PKG_SIZE - OFF + 1, 0, nullptr,
         "lie beyond the end of"},
        {"offset + length wraps in 32 bits", FLASH_TYPE_NAND, astrDev[4], 0xffffff00, 0x200, 0,
         nullptr, "lie beyond the end of"},
        {"longer than its partition", FLASH_TYPE_NAND, astrDev[5], 0, PART_SIZE + 1, 0, nullptr,
         "is longer than"},
        {"package path with a blank", FLASH_TYPE_NAND, astrDev[4], OFF, LEN, 0,
         strBlankPkg.c_str(), "cannot stand as one command word"},
        {"device of 64 characters", FLASH_TYPE_NAND, strLongDev, OFF, LEN, 0, nullptr,
         "cannot stand as one command word"},
        {"device not MTD", FLASH_TYPE_NAND, strPlainDev, OFF, LEN, 0, nullptr,
         "is not a MTD flash device"},
        {"NOR length 0", FLASH_TYPE_NOR, astrDev[4], OFF, 0, 0x300000, nullptr, "has length 0"},
        {"NOR unaligned", FLASH_TYPE_NOR, astrDev[4], OFF, LEN, 0x301000, nullptr,
         "not on an erase block boundary"},
        {"NOR beyond the chip", FLASH_TYPE_NOR, astrDev[4], OFF, LEN, CHIP_SIZE - NOR_BLOCK,
         nullptr, "do not fit in"},
        {"NOR longer than its partition", FLASH_TYPE_NOR, astrDev[4], 0, PART_SIZE + 1, 0,
         nullptr, "is longer than"},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        Board(c.ulFlashType, false);
        WRITE_S w = Write(c.strDev, FS_JFFS2, c.ulFlashType, c.ulOffset, c.ulLength,
                          c.ulFlashOffset, c.pszPkg);
        EXPECT_EQ(w.iRet, -1);
        EXPECT_EQ(w.strJournal, "");
        EXPECT_NE(w.strOut.find(c.pszMessage), std::string::npos) << w.strOut;
        EXPECT_EQ(w.strOut.find("Write flash over."), std::string::npos);
    }
}

// The programs a write would run are checked before the erase: a missing or
// non-executable applet program or write tool refuses the write on every
// road that would run it.
TEST_F(WriterTest, RefusesToolsThatCannotRun)
{
    // A script with content but without execute permission, to set this error apart from a missing
    // file.
    std::string strPlain = stDir / "plain-tool";
    WriteText(strPlain, "#!/bin/sh\n");
    chmod(strPlain.c_str(), 0644);
    std::string strMissing = stDir / "missing-tool";
    // A directory has execute bits but cannot be run, so a test of the permission bits alone would
    // let it pass.
    const std::string strDir = stDir.strPath;
    // The roads a write can take, each naming the writer, the flash type and the partition that
    // the switch below picks.
    enum { NAND_WRITE, NAND_MBOOT, NAND_CONFIG, NOR_COPY, NOR_CONFIG, IMAGE_NAND, IMAGE_NOR };
    struct {
        const char *pszName;
        int iRoad;
        // The address of the field in stTools to be replaced, so one loop can break any of the
        // tools.
        const char **ppszTool;
        // Refers to one of the strings above, which live until the end of the test.
        const std::string &strBroken;
        const char *pszError;
    } const astCases[] = {
        {"nandwrite missing", NAND_WRITE, &stTools.pszNandwrite, strMissing,
         "No such file or directory"},
        {"nandwrite not executable", NAND_WRITE, &stTools.pszNandwrite, strPlain,
         "Permission denied"},
        {"nandwrite a directory", NAND_WRITE, &stTools.pszNandwrite, strDir, "Permission denied"},
        {"busybox not executable, NAND write", NAND_WRITE, &stTools.pszBusybox, strPlain,
         "Permission denied"},
        {"nandwrite_mboot missing", NAND_MBOOT, &stTools.pszNandwriteMboot, strMissing,
         "No such file or directory"},
        {"busybox missing, NAND configuration", NAND_CONFIG, &stTools.pszBusybox, strMissing,
         "No such file or directory"},
        {"busybox missing, NOR copy", NOR_COPY, &stTools.pszBusybox, strMissing,
         "No such file or directory"},
        {"busybox not executable, NOR configuration", NOR_CONFIG, &stTools.pszBusybox, strPlain,
         "Permission denied"},
        {"nandwrite missing, image", IMAGE_NAND, &stTools.pszNandwrite, strMissing,
         "No such file or directory"},
        {"busybox not executable, image", IMAGE_NAND, &stTools.pszBusybox, strPlain,
         "Permission denied"},
        {"busybox missing, NOR image", IMAGE_NOR, &stTools.pszBusybox, strMissing,
         "No such file or directory"},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        const bool bNor = c.iRoad == NOR_COPY || c.iRoad == NOR_CONFIG || c.iRoad == IMAGE_NOR;
        Board(bNor ? FLASH_TYPE_NOR : FLASH_TYPE_NAND, false);
        const uint32_t ulType = bNor ? FLASH_TYPE_NOR : FLASH_TYPE_NAND;
        // The working path is kept and put back after the call, so each case has exactly one
        // broken tool.
        const char *pszKept = *c.ppszTool;
        *c.ppszTool = c.strBroken.c_str();
        WRITE_S w;
        switch (c.iRoad) {
        case IMAGE_NAND:
        case IMAGE_NOR:
            w = WriteImage(astrDev[4], ulType, LEN);
            break;
        case NAND_CONFIG:
        case NOR_CONFIG:
            // With FS_JFFS2 the configuration partition is only erased, which leaves busybox as
            // the one program this road needs.
            w = Write(astrDev[3], FS_JFFS2, ulType);
            break;
        default:
            // Without a file system mtd1 leads to nandwrite_mboot on NAND, while mtd4 takes plain
            // nandwrite, or flashcp on NOR.
            w = Write(astrDev[c.iRoad == NAND_MBOOT ? 1 : 4], FS_NONE, ulType);
        }
        *c.ppszTool = pszKept;
        EXPECT_EQ(w.iRet, -1);
        // The erase must not have run either, even where busybox works and only the write tool is
        // broken.
        EXPECT_EQ(w.strJournal, "");
        EXPECT_NE(w.strOut.find("Flash write refused: " + c.strBroken + " cannot be executed (error " +
                                c.pszError + ")\n"),
                  std::string::npos)
            << w.strOut;
    }
}

// On NAND the sub-image must fit in the partition's good blocks. A NAND
// device (type 4) whose driver does not answer the bad-block query is
// refused, as flash_eraseall refuses it; another type counts no bad block;
// any other failing query refuses.
TEST_F(WriterTest, NandGoodCapacity)
{
    // One bad block of 0x20000 bytes leaves 0xe0000 of the partition's 0x100000. A sub-image of
    // exactly that size is written; one byte more, 0xe0001, is refused, and so is the same size
    // with two bad blocks.
    struct {
        const char *pszName;
        uint8_t ucType;
        // The MLC cases set a bad block although their query is not answered: a full partition is
        // still written, which shows that no bad block was counted.
        uint32_t ulBad;
        int iErrno;
        uint32_t ulLength;
        bool bWritten;
        const char *pszMessage;
    } const astCases[] = {
        {"one bad block, one byte too long", MTD_NANDFLASH, 1, 0, PART_SIZE - NAND_BLOCK + 1,
         false,
         "Flash write refused: sub-image of 0xe0001 bytes does not fit in the 0xe0000 good "
         "bytes of "},
        {"one bad block, the good blocks filled", MTD_NANDFLASH, 1, 0, PART_SIZE - NAND_BLOCK,
         true, nullptr},
        {"two bad blocks", MTD_NANDFLASH, 2, 0, PART_SIZE - NAND_BLOCK, false, "(2 bad blocks)"},
        {"NAND without bad-block support (95)", MTD_NANDFLASH, 0, EOPNOTSUPP, LEN, false,
         "at 0x0 failed (error Operation not supported)"},
        {"NAND without bad-block support (524)", MTD_NANDFLASH, 0, FLASH_ENOTSUPP, LEN, false,
         "at 0x0 failed (error Unknown error 524)"},
        {"MLC NAND without bad-block support (95)", MTD_MLCNANDFLASH, 1, EOPNOTSUPP, PART_SIZE,
         true, nullptr},
        {"MLC NAND without bad-block support (524)", MTD_MLCNANDFLASH, 1, FLASH_ENOTSUPP,
         PART_SIZE, true, nullptr},
        {"query fails", MTD_NANDFLASH, 0, EIO, LEN, false,
         "at 0x0 failed (error Input/output error)"},
    };
    // The package is now exactly as long as a partition, so the longest cases write the whole file
    // from offset 0.
    WriteFile(strPkg, Pattern(PART_SIZE, 3));
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        Board(FLASH_TYPE_NAND, false);
        FAKE_DEV_S *pstDev = &FakeDevs()[4 - 1];
        ASSERT_EQ(pstDev->strPath, astrDev[4]);
        pstDev->ucType = c.ucType;
        for (uint32_t i = 0; i < c.ulBad; ++i) {
            // Marks blocks from the fourth on, at 0x60000 and 0x80000, so the count has to go past
            // good blocks to find them.
            pstDev->setBad.insert((uint64_t)(3 + i) * NAND_BLOCK);
        }
        pstDev->iBadBlockErrno = c.iErrno;
        WRITE_S w = Write(astrDev[4], FS_JFFS2, FLASH_TYPE_NAND, 0, c.ulLength);
        EXPECT_EQ(w.iRet, c.bWritten ? 0 : -1);
        // A refused case must not even have erased; a written one must have left its commands.
        EXPECT_EQ(w.strJournal.empty(), !c.bWritten) << w.strJournal;
        if (c.pszMessage != nullptr) {
            EXPECT_NE(w.strOut.find(c.pszMessage), std::string::npos) << w.strOut;
        }
    }
}

// The configuration partition, only erased, is checked as its erase would
// go: on NAND a driver without the bad-block query is refused; on NOR a
// locked block anywhere in the partition is, and a driver without locks is
// not. Nothing runs for a refused one.
TEST_F(WriterTest, ConfigEraseChecks)
{
    struct {
        const char *pszName;
        uint32_t ulFlashType;
        // Every NOR case sets this error, and two of them are still erased: the bad-block query
        // has no say on NOR.
        int iBadErrno;
        // An offset within the partition, whose own device is queried here, and not within the
        // chip. The last block starts at 0x100000 - 0x10000 = 0xf0000, so the check has to reach
        // the end of the partition.
        uint64_t ullLocked; // 0: none
        int iLockErrno;
        const char *pszMessage; // nullptr: erased
    } const astCases[] = {
        {"NAND with bad-block support", FLASH_TYPE_NAND, 0, 0, 0, nullptr},
        {"NAND without bad-block support (95)", FLASH_TYPE_NAND, EOPNOTSUPP, 0, 0,
         "bad-block query of "},
        {"NAND without bad-block support (524)", FLASH_TYPE_NAND, FLASH_ENOTSUPP, 0, 0,
         "bad-block query of "},
        {"NOR without bad-block support", FLASH_TYPE_NOR, EOPNOTSUPP, 0, 0, nullptr},
        {"NOR locked last block", FLASH_TYPE_NOR, EOPNOTSUPP, PART_SIZE - NOR_BLOCK, 0,
         "Flash write refused: block at 0xf0000 of "},
        {"NOR without locks", FLASH_TYPE_NOR, EOPNOTSUPP, NOR_BLOCK, EOPNOTSUPP, nullptr},
        {"NOR failing lock query", FLASH_TYPE_NOR, EOPNOTSUPP, 0, EIO,
         "cannot be erased (Input/output error)"},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        Board(c.ulFlashType, false);
        FAKE_DEV_S *pstDev = &FakeDevs()[3 - 1];
        ASSERT_EQ(pstDev->strPath, astrDev[3]);
        pstDev->iBadBlockErrno = c.iBadErrno;
        if (c.ullLocked != 0) {
            pstDev->setLocked.insert(c.ullLocked);
        }
        pstDev->iIsLockedErrno = c.iLockErrno;
        WRITE_S w = Write(astrDev[3], FS_JFFS2, c.ulFlashType);
        if (c.pszMessage == nullptr) {
            EXPECT_EQ(w.iRet, 0);
            // Only the erase runs, although Write also passes an offset and a length.
            EXPECT_EQ(w.strJournal, Erase(3) + "\n");
        } else {
            EXPECT_EQ(w.iRet, -1);
            EXPECT_EQ(w.strJournal, "");
            EXPECT_NE(w.strOut.find(c.pszMessage), std::string::npos) << w.strOut;
        }
    }
}

// A role that the board lacks has no device: refused, nothing run.
TEST_F(WriterTest, RefusesAMissingDeviceOrFile)
{
    // The calls below are made directly, because Write and WriteImage take the device as a
    // std::string, which cannot be null.
    const char *pszDev = astrDev[4].c_str();
    const char *pszPkg = strPkg.c_str();
    struct {
        const char *pszDev;
        const char *pszFile;
        uint32_t ulFlashType;
    } const astCases[] = {
        {nullptr, pszPkg, FLASH_TYPE_NAND}, {pszDev, nullptr, FLASH_TYPE_NAND},
        {nullptr, pszPkg, FLASH_TYPE_NOR},  {pszDev, nullptr, FLASH_TYPE_NOR},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(std::string(c.pszDev != nullptr ? "file" : "device") + " missing, type " +
                     std::to_string(c.ulFlashType));
        std::remove(strJournal.c_str());
        // Both start at 0, the value of success, so the expected -1 can only come from the calls.
        int aiRet[2] = {0, 0};
        std::string strOut = CaptureStdout([&] {
            aiRet[0] = UPDATE_WriteFlashWith(&stTools, &FS_NONE, c.pszDev, c.pszFile,
                                             c.ulFlashType, OFF, LEN, 0);
            aiRet[1] = UPDATE_WriteImageFileWith(&stTools, c.pszDev, c.pszFile, c.ulFlashType, 0,
                                                 LEN, 0);
        });
        EXPECT_EQ(aiRet[0], -1);
        EXPECT_EQ(aiRet[1], -1);
        // Each on a line of its own, whatever the output before it left open.
        EXPECT_EQ(strOut, "\nFlash write refused: no device or no file given\n"
                          "\nFlash write refused: no device or no file given\n");
        EXPECT_EQ(ReadText(strJournal), "");
    }
}

// ---- UPDATE_WriteImageFile ----

TEST_F(WriterTest, ImageWriterCommandLines)
{
    // The image writer knows no file system and chooses by device alone: mtd5 gets -o, here
    // without the "MTD_PROGRAM" line that the partition writer prints.
    WRITE_S w = WriteImage(astrDev[5], FLASH_TYPE_NAND, LEN);
    std::string strCmd = strNandwrite + " -o " + astrDev[5] + " -g 0 -l 100000 -m " + strPkg;
    EXPECT_EQ(w.iRet, 0);
    EXPECT_EQ(w.strJournal, Erase(5) + "\n" + strCmd + "\n");
    EXPECT_EQ(w.strOut, "Begin write flash, mtd:" + astrDev[5] + "\n" + Erase(5) + "\n" + strCmd +
                            "\nWrite flash over.");

    // The boot loader's device gets plain nandwrite with -p here; nandwrite_mboot belongs to the
    // partition writer's road.
    w = WriteImage(astrDev[1], FLASH_TYPE_NAND, LEN);
    EXPECT_EQ(w.iRet, 0);
    EXPECT_EQ(w.strJournal, Erase(1) + "\n" + strNandwrite + " -p " + astrDev[1] +
                                " -g 0 -l 100000 -m " + strPkg + "\n");

    Board(FLASH_TYPE_NOR, false);
    w = WriteImage(astrDev[4], FLASH_TYPE_NOR, LEN);
    // The target is the partition's own device at offset 0, where the partition writer copies into
    // the whole chip at a flash offset.
    strCmd = strBusybox + " flashcp -g 0 -l 100000 -o 0 " + strPkg + " " + astrDev[4];
    EXPECT_EQ(w.iRet, 0);
    EXPECT_EQ(w.strJournal, strCmd + "\n");
    EXPECT_EQ(w.strOut, "Begin write flash, mtd:" + astrDev[4] + "\n" + strCmd +
                            "\nWrite flash over.");
}

// The retry rule of the partition writer holds here too: ten attempts, then -1 in place of the
// tool's status, 5.
TEST_F(WriterTest, ImageWriterNandFailingTenTimes)
{
    SetToolStatus(strNandwrite, 5);
    WRITE_S w = WriteImage(astrDev[4], FLASH_TYPE_NAND, LEN);
    EXPECT_EQ(w.iRet, -1);
    EXPECT_EQ(CountOf(w.strJournal, strNandwrite + " -p "), 10u);
    EXPECT_EQ(CountOf(w.strOut, "NAND flash write failed["), 10u);
    // 30 is the length of the expected text, one more than for its NOR counterpart; it must end
    // the output.
    EXPECT_EQ(w.strOut.substr(w.strOut.size() - 30), "NAND flash write final failed.");
}

} // namespace
