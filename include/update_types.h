// Shared types of the updater and the flash applets.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Component bits (16 bits in the option record, 32 in the board record) ----
enum UPDATE_TYPE_E : uint32_t {
    UPDATE_TYPE_UIMAGE = 0x1,
    UPDATE_TYPE_PROGRAM = 0x2,
    UPDATE_TYPE_UBOOT = 0x4,
    UPDATE_TYPE_CONFIG = 0x8,
    UPDATE_TYPE_BOOTLOGO = 0x10,
    UPDATE_TYPE_ACTIVEX = 0x20,
    UPDATE_TYPE_UPDATE = 0x40,
    UPDATE_TYPE_OEM = 0x80,
    UPDATE_TYPE_SLAVE_UBOOT = 0x100,
    UPDATE_TYPE_SLAVE_KERNEL = 0x200,
    UPDATE_TYPE_SLAVE_PROGRAM = 0x400,
    UPDATE_TYPE_TVCONFIG = 0x800,
    // Despite the name this is a subset: 0xa3 = 0x80 + 0x20 + 0x02 + 0x01, that is OEM, ACTIVEX,
    // PROGRAM and UIMAGE. The boot loader, configuration, logo, slave and TVCONFIG bits must be
    // requested separately.
    UPDATE_TYPE_ALL = 0xa3,
};

enum UPDATE_TRANS_E : uint16_t {
    UPDATE_TRANS_TFTP = 0,
    UPDATE_TRANS_FTP = 1,
    UPDATE_TRANS_LOCAL = 3,
    UPDATE_TRANS_URL = 5,
};

enum UPDATE_INFO_E : uint16_t {
    UPDATE_INFO_INNER = 0,
    UPDATE_INFO_VERSION = 20,
    UPDATE_INFO_USAGE = 30,
};

// ---- Option record ----
struct UPDATE_PARAM_S {
    // Holds UPDATE_TYPE_E bits in 16 bits. The highest one, 0x800, fits; a new bit above 0x8000
    // would be cut off here.
    uint16_t usUpdateType;
    uint16_t usInfoType;
    uint16_t usTransType;
    uint16_t usForceFlag;
    uint16_t usReboot;
    uint16_t usDebug;
    uint16_t usPathGiven;
    uint16_t usCheck;
    uint16_t usFix;
    uint16_t usFixValue;
    char szRemote[32];
    char szUser[32];
    char szPassword[32];
    char szLocalPath[512];
    char szUrl[256];
};

// ---- Package head and sub-image table ----
#define UPDATE_HEAD_STR_LEN 256
// The offsets follow from the field sizes: 256 + 1792 = 2048 for the row count, and 4 more bytes
// give 2052 for the table. Changing one length means changing the offsets after it.
#define UPDATE_COMPAT_LIST_OFFSET 256
#define UPDATE_COMPAT_LIST_LEN 1792
#define UPDATE_FILE_COUNT_OFFSET 2048
#define UPDATE_FILE_TABLE_OFFSET 2052
#define UPDATE_PAYLOAD_OFFSET 4096

struct UPDATE_BIN_HEAD_S {
    char szHead[UPDATE_HEAD_STR_LEN];
    char szCompatList[UPDATE_COMPAT_LIST_LEN];
    uint32_t ulFileCount;
    // Kept as raw bytes because 4096 - 2052 = 2044 is no multiple of the 144-byte row: 14 rows
    // take 2016 bytes and 28 remain. Row indexes that fit in the head are thus 0 to 13.
    uint8_t aucTable[UPDATE_PAYLOAD_OFFSET - UPDATE_FILE_TABLE_OFFSET];
};
static_assert(sizeof(UPDATE_BIN_HEAD_S) == 4096, "package head is 4096 bytes");

#pragma pack(push, 1)
// The fields add up to 128 + 4 * 4 = 144 bytes without gaps. Packing lowers the alignment to 1, so
// a row may start at any byte address.
struct UPDATE_FILE_STRUCT_S {
    char FileName[128];
    uint32_t FileLength;
    uint32_t FileOffset;
    uint32_t FlashOffset;
    uint32_t ulReserved;
};
#pragma pack(pop)
static_assert(sizeof(UPDATE_FILE_STRUCT_S) == 144, "sub-image row is 144 bytes");

// The sub-image table in memory: the rows with their count.
struct UPDATE_FILE_TABLE_S {
    uint32_t ulFileCount;
    // Valid indexes run from 0 to ulFileCount - 1. A table obtained from UPDATE_GetFileStruct is
    // released with UPDATE_FreeFileStruct, after its last use.
    UPDATE_FILE_STRUCT_S *pstFileStruct;
};

// ---- One component pass ----
struct UPDATE_ITEM_S {
    UPDATE_PARAM_S *pstParam;
    uint32_t ulType;
    const char *pszFileName;
    char *pszBinFile;
    UPDATE_FILE_TABLE_S *pstFileStruct;
    uint32_t ulCrcSum;
};

// ---- Progress and download records ----
struct UPDATE_PROGRESS_S {
    int32_t lError;
    uint32_t ulProgress;
    uint32_t ulDone;
};

