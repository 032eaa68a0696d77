// Unit update_nvram: boot environment checksum and NVRAM variables.
#pragma once

#include <cstdint>

#include "update_types.h"

// ==== Boot environment checksum rewrite ====

// ==== NVRAM setter ====
int SetEnvToFlash(const NVRAM_ITEM_S *pstItem);
// SetEnvToFlash on the given driver device.
int SetEnvToDevice(const char *pszDev, const NVRAM_ITEM_S *pstItem);
int NvramFix(uint8_t ucFixValue);
