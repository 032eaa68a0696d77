// The flashcp applet: erase a region of an MTD device, copy a region of a
// file into it and read it back.
#include "flashcp.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <getopt.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mtd_query.h"
#include "update_types.h"
#include "xio.h"

namespace {

// Copies part of a file into an MTD device in three passes: erase the covered blocks, write the
// bytes, then read them back and compare. The main routine parses the options, opens both ends and
// checks the range against file and device, all before the first erase. Writing and verifying
// share one pass routine, which seeks both descriptors itself and so does not depend on where the
// previous pass stopped. Errors end the process with status 1, so returning at all means the
// verification matched.
constexpr size_t FLASHCP_CHUNK = 8192;

// Lets unique_ptr release raw heap memory with free, where its default deleter would call delete.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// Unsigned number as strtoul reads it (a leading "+", 0x hex, leading 0
// octal, text without a number is 0); a value that does not fit in 32 bits
// or is negative is refused instead of wrapping.
uint32_t FLASHCP_ParseNumber(const char *pszText)
{
    const char *p = pszText;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
        ++p;
    }
    errno = 0;
    unsigned long long ullValue = std::strtoull(p, nullptr, 0);
    if (*p == '-' || errno == ERANGE || ullValue > UINT32_MAX) {
        std::fprintf(stderr, "update: number out of range: %s\n", pszText);
        std::exit(1);
    }
    return (uint32_t)ullValue;
}

// One pass over the region: write the file's bytes to the device, or read
// the device back and compare.
void FLASHCP_Pass(uint32_t ulMode, int iFileFd, int iDevFd, const char *pszDev,
                  uint32_t ulFileOffset, uint32_t ulLength, uint32_t ulFlashOffset,
                  uint8_t *pucData, uint8_t *pucRead)
{
    XIO_Lseek(iFileFd, (int64_t)ulFileOffset, SEEK_SET);
    XIO_Lseek(iDevFd, (int64_t)ulFlashOffset, SEEK_SET);
    uint32_t ulDone = 0;
    size_t ulChunk = FLASHCP_CHUNK;
    while (ulDone < ulLength) {
        // Only the last chunk is shortened: 20000 bytes go as 8192, 8192 and 3616. This keeps
        // ulDone from ever passing ulLength.
        if (ulLength - ulDone < FLASHCP_CHUNK) {
            ulChunk = ulLength - ulDone;
        }
        FLASHCP_ShowProgress(ulMode, ulDone / 1024, ulLength / 1024);
        // Both modes read the file again, so verification compares the device with the file and
        // not with a leftover buffer.
        XIO_Read(iFileFd, pucData, ulChunk);
        if (ulMode == FLASHCP_MODE_WRITE) {
            // A short write need not set errno; clearing it keeps an unrelated earlier error out
            // of the message.
            errno = 0;
            ssize_t lRet = XIO_FullWrite(iDevFd, pucData, ulChunk);
            // The negative test comes first because -1 cast to size_t would look like a huge,
            // complete write.
            if (lRet < 0 || (size_t)lRet < ulChunk) {
                std::fprintf(stderr,
                             "update: write error at 0x%lx on %s, write returned %d (error %s)\n",
                             (unsigned long)ulDone, pszDev, (int)lRet, std::strerror(errno));
                std::exit(1);
            }
        } else {
            XIO_Read(iDevFd, pucRead, ulChunk);
            if (std::memcmp(pucData, pucRead, ulChunk) != 0) {
                std::fprintf(stderr, "update: verification mismatch at 0x%lx\n",
                             (unsigned long)ulDone);
                std::exit(1);
            }
        }
        ulDone += (uint32_t)ulChunk;
    }
    FLASHCP_ProgressNewline();
}

} // namespace

void FLASHCP_Usage(const char *pszName)
{
    std::fprintf(stderr, "update: Usage: %s [-v] -g file_offset -l file_length -o flash_offset\n",
                 pszName);
    std::exit(1);
}

int FLASHCP_ParseArgs(int argc, char **argv, uint32_t *pulFileOffset, uint32_t *pulLength,
                      uint32_t *pulFlashOffset)
{
    // Zero makes getopt start a fresh scan, so the arguments are parsed properly even if getopt
    // already ran in this process.
    optind = 0;
    int iOpt;
    // The leading colon silences getopt's own messages and reports a missing argument as ':',
    // which lands in the default case like -h and unknown options.
    while ((iOpt = getopt(argc, argv, ":hg:l:o:")) != -1) {
        switch (iOpt) {
        case 'g':
            *pulFileOffset = FLASHCP_ParseNumber(optarg);
            break;
        case 'l':
            *pulLength = FLASHCP_ParseNumber(optarg);
            break;
        case 'o':
            *pulFlashOffset = FLASHCP_ParseNumber(optarg);
            break;
        default:
            FLASHCP_Usage(argv[0]);
        }
    }
    return optind;
}

void FLASHCP_ShowProgress(uint32_t ulMode, unsigned long ulCount, unsigned long ulTotal)
{
    static const char *const apszLabel[] = {"Erasing block", "Writing kb", "Verifying kb"};
    // An unknown mode falls back to the first label instead of indexing past the table.
    const char *pszLabel = ulMode < 3 ? apszLabel[ulMode] : apszLabel[0];
    uint32_t ulPercent = ulTotal == 0 ? 0 : (uint32_t)((uint64_t)ulCount * 100 / ulTotal);
    std::printf("\r%s: %lu/%lu (%u%%) ", pszLabel, ulCount, ulTotal, ulPercent);
    std::fflush(nullptr);
}

void FLASHCP_ProgressNewline(void)
{
    std::printf("\n");
    std::fflush(stdout);
}

