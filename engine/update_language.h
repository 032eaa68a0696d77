// Language configuration.
#pragma once

#include <cstdint>

void UPDATE_LoadLanguageCfg(void);
// The same, reading another capability file; "/tmp/cfginfo.txt" as ever.
void UPDATE_LoadLanguageCfgFrom(const char *pszDevcapFile);
// Writes the configuration-information file of the language set (four words)
// and the current id; 0, or -1 when the file cannot be created.
int UPDATE_WriteLanguageCfg(const char *pszPath, const uint32_t *pulLangSet, uint8_t ucCurLang);
