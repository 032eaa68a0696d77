// Driver pieces that run no outside tool: the applet table, the start lines,
// the single-instance test's refusal of a name that does not fit, and the
// roads of the driver that end before the copy to /tmp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flash_eraseall.h"
#include "flashcp.h"
#include "update_download_stat.h"
#include "update_driver.h"
#include "update_log.h"
#include "update_progress.h"
#include "update_shared.h"
#include "update_types.h"
#include "found_testutil.h"

namespace {

TEST(Applet, NamesAndLookup)
{
    EXPECT_EQ(APPLET_IsName("flashcp"), 1);
    EXPECT_EQ(APPLET_IsName(""), 1);
    EXPECT_EQ(APPLET_IsName("-tftp"), 0);
    EXPECT_EQ(APPLET_IsName("-"), 0);

    EXPECT_EQ(APPLET_Find("update"), &UPDATE_Main);
    EXPECT_EQ(APPLET_Find("flashcp"), &FLASHCP_Main);
    EXPECT_EQ(APPLET_Find("flash_eraseall"), &ERASEALL_Main);
    for (const char *pszWord : {"", "flash", "flashcpx", "FLASHCP", "update ", "-flashcp", "all"}) {
        EXPECT_EQ(APPLET_Find(pszWord), nullptr) << pszWord;
    }
    EXPECT_STREQ(g_astApplets[0].pszName, "update");
    EXPECT_STREQ(g_astApplets[1].pszName, "flashcp");
    EXPECT_STREQ(g_astApplets[2].pszName, "flash_eraseall");
}

class StartLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pstLogFile = std::tmpfile();
        ASSERT_NE(g_pstLogFile, nullptr);
        std::memset(&m_stParam, 0, sizeof(m_stParam));
    }
    void TearDown() override { UPDATE_LogClose(); }

    // Runs the start lines for the words; returns stdout, leaves the log in m_strLog.
    std::string Run(std::vector<std::string> vecWords)
    {
        TestArgv stArgs(std::move(vecWords));
        testing::internal::CaptureStdout();
        UPDATE_LogStartInfo(stArgs.Argc(), stArgs.Argv(), &m_stParam);
        std::string strOut = testing::internal::GetCapturedStdout();
        m_strLog = ReadWholeStream(g_pstLogFile);
        return strOut;
    }

    UPDATE_PARAM_S m_stParam;
    std::string m_strLog;
};

TEST_F(StartLines, PasswordIsMaskedOnTheStartAndParameterLines)
{
    m_stParam.usTransType = UPDATE_TRANS_FTP;
    m_stParam.usUpdateType = 0x42;
    m_stParam.usForceFlag = 1;
    std::strcpy(m_stParam.szRemote, "127.0.0.1");
    std::strcpy(m_stParam.szUser, "admin");
    std::strcpy(m_stParam.szPassword, "secret");
    std::string strOut = Run({"update", "-ftp", "127.0.0.1", "program", "-u", "admin", "-p", "secret", "-f"});

    const std::string strStart =
        "Start update process: update -ftp 127.0.0.1 program -u admin -p " UPDATE_PASSWORD_MASK " -f \n";
    EXPECT_EQ(strOut, strStart);
    EXPECT_EQ(m_strLog.find("secret"), std::string::npos) << m_strLog;
    EXPECT_NE(m_strLog.find("]" + strStart), std::string::npos) << m_strLog;
    EXPECT_NE(m_strLog.find("]TransType:1, UpdateType:66, ForceFlag:1, remote:127.0.0.1, user:admin, "
                            "password:" UPDATE_PASSWORD_MASK "\n"),
              std::string::npos)
        << m_strLog;
    // The start line comes first, the parameter line goes to the log only.
    EXPECT_LT(m_strLog.find("Start update"), m_strLog.find("TransType"));
    EXPECT_EQ(strOut.find("TransType"), std::string::npos);
}

