// State that the engine fills and the flash writers read: the selected board
// record and the versions that the compatibility check records.
#pragma once

#include "update_types.h"

// The selected record: none until BOARD_Init has succeeded.
extern BOARD_INFO_S *g_pstBoardInfo;

#define UPDATE_VERSION_BUF_LEN 129
// The installed inner version and the package's public version, filled once
// per run by the compatibility check.
extern char g_szLocalInnerVersion[UPDATE_VERSION_BUF_LEN];
extern char g_szImagePubVersion[UPDATE_VERSION_BUF_LEN];
