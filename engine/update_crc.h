// Package CRC: CRC-32/MPEG-2, byte-wise with a 256-entry table.
#pragma once

#include <cstdint>

extern const uint32_t g_aulCrc32MsbTable[256];

// Running CRC-32/MPEG-2 over ulLen bytes; keeps no state.
uint32_t UPDATE_Crc32Update(const uint8_t *pucBuf, uint32_t ulLen, uint32_t ulCrc);

// CRC of the package bytes from offset 4096 to the end of the file (initial
// value 0xFFFFFFFF, no final inversion). Moves the descriptor's position.
int UPDATE_GetPacketCrc(int iFd, uint32_t *pulCrc);