TEST_F(StartLines, EveryWordAfterAPasswordOptionIsMasked)
{
    EXPECT_EQ(Run({"update", "-tftp", "1.2.3.4", "all", "-password", "pw1", "-p"}),
              "Start update process: update -tftp 1.2.3.4 all -password " UPDATE_PASSWORD_MASK " -p \n");
    // "-u -p x": the parser takes "-p" as the user; masking "x" as well hides
    // nothing that should be seen.
    EXPECT_EQ(Run({"update", "-u", "-p", "x"}),
              "Start update process: update -u -p " UPDATE_PASSWORD_MASK " \n");
    EXPECT_EQ(Run({"update", "-p", "-p", "y"}),
              "Start update process: update -p " UPDATE_PASSWORD_MASK " " UPDATE_PASSWORD_MASK " \n");
}

TEST_F(StartLines, LongCommandLineIsCutAt511Characters)
{
    std::string strOut = Run({"update", "-local", std::string(600, 'd'), "all"});
    const std::string strHead = "Start update process: ";
    ASSERT_EQ(strOut.rfind(strHead, 0), 0u);
    std::string strJoined = strOut.substr(strHead.size());
    ASSERT_FALSE(strJoined.empty());
    EXPECT_EQ(strJoined.back(), '\n');
    strJoined.pop_back();
    EXPECT_EQ(strJoined, ("update -local " + std::string(600, 'd')).substr(0, 511));
}

TEST(CountPid, NameThatDoesNotFitTheCommandIsRefused)
{
    EXPECT_EQ(FUNC_CountPid(nullptr), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FUNC_CountPid(std::string(300, 'n').c_str()), -1);
    // Quoting makes a name of 230 quotes far longer than the command.
    EXPECT_EQ(FUNC_CountPid(std::string(230, '\'').c_str()), -1);
    testing::internal::GetCapturedStdout();
}

// Runs the driver with the words; returns its result and stdout.
int RunMain(std::vector<std::string> vecWords, std::string &strOut)
{
    TestArgv stArgs(std::move(vecWords));
    testing::internal::CaptureStdout();
    int iRet = UPDATE_Main(stArgs.Argc(), stArgs.Argv());
    strOut = testing::internal::GetCapturedStdout();
    return iRet;
}

TEST(Driver, NoArgumentPrintsTheUsageAndFails)
{
    std::string strOut;
    EXPECT_EQ(RunMain({"update"}, strOut), -1);
    EXPECT_EQ(strOut.rfind("Update v2.01\n", 0), 0u);
    EXPECT_NE(g_pstBoardInfo, nullptr);
}

TEST(Driver, InformationRequestsEndWithZero)
{
    std::string strOut;
    EXPECT_EQ(RunMain({"update", "-h"}, strOut), 0);
    EXPECT_NE(strOut.find("        -help     print help\n"), std::string::npos);
    EXPECT_EQ(RunMain({"update", "all", "-help"}, strOut), 0);
    EXPECT_NE(strOut.find("Usage: update"), std::string::npos);
    // The nested "update" applet enters the driver again.
    EXPECT_EQ(RunMain({"busybox", "update", "-h"}, strOut), 0);
    EXPECT_NE(strOut.find("Usage: update"), std::string::npos);
    EXPECT_EQ(RunMain({"busybox", "update"}, strOut), -1);
    EXPECT_EQ(g_pstLogFile, nullptr);
}

TEST(Driver, SharedRecordsAreClearedOnEntry)
{
    // The progress and download records start cleared.
    g_stUpdateProgress.lError = -4;
    g_stDownloadStat.ulStat = 2;
    std::string strOut;
    EXPECT_EQ(RunMain({"update", "-h"}, strOut), 0);
    EXPECT_EQ(g_stUpdateProgress.lError, 0);
    EXPECT_EQ(g_stDownloadStat.ulStat, 0u);
}

} // namespace
