// Helpers of the customization and language tests.
#pragma once

#include <cstdio>
#include <string>

#include "test_stream.h"

// The file's bytes, or "<missing>" when it cannot be opened.
inline std::string CustomReadFile(const std::string &strPath)
{
    FILE *pstFile = std::fopen(strPath.c_str(), "rb");
    if (pstFile == nullptr) {
        return "<missing>";
    }
    std::string strText = ReadRest(pstFile);
    std::fclose(pstFile);
    return strText;
}
