// Customization data.
#pragma once

int UPDATE_LoadCustom(const char *pszFile);
int UPDATE_LoadManuInfo(const char *pszFile);
int UPDATE_AdaptManuInfo(const char *pszSrc, const char *pszDst);
int UPDATE_LoadCfgInfo(const char *pszFile);
int UPDATE_LoadLogoFile(const char *pszName);
int UPDATE_LoadResFile(const char *pszName);
