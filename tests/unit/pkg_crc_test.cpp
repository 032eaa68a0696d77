// Package CRC: CRC-32/MPEG-2 known answers, the table, and the file routine
// around its 4096-byte start and its 256 KiB reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pkg_testfile.h"
#include "update_crc.h"
#include "update_package.h"

namespace {

// Bit by bit, straight from the definition (poly 0x04C11DB7, MSB first).
uint32_t ReferenceCrc(const uint8_t *pucData, size_t ulLen, uint32_t ulCrc = 0xFFFFFFFFU)
{
    for (size_t i = 0; i < ulLen; ++i) {
        // The byte enters at the top of the register, because bits leave from bit 31 and decide
        // there whether the polynomial is applied.
        ulCrc ^= (uint32_t)pucData[i] << 24;
        for (int iBit = 0; iBit < 8; ++iBit) {
            ulCrc = (ulCrc & 0x80000000U) ? (ulCrc << 1) ^ 0x04C11DB7U : ulCrc << 1;
        }
    }
    return ulCrc;
}

TEST(PkgCrc, KnownAnswers)
{
    const std::string strCheck = "123456789";
    // The result is compared as returned, with no final inversion. That lets a returned value be
    // passed back in as the start of the next piece.
    EXPECT_EQ(UPDATE_Crc32Update(reinterpret_cast<const uint8_t *>(strCheck.data()), 9,
                                 0xFFFFFFFFU),
              0x0376E6E7U);
    // Length zero must hand back the start value untouched, without looking at the pointer.
    EXPECT_EQ(UPDATE_Crc32Update(nullptr, 0, 0xFFFFFFFFU), 0xFFFFFFFFU);
    const uint8_t aucZero[4] = {0, 0, 0, 0};
    EXPECT_EQ(UPDATE_Crc32Update(aucZero, 4, 0xFFFFFFFFU), ReferenceCrc(aucZero, 4));
}

TEST(PkgCrc, TableFollowsFromThePolynomial)
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint8_t ucByte = (uint8_t)i;
        // Starting from 0 leaves only the byte's own contribution. Entry 1, for example:
        // 0x01000000 shifted seven times is 0x80000000, and the eighth shift drops that bit and
        // leaves 0x04C11DB7.
        ASSERT_EQ(g_aulCrc32MsbTable[i], ReferenceCrc(&ucByte, 1, 0)) << "entry " << i;
    }
}

TEST(PkgCrc, RunningValueSplitsAnywhere)
{
    std::vector<uint8_t> vecData = PkgPattern(1000, 7);
    uint32_t ulWhole = UPDATE_Crc32Update(vecData.data(), 1000, 0xFFFFFFFFU);
    EXPECT_EQ(ulWhole, ReferenceCrc(vecData.data(), 1000));
    // The cuts leave 999, 667 and 1 bytes for the second call, so both a one-byte start and a
    // one-byte end are covered.
    for (uint32_t ulCut : {1U, 333U, 999U}) {
        uint32_t ulCrc = UPDATE_Crc32Update(vecData.data(), ulCut, 0xFFFFFFFFU);
        ulCrc = UPDATE_Crc32Update(vecData.data() + ulCut, 1000 - ulCut, ulCrc);
        EXPECT_EQ(ulCrc, ulWhole) << "cut at " << ulCut;
    }
}

