// Partition writer and single-image writer.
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
