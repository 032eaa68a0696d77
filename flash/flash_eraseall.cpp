// The flash_eraseall applet: erase a whole MTD device, skipping bad blocks.
#include "flash_eraseall.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mtd_query.h"
#include "update_types.h"
#include "xio.h"

// Erases an MTD character device block by block from offset 0, printing a percentage before each
// erase. The main routine reads the device geometry once and takes its step from the erase size,
// asking the driver about bad blocks as it goes. A bad block is skipped, not treated as a failure.
// Setup errors and failed bad block queries end the process, so a return of 0 means the loop
// reached the end.
void ERASEALL_ShowProgress(uint32_t ulEraseSize, uint32_t ulStart, uint32_t ulSize)
{
    // The product is taken in 64 bits because start * 100 passes 32 bits from about 43 MB on; 64
    // MiB of 128 MiB gives 50.
    uint32_t ulPercent = ulSize == 0 ? 0 : (uint32_t)((uint64_t)ulStart * 100 / ulSize);
    std::printf("\rErasing %u Kibyte @ %x - %2u%% complete.", ulEraseSize / 1024, ulStart,
                ulPercent);
    std::fflush(nullptr);
}

int ERASEALL_Main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "update: Usage: %s MTD_DEVICE\n", argv[0]);
        return 1;
    }
    const char *pszDev = argv[1];
    int iFd = XIO_Open(pszDev, O_RDWR);
    struct stat stDev;
    if (fstat(iFd, &stDev) != 0 || !S_ISCHR(stDev.st_mode)) {
        std::fprintf(stderr, "update: %s: not a char device\n", pszDev);
        std::exit(1);
    }

    struct mtd_info_user stMtd;
    std::memset(&stMtd, 0, sizeof(stMtd));
    XIO_Ioctl(iFd, MEMGETINFO, &stMtd);
    const bool bNand = stMtd.type == MTD_NANDFLASH;
    if (stMtd.erasesize == 0) {
        std::fprintf(stderr, "update: %s reports an erase block size of 0\n", pszDev);
        std::exit(1);
    }

    bool bCheckBad = true;
    FLASH_ERASE_INFO_S stErase;
    stErase.ulLength = stMtd.erasesize;
    // 64-bit position: a device that ends near 4 GiB must not wrap the loop.
    uint64_t ullStart = 0;
    for (; ullStart < stMtd.size; ullStart += stMtd.erasesize) {
        stErase.ulStart = (uint32_t)ullStart;
        if (bCheckBad) {
            loff_t llOffset = (loff_t)ullStart;
            int iRet = ioctl(iFd, MEMGETBADBLOCK, &llOffset);
            if (iRet > 0) {
                std::printf("update: \nSkipping bad block at 0x%08x\n", stErase.ulStart);
                std::fflush(stdout);
                continue;
            }
            if (iRet < 0) {
                if (FLASH_IsUnsupported(errno)) {
                    bCheckBad = false;
                    if (bNand) {
                        std::fprintf(stderr, "update: bad block check not available\n");
                        std::exit(1);
                    }
                } else {
                    std::fprintf(stderr, "update: MEMGETBADBLOCK error (error %s)\n",
                                 std::strerror(errno));
                    std::exit(1);
                }
            }
        }
        ERASEALL_ShowProgress(stMtd.erasesize, stErase.ulStart, stMtd.size);
        XIO_Ioctl(iFd, MEMERASE, &stErase);
    }
    // The position now stands at the end of the device: 100%.
    ERASEALL_ShowProgress(stMtd.erasesize, stMtd.size, stMtd.size);
    std::printf("\n");
    std::fflush(stdout);
    close(iFd);
    return 0;
}
