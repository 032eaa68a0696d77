// Customization data.
#pragma once

// Unpacks the archive's members under "oem/" into "/tmp/oem" after its
// checks, then loads each member: 0, or non-zero when the archive is
// refused or cannot be unpacked (a member that fails to load is only
// reported).
int UPDATE_LoadCustom(const char *pszFile);
// The manufacturing information through "loadtools": 0 also when the file
// is absent.
int UPDATE_LoadManuInfo(const char *pszFile);
// Copies the manufacturing lines with the recorder's own identity lines in
// place: 0, or -1.
int UPDATE_AdaptManuInfo(const char *pszSrc, const char *pszDst);
// The configuration information through "loadtools": 0 also when absent.
int UPDATE_LoadCfgInfo(const char *pszFile);
// The boot logo and the resource archive of "/tmp/oem" through
// "flash_tool w": 0 also when the member is absent.
int UPDATE_LoadLogoFile(const char *pszName);
int UPDATE_LoadResFile(const char *pszName);
