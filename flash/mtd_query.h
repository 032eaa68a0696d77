// Per-block queries of an MTD device, and the answer of a driver that does
// not support one.
#pragma once

#include <cstdint>

// The kernel's ENOTSUPP, which MTD drivers let through to user space beside
// EOPNOTSUPP when they do not support a request.
#define FLASH_ENOTSUPP 524

// True when the error number says that the driver does not support the
// request (EOPNOTSUPP or the kernel's ENOTSUPP).
bool FLASH_IsUnsupported(int iErr);

// Asks MEMISLOCKED for each erase block of ulLength bytes from ulStart on the
// open device. 0: none is locked, or the driver cannot tell; 1: the block at
// *pulAt is locked; -1: the query at *pulAt failed (errno kept).
int FLASH_FindLocked(int iFd, uint32_t ulStart, uint32_t ulLength, uint32_t ulEraseSize,
                     uint32_t *pulAt);
