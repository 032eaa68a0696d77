// Component pass.
#pragma once

#include "update_types.h"

// One component pass with its hand-over link: moved back onto the package
// after the pass when the pass made it.
int UPDATE_UpdateComponent(UPDATE_ITEM_S *pstItem);
int UPDATE_UpdateItem(UPDATE_ITEM_S *pstItem, HARD_LINK_INFO_S *pstLink);
// The checks of the same pass, with nothing written: its rows and, in
// process, its writers' checks and those of the boot environment's rewrite.
// Sets the pass's bits as UPDATE_UpdateComponent does; 0 when the pass may
// start.
int UPDATE_CheckComponent(UPDATE_ITEM_S *pstItem);
