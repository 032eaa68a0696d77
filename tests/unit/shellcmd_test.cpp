// Shell-command helpers: FUNC_System, FUNC_ExecWait, quoting and formatting.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <pthread.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_stream.h"

#include "shell_cmd.h"
#include "update_log.h"

namespace {

// The search resumes one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int CountOf(const std::string &strText, const std::string &strPart)
{
    int iCount = 0;
    for (size_t ulPos = strText.find(strPart); ulPos != std::string::npos;
         ulPos = strText.find(strPart, ulPos + 1)) {
        ++iCount;
    }
    return iCount;
}

struct SystemCase {
    const char *pszCmd;
    int iResult;
};

// FUNC_System gives the exit code itself and not the raw wait status, in which an exit code of 3
// would read as 768. A shell ended by a signal gives -1; $$ is the shell's own process number, so
// the kill rows end the shell that runs them. 127 is the shell's code for a command it can't find.
TEST(FuncSystem, ReducesTheWaitStatus)
{
    const SystemCase astCases[] = {
        {"exit 3", 3},
        {"exit 0", 0},
        {"true", 0},
        {"exit 255", 255},
        {"no_such_command_for_the_update_test 2>/dev/null", 127},
        {"kill -9 $$", -1},
        {"kill -15 $$", -1},
    };
    for (const SystemCase &stCase : astCases) {
        EXPECT_EQ(FUNC_System(stCase.pszCmd), stCase.iResult) << stCase.pszCmd;
    }
}

// Runs the vector, returns the result and what was printed; with pstrLog,
// also what reached the log's file.
int ExecWait(std::vector<const char *> vecArgs, std::string &strOut,
             std::string *pstrLog = nullptr)
{
    char szLog[] = "/tmp/shellcmd_log.XXXXXX";
    if (pstrLog != nullptr) {
        const int iFd = mkstemp(szLog);
        if (iFd < 0) {
            return -100;
        }
        close(iFd);
        g_pstLogFile = std::fopen(szLog, "a");
    }
    vecArgs.push_back(nullptr);
    testing::internal::CaptureStdout();
    int iRet = FUNC_ExecWait(const_cast<char *const *>(vecArgs.data()));
    strOut = testing::internal::GetCapturedStdout();
    if (pstrLog != nullptr) {
        std::ifstream stIn(szLog, std::ios::binary);
        pstrLog->assign(std::istreambuf_iterator<char>(stIn), {});
        UPDATE_LogClose();
        unlink(szLog);
    }
    return iRet;
}

TEST(FuncExecWait, ExitStatusOfTheProgram)
{
    std::string strOut;
    EXPECT_EQ(ExecWait({"/bin/sh", "-c", "exit 3"}, strOut), 3);
    EXPECT_EQ(strOut, "");
    EXPECT_EQ(ExecWait({"/bin/sh", "-c", "exit 0"}, strOut), 0);
    EXPECT_EQ(strOut, "");
}

TEST(FuncExecWait, MissingProgramIsReportedWithTheErrorTextAndGivesOne)
{
    std::string strOut;
    std::string strLog;
    EXPECT_EQ(ExecWait({"/nonexistent/for/the/update/test", "-x"}, strOut, &strLog), 1);
    const std::string strLine = std::string("Failed to exe cmd ") + std::strerror(ENOENT) + "\n";
    EXPECT_EQ(strOut, strLine);
    EXPECT_EQ(CountOf(strLog, "]" + strLine), 1) << strLog;
}

// "sh" without a slash isn't looked up in PATH and fails like a missing file, so callers must pass
// the full path of a program.
TEST(FuncExecWait, NoSearchOfTheCommandPath)
{
    std::string strOut;
    EXPECT_EQ(ExecWait({"sh", "-c", "exit 0"}, strOut), 1);
    EXPECT_EQ(strOut, std::string("Failed to exe cmd ") + std::strerror(ENOENT) + "\n");
}

TEST(FuncExecWait, KilledBySignalGivesMinusOne)
{
    for (int iSig : {SIGKILL, SIGTERM}) {
        std::string strOut;
        std::string strLog;
        std::string strCmd = "kill -" + std::to_string(iSig) + " $$";
        EXPECT_EQ(ExecWait({"/bin/sh", "-c", strCmd.c_str()}, strOut, &strLog), -1);
        int iPid = 0;
        int iGotSig = 0;
        ASSERT_EQ(std::sscanf(strOut.c_str(), "%d killed by signal %d\n", &iPid, &iGotSig), 2) << strOut;
        EXPECT_GT(iPid, 0);
        EXPECT_EQ(iGotSig, iSig);
        EXPECT_EQ(strOut, std::to_string(iPid) + " killed by signal " + std::to_string(iSig) + "\n");
        EXPECT_EQ(CountOf(strLog, "]" + strOut), 1) << strLog;
    }
}

TEST(FuncExecWait, StoppedAndContinuedChildIsReportedOnceEachThenItsStatus)
{
    // The child stops itself; a helper continues it once it has been stopped
    // for a while (a stop that is continued before the wait is never reported).
    std::string strOut;
    // In the background part $$ is still the main shell's number. The helper polls /proc until
    // that shell shows state T, then waits another 0.5 s so the parent can collect the stop before
    // the continue arrives. The shell's own sleep after the stop leaves time for the continue to
    // be reported before exit 4.
    int iRet = ExecWait({"/bin/sh", "-c",
                         "(until grep -q '^[0-9]* ([^)]*) T' /proc/$$/stat; do sleep 0.05; done; "
                         "sleep 0.5; kill -CONT $$) & "
                         "kill -STOP $$; sleep 0.5; exit 4"},
                        strOut);
    EXPECT_EQ(iRet, 4);
    EXPECT_EQ(CountOf(strOut, " stopped by signal " + std::to_string(SIGSTOP) + "\n"), 1) << strOut;
    EXPECT_EQ(CountOf(strOut, " continued by signal\n"), 1) << strOut;
    EXPECT_LT(strOut.find("stopped"), strOut.find("continued"));
}

TEST(FuncExecWait, InterruptedWaitGoesOnUntilTheChildEnds)
{
    // A handler without SA_RESTART makes waitpid fail with EINTR.
    struct sigaction stAct = {};
    struct sigaction stOld = {};
    // The handler does nothing; it only has to exist, because the default action of SIGUSR1 would
    // end the test process.
    stAct.sa_handler = [](int) {};
    sigemptyset(&stAct.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &stAct, &stOld), 0);