// Files of these sizes: the CRC covers bytes 4096 to the end.
TEST(PkgCrc, FileCrcCoversPayloadOnly)
{
    PkgScratchDir stDir;
    // The sizes sit on either side of each boundary: no payload up to 4096, then one byte less
    // than a 262144-byte read, exactly one, one byte more, and three full reads with 17 bytes left
    // over.
    const size_t aulSizes[] = {0,          100,        4096,           4097,
                               4096 + 262143, 4096 + 262144, 4096 + 262145, 4096 + 3 * 262144 + 17};
    for (size_t ulSize : aulSizes) {
        std::vector<uint8_t> vecData = PkgPattern(ulSize, (uint32_t)ulSize);
        const std::string strFile = stDir.File("p.bin");
        PkgWriteFile(strFile, vecData);
        uint32_t ulExpect = ulSize > 4096 ? ReferenceCrc(vecData.data() + 4096, ulSize - 4096)
                                          : 0xFFFFFFFFU;
        int iFd = open(strFile.c_str(), O_RDONLY);
        ASSERT_GE(iFd, 0);
        // Starts at 0 so that the empty-payload cases, which expect 0xFFFFFFFF, also show that the
        // routine stored its result.
        uint32_t ulCrc = 0;
        EXPECT_EQ(UPDATE_GetPacketCrc(iFd, &ulCrc), 0);
        close(iFd);
        EXPECT_EQ(ulCrc, ulExpect) << "size " << ulSize;
        EXPECT_EQ(UPDATE_CheckFileCrc(ulExpect, strFile.c_str()), 0) << "size " << ulSize;
        // One flipped bit in the expected value is enough for a mismatch.
        EXPECT_EQ(UPDATE_CheckFileCrc(ulExpect ^ 1U, strFile.c_str()), -1) << "size " << ulSize;
    }
}

TEST(PkgCrc, HeadBytesDoNotCount)
{
    PkgScratchDir stDir;
    std::vector<uint8_t> vecData = PkgPattern(4096 + 5000, 3);
    const std::string strFile = stDir.File("p.bin");
    PkgWriteFile(strFile, vecData);
    // Taken before the head is altered, so the file check below compares a changed head with the
    // old CRC.
    uint32_t ulCrc = ReferenceCrc(vecData.data() + 4096, 5000);
    // Bytes 0 and 4095 are the two ends of the skipped range; byte 4096, changed further down, is
    // the first one that counts.
    vecData[4095] ^= 0xFF;
    vecData[0] ^= 0xFF;
    PkgWriteFile(strFile, vecData);
    EXPECT_EQ(UPDATE_CheckFileCrc(ulCrc, strFile.c_str()), 0);
    vecData[4096] ^= 0x01;
    PkgWriteFile(strFile, vecData);
    EXPECT_EQ(UPDATE_CheckFileCrc(ulCrc, strFile.c_str()), -1);
}

TEST(PkgCrc, UnreadablePackageFails)
{
    PkgScratchDir stDir;
    // 0xFFFFFFFF is the CRC of an empty payload. A failed open or read that was taken for an empty
    // file would match it and return 0.
    EXPECT_EQ(UPDATE_CheckFileCrc(0xFFFFFFFFU, stDir.File("missing.bin").c_str()), -1);
    // A directory opens but cannot be read.
    EXPECT_EQ(UPDATE_CheckFileCrc(0xFFFFFFFFU, stDir.strPath.c_str()), -1);
    uint32_t ulCrc = 0;
    EXPECT_EQ(UPDATE_GetPacketCrc(-1, &ulCrc), -1);
}

struct CrcFailCase {
    const char *pszName;
    bool bDirectory; // a directory's descriptor; otherwise no descriptor
    const char *pszStdout;
};

// The routine's own messages go to standard output without a line end.
TEST(PkgCrc, FailureMessages)
{
    PkgScratchDir stDir;
    const CrcFailCase astCases[] = {
        {"no descriptor: the seek fails", false, "lseek packet file failed!"},
        {"a directory: the read fails", true, "read head file failed!"},
    };
    for (const CrcFailCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        // On Linux a directory opens read-only but read() on it fails, which gets past the seek;
        // descriptor -1 already fails at the seek.
        int iFd = stCase.bDirectory ? open(stDir.strPath.c_str(), O_RDONLY) : -1;
        uint32_t ulCrc = 0;
        // Text still buffered from earlier output would otherwise land in the capture and break
        // the exact comparison.
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        EXPECT_EQ(UPDATE_GetPacketCrc(iFd, &ulCrc), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), stCase.pszStdout);
        if (iFd >= 0) {
            close(iFd);
        }
    }
}

} // namespace
