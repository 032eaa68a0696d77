// Update driver and applet dispatch.
#pragma once

#include "update_types.h"

// The applets of the multi-call program: update, flashcp, flash_eraseall.
extern const APPLET_S g_astApplets[3];
// 1 when the word may name an applet (it does not begin with "-"), else 0.
int APPLET_IsName(const char *pszWord);
// The applet's entry, or nullptr when no applet has the name.
int (*APPLET_Find(const char *pszName))(int, char **);

// Entry of the multi-call program: an applet named by the first argument,
// or an update command line. The exit status.
int UPDATE_Main(int argc, char **argv);
// Running processes of the name (pidof), or -1 when they cannot be counted.
int FUNC_CountPid(const char *pszName);
// The start line (log and standard output) and the parameter line (log),
// each password masked.
void UPDATE_LogStartInfo(int argc, char **argv, const UPDATE_PARAM_S *pstParam);
