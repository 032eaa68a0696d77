// CRC-32 of the boot environment.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 as zlib computes it (reflected 0xEDB88320). The update step runs the
// table without any inversion; FUNC_Crc32 complements before and after, so
// FUNC_Crc32(0, buf, len) is the CRC-32 of the buffer.
uint32_t FUNC_Crc32Update(uint32_t ulCrc, const uint8_t *pucBuf, size_t ulLen);
uint32_t FUNC_Crc32(uint32_t ulCrc, const uint8_t *pucBuf, size_t ulLen);
