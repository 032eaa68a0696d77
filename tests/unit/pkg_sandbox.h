// Test programs that touch the fixed paths under /tmp and /var/log, or run
// servers, move before main into private mount and network namespaces: fresh
// tmpfs over /tmp and /var/log and a loopback of their own. Where that is not
// possible (not root, or under an emulator), g_bPkgSandbox stays false and the
// tests that need it skip.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

inline bool PKG_LoopbackUp()
{
    int iSock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (iSock < 0) {
        return false;
    }
    struct ifreq stReq;
    std::memset(&stReq, 0, sizeof(stReq));
    std::strncpy(stReq.ifr_name, "lo", IFNAMSIZ - 1);
    bool bOk = ioctl(iSock, SIOCGIFFLAGS, &stReq) == 0;
    stReq.ifr_flags |= IFF_UP;
    bOk = bOk && ioctl(iSock, SIOCSIFFLAGS, &stReq) == 0;
    close(iSock);
    return bOk;
}

// The loopback servers' scripts (tests/servers), copied into the private /tmp:
// the source tree itself may lie under the /tmp that the sandbox hides.
#define PKG_SERVER_DIR "/tmp/pkg_servers"

inline std::string PKG_ReadWhole(const std::string &strPath)
{
    std::ifstream stIn(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stIn), {});
}

inline bool PKG_EnterSandbox()
{
    std::string strSource = __FILE__;
    strSource.erase(strSource.rfind('/'));
    strSource += "/../servers/";
    const char *const apszScripts[] = {"pkg_httpd.py", "pkg_ftpd.py"};
    std::string astrScripts[2];
    for (int i = 0; i < 2; ++i) {
        astrScripts[i] = PKG_ReadWhole(strSource + apszScripts[i]);
    }

    if (getenv("PKG_NO_SANDBOX") != nullptr || geteuid() != 0 ||
        unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, "size=256m,mode=1777") != 0 ||
        mount("tmpfs", "/var/log", "tmpfs", 0, "size=16m") != 0) {
        return false;
    }
    mkdir(PKG_SERVER_DIR, 0755);
    for (int i = 0; i < 2; ++i) {
        std::ofstream stOut(std::string(PKG_SERVER_DIR "/") + apszScripts[i], std::ios::binary);
        stOut << astrScripts[i];
    }
    return PKG_LoopbackUp();
}

inline const bool g_bPkgSandbox = PKG_EnterSandbox();

#define PKG_NEED_SANDBOX()                                                        \
    do {                                                                          \
        if (!g_bPkgSandbox) {                                                     \
            GTEST_SKIP() << "needs root and private namespaces for /tmp and lo";  \
        }                                                                         \
    } while (0)
