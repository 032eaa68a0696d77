// Link-time stand-ins for ioctl, fstat and read that make a plain temporary
// file behave as an MTD character device (MEMGETINFO, MEMERASE,
// MEMGETBADBLOCK, MEMISLOCKED, MEMUNLOCK) or as the NVRAM driver (its set request).
// Include in exactly one file of a test program. Every other descriptor goes
// to the real calls.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "update_types.h"

namespace flashtest {

// Replaces ioctl, fstat and read for the whole test program and answers them from a shared list of
// fake device records. A descriptor is matched by the device and inode number of its file, so it
// does not matter who opened the file or how. A test registers a file first, then sets failure
// fields in the record, then runs the code under test. FakeIoctl serves requests from the record
// and notes unlocks, NVRAM items and journal lines. A forked child works on its own copy of the
// records, so the parent sees only what the child did to files.
#define FAKE_NVRAM_SET 0x40615UL

struct FAKE_DEV_S {
    std::string strPath;
    uint64_t ulDev = 0;
    uint64_t ulIno = 0;
    bool bNvram = false;
    uint8_t ucType = MTD_NANDFLASH;
    uint32_t ulSize = 0;
    uint32_t ulEraseSize = 0;
    std::set<uint64_t> setBad;      // starts of bad blocks
    int iBadBlockErrno = 0;         // a failing bad-block query sets this errno
    int64_t llEraseFailAt = -1;     // erasing the block at this start fails (EIO)
    int64_t llFlipAt = -1;          // a read that covers this offset flips its bit 0
    int iUnlockErrno = 0;           // a failing MEMUNLOCK sets this errno
    std::set<uint64_t> setLocked;   // starts of locked blocks
    int iIsLockedErrno = 0;         // a failing MEMISLOCKED sets this errno
    int iNvramErrno = 0;            // a refused NVRAM request sets this errno
    std::string strJournal;         // when set, each operation appends a line
    std::vector<FLASH_ERASE_INFO_S> vUnlocks;
    std::vector<NVRAM_ITEM_S> vItems;
};

// A deque keeps references to its elements valid across push_back, so a record returned by
// FakeMtdAdd stays usable while more devices are added. Clearing the list ends the life of all of
// them.
inline std::deque<FAKE_DEV_S> &FakeDevs()
{
    static std::deque<FAKE_DEV_S> s_vDevs;
    return s_vDevs;
}

using FstatFn = int (*)(int, struct stat *);
using ReadFn = ssize_t (*)(int, void *, size_t);

// RTLD_NEXT finds the definition after this program's own, which is the C library's. Calling fstat
// by name here would enter the replacement below again.
inline FstatFn RealFstat()
{
    static FstatFn s_pfn = reinterpret_cast<FstatFn>(dlsym(RTLD_NEXT, "fstat"));
    return s_pfn;
}

inline ReadFn RealRead()
{
    static ReadFn s_pfn = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    return s_pfn;
}

inline FAKE_DEV_S *FakeFind(int iFd)
{
    // With no fake registered, the lookup costs no system call and leaves errno alone.
    if (FakeDevs().empty()) {
        return nullptr;
    }
    // 64-bit status: a device file of 2 GiB or more is found as well.
    struct stat64 st;
    if (fstat64(iFd, &st) != 0) {
        return nullptr;
    }
    for (FAKE_DEV_S &stDev : FakeDevs()) {
        // The first match wins, so a second record for the same file stays hidden until the list
        // is cleared.
        if (stDev.ulDev == st.st_dev && stDev.ulIno == st.st_ino) {
            return &stDev;
        }
    }
    return nullptr;
}

// Registers a file (created with ulSize bytes of ucFill when it does not
// exist) as a fake device; returns its record.
inline FAKE_DEV_S &FakeMtdAdd(const std::string &strPath, uint8_t ucType, uint32_t ulSize,
                              uint32_t ulEraseSize, uint8_t ucFill = 0xFF)
{
    struct stat64 st;
    // An existing file keeps its contents and ucFill is ignored. This lets a test prepare the old
    // flash contents, or a sparse file, before registering it.
    if (stat64(strPath.c_str(), &st) != 0) {
        std::vector<uint8_t> v(ulSize, ucFill);
        FILE *pst = std::fopen(strPath.c_str(), "wb");
        if (pst != nullptr) {
            if (!v.empty()) {
                std::fwrite(v.data(), 1, v.size(), pst);
            }
            std::fclose(pst);
        }
        // The inode exists only once the file has been created, so the status is taken again for
        // the identity stored below.
        stat64(strPath.c_str(), &st);
    }
    FAKE_DEV_S stDev;
    stDev.strPath = strPath;
    stDev.ulDev = st.st_dev;
    stDev.ulIno = st.st_ino;
    stDev.ucType = ucType;
    stDev.ulSize = ulSize;
    stDev.ulEraseSize = ulEraseSize;
    FakeDevs().push_back(stDev);
    return FakeDevs().back();
}

inline FAKE_DEV_S &FakeNvramAdd(const std::string &strPath)
{
    FAKE_DEV_S &stDev = FakeMtdAdd(strPath, 0, 0, 0);
    // From here on FakeIoctl takes its NVRAM branch, and MTD requests on this file fail with
    // ENOTTY.
    stDev.bNvram = true;
    return stDev;
}

// The file is opened and closed for each line, so lines stay in order with those that other
// processes append. pszFmt must hold exactly one conversion for an unsigned long long.
inline void FakeJournal(const FAKE_DEV_S &stDev, const char *pszFmt, unsigned long long ullValue)
{
    if (stDev.strJournal.empty()) {
        return;
    }
    FILE *pst = std::fopen(stDev.strJournal.c_str(), "a");
    if (pst != nullptr) {
        std::fprintf(pst, pszFmt, ullValue);
        std::fclose(pst);
    }
}

inline int FakeFail(int iErr)
{
    errno = iErr;
    return -1;
}

inline int FakeIoctl(FAKE_DEV_S &stDev, int iFd, unsigned long ulReq, void *pArg)
{
    if (stDev.bNvram) {
        if (ulReq != FAKE_NVRAM_SET) {
            return FakeFail(ENOTTY);
        }
        if (stDev.iNvramErrno != 0) {
            return FakeFail(stDev.iNvramErrno);
        }
        stDev.vItems.push_back(*static_cast<NVRAM_ITEM_S *>(pArg));
        return 0;
    }
    switch (ulReq) {
    case MEMGETINFO: {
        struct mtd_info_user *pst = static_cast<struct mtd_info_user *>(pArg);
        std::memset(pst, 0, sizeof(*pst));
        pst->type = stDev.ucType;
        pst->flags = stDev.ucType == MTD_NANDFLASH ? MTD_CAP_NANDFLASH : MTD_CAP_NORFLASH;
        pst->size = stDev.ulSize;
        pst->erasesize = stDev.ulEraseSize;
        pst->writesize = stDev.ucType == MTD_NANDFLASH ? 2048 : 1;
        pst->oobsize = stDev.ucType == MTD_NANDFLASH ? 64 : 0;
        return 0;
    }
    case MEMERASE: {
        const struct erase_info_user *pst = static_cast<const struct erase_info_user *>(pArg);
        if (stDev.ulEraseSize == 0 || pst->start % stDev.ulEraseSize != 0 ||
            pst->length != stDev.ulEraseSize ||
            (uint64_t)pst->start + pst->length > stDev.ulSize) {
            return FakeFail(EINVAL);
        }
        if (stDev.llEraseFailAt == (int64_t)pst->start) {
            FakeJournal(stDev, "erase-fail 0x%llx\n", pst->start);
            return FakeFail(EIO);
        }
        std::vector<uint8_t> v(pst->length, 0xFF);
        if (pwrite64(iFd, v.data(), v.size(), (off64_t)pst->start) != (ssize_t)v.size()) {
            return FakeFail(EIO);
        }
        FakeJournal(stDev, "erase 0x%llx\n", pst->start);
        return 0;
    }
    case MEMGETBADBLOCK: {
        uint64_t ullOffset = (uint64_t) * static_cast<const loff_t *>(pArg);
        FakeJournal(stDev, "badblock 0x%llx\n", ullOffset);
        if (stDev.iBadBlockErrno != 0) {
            return FakeFail(stDev.iBadBlockErrno);
        }
        return stDev.setBad.count(ullOffset) != 0 ? 1 : 0;
    }
    case MEMISLOCKED: {
        FLASH_ERASE_INFO_S stInfo;
        std::memcpy(&stInfo, pArg, sizeof(stInfo));
        FakeJournal(stDev, "islocked 0x%llx\n", stInfo.ulStart);
        if (stDev.iIsLockedErrno != 0) {
            return FakeFail(stDev.iIsLockedErrno);
        }
        for (uint64_t ullLocked : stDev.setLocked) {
            if (ullLocked >= stInfo.ulStart && ullLocked < (uint64_t)stInfo.ulStart + stInfo.ulLength) {
                return 1;
            }
        }
        return 0;
    }
    case MEMUNLOCK: {
        if (stDev.iUnlockErrno != 0) {
            return FakeFail(stDev.iUnlockErrno);
        }
        FLASH_ERASE_INFO_S stInfo;
        std::memcpy(&stInfo, pArg, sizeof(stInfo));
        stDev.vUnlocks.push_back(stInfo);
        return 0;
    }
    default:
        return FakeFail(ENOTTY);
    }
}

} // namespace flashtest

