// Board records and partition tables.
#include "board.h"

#include <cstdint>

#include "update_types.h"

// Device slots are listed in BOARD_SLOT_E order: chip, uboot, logo_zh, config,
// kernel, program, activex, custom, logo_en, logo_non, slave uboot, slave
// kernel, slave program, tvconfig.
#define NO_DEV {0, nullptr}

// The number in a slot is the row of the sub-image in the package's table, and the path is the
// device that receives it: for key 7 the program slot {4, "/dev/mtd5"} sends row 4 to /dev/mtd5.
// An empty slot also has index 0, the number of the uboot row, so absence shows in the null path
// and not in the index. Other rows are derived from the program index: the package's updater is
// looked up at index + 4 (row 8 for key 7) and the customization data at index + 6 (row 10). The
// trailing null is the partition pointer that BOARD_Init fills.
BOARD_INFO_S g_astBoardInfo[BOARD_COUNT] = {
    // key 0
    {1, FLASH_TYPE_NAND, 0xff,
     {NO_DEV, {0, "/dev/mtd1"}, {1, "/dev/mtd2"}, {2, "/dev/mtd3"}, {3, "/dev/mtd4"},
      {4, "/dev/mtd5"}, {5, "/dev/mtd6"}, {9, "/dev/mtd7"}, NO_DEV, NO_DEV, NO_DEV, NO_DEV,
      NO_DEV, NO_DEV},
     nullptr},
    // key 1
    {1, FLASH_TYPE_NAND, 0x1f,
     {NO_DEV, {0, "/dev/mtd1"}, {1, "/dev/mtd2"}, {2, "/dev/mtd3"}, {3, "/dev/mtd4"},
      {4, "/dev/mtd5"}, NO_DEV, {9, "/dev/mtd6"}, NO_DEV, NO_DEV, NO_DEV, NO_DEV, NO_DEV,
      NO_DEV},
     nullptr},
    // key 2
    {1, FLASH_TYPE_NAND, 0x1f,
     {NO_DEV, {0, "/dev/mtd1"}, {1, "/dev/mtd2"}, {2, "/dev/mtd3"}, {3, "/dev/mtd4"},
      {4, "/dev/mtd5"}, {5, "/dev/mtd6"}, {9, "/dev/mtd7"}, NO_DEV, NO_DEV, NO_DEV, NO_DEV,
      NO_DEV, NO_DEV},
     nullptr},
    // key 3: the slots of key 7 on NOR flash
    {0, FLASH_TYPE_NOR, 0x7ff,
     {NO_DEV, {0, "/dev/mtd1"}, {1, "/dev/mtd2"}, {2, "/dev/mtd3"}, {3, "/dev/mtd4"},
      {4, "/dev/mtd5"}, {5, "/dev/mtd6"}, {9, "/dev/mtd8"}, {1, "/dev/mtd2"}, {7, "/dev/mtd2"},
      {11, "/dev/mtd9"}, {12, "/dev/mtd10"}, {13, "/dev/mtd11"}, NO_DEV},
     nullptr},
    // key 4
    {1, FLASH_TYPE_NOR, 0xff,
     {NO_DEV, {0, "/dev/mtd1"}, {1, "/dev/mtd2"}, {2, "/dev/mtd3"}, {3, "/dev/mtd4"},
      {4, "/dev/mtd5"}, {5, "/dev/mtd7"}, {9, "/dev/mtd8"}, {1, "/dev/mtd2"}, {7, "/dev/mtd2"},
      NO_DEV, NO_DEV, NO_DEV, NO_DEV},
     nullptr},
    // key 5: block devices
    {1, FLASH_TYPE_NOR, 0x107f,
     {{0, "/dev/parttable"}, {1, "/dev/sda1"}, {10, "/dev/bootlogo_zh"}, {2, "/dev/sda7"},
      {3, "/dev/sda3"}, {4, "/dev/sda8"}, {5, "/dev/sda6"}, NO_DEV, {6, "/dev/bootlogo_en"},
      {7, "/dev/bootlogo_non"}, NO_DEV, {14, "/dev/sda5"}, NO_DEV, NO_DEV},
     nullptr},
    // key 6
    {1, FLASH_TYPE_NAND, 0x8ff,
     {NO_DEV, {0, "/dev/mtd1"}, NO_DEV, {2, "/dev/mtd3"}, {3, "/dev/mtd4"}, {4, "/dev/mtd5"},
      {5, "/dev/mtd6"}, {9, "/dev/mtd7"}, NO_DEV, NO_DEV, NO_DEV, NO_DEV, NO_DEV,
      {14, "/dev/mtd9"}},
     nullptr},
    // key 7: the board of this recorder
    {1, FLASH_TYPE_NAND, 0x7ff,
     {NO_DEV, {0, "/dev/mtd1"}, {1, "/dev/mtd2"}, {2, "/dev/mtd3"}, {3, "/dev/mtd4"},
      {4, "/dev/mtd5"}, {5, "/dev/mtd6"}, {9, "/dev/mtd8"}, {1, "/dev/mtd2"}, {7, "/dev/mtd2"},
      {11, "/dev/mtd9"}, {12, "/dev/mtd10"}, {13, "/dev/mtd11"}, NO_DEV},
     nullptr},
    // key 8
    {1, FLASH_TYPE_NAND, 0xff,
     {NO_DEV, {0, "/dev/mtd1"}, {1, "/dev/mtd2"}, {2, "/dev/mtd3"}, {3, "/dev/mtd4"},
      {4, "/dev/mtd5"}, {5, "/dev/mtd6"}, {9, "/dev/mtd7"}, NO_DEV, NO_DEV, NO_DEV, NO_DEV,
      NO_DEV, NO_DEV},
     nullptr},
    // key 9
    {1, FLASH_TYPE_NAND, 0xdf,
     {NO_DEV, {0, "/dev/mtd1"}, NO_DEV, {2, "/dev/mtd3"}, {3, "/dev/mtd4"}, {4, "/dev/mtd5"},
      NO_DEV, {9, "/dev/mtd7"}, NO_DEV, NO_DEV, NO_DEV, NO_DEV, NO_DEV, NO_DEV},
     nullptr},
};

