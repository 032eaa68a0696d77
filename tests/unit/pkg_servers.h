// Loopback servers for the fetch and download tests, run as child processes
// of the test (inside its private network namespace, see pkg_sandbox.h).
#pragma once

#include "pkg_sandbox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A server script, as the sandbox copied it (see pkg_sandbox.h).
inline std::string PKG_ServerScript(const char *pszName)
{
    return std::string(PKG_SERVER_DIR "/") + pszName;
}

inline const char *PKG_Python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

inline bool PKG_PortOpen(uint16_t usPort)
{
    int iSock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (iSock < 0) {
        return false;
    }
    sockaddr_in stAddr{};
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = htons(usPort);
    stAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool bOk = connect(iSock, reinterpret_cast<sockaddr *>(&stAddr), sizeof(stAddr)) == 0;
    close(iSock);
    return bOk;
}

// One server process; stopped (by its own pid) when the object goes.
struct PkgServer {
    pid_t iPid = -1;

    bool Start(const std::vector<std::string> &vecArgv, uint16_t usTcpPort)
    {
        iPid = fork();
        if (iPid == 0) {
            std::vector<char *> vecPtrs;
            for (const std::string &strArg : vecArgv) {
                vecPtrs.push_back(const_cast<char *>(strArg.c_str()));
            }
            vecPtrs.push_back(nullptr);
            execvp(vecPtrs[0], vecPtrs.data());
            _exit(127);
        }
        if (iPid < 0 || usTcpPort == 0) {
            return iPid > 0;
        }
        for (int i = 0; i < 500; ++i) {
            if (PKG_PortOpen(usTcpPort)) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    ~PkgServer()
    {
        if (iPid > 0) {
            kill(iPid, SIGTERM);
            int iStatus = 0;
            waitpid(iPid, &iStatus, 0);
        }
    }
};

// Whether a UDP socket is bound to the port (in this network namespace).
inline bool PKG_UdpPortBound(uint16_t usPort)
{
    char szPort[8];
    std::snprintf(szPort, sizeof(szPort), ":%04X ", usPort);
    FILE *pstFile = std::fopen("/proc/net/udp", "r");
    if (pstFile == nullptr) {
        return false;
    }
    char szLine[512];
    bool bFound = false;
    while (!bFound && std::fgets(szLine, sizeof(szLine), pstFile) != nullptr) {
        bFound = std::strstr(szLine, szPort) != nullptr;
    }
    std::fclose(pstFile);
    return bFound;
}
