// Hand-over to the package's updater.
#include "update_handover.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "file_io.h"
#include "shell_cmd.h"
#include "update_cmdline.h"
#include "update_fetch.h"
#include "update_log.h"
#include "update_package.h"
#include "update_progress.h"
#include "update_run_end.h"
#include "update_shared.h"
#include "update_types.h"

#define UPDATE_TMPFS_MAGIC 0x01021994UL
#define UPDATE_RAMFS_MAGIC 0x858458f6UL

int UPDATE_CheckFileFs(const char *pszPath)
{
    struct statfs stFs;
    if (statfs(pszPath, &stFs) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT_NL("update check fs of file %s error %s.", pszPath, pszErr);
        return 0;
    }
    // f_type is a signed word on 32-bit targets: compare its 32 bits.
    const unsigned long ulType = (unsigned long)(uint32_t)stFs.f_type;
    if (ulType == UPDATE_TMPFS_MAGIC || ulType == UPDATE_RAMFS_MAGIC) {
        return 1;
    }
    UPDATE_LOG_OUT_NL("update file %s in fs 0x%lx (neither 0x%lx nor 0x%lx).", pszPath, ulType,
                    UPDATE_TMPFS_MAGIC, UPDATE_RAMFS_MAGIC);
    return 0;
}

int UPDATE_NeedRelocate(const char *pszBinFile)
{
    if (std::strcmp(pszBinFile, UPDATE_BIN_FILE) == 0) {
        return 0;
    }
    return UPDATE_CheckFileFs(pszBinFile) != 1 ? 1 : 0;
}

int UPDATE_GetBinDir(const char *pszBinFile, char *pszDir, uint32_t ulSize)
{
    if (ulSize <= 1) {
        return -1;
    }
    const char *pszName = std::strstr(pszBinFile, UPDATE_BIN_NAME);
    if (pszName == nullptr) {
        UPDATE_LOG_OUT_NL("update invalid bin file %s (no %s).", pszBinFile, UPDATE_BIN_NAME);
        return -1;
    }
    const size_t ulLen = (size_t)(pszName - pszBinFile);
    if (ulLen >= ulSize) {
        UPDATE_LOG_OUT_NL("update invalid bin file %s (unexpected size %u, max %u).", pszBinFile,
                        (unsigned)ulLen, (unsigned)(ulSize - 1));
        return -1;
    }
    if (ulLen == 0) {
        std::strcpy(pszDir, ".");
    } else {
        std::memcpy(pszDir, pszBinFile, ulLen);
        pszDir[ulLen] = '\0';
    }
    return 0;
}

// The package directory for a child that opens "Program.bin" there: refused
// when that is not the package itself (a directory name holding the name).
int UPDATE_GetPackageDir(const char *pszBinFile, char *pszDir, uint32_t ulSize)
{
    if (UPDATE_GetBinDir(pszBinFile, pszDir, ulSize) != 0) {
        return -1;
    }
    const size_t ulDir = std::strcmp(pszDir, ".") == 0 ? 0 : std::strlen(pszDir);
    if (std::strcmp(pszBinFile + ulDir, UPDATE_BIN_NAME) != 0) {
        UPDATE_LOG_OUT_NL("update invalid bin file %s (%s is not its last name).", pszBinFile,
                        UPDATE_BIN_NAME);
        return -1;
    }
    return 0;
}

