// I/O wrappers of the applets.
#include "xio.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Wraps open, seek, read, write, ioctl and malloc so that most callers need no error path: those
// wrappers print to standard error and exit with status 1. The transfer layer below XIO_Read hands
// its result back instead. XIO_SafeRead and XIO_SafeWrite retry a call interrupted by a signal,
// XIO_FullRead and XIO_FullWrite repeat them through XIO_FullLoop, and XIO_Read turns a missing
// byte into an exit.
int XIO_Open3(const char *pszPath, int iFlags, mode_t iMode)
{
    int iFd = open(pszPath, iFlags, iMode);
    if (iFd < 0) {
        std::fprintf(stderr, "update: can't open '%s' (error %s)\n", pszPath, std::strerror(errno));
        std::exit(1);
    }
    return iFd;
}

int XIO_Open(const char *pszPath, int iFlags)
{
    // The mode only matters when iFlags contains O_CREAT; the process umask then clears bits from
    // it.
    return XIO_Open3(pszPath, iFlags, 0666);
}

int64_t XIO_Lseek(int iFd, int64_t llOffset, int iWhence)
{
    off64_t llPos = lseek64(iFd, (off64_t)llOffset, iWhence);
    if (llPos == (off64_t)-1) {
        if (iWhence == SEEK_SET) {
            std::fprintf(stderr, "update: lseek(%lu) (error %s)\n", (unsigned long)llOffset,
                         std::strerror(errno));
        } else {
            std::fprintf(stderr, "update: lseek (error %s)\n", std::strerror(errno));
        }
        std::exit(1);
    }
    return (int64_t)llPos;
}

ssize_t XIO_SafeRead(int iFd, void *pBuf, size_t ulCount)
{
    ssize_t lRet;
    do {
        lRet = read(iFd, pBuf, ulCount);
    } while (lRet < 0 && errno == EINTR);
    return lRet;
}

ssize_t XIO_SafeWrite(int iFd, const void *pBuf, size_t ulCount)
{
    ssize_t lRet;
    do {
        lRet = write(iFd, pBuf, ulCount);
    } while (lRet < 0 && errno == EINTR);
    return lRet;
}

namespace {

// Repeats one transfer step until ulCount bytes moved or a step moves
// nothing; the bytes moved, or the error result when nothing moved.
template <typename Step> ssize_t XIO_FullLoop(size_t ulCount, Step fnStep)
{
    size_t ulDone = 0;
    while (ulDone < ulCount) {
        ssize_t lRet = fnStep(ulDone);
        if (lRet < 0) {
            // An error after partial progress is reported as a short count: 4096 bytes wanted,
            // 1000 moved, then a failure gives 1000. Callers must therefore compare the result
            // with ulCount, not just test for a negative value.
            return ulDone > 0 ? (ssize_t)ulDone : lRet;
        }
        // A read returns 0 at end of file; without this exit the loop would never finish.
        if (lRet == 0) {
            break;
        }
        ulDone += (size_t)lRet;
    }
    return (ssize_t)ulDone;
}

} // namespace

ssize_t XIO_FullRead(int iFd, void *pBuf, size_t ulCount)
{
    char *pcBuf = static_cast<char *>(pBuf);
    return XIO_FullLoop(ulCount, [&](size_t ulDone) {
        return XIO_SafeRead(iFd, pcBuf + ulDone, ulCount - ulDone);
    });
}

ssize_t XIO_FullWrite(int iFd, const void *pBuf, size_t ulCount)
{
    const char *pcBuf = static_cast<const char *>(pBuf);
    return XIO_FullLoop(ulCount, [&](size_t ulDone) {
        return XIO_SafeWrite(iFd, pcBuf + ulDone, ulCount - ulDone);
    });
}

void XIO_Read(int iFd, void *pBuf, size_t ulCount)
{
    if (ulCount == 0) {
        return;
    }
    ssize_t lRet = XIO_FullRead(iFd, pBuf, ulCount);
    if (lRet < 0 || (size_t)lRet != ulCount) {
        std::fprintf(stderr, "update: short read\n");
        std::exit(1);
    }
}

int XIO_Ioctl(int iFd, unsigned long ulRequest, void *pArg)
{
    int iRet = ioctl(iFd, ulRequest, pArg);
    // Zero and positive results are answers for the caller, as with MEMGETBADBLOCK, where a
    // positive value marks a bad block.
    if (iRet < 0) {
        std::fprintf(stderr, "update: ioctl %#x failed (error %s)\n", (unsigned)ulRequest,
                     std::strerror(errno));
        std::exit(1);
    }
    return iRet;
}

void *XIO_Malloc(size_t ulSize)
{
    void *pMem = std::malloc(ulSize);
    // malloc(0) may legally return null, so a null result counts as failure only for a nonzero
    // size.
    if (pMem == nullptr && ulSize != 0) {
        std::fprintf(stderr, "update: out-of-memory\n");
        std::exit(1);
    }
    return pMem;
}
