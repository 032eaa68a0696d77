// Scratch directory and package builders for the package tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "update_types.h"

// A fresh directory, removed with its files at the end of the test.
struct PkgScratchDir {
    std::string strPath;
    PkgScratchDir()
    {
        // mkdtemp replaces the X's in place, so the template must be a writable array and not a
        // string literal.
        char szTemplate[] = "/tmp/pkgtest.XXXXXX";
        const char *pszDir = mkdtemp(szTemplate);
        // An empty path records that no directory was made, and the destructor then runs no
        // command.
        strPath = pszDir != nullptr ? pszDir : "";
    }
    ~PkgScratchDir()
    {
        if (!strPath.empty()) {
            std::string strCmd = "rm -rf '" + strPath + "'";
            if (std::system(strCmd.c_str()) != 0) {
                std::fprintf(stderr, "could not remove %s\n", strPath.c_str());
            }
        }
    }
    std::string File(const std::string &strName) const { return strPath + "/" + strName; }
};

inline void PkgWriteFile(const std::string &strPath, const std::vector<uint8_t> &vecData)
{
    // trunc drops the old contents, so a shorter second write leaves no tail of a longer first
    // one.
    std::ofstream stOut(strPath, std::ios::binary | std::ios::trunc);
    stOut.write(reinterpret_cast<const char *>(vecData.data()), (std::streamsize)vecData.size());
}

inline std::vector<uint8_t> PkgReadFile(const std::string &strPath)
{
    std::ifstream stIn(strPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stIn), {});
}

// Stores the value lowest byte first whatever the host's byte order: 0xDEADBEEF becomes EF BE AD
// DE. A vector too short for the four bytes is first grown with zeros, so writing at 10 into an
// empty vector leaves 14 bytes.
inline void PkgPutLe32(std::vector<uint8_t> &vecData, size_t ulAt, uint32_t ulValue)
{
    if (vecData.size() < ulAt + 4) {
        vecData.resize(ulAt + 4, 0);
    }
    for (int i = 0; i < 4; ++i) {
        vecData[ulAt + (size_t)i] = (uint8_t)(ulValue >> (8 * i));
    }
}

// Deterministic filler bytes.
inline std::vector<uint8_t> PkgPattern(size_t ulLen, uint32_t ulSeed)
{
    std::vector<uint8_t> vecData(ulLen);
    // The added 1 makes seed 0 start from 1. A state of 0 would stay 0 through the xor and shift
    // steps and give nothing but zero bytes.
    uint32_t ulX = ulSeed * 2654435761U + 1;
    for (size_t i = 0; i < ulLen; ++i) {
        ulX ^= ulX << 13;
        ulX ^= ulX >> 17;
        ulX ^= ulX << 5;
        vecData[i] = (uint8_t)ulX;
    }
    return vecData;
}

// Row i of a generated table: name "img<i>", length, offset, flash offset.
struct PkgRow {
    uint32_t ulLength;
    uint32_t ulOffset;
    uint32_t ulFlashOffset;
};

// A package: head text, compatible list, count and rows over 4096 bytes of
// head area followed by the payload (rows past 4096 overwrite payload bytes).
inline std::vector<uint8_t> PkgBuild(uint32_t ulCount, const std::vector<PkgRow> &vecRows,
                                     const std::vector<uint8_t> &vecPayload)
{
    std::vector<uint8_t> vecData(UPDATE_PAYLOAD_OFFSET + vecPayload.size(), 0);
    std::copy(vecPayload.begin(), vecPayload.end(), vecData.begin() + UPDATE_PAYLOAD_OFFSET);
    const std::string strHead = "inner$x$V1.0.0$0";
    std::copy(strHead.begin(), strHead.end(), vecData.begin());
    const std::string strList = "BOARD_A$BOARD_B";
    std::copy(strList.begin(), strList.end(), vecData.begin() + UPDATE_COMPAT_LIST_OFFSET);
    // The count is stored as given and not derived from vecRows, so a test can declare more or
    // fewer rows than it supplies.
    PkgPutLe32(vecData, UPDATE_FILE_COUNT_OFFSET, ulCount);
    for (size_t i = 0; i < vecRows.size(); ++i) {
        size_t ulAt = UPDATE_FILE_TABLE_OFFSET + i * sizeof(UPDATE_FILE_STRUCT_S);
        // A row that ends past the payload makes the package longer. This must come before fill_n
        // and copy, which don't grow the vector.
        if (vecData.size() < ulAt + sizeof(UPDATE_FILE_STRUCT_S)) {
            vecData.resize(ulAt + sizeof(UPDATE_FILE_STRUCT_S), 0);
        }
        // Clears the name field first, because a row lying over the payload would otherwise keep
        // payload bytes behind its short name. The 128 name bytes and the four 32-bit words after
        // them make up the 144 bytes of a record.
        std::fill_n(vecData.begin() + (long)ulAt, 128, 0);
        std::string strName = "img" + std::to_string(i);
        std::copy(strName.begin(), strName.end(), vecData.begin() + (long)ulAt);
        PkgPutLe32(vecData, ulAt + 128, vecRows[i].ulLength);
        PkgPutLe32(vecData, ulAt + 132, vecRows[i].ulOffset);
        PkgPutLe32(vecData, ulAt + 136, vecRows[i].ulFlashOffset);
        // PkgRow has no member for the fourth word, so each row gets the same value here.
        PkgPutLe32(vecData, ulAt + 140, 0xDEADBEEFU);
    }
    return vecData;
}
