// Board records and partition tables: the selected record, the lookups and
// the consistency of the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "update_types.h"

namespace {

// Compares the global board and partition tables with expected values written out by hand. The
// first tests follow the access path: selection of a record, then lookups by key, including keys
// that match nothing. The data tests then walk the records and hold flash type, mask, sizes, row
// names and device slots against local tables, and the last two turn partition rows into sorted
// extents to prove alignment, bounds and coverage. The tests only read the shared tables, so they
// can run in any order, but a deliberate change of board data has to be repeated in the
// expectations here.
TEST(BoardInit, SelectsRecordSevenWithItsPartitionTable)
{
    BOARD_INFO_S *pstInfo = nullptr;
    ASSERT_EQ(BOARD_Init(&pstInfo), 0);
    // Compares addresses, so the selection has to hand out the global record itself and not a copy
    // with equal contents. ASSERT stops the test before the fields of a wrong or null record are
    // read.
    ASSERT_EQ(pstInfo, &g_astBoardInfo[7]);
    EXPECT_EQ(pstInfo->ulFlashType, (uint32_t)FLASH_TYPE_NAND);
    // 0x7ff sets bits 0 to 10. The tvconfig part is bit 11 (0x800), which is why the mask test
    // further down must give 0.
    EXPECT_EQ(pstInfo->ulSupportMask, 0x7ffu);
    EXPECT_STREQ(pstInfo->astDev[BOARD_SLOT_KERNEL].pszDev, "/dev/mtd4");
    EXPECT_EQ(pstInfo->astDev[BOARD_SLOT_PROGRAM].ulFileIndex, 4u);
    ASSERT_EQ(pstInfo->pstPartTable, g_astPartInfo[7]);
    EXPECT_EQ(pstInfo->pstPartTable[PART_IDX_KERNEL].ulSize, 0x800000u);
    // No tvconfig on this board.
    EXPECT_EQ(pstInfo->ulSupportMask & UPDATE_TYPE_TVCONFIG, 0u);
    EXPECT_EQ(pstInfo->astDev[BOARD_SLOT_TVCONFIG].pszDev, nullptr);
    EXPECT_EQ(pstInfo->pstPartTable[PART_IDX_TVCONFIG].ulSize, 0u);
    EXPECT_STREQ(pstInfo->pstPartTable[PART_IDX_TVCONFIG].szName, "");
}

TEST(BoardInit, RecordSevenSlots)
{
    struct Slot {
        BOARD_SLOT_E eSlot;
        uint32_t ulFileIndex;
        const char *pszDev;
    };
    // The file index does not identify a slot or its device: the three logo slots share /dev/mtd2
    // with indexes 1, 1 and 7, and index 0 stands for u-boot as well as for the two slots without
    // a device. Both columns therefore have to be checked.
    const Slot astSlots[] = {
        {BOARD_SLOT_CHIP, 0, nullptr},          {BOARD_SLOT_UBOOT, 0, "/dev/mtd1"},
        {BOARD_SLOT_LOGO_ZH, 1, "/dev/mtd2"},   {BOARD_SLOT_CONFIG, 2, "/dev/mtd3"},
        {BOARD_SLOT_KERNEL, 3, "/dev/mtd4"},    {BOARD_SLOT_PROGRAM, 4, "/dev/mtd5"},
        {BOARD_SLOT_ACTIVEX, 5, "/dev/mtd6"},   {BOARD_SLOT_CUSTOM, 9, "/dev/mtd8"},
        {BOARD_SLOT_LOGO_EN, 1, "/dev/mtd2"},   {BOARD_SLOT_LOGO_NON, 7, "/dev/mtd2"},
        {BOARD_SLOT_SLAVE_UBOOT, 11, "/dev/mtd9"}, {BOARD_SLOT_SLAVE_KERNEL, 12, "/dev/mtd10"},
        {BOARD_SLOT_SLAVE_PROGRAM, 13, "/dev/mtd11"}, {BOARD_SLOT_TVCONFIG, 0, nullptr},
    };
    const BOARD_INFO_S &stInfo = g_astBoardInfo[7];
    EXPECT_EQ(stInfo.ulReserved, 1u);
    for (const Slot &stSlot : astSlots) {
        const BOARD_DEV_S &stDev = stInfo.astDev[stSlot.eSlot];
        EXPECT_EQ(stDev.ulFileIndex, stSlot.ulFileIndex) << "slot " << stSlot.eSlot;
        // An unused slot must hold a null pointer; an empty string would fail here.
        if (stSlot.pszDev == nullptr) {
            EXPECT_EQ(stDev.pszDev, nullptr) << "slot " << stSlot.eSlot;
        } else {
            EXPECT_STREQ(stDev.pszDev, stSlot.pszDev) << "slot " << stSlot.eSlot;
        }
    }
}

TEST(BoardLookup, KeysOutsideTheTablesFindNothing)
{
    // The valid keys are 0 to 9, so 10 is the first one past the end, and 0xffffffff is what -1
    // becomes as an unsigned key.
    EXPECT_EQ(BOARD_FindInfo(10), nullptr);
    EXPECT_EQ(BOARD_FindPartTable(10), nullptr);
    EXPECT_EQ(BOARD_FindInfo(0xffffffffu), nullptr);
    for (uint32_t ulKey = 0; ulKey < BOARD_COUNT; ++ulKey) {
        const BOARD_ENTRY_S *pstEntry = BOARD_FindInfo(ulKey);
        ASSERT_NE(pstEntry, nullptr);
        EXPECT_EQ(pstEntry->ulKey, ulKey);
        // In both index tables the entry for a key sits at the position of the same number. A
        // record inserted or moved without renumbering breaks this even if the search by key still
        // succeeds.
        EXPECT_EQ(g_astBoardTable[ulKey].ulKey, ulKey);
        EXPECT_EQ(g_astPartTables[ulKey].ulKey, ulKey);
    }
    EXPECT_EQ(BOARD_GetPartTableIndex(), g_astPartTables);
}

TEST(BoardLookup, GetPartTable)
{
    PART_INFO_S *pstTable = nullptr;
    ASSERT_EQ(BOARD_GetPartTable(3, &pstTable), 0);
    ASSERT_EQ(pstTable, g_astPartInfo[3]);
    EXPECT_STREQ(pstTable[PART_IDX_UBOOT_SLAVE].szName, "uboot_slave");
    EXPECT_EQ(pstTable[PART_IDX_UBOOT_SLAVE].ulSize, 0x20000u);

    // Starts from a valid table so that the null expected below proves that a failed lookup clears
    // the output. With a null start value, a function that left it untouched would pass too.
    pstTable = g_astPartInfo[0];
    EXPECT_EQ(BOARD_GetPartTable(12, &pstTable), -1);
    EXPECT_EQ(pstTable, nullptr);
}

// The records and the partition sizes that the update roads name.
struct BoardData {
    uint32_t ulKey;
    uint32_t ulFlashType;
    uint32_t ulReserved;
    uint32_t ulMask;
    uint32_t ulChip;
    uint32_t ulBlock;
    // Filled in the order of s_aeNamedRows, which the comparison loop walks with the same index; a
    // new column needs an entry in both arrays and a new loop bound.
    uint32_t aulSizes[9]; // rows 1, 3, 4, 5, 6, 9, 10, 11, 16
};

// A size of 0 means that the table has no such partition, which does not imply an empty device
// slot: key 4 has no ActiveX size here, yet its ActiveX slot names /dev/mtd7. For key 6, mask
// 0x8ff contains bit 11 (0x800), and the last column accordingly gives tvconfig 0xa00000 bytes,
// which is 10 MiB.
const BoardData s_astBoards[] = {
    {0, 2, 1, 0xff, 0x8000000, 0x20000, {0xc0000, 0x800000, 0x800000, 0x6880000, 0x500000, 0, 0, 0, 0}},
    {1, 2, 1, 0x1f, 0x8000000, 0x20000, {0xc0000, 0xa00000, 0x800000, 0x5f80000, 0xc00000, 0, 0, 0, 0}},
    {2, 2, 1, 0x1f, 0x1000000, 0x10000, {0x40000, 0x60000, 0x1b0000, 0xc80000, 0x100000, 0, 0, 0, 0}},
    {3, 1, 0, 0x7ff, 0x2000000, 0x10000,
     {0x60000, 0x1d0000, 0x300000, 0xf50000, 0x200000, 0x20000, 0x300000, 0x600000, 0}},
    {4, 1, 1, 0xff, 0x800000, 0x10000, {0x40000, 0x60000, 0x150000, 0x600000, 0, 0, 0, 0, 0}},
    {5, 1, 1, 0x107f, 0, 0x20000,
     {0x4000000, 0x40000000, 0x8000000, 0x40000000, 0x8000000, 0, 0x8000000, 0, 0}},
    {6, 2, 1, 0x8ff, 0x7e40000, 0x20000,
     {0x480000, 0x800000, 0x1200000, 0x4500000, 0xc00000, 0, 0, 0, 0xa00000}},
    {7, 2, 1, 0x7ff, 0x8000000, 0x20000,
     {0xc0000, 0xa00000, 0x800000, 0x55e0000, 0x800000, 0x80000, 0x300000, 0x840000, 0}},
    {8, 2, 1, 0xff, 0x8000000, 0x20000, {0xc0000, 0xa00000, 0x800000, 0x6140000, 0x7e0000, 0, 0, 0, 0}},
    {9, 2, 1, 0xdf, 0x7d40000, 0x20000, {0xc0000, 0x1000000, 0x800000, 0x5e80000, 0, 0, 0, 0, 0}},
};
const PART_IDX_E s_aeNamedRows[9] = {
    PART_IDX_UBOOT,        PART_IDX_CONFIG,        PART_IDX_KERNEL,
    PART_IDX_PROGRAM,      PART_IDX_ACTIVEX,       PART_IDX_UBOOT_SLAVE,
    PART_IDX_KERNEL_SLAVE, PART_IDX_PROGRAM_SLAVE, PART_IDX_TVCONFIG,
};
// Indexed by partition row, so the order must follow PART_IDX_E. Key 5 departs from these names in
// three rows, which RowNamesAndEmptyRows handles itself.
const char *const s_apszRowNames[PART_IDX_BUTT] = {
    "chip",          "uboot",          "env",           "config",          "kernel",
    "program",       "ActiveX",        "backenv",       "custom",          "uboot_slave",
    "kernel_slave",  "program_slave",  "bootlogo_zh.gz", "bootlogo_en.gz", "bootlogo_non.gz",
    "fenv",          "tvconfig",       "erasecnt",      "panic",           "ubootbak",
};

TEST(BoardData, RecordsAndNamedPartitionSizes)
{
    for (const BoardData &stBoard : s_astBoards) {
        SCOPED_TRACE("key " + std::to_string(stBoard.ulKey));
        // The lookup result is dereferenced without a null check, so a key listed in s_astBoards
        // must exist in the board table.
        const BOARD_INFO_S &stInfo = *BOARD_FindInfo(stBoard.ulKey)->pstInfo;
        EXPECT_EQ(stInfo.ulFlashType, stBoard.ulFlashType);
        EXPECT_EQ(stInfo.ulReserved, stBoard.ulReserved);
        EXPECT_EQ(stInfo.ulSupportMask, stBoard.ulMask);
        const PART_INFO_S *pstTable = BOARD_FindPartTable(stBoard.ulKey)->pstTable;
        EXPECT_EQ(pstTable[PART_IDX_CHIP].ulSize, stBoard.ulChip);
        EXPECT_EQ(pstTable[PART_IDX_CHIP].ulBlockSize, stBoard.ulBlock);
        for (size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(pstTable[s_aeNamedRows[i]].ulSize, stBoard.aulSizes[i]) << "row " << s_aeNamedRows[i];
        }
    }
}

TEST(BoardData, RowNamesAndEmptyRows)
{
    for (uint32_t ulKey = 0; ulKey < BOARD_COUNT; ++ulKey) {
        SCOPED_TRACE("key " + std::to_string(ulKey));
        const PART_INFO_S *pstTable = g_astPartInfo[ulKey];
        for (uint32_t ulRow = 0; ulRow < PART_IDX_BUTT; ++ulRow) {
            const PART_INFO_S &stRow = pstTable[ulRow];
            // A terminator in the last byte guarantees that the name ends inside its field,
            // whatever its length, so the string comparison below cannot run into the next member.
            EXPECT_EQ(stRow.szName[sizeof(stRow.szName) - 1], '\0') << "row " << ulRow;
            // An empty name marks the row as absent. The OR of the four numbers is 0 only if all
            // of them are 0, so one check covers offset, size, block size and flag.
            if (stRow.szName[0] == '\0') {
                // An absent partition is an all-zero row.
                EXPECT_EQ(stRow.ulOffset | stRow.ulSize | stRow.ulBlockSize | stRow.ulFlag, 0u)
                    << "row " << ulRow;
                continue;
            }
            std::string strWant = s_apszRowNames[ulRow];
            if (ulKey == 5 && ulRow == PART_IDX_CHIP) {
                strWant = "ssd_or_emmc";
            } else if (ulKey == 5 && ulRow == PART_IDX_UBOOT) {
                strWant = "boot";
            } else if (ulKey == 5 && ulRow == PART_IDX_CONFIG) {
                strWant = "cfg";
            }
            EXPECT_EQ(stRow.szName, strWant) << "row " << ulRow;
            // The chip row is exempt because key 5 has a named chip row with size 0.
            EXPECT_TRUE(ulRow == PART_IDX_CHIP || stRow.ulSize != 0) << "row " << ulRow;
            // Logo rows carry flag 0, every other partition flag 1.
            bool bLogo = ulRow >= PART_IDX_BOOTLOGO_ZH && ulRow <= PART_IDX_BOOTLOGO_NON;
            EXPECT_EQ(stRow.ulFlag, bLogo ? 0u : 1u) << "row " << ulRow;
        }
    }
}

// Device slots of every record; a slot not listed has file index 0 and no device.
struct SlotUse {
    BOARD_SLOT_E eSlot;
    uint32_t ulFileIndex;
    const char *pszDev;
};
struct BoardSlots {
    uint32_t ulKey;
    // Lists just the slots in use, so its length differs by board; the test fills in the
    // expectation for the rest.
    std::vector<SlotUse> vecSlots;
};

TEST(BoardData, DeviceSlotsOfEveryRecord)
{
    // Shared by keys 3 and 7, which use the same slots although their flash types and partition
    // sizes differ.
    const std::vector<SlotUse> vecSeven = {
        {BOARD_SLOT_UBOOT, 0, "/dev/mtd1"},          {BOARD_SLOT_LOGO_ZH, 1, "/dev/mtd2"},
        {BOARD_SLOT_CONFIG, 2, "/dev/mtd3"},         {BOARD_SLOT_KERNEL, 3, "/dev/mtd4"},
        {BOARD_SLOT_PROGRAM, 4, "/dev/mtd5"},        {BOARD_SLOT_ACTIVEX, 5, "/dev/mtd6"},
        {BOARD_SLOT_CUSTOM, 9, "/dev/mtd8"},         {BOARD_SLOT_LOGO_EN, 1, "/dev/mtd2"},
        {BOARD_SLOT_LOGO_NON, 7, "/dev/mtd2"},       {BOARD_SLOT_SLAVE_UBOOT, 11, "/dev/mtd9"},
        {BOARD_SLOT_SLAVE_KERNEL, 12, "/dev/mtd10"}, {BOARD_SLOT_SLAVE_PROGRAM, 13, "/dev/mtd11"},
    };
    // Shared by keys 0, 2 and 8. Unlike vecSeven it has the custom part on /dev/mtd7 and neither
    // the two further logo slots nor slave parts.
    const std::vector<SlotUse> vecCommon = {
        {BOARD_SLOT_UBOOT, 0, "/dev/mtd1"},  {BOARD_SLOT_LOGO_ZH, 1, "/dev/mtd2"},
        {BOARD_SLOT_CONFIG, 2, "/dev/mtd3"}, {BOARD_SLOT_KERNEL, 3, "/dev/mtd4"},
        {BOARD_SLOT_PROGRAM, 4, "/dev/mtd5"}, {BOARD_SLOT_ACTIVEX, 5, "/dev/mtd6"},
        {BOARD_SLOT_CUSTOM, 9, "/dev/mtd7"},
    };
    const BoardSlots astBoards[] = {
        {0, vecCommon},
        {1,
         {{BOARD_SLOT_UBOOT, 0, "/dev/mtd1"}, {BOARD_SLOT_LOGO_ZH, 1, "/dev/mtd2"},
          {BOARD_SLOT_CONFIG, 2, "/dev/mtd3"}, {BOARD_SLOT_KERNEL, 3, "/dev/mtd4"},
          {BOARD_SLOT_PROGRAM, 4, "/dev/mtd5"}, {BOARD_SLOT_CUSTOM, 9, "/dev/mtd6"}}},
        {2, vecCommon},
        {3, vecSeven},
        {4,
         {{BOARD_SLOT_UBOOT, 0, "/dev/mtd1"}, {BOARD_SLOT_LOGO_ZH, 1, "/dev/mtd2"},
          {BOARD_SLOT_CONFIG, 2, "/dev/mtd3"}, {BOARD_SLOT_KERNEL, 3, "/dev/mtd4"},
          {BOARD_SLOT_PROGRAM, 4, "/dev/mtd5"}, {BOARD_SLOT_ACTIVEX, 5, "/dev/mtd7"},
          {BOARD_SLOT_CUSTOM, 9, "/dev/mtd8"}, {BOARD_SLOT_LOGO_EN, 1, "/dev/mtd2"},
          {BOARD_SLOT_LOGO_NON, 7, "/dev/mtd2"}}},
        {5,
         {{BOARD_SLOT_CHIP, 0, "/dev/parttable"}, {BOARD_SLOT_UBOOT, 1, "/dev/sda1"},
          {BOARD_SLOT_LOGO_ZH, 10, "/dev/bootlogo_zh"}, {BOARD_SLOT_CONFIG, 2, "/dev/sda7"},
          {BOARD_SLOT_KERNEL, 3, "/dev/sda3"}, {BOARD_SLOT_PROGRAM, 4, "/dev/sda8"},
          {BOARD_SLOT_ACTIVEX, 5, "/dev/sda6"}, {BOARD_SLOT_LOGO_EN, 6, "/dev/bootlogo_en"},
          {BOARD_SLOT_LOGO_NON, 7, "/dev/bootlogo_non"}, {BOARD_SLOT_SLAVE_KERNEL, 14, "/dev/sda5"}}},
        {6,
         {{BOARD_SLOT_UBOOT, 0, "/dev/mtd1"}, {BOARD_SLOT_CONFIG, 2, "/dev/mtd3"},
          {BOARD_SLOT_KERNEL, 3, "/dev/mtd4"}, {BOARD_SLOT_PROGRAM, 4, "/dev/mtd5"},
          {BOARD_SLOT_ACTIVEX, 5, "/dev/mtd6"}, {BOARD_SLOT_CUSTOM, 9, "/dev/mtd7"},
          {BOARD_SLOT_TVCONFIG, 14, "/dev/mtd9"}}},
        {7, vecSeven},
        {8, vecCommon},
        {9,
         {{BOARD_SLOT_UBOOT, 0, "/dev/mtd1"}, {BOARD_SLOT_CONFIG, 2, "/dev/mtd3"},
          {BOARD_SLOT_KERNEL, 3, "/dev/mtd4"}, {BOARD_SLOT_PROGRAM, 4, "/dev/mtd5"},
          {BOARD_SLOT_CUSTOM, 9, "/dev/mtd7"}}},
    };
    for (const BoardSlots &stBoard : astBoards) {
        const BOARD_INFO_S &stInfo = *BOARD_FindInfo(stBoard.ulKey)->pstInfo;
        // Walks all slots of the record and not just the listed ones, so a device that turns up in
        // an unlisted slot fails as well. For key 1 the ActiveX slot is unlisted and must read
        // index 0 with no device.
        for (uint32_t ulSlot = 0; ulSlot < BOARD_SLOT_BUTT; ++ulSlot) {
            SCOPED_TRACE("key " + std::to_string(stBoard.ulKey) + " slot " + std::to_string(ulSlot));
            SlotUse stWant = {(BOARD_SLOT_E)ulSlot, 0, nullptr};
            for (const SlotUse &stUse : stBoard.vecSlots) {
                if (stUse.eSlot == ulSlot) {
                    stWant = stUse;
                }
            }
            const BOARD_DEV_S &stDev = stInfo.astDev[ulSlot];
            EXPECT_EQ(stDev.ulFileIndex, stWant.ulFileIndex);
            if (stWant.pszDev == nullptr) {
                EXPECT_EQ(stDev.pszDev, nullptr);
            } else {
                EXPECT_STREQ(stDev.pszDev, stWant.pszDev);
            }
        }
    }
}

TEST(BoardData, RowsFifteenToNineteenWhereTheBoardsHaveThem)
{
    // Keys that fill each of rows 15 to 19.
    const std::vector<uint32_t> avecKeys[5] = {
        {6, 8, 9}, {6}, {0, 1, 6, 7, 8, 9}, {9}, {9},
    };
    for (uint32_t ulKey = 0; ulKey < BOARD_COUNT; ++ulKey) {
        for (uint32_t ulRow = PART_IDX_FENV; ulRow < PART_IDX_BUTT; ++ulRow) {
            SCOPED_TRACE("key " + std::to_string(ulKey) + " row " + std::to_string(ulRow));
            // Row 15 maps to element 0, so row 17 (erasecnt) uses element 2 and is expected for
            // keys 0, 1, 6, 7, 8 and 9.
            const std::vector<uint32_t> &vecKeys = avecKeys[ulRow - PART_IDX_FENV];
            bool bHas = std::find(vecKeys.begin(), vecKeys.end(), ulKey) != vecKeys.end();
            // Compares two truth values, so a partition that is missing and one that appears on an
            // unexpected board both fail.
            EXPECT_EQ(g_astPartInfo[ulKey][ulRow].ulSize != 0, bHas);
        }
    }
}

// A half-open range: ullEnd is the first byte after the partition. Both ends are 64 bits wide
// because a 32-bit sum can wrap, as 0xc0000000 + 0x40000000 would give 0.
struct Extent {
    uint32_t ulRow;
    uint64_t ullStart;
    uint64_t ullEnd;
};

// The partitions of a table (rows 1 to 19 with a size), by offset.
std::vector<Extent> Partitions(const PART_INFO_S *pstTable)
{
    std::vector<Extent> vecParts;
    // Starts after the chip row, which spans the whole device and would overlap every partition.
    for (uint32_t ulRow = PART_IDX_UBOOT; ulRow < PART_IDX_BUTT; ++ulRow) {
        if (pstTable[ulRow].ulSize != 0) {
            vecParts.push_back({ulRow, pstTable[ulRow].ulOffset,
                                (uint64_t)pstTable[ulRow].ulOffset + pstTable[ulRow].ulSize});
        }
    }
    // The callers compare neighbours only, which finds overlaps only in offset order. Two extents
    // with the same start may come out in either order, but as neither is empty they still count
    // as overlapping.
    std::sort(vecParts.begin(), vecParts.end(),
              [](const Extent &a, const Extent &b) { return a.ullStart < b.ullStart; });
    return vecParts;
}

TEST(BoardData, PartitionsLieInsideTheChipOnBlockBoundariesWithoutOverlap)
{
    for (uint32_t ulKey = 0; ulKey < BOARD_COUNT; ++ulKey) {
        SCOPED_TRACE("key " + std::to_string(ulKey));
        const PART_INFO_S *pstTable = g_astPartInfo[ulKey];
        const uint64_t ullChip = pstTable[PART_IDX_CHIP].ulSize;
        std::vector<Extent> vecParts = Partitions(pstTable);
        for (size_t i = 0; i < vecParts.size(); ++i) {
            const Extent &stPart = vecParts[i];
            const PART_INFO_S &stRow = pstTable[stPart.ulRow];
            // Key 5 describes block devices: no chip size, no erase blocks.
            if (ulKey != 5) {
                EXPECT_LE(stPart.ullEnd, ullChip) << "row " << stPart.ulRow;
                EXPECT_EQ(stRow.ulBlockSize, pstTable[PART_IDX_CHIP].ulBlockSize) << "row " << stPart.ulRow;
                EXPECT_EQ(stRow.ulOffset % stRow.ulBlockSize, 0u) << "row " << stPart.ulRow;
                // Erasing works on whole blocks, so a partial block would be shared with the
                // neighbour. The program partition of key 7 passes with 0x55e0000 / 0x20000 = 687
                // blocks.
                EXPECT_EQ(stRow.ulSize % stRow.ulBlockSize, 0u) << "row " << stPart.ulRow;
            }
            if (i > 0) {
                // Equality is allowed because the end is exclusive: a partition may start exactly
                // where the previous one stops. This check applies to key 5 too.
                EXPECT_LE(vecParts[i - 1].ullEnd, stPart.ullStart)
                    << "rows " << vecParts[i - 1].ulRow << " and " << stPart.ulRow << " overlap";
            }
        }
    }
}

TEST(BoardData, TableSevenRowByRow)
{
    // Row order matters: the writers reach each partition by its row.
    const PART_INFO_S astWant[PART_IDX_BUTT] = {
        {"chip", 0, 0x8000000, 0x20000, 1},
        {"uboot", 0, 0xc0000, 0x20000, 1},
        {"env", 0xc0000, 0x80000, 0x20000, 1},
        {"config", 0x2c0000, 0xa00000, 0x20000, 1},
        {"kernel", 0xcc0000, 0x800000, 0x20000, 1},
        {"program", 0x14c0000, 0x55e0000, 0x20000, 1},
        {"ActiveX", 0x6ac0000, 0x800000, 0x20000, 1},
        {"backenv", 0x72c0000, 0x80000, 0x20000, 1},
        {"custom", 0x7340000, 0x100000, 0x20000, 1},
        {"uboot_slave", 0x7440000, 0x80000, 0x20000, 1},
        {"kernel_slave", 0x74c0000, 0x300000, 0x20000, 1},
        {"program_slave", 0x77c0000, 0x840000, 0x20000, 1},
        {"bootlogo_zh.gz", 0x140000, 0x80000, 0x20000, 0},
        {"bootlogo_en.gz", 0x1c0000, 0x80000, 0x20000, 0},
        {"bootlogo_non.gz", 0x240000, 0x80000, 0x20000, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"erasecnt", 0x6aa0000, 0x20000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    const PART_INFO_S *pstTable = g_astPartInfo[7];
    for (uint32_t ulRow = 0; ulRow < PART_IDX_BUTT; ++ulRow) {
        SCOPED_TRACE("row " + std::to_string(ulRow));
        EXPECT_STREQ(pstTable[ulRow].szName, astWant[ulRow].szName);
        EXPECT_EQ(pstTable[ulRow].ulOffset, astWant[ulRow].ulOffset);
        EXPECT_EQ(pstTable[ulRow].ulSize, astWant[ulRow].ulSize);
        EXPECT_EQ(pstTable[ulRow].ulBlockSize, astWant[ulRow].ulBlockSize);
        EXPECT_EQ(pstTable[ulRow].ulFlag, astWant[ulRow].ulFlag);
    }
}

TEST(BoardData, TableSevenCoversTheWholeChip)
{
    // The partitions of the selected board follow each other from offset 0
    // to the end of the 128 MiB chip.
    const PART_INFO_S *pstTable = g_astPartInfo[7];
    std::vector<Extent> vecParts = Partitions(pstTable);
    // Rows 1 to 14 plus erasecnt (row 17) make the 15 partitions of this board. The count also
    // keeps an empty list from skipping the loop below.
    ASSERT_EQ(vecParts.size(), 15u);
    uint64_t ullNext = 0;
    for (const Extent &stPart : vecParts) {
        // Equality rejects gaps as well as overlaps. ullNext then continues from the actual end of
        // this partition, so one misplaced start is not reported again for all rows after it.
        EXPECT_EQ(stPart.ullStart, ullNext) << "gap or overlap before row " << stPart.ulRow;
        ullNext = stPart.ullEnd;
    }
    EXPECT_EQ(ullNext, 0x8000000u);
    EXPECT_EQ(pstTable[PART_IDX_CHIP].ulOffset, 0u);
}

} // namespace