int UPDATE_ReplaceUpdate(const UPDATE_FILE_STRUCT_S *pstRow, const char *pszBinFile)
{
    char szName[sizeof(pstRow->FileName) + 1];
    std::memcpy(szName, pstRow->FileName, sizeof(pstRow->FileName));
    szName[sizeof(pstRow->FileName)] = '\0';
    UPDATE_LOG("replace update ......");
    UPDATE_LOG("read FileName:%s, FileLength:%d, FileOffset: %d, pszBinFile: %s", szName,
               (int)pstRow->FileLength, (int)pstRow->FileOffset, pszBinFile);
    // An empty file would run as a shell script that succeeds. An old
    // /tmp/busybox may be a symbolic link to this program: the name is
    // removed first so that the extraction never writes through it.
    if (pstRow->FileLength == 0 || (unlink(UPDATE_TMP_BUSYBOX) != 0 && errno != ENOENT) ||
        UPDATE_UnpackFile(pszBinFile, pstRow->FileOffset, pstRow->FileLength,
                          UPDATE_TMP_BUSYBOX) != 0) {
        UPDATE_LOG("unpack update to %s failed.", UPDATE_TMP_BUSYBOX);
        return -1;
    }
    return 0;
}

// Appends as much of the text as the 511-character bound leaves room for.
static void UPDATE_AppendPara(char *pszUpdatePara, const char *pszText)
{
    const size_t ulLen = strnlen(pszUpdatePara, UPDATE_PARA_LEN - 1);
    const size_t ulAdd = std::min(std::strlen(pszText), UPDATE_PARA_LEN - 1 - ulLen);
    std::memcpy(pszUpdatePara + ulLen, pszText, ulAdd);
    pszUpdatePara[ulLen + ulAdd] = '\0';
}

struct UPDATE_TYPE_WORD_S {
    uint32_t ulType;
    const char *pszWord;
};

static const UPDATE_TYPE_WORD_S s_astTypeWords[] = {
    {UPDATE_TYPE_UIMAGE, "uImage "},
    {UPDATE_TYPE_PROGRAM, "program "},
    {UPDATE_TYPE_UBOOT, "uboot "},
    {UPDATE_TYPE_CONFIG, "config "},
    {UPDATE_TYPE_ACTIVEX, "activex "},
    {UPDATE_TYPE_SLAVE_UBOOT, "slaveuboot "},
    {UPDATE_TYPE_SLAVE_KERNEL, "slavekernel "},
    {UPDATE_TYPE_SLAVE_PROGRAM, "slaveprogram "},
    {UPDATE_TYPE_ALL, "all "},
};

void UPDATE_AppendTypeName(uint32_t ulType, int bStrict, char *pszUpdatePara)
{
    for (const UPDATE_TYPE_WORD_S &stRow : s_astTypeWords) {
        if (stRow.ulType == ulType) {
            UPDATE_AppendPara(pszUpdatePara, stRow.pszWord);
            return;
        }
    }
    if (!bStrict) {
        UPDATE_AppendPara(pszUpdatePara, "all ");
    }
}

void UPDATE_AppendOptions(uint16_t usForceFlag, uint16_t usReboot, char *pszUpdatePara)
{
    if (usForceFlag == 1) {
        UPDATE_AppendPara(pszUpdatePara, " -f");
    }
    UPDATE_AppendPara(pszUpdatePara, usReboot == 1 ? " -r" : " -w");
}

void UPDATE_BuildRelocatePara(const UPDATE_PARAM_S *pstParam, const char *pszUnknown,
                              char *pszUpdatePara)
{
    UPDATE_AppendTypeName(pstParam->usUpdateType & ~(uint32_t)UPDATE_TYPE_UPDATE, 1, pszUpdatePara);
    if (pstParam->usForceFlag == 1) {
        UPDATE_AppendPara(pszUpdatePara, "-f ");
    }
    if (pstParam->usReboot == 0) {
        UPDATE_AppendPara(pszUpdatePara, "-w ");
    }
    // A check-only request stays one: the package's updater must not write.
    if (pstParam->usCheck == 1) {
        UPDATE_AppendPara(pszUpdatePara, "-check ");
    }
    UPDATE_AppendPara(pszUpdatePara, pszUnknown);
}

