// Writes and checks of a board slot within a pass.
#pragma once

#include <cstdint>

#include "update_types.h"

// Writes the sub-image of a board slot: the row line (also on standard
// output when asked), then the partition writer; within a step.
int UPDATE_WriteSlotIn(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot, bool bShowRow);
// The same as a step of its own: not started once the run end has decided.
int UPDATE_WriteSlot(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot, bool bShowRow);
// The writer's checks for a board slot, with nothing erased: 0 when its
// write would start.
int UPDATE_CheckSlot(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot);
// True when the package carries the slot's sub-image.
bool UPDATE_SlotCarried(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot);
// A step refused before the pass writes: its failure line, where it has one;
// -1.
int UPDATE_RefuseStep(const char *pszFailed);
// The same for a slot whose row the package lacks, with the refusal line.
int UPDATE_RefuseMissingRow(uint32_t ulSlot, const char *pszFailed);
