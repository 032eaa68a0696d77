// The applet table of the multi-call program.
#pragma once

#include "update_types.h"

extern const APPLET_S g_astApplets[3];

int APPLET_IsName(const char *pszWord);
int (*APPLET_Find(const char *pszName))(int, char **);