#undef NO_DEV

// The entries are const but the records behind them are not: BOARD_Init writes pstPartTable
// through pstInfo. BOARD_FindInfo stops at the first matching key, so a duplicated key would hide
// the later row. A key added here needs a partner in g_astPartTables, or BOARD_Init fails for it.
const BOARD_ENTRY_S g_astBoardTable[BOARD_COUNT] = {
    {0, &g_astBoardInfo[0]}, {1, &g_astBoardInfo[1]}, {2, &g_astBoardInfo[2]},
    {3, &g_astBoardInfo[3]}, {4, &g_astBoardInfo[4]}, {5, &g_astBoardInfo[5]},
    {6, &g_astBoardInfo[6]}, {7, &g_astBoardInfo[7]}, {8, &g_astBoardInfo[8]},
    {9, &g_astBoardInfo[9]},
};

// Rows in PART_IDX_E order: name, offset, size, erase block, flag. An absent
// partition is an all-zero row.
PART_INFO_S g_astPartInfo[BOARD_COUNT][PART_IDX_BUTT] = {
    // key 0
    {
        {"chip", 0x0, 0x8000000, 0x20000, 1},
        {"uboot", 0x0, 0xc0000, 0x20000, 1},
        {"env", 0xc0000, 0x20000, 0x20000, 1},
        {"config", 0x140000, 0x800000, 0x20000, 1},
        {"kernel", 0x940000, 0x800000, 0x20000, 1},
        {"program", 0x1140000, 0x6880000, 0x20000, 1},
        {"ActiveX", 0x79e0000, 0x500000, 0x20000, 1},
        {"backenv", 0x7ee0000, 0x20000, 0x20000, 1},
        {"custom", 0x7f00000, 0x40000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"bootlogo_zh.gz", 0xe0000, 0x20000, 0x20000, 0},
        {"bootlogo_en.gz", 0x100000, 0x20000, 0x20000, 0},
        {"bootlogo_non.gz", 0x120000, 0x20000, 0x20000, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"erasecnt", 0x79c0000, 0x20000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    },
    // key 1
    {
        {"chip", 0x0, 0x8000000, 0x20000, 1},
        {"uboot", 0x0, 0xc0000, 0x20000, 1},
        {"env", 0xc0000, 0x40000, 0x20000, 1},
        {"config", 0x1c0000, 0xa00000, 0x20000, 1},
        {"kernel", 0xbc0000, 0x800000, 0x20000, 1},
        {"program", 0x13c0000, 0x5f80000, 0x20000, 1},
        {"ActiveX", 0x7360000, 0xc00000, 0x20000, 1},
        {"backenv", 0x7f60000, 0x40000, 0x20000, 1},
        {"custom", 0x7fa0000, 0x60000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"bootlogo_zh.gz", 0x100000, 0x40000, 0x20000, 0},
        {"bootlogo_en.gz", 0x140000, 0x40000, 0x20000, 0},
        {"bootlogo_non.gz", 0x180000, 0x40000, 0x20000, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"erasecnt", 0x7340000, 0x20000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    },
    // key 2
    {
        {"chip", 0x0, 0x1000000, 0x10000, 1},
        {"uboot", 0x0, 0x40000, 0x10000, 1},
        {"env", 0x40000, 0x10000, 0x10000, 1},
        {"config", 0x50000, 0x60000, 0x10000, 1},
        {"kernel", 0xb0000, 0x1b0000, 0x10000, 1},
        {"program", 0x260000, 0xc80000, 0x10000, 1},
        {"ActiveX", 0xee0000, 0x100000, 0x10000, 1},
        {"backenv", 0xfe0000, 0x10000, 0x10000, 1},
        {"custom", 0xff0000, 0x10000, 0x10000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    },
    // key 3
    {
        {"chip", 0x0, 0x2000000, 0x10000, 1},
        {"uboot", 0x0, 0x60000, 0x10000, 1},
        {"env", 0x60000, 0x10000, 0x10000, 1},
        {"config", 0xa0000, 0x1d0000, 0x10000, 1},
        {"kernel", 0x270000, 0x300000, 0x10000, 1},
        {"program", 0x570000, 0xf50000, 0x10000, 1},
        {"ActiveX", 0x14c0000, 0x200000, 0x10000, 1},
        {"backenv", 0x16c0000, 0x10000, 0x10000, 1},
        {"custom", 0x16d0000, 0x10000, 0x10000, 1},
        {"uboot_slave", 0x16e0000, 0x20000, 0x10000, 1},
        {"kernel_slave", 0x1700000, 0x300000, 0x10000, 1},
        {"program_slave", 0x1a00000, 0x600000, 0x10000, 1},
        {"bootlogo_zh.gz", 0x70000, 0x10000, 0x10000, 0},
        {"bootlogo_en.gz", 0x80000, 0x10000, 0x10000, 0},
        {"bootlogo_non.gz", 0x90000, 0x10000, 0x10000, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    },
    // key 4
    {
        {"chip", 0x0, 0x800000, 0x10000, 1},
        {"uboot", 0x0, 0x40000, 0x10000, 1},
        {"env", 0x40000, 0x10000, 0x10000, 1},
        {"config", 0x50000, 0x60000, 0x10000, 1},
        {"kernel", 0xb0000, 0x150000, 0x10000, 1},
        {"program", 0x200000, 0x600000, 0x10000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    },
    // key 5
    {
        {"ssd_or_emmc", 0x0, 0x0, 0x20000, 1},
        {"boot", 0x0, 0x4000000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"cfg", 0x4300000, 0x40000000, 0x20000, 1},
        {"kernel", 0x44300000, 0x8000000, 0x20000, 1},
        {"program", 0x4c300000, 0x40000000, 0x20000, 1},
        {"ActiveX", 0x8c300000, 0x8000000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"kernel_slave", 0x94300000, 0x8000000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"bootlogo_zh.gz", 0x4000000, 0x100000, 0x20000, 0},
        {"bootlogo_en.gz", 0x4100000, 0x100000, 0x20000, 0},
        {"bootlogo_non.gz", 0x4200000, 0x100000, 0x20000, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    },
    // key 6
    {
        {"chip", 0x0, 0x7e40000, 0x20000, 1},
        {"uboot", 0x0, 0x480000, 0x20000, 1},
        {"env", 0x480000, 0x80000, 0x20000, 1},
        {"config", 0x500000, 0x800000, 0x20000, 1},
        {"kernel", 0xd00000, 0x1200000, 0x20000, 1},
        {"program", 0x1f00000, 0x4500000, 0x20000, 1},
        {"ActiveX", 0x6420000, 0xc00000, 0x20000, 1},
        {"backenv", 0x7020000, 0x80000, 0x20000, 1},
        {"custom", 0x70a0000, 0x320000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"fenv", 0x73c0000, 0x80000, 0x20000, 1},
        {"tvconfig", 0x7440000, 0xa00000, 0x20000, 1},
        {"erasecnt", 0x6400000, 0x20000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    },
    // key 7
    {
        {"chip", 0x0, 0x8000000, 0x20000, 1},
        {"uboot", 0x0, 0xc0000, 0x20000, 1},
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
    },
    // key 8
    {
        {"chip", 0x0, 0x8000000, 0x20000, 1},
        {"uboot", 0x0, 0xc0000, 0x20000, 1},
        {"env", 0xc0000, 0x80000, 0x20000, 1},
        {"config", 0x2c0000, 0xa00000, 0x20000, 1},
        {"kernel", 0xcc0000, 0x800000, 0x20000, 1},
        {"program", 0x14c0000, 0x6140000, 0x20000, 1},
        {"ActiveX", 0x7620000, 0x7e0000, 0x20000, 1},
        {"backenv", 0x7e00000, 0x80000, 0x20000, 1},
        {"custom", 0x7e80000, 0x160000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"bootlogo_zh.gz", 0x140000, 0x80000, 0x20000, 0},
        {"bootlogo_en.gz", 0x1c0000, 0x80000, 0x20000, 0},
        {"bootlogo_non.gz", 0x240000, 0x80000, 0x20000, 0},
        {"fenv", 0x7fe0000, 0x20000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"erasecnt", 0x7600000, 0x20000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    },
    // key 9
    {
        {"chip", 0x0, 0x7d40000, 0x20000, 1},
        {"uboot", 0x0, 0xc0000, 0x20000, 1},
        {"env", 0xc0000, 0x80000, 0x20000, 1},
        {"config", 0x140000, 0x1000000, 0x20000, 1},
        {"kernel", 0x1140000, 0x800000, 0x20000, 1},
        {"program", 0x1940000, 0x5e80000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"backenv", 0x77e0000, 0x80000, 0x20000, 1},
        {"custom", 0x7860000, 0x360000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"fenv", 0x7bc0000, 0x80000, 0x20000, 1},
        {"", 0, 0, 0, 0},
        {"erasecnt", 0x77c0000, 0x20000, 0x20000, 1},
        {"panic", 0x7c40000, 0x40000, 0x20000, 1},
        {"ubootbak", 0x7c80000, 0xc0000, 0x20000, 1},
    },
};

// An entry points to the first partition row of its board and carries no length, so an index has
// to stay below PART_IDX_BUTT. Readers recognise an absent partition by its zero size, which is
// what the slave steps test before they write. The rows of key 7 cover the chip without a gap,
// although they are not listed by offset: program starts at 0x14c0000 with size 0x55e0000 and ends
// at 0x6aa0000, where erasecnt begins; that one ends at 0x6ac0000, where ActiveX begins. When one
// size changes, the following offsets have to move with it.
const PART_TABLE_ENTRY_S g_astPartTables[BOARD_COUNT] = {
    {0, g_astPartInfo[0]}, {1, g_astPartInfo[1]}, {2, g_astPartInfo[2]},
    {3, g_astPartInfo[3]}, {4, g_astPartInfo[4]}, {5, g_astPartInfo[5]},
    {6, g_astPartInfo[6]}, {7, g_astPartInfo[7]}, {8, g_astPartInfo[8]},
    {9, g_astPartInfo[9]},
};

// Searches by key, so an unknown key gives null where an index would read past the table. The
// returned entry points into static storage: the caller must not free it, and must test it for
// null before following pstInfo.
const BOARD_ENTRY_S *BOARD_FindInfo(uint32_t ulKey)
{
    for (size_t i = 0; i < BOARD_COUNT; ++i) {
        if (g_astBoardTable[i].ulKey == ulKey) {
            return &g_astBoardTable[i];
        }
    }
    return nullptr;
}

// The partition counterpart of BOARD_FindInfo, with the same null result for an unknown key. The
// two searches are independent, so finding a board record does not prove that partition rows exist
// for the same key; BOARD_Init therefore tests both.
const PART_TABLE_ENTRY_S *BOARD_FindPartTable(uint32_t ulKey)
{
    for (size_t i = 0; i < BOARD_COUNT; ++i) {
        if (g_astPartTables[i].ulKey == ulKey) {
            return &g_astPartTables[i];
        }
    }
    return nullptr;
}

// Gives the rows through ppstTable and the outcome as 0 or -1. The pointer is written on both ways
// out: an unknown key stores null, so a caller that reuses a variable does not keep the rows of an
// earlier board. ppstTable itself must not be null.
int BOARD_GetPartTable(uint32_t ulKey, PART_INFO_S **ppstTable)
{
    const PART_TABLE_ENTRY_S *pstEntry = BOARD_FindPartTable(ulKey);
    if (pstEntry == nullptr) {
        *ppstTable = nullptr;
        return -1;
    }
    *ppstTable = pstEntry->pstTable;
    return 0;
}

// Returns the whole key table, not the entry of one board. The caller has to walk BOARD_COUNT
// entries and compare ulKey itself, as no length or end marker comes with the pointer.
const PART_TABLE_ENTRY_S *BOARD_GetPartTableIndex(void)
{
    return g_astPartTables;
}

// Selects the board of this build. Both lookups are made before anything is stored, so a failure
// leaves the record and the caller's pointer as they were. A second call finds the same entries
// and stores the same pointers again, which happens when the program's own name is given as an
// applet word and the main function is entered twice.
int BOARD_Init(BOARD_INFO_S **ppstBoardInfo)
{
    const BOARD_ENTRY_S *pstBoard = BOARD_FindInfo(BOARD_KEY_SELECTED);
    if (pstBoard == nullptr) {
        return -1;
    }
    // The same key is used for both tables. A different key here would pair the devices of one
    // board with the offsets of another, and nothing later compares the two.
    const PART_TABLE_ENTRY_S *pstPart = BOARD_FindPartTable(BOARD_KEY_SELECTED);
    if (pstPart == nullptr) {
        return -1;
    }
    // From here on the record is complete. The link changes a shared static record, so other
    // holders of a pointer to it see the partition rows too; the slave steps rely on this when
    // they read pstPartTable through the global record.
    pstBoard->pstInfo->pstPartTable = pstPart->pstTable;
    *ppstBoardInfo = pstBoard->pstInfo;
    return 0;
}
