// Version file and device probes.
#include "update_probe.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "file_io.h"
#include "update_log.h"
#include "update_types.h"

const UPDATE_PROBE_SRC_S g_stProbeSrc = {
    .pszVersionFile = "/program/.version",
    .pszVersionFallback = "/.version",
    .pszBoardTypeCmd = "cat /proc/board_type",
    .pszUbootRevCmd = "cat /proc/uboot_rev",
    .pszCmdlineCmd = "cat /proc/cmdline",
    .pszMounts = "/proc/mounts",
};

namespace {

// Takes the next word (blanks and tabs skipped before it) into a buffer of
// ulSize bytes, cut to fit. A missing word leaves the buffer as it was and
// gives nullptr; otherwise the text after the word.
const char *ProbeTakeWord(const char *p, char *pszOut, size_t ulSize)
{
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    size_t ulLen = std::strcspn(p, " \t\r\n");
    if (ulLen == 0) {
        return nullptr;
    }
    size_t ulKeep = ulLen < ulSize - 1 ? ulLen : ulSize - 1;
    std::memcpy(pszOut, p, ulKeep);
    pszOut[ulKeep] = '\0';
    return p + ulLen;
}

} // namespace

int UPDATE_ReadVersionFileFrom(const UPDATE_PROBE_SRC_S *pstSrc, char *pszPub, char *pszNew,
                               char *pszInner, char *pszDate, char *pszTime)
{
    // The fallback is only for a missing file, not for one that cannot be opened.
    const char *pszPath = access(pstSrc->pszVersionFile, F_OK) == 0 ? pstSrc->pszVersionFile
                                                                      : pstSrc->pszVersionFallback;
    StdioFile pstFile(std::fopen(pszPath, "r"));
    if (!pstFile) {
        UPDATE_LOG("open version file error");
        std::printf("open version file error\n");
        std::fflush(stdout);
        FUNC_CopyText(pszPub, 128, "Unknown");
        FUNC_CopyText(pszNew, 128, "Unknown");
        FUNC_CopyText(pszInner, 128, "Unknown");
        return -1;
    }
    // Pieces of at most 127 characters; a longer line goes on as new pieces.
    char szLine[128];
    while (std::fgets(szLine, sizeof(szLine), pstFile.get()) != nullptr) {
        if (std::strncmp(szLine, "PUB:", 4) == 0) {
            ProbeTakeWord(szLine + 4, pszPub, 128);
        } else if (std::strncmp(szLine, "NEW:", 4) == 0) {
            ProbeTakeWord(szLine + 4, pszNew, 128);
        } else if (std::strncmp(szLine, "INN:", 4) == 0) {
            ProbeTakeWord(szLine + 4, pszInner, 128);
        } else if (std::strncmp(szLine, "BUILD:", 6) == 0) {
            const char *pszRest = ProbeTakeWord(szLine + 6, pszDate, 11);
            if (pszRest != nullptr) {
                ProbeTakeWord(pszRest, pszTime, 9);
            }
        }
    }
    return 0;
}

int UPDATE_ReadVersionFile(char *pszPub, char *pszNew, char *pszInner, char *pszDate,
                           char *pszTime)
{
    return UPDATE_ReadVersionFileFrom(&g_stProbeSrc, pszPub, pszNew, pszInner, pszDate, pszTime);
}

