// Partition writers, NOR unlock, MTD housekeeping and the boot-environment CRC.
#pragma once

#include <cstdint>

#include "update_types.h"

// ==== Partition writer ====

// What the writers start and touch. The production sets are g_stFlashTools
// (partition writer) and g_stImageTools (single-image writer); the tests
// point them at recording stand-ins.
struct FLASH_TOOLS_S {
    const char *pszBusybox;        // multi-call program with flashcp and flash_eraseall
    const char *pszNorChip;        // whole NOR chip, target of the partition writer's flashcp
    const char *pszNandwrite;
    const char *pszNandwriteMboot;
    const char *pszUbiupdatevol;
    const char *pszUbiVolume;      // volume that ubiupdatevol writes
    const char *pszRuntimeDir;     // emptied instead of erasing a UBI configuration
    const char *pszNvramDev;       // NVRAM driver for "sync_mmap"
    uint32_t ulPauseSec;           // pause after a failed try
};

// What the kernel reports about the root and runtime file systems, each 0
// when it holds and -1 when not (as the probes answer).
struct FLASH_FS_FACTS_S {
    int iYaffs2;
    int iJffs2;
    int iSquashFs;
    int iUbiRuntime;
};

extern const FLASH_TOOLS_S g_stFlashTools;

// Runs a command line without a shell: fewer than 512 characters, at most 30
// words of at most 63 characters, split at blanks and tabs.
int UPDATE_ExecCmd(const char *pszCmd);
int UPDATE_WriteFlash(const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                      uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset);
int UPDATE_WriteFlashWith(const FLASH_TOOLS_S *pstTools, const FLASH_FS_FACTS_S *pstFacts,
                          const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                          uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset);
// The checks that the writer makes before its first erase, without erasing
// or writing: 0 when the write would start, else -1 (reported as a refusal).
int UPDATE_CheckFlash(const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                      uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset);
int UPDATE_CheckFlashWith(const FLASH_TOOLS_S *pstTools, const FLASH_FS_FACTS_S *pstFacts,
                          const char *pszDev, const char *pszBinFile, uint32_t ulFlashType,
                          uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset);

// ==== Single-image writer ====

extern const FLASH_TOOLS_S g_stImageTools;

int UPDATE_WriteImageFile(const char *pszDev, const char *pszImageFile, uint32_t ulFlashType,
                          uint32_t ulFileOffset, uint32_t ulFileLength, uint32_t ulFlashOffset);
int UPDATE_WriteImageFileWith(const FLASH_TOOLS_S *pstTools, const char *pszDev,
                              const char *pszImageFile, uint32_t ulFlashType,
                              uint32_t ulFileOffset, uint32_t ulFileLength,
                              uint32_t ulFlashOffset);

// ==== NOR unlock and MTD housekeeping ====
void UPDATE_UnlockNorFlash(void);
void UPDATE_UnlockNorChip(const char *pszChip);
int FUNC_CountMtd(void);
int FUNC_CountMtdIn(const char *pszProcMtd);
void UPDATE_KillJffs2Gc(void);
void UPDATE_KillJffs2GcWith(const char *pszProcMtd, const char *pszKillall);

// ==== CRC-32 of the boot environment ====
// CRC-32 as zlib computes it (reflected 0xEDB88320). The update step runs the
// table without any inversion; FUNC_Crc32 complements before and after, so
// FUNC_Crc32(0, buf, len) is the CRC-32 of the buffer.
uint32_t FUNC_Crc32Update(uint32_t ulCrc, const uint8_t *pucBuf, size_t ulLen);
uint32_t FUNC_Crc32(uint32_t ulCrc, const uint8_t *pucBuf, size_t ulLen);
