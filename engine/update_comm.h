// Re-execution from a copy, success report, device-capability languages.
#pragma once

#include "update_types.h"

// ==== Re-execution from the copy ====
int UPDATE_ReexecFromTmp(char **argv);

// ==== Success report ====
void UPDATE_ReportSuccess(const UPDATE_PARAM_S *pstParam);

// ==== Device-capability languages ====
#define LANG_TABLE_ROWS 128
extern const LANG_INFO_S g_astLangTable[LANG_TABLE_ROWS];
#define UPDATE_DEVCAP_FILE "/var/devcap/devcap.xml"
// 0 with the set (four words) and the current id filled, -1 with both untouched.
int UPDATE_GetDevcapLanguage(uint32_t *pulLangSet, uint8_t *pucCurLang);
// The same, reading another capability file.
int UPDATE_GetDevcapLanguageFrom(const char *pszPath, uint32_t *pulLangSet, uint8_t *pucCurLang);
void XML_ParseU32List(char *pszText, uint32_t ulCount, uint32_t *pulWords);
int IsAllZero(const uint32_t *pulWords, uint32_t ulCount);
int LANG_IsSupported(const uint32_t *pulLangSet, uint8_t ucId);
// The language code, or nullptr when no row carries the id.
const char *LANG_GetName(uint8_t ucId);
