// Compatibility and version check.
#include "update_compat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_io.h"
#include "update_log.h"
#include "update_package.h"
#include "update_probe.h"
#include "update_shared.h"
#include "update_types.h"
#include "ver_cmp.h"

int UPDATE_CheckBoardType(char *pszCompatList, const char *pszBoardType)
{
    // Up to 64 '$'-separated entries; a list without a terminator ends at its
    // last byte.
    size_t ulPos = 0;
    for (int iEntry = 0; iEntry < 64; ++iEntry) {
        size_t ulStart = ulPos;
        while (ulPos < UPDATE_COMPAT_LIST_LEN && pszCompatList[ulPos] != '\0' &&
               pszCompatList[ulPos] != '$') {
            ++ulPos;
        }
        char szEntry[20];
        size_t ulLen = std::min<size_t>(ulPos - ulStart, 19);
        std::memcpy(szEntry, pszCompatList + ulStart, ulLen);
        szEntry[ulLen] = '\0';
        bool bMore = ulPos < UPDATE_COMPAT_LIST_LEN && pszCompatList[ulPos] == '$';
        if (bMore) {
            pszCompatList[ulPos++] = '\0';
        }
        UPDATE_LOG("Get compatible board type: %s, pszBoardType: %s\n", szEntry, pszBoardType);
        if (std::strncmp(pszBoardType, szEntry, 19) == 0) {
            UPDATE_LOG("Board Compatible\n");
            return 0;
        }
        if (!bMore) {
            break;
        }
    }
    UPDATE_LOG("Board type is not compatible.");
    std::printf("Board type is not compatible.\n");
    std::fflush(stdout);
    return -1;
}

int UPDATE_CheckUpdateValidFrom(const UPDATE_PROBE_SRC_S *pstSrc, uint16_t usForceFlag,
                                char *pszHead, char *pszCompatList, uint32_t *puCrcNum)
{
    char szLocalPub[UPDATE_VERSION_BUF_LEN] = "";
    char szLocalNew[UPDATE_VERSION_BUF_LEN] = "";
    char szLocalInner[UPDATE_VERSION_BUF_LEN] = "";
    char szDate[11] = "";
    char szTime[9] = "";
    if (UPDATE_ReadVersionFileFrom(pstSrc, szLocalPub, szLocalNew, szLocalInner, szDate, szTime) !=
        0) {
        UPDATE_LOG("get Currentversion failed!\n");
        return -2;
    }
    FUNC_CopyText(g_szLocalInnerVersion, sizeof(g_szLocalInnerVersion), szLocalInner);

    // Fields 0 (inner version), 2 (public version) and 3 (CRC sum); every '$'
    // becomes a terminator. A head without a terminator ends at its last byte.
    char szImgInner[UPDATE_VERSION_BUF_LEN] = "";
    char szImgPub[UPDATE_VERSION_BUF_LEN] = "";
    g_szImagePubVersion[0] = '\0';
    size_t ulPos = 0;
    for (int iField = 0;; ++iField) {
        size_t ulStart = ulPos;
        while (ulPos < UPDATE_HEAD_STR_LEN && pszHead[ulPos] != '\0' && pszHead[ulPos] != '$') {
            ++ulPos;
        }
        std::string strField(pszHead + ulStart, ulPos - ulStart);
        if (iField == 0) {
            FUNC_CopyText(szImgInner, sizeof(szImgInner), strField.c_str());
        } else if (iField == 2) {
            FUNC_CopyText(szImgPub, sizeof(szImgPub), strField.c_str());
            FUNC_CopyText(g_szImagePubVersion, sizeof(g_szImagePubVersion), strField.c_str());
        } else if (iField == 3) {
            char szCrc[17];
            FUNC_CopyText(szCrc, sizeof(szCrc), strField.c_str());
            *puCrcNum = UPDATE_CrcSumOfField(strField);
            UPDATE_LOG("crcSum:%s, *puCrcNum:%u\n", szCrc, (unsigned)*puCrcNum);
        }
        if (ulPos >= UPDATE_HEAD_STR_LEN || pszHead[ulPos] != '$') {
            break;
        }
        pszHead[ulPos++] = '\0';
    }

    char szBoardType[UPDATE_VERSION_BUF_LEN] = "Unknown";
    UPDATE_ReadCmdLine(pstSrc->pszBoardTypeCmd, szBoardType);
    if (UPDATE_CheckBoardType(pszCompatList, szBoardType) != 0) {
        return -3;
    }
    if (usForceFlag == 1) {
        return 0;
    }
    UPDATE_LOG("BoardType:%s, \nLocal InnerVersion: %s, \nImage InnerVersion: %s, \nLocal "
               "PubVersion: %s, \nImage PubVersion: %s\n",
               szBoardType, szLocalInner, szImgInner, szLocalPub, szImgPub);
    if (VER_Compare(szImgPub, szLocalPub) > 0) {
        return 0;
    }
    UPDATE_LOG("Local version bigger than or equal as update version, not need update!");
    std::printf("Local version bigger than or equal as update version, not need update!\n");
    std::fflush(stdout);
    return -2;
}

int UPDATE_CheckUpdateValid(uint16_t usForceFlag, char *pszHead, char *pszCompatList,
                            uint32_t *puCrcNum)
{
    return UPDATE_CheckUpdateValidFrom(&g_stProbeSrc, usForceFlag, pszHead, pszCompatList,
                                       puCrcNum);
}