// Appends the value as one quoted shell word; false when it cannot be quoted.
static bool UPDATE_AppendWord(std::string &strCmd, const char *pszValue)
{
    std::vector<char> vecWord(4 * std::strlen(pszValue) + 3);
    if (FUNC_QuoteWord(pszValue, vecWord.data(), vecWord.size()) != 0) {
        return false;
    }
    strCmd += ' ';
    strCmd += vecWord.data();
    return true;
}

int UPDATE_FormatLaunchCmd(const char *pszDir, const char *pszUpdatePara, char *pszCmd,
                           size_t ulSize)
{
    // chmod, then the updater with the directory and each word of the
    // parameter text as one shell word each; a line that does not fit is
    // refused, never run cut.
    std::string strCmd = "chmod +x " UPDATE_TMP_BUSYBOX "; " UPDATE_TMP_BUSYBOX " update -local";
    if (!UPDATE_AppendWord(strCmd, pszDir)) {
        return -1;
    }
    const std::string strPara(pszUpdatePara, strnlen(pszUpdatePara, UPDATE_PARA_LEN - 1));
    size_t ulPos = 0;
    // Split at blanks only: a tab belongs to its word.
    while ((ulPos = strPara.find_first_not_of(' ', ulPos)) != std::string::npos) {
        const size_t ulEnd = std::min(strPara.find_first_of(' ', ulPos), strPara.size());
        if (!UPDATE_AppendWord(strCmd, strPara.substr(ulPos, ulEnd - ulPos).c_str())) {
            return -1;
        }
        ulPos = ulEnd;
    }
    return FUNC_FormatCmd(pszCmd, ulSize, "%s -loop", strCmd.c_str());
}

int UPDATE_LaunchUpdate(const char *pszDir, const char *pszUpdatePara)
{
    char szCmd[UPDATE_LAUNCH_CMD_LEN];
    if (UPDATE_FormatLaunchCmd(pszDir, pszUpdatePara, szCmd, sizeof(szCmd)) != 0) {
        return -1;
    }
    UPDATE_LOG("%s", szCmd);
    UPDATE_LOG_OUT_NL("Launch update cmd (%s)", szCmd);
    const int iRet = FUNC_System(szCmd);
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("Launch update cmd (%s) failed", szCmd);
    }
    return iRet;
}

// The CRC sum of a head string: its field 3.
static uint32_t UPDATE_HeadCrcSum(const char *pszHead)
{
    const char *pszEnd = pszHead + strnlen(pszHead, UPDATE_HEAD_STR_LEN);
    const char *pszField = pszHead;
    for (int iField = 0; iField < 3; ++iField) {
        pszField = std::find(pszField, pszEnd, '$');
        if (pszField == pszEnd) {
            return 0;
        }
        ++pszField;
    }
    const size_t ulLen = (size_t)(std::find(pszField, pszEnd, '$') - pszField);
    return UPDATE_CrcSumOfField(std::string(pszField, ulLen));
}

// 1 when the running executable is "/tmp/busybox": the package's updater,
// started by a hand-over.
static int UPDATE_RunsAsHandedOver(void)
{
    char szSelf[64] = {0};
    const ssize_t iLen = readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1);
    return iLen > 0 && std::strcmp(szSelf, UPDATE_TMP_BUSYBOX) == 0 ? 1 : 0;
}

