// Reading whole streams in the tests.
#pragma once

#include <cstdio>
#include <string>

// What the stream holds from its position to its end.
inline std::string ReadRest(FILE *pstFile)
{
    std::string strAll;
    char acBuf[4096];
    size_t ulGot;
    while ((ulGot = std::fread(acBuf, 1, sizeof(acBuf), pstFile)) > 0) {
        strAll.append(acBuf, ulGot);
    }
    return strAll;
}

// Everything in the stream so far; the stream stays positioned at its end.
inline std::string ReadWholeStream(FILE *pstFile)
{
    std::fflush(pstFile);
    std::rewind(pstFile);
    std::string strAll = ReadRest(pstFile);
    std::fseek(pstFile, 0, SEEK_END);
    return strAll;
}
