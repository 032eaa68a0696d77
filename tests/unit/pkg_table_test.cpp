// Sub-image table reader, row lookup and sub-image copy on generated packages.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <string>
#include <vector>

#include "pkg_testfile.h"
#include "run_stdout.h"
#include "update_package.h"
#include "update_types.h"

namespace {

// Checks the table reader, the row lookup and the sub-image copy against package files built in
// memory and written to a scratch directory. The layout they rely on is a row count at byte 2048,
// rows of 144 bytes from 2052 and a payload from 4096. The reader cases cut or overstate that
// layout to show how many rows are kept, and the lookup tests then show what a kept, cut or absent
// row reads as. The copy tests compare the output with the same slice of the package and check
// that failures leave no output.
struct TableCase {
    const char *pszName;
    std::vector<uint8_t> vecFile;
    bool bOk;
    uint32_t ulRowsKept;
};

// Length, offset and flash offset all change with the index, so a row read from the wrong place
// shows up. The ranges overlap, which does not matter here because these rows are only read, never
// copied.
std::vector<PkgRow> Rows(uint32_t ulCount)
{
    std::vector<PkgRow> vecRows;
    for (uint32_t i = 0; i < ulCount; ++i) {
        vecRows.push_back({1000 + i, 4096 + 10 * i, 0x100000U * i});
    }
    return vecRows;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> vecData, size_t ulLen)
{
    vecData.resize(ulLen);
    return vecData;
}

TEST(PkgTable, ReaderCases)
{
    const std::vector<uint8_t> vec14 = PkgBuild(14, Rows(14), PkgPattern(3000, 1));
    const std::vector<uint8_t> vec15 = PkgBuild(15, Rows(15), PkgPattern(3000, 2));
    std::vector<TableCase> vecCases = {
        {"empty file", {}, false, 0},
        {"ends before 2048", Cut(vec14, 2000), false, 0},
        // The count's bytes past the end of the file read as zero.
        {"ends inside a count of 0", Cut(PkgBuild(0x0E000000U, Rows(1), {}), 2050), false, 0},
        // A table that the file does not hold marks a corrupt package.
        {"ends inside a count of 14", Cut(vec14, 2050), false, 0},
        {"count 0", PkgBuild(0, Rows(3), PkgPattern(100, 3)), false, 0},
        {"14 rows in the head", vec14, true, 14},
        {"15 rows into the payload", vec15, true, 15},
        {"file ends with the table", Cut(vec14, 2052 + 14 * 144), true, 14},
        {"file ends one byte inside the table", Cut(vec14, 2052 + 14 * 144 - 1), false, 0},
        {"count far beyond the file", PkgBuild(0xFFFFFFFFU, Rows(15), PkgPattern(3000, 4)), false,
         0},
        {"count of the largest file", PkgBuild(0xFFFFFFFFU, Rows(15), PkgPattern(400000, 6)),
         false, 0},
        {"count beyond the kept rows, table in the file",
         PkgBuild(2000, Rows(15), PkgPattern(300000, 6)), true, UPDATE_FILE_ROWS_MAX},
    };
    PkgScratchDir stDir;
    for (const TableCase &stCase : vecCases) {
        SCOPED_TRACE(stCase.pszName);
        const std::string strFile = stDir.File("p.bin");
        PkgWriteFile(strFile, stCase.vecFile);
        UPDATE_FILE_TABLE_S *pstTable = UPDATE_GetFileStruct(strFile.c_str());
        ASSERT_EQ(pstTable != nullptr, stCase.bOk);
        if (pstTable == nullptr) {
            continue;
        }
        EXPECT_EQ(pstTable->ulFileCount, stCase.ulRowsKept);
        UPDATE_FreeFileStruct(pstTable);
    }
    EXPECT_EQ(UPDATE_GetFileStruct(stDir.File("missing.bin").c_str()), nullptr);
}

TEST(PkgTable, RowsAsWrittenAndLookupRule)
{
    PkgScratchDir stDir;
    const std::string strFile = stDir.File("p.bin");
    std::vector<PkgRow> vecRows = Rows(15);
    PkgWriteFile(strFile, PkgBuild(15, vecRows, PkgPattern(5000, 5)));
    UPDATE_FILE_TABLE_S *pstTable = UPDATE_GetFileStruct(strFile.c_str());
    ASSERT_NE(pstTable, nullptr);
    for (uint32_t i = 0; i < 15; ++i) {
        UPDATE_FILE_STRUCT_S stRow = UPDATE_GetFileRow(pstTable, i);
        EXPECT_EQ(std::string(stRow.FileName), "img" + std::to_string(i));
        EXPECT_EQ(stRow.FileLength, vecRows[i].ulLength);
        EXPECT_EQ(stRow.FileOffset, vecRows[i].ulOffset);
        EXPECT_EQ(stRow.FlashOffset, vecRows[i].ulFlashOffset);
    }
    // Any index from the row count up must give a row of zero bytes instead of reading past the
    // table; 15 is the first such index and 0xFFFFFFFF the largest.
    const UPDATE_FILE_STRUCT_S stZero{};
    for (uint32_t ulIndex : {15U, 16U, 1000U, 0xFFFFFFFFU}) {
        UPDATE_FILE_STRUCT_S stRow = UPDATE_GetFileRow(pstTable, ulIndex);
        EXPECT_EQ(std::memcmp(&stRow, &stZero, sizeof(stRow)), 0) << "index " << ulIndex;
    }
    UPDATE_FreeFileStruct(pstTable);
    // A null table is treated like an index out of range.
    UPDATE_FILE_STRUCT_S stRow = UPDATE_GetFileRow(nullptr, 0);
    EXPECT_EQ(stRow.FileLength, 0u);
}

TEST(PkgTable, TableBeyondTheEndOfTheFileIsCorrupt)
{
    PkgScratchDir stDir;
    const std::string strFile = stDir.File("p.bin");
    // Count 14, but the file ends in the middle of row 3's length field.
    PkgWriteFile(strFile, Cut(PkgBuild(14, Rows(14), {}), 2052 + 3 * 144 + 130));
    RunStdoutCapture stOut;
    EXPECT_EQ(UPDATE_GetFileStruct(strFile.c_str()), nullptr);
    EXPECT_EQ(stOut.Text(), "sub image count 14\npackage " + strFile +
                                " is corrupt: a table of 14 sub images ends at byte 4068, the "
                                "file holds 2614 bytes\n");
}

struct UnpackCase {
    const char *pszName;
    uint32_t ulOffset;
    uint32_t ulLength;
    bool bOk;
};

TEST(PkgUnpack, Cases)
{
    PkgScratchDir stDir;
    const std::string strFile = stDir.File("p.bin");
    // 4096 + 600000 bytes: copies of several 256 KiB pieces.
    std::vector<uint8_t> vecData = PkgBuild(1, {{600000, 4096, 0}}, PkgPattern(600000, 9));
    PkgWriteFile(strFile, vecData);
    const uint32_t ulSize = (uint32_t)vecData.size();
    // The file is 604096 bytes long. 600000 bytes take two full pieces of 262144 and a rest of
    // 75712, while 262144 is one full piece with no rest. In the last case the sum wraps to 0x100
    // in 32 bits, which would look in range, so the bounds check must not rely on a 32-bit sum.
    const UnpackCase astCases[] = {
        {"small in range", 5000, 1234, true},
        {"several pieces", 4096, 600000, true},
        {"exactly 256 KiB", 4096, 262144, true},
        {"to the last byte", ulSize - 10, 10, true},
        {"length 0", 4096, 0, true},
        {"one byte past the end", ulSize - 10, 11, false},
        {"offset past the end", ulSize + 100, 10, false},
        {"offset and length wrap", 0xFFFFFF00U, 0x200U, false},
    };
    for (const UnpackCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        const std::string strOut = stDir.File("out.bin");
        // An existing, longer output is truncated first; a failed copy
        // leaves no output behind.
        unlink(strOut.c_str());
        if (stCase.bOk) {
            // 700000 bytes is longer than any copy in the table, so without truncation a tail of
            // 0xAA would make the comparison fail, even for length 0.
            PkgWriteFile(strOut, std::vector<uint8_t>(700000, 0xAA));
        }
        int iRet = UPDATE_UnpackFile(strFile.c_str(), stCase.ulOffset, stCase.ulLength,
                                     strOut.c_str());
        // Failing cases must leave the loop body here, because the slice built below would run
        // past the end of vecData.
        if (!stCase.bOk) {
            EXPECT_EQ(iRet, -1);
            EXPECT_NE(access(strOut.c_str(), F_OK), 0);
            continue;
        }
        ASSERT_EQ(iRet, 0);
        std::vector<uint8_t> vecOut = PkgReadFile(strOut);
        std::vector<uint8_t> vecExpect(vecData.begin() + stCase.ulOffset,
                                       vecData.begin() + stCase.ulOffset + stCase.ulLength);
        EXPECT_TRUE(vecOut == vecExpect) << "output of " << vecOut.size() << " bytes";
    }
}

TEST(PkgUnpack, NewOutputModeAndFailures)
{
    PkgScratchDir stDir;
    const std::string strFile = stDir.File("p.bin");
    PkgWriteFile(strFile, PkgBuild(1, {{100, 4096, 0}}, PkgPattern(100, 1)));
    mode_t uiOld = umask(0);
    const std::string strOut = stDir.File("new.bin");
    EXPECT_EQ(UPDATE_UnpackFile(strFile.c_str(), 4096, 100, strOut.c_str()), 0);
    umask(uiOld);
    struct stat stInfo;
    ASSERT_EQ(stat(strOut.c_str(), &stInfo), 0);
    EXPECT_EQ(stInfo.st_mode & 07777, 0777u);
    // A link left under the output's name is replaced, not written through.
    const std::string strVictim = stDir.File("victim.txt");
    const std::string strLinked = stDir.File("linked.bin");
    PkgWriteFile(strVictim, std::vector<uint8_t>(5, 'v'));
    ASSERT_EQ(symlink(strVictim.c_str(), strLinked.c_str()), 0);
    EXPECT_EQ(UPDATE_UnpackFile(strFile.c_str(), 4096, 100, strLinked.c_str()), 0);
    EXPECT_TRUE(PkgReadFile(strVictim) == std::vector<uint8_t>(5, 'v'));
    ASSERT_EQ(lstat(strLinked.c_str(), &stInfo), 0);
    EXPECT_TRUE(S_ISREG(stInfo.st_mode));
    EXPECT_EQ(stInfo.st_size, 100);
    EXPECT_EQ(UPDATE_UnpackFile(stDir.File("missing.bin").c_str(), 0, 1, strOut.c_str()), -1);
    {
        RunStdoutCapture stOut;
        EXPECT_EQ(UPDATE_UnpackFile(strFile.c_str(), 4096, 101, strOut.c_str()), -1);
        EXPECT_EQ(stOut.Text(), "bin file " + strFile +
                                    " ends 1 bytes before the end of the sub image\n");
    }
    EXPECT_EQ(UPDATE_UnpackFile(strFile.c_str(), 0, 1, stDir.File("no/dir/x").c_str()), -1);
    // A file-size limit of 50 bytes: a short write, then a write error.
    struct rlimit stOld;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &stOld), 0);
    void (*pfnOld)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit stSmall = stOld;
    stSmall.rlim_cur = 50;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &stSmall), 0);
    int iRet = UPDATE_UnpackFile(strFile.c_str(), 4096, 100, strOut.c_str());
    setrlimit(RLIMIT_FSIZE, &stOld);
    signal(SIGXFSZ, pfnOld);
    EXPECT_EQ(iRet, -1);
    EXPECT_NE(access(strOut.c_str(), F_OK), 0);
}

} // namespace
