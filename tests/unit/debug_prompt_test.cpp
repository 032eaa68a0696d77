// The boot-loader confirmation prompt: keys on standard input (a pipe, or a
// pseudo-terminal) against the answer, the result, the echo and the terminal
// attributes afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "flash_test_util.h"
#include "update_prompt.h"

namespace {

using flashtest::CaptureStdout;

// Drives UPDATE_ConfirmUboot and UPDATE_ReadAnswer with prepared keys and compares the stored
// answer, the result and the echoed text. StdinFrom swaps descriptor 0 for a pipe or a
// pseudo-terminal while standard output is captured. Pipe tests can write the keys beforehand, but
// terminal tests must wait for raw mode first, so a second thread types while the prompt blocks.
// The terminal tests also compare the attributes before and after, including when the process
// exits in the middle of the prompt.
const std::string g_strPrompt =
    "\r\nplease make sure the device will not be powered off or rebooted while updating!"
    "\r\nplease confirm (y/n):";

// Standard input comes from the descriptor until the end of the scope.
struct StdinFrom {
    explicit StdinFrom(int iFd) : iSaved(dup(0)) { dup2(iFd, 0); }
    // Puts the original input back even when a fatal assertion leaves the scope early; otherwise
    // later tests would read from this test's descriptor.
    ~StdinFrom()
    {
        dup2(iSaved, 0);
        close(iSaved);
    }
    int iSaved;
};

struct KeyCase {
    const char *pszName;
    std::string strKeys;
    std::string strAnswer;
    int iResult;
    std::string strEcho;
};

// Result 0 needs exactly "y" or "yes" in lower case. A backspace echoes "\b \b" to wipe the
// character, or nothing when the answer is empty. Arrow keys arrive as escape, bracket, letter;
// the bracket is dropped even alone, the letter only once both marks are set. At most 511
// characters are kept: after 600 letters and a backspace 510 remain, "y" takes the last place, and
// "es" is neither stored nor echoed.
const KeyCase g_astKeyCases[] = {
    {"y", "y\r", "y", 0, "y"},
    {"yes", "yes\r", "yes", 0, "yes"},
    {"upper y", "Y\r", "Y", -1, "Y"},
    {"upper yes", "YES\r", "YES", -1, "YES"},
    {"n", "n\r", "n", -1, "n"},
    {"no", "no\r", "no", -1, "no"},
    {"trailing blank", "y \r", "y ", -1, "y "},
    {"empty", "\r", "", -1, ""},
    {"backspace erases", "yx\bes\r", "yes", 0, "yx\b \bes"},
    {"backspace first echoes nothing", "\by\r", "y", 0, "y"},
    {"up arrow swallowed", "\x1b[Ay\r", "y", 0, "y"},
    {"each arrow swallowed", "\x1b[Ay\x1b[B\x1b[C\x1b[D\r", "y", 0, "y"},
    {"bracket never stored", "y[\r", "y", 0, "y"},
    {"arrow letter without bracket stored", "A\r", "A", -1, "A"},
    {"escape mark stays set", "\x1by[B\r", "y", 0, "y"},
    {"bracket without escape", "y[B\r", "yB", -1, "yB"},
    {"bytes between escape and letter keep the marks", "\x1bx[Ay\r", "xy", -1, "xy"},
    {"control and high bytes ignored", "y\n\x7f\x01\xff\x80\r", "y", 0, "y"},
    {"end of input after yes", "yes", "yes", 0, "yes"},
    {"end of input at once", "", "", -1, ""},
    {"only up to the carriage return", "n\ryes\r", "n", -1, "n"},
    {"600 characters", std::string(600, 'a') + "\r", std::string(511, 'a'), -1,
     std::string(511, 'a')},
    {"backspace after the limit", std::string(600, 'a') + "\byes\r", std::string(510, 'a') + "y",
     -1, std::string(511, 'a') + "\b \by"},
};

TEST(DebugPromptTest, KeysThroughAPipe)
{
    for (const KeyCase &stCase : g_astKeyCases) {
        SCOPED_TRACE(stCase.pszName);
        int aiPipe[2];
        ASSERT_EQ(0, pipe(aiPipe));
        // The longest case is about 600 bytes, which a pipe buffers without a reader, so writing
        // first cannot block. Closing the write end then gives the cases without a carriage return
        // their end of input.
        ASSERT_EQ((ssize_t)stCase.strKeys.size(),
                  write(aiPipe[1], stCase.strKeys.data(), stCase.strKeys.size()));
        close(aiPipe[1]);
        int iRet = 99;
        std::string strOut;
        {
            StdinFrom stIn(aiPipe[0]);
            strOut = CaptureStdout([&] { iRet = UPDATE_ConfirmUboot(); });
        }
        close(aiPipe[0]);
        EXPECT_EQ(stCase.iResult, iRet);
        EXPECT_EQ(stCase.strAnswer, std::string(g_szConfirmAnswer));
        EXPECT_EQ(g_strPrompt + stCase.strEcho, strOut);
    }
}

TEST(DebugPromptTest, ReaderStopsAtTheCarriageReturn)
{
    int aiPipe[2];
    ASSERT_EQ(0, pipe(aiPipe));
    ASSERT_EQ(6, write(aiPipe[1], "ab\rcd\r", 6));
    close(aiPipe[1]);
    char szAnswer[512];
    // The filler shows that the reader terminates the answer itself.
    std::memset(szAnswer, 'x', sizeof(szAnswer));
    {
        StdinFrom stIn(aiPipe[0]);
        // Both calls share one pipe. If the reader fetched more than it consumed, "cd" would be
        // lost to the second call.
        std::string strOut = CaptureStdout([&] { EXPECT_EQ(0, UPDATE_ReadAnswer(szAnswer)); });
        EXPECT_EQ("ab", strOut);
        EXPECT_STREQ("ab", szAnswer);
        // The rest stays for the next reader.
        strOut = CaptureStdout([&] { EXPECT_EQ(0, UPDATE_ReadAnswer(szAnswer)); });
        EXPECT_STREQ("cd", szAnswer);
    }
    close(aiPipe[0]);
}

bool SameAttributes(const termios &stA, const termios &stB)
{
    // Compares field by field because padding bytes in termios could differ between equal
    // settings. Line speeds are not compared.
    return stA.c_iflag == stB.c_iflag && stA.c_oflag == stB.c_oflag &&
           stA.c_cflag == stB.c_cflag && stA.c_lflag == stB.c_lflag &&
           std::memcmp(stA.c_cc, stB.c_cc, sizeof(stA.c_cc)) == 0;
}

// Waits until the terminal behind the master is in raw mode (no canonical
// input): the prompt is reading.
bool WaitRaw(int iMaster)
{
    // Polls up to 1000 times with 5 ms pauses, so it gives up after roughly five seconds.
    for (int i = 0; i < 1000; ++i) {
        termios stNow;
        if (tcgetattr(iMaster, &stNow) == 0 && (stNow.c_lflag & ICANON) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

struct Pty {
    Pty()
    {
        // A constructor cannot use the ASSERT macros, which return a value-less result, so
        // failures are recorded without stopping. The attributes are saved before a prompt can
        // change them.
        EXPECT_EQ(0, openpty(&iMaster, &iSlave, nullptr, nullptr, nullptr));
        EXPECT_EQ(0, tcgetattr(iSlave, &stBefore));
    }
    ~Pty()
    {
        close(iMaster);
        close(iSlave);
    }
    int iMaster = -1;
    int iSlave = -1;
    termios stBefore{};
};

TEST(DebugPromptTest, KeysThroughATerminal)
{
    const KeyCase astCases[] = {
        {"yes", "yes\r", "yes", 0, "yes"},
        {"arrow and backspace", "\x1b[Dyx\b\r", "y", 0, "yx\b \b"},
        {"n", "n\r", "n", -1, "n"},
        // In raw mode a line feed is no carriage return and ends nothing.
        {"line feed", "y\n\r", "y", 0, "y"},
    };
    for (const KeyCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        Pty stPty;
        std::atomic<bool> bRaw{false};
        std::thread stTyper([&] {
            // Keys sent before raw mode would pass through the terminal's line editing, where a
            // carriage return usually becomes a line feed and a backspace may not reach the
            // prompt.
            bRaw = WaitRaw(stPty.iMaster);
            if (bRaw) {
                EXPECT_EQ((ssize_t)stCase.strKeys.size(),
                          write(stPty.iMaster, stCase.strKeys.data(), stCase.strKeys.size()));
            } else {
                // Ends the reader so that the test does not hang.
                close(stPty.iSlave);
            }
        });
        int iRet = 99;
        std::string strOut;
        {
            StdinFrom stIn(stPty.iSlave);
            strOut = CaptureStdout([&] { iRet = UPDATE_ConfirmUboot(); });
            // The join comes before bRaw is checked and before the terminal goes out of scope,
            // since the thread uses both by reference.
            stTyper.join();
        }
        ASSERT_TRUE(bRaw) << "the prompt never switched the terminal to raw mode";
        EXPECT_EQ(stCase.iResult, iRet);
        EXPECT_EQ(stCase.strAnswer, std::string(g_szConfirmAnswer));
        EXPECT_EQ(g_strPrompt + stCase.strEcho, strOut);
        termios stAfter;
        ASSERT_EQ(0, tcgetattr(stPty.iSlave, &stAfter));
        EXPECT_TRUE(SameAttributes(stPty.stBefore, stAfter)) << "terminal not restored";
    }
}

// The run may end while the prompt waits (the watch loop's time-out): the
// terminal is restored when the process exits.
TEST(DebugPromptTest, TerminalRestoredWhenTheProcessEndsDuringThePrompt)
{
    Pty stPty;
    // Empties the stdio buffers before the fork; otherwise the child's exit would print the
    // inherited text a second time.
    std::fflush(nullptr);
    pid_t iPid = flashtest::ForkChild();
    if (iPid == 0) {
        int iNull = open("/dev/null", O_WRONLY);
        dup2(iNull, 1);
        dup2(stPty.iSlave, 0);
        // No key is ever sent, so this thread stays in the prompt and cannot be joined.
        std::thread stPrompt([] { (void)UPDATE_ConfirmUboot(); });
        stPrompt.detach();
        // std::exit runs the registered exit handlers, which _exit would skip. Status 3 tells the
        // parent that raw mode was never reached.
        std::exit(WaitRaw(stPty.iMaster) ? 0 : 3);
    }
    ASSERT_GT(iPid, 0);
    int iStatus = 0;
    ASSERT_EQ(iPid, waitpid(iPid, &iStatus, 0));
    ASSERT_TRUE(WIFEXITED(iStatus));
    ASSERT_EQ(0, WEXITSTATUS(iStatus)) << "the prompt never switched the terminal to raw mode";
    termios stAfter;
    // The parent's descriptor refers to the same terminal as the child's input, so it sees the
    // settings the child left behind.
    ASSERT_EQ(0, tcgetattr(stPty.iSlave, &stAfter));
    EXPECT_TRUE(SameAttributes(stPty.stBefore, stAfter)) << "terminal left in raw mode";
}

// A signal that ends the process while the prompt holds the terminal raw
// (the prompt in a thread of its own, as in the worker): the terminal is put
// back before the process ends by that signal. An ignored signal stays
// ignored.
TEST(DebugPromptTest, TerminalRestoredWhenASignalEndsThePrompt)
{
    struct Case {
        int iSig;
        bool bIgnoreHup;
    };
    // Every signal whose default ends the process and that can be caught
    // (of the real-time ones the first two: qemu's user mode, which runs the
    // board's build here, cannot send the last ones).
    std::vector<Case> astCases;
    for (int iSig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
                     SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGXCPU, SIGXFSZ,
                     SIGVTALRM, SIGPROF, SIGIO, SIGSYS, SIGSTKFLT, SIGPWR, SIGRTMIN, SIGRTMIN + 1}) {
        astCases.push_back({iSig, false});
    }
    astCases.push_back({SIGTERM, true});
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(std::string(strsignal(stCase.iSig)) + (stCase.bIgnoreHup ? ", HUP ignored" : ""));
        Pty stPty;
        std::fflush(nullptr);
        pid_t iPid = flashtest::ForkChild();
        if (iPid == 0) {
            const struct rlimit stNoCore = {0, 0};
            setrlimit(RLIMIT_CORE, &stNoCore);
            // The program starts with the default action; a sanitizer's
            // runtime may have put its own in place of it.
            signal(stCase.iSig, SIG_DFL);
            if (stCase.bIgnoreHup) {
                signal(SIGHUP, SIG_IGN);
            }
            int iNull = open("/dev/null", O_WRONLY);
            dup2(iNull, 1);
            dup2(stPty.iSlave, 0);
            std::thread stPrompt([] { (void)UPDATE_ConfirmUboot(); });
            stPrompt.detach();
            sleep(20);
            _exit(3);
        }
        ASSERT_GT(iPid, 0);
        ASSERT_TRUE(WaitRaw(stPty.iMaster)) << "the prompt never switched the terminal to raw mode";
        if (stCase.bIgnoreHup) {
            ASSERT_EQ(0, kill(iPid, SIGHUP));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(0, waitpid(iPid, nullptr, WNOHANG)) << "an ignored SIGHUP ended the process";
        }
        ASSERT_EQ(0, kill(iPid, stCase.iSig));
        int iStatus = 0;
        ASSERT_EQ(iPid, waitpid(iPid, &iStatus, 0));
        ASSERT_TRUE(WIFSIGNALED(iStatus)) << "status " << iStatus;
        EXPECT_EQ(stCase.iSig, WTERMSIG(iStatus));
        termios stAfter;
        ASSERT_EQ(0, tcgetattr(stPty.iSlave, &stAfter));
        EXPECT_TRUE(SameAttributes(stPty.stBefore, stAfter)) << "terminal left in raw mode";
    }
}

} // namespace
