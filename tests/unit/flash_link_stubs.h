// Weak stand-ins for what the writers use from units still being built (the
// device probes, the selected board record), for test programs that link
// the writers but never run the probes. The library's own definitions win
// where they are linked in.
#pragma once

#include "update_types.h"

__attribute__((weak)) BOARD_INFO_S *g_pstBoardInfo = nullptr;
__attribute__((weak)) int UPDATE_IsYaffs2Fs(void) { return -1; }
__attribute__((weak)) int UPDATE_IsJffs2Fs(void) { return -1; }
__attribute__((weak)) int UPDATE_IsSquashFs(void) { return -1; }
__attribute__((weak)) int UPDATE_IsUbiRuntime(void) { return -1; }
