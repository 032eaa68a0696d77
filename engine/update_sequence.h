// Component pass sequencing.
#pragma once

#include "update_types.h"

int UPDATE_UpdateAllComponents(UPDATE_ITEM_S *pstItem);
// The same with the pass to run for each component (UPDATE_UpdateComponent).
int UPDATE_UpdateAllComponentsWith(UPDATE_ITEM_S *pstItem, int (*pfnPass)(UPDATE_ITEM_S *));