    // Taken on the test's own thread, which is the one that waits for the child. pthread_kill then
    // interrupts exactly that thread, whereas a signal sent to the process could be handled by
    // another.
    pthread_t stWaiter = pthread_self();
    std::atomic<bool> bDone{false};
    std::thread stPoker([&] {
        while (!bDone) {
            // One signal every 50 ms against a child that sleeps 0.5 s interrupts the wait about
            // ten times.
            usleep(50 * 1000);
            pthread_kill(stWaiter, SIGUSR1);
        }
    });
    std::string strOut;
    int iRet = ExecWait({"/bin/sh", "-c", "sleep 0.5; exit 5"}, strOut);
    bDone = true;
    // The poking thread must have ended before the old handler comes back, or a late signal could
    // meet the default action and end the process.
    stPoker.join();
    sigaction(SIGUSR1, &stOld, nullptr);

    EXPECT_EQ(iRet, 5);
    EXPECT_EQ(strOut, "");
}

// The calling thread's command bound for a scope.
struct CmdBound {
    explicit CmdBound(int64_t llMs) { FUNC_SetCmdBound(FUNC_NowMs() + llMs, (uint32_t)(llMs / 1000)); }
    ~CmdBound() { FUNC_SetCmdBound(0, 0); }
};

// 1 while the process runs (a zombie has ended).
bool Runs(int iPid)
{
    std::ifstream stIn("/proc/" + std::to_string(iPid) + "/stat");
    std::string strStat((std::istreambuf_iterator<char>(stIn)), {});
    const size_t ulEnd = strStat.rfind(')');
    return ulEnd != std::string::npos && ulEnd + 2 < strStat.size() && strStat[ulEnd + 2] != 'Z';
}

// Within the bound a command's result is reduced as without one.
TEST(FuncBound, ResultsWithinTheBound)
{
    CmdBound stBound(30000);
    const SystemCase astCases[] = {
        {"exit 3", 3}, {"true", 0}, {"no_such_command_for_the_update_test 2>/dev/null", 127},
        {"kill -9 $$", -1},
    };
    for (const SystemCase &stCase : astCases) {
        EXPECT_EQ(FUNC_System(stCase.pszCmd), stCase.iResult) << stCase.pszCmd;
        std::string strOut;
        const int iExec = ExecWait({"/bin/sh", "-c", stCase.pszCmd}, strOut);
        EXPECT_EQ(iExec, stCase.iResult) << stCase.pszCmd;
    }
}

