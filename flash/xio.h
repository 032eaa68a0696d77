// I/O wrappers of the applets: on failure they report and end the process
// with status 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/types.h>

int XIO_Open3(const char *pszPath, int iFlags, mode_t iMode);
int XIO_Open(const char *pszPath, int iFlags);
// 64-bit positions also where off_t has 32 bits (offsets from 2 GiB on).
int64_t XIO_Lseek(int iFd, int64_t llOffset, int iWhence);
// One read or write, repeated while it is interrupted; the call's result.
ssize_t XIO_SafeRead(int iFd, void *pBuf, size_t ulCount);
ssize_t XIO_SafeWrite(int iFd, const void *pBuf, size_t ulCount);
// Loops until ulCount bytes (or end of file); the bytes moved, or the error
// result when nothing moved.
ssize_t XIO_FullRead(int iFd, void *pBuf, size_t ulCount);
ssize_t XIO_FullWrite(int iFd, const void *pBuf, size_t ulCount);
// Exactly ulCount bytes, or "short read" and exit.
void XIO_Read(int iFd, void *pBuf, size_t ulCount);
int XIO_Ioctl(int iFd, unsigned long ulRequest, void *pArg);
void *XIO_Malloc(size_t ulSize);
