// Board records and partition tables.
#include "board.h"

int BOARD_Init(BOARD_INFO_S **) { return -1; }