int RelocateUpdate(UPDATE_PARAM_S *pstParam, const char *pszUnknown)
{
    if (pstParam->usTransType > UPDATE_TRANS_URL) {
        UPDATE_Usage();
        return -1;
    }
    // The package's updater that does not know the words either would hand
    // them over to itself again, without end.
    if (UPDATE_RunsAsHandedOver() == 1) {
        UPDATE_LOG_OUT_NL("%s runs as the package's updater: words not handed over again.",
                        UPDATE_TMP_BUSYBOX);
        UPDATE_LOG_OUT_NL("RelocateUpdate failed.");
        UPDATE_SetFailed(0);
        return -1;
    }
    int iRet = UPDATE_CheckParam(pstParam);
    if (iRet != 0) {
        UPDATE_LogClose();
        return iRet;
    }
    char szRemoteName[UPDATE_BIN_NAME_LEN] = {0};
    char szBinFile[UPDATE_BIN_NAME_LEN] = {0};
    if (UPDATE_GetBinFileName(pstParam, szRemoteName, szBinFile) != 0) {
        UPDATE_LOG_OUT_NL("Get File failed.");
        UPDATE_SetFailed(-1);
        return -1;
    }
    // The fetch tools append their errors to the log file, which this road
    // does not keep: a log file that only their redirection created, empty,
    // goes again.
    struct stat stLog;
    const bool bLogBefore = stat(UPDATE_LOG_PATH, &stLog) == 0;
    iRet = UPDATE_GetRemoteFile(pstParam->usTransType, pstParam->szRemote, pstParam->szUser,
                                pstParam->szPassword, szRemoteName, pstParam->szUrl);
    if (!bLogBefore && stat(UPDATE_LOG_PATH, &stLog) == 0 && stLog.st_size == 0) {
        unlink(UPDATE_LOG_PATH);
    }
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("Get File failed.");
        UPDATE_SetFailed(iRet);
        return iRet;
    }
    std::unique_ptr<UPDATE_FILE_TABLE_S, void (*)(UPDATE_FILE_TABLE_S *)> pstTable(
        UPDATE_GetFileStruct(szBinFile), UPDATE_FreeFileStruct);
    if (!pstTable) {
        UPDATE_LOG_OUT_NL("update failed! please try again!");
        UPDATE_SetFailed(-1);
        return -1;
    }
    const UPDATE_FILE_STRUCT_S stUpdater = UPDATE_GetFileRow(
        pstTable.get(), g_pstBoardInfo->astDev[BOARD_SLOT_PROGRAM].ulFileIndex + 4);
    if (stUpdater.FileLength == 0) {
        UPDATE_LOG_OUT_NL("RelocateUpdate failed.");
        UPDATE_SetFailed(0);
        return -1;
    }

    // The package's updater runs only from a package verified here, forced or not.
    char szHead[UPDATE_HEAD_STR_LEN + 1] = {0};
    bool bCrcOk = false;
    {
        UPDATE_FD_GUARD_S stFd{open(szBinFile, O_RDONLY | O_CLOEXEC)};
        if (stFd.iFd >= 0 && UPDATE_ReadFull(stFd.iFd, szHead, UPDATE_HEAD_STR_LEN) >= 0) {
            bCrcOk = UPDATE_CheckFileCrc(UPDATE_HeadCrcSum(szHead), szBinFile) == 0;
        }
    }
    if (!bCrcOk) {
        UPDATE_LOG_OUT_NL("update check crc failed.");
        UPDATE_RemoveTmpFiles();
        UPDATE_SetFailed(-4);
        return -4;
    }
    iRet = UPDATE_ReplaceUpdate(&stUpdater, szBinFile);
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("RelocateUpdate failed.");
        UPDATE_SetFailed(iRet);
        return iRet;
    }
    char szDir[UPDATE_BIN_NAME_LEN] = {0};
    if (UPDATE_GetPackageDir(szBinFile, szDir, sizeof(szDir)) != 0) {
        return -1;
    }
    char szUpdatePara[UPDATE_PARA_LEN] = {0};
    UPDATE_BuildRelocatePara(pstParam, pszUnknown, szUpdatePara);
    return UPDATE_LaunchUpdate(szDir, szUpdatePara);
}

int UPDATE_CreateHardLink(HARD_LINK_INFO_S *pstLink)
{
    // link() never replaces an existing name.
    if (link(pstLink->szTarget, pstLink->szLink) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT_NL("failed to create hard link %s for %s, error %s", pstLink->szLink,
                          pstLink->szTarget, pszErr);
        return -1;
    }
    UPDATE_LOG("create hard link %s success", pstLink->szLink);
    return 0;
}