extern "C" int ioctl(int iFd, unsigned long ulReq, ...) noexcept
{
    va_list ap;
    va_start(ap, ulReq);
    void *pArg = va_arg(ap, void *);
    va_end(ap);
    flashtest::FAKE_DEV_S *pstDev = flashtest::FakeFind(iFd);
    if (pstDev != nullptr) {
        return flashtest::FakeIoctl(*pstDev, iFd, ulReq, pArg);
    }
    // The raw system call is used because calling ioctl by name would come back to this function.
    return (int)syscall(SYS_ioctl, iFd, ulReq, pArg);
}

extern "C" int fstat(int iFd, struct stat *pst) noexcept
{
    int iRet = flashtest::RealFstat()(iFd, pst);
    if (iRet == 0 && flashtest::FakeFind(iFd) != nullptr) {
        // Swaps the file type bits and keeps the permissions: a regular file with mode 0100600 is
        // reported as 0020600, a character device.
        pst->st_mode = (pst->st_mode & ~S_IFMT) | S_IFCHR;
    }
    return iRet;
}

extern "C" ssize_t read(int iFd, void *pBuf, size_t ulCount)
{
    flashtest::FAKE_DEV_S *pstDev = nullptr;
    // The descriptor is looked up only when some record asks for a flipped bit, so other tests
    // read without the extra status call.
    for (flashtest::FAKE_DEV_S &stDev : flashtest::FakeDevs()) {
        if (stDev.llFlipAt >= 0) {
            pstDev = flashtest::FakeFind(iFd);
            break;
        }
    }
    if (pstDev == nullptr || pstDev->llFlipAt < 0) {
        return flashtest::RealRead()(iFd, pBuf, ulCount);
    }
    // The position must be taken before the read, which moves it.
    off_t lPos = lseek(iFd, 0, SEEK_CUR);
    ssize_t lRet = flashtest::RealRead()(iFd, pBuf, ulCount);
    // Changes the caller's buffer, not the file. With llFlipAt 73733, a read of 8192 bytes at
    // 73728 gets bit 0 of its byte 5 inverted. A failed lseek, as on a pipe, leaves the data as
    // read.
    if (lRet > 0 && lPos >= 0 && pstDev->llFlipAt >= (int64_t)lPos &&
        pstDev->llFlipAt < (int64_t)lPos + lRet) {
        static_cast<uint8_t *>(pBuf)[pstDev->llFlipAt - lPos] ^= 0x01;
    }
    return lRet;
}
