// Package format and sub-image table.
#include "update_package.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "update_crc.h"
#include "update_log.h"
#include "update_types.h"

uint32_t UPDATE_CrcSumOfField(const std::string &strField)
{
    return (uint32_t)(uint64_t)std::strtoll(strField.substr(0, 16).c_str(), nullptr, 10);
}

// Size of one read or write when a sub-image is copied out.
static const uint32_t s_ulUnpackBufSize = 262144;

UPDATE_FILE_TABLE_S *UPDATE_GetFileStruct(const char *pszBinFile)
{
    UPDATE_FD_GUARD_S stFd{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stFd.iFd < 0) {
        UPDATE_LOG_OUT("Get patifition failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    if (lseek(stFd.iFd, UPDATE_FILE_COUNT_OFFSET, SEEK_SET) < 0) {
        UPDATE_LOG_OUT("lseek image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    // Bytes of the count past the end of the file read as zero.
    uint8_t aucCount[4] = {0};
    if (UPDATE_ReadFull(stFd.iFd, aucCount, sizeof(aucCount)) < 0) {
        UPDATE_LOG_OUT("Read image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    const uint32_t ulCount = (uint32_t)aucCount[0] | ((uint32_t)aucCount[1] << 8) |
                             ((uint32_t)aucCount[2] << 16) | ((uint32_t)aucCount[3] << 24);
    if (ulCount == 0) {
        UPDATE_LOG_OUT("Read image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    UPDATE_LOG_OUT("sub image count %lu", (unsigned long)ulCount);

    // The count lies outside the CRC's range: a table that does not fit in
    // the file marks a corrupt package. No more rows than any reader can ask
    // for are kept, so the count never sizes an allocation.
    struct stat stInfo;
    if (fstat(stFd.iFd, &stInfo) != 0) {
        UPDATE_LOG_OUT("Read image file failed.");
        return nullptr;
    }
    const uint64_t ullRowBytes = sizeof(UPDATE_FILE_STRUCT_S);
    const uint64_t ullTableEnd = UPDATE_FILE_TABLE_OFFSET + (uint64_t)ulCount * ullRowBytes;
    if (ullTableEnd > (uint64_t)stInfo.st_size) {
        // On a line of its own: the count before it ends without one.
        UPDATE_LOG_OUT_OWN("package %s is corrupt: a table of %lu sub images ends at byte %llu, "
                           "the file holds %llu bytes\n",
                           pszBinFile, (unsigned long)ulCount, (unsigned long long)ullTableEnd,
                           (unsigned long long)stInfo.st_size);
        return nullptr;
    }
    const uint64_t ullRows = std::min<uint64_t>(ulCount, UPDATE_FILE_ROWS_MAX);
    std::unique_ptr<UPDATE_FILE_TABLE_S> pstTable(new (std::nothrow) UPDATE_FILE_TABLE_S{});
    UPDATE_FILE_STRUCT_S *pstRows = static_cast<UPDATE_FILE_STRUCT_S *>(
        std::calloc(ullRows != 0 ? (size_t)ullRows : 1, (size_t)ullRowBytes));
    if (!pstTable || pstRows == nullptr) {
        std::free(pstRows);
        UPDATE_LOG_OUT("malloc pstFileStruct failed.");
        return nullptr;
    }
    pstTable->ulFileCount = (uint32_t)ullRows;
    pstTable->pstFileStruct = pstRows;
    if (lseek(stFd.iFd, UPDATE_FILE_TABLE_OFFSET, SEEK_SET) < 0 ||
        UPDATE_ReadFull(stFd.iFd, pstRows, (size_t)(ullRows * ullRowBytes)) < 0) {
        UPDATE_LOG_OUT("Read image file failed.");
        UPDATE_FreeFileStruct(pstTable.release());
        return nullptr;
    }
    return pstTable.release();
}

void UPDATE_FreeFileStruct(UPDATE_FILE_TABLE_S *pstTable)
{
    if (pstTable != nullptr) {
        std::free(pstTable->pstFileStruct);
        delete pstTable;
    }
}

UPDATE_FILE_STRUCT_S UPDATE_GetFileRow(const UPDATE_FILE_TABLE_S *pstTable, uint32_t ulIndex)
{
    UPDATE_FILE_STRUCT_S stRow;
    std::memset(&stRow, 0, sizeof(stRow));
    if (pstTable != nullptr && pstTable->pstFileStruct != nullptr &&
        ulIndex < pstTable->ulFileCount) {
        std::memcpy(&stRow, &pstTable->pstFileStruct[ulIndex], sizeof(stRow));
    }
    return stRow;
}

int UPDATE_UnpackFile(const char *pszBinFile, uint32_t ulOffset, uint32_t ulLength,
                      const char *pszUnpackFileName)
{
    std::unique_ptr<uint8_t[]> pucBuf(new (std::nothrow) uint8_t[s_ulUnpackBufSize]);
    if (!pucBuf) {
        std::printf("malloc head memery failed!");
        return -1;
    }
    UPDATE_FD_GUARD_S stIn{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stIn.iFd < 0) {
        UPDATE_LOG_OUT("Get Binfile: %s failed", pszBinFile);
        return -1;
    }
    if (lseek(stIn.iFd, (off_t)ulOffset, SEEK_SET) < 0) {
        UPDATE_LOG_OUT("lseek image file failed. BinFile:%s", pszBinFile);
        return -1;
    }
    // Created afresh: a link left under the name is removed, not written through.
    UPDATE_FD_GUARD_S stOut{FUNC_OpenAfresh(pszUnpackFileName, O_RDWR, 0777)};
    if (stOut.iFd < 0) {
        UPDATE_LOG_OUT("open pszUnpackFileName file:%s. fail", pszUnpackFileName);
        return -1;
    }
    // A sub-image that is not copied whole is no sub-image: the output is
    // removed, so that no later step takes a cut file (an executable one, for
    // the package's updater) for the real one.
    uint32_t ulLeft = ulLength;
    while (ulLeft > 0) {
        ssize_t iGot = read(stIn.iFd, pucBuf.get(), std::min(ulLeft, s_ulUnpackBufSize));
        if (iGot < 0 && errno == EINTR) {
            continue;
        }
        if (iGot < 0) {
            UPDATE_LOG_OUT("read bin file fail");
            unlink(pszUnpackFileName);
            return -1;
        }
        if (iGot == 0) {
            UPDATE_LOG_OUT("bin file %s ends %u bytes before the end of the sub image\n", pszBinFile,
                           ulLeft);
            unlink(pszUnpackFileName);
            return -1;
        }
        if (!UPDATE_WriteFull(stOut.iFd, pucBuf.get(), (size_t)iGot)) {
            UPDATE_LOG_OUT("write new file fail");
            unlink(pszUnpackFileName);
            return -1;
        }
        ulLeft -= (uint32_t)iGot;
    }
    return 0;
}

int UPDATE_CheckFileCrc(uint32_t ulCrcSum, const char *pszBinFile)
{
    UPDATE_FD_GUARD_S stFd{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stFd.iFd < 0) {
        UPDATE_LOG("open file %s failed!", pszBinFile);
        return -1;
    }
    uint32_t ulCrc = 0;
    if (UPDATE_GetPacketCrc(stFd.iFd, &ulCrc) != 0) {
        UPDATE_LOG("Count crc failed!");
        return -1;
    }
    UPDATE_LOG("Read head crc: %u, count file crc: %u.", ulCrcSum, ulCrc);
    return ulCrc == ulCrcSum ? 0 : -1;
}
