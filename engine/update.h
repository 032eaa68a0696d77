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
// Where the probes and the version-file reader look. The operations below use
// g_stProbeSrc, the device's own files; the ...From forms take another source.
struct UPDATE_PROBE_SRC_S {
    const char *pszVersionFile;     // "/program/.version"
    const char *pszVersionFallback; // "/.version", when the first does not exist
    const char *pszBoardTypeCmd;    // "cat /proc/board_type"
    const char *pszUbootRevCmd;     // "cat /proc/uboot_rev"
    const char *pszCmdlineCmd;      // "cat /proc/cmdline"
    const char *pszMounts;          // "/proc/mounts"
};
extern const UPDATE_PROBE_SRC_S g_stProbeSrc;

// Version texts of at least 128 bytes, date 11 bytes, time 9 bytes. 0 when the
// file was read, -1 (versions "Unknown", date and time untouched) when not.
int UPDATE_ReadVersionFile(char *pszPub, char *pszNew, char *pszInner, char *pszDate,
                           char *pszTime);
int UPDATE_ReadVersionFileFrom(const UPDATE_PROBE_SRC_S *pstSrc, char *pszPub, char *pszNew,
                               char *pszInner, char *pszDate, char *pszTime);
// Appends ".yymmdd" of the build date to the version (128-byte buffer);
// pszSuffix is a 10-byte buffer.
void UPDATE_AppendBuildDate(const char *pszDate, char *pszSuffix, char *pszVersion);
// 128-byte buffers: 0 with the text, or -1 with "Unknown".
int UPDATE_GetBoardType(char *pszOut);
int UPDATE_GetUbootRev(char *pszOut);
// First output line of a shell command, without its line end, into a 128-byte
// buffer: 0, or -1 with "Unknown" when the command gives no output.
int UPDATE_ReadCmdLine(const char *pszCmd, char *pszOut);
// 0 when the kernel command line names the file system, else -1.
int UPDATE_IsYaffs2Fs(void);
int UPDATE_IsJffs2Fs(void);
int UPDATE_IsSquashFs(void);
// 0 when the output of pszCmd (up to a page) holds pszWord, else -1.
int UPDATE_CmdlineHasWord(const char *pszCmd, const char *pszWord);
// 0 when "/var/runtime" is mounted from "ubi1_0", else -1.
int UPDATE_IsUbiRuntime(void);
int UPDATE_IsUbiRuntimeFrom(const char *pszMounts);
// Mode 0: inner version only; 20: everything.
void UPDATE_ShowVersion(uint32_t ulMode);
void UPDATE_ShowVersionFrom(const UPDATE_PROBE_SRC_S *pstSrc, uint32_t ulMode);

// ==== Compatibility and version check ====
#define UPDATE_VERSION_BUF_LEN 129
extern char g_szLocalInnerVersion[UPDATE_VERSION_BUF_LEN];
extern char g_szImagePubVersion[UPDATE_VERSION_BUF_LEN];

// Head text (256 bytes) and compatible-board list (1792 bytes) are split in
// place. 0: may be written; -2: version file unreadable or package not newer
// (unless forced); -3: board not compatible.
int UPDATE_CheckUpdateValid(uint16_t usForceFlag, char *pszHead, char *pszCompatList,
                            uint32_t *puCrcNum);
int UPDATE_CheckUpdateValidFrom(const UPDATE_PROBE_SRC_S *pstSrc, uint16_t usForceFlag,
                                char *pszHead, char *pszCompatList, uint32_t *puCrcNum);
// 0 when the board type is one of the list's first 64 entries (19 characters
// compared), else -1.
int UPDATE_CheckBoardType(char *pszCompatList, const char *pszBoardType);

// ==== Component pass ====

// ==== Slave-chip parts ====

// ==== Customization data ====

// ==== Language configuration ====
