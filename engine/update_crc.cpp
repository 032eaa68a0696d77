// Package CRC: CRC-32/MPEG-2, byte-wise with a 256-entry table.
#include "update_crc.h"
