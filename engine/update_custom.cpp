// Customization data.
#include "update_custom.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "shell_cmd.h"
#include "update_archive.h"
#include "update_log.h"

namespace {

struct CUSTOM_IDENTITY_S {
    const char *pszKey;
    const char *pszLookupCmd;
};

// Tested in this order; a key that begins with one of them is an identity key.
const CUSTOM_IDENTITY_S s_astIdentityKeys[] = {
    {"DEVICE_SERIAL_NUMBER", "cat /proc/nvram | grep DEVICE_SERIAL_NUMBER"},
    {"MAC_ADDRESS", "cat /proc/nvram | grep MAC_ADDRESS"},
    {"BOARD_SERIAL_NUMBER", "cat /proc/nvram | grep BOARD_SERIAL_NUMBER"},
};

// Logs the command line and runs it; its result.
int CustomRunLogged(const char *pszCmd)
{
    UPDATE_LOG("%s\n", pszCmd);
    return FUNC_System(pszCmd);
}

// Puts the recorder's own line in place of an identity line (a buffer of
// CUSTOM_LINE_LEN bytes). The key is the text before the first ':' after any
// leading ':'; a line without ':' is its own key.
void CustomReplaceIdentity(char *pszLine)
{
    const char *pszKey = pszLine + std::strspn(pszLine, ":");
    size_t ulKeyLen = std::strcspn(pszKey, ":");
    for (const CUSTOM_IDENTITY_S &stId : s_astIdentityKeys) {
        size_t ulIdLen = std::strlen(stId.pszKey);
        if (ulKeyLen < ulIdLen || std::strncmp(pszKey, stId.pszKey, ulIdLen) != 0) {
            continue;
        }
        StdioPipe pstPipe(popen(stId.pszLookupCmd, "r"));
        char szOwn[CUSTOM_LINE_LEN];
        if (pstPipe && std::fgets(szOwn, sizeof(szOwn), pstPipe.get()) != nullptr) {
            FUNC_CopyText(pszLine, CUSTOM_LINE_LEN, szOwn);
        }
        return;
    }
}

// As fgets, but taking no more than ullLeft bytes in all.
bool CustomReadPiece(FILE *pstFile, char *pszLine, size_t ulSize, uint64_t &ullLeft)
{
    size_t ulLen = 0;
    while (ulLen + 1 < ulSize && ullLeft > 0) {
        const int iChar = std::getc(pstFile);
        if (iChar == EOF) {
            break;
        }
        --ullLeft;
        pszLine[ulLen++] = (char)iChar;
        if (iChar == '\n') {
            break;
        }
    }
    pszLine[ulLen] = '\0';
    return ulLen > 0;
}

// Loads the member pszName of "/tmp/oem" with "flash_tool w" on the file
// pszWriteName in "/tmp", after the preparing command (pszPrepFmt with
// pszPrepArg; its result is not looked at) that makes that file. The file is
// removed first, so that the preparing command never writes through a link
// left under its name. An absent member gives 0 and runs nothing.
int CustomFlashMember(const char *pszName, const char *pszPrepFmt, const char *pszPrepArg,
                      const char *pszWriteName)
{
    std::string strMember = std::string(CUSTOM_OEM_DIR) + "/" + pszName;
    if (access(strMember.c_str(), F_OK) != 0) {
        return 0;
    }
    std::string strWrite = std::string(CUSTOM_UNPACK_DIR) + "/" + pszWriteName;
    (void)unlink(strWrite.c_str());
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    if (CustomWord(pszPrepArg, szWord, sizeof(szWord)) == 0 &&
        FUNC_FormatCmd(szCmd, sizeof(szCmd), pszPrepFmt, szWord) == 0) {
        (void)std::system(szCmd);
    }
    if (CustomWord(strWrite.c_str(), szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "flash_tool w %s", szWord) != 0) {
        return -1;
    }
    return CustomRunLogged(szCmd);
}

} // namespace

