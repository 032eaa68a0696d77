// Partition writers, NOR unlock, MTD housekeeping and the boot-environment CRC.
#include "update_flash.h"

#include "update.h"
#include "update_log.h"

// ==== Partition writer ====

// ==== Single-image writer ====

// ==== NOR unlock and MTD housekeeping ====

void UPDATE_UnlockNorFlash(void) { UPDATE_NotBuilt("UPDATE_UnlockNorFlash"); }

// ==== CRC-32 of the boot environment ====
