// File helpers: full reads and writes, bounded text copies, files created afresh.
#include "file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update_log.h"

ssize_t UPDATE_ReadFull(int iFd, void *pvBuf, size_t ulLen)
{
    size_t ulDone = 0;
    while (ulDone < ulLen) {
        ssize_t iGot = read(iFd, static_cast<char *>(pvBuf) + ulDone, ulLen - ulDone);
        if (iGot < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (iGot == 0) {
            break;
        }
        ulDone += (size_t)iGot;
    }
    return (ssize_t)ulDone;
}

bool UPDATE_WriteFull(int iFd, const uint8_t *pucBuf, size_t ulLen)
{
    while (ulLen > 0) {
        ssize_t iPut = write(iFd, pucBuf, ulLen);
        if (iPut < 0 && errno == EINTR) {
            continue;
        }
        if (iPut <= 0) {
            return false;
        }
        pucBuf += iPut;
        ulLen -= (size_t)iPut;
    }
    return true;
}

void FUNC_CopyText(char *pszDst, size_t ulSize, const char *pszSrc)
{
    size_t ulLen = strnlen(pszSrc, ulSize - 1);
    std::memcpy(pszDst, pszSrc, ulLen);
    pszDst[ulLen] = '\0';
}

int FUNC_FreeName(const char *pszPath)
{
    if (unlink(pszPath) == 0 || errno == ENOENT) {
        return 0;
    }
    const char *pszErr = std::strerror(errno);
    UPDATE_LOG_OUT_NL("remove %s failed, error: %s", pszPath, pszErr);
    return -1;
}

int FUNC_OpenAfresh(const char *pszPath, int iFlags, mode_t iMode)
{
    if (unlink(pszPath) != 0 && errno != ENOENT) {
        return -1;
    }
    return open(pszPath, iFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, iMode);
}

int FUNC_OpenRegular(const char *pszPath, int iFlags, mode_t iMode)
{
    // Non-blocking, so that a FIFO under the name cannot hold the open; not
    // truncated before it is known to be the program's own file (a second
    // name of another file would lose that file's data).
    const int iOpenFlags = (iFlags & ~O_TRUNC) | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int iFd = open(pszPath, iOpenFlags, iMode);
    if (iFd >= 0) {
        struct stat stFile;
        if (fstat(iFd, &stFile) == 0 && S_ISREG(stFile.st_mode) && stFile.st_nlink == 1) {
            const int iFl = fcntl(iFd, F_GETFL);
            if (iFl != -1 && fcntl(iFd, F_SETFL, iFl & ~O_NONBLOCK) == 0) {
                if ((iFlags & O_TRUNC) == 0 || ftruncate(iFd, 0) == 0) {
                    return iFd;
                }
                const int iErr = errno;
                close(iFd);
                errno = iErr;
                return -1;
            }
        }
        close(iFd);
    }
    return FUNC_OpenAfresh(pszPath, iFlags, iMode);
}