int UPDATE_LoadCustom(const char *pszFile)
{
    // Only members under "oem/" are unpacked, into the folder that the pass
    // has just cleared; an archive with a member that could reach elsewhere,
    // or that would fill "/tmp", is not unpacked at all.
    std::vector<CUSTOM_MEMBER_S> vecMembers;
    std::string strWhy = CustomListArchive(pszFile, vecMembers);
    if (strWhy.empty()) {
        strWhy = CustomCheckRoom(vecMembers);
    }
    if (strWhy.empty()) {
        strWhy = CustomCheckInflated(pszFile, vecMembers);
    }
    if (!strWhy.empty()) {
        UPDATE_LOG("refuse %s: %s.\n", pszFile, strWhy.c_str());
        UPDATE_LOG("tar file %s failed.\n", pszFile);
        return -1;
    }
    const bool bUnpack = std::any_of(vecMembers.begin(), vecMembers.end(), CustomIsUnpacked);
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    int iRet = -1;
    if (!bUnpack) {
        iRet = FUNC_FormatCmd(szCmd, sizeof(szCmd), "mkdir -p %s", CUSTOM_OEM_DIR);
    } else if (CustomWord(pszFile, szWord, sizeof(szWord)) == 0) {
        iRet = FUNC_FormatCmd(szCmd, sizeof(szCmd),
                              "mkdir -p %s;unzip -o %s '" CUSTOM_MEMBER_PREFIX "*' -d %s </dev/null",
                              CUSTOM_OEM_DIR, szWord, CUSTOM_UNPACK_DIR);
    }
    if (iRet == 0) {
        UPDATE_LOG("%s .\n", szCmd);
        iRet = FUNC_System(szCmd);
    }
    if (iRet == 0) {
        strWhy = CustomCheckUnpacked(vecMembers);
        if (!strWhy.empty()) {
            UPDATE_LOG("refuse %s: %s.\n", pszFile, strWhy.c_str());
            iRet = -1;
        }
    }
    if (iRet != 0) {
        UPDATE_LOG("tar file %s failed.\n", pszFile);
        (void)FUNC_System("rm -rf " CUSTOM_OEM_DIR);
        return iRet;
    }

    // Every member is tried; one that fails is reported and the next goes on.
    if (UPDATE_LoadManuInfo(CUSTOM_MANUINFO_FILE) != 0) {
        UPDATE_LOG("UPDATE_LoadManuInfo failed.\n");
    }
    if (UPDATE_LoadCfgInfo(CUSTOM_CFGINFO_FILE) != 0) {
        UPDATE_LOG("UPDATE_LoadCfgInfo failed.\n");
    }
    if (UPDATE_LoadLogoFile(CUSTOM_LOGO_NAME) != 0) {
        UPDATE_LOG("UPDATE_LoadLogoFile %s failed.\n", CUSTOM_LOGO_NAME);
    }
    if (UPDATE_LoadResFile(CUSTOM_RES_NAME) != 0) {
        UPDATE_LOG("UPDATE_LoadLogoFile %s failed.\n", CUSTOM_RES_NAME);
    }
    return 0;
}

int UPDATE_LoadManuInfo(const char *pszFile)
{
    UPDATE_LOG("UPDATE_LoadManuInfo file : %s.\n", pszFile);
    if (access(pszFile, F_OK) != 0) {
        return 0;
    }
    if (UPDATE_AdaptManuInfo(pszFile, CUSTOM_MANUINFO_TMP) != 0) {
        UPDATE_LOG("UPDATE_AdaptManuInfo file failed: %s.\n", pszFile);
        return -1;
    }
    return CustomRunLogged("loadtools " CUSTOM_MANUINFO_TMP " ManuInfo");
}

int UPDATE_AdaptManuInfo(const char *pszSrc, const char *pszDst)
{
    // A regular file, not a link nor a device or FIFO: read no further than
    // the size that it has when opened.
    StdioFile pstSrc;
    struct stat stInfo;
    const int iSrcFd = open(pszSrc, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (iSrcFd >= 0 && fstat(iSrcFd, &stInfo) == 0 && S_ISREG(stInfo.st_mode)) {
        pstSrc.reset(fdopen(iSrcFd, "r"));
    }
    if (!pstSrc && iSrcFd >= 0) {
        close(iSrcFd);
    }
    if (!pstSrc) {
        UPDATE_LOG_OUT("Read MaunInfoFile: %s failed\n", pszSrc);
        return -1;
    }
    uint64_t ullLeft = (uint64_t)stInfo.st_size;
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    if (CustomWord(pszDst, szWord, sizeof(szWord)) == 0 &&
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "rm -rf %s", szWord) == 0) {
        (void)std::system(szCmd);
    }
    // Created afresh: never written through a name that the removal left.
    int iFd = FUNC_OpenAfresh(pszDst, O_RDWR, 0777);
    if (iFd < 0) {
        UPDATE_LOG_OUT("Write MaunInfoFile: %s failed\n", pszDst);
        return -1;
    }

    // Pieces of at most 511 characters: a longer line goes on as new pieces,
    // each looked at and written on its own.
    char szLine[CUSTOM_LINE_LEN];
    while (CustomReadPiece(pstSrc.get(), szLine, sizeof(szLine), ullLeft)) {
        CustomReplaceIdentity(szLine);
        if (!UPDATE_WriteFull(iFd, (const uint8_t *)szLine, std::strlen(szLine))) {
            UPDATE_LOG_OUT("Write MaunInfoFile: %s failed\n", pszDst);
            close(iFd);
            (void)unlink(pszDst); // a partial copy would keep its room
            return -1;
        }
    }
    if (close(iFd) != 0) {
        UPDATE_LOG_OUT("Write MaunInfoFile: %s failed\n", pszDst);
        (void)unlink(pszDst);
        return -1;
    }
    return 0;
}

int UPDATE_LoadCfgInfo(const char *pszFile)
{
    if (access(pszFile, F_OK) != 0) {
        return 0;
    }
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    if (CustomWord(pszFile, szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "loadtools %s CfgInfo", szWord) != 0) {
        return -1;
    }
    return CustomRunLogged(szCmd);
}

int UPDATE_LoadLogoFile(const char *pszName)
{
    std::string strMember = std::string(CUSTOM_OEM_DIR) + "/" + pszName;
    return CustomFlashMember(pszName, "mv %s " CUSTOM_UNPACK_DIR "/", strMember.c_str(), pszName);
}

int UPDATE_LoadResFile(const char *pszName)
{
    return CustomFlashMember(pszName,
                             "cd " CUSTOM_OEM_DIR ";tar zcvf " CUSTOM_UNPACK_DIR "/" CUSTOM_RES_PACK
                             " %s;cd -",
                             pszName, CUSTOM_RES_PACK);
}
