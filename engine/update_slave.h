// Slave-chip parts.
#pragma once

#include "update_types.h"

// The slave parts that the pass will write, checked before the pass writes
// anything: each needs its row unless it only follows the master's
// component (it is then skipped), and with bWriters the writer's own checks.
// 0, or -1 when the pass must not start.
int UPDATE_CheckSlave(const UPDATE_ITEM_S *pstItem, bool bWriters);
int UPDATE_UpdateSlave(UPDATE_ITEM_S *pstItem);
