// Unit update: driver, command line, fetch, package, passes, progress,
// customization, and the shell-command helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "update_types.h"

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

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
// Opens a file created afresh for writing (iFlags: O_WRONLY or O_RDWR): what
// stood under the name, a link included, is removed first, and the open never
// follows a link. The descriptor, or -1 with errno set.
int FUNC_OpenAfresh(const char *pszPath, int iFlags, mode_t iMode);
// Closes a descriptor (when one was opened) as it goes out of scope.
struct UPDATE_FD_GUARD_S {
    int iFd;
    explicit UPDATE_FD_GUARD_S(int iNewFd) : iFd(iNewFd) {}
    UPDATE_FD_GUARD_S(const UPDATE_FD_GUARD_S &) = delete;
    UPDATE_FD_GUARD_S &operator=(const UPDATE_FD_GUARD_S &) = delete;
    ~UPDATE_FD_GUARD_S()
    {
        if (iFd >= 0) {
            close(iFd);
        }
    }
};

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
// Seconds the run end waits for the worker to return: after a success it
// still records the update and removes the package; after a failure it
// returns right after storing the code.
#define UPDATE_WORKER_WAIT_DONE 120
#define UPDATE_WORKER_WAIT_FAILED 5
// Steps of the run end after the watch result (or a successful single-image
// write, result 0): failure message, NOR unlock, success report, reboot
// decision and reboot. Returns the run's result.
int UPDATE_EndRun(UPDATE_PARAM_S *pstParam, int iResult);
void UPDATE_Reboot(void);
void UPDATE_RemoveTmpFiles(void);
void UPDATE_RemovePackage(void);

// ==== Worker road ====
// 1 once the main application has been stopped in this process.
extern int g_iCoreKilled;
void UPDATE_KillCore(void);
void *UPDATE_LoadUpdate(void *pvParam);
// The worker's state: idle until it starts, running, ended once it returns
// (on every way out). It is detached; the run end waits for it through this.
#define UPDATE_WORKER_IDLE 0
#define UPDATE_WORKER_RUNNING 1
#define UPDATE_WORKER_ENDED 2
int UPDATE_GetWorkerState(void);
void UPDATE_SetWorkerState(int iState);
// 0 once the worker has ended, -1 when it has not within the given seconds.
int UPDATE_WaitWorkerEnd(uint32_t ulSeconds);
// Steps that the run end must not cut short: a write command with its
// retries, the boot environment's rewrite, the wait for a handed-over
// updater. While one runs, the watch loop counts no stalled poll.
// UPDATE_BeginStep gives 0 and marks the step running, or -1 once the run
// end has decided (the step must not start); UPDATE_EndStep ends it.
int UPDATE_BeginStep(void);
void UPDATE_EndStep(void);
// 1 while a step runs, else 0.
int UPDATE_StepRunning(void);
// The run end has decided: no step starts from now on; returns once the
// running one, if any, has ended.
void UPDATE_EndSteps(void);
// 1 once UPDATE_EndSteps was called, else 0.
int UPDATE_RunEnded(void);
// Runs a step for its scope; iRet is UPDATE_BeginStep's result.
struct UPDATE_STEP_GUARD_S {
    int iRet;
    UPDATE_STEP_GUARD_S() : iRet(UPDATE_BeginStep()) {}
    ~UPDATE_STEP_GUARD_S()
    {
        if (iRet == 0) {
            UPDATE_EndStep();
        }
    }
    UPDATE_STEP_GUARD_S(const UPDATE_STEP_GUARD_S &) = delete;
    UPDATE_STEP_GUARD_S &operator=(const UPDATE_STEP_GUARD_S &) = delete;
};

// ==== Boot-loader confirmation prompt ====
extern char g_szConfirmAnswer[512];
// 0 when the answer is "yes" or "y", else -1.
int UPDATE_ConfirmUboot(void);
int UPDATE_ReadAnswer(char *pszAnswer);

// ==== Single-image debug road ====
// Bound of the image's source name, local file name and fetch command.
#define UPDATE_IMAGE_NAME_LEN 512
int UPDATE_UpdateImage(UPDATE_PARAM_S *pstParam);
// The tftp or ftpget command of the image (protocol, address and user from the
// record, the password given apart so that a mask can stand in its place),
// each value one quoted shell word; -1 with a message when it does not fit.
int UPDATE_FormatImageCmd(const UPDATE_PARAM_S *pstParam, const char *pszPassword,
                          const char *pszSource, const char *pszLocal, char *pszCmd, size_t ulSize);
// Size in bytes, or -1 when the file's status cannot be read.
int32_t FUNC_GetFileSize(const char *pszPath);

// ==== Progress record and watch loop ====
#define UPDATE_RATE_FILE "/tmp/update_rate.log"
#define UPDATE_PROGRESS_FAILED 101
// Polls without a new maximum after which the watch loop gives up:
// UPDATE_WATCH_STALL_MAX; only a test build of the program sets another
// value before UPDATE_Main.
#define UPDATE_WATCH_STALL_MAX 600
extern uint32_t g_ulWatchStallMax;
extern UPDATE_PROGRESS_S g_stUpdateProgress;
// Guards g_stUpdateProgress and the running fields of g_stDownloadStat;
// statically initialised, usable from program start.
extern pthread_mutex_t g_stProgressMutex;
int UPDATE_InitProgressMutex(void);
int UPDATE_StartThread(void *(*pfnEntry)(void *), void *pvArg);
int UPDATE_WatchProgress(void);
void UPDATE_SetProgress(uint32_t ulProgress);
void UPDATE_SetFailed(int32_t lError);
void UPDATE_SetProgressState(int32_t lError, uint32_t ulProgress, uint32_t ulDone);
void UPDATE_MixDownloadRate(uint32_t *pulProgress);
void UPDATE_GetDownloadStat(uint32_t *pulRate, uint32_t *pulStat);

