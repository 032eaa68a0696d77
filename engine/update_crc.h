// Package CRC: CRC-32/MPEG-2, byte-wise with a 256-entry table.
#pragma once

#include <cstdint>

extern const uint32_t g_aulCrc32MsbTable[256];
