// Component pass.
#pragma once

#include "update_types.h"

// One component pass with its hand-over link: moved back onto the package
// after the pass when the pass made it.
int UPDATE_UpdateComponent(UPDATE_ITEM_S *pstItem);
int UPDATE_UpdateItem(UPDATE_ITEM_S *pstItem, HARD_LINK_INFO_S *pstLink);
