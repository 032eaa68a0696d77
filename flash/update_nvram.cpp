// Unit update_nvram.
#include "update_nvram.h"

#include "update.h"
#include "update_log.h"

// ==== Boot environment checksum rewrite ====

// ==== NVRAM setter ====

int SetEnvToFlash(const NVRAM_ITEM_S *) { return UPDATE_NotBuilt("SetEnvToFlash"); }
int NvramFix(uint8_t) { return UPDATE_NotBuilt("NvramFix"); }
