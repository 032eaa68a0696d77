// The flash_eraseall applet.
#include "flash_eraseall.h"

#include "update.h"

int ERASEALL_Main(int, char **) { UPDATE_NotBuilt("flash_eraseall"); return 1; }
