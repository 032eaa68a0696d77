// Unit update_comm: pass bookkeeping, re-execution from a copy, success
// report, device-capability languages.
#pragma once

#include "update_types.h"

// ==== Re-execution from the copy ====
int UPDATE_ReexecFromTmp(char **argv);

// ==== Success report ====

// ==== Component pass sequencing ====

// ==== Hard link of the hand-over ====

// ==== Device-capability languages ====
