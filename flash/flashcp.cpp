// The flashcp applet.
#include "flashcp.h"

#include "update.h"

int FLASHCP_Main(int, char **) { UPDATE_NotBuilt("flashcp"); return 1; }
