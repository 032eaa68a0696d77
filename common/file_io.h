// File helpers: descriptor and stream guards, full reads and writes, bounded
// text copies, files created afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <sys/types.h>
#include <unistd.h>

// Closes a descriptor (when one was opened) as it goes out of scope.
struct UPDATE_FD_GUARD_S {
    int iFd;
    explicit UPDATE_FD_GUARD_S(int iNewFd) : iFd(iNewFd) {}
    UPDATE_FD_GUARD_S(const UPDATE_FD_GUARD_S &) = delete;
    UPDATE_FD_GUARD_S &operator=(const UPDATE_FD_GUARD_S &) = delete;
    ~UPDATE_FD_GUARD_S()
    {
        if (iFd >= 0) {
            close(iFd);
        }
    }
};

// A stream from fopen or fdopen, or a pipe from popen, closed as it goes out
// of scope.
struct StdioFileCloser {
    void operator()(FILE *pst) const { std::fclose(pst); }
};
struct StdioPipeCloser {
    void operator()(FILE *pst) const { pclose(pst); }
};
using StdioFile = std::unique_ptr<FILE, StdioFileCloser>;
using StdioPipe = std::unique_ptr<FILE, StdioPipeCloser>;

// Bounded copy of a text into a buffer of ulSize bytes, cut to fit.
void FUNC_CopyText(char *pszDst, size_t ulSize, const char *pszSrc);

// Reads up to ulLen bytes, fewer only at the end of the file; -1 on an error.
ssize_t UPDATE_ReadFull(int iFd, void *pvBuf, size_t ulLen);
// Writes the whole buffer; false on an error.
bool UPDATE_WriteFull(int iFd, const uint8_t *pucBuf, size_t ulLen);

// Frees a fixed name before this program or a tool it starts writes it:
// what stands under the name, a link included, is removed, so that the
// writer creates a file of its own. A directory is not removed. 0 when the
// name is free, else -1 with errno set (EISDIR for a directory) and the
// refusal "remove %s failed, error: %s" in the log and on standard output.
int FUNC_FreeName(const char *pszPath);

// Opens a file created afresh for writing (iFlags: O_WRONLY or O_RDWR): what
// stood under the name, a link included, is removed first, and the open never
// follows a link. The descriptor, or -1 with errno set.
int FUNC_OpenAfresh(const char *pszPath, int iFlags, mode_t iMode);

// Opens a fixed file for writing (iFlags: O_WRONLY or O_RDWR, with O_SYNC or
// O_TRUNC if wanted) without following a link: a regular file of one name is
// opened as it stands (and only then truncated, with O_TRUNC); anything else
// under the name (a link, a second name of another file, a FIFO, a device)
// is removed and the file created afresh. The descriptor, or -1 with errno
// set.
int FUNC_OpenRegular(const char *pszPath, int iFlags, mode_t iMode);
