// Unit ver_cmp: version comparison.
#include "ver_cmp.h"

#include "update_log.h"
