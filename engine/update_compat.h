// Compatibility and version check.
#pragma once

#include <cstdint>

#include "update_probe.h"

// Head text (256 bytes) and compatible-board list (1792 bytes) are split in
// place. 0: may be written; -2: version file unreadable or package not newer
// (unless forced); -3: board not compatible.
int UPDATE_CheckUpdateValid(uint16_t usForceFlag, char *pszHead, char *pszCompatList,
                            uint32_t *puCrcNum);
int UPDATE_CheckUpdateValidFrom(const UPDATE_PROBE_SRC_S *pstSrc, uint16_t usForceFlag,
                                char *pszHead, char *pszCompatList, uint32_t *puCrcNum);
// 0 when the board type is one of the list's first 64 entries (19 characters
// compared), else -1.
int UPDATE_CheckBoardType(char *pszCompatList, const char *pszBoardType);
