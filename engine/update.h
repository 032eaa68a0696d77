// Unit update: driver, command line, fetch, package, passes, progress,
// customization, and the shell-command helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "update_types.h"

// ==== Shared state ====
extern BOARD_INFO_S *g_pstBoardInfo;

// Reports an operation that this build lacks; returns -1.
int UPDATE_NotBuilt(const char *pszWhat);

// ==== Log line and shell-command helpers ====
int FUNC_System(const char *pszCmd);
int FUNC_ExecWait(char *const apszArgv[]);
// Writes the value as one shell word ('...' quoting) into the buffer; -1 and a
// message when it does not fit (the buffer then holds an empty text).
int FUNC_QuoteWord(const char *pszValue, char *pszOut, size_t ulSize);
// snprintf for command lines: -1 and a message when the line does not fit, so
// that a cut command is never run.
int FUNC_FormatCmd(char *pszBuf, size_t ulSize, const char *pszFmt, ...)
    __attribute__((format(printf, 3, 4)));

// ==== Update driver ====
int UPDATE_Main(int argc, char **argv);
int FUNC_CountPid(const char *pszName);
void UPDATE_LogStartInfo(int argc, char **argv, const UPDATE_PARAM_S *pstParam);

// ==== Command line and option record ====
extern const char *const g_apszUpdateFileNames[12];
int UPDATE_ParseParam(int argc, char **argv, UPDATE_PARAM_S *pstParam, char *pszUnknown);
void UPDATE_Usage(void);
int UPDATE_CheckParam(const UPDATE_PARAM_S *pstParam);
int UPDATE_CheckIpAddr(const char *pszAddr);

// ==== Run end and reboot ====
void UPDATE_Reboot(void);
void UPDATE_RemoveTmpFiles(void);
void UPDATE_RemovePackage(void);

// ==== Worker road ====
void *UPDATE_LoadUpdate(void *pvParam);

// ==== Boot-loader confirmation prompt ====

// ==== Single-image debug road ====
int UPDATE_UpdateImage(UPDATE_PARAM_S *pstParam);

// ==== Progress record and watch loop ====
extern UPDATE_PROGRESS_S g_stUpdateProgress;
int UPDATE_InitProgressMutex(void);
int UPDATE_StartThread(void *(*pfnEntry)(void *), void *pvArg);
int UPDATE_WatchProgress(void);

// ==== Package fetch ====

// ==== URL download and download state ====
extern DOWNLOAD_STAT_S g_stDownloadStat;

// ==== Package format and sub-image table ====

// ==== Hand-over to the package's updater ====
int RelocateUpdate(UPDATE_PARAM_S *pstParam, const char *pszUnknown);

// ==== Version file and device probes ====
void UPDATE_ShowVersion(int iMode);

// ==== Compatibility and version check ====

// ==== Component pass ====

// ==== Slave-chip parts ====

// ==== Customization data ====

// ==== Language configuration ====
