// libFuzzer target: a package file as input; reads its head and compatible
// list, its sub-image table, looks rows up, copies rows out and checks its CRC.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "update_fetch.h"
#include "update_package.h"
#include "update_types.h"

namespace {

int g_iPackageFd = -1;
char g_szPackage[64];
// Rows are copied out into a private directory: the copy creates its output
// afresh (unlinking the name first), which a /proc/self/fd name refuses.
char g_szOutDir[] = "/tmp/pkg_fuzz.XXXXXX";
char g_szOutput[sizeof(g_szOutDir) + 8];

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The routines print their messages; keep the fuzzer's output readable.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 0;
    }
    g_iPackageFd = memfd_create("package", 0);
    std::snprintf(g_szPackage, sizeof(g_szPackage), "/proc/self/fd/%d", g_iPackageFd);
    if (mkdtemp(g_szOutDir) == nullptr) {
        g_iPackageFd = -1;
        return 0;
    }
    std::snprintf(g_szOutput, sizeof(g_szOutput), "%s/row", g_szOutDir);
    std::atexit([] {
        unlink(g_szOutput);
        rmdir(g_szOutDir);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pucData, size_t ulSize)
{
    if (g_iPackageFd < 0 || ftruncate(g_iPackageFd, 0) != 0 ||
        pwrite(g_iPackageFd, pucData, ulSize, 0) != (ssize_t)ulSize) {
        return 0;
    }

    char szHead[UPDATE_HEAD_STR_LEN] = {0};
    char szList[UPDATE_COMPAT_LIST_LEN] = {0};
    UPDATE_GetBinHead(UPDATE_TRANS_LOCAL, "", "", "", g_szPackage, "", szHead, szList);

    UPDATE_FILE_TABLE_S *pstTable = UPDATE_GetFileStruct(g_szPackage);
    if (pstTable != nullptr) {
        // Every row the table holds, the rows just past it, and far indexes.
        const uint32_t aulFar[] = {pstTable->ulFileCount, pstTable->ulFileCount + 1, 14, 20,
                                   0x7FFFFFFFU, 0xFFFFFFFFU};
        uint32_t ulSum = 0;
        for (uint32_t i = 0; i < pstTable->ulFileCount && i < 64; ++i) {
            UPDATE_FILE_STRUCT_S stRow = UPDATE_GetFileRow(pstTable, i);
            ulSum += stRow.FileLength + (uint32_t)std::strlen(stRow.FileName);
            if (stRow.FileLength != 0 && i < 4) {
                UPDATE_UnpackFile(g_szPackage, stRow.FileOffset, stRow.FileLength, g_szOutput);
            }
        }
        for (uint32_t ulIndex : aulFar) {
            ulSum += UPDATE_GetFileRow(pstTable, ulIndex).FileLength;
        }
        UPDATE_FreeFileStruct(pstTable);
        if (ulSum == 0x12345678U) {
            std::fputs("", stdout);
        }
    }
    UPDATE_CheckFileCrc(0, g_szPackage);
    return 0;
}
