// Partition writers, NOR unlock, MTD housekeeping and the boot-environment CRC.
#pragma once

#include <cstdint>

#include "update_types.h"

// ==== Partition writer ====

// ==== Single-image writer ====

// ==== NOR unlock and MTD housekeeping ====
void UPDATE_UnlockNorFlash(void);

// ==== CRC-32 of the boot environment ====
