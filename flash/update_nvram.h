// Boot environment checksum and NVRAM variables.
#pragma once

#include <cstdint>

#include "update_types.h"

// ==== Boot environment checksum rewrite ====
struct UPDATE_PROBE_SRC_S;

// Environment sizes: the smaller for packages from public version 22.15 on.
#define UPDATE_ENV_SIZE_SMALL 131072u
#define UPDATE_ENV_SIZE_LARGE 524288u

// 1 when the boot environment's checksums must be rewritten, else 0. Reads
// g_szLocalInnerVersion and g_szImagePubVersion.
int NeedUpdateEnv(void);
// The same decision; its line ("Image need ...", "Local need ...") only with
// bReport.
int NeedUpdateEnvFrom(const UPDATE_PROBE_SRC_S *pstSrc, bool bReport = true);
// NeedUpdateEnv's answer without its line.
int UpdateEnvNeeded(void);
// Environment size for the package's public version (g_szImagePubVersion).
uint32_t EnvSizeForImage(void);
// Stores the CRC-32 of bytes 4..ulEnvSize-1, little-endian, in bytes 0-3.
void EnvSetCrc(uint8_t *pucEnv, uint32_t ulEnvSize);
// The rewrite's checks with nothing read, erased or written: both copies
// open for writing, each covering whole erase blocks of its device, none of
// them bad. 0, or -1 after the refusal's line.
int UpdateEnvCheck(void);
int UpdateEnvCheckOn(const char *pszEnvDev, const char *pszBakDev, uint32_t ulEnvSize);
// Rewrites the checksum of "/dev/mtd2" and then of "/dev/mtd7": 0, or -1.
int UpdateEnvCrc(void);
// The same on the given MTD devices. Each copy is erased, written, read back
// and compared before the next is touched; a bad block in either range fails
// the call before anything is erased; a failed rewrite of the backup puts
// the primary back as it was read.
int UpdateEnvCrcOn(const char *pszEnvDev, const char *pszBakDev, uint32_t ulEnvSize);

// ==== NVRAM setter ====
int SetEnvToFlash(const NVRAM_ITEM_S *pstItem);
// SetEnvToFlash on the given driver device.
int SetEnvToDevice(const char *pszDev, const NVRAM_ITEM_S *pstItem);
int NvramFix(uint8_t ucFixValue);