int FLASHCP_Main(int argc, char **argv)
{
    Buffer pucData(static_cast<uint8_t *>(XIO_Malloc(FLASHCP_CHUNK)));
    Buffer pucRead(static_cast<uint8_t *>(XIO_Malloc(FLASHCP_CHUNK)));

    uint32_t ulFileOffset = 0;
    uint32_t ulLength = 0;
    uint32_t ulFlashOffset = 0;
    int iArg = FLASHCP_ParseArgs(argc, argv, &ulFileOffset, &ulLength, &ulFlashOffset);
    if (argc - iArg < 2) {
        FLASHCP_Usage(argv[0]);
    }
    const char *pszFile = argv[iArg];
    const char *pszDev = argv[iArg + 1];

    int iFileFd = XIO_Open(pszFile, O_RDONLY);
    struct stat stFile;
    if (fstat(iFileFd, &stFile) != 0) {
        std::fprintf(stderr, "update: can't stat '%s' (error %s)\n", pszFile, std::strerror(errno));
        std::exit(1);
    }
    uint64_t ullFileSize = (uint64_t)stFile.st_size;
    int iDevFd = XIO_Open(pszDev, O_RDWR | O_SYNC);

    struct mtd_info_user stMtd;
    std::memset(&stMtd, 0, sizeof(stMtd));
    if (ioctl(iDevFd, MEMGETINFO, &stMtd) < 0) {
        std::fprintf(stderr, "update: %s is not a MTD flash device\n", pszDev);
        std::exit(1);
    }

    // Everything the copy needs is checked before the first block is erased.
    if (ulLength == 0) {
        if (ulFileOffset > ullFileSize) {
            std::fprintf(stderr, "update: file offset %lu is past the end of %s (%llu bytes)\n",
                         (unsigned long)ulFileOffset, pszFile, (unsigned long long)ullFileSize);
            std::exit(1);
        }
        if (ullFileSize - ulFileOffset > UINT32_MAX) {
            std::fprintf(stderr, "update: %s is too large (%llu bytes)\n", pszFile,
                         (unsigned long long)ullFileSize);
            std::exit(1);
        }
        ulLength = (uint32_t)(ullFileSize - ulFileOffset);
    } else if ((uint64_t)ulFileOffset + ulLength > ullFileSize) {
        std::fprintf(stderr, "update: %s holds %llu bytes, fewer than offset %lu + length %lu\n",
                     pszFile, (unsigned long long)ullFileSize, (unsigned long)ulFileOffset,
                     (unsigned long)ulLength);
        std::exit(1);
    }
    if (stMtd.erasesize == 0) {
        std::fprintf(stderr, "update: %s reports an erase block size of 0\n", pszDev);
        std::exit(1);
    }
    if (ulFlashOffset % stMtd.erasesize != 0) {
        std::fprintf(stderr,
                     "update: flash offset 0x%lx is not on an erase block boundary of %s (0x%x)\n",
                     (unsigned long)ulFlashOffset, pszDev, (unsigned)stMtd.erasesize);
        std::exit(1);
    }
    uint64_t ullBlocks = ((uint64_t)ulLength + stMtd.erasesize - 1) / stMtd.erasesize;
    if ((uint64_t)ulFlashOffset + ullBlocks * stMtd.erasesize > stMtd.size) {
        std::fprintf(stderr, "update: 0x%lx bytes at 0x%lx do not fit in %s (0x%x bytes)\n",
                     (unsigned long)ulLength, (unsigned long)ulFlashOffset, pszDev,
                     (unsigned)stMtd.size);
        std::exit(1);
    }

    const uint32_t ulBlocks = (uint32_t)ullBlocks;
    // A locked block would fail its erase after the blocks before it were
    // erased: every block is asked first. A driver without locks lets the
    // copy go on.
    uint32_t ulLockedAt = 0;
    const int iLocked =
        FLASH_FindLocked(iDevFd, ulFlashOffset, ulLength, stMtd.erasesize, &ulLockedAt);
    if (iLocked < 0) {
        std::fprintf(stderr, "update: MEMISLOCKED error at 0x%lx on %s (error %s)\n",
                     (unsigned long)ulLockedAt, pszDev, std::strerror(errno));
        std::exit(1);
    }
    if (iLocked > 0) {
        std::fprintf(stderr, "update: block at 0x%lx on %s is locked, nothing erased\n",
                     (unsigned long)ulLockedAt, pszDev);
        std::exit(1);
    }

    FLASH_ERASE_INFO_S stErase;
    stErase.ulStart = ulFlashOffset;
    stErase.ulLength = stMtd.erasesize;
    for (uint32_t ulBlock = 1; ulBlock <= ulBlocks; ++ulBlock) {
        FLASHCP_ShowProgress(FLASHCP_MODE_ERASE, ulBlock, ulBlocks);
        errno = 0;
        if (ioctl(iDevFd, MEMERASE, &stErase) < 0) {
            std::fprintf(stderr, "update: erase error at 0x%llx on %s (error %s)\n",
                         (unsigned long long)stErase.ulStart, pszDev, std::strerror(errno));
            std::exit(1);
        }
        stErase.ulStart += stMtd.erasesize;
    }
    FLASHCP_ProgressNewline();

    FLASHCP_Pass(FLASHCP_MODE_WRITE, iFileFd, iDevFd, pszDev, ulFileOffset, ulLength, ulFlashOffset,
                 pucData.get(), pucRead.get());
    FLASHCP_Pass(FLASHCP_MODE_VERIFY, iFileFd, iDevFd, pszDev, ulFileOffset, ulLength,
                 ulFlashOffset, pucData.get(), pucRead.get());
    close(iDevFd);
    close(iFileFd);
    return 0;
}
