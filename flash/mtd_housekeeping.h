// NOR unlock and MTD housekeeping.
#pragma once

void UPDATE_UnlockNorFlash(void);
void UPDATE_UnlockNorChip(const char *pszChip);
int FUNC_CountMtd(void);
int FUNC_CountMtdIn(const char *pszProcMtd);
void UPDATE_KillJffs2Gc(void);
void UPDATE_KillJffs2GcWith(const char *pszProcMtd, const char *pszKillall);
