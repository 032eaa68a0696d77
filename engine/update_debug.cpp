// Single-image debug road.
#include "update_debug.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "shell_cmd.h"
#include "update_flash.h"
#include "update_log.h"
#include "update_progress.h"
#include "update_shared.h"
#include "update_types.h"
#include "update_worker.h"

// Image file of each component, in the order in which the requested bits are tried.
struct UPDATE_DEBUG_IMAGE_S {
    uint32_t ulBit;
    uint32_t ulSlot;
    const char *pszName;
    const char *pszLocal;
};

static const UPDATE_DEBUG_IMAGE_S s_astDebugImages[] = {
    {UPDATE_TYPE_UIMAGE, BOARD_SLOT_KERNEL, "uImage", "/tmp/uImage"},
    {UPDATE_TYPE_PROGRAM, BOARD_SLOT_PROGRAM, "program.img", "/tmp/program.img"},
    {UPDATE_TYPE_ACTIVEX, BOARD_SLOT_ACTIVEX, "activex.img", "/tmp/activex.img"},
    {UPDATE_TYPE_UBOOT, BOARD_SLOT_UBOOT, "u-boot.bin", "/tmp/u-boot.bin"},
    {UPDATE_TYPE_SLAVE_UBOOT, BOARD_SLOT_SLAVE_UBOOT, "u-boot_slave.bin", "/tmp/u-boot_slave.bin"},
    {UPDATE_TYPE_SLAVE_KERNEL, BOARD_SLOT_SLAVE_KERNEL, "uImage_slave", "/tmp/uImage_slave"},
    {UPDATE_TYPE_SLAVE_PROGRAM, BOARD_SLOT_SLAVE_PROGRAM, "program_slave.img",
     "/tmp/program_slave.img"},
};

int UPDATE_FormatImageCmd(const UPDATE_PARAM_S *pstParam, const char *pszPassword,
                          const char *pszSource, const char *pszLocal, char *pszCmd, size_t ulSize)
{
    // Each value one quoted word: at most four times its text and the quotes.
    char szSource[4 * UPDATE_IMAGE_NAME_LEN + 3];
    char szLocal[4 * UPDATE_IMAGE_NAME_LEN + 3];
    char szAddr[4 * sizeof(UPDATE_PARAM_S::szRemote) + 3];
    if (FUNC_QuoteWord(pszSource, szSource, sizeof(szSource)) != 0 ||
        FUNC_QuoteWord(pszLocal, szLocal, sizeof(szLocal)) != 0 ||
        FUNC_QuoteWord(pstParam->szRemote, szAddr, sizeof(szAddr)) != 0) {
        return -1;
    }
    if (pstParam->usTransType == UPDATE_TRANS_TFTP) {
        return FUNC_FormatCmd(pszCmd, ulSize, "tftp -g -r %s -l %s %s -b 8192", szSource, szLocal,
                              szAddr);
    }
    char szUser[4 * sizeof(UPDATE_PARAM_S::szUser) + 3];
    char szPassword[4 * sizeof(UPDATE_PARAM_S::szPassword) + 3];
    if (FUNC_QuoteWord(pstParam->szUser, szUser, sizeof(szUser)) != 0 ||
        FUNC_QuoteWord(pszPassword, szPassword, sizeof(szPassword)) != 0) {
        return -1;
    }
    return FUNC_FormatCmd(pszCmd, ulSize, "ftpget -u %s -p %s %s %s %s", szUser, szPassword, szAddr,
                          szLocal, szSource);
}

// Runs the fetch command up to three times; 0 once it succeeded, else -1.
static int UPDATE_FetchImage(const char *pszCmd, const char *pszShown, const char *pszLocal)
{
    UPDATE_LOG("loadinging....\n");
    UPDATE_LOG("loading cmd: %s\n", pszShown);
    std::printf("\n");
    std::fflush(stdout);
    for (int iTry = 0; iTry < 3; ++iTry) {
        // The tool writes where the name leads: a planted link goes first.
        if (FUNC_FreeName(pszLocal) != 0) {
            break;
        }
        if (FUNC_System(pszCmd) == 0) {
            UPDATE_LOG("loading done!\n");
            return 0;
        }
        sleep(1);
    }
    // A partial image must not be written by a later run that takes the file as it lies.
    unlink(pszLocal);
    UPDATE_LOG_OUT("load image file failed! please try again!\n");
    return -1;
}

