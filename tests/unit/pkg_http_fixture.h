// A loopback HTTP server (tests/servers/pkg_httpd.py) in the test's private
// namespaces, and the download record reset before each test.
#pragma once

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "pkg_sandbox.h"
#include "pkg_servers.h"
#include "pkg_testfile.h"
#include "update_download_stat.h"
#include "update_log.h"
#include "update_package.h"
#include "update_progress.h"

// Gives each download test an empty document root, a running loopback HTTP server and zeroed
// progress and download records. SetUp clears the old files before it starts the server, so the
// request log holds nothing from an earlier test. Serve places a file that Url can address, and
// Requests and Text read back what is on disk afterwards. The server belongs to the fixture
// object, so it is stopped by its destructor, after TearDown.
class PkgHttp : public ::testing::Test {
protected:
    static constexpr uint16_t HTTP_PORT = 8080;
    PkgServer stServer;

    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void SetUp() override
    {
        // The macro returns from SetUp when it skips, so without the sandbox the rm below never
        // reaches the real /tmp.
        PKG_NEED_SANDBOX();
        ASSERT_EQ(std::system("rm -rf /tmp/www /tmp/Program.bin /tmp/download_stat.log "
                              "/tmp/http.log /tmp/update_rate.log /tmp/pkg_http.log; "
                              "mkdir -p /tmp/www"),
                  0);
        ASSERT_TRUE(stServer.Start({PKG_Python(), PKG_ServerScript("pkg_httpd.py"), "/tmp/www",
                                    "/tmp/http.log", std::to_string(HTTP_PORT), "60"},
                                   HTTP_PORT));
        std::memset(&g_stDownloadStat, 0, sizeof(g_stDownloadStat));
        std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
        g_pstLogFile = std::fopen("/tmp/pkg_http.log", "a");
    }

    // GoogleTest runs this even after SetUp skipped or failed, so it can be called when no log was
    // opened.
    void TearDown() override { UPDATE_LogClose(); }

    static std::string Url(const std::string &strPath)
    {
        return "http://127.0.0.1:" + std::to_string(HTTP_PORT) + strPath;
    }

    static std::vector<uint8_t> Serve(const std::string &strName, size_t ulLen)
    {
        // The length is passed for both arguments, so equal lengths ask for the same pattern.
        std::vector<uint8_t> vecData = PkgPattern(ulLen, (uint32_t)ulLen);
        PkgWriteFile("/tmp/www/" + strName, vecData);
        return vecData;
    }

    static std::string Text(const std::string &strPath)
    {
        std::vector<uint8_t> vecData = PkgReadFile(strPath);
        return std::string(vecData.begin(), vecData.end());
    }

    static std::vector<std::string> Requests()
    {
        // A log that does not exist yet gives an empty list.
        std::ifstream stIn("/tmp/http.log");
        std::vector<std::string> vecLines;
        for (std::string strLine; std::getline(stIn, strLine);) {
            vecLines.push_back(strLine);
        }
        return vecLines;
    }

    static bool Exists(const char *pszPath) { return access(pszPath, F_OK) == 0; }

    // After a failed or too-small download neither file is left.
    static void ExpectDropped()
    {
        EXPECT_FALSE(Exists(UPDATE_BIN_FILE));
        EXPECT_FALSE(Exists(UPDATE_DOWNLOAD_STAT_FILE));
        EXPECT_EQ(g_stUpdateProgress.lError, -1);
        EXPECT_EQ(Text(UPDATE_RATE_FILE), "101");
    }
};