// At the bound the command's process group is killed, the child it started
// included; the result is -1 and a line says so. Past it nothing starts.
TEST(FuncBound, KillsTheProcessGroupAtTheBound)
{
    char szDir[] = "/tmp/shellcmd_bound_XXXXXX";
    ASSERT_NE(mkdtemp(szDir), nullptr);
    const std::string strPidFile = std::string(szDir) + "/pid";
    const std::string strHang = "sleep 100 & echo $! > " + strPidFile + "; wait";
    for (bool bShell : {false, true}) {
        SCOPED_TRACE(bShell ? "FUNC_System" : "FUNC_ExecWait");
        unlink(strPidFile.c_str());
        // The command through the runner under test; what it printed.
        auto fnRun = [bShell](const std::string &strCmd, std::string &strOut) {
            testing::internal::CaptureStdout();
            int iRet = 0;
            if (bShell) {
                iRet = FUNC_System(strCmd.c_str());
            } else {
                const char *apszArgv[] = {"/bin/sh", "-c", strCmd.c_str(), nullptr};
                iRet = FUNC_ExecWait(const_cast<char *const *>(apszArgv));
            }
            strOut = testing::internal::GetCapturedStdout();
            return iRet;
        };
        CmdBound stBound(1000);
        const int64_t llStart = FUNC_NowMs();
        std::string strOut;
        int iRet = fnRun(strHang, strOut);
        const int64_t llTook = FUNC_NowMs() - llStart;
        EXPECT_EQ(iRet, -1);
        EXPECT_GE(llTook, 900);
        EXPECT_LT(llTook, 5000);
        EXPECT_NE(strOut.find("step bound of 1 seconds passed: "), std::string::npos) << strOut;
        EXPECT_NE(strOut.find("killed with its process group\n"), std::string::npos) << strOut;
        int iSleep = 0;
        std::ifstream(strPidFile) >> iSleep;
        ASSERT_GT(iSleep, 0);
        for (int i = 0; i < 100 && Runs(iSleep); ++i) {
            usleep(10000);
        }
        EXPECT_FALSE(Runs(iSleep)) << "the shell's child survived the kill";

        // The bound has passed: the next command is not run.
        const std::string strMark = std::string(szDir) + "/mark";
        std::string strRefused;
        iRet = fnRun("touch " + strMark, strRefused);
        EXPECT_EQ(iRet, -1);
        EXPECT_NE(strRefused.find("step bound of 1 seconds passed: "), std::string::npos);
        EXPECT_NE(strRefused.find(" not run\n"), std::string::npos) << strRefused;
        EXPECT_NE(access(strMark.c_str(), F_OK), 0);
    }
    unlink(strPidFile.c_str());
    rmdir(szDir);
}

// The shell's view of a quoted word: what printf %s receives.
std::string ThroughShell(const char *pszQuoted)
{
    // printf repeats %s for each further argument and adds no newline. A value that fell apart
    // into words would show it: "two words" would come back as "twowords".
    std::string strCmd = std::string("printf %s ") + pszQuoted;
    FILE *pstPipe = popen(strCmd.c_str(), "r");
    if (pstPipe == nullptr) {
        return "<popen failed>";
    }
    std::string strGot = ReadRest(pstPipe);
    pclose(pstPipe);
    return strGot;
}

TEST(FuncQuoteWord, ShellHandsTheValueOverUnchanged)
{
    // Between them the values hold blanks, line breaks, quotes, substitutions, variables,
    // wildcards and redirections, each of which the shell would change or act on if the quoting
    // let it through. The empty value must still arrive as an argument.
    const char *apszValues[] = {
        "plain",        "two words",      "it's",         "a;touch /tmp/quote_test_hit",
        "$(echo hi)",   "`echo hi`",      "line1\nline2", "",
        "'",            "''\\'",          "tab\there",    "$HOME ~ * ? [a] | & > <",
        "-n",           "\"double\"",
    };
    for (const char *pszValue : apszValues) {
        char szOut[256];
        ASSERT_EQ(FUNC_QuoteWord(pszValue, szOut, sizeof(szOut)), 0) << pszValue;
        EXPECT_EQ(ThroughShell(szOut), pszValue) << "quoted as " << szOut;
    }
}

TEST(FuncQuoteWord, WordThatDoesNotFitIsRefusedWithoutShowingIt)
{
    // "'ab'" needs five bytes with its terminator.
    char szOut[8];
    EXPECT_EQ(FUNC_QuoteWord("ab", szOut, 5), 0);
    EXPECT_STREQ(szOut, "'ab'");

    testing::internal::CaptureStdout();
    // Filling the buffer first makes sure that the empty string seen afterwards was written by the
    // refused call.
    std::memset(szOut, 'z', sizeof(szOut));
    EXPECT_EQ(FUNC_QuoteWord("ab", szOut, 4), -1);
    EXPECT_STREQ(szOut, "");
    // Six letters, two quotes and the terminator need nine bytes, one more than szOut has.
    EXPECT_EQ(FUNC_QuoteWord("secret", szOut, sizeof(szOut)), -1);
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut, "");
    // The message may say that a word didn't fit but must not repeat it, since the word may be
    // confidential.
    EXPECT_EQ(strOut.find("secret"), std::string::npos) << strOut;
}

TEST(FuncFormatCmd, LineThatDoesNotFitIsRefusedAndLeftEmpty)
{
    char szCmd[32];
    EXPECT_EQ(FUNC_FormatCmd(szCmd, sizeof(szCmd), "rm -rf %s", "/tmp/abcd"), 0);
    EXPECT_STREQ(szCmd, "rm -rf /tmp/abcd");
    // 16 characters and the terminator fit exactly.
    std::memset(szCmd, 'z', sizeof(szCmd));
    EXPECT_EQ(FUNC_FormatCmd(szCmd, 17, "rm -rf %s", "/tmp/abcd"), 0);
    EXPECT_STREQ(szCmd, "rm -rf /tmp/abcd");

    testing::internal::CaptureStdout();
    EXPECT_EQ(FUNC_FormatCmd(szCmd, 17, "rm -rf %s", "/tmp/abcde"), -1);
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(szCmd, "");
    EXPECT_NE(strOut.find("not run"), std::string::npos) << strOut;
}

} // namespace