enum DOWNLOAD_STAT_E : uint32_t {
    DOWNLOAD_STAT_OK = 0,
    DOWNLOAD_STAT_INIT = 1,
    DOWNLOAD_STAT_TOO_SMALL = 2,
    DOWNLOAD_STAT_FAILED = 4,
};

struct DOWNLOAD_STAT_S {
    double dTotal;
    double dNow;
    uint32_t ulDownloadRate;
    uint32_t ulStat;
    char szUrl[256];
    char szFile[128];
};

// ---- Board and partition tables ----
enum FLASH_TYPE_E : uint32_t {
    FLASH_TYPE_NOR = 1,
    FLASH_TYPE_NAND = 2,
};

enum BOARD_SLOT_E : uint32_t {
    BOARD_SLOT_CHIP = 0,
    BOARD_SLOT_UBOOT = 1,
    BOARD_SLOT_LOGO_ZH = 2,
    BOARD_SLOT_CONFIG = 3,
    BOARD_SLOT_KERNEL = 4,
    BOARD_SLOT_PROGRAM = 5,
    BOARD_SLOT_ACTIVEX = 6,
    BOARD_SLOT_CUSTOM = 7,
    BOARD_SLOT_LOGO_EN = 8,
    BOARD_SLOT_LOGO_NON = 9,
    BOARD_SLOT_SLAVE_UBOOT = 10,
    BOARD_SLOT_SLAVE_KERNEL = 11,
    BOARD_SLOT_SLAVE_PROGRAM = 12,
    BOARD_SLOT_TVCONFIG = 13,
    // Number of slots, not a slot: it sizes BOARD_INFO_S::astDev, so a new slot takes 14 and this
    // value moves up by one.
    BOARD_SLOT_BUTT = 14,
};

enum PART_IDX_E : uint32_t {
    // Later values count up from here, so inserting an entry renumbers those after it. ENV is 2
    // and BACKENV is 7, the same numbers as the MTD devices UpdateEnvCrc opens. These indexes
    // differ from the board slots: CUSTOM is 8 here but slot 7 there.
    PART_IDX_CHIP = 0,
    PART_IDX_UBOOT,
    PART_IDX_ENV,
    PART_IDX_CONFIG,
    PART_IDX_KERNEL,
    PART_IDX_PROGRAM,
    PART_IDX_ACTIVEX,
    PART_IDX_BACKENV,
    PART_IDX_CUSTOM,
    PART_IDX_UBOOT_SLAVE,
    PART_IDX_KERNEL_SLAVE,
    PART_IDX_PROGRAM_SLAVE,
    PART_IDX_BOOTLOGO_ZH,
    PART_IDX_BOOTLOGO_EN,
    PART_IDX_BOOTLOGO_NON,
    PART_IDX_FENV,
    PART_IDX_TVCONFIG,
    PART_IDX_ERASECNT,
    PART_IDX_PANIC,
    PART_IDX_UBOOTBAK,
    PART_IDX_BUTT,
};

struct PART_INFO_S {
    char szName[16];
    uint32_t ulOffset;
    uint32_t ulSize;
    uint32_t ulBlockSize;
    uint32_t ulFlag;
};

struct BOARD_DEV_S {
    uint32_t ulFileIndex;
    const char *pszDev;
};

struct BOARD_INFO_S {
    uint32_t ulReserved;
    uint32_t ulFlashType;
    uint32_t ulSupportMask;
    BOARD_DEV_S astDev[BOARD_SLOT_BUTT];
    PART_INFO_S *pstPartTable;
};

struct BOARD_ENTRY_S {
    uint32_t ulKey;
    BOARD_INFO_S *pstInfo;
};

struct PART_TABLE_ENTRY_S {
    uint32_t ulKey;
    PART_INFO_S *pstTable;
};

// ---- Hand-over link ----
struct HARD_LINK_INFO_S {
    char szLink[513];
    char szTarget[513];
    int bRename;
};

// ---- MTD erase / unlock region (layout of the kernel's erase_info_user) ----
struct FLASH_ERASE_INFO_S {
    // MEMERASE works on whole erase blocks, so start and length must be multiples of the block
    // size. UpdateEnvCrcOn has EnvCheckBlocks confirm this for the length before EnvRewriteCopy
    // erases from 0.
    uint32_t ulStart;
    uint32_t ulLength;
};
// The struct is passed to ioctl in place of the kernel's type, so a changed size would make the
// kernel read the wrong bytes.
static_assert(sizeof(FLASH_ERASE_INFO_S) == 8, "erase info is two u32");

// ---- NVRAM variable (the driver's interface) ----
struct NVRAM_ITEM_S {
    char szName[64];
    // SetEnvToDevice passes the whole record to the driver, and its error message prints at most
    // 1023 characters of the value and 63 of the name.
    char szValue[1024];
};
static_assert(sizeof(NVRAM_ITEM_S) == 1088, "NVRAM item is 1088 bytes");

// ---- Language table row ----
struct LANG_INFO_S {
    uint32_t ulId;
    char szName[20];
};

// ---- Applet table row ----
struct APPLET_S {
    const char *pszName;
    int (*pfnMain)(int argc, char **argv);
};
