// Lock state of a region of an MTD device.
#pragma once

#include <cstdint>

// Asks MEMISLOCKED for each erase block of ulLength bytes from ulStart on the
// open device. 0: none is locked, or the driver cannot tell (EOPNOTSUPP or
// the kernel's ENOTSUPP); 1: the block at *pulAt is locked; -1: the query
// at *pulAt failed (errno kept).
int FLASH_FindLocked(int iFd, uint32_t ulStart, uint32_t ulLength, uint32_t ulEraseSize,
                     uint32_t *pulAt);
