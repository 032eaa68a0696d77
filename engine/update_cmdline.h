// Command line and option record.
#pragma once

#include "update_types.h"

extern const char *const g_apszUpdateFileNames[12];
int UPDATE_ParseParam(int argc, char **argv, UPDATE_PARAM_S *pstParam, char *pszUnknown);
void UPDATE_Usage(void);
int UPDATE_CheckParam(const UPDATE_PARAM_S *pstParam);
int UPDATE_CheckIpAddr(const char *pszAddr);
