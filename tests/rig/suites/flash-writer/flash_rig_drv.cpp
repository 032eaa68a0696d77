// Test program of the flash scenarios: runs the writers, the NOR unlock, the
// collector stop and the NVRAM setter of the library with board records of
// its own, and serves as the multi-call program of the applets
// ("flashdrv flashcp ...", "flashdrv flash_eraseall ...").
//
//   flashdrv write KEY DEV FILE TYPE FILE_OFFSET LENGTH FLASH_OFFSET
//   flashdrv image KEY DEV FILE TYPE FILE_OFFSET LENGTH FLASH_OFFSET
//   flashdrv unlock KEY
//   flashdrv killgc
//   flashdrv nvram NAME VALUE
//
// KEY picks a record laid out as board record 7 (NAND), 3 or 4 (NOR), or
// "6t": record 7 with a tvconfig device (/dev/mtd9) as on record 6. The
// writers' result is printed as "result=N"; the program exits 0 unless its
// own arguments are wrong. The image writer takes its applets from
// /tmp/busybox here, as the partition writer does.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flash_eraseall.h"
#include "flashcp.h"
#include "mtd_housekeeping.h"
#include "update_flash.h"
#include "update_nvram.h"
#include "update_shared.h"
#include "update_types.h"

namespace {

BOARD_INFO_S s_stBoard;

bool SelectBoard(const char *pszKey)
{
    std::memset(&s_stBoard, 0, sizeof(s_stBoard));
    s_stBoard.ulSupportMask = 0x7ff;
    const char *apszDev[BOARD_SLOT_BUTT] = {
        nullptr,     "/dev/mtd1", "/dev/mtd2",  "/dev/mtd3",  "/dev/mtd4",
        "/dev/mtd5", "/dev/mtd6", "/dev/mtd8",  "/dev/mtd2",  "/dev/mtd2",
        "/dev/mtd9", "/dev/mtd10", "/dev/mtd11", nullptr,
    };
    if (std::strcmp(pszKey, "7") == 0 || std::strcmp(pszKey, "6t") == 0) {
        s_stBoard.ulFlashType = FLASH_TYPE_NAND;
        if (pszKey[1] == 't') {
            apszDev[BOARD_SLOT_TVCONFIG] = "/dev/mtd9";
            apszDev[BOARD_SLOT_SLAVE_UBOOT] = nullptr;
        }
    } else if (std::strcmp(pszKey, "3") == 0) {
        s_stBoard.ulFlashType = FLASH_TYPE_NOR;
    } else if (std::strcmp(pszKey, "4") == 0) {
        s_stBoard.ulFlashType = FLASH_TYPE_NOR;
        s_stBoard.ulSupportMask = 0xff;
        apszDev[BOARD_SLOT_ACTIVEX] = "/dev/mtd7";
        apszDev[BOARD_SLOT_SLAVE_UBOOT] = nullptr;
        apszDev[BOARD_SLOT_SLAVE_KERNEL] = nullptr;
        apszDev[BOARD_SLOT_SLAVE_PROGRAM] = nullptr;
    } else {
        std::fprintf(stderr, "flashdrv: unknown board %s\n", pszKey);
        return false;
    }
    for (uint32_t i = 0; i < BOARD_SLOT_BUTT; ++i) {
        s_stBoard.astDev[i].pszDev = apszDev[i];
    }
    g_pstBoardInfo = &s_stBoard;
    return true;
}

uint32_t Num(const char *psz)
{
    return (uint32_t)std::strtoul(psz, nullptr, 0);
}

int Usage()
{
    std::fprintf(stderr, "usage: flashdrv write|image KEY DEV FILE TYPE FOFF LEN FLASHOFF | "
                         "unlock KEY | killgc | nvram NAME VALUE | flashcp ... | "
                         "flash_eraseall ...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        return Usage();
    }
    const char *pszCmd = argv[1];
    if (std::strcmp(pszCmd, "flashcp") == 0) {
        return FLASHCP_Main(argc - 1, argv + 1);
    }
    if (std::strcmp(pszCmd, "flash_eraseall") == 0) {
        return ERASEALL_Main(argc - 1, argv + 1);
    }
    int iRet;
    if ((std::strcmp(pszCmd, "write") == 0 || std::strcmp(pszCmd, "image") == 0) && argc == 9) {
        if (!SelectBoard(argv[2])) {
            return 2;
        }
        if (pszCmd[0] == 'w') {
            iRet = UPDATE_WriteFlash(argv[3], argv[4], Num(argv[5]), Num(argv[6]), Num(argv[7]),
                                     Num(argv[8]));
        } else {
            FLASH_TOOLS_S stTools = g_stImageTools;
            stTools.pszBusybox = "/tmp/busybox";
            iRet = UPDATE_WriteImageFileWith(&stTools, argv[3], argv[4], Num(argv[5]),
                                             Num(argv[6]), Num(argv[7]), Num(argv[8]));
        }
    } else if (std::strcmp(pszCmd, "unlock") == 0 && argc == 3) {
        if (!SelectBoard(argv[2])) {
            return 2;
        }
        UPDATE_UnlockNorFlash();
        iRet = 0;
    } else if (std::strcmp(pszCmd, "killgc") == 0 && argc == 2) {
        UPDATE_KillJffs2Gc();
        iRet = 0;
    } else if (std::strcmp(pszCmd, "nvram") == 0 && argc == 4) {
        NVRAM_ITEM_S stItem;
        std::memset(&stItem, 0, sizeof(stItem));
        std::snprintf(stItem.szName, sizeof(stItem.szName), "%s", argv[2]);
        std::snprintf(stItem.szValue, sizeof(stItem.szValue), "%s", argv[3]);
        iRet = SetEnvToFlash(&stItem);
    } else {
        return Usage();
    }
    std::printf("\nresult=%d\n", iRet);
    return 0;
}
