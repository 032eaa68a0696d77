// Helpers of the flash tests: temporary directories and files, running an
// applet in a child process, capturing standard output of in-process calls,
// and recording stand-ins for the device tools.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace flashtest {

// A temporary directory, removed with its contents at the end of the test.
struct TempDir {
    std::string strPath;
    TempDir()
    {
        const char *pszBase = std::getenv("TMPDIR");
        std::string strTemplate = std::string(pszBase != nullptr ? pszBase : "/tmp") + "/flt.XXXXXX";
        std::vector<char> acBuf(strTemplate.begin(), strTemplate.end());
        acBuf.push_back('\0');
        if (mkdtemp(acBuf.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        }
        strPath = acBuf.data();
    }
    ~TempDir()
    {
        std::string strCmd = "rm -rf '" + strPath + "'";
        if (std::system(strCmd.c_str()) != 0) {
            std::fprintf(stderr, "could not remove %s\n", strPath.c_str());
        }
    }
    std::string operator/(const std::string &strName) const { return strPath + "/" + strName; }
};

inline void WriteFile(const std::string &strPath, const std::vector<uint8_t> &vData)
{
    std::ofstream stOut(strPath, std::ios::binary | std::ios::trunc);
    stOut.write(reinterpret_cast<const char *>(vData.data()), (std::streamsize)vData.size());
    ASSERT_TRUE(stOut.good()) << strPath;
}

inline void WriteText(const std::string &strPath, const std::string &strText)
{
    WriteFile(strPath, std::vector<uint8_t>(strText.begin(), strText.end()));
}

inline std::vector<uint8_t> ReadFile(const std::string &strPath)
{
    std::ifstream stIn(strPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stIn)),
                                std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string &strPath)
{
    std::vector<uint8_t> v = ReadFile(strPath);
    return std::string(v.begin(), v.end());
}

// Bytes that no erase (0xFF) or zero fill reproduces: a position hash.
inline std::vector<uint8_t> Pattern(size_t ulSize, uint32_t ulSeed)
{
    std::vector<uint8_t> v(ulSize);
    uint32_t x = ulSeed * 2654435761u + 1;
    for (size_t i = 0; i < ulSize; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v[i] = (uint8_t)(x % 0xFE); // never 0xFF
    }
    return v;
}

struct RUN_S {
    int iStatus; // exit status, or -1 when the child did not exit normally
    std::string strOut;
    std::string strErr;
};

// fork() of glibc 2.36 crashes in the child under qemu-arm 7.2 user
// emulation; a plain clone of this single-threaded test process does not.
inline pid_t ForkChild()
{
#ifdef __arm__
    return (pid_t)syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
#else
    return fork();
#endif
}

// The error text of an ioctl that a plain file refuses on this platform
// (qemu user emulation answers requests it does not know with ENOSYS).
inline std::string PlainFileIoctlError(const std::string &strPath, unsigned long ulRequest)
{
    int iFd = open(strPath.c_str(), O_RDWR);
    char acArg[2048] = {};
    int iRet = ioctl(iFd, ulRequest, acArg);
    int iErr = errno;
    close(iFd);
    return iRet < 0 ? std::strerror(iErr) : "(accepted)";
}

// Runs fn in a child process; its return value or its exit() is the status.
inline RUN_S RunInChild(const std::function<int()> &fn)
{
    TempDir stDir;
    std::string strOut = stDir / "out";
    std::string strErr = stDir / "err";
    std::fflush(nullptr);
    pid_t iPid = ForkChild();
    if (iPid == 0) {
        int iOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int iErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(iOut, 1);
        dup2(iErr, 2);
        int iRet = fn();
        std::fflush(nullptr);
        _exit(iRet & 0xff);
    }
    RUN_S stRun{-1, "", ""};
    int iStatus = 0;
    if (iPid > 0 && waitpid(iPid, &iStatus, 0) == iPid && WIFEXITED(iStatus)) {
        stRun.iStatus = WEXITSTATUS(iStatus);
    }
    stRun.strOut = ReadText(strOut);
    stRun.strErr = ReadText(strErr);
    return stRun;
}

// Runs an applet entry in a child process, as the multi-call program would.
inline RUN_S RunApplet(int (*pfnMain)(int, char **), std::vector<std::string> vArgs)
{
    return RunInChild([&] {
        std::vector<char *> vArgv;
        for (std::string &s : vArgs) {
            vArgv.push_back(s.data());
        }
        vArgv.push_back(nullptr);
        return pfnMain((int)vArgs.size(), vArgv.data());
    });
}

// Runs fn in this process with standard output going to a file; returns
// what it printed (also what child processes printed meanwhile).
inline std::string CaptureStdout(const std::function<void()> &fn)
{
    TempDir stDir;
    std::string strPath = stDir / "stdout";
    std::fflush(stdout);
    int iSaved = dup(1);
    int iFd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(iFd, 1);
    close(iFd);
    fn();
    std::fflush(stdout);
    dup2(iSaved, 1);
    close(iSaved);
    return ReadText(strPath);
}

// A recording stand-in for a device tool: each run appends "$0 $*" to the
// journal and exits with the number in <tool>.rc (0 when absent).
inline std::string MakeTool(const TempDir &stDir, const std::string &strName,
                            const std::string &strJournal)
{
    std::string strPath = stDir / strName;
    WriteText(strPath, "#!/bin/sh\n"
                       "echo \"$0 $*\" >> '" + strJournal + "'\n"
                       "rc=0\n"
                       "[ -f \"$0.rc\" ] && rc=$(cat \"$0.rc\")\n"
                       "exit $rc\n");
    chmod(strPath.c_str(), 0755);
    return strPath;
}

inline void SetToolStatus(const std::string &strTool, int iStatus)
{
    WriteText(strTool + ".rc", std::to_string(iStatus) + "\n");
}

inline std::vector<std::string> Lines(const std::string &strText)
{
    std::vector<std::string> v;
    std::istringstream stIn(strText);
    std::string strLine;
    while (std::getline(stIn, strLine)) {
        v.push_back(strLine);
    }
    return v;
}

inline size_t CountOf(const std::string &strText, const std::string &strNeedle)
{
    size_t n = 0;
    for (size_t i = strText.find(strNeedle); i != std::string::npos;
         i = strText.find(strNeedle, i + strNeedle.size())) {
        ++n;
    }
    return n;
}

} // namespace flashtest
