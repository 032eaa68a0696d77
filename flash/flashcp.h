// The flashcp applet.
#pragma once

#include <cstdint>

int FLASHCP_Main(int argc, char **argv);

// Progress modes.
enum FLASHCP_MODE_E : uint32_t {
    FLASHCP_MODE_ERASE = 0,
    FLASHCP_MODE_WRITE = 1,
    FLASHCP_MODE_VERIFY = 2,
};

// Reads the options; returns the index of the first operand. Usage errors
// end the process with status 1.
int FLASHCP_ParseArgs(int argc, char **argv, uint32_t *pulFileOffset, uint32_t *pulLength,
                      uint32_t *pulFlashOffset);
[[noreturn]] void FLASHCP_Usage(const char *pszName);
void FLASHCP_ShowProgress(uint32_t ulMode, unsigned long ulCount, unsigned long ulTotal);
void FLASHCP_ProgressNewline(void);
