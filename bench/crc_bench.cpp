// Package CRC throughput against plain 256 KiB reads of the same file, and the
// peak memory of the verification above the program's idle size.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "update_package.h"

static long MaxRssKb()
{
    struct rusage stUsage {};
    getrusage(RUSAGE_SELF, &stUsage);
    return stUsage.ru_maxrss;
}

static double Seconds(std::chrono::steady_clock::time_point tStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const long lIdleKb = MaxRssKb();

    // The package CRC as a component pass verifies it (head CRC 0: a mismatch,
    // which costs the same full pass over the file).
    auto tCrc = std::chrono::steady_clock::now();
    UPDATE_CheckFileCrc(0, argv[1]);
    const double dCrc = Seconds(tCrc);
    const long lPeakKb = MaxRssKb();

    // Plain reads in pieces of the same size.
    int iFd = open(argv[1], O_RDONLY);
    if (iFd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<uint8_t> vecBuf(262144);
    uint64_t ullBytes = 0;
    auto tRead = std::chrono::steady_clock::now();
    for (ssize_t iGot; (iGot = read(iFd, vecBuf.data(), vecBuf.size())) > 0;) {
        ullBytes += (uint64_t)iGot;
    }
    const double dRead = Seconds(tRead);
    close(iFd);

    const double dMiB = (double)ullBytes / (1024.0 * 1024.0);
    std::printf("file:            %.0f MiB\n", dMiB);
    std::printf("plain read:      %8.3f s  %9.1f MiB/s\n", dRead, dMiB / dRead);
    std::printf("package CRC:     %8.3f s  %9.1f MiB/s\n", dCrc, dMiB / dCrc);
    std::printf("ratio CRC/read:  %8.2f (time)\n", dCrc / dRead);
    std::printf("memory idle:     %8ld KiB\n", lIdleKb);
    std::printf("memory peak:     %8ld KiB (+%ld KiB while verifying, limit 2048 KiB)\n", lPeakKb,
                lPeakKb - lIdleKb);
    return lPeakKb - lIdleKb < 2048 ? 0 : 1;
}
