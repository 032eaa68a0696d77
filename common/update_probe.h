// Version file and device probes.
#pragma once

#include <cstdint>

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
