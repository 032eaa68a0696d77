// State that the engine fills and the flash writers read.
#include "update_shared.h"

#include "update_types.h"

BOARD_INFO_S *g_pstBoardInfo = nullptr;

char g_szLocalInnerVersion[UPDATE_VERSION_BUF_LEN];
char g_szImagePubVersion[UPDATE_VERSION_BUF_LEN];
