// Update driver and applet dispatch.
#pragma once

#include "update_types.h"

// The applets of the multi-call program: update, flashcp, flash_eraseall.
extern const APPLET_S g_astApplets[3];
// 1 when the word may name an applet (it does not begin with "-"), else 0.
int APPLET_IsName(const char *pszWord);
// The applet's entry, or nullptr when no applet has the name.
int (*APPLET_Find(const char *pszName))(int, char **);

int UPDATE_Main(int argc, char **argv);
int FUNC_CountPid(const char *pszName);
void UPDATE_LogStartInfo(int argc, char **argv, const UPDATE_PARAM_S *pstParam);
