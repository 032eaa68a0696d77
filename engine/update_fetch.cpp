// Package fetch.
#include "update_fetch.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "file_io.h"
#include "shell_cmd.h"
#include "update_download.h"
#include "update_log.h"
#include "update_package.h"
#include "update_types.h"

// The tools' error output is appended to the log file.
static const char *const s_pszFetchLog = UPDATE_LOG_PATH;

int UPDATE_GetBinFileName(const UPDATE_PARAM_S *pstParam, char *pszRemoteName, char *pszLocalFile)
{
    const bool bRemote =
        pstParam->usTransType == UPDATE_TRANS_TFTP || pstParam->usTransType == UPDATE_TRANS_FTP;
    if (pstParam->usTransType == UPDATE_TRANS_URL) {
        // The download always lands in /tmp/Program.bin, with or without a path.
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
    } else if (pstParam->usPathGiven != 0) {
        // A cut name would name another file: refused before anything is fetched.
        const size_t ulLen = strnlen(pstParam->szLocalPath, sizeof(pstParam->szLocalPath)) + 1 +
                             std::strlen(UPDATE_BIN_NAME);
        if (ulLen >= UPDATE_BIN_NAME_LEN) {
            UPDATE_LOG_OUT("package name of %u characters too long (room for %u)\n",
                           (unsigned)ulLen, (unsigned)(UPDATE_BIN_NAME_LEN - 1));
            UPDATE_LOG_OUT("load bin file failed! please try again!\n");
            return -1;
        }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%.*s/%s",
                      (int)sizeof(pstParam->szLocalPath), pstParam->szLocalPath, UPDATE_BIN_NAME);
#pragma GCC diagnostic pop
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s",
                      bRemote ? UPDATE_BIN_FILE : pszRemoteName);
    } else {
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_NAME);
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
    }
    return 0;
}

// The tftp or ftpget command line into a buffer of ulSize bytes; -1 (and a
// message) when a value or the line does not fit.
static int UPDATE_FormatGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                               const char *pszPassword, const char *pszRemoteName, char *pszCmd,
                               size_t ulSize)
{
    // Each value is one quoted shell word; a quoted word is at most four
    // times its text plus the quotes, and the command refuses what is too long.
    char szName[4 * UPDATE_BIN_NAME_LEN + 3];
    char szAddr[4 * sizeof(UPDATE_PARAM_S::szRemote) + 3];
    if (FUNC_QuoteWord(pszRemoteName, szName, sizeof(szName)) != 0 ||
        FUNC_QuoteWord(pszRemote, szAddr, sizeof(szAddr)) != 0) {
        return -1;
    }
    if (usTransType == UPDATE_TRANS_TFTP) {
        return FUNC_FormatCmd(pszCmd, ulSize, "mkdir -p /tmp; tftp -g -r %s -l %s %s -b 8192 2>>%s",
                              szName, UPDATE_BIN_FILE, szAddr, s_pszFetchLog);
    }
    char szUser[4 * sizeof(UPDATE_PARAM_S::szUser) + 3];
    char szPassword[4 * sizeof(UPDATE_PARAM_S::szPassword) + 3];
    if (FUNC_QuoteWord(pszUser, szUser, sizeof(szUser)) != 0 ||
        FUNC_QuoteWord(pszPassword, szPassword, sizeof(szPassword)) != 0) {
        return -1;
    }
    return FUNC_FormatCmd(pszCmd, ulSize, "mkdir -p /tmp; ftpget -u %s -p %s %s %s %s 2>>%s",
                          szUser, szPassword, szAddr, UPDATE_BIN_FILE, szName, s_pszFetchLog);
}

int UPDATE_BuildGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                       const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                       char *pszCmd)
{
    if (usTransType == UPDATE_TRANS_TFTP || usTransType == UPDATE_TRANS_FTP) {
        return UPDATE_FormatGetCmd(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                   pszCmd, UPDATE_GET_CMD_LEN);
    }
    if (usTransType == UPDATE_TRANS_URL) {
        int iRet = UPDATE_UrlDownload(pszUrl);
        if (iRet != 0) {
            UPDATE_LOG_OUT("download version failed.\n");
        }
        return iRet;
    }
    return 0;
}

int UPDATE_GetRemoteFile(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                         const char *pszPassword, const char *pszRemoteName, const char *pszUrl)
{
    char szCmd[UPDATE_GET_CMD_LEN + 1] = {0};
    int iRet = UPDATE_BuildGetCmd(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                  pszUrl, szCmd);
    if (iRet != 0) {
        UPDATE_LOG_OUT("Get remote bin file failed.\n");
        return iRet;
    }
    if (usTransType != UPDATE_TRANS_TFTP && usTransType != UPDATE_TRANS_FTP) {
        return 0;
    }

    UPDATE_LOG_OUT("loading Program.bin....\n");
    // The logged command carries the mask where the password stands (in a
    // buffer with room for a mask longer than the password).
    char szShown[2 * UPDATE_GET_CMD_LEN] = {0};
    UPDATE_FormatGetCmd(usTransType, pszRemote, pszUser, UPDATE_PASSWORD_MASK, pszRemoteName,
                        szShown, sizeof(szShown));
    UPDATE_LOG("loading cmd: %s\n", szShown);

    for (int iTry = 0; iTry < 3; ++iTry) {
        // The tool writes the package where the name leads: whatever stands
        // there, a planted link included, goes first.
        if (FUNC_FreeName(UPDATE_BIN_FILE) != 0) {
            break;
        }
        if (FUNC_System(szCmd) == 0) {
            UPDATE_LOG_OUT("done!\n");
            return 0;
        }
        sleep(1);
    }
    // A partial file must not be taken for a package by a later run.
    unlink(UPDATE_BIN_FILE);
    UPDATE_LOG_OUT("load bin file failed! please try again!\n");
    return -1;
}

int UPDATE_GetBinHead(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                      const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                      char *pszHead, char *pszCompatList)
{
    int iRet = UPDATE_GetRemoteFile(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                    pszUrl);
    if (iRet != 0) {
        UPDATE_LOG_OUT("Get remote bin file failed.\n");
        return iRet;
    }
    const char *pszFile = (usTransType == UPDATE_TRANS_TFTP || usTransType == UPDATE_TRANS_FTP)
                              ? UPDATE_BIN_FILE
                              : pszRemoteName;
    UPDATE_LOG("open file:%s\n", pszFile);
    int iFd = open(pszFile, O_RDONLY | O_CLOEXEC);
    if (iFd < 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("Get version failed (error %s)\n", pszErr);
        return -1;
    }
    if (UPDATE_ReadFull(iFd, pszHead, UPDATE_HEAD_STR_LEN) < 0 ||
        UPDATE_ReadFull(iFd, pszCompatList, UPDATE_COMPAT_LIST_LEN) < 0) {
        UPDATE_LOG_OUT("Read version file failed!\n");
        close(iFd);
        return -1;
    }
    UPDATE_LOG("read head:%.*s, compatlist: %.*s\n", UPDATE_HEAD_STR_LEN, pszHead,
               UPDATE_COMPAT_LIST_LEN, pszCompatList);
    close(iFd);
    return 0;
}
