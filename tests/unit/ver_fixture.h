// Fixture files for the version-file reader and the probes: a scratch
// directory under the test's working directory, and a probe source that reads
// its files instead of the device's.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_stream.h"
#include "update_log.h"
#include "update_probe.h"

class VerScratch {
public:
    VerScratch()
    {
        char szTemplate[] = "ver_scratch.XXXXXX";
        const char *pszDir = mkdtemp(szTemplate);
        if (pszDir == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        m_strDir = std::filesystem::absolute(pszDir).string();
        m_strVersion = Path("program.version");
        m_strFallback = Path("root.version");
        m_strBoardCmd = "cat " + Path("board_type") + " 2>/dev/null";
        m_strUbootCmd = "cat " + Path("uboot_rev") + " 2>/dev/null";
        m_strCmdlineCmd = "cat " + Path("cmdline") + " 2>/dev/null";
        m_strMounts = Path("mounts");
        m_stSrc = {m_strVersion.c_str(), m_strFallback.c_str(), m_strBoardCmd.c_str(),
                   m_strUbootCmd.c_str(), m_strCmdlineCmd.c_str(), m_strMounts.c_str()};
    }
    ~VerScratch()
    {
        std::error_code ec;
        if (!m_strDir.empty()) {
            std::filesystem::remove_all(m_strDir, ec);
        }
    }
    VerScratch(const VerScratch &) = delete;
    VerScratch &operator=(const VerScratch &) = delete;

    const std::string &Dir() const { return m_strDir; }
    std::string Path(const std::string &strName) const { return m_strDir + "/" + strName; }

    void Write(const std::string &strName, const std::string &strText) const
    {
        std::ofstream(Path(strName), std::ios::binary | std::ios::trunc) << strText;
    }

    // Writes the file unless pszText is nullptr (no such file).
    void WriteIf(const std::string &strName, const char *pszText) const
    {
        if (pszText != nullptr) {
            Write(strName, pszText);
        }
    }

    void Remove(const std::string &strName) const
    {
        std::error_code ec;
        std::filesystem::remove(Path(strName), ec);
    }

    const UPDATE_PROBE_SRC_S *Src() const { return &m_stSrc; }

private:
    std::string m_strDir;
    std::string m_strVersion, m_strFallback, m_strBoardCmd, m_strUbootCmd, m_strCmdlineCmd,
        m_strMounts;
    UPDATE_PROBE_SRC_S m_stSrc{};
};

// Points the log at a scratch stream for the lifetime of the object.
class VerLogCapture {
public:
    VerLogCapture() { g_pstLogFile = std::tmpfile(); }
    ~VerLogCapture() { UPDATE_LogClose(); }
    VerLogCapture(const VerLogCapture &) = delete;
    VerLogCapture &operator=(const VerLogCapture &) = delete;

    std::string Text() const
    {
        return g_pstLogFile == nullptr ? std::string() : ReadWholeStream(g_pstLogFile);
    }
};
