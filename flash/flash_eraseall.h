// The flash_eraseall applet.
#pragma once

#include <cstdint>

// Erases the device named in argv[1]; returns 1 without one.
int ERASEALL_Main(int argc, char **argv);
void ERASEALL_ShowProgress(uint32_t ulEraseSize, uint32_t ulStart, uint32_t ulSize);