// ==== Package fetch ====
#define UPDATE_BIN_FILE "/tmp/Program.bin"
#define UPDATE_BIN_NAME "Program.bin"
// Size of the remote-name, local-path and fetch-command buffers.
#define UPDATE_BIN_NAME_LEN 512
#define UPDATE_GET_CMD_LEN 512
void UPDATE_GetBinFileName(const UPDATE_PARAM_S *pstParam, char *pszRemoteName, char *pszLocalFile);
int UPDATE_BuildGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                       const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                       char *pszCmd);
int UPDATE_GetRemoteFile(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                         const char *pszPassword, const char *pszRemoteName, const char *pszUrl);
int UPDATE_GetBinHead(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                      const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                      char *pszHead, char *pszCompatList);

// ==== URL download and download state ====
#define UPDATE_DOWNLOAD_STAT_FILE "/tmp/download_stat.log"
// Smallest content length that counts as a package.
#define UPDATE_DOWNLOAD_MIN_LEN 10240
extern DOWNLOAD_STAT_S g_stDownloadStat;
int UPDATE_UrlDownload(const char *pszUrl);
int UPDATE_InitDownloadStat(DOWNLOAD_STAT_S *pstStat);
int UPDATE_WriteDownloadStat(void);
int UPDATE_HttpDownload(DOWNLOAD_STAT_S *pstStat);
size_t UPDATE_CurlWriteData(void *pvData, size_t ulSize, size_t ulCount, void *pvStream);
int UPDATE_CurlProgress(void *pvUser, double dDlTotal, double dDlNow, double dUlTotal,
                        double dUlNow);

// ==== Package format and sub-image table ====
// Rows of the sub-image table kept in memory at the most; the board records
// and the rows found from them lie far below.
#define UPDATE_FILE_ROWS_MAX 1024U
// The sub-image table (rows and count), or nullptr; free it with
// UPDATE_FreeFileStruct.
UPDATE_FILE_TABLE_S *UPDATE_GetFileStruct(const char *pszBinFile);
void UPDATE_FreeFileStruct(UPDATE_FILE_TABLE_S *pstTable);
// Row ulIndex, or an all-zero row (absent sub-image) at or beyond the count.
UPDATE_FILE_STRUCT_S UPDATE_GetFileRow(const UPDATE_FILE_TABLE_S *pstTable, uint32_t ulIndex);
int UPDATE_UnpackFile(const char *pszBinFile, uint32_t ulOffset, uint32_t ulLength,
                      const char *pszUnpackFileName);
int UPDATE_CheckFileCrc(uint32_t ulCrcSum, const char *pszBinFile);

// ==== Hand-over to the package's updater ====
#define UPDATE_TMP_BUSYBOX "/tmp/busybox"
// 1 when the path lies on tmpfs or ramfs, else 0.
int UPDATE_CheckFileFs(const char *pszPath);
// 1 when the package must be copied to "/tmp/Program.bin" first, else 0.
int UPDATE_NeedRelocate(const char *pszBinFile);
int UPDATE_GetBinDir(const char *pszBinFile, char *pszDir, uint32_t ulSize);
int UPDATE_ReplaceUpdate(const UPDATE_FILE_STRUCT_S *pstRow, const char *pszBinFile);
void UPDATE_AppendTypeName(uint32_t ulType, int bStrict, char *pszUpdatePara);
void UPDATE_AppendOptions(uint16_t usForceFlag, uint16_t usReboot, char *pszUpdatePara);
void UPDATE_BuildRelocatePara(const UPDATE_PARAM_S *pstParam, const char *pszUnknown,
                              char *pszUpdatePara);
int UPDATE_LaunchUpdate(const char *pszDir, const char *pszUpdatePara);
// The launch command into a buffer of ulSize bytes: 0, or -1 with a message
// when a word cannot be quoted or the line does not fit.
int UPDATE_FormatLaunchCmd(const char *pszDir, const char *pszUpdatePara, char *pszCmd,
                           size_t ulSize);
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
int UPDATE_UpdateItem(UPDATE_ITEM_S *pstItem, HARD_LINK_INFO_S *pstLink);

// ==== Slave-chip parts ====
int UPDATE_UpdateSlave(UPDATE_ITEM_S *pstItem);

// ==== Customization data ====
int UPDATE_LoadCustom(const char *pszFile);
int UPDATE_LoadManuInfo(const char *pszFile);
int UPDATE_AdaptManuInfo(const char *pszSrc, const char *pszDst);
int UPDATE_LoadCfgInfo(const char *pszFile);
int UPDATE_LoadLogoFile(const char *pszName);
int UPDATE_LoadResFile(const char *pszName);

// ==== Language configuration ====
void UPDATE_LoadLanguageCfg(void);
// The same, reading another capability file; "/tmp/cfginfo.txt" as ever.
void UPDATE_LoadLanguageCfgFrom(const char *pszDevcapFile);
// Writes the configuration-information file of the language set (four words)
// and the current id; 0, or -1 when the file cannot be created.
int UPDATE_WriteLanguageCfg(const char *pszPath, const uint32_t *pulLangSet, uint8_t ucCurLang);