int UPDATE_UpdateImage(UPDATE_PARAM_S *pstParam)
{
    const UPDATE_DEBUG_IMAGE_S *pstImage = nullptr;
    for (const UPDATE_DEBUG_IMAGE_S &stRow : s_astDebugImages) {
        if ((pstParam->usUpdateType & stRow.ulBit) != 0) {
            pstImage = &stRow;
            break;
        }
    }
    if (pstImage == nullptr) {
        UPDATE_LOG_OUT("not support this type, please check you param!\n");
        return -1;
    }
    // Without a board record (or a device for the role) the writer refuses.
    const char *pszDev =
        (g_pstBoardInfo != nullptr) ? g_pstBoardInfo->astDev[pstImage->ulSlot].pszDev : nullptr;
    const uint32_t ulFlashType = (g_pstBoardInfo != nullptr) ? g_pstBoardInfo->ulFlashType : 0;

    const bool bRemote =
        pstParam->usTransType == UPDATE_TRANS_TFTP || pstParam->usTransType == UPDATE_TRANS_FTP;
    std::string strSource = pstImage->pszName;
    if (pstParam->usPathGiven == 1) {
        strSource = std::string(pstParam->szLocalPath, strnlen(pstParam->szLocalPath,
                                                               sizeof(pstParam->szLocalPath))) +
                    "/" + pstImage->pszName;
    }
    // A cut name would name another file: refused like a failed fetch.
    if (strSource.size() >= UPDATE_IMAGE_NAME_LEN) {
        UPDATE_LOG_OUT("image name of %u characters too long (room for %u)\n",
                       (unsigned)strSource.size(), (unsigned)(UPDATE_IMAGE_NAME_LEN - 1));
        UPDATE_LOG_OUT("load image file failed! please try again!\n");
        return -1;
    }
    const bool bInPlace = pstParam->usTransType == UPDATE_TRANS_LOCAL ||
                          (pstParam->usTransType == UPDATE_TRANS_URL && pstParam->usPathGiven == 1);
    const std::string strLocal = bInPlace ? strSource : std::string(pstImage->pszLocal);

    char szCmd[UPDATE_IMAGE_NAME_LEN] = {0};
    // The logged form carries the mask for the password (room for a longer mask).
    char szShown[2 * UPDATE_IMAGE_NAME_LEN] = {0};
    if (bRemote &&
        (UPDATE_FormatImageCmd(pstParam, pstParam->szPassword, strSource.c_str(), strLocal.c_str(),
                               szCmd, sizeof(szCmd)) != 0 ||
         UPDATE_FormatImageCmd(pstParam, UPDATE_PASSWORD_MASK, strSource.c_str(),
                               strLocal.c_str(), szShown, sizeof(szShown)) != 0)) {
        UPDATE_LOG_OUT("load image file failed! please try again!\n");
        return -1;
    }

    UPDATE_SetProgress(5);
    if (g_iCoreKilled == 0) {
        UPDATE_KillCore();
    }
    UPDATE_SetProgress(10);

    if (bRemote && UPDATE_FetchImage(szCmd, szShown, strLocal.c_str()) != 0) {
        return -1;
    }
    UPDATE_SetProgress(40);

    int32_t lSize = FUNC_GetFileSize(strLocal.c_str());
    if (lSize == -1) {
        UPDATE_LOG_OUT("update uImage failed.\n");
        return -1;
    }
    int iRet = UPDATE_WriteImageFile(pszDev, strLocal.c_str(), ulFlashType, 0,
                                     (uint32_t)lSize, 0);
    if (iRet != 0) {
        UPDATE_LOG_OUT("update uImage failed.\n");
    }
    return iRet;
}

int32_t FUNC_GetFileSize(const char *pszPath)
{
    struct stat stFile;
    if (stat(pszPath, &stFile) != 0) {
        return -1;
    }
    // A size beyond the result's range is refused rather than given cut.
    if (stFile.st_size < 0 || (uint64_t)stFile.st_size > (uint64_t)INT32_MAX) {
        UPDATE_LOG("%s: size of %lld bytes too large\n", pszPath, (long long)stFile.st_size);
        return -1;
    }
    return (int32_t)stFile.st_size;
}
