// Helpers of the customization and language tests.
#pragma once

#include <cstdio>
#include <string>

// The file's bytes, or "<missing>" when it cannot be opened.
inline std::string CustomReadFile(const std::string &strPath)
{
    FILE *pstFile = std::fopen(strPath.c_str(), "rb");
    if (pstFile == nullptr) {
        return "<missing>";
    }
    std::string strText;
    char szBuf[4096];
    size_t ulGot;
    while ((ulGot = std::fread(szBuf, 1, sizeof(szBuf), pstFile)) > 0) {
        strText.append(szBuf, ulGot);
    }
    std::fclose(pstFile);
    return strText;
}
