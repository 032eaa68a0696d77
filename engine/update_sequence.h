// Component pass sequencing.
#pragma once

#include "update_types.h"

int UPDATE_UpdateAllComponents(UPDATE_ITEM_S *pstItem);
// The same with the check made for every pass before the first one runs
// (UPDATE_CheckComponent) and the pass to run for each component
// (UPDATE_UpdateComponent).
int UPDATE_UpdateAllComponentsWith(UPDATE_ITEM_S *pstItem, int (*pfnCheck)(UPDATE_ITEM_S *),
                                   int (*pfnPass)(UPDATE_ITEM_S *));