void UPDATE_AppendBuildDate(const char *pszDate, char *pszSuffix, char *pszVersion)
{
    // year "-" month "-" day; what cannot be read is 0, and so is all after
    // it. Month and day are kept in one byte: larger numbers wrap.
    long long llYear = 0;
    unsigned char ucMonth = 0;
    unsigned char ucDay = 0;
    char *pszEnd = nullptr;
    long long llNum = std::strtoll(pszDate, &pszEnd, 10);
    if (pszEnd != pszDate) {
        llYear = llNum;
        if (*pszEnd == '-') {
            const char *p = pszEnd + 1;
            unsigned long long ullNum = std::strtoull(p, &pszEnd, 10);
            if (pszEnd != p) {
                ucMonth = (unsigned char)ullNum;
                p = pszEnd + 1;
                if (*pszEnd == '-') {
                    ullNum = std::strtoull(p, &pszEnd, 10);
                    ucDay = pszEnd != p ? (unsigned char)ullNum : 0;
                }
            }
        }
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(pszSuffix, 10, ".%02d%02hhu%02hhu", (int)(llYear % 100), ucMonth, ucDay);
#pragma GCC diagnostic pop
    size_t ulLen = strnlen(pszVersion, 127);
    FUNC_CopyText(pszVersion + ulLen, 128 - ulLen, pszSuffix);
}

int UPDATE_ReadCmdLine(const char *pszCmd, char *pszOut)
{
    StdioPipe pstPipe(popen(pszCmd, "r"));
    char szLine[256];
    if (!pstPipe || std::fgets(szLine, sizeof(szLine), pstPipe.get()) == nullptr) {
        FUNC_CopyText(pszOut, 128, "Unknown");
        return -1;
    }
    // Only a line end is dropped: a value whose line has none keeps its last
    // character.
    size_t ulLen = std::strlen(szLine);
    if (ulLen > 0 && szLine[ulLen - 1] == '\n') {
        szLine[ulLen - 1] = '\0';
    }
    FUNC_CopyText(pszOut, 128, szLine);
    return 0;
}

int UPDATE_GetBoardType(char *pszOut) { return UPDATE_ReadCmdLine(g_stProbeSrc.pszBoardTypeCmd, pszOut); }

int UPDATE_GetUbootRev(char *pszOut) { return UPDATE_ReadCmdLine(g_stProbeSrc.pszUbootRevCmd, pszOut); }

int UPDATE_CmdlineHasWord(const char *pszCmd, const char *pszWord)
{
    StdioPipe pstPipe(popen(pszCmd, "r"));
    if (!pstPipe) {
        return -1;
    }
    // The kernel command line is one line of at most a page: search all of it.
    std::string strText(4096, '\0');
    size_t ulGot = 0;
    while (ulGot < strText.size()) {
        size_t ulRead = std::fread(&strText[ulGot], 1, strText.size() - ulGot, pstPipe.get());
        if (ulRead == 0) {
            break;
        }
        ulGot += ulRead;
    }
    strText.resize(ulGot);
    strText.resize(std::min(strText.find('\n'), strText.size()));
    return strText.find(pszWord) != std::string::npos ? 0 : -1;
}

int UPDATE_IsYaffs2Fs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "yaffs2"); }

int UPDATE_IsJffs2Fs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "jffs2"); }

int UPDATE_IsSquashFs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "squashfs"); }

int UPDATE_IsUbiRuntimeFrom(const char *pszMounts)
{
    StdioFile pstFile(std::fopen(pszMounts, "r"));
    if (!pstFile) {
        UPDATE_LOG_OUT("fopen %s is error \r\n", pszMounts);
        return -1;
    }
    // Pieces of at most 49 characters; a mount line starts with its device.
    char szPiece[50];
    while (std::fgets(szPiece, sizeof(szPiece), pstFile.get()) != nullptr) {
        if (std::strstr(szPiece, "ubi1_0 /var/runtime") != nullptr) {
            return 0;
        }
    }
    return -1;
}

int UPDATE_IsUbiRuntime(void) { return UPDATE_IsUbiRuntimeFrom(g_stProbeSrc.pszMounts); }

void UPDATE_ShowVersionFrom(const UPDATE_PROBE_SRC_S *pstSrc, uint32_t ulMode)
{
    char szPub[128] = "Unknown";
    char szNew[128] = "Unknown";
    char szInner[128] = "Unknown";
    char szBoardType[128] = "Unknown";
    char szUbootRev[128] = "Unknown";
    char szDate[11] = "";
    char szTime[9] = "";
    char szSuffix[10] = "";

    UPDATE_ReadVersionFileFrom(pstSrc, szPub, szNew, szInner, szDate, szTime);
    UPDATE_ReadCmdLine(pstSrc->pszBoardTypeCmd, szBoardType);
    UPDATE_ReadCmdLine(pstSrc->pszUbootRevCmd, szUbootRev);
    UPDATE_AppendBuildDate(szDate, szSuffix, szNew);

    if (ulMode == UPDATE_INFO_INNER) {
        std::printf("Inerversion: %s\n", szInner);
    } else if (ulMode == UPDATE_INFO_VERSION) {
        std::printf("Current version: %s\n", szPub);
        std::printf("New Pub version: %s\n", szNew);
        std::printf("Inerversion: %s\n", szInner);
        std::printf("Board type: %s\n", szBoardType);
        std::printf("Uboot version: %s\n", szUbootRev);
        std::printf("Build date: %s %s\n", szDate, szTime);
    }
}

void UPDATE_ShowVersion(uint32_t ulMode) { UPDATE_ShowVersionFrom(&g_stProbeSrc, ulMode); }
