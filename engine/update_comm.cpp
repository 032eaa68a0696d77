// Unit update_comm.
#include "update_comm.h"

#include "update.h"
#include "update_log.h"

// ==== Re-execution from the copy ====

int UPDATE_ReexecFromTmp(char **) { return UPDATE_NotBuilt("UPDATE_ReexecFromTmp"); }

// ==== Success report ====

// ==== Component pass sequencing ====

// ==== Hard link of the hand-over ====

// ==== Device-capability languages ====
