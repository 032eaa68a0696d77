// CRC-32 of the boot environment.
#include "env_crc32.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<uint32_t, 256> Crc32MakeTable()
{
    std::array<uint32_t, 256> aulTable{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t ulCrc = i;
        for (int iBit = 0; iBit < 8; ++iBit) {
            ulCrc = (ulCrc & 1u) != 0 ? (ulCrc >> 1) ^ 0xEDB88320u : ulCrc >> 1;
        }
        aulTable[i] = ulCrc;
    }
    return aulTable;
}

constexpr std::array<uint32_t, 256> s_aulCrc32Table = Crc32MakeTable();

inline uint32_t Crc32Step(uint32_t ulCrc, uint8_t ucByte)
{
    return s_aulCrc32Table[(ulCrc ^ ucByte) & 0xffu] ^ (ulCrc >> 8);
}

} // namespace

uint32_t FUNC_Crc32Update(uint32_t ulCrc, const uint8_t *pucBuf, size_t ulLen)
{
    // Bytes up to a four-byte boundary, then whole words, then the rest. The
    // word is assembled little-endian, which is the order the bytes go in.
    while (ulLen > 0 && ((uintptr_t)pucBuf & 3u) != 0) {
        ulCrc = Crc32Step(ulCrc, *pucBuf++);
        --ulLen;
    }
    while (ulLen >= 4) {
        ulCrc ^= (uint32_t)pucBuf[0] | ((uint32_t)pucBuf[1] << 8) | ((uint32_t)pucBuf[2] << 16) |
                 ((uint32_t)pucBuf[3] << 24);
        for (int i = 0; i < 4; ++i) {
            ulCrc = s_aulCrc32Table[ulCrc & 0xffu] ^ (ulCrc >> 8);
        }
        pucBuf += 4;
        ulLen -= 4;
    }
    while (ulLen > 0) {
        ulCrc = Crc32Step(ulCrc, *pucBuf++);
        --ulLen;
    }
    return ulCrc;
}

uint32_t FUNC_Crc32(uint32_t ulCrc, const uint8_t *pucBuf, size_t ulLen)
{
    return ~FUNC_Crc32Update(~ulCrc, pucBuf, ulLen);
}
