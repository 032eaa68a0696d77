// Package fetch against real loopback servers: busybox's tftp and ftpget
// (behind recording wrappers first on PATH) against tftpd-hpa and a small FTP
// server, in the test's private namespaces. The one-second pauses between tries
// run on a fake clock: sleep() below replaces the C library's here.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pkg_sandbox.h"
#include "pkg_servers.h"
#include "pkg_testfile.h"
#include "update_fetch.h"
#include "update_log.h"
#include "update_types.h"

namespace {
// Number of pauses asked for since the last reset. Tests that run several cases set it back to 0
// before each one.
unsigned g_uiSleeps = 0;
}

// Needs C linkage and a place outside the unnamed namespace, or the fetch code's calls would not
// bind to it. Returning 0 tells the caller that the full time has passed. usleep() is a different
// function and still really waits, which StartTftp relies on.
extern "C" unsigned int sleep(unsigned int)
{
    ++g_uiSleeps;
    return 0;
}

namespace {

// Root directory of both servers; paths in requests are relative to it.
const char *const SRV_ROOT = "/tmp/srv";
const char *const TEST_LOG = "/tmp/pkg_fetch.log";

std::string ReadText(const std::string &strPath)
{
    std::vector<uint8_t> vecData = PkgReadFile(strPath);
    return std::string(vecData.begin(), vecData.end());
}

// Line ends are dropped. The wrappers write one argument per line, so an element is one argument
// as long as no argument contains a line break.
std::vector<std::string> ReadLines(const std::string &strPath)
{
    std::ifstream stIn(strPath);
    std::vector<std::string> vecLines;
    for (std::string strLine; std::getline(stIn, strLine);) {
        vecLines.push_back(strLine);
    }
    return vecLines;
}

// access() follows links, so a dangling link counts as absent; tests that care about the name
// itself use lstat().
bool Exists(const std::string &strPath) { return access(strPath.c_str(), F_OK) == 0; }

// Values that a shell would take apart or run if they were not quoted.
const char *const NASTY_PATH = "fw dir/it's;$(touch /tmp/pwned1)`touch /tmp/pwned2`|x&y";
// The quote would end a single-quoted string, and what follows would then run as a command and
// create its marker file. The password works the same way, with a double quote and backquotes
// added.
const char *const NASTY_USER = "ad min'; $(touch /tmp/pwned3)";
const char *const NASTY_PASSWORD = "pa ss\"';`touch /tmp/pwned4`";
// One marker file for each embedded command. If one of them exists after a fetch, a shell has run
// part of a value.
const char *const PWNED[] = {"/tmp/pwned1", "/tmp/pwned2", "/tmp/pwned3", "/tmp/pwned4"};

// Puts recording wrappers for tftp and ftpget in front of the real tools, so the tests can check
// both what reached the tool and what arrived from the server. Wrappers and tests talk through
// small files in /tmp: .calls counts runs, .args holds the last arguments, .fail says how many
// runs are still to fail.
class PkgFetch : public ::testing::Test {
protected:
    // Stays empty when SetUp skips before changing PATH; TearDown runs even then and uses this to
    // know whether there is anything to restore.
    std::string strOldPath;

    void SetUp() override
    {
        // Has to come first, since the steps below delete and create fixed names under /tmp.
        PKG_NEED_SANDBOX();
        if (access("/usr/sbin/in.tftpd", X_OK) != 0 || access("/bin/busybox", X_OK) != 0) {
            GTEST_SKIP() << "needs tftpd-hpa and busybox";
        }
        // Removes what an earlier test left, above all the .fail and .calls files, which would
        // change how the wrappers behave and what they count.
        ASSERT_EQ(std::system("rm -rf /tmp/srv /tmp/pkgbin /tmp/*.calls /tmp/*.args /tmp/*.fail "
                              "/tmp/Program.bin /tmp/pkg_fetch.log /tmp/ftp.log; "
                              "mkdir -p /tmp/srv /tmp/pkgbin"),
                  0);
        for (const char *pszTool : {"tftp", "ftpget"}) {
            const std::string strTool = pszTool;
            std::ofstream stOut("/tmp/pkgbin/" + strTool);
            // The script counts the call, empties .args and writes each argument on its own line.
            // If .fail is above 0, it lowers it by one, leaves a partial package and exits with 3;
            // otherwise busybox takes over. With .fail at 2, calls one and two fail and the third
            // one really fetches.
            stOut << "#!/bin/sh\n"
                  << "n=$(cat /tmp/" << strTool << ".calls 2>/dev/null || echo 0)\n"
                  << "echo $((n + 1)) > /tmp/" << strTool << ".calls\n"
                  << ": > /tmp/" << strTool << ".args\n"
                  << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> /tmp/" << strTool
                  << ".args; done\n"
                  << "f=$(cat /tmp/" << strTool << ".fail 2>/dev/null || echo 0)\n"
                  << "if [ \"$f\" -gt 0 ]; then echo $((f - 1)) > /tmp/" << strTool
                  << ".fail; echo partial > /tmp/Program.bin; exit 3; fi\n"
                  << "exec /bin/busybox " << strTool << " \"$@\"\n";
            // The script must be written out and closed before it can be executed.
            stOut.close();
            chmod(("/tmp/pkgbin/" + strTool).c_str(), 0755);
        }
        strOldPath = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
        // The wrappers come first, and the old directories stay behind them because the scripts
        // and the fetch command need cat, mkdir and the like.
        setenv("PATH", ("/tmp/pkgbin:" + strOldPath).c_str(), 1);
        // The code under test writes its messages to this global stream. It is opened for
        // appending and closed through UPDATE_LogClose() in TearDown.
        g_pstLogFile = std::fopen(TEST_LOG, "a");
        g_uiSleeps = 0;
    }

    void TearDown() override
    {
        UPDATE_LogClose();
        if (!strOldPath.empty()) {
            setenv("PATH", strOldPath.c_str(), 1);
        }
    }

    // A package of 20000 payload bytes at SRV_ROOT/<dir>/Program.bin.
    std::vector<uint8_t> ServePackage(const std::string &strDir)
    {
        std::string strPath = std::string(SRV_ROOT) + "/" + strDir;
        std::error_code stErr;
        // The form with an error code does not throw, and directories that already exist, as with
        // ".", are no error.
        std::filesystem::create_directories(strPath, stErr);
        // Fixed arguments give the same package on each call, so a test may serve it in several
        // directories and compare with any one of the results.
        std::vector<uint8_t> vecData = PkgBuild(3, {{100, 4096, 0}}, PkgPattern(20000, 11));
        PkgWriteFile(strPath + "/Program.bin", vecData);
        return vecData;
    }

    // TFTP runs over UDP, where no test connection can show that the server is up. The port is
    // therefore polled, up to 500 times at 10 ms, or about five seconds.
    bool StartTftp(PkgServer &stServer)
    {
        if (!stServer.Start({"/usr/sbin/in.tftpd", "-L", "-s", SRV_ROOT, "-u", "root", "-p"}, 0)) {
            return false;
        }
        for (int i = 0; i < 500; ++i) {
            if (PKG_UdpPortBound(69)) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    bool StartFtp(PkgServer &stServer)
    {
        return stServer.Start(
            {PKG_Python(), PKG_ServerScript("pkg_ftpd.py"), SRV_ROOT, "/tmp/ftp.log", "21"}, 21);
    }

    // A null path leaves usPathGiven at 0, which is how the code under test tells a missing path
    // from a given one. All other fields start as zero, so user, password and address are empty
    // unless a test fills them.
    static UPDATE_PARAM_S Param(uint16_t usTrans, const char *pszPath)
    {
        UPDATE_PARAM_S stParam{};
        stParam.usTransType = usTrans;
        std::strcpy(stParam.szRemote, "127.0.0.1");
        if (pszPath != nullptr) {
            stParam.usPathGiven = 1;
            std::snprintf(stParam.szLocalPath, sizeof(stParam.szLocalPath), "%s", pszPath);
        }
        return stParam;
    }

    // Runs the worker's fetch steps: names, then head and list.
    int Fetch(const UPDATE_PARAM_S &stParam, std::string *pstrLocal = nullptr,
              std::string *pstrHead = nullptr, std::string *pstrList = nullptr)
    {
        char szRemoteName[UPDATE_BIN_NAME_LEN] = {0};
        char szLocal[UPDATE_BIN_NAME_LEN] = {0};
        // If the names cannot be built, nothing is fetched and the output strings keep their old
        // values.
        if (UPDATE_GetBinFileName(&stParam, szRemoteName, szLocal) != 0) {
            return -1;
        }
        char szHead[UPDATE_HEAD_STR_LEN] = {0};
        char szList[UPDATE_COMPAT_LIST_LEN] = {0};
        int iRet = UPDATE_GetBinHead(stParam.usTransType, stParam.szRemote, stParam.szUser,
                                     stParam.szPassword, szRemoteName, stParam.szUrl, szHead,
                                     szList);
        // The outputs are filled even when the fetch failed, so a caller can look at them in both
        // cases.
        if (pstrLocal != nullptr) {
            *pstrLocal = szLocal;
        }
        if (pstrHead != nullptr) {
            // Copied with the full buffer size, because the head may contain zero bytes or have no
            // terminating one.
            pstrHead->assign(szHead, sizeof(szHead));
        }
        if (pstrList != nullptr) {
            pstrList->assign(szList, sizeof(szList));
        }
        return iRet;
    }

    static void ExpectNothingElseRan()
    {
        for (const char *pszFile : PWNED) {
            EXPECT_FALSE(Exists(pszFile)) << pszFile;
        }
    }
};

// The plain case: one call, no pause, and the package cut into a head of 256 bytes and a list of
// the next 1792.
TEST_F(PkgFetch, TftpWithoutPath)
{
    PkgServer stTftp;
    ASSERT_TRUE(StartTftp(stTftp));
    std::vector<uint8_t> vecPkg = ServePackage(".");
    std::string strLocal, strHead, strList;
    ASSERT_EQ(Fetch(Param(UPDATE_TRANS_TFTP, nullptr), &strLocal, &strHead, &strList), 0);
    EXPECT_EQ(strLocal, "/tmp/Program.bin");
    EXPECT_TRUE(PkgReadFile("/tmp/Program.bin") == vecPkg);
    EXPECT_EQ(strHead, std::string(vecPkg.begin(), vecPkg.begin() + 256));
    EXPECT_EQ(strList, std::string(vecPkg.begin() + 256, vecPkg.begin() + 2048));
    // These are the arguments after the shell has removed the quotes; the log line checked below
    // still shows them.
    EXPECT_EQ(ReadLines("/tmp/tftp.args"),
              (std::vector<std::string>{"-g", "-r", "Program.bin", "-l", "/tmp/Program.bin",
                                        "127.0.0.1", "-b", "8192"}));
    EXPECT_EQ(ReadText("/tmp/tftp.calls"), "1\n");
    // A fetch that succeeds at once must not pause.
    EXPECT_EQ(g_uiSleeps, 0u);
    const std::string strLog = ReadText(TEST_LOG);
    EXPECT_NE(strLog.find("loading cmd: mkdir -p /tmp; tftp -g -r 'Program.bin' -l "
                          "/tmp/Program.bin '127.0.0.1' -b 8192 2>>/var/log/update.log\n"),
              std::string::npos)
        << strLog;
    EXPECT_NE(strLog.find("]done!\n"), std::string::npos);
}

TEST_F(PkgFetch, TftpPathReachesToolUnchanged)
{
    PkgServer stTftp;
    ASSERT_TRUE(StartTftp(stTftp));
    // Holds the same bytes as the package under NASTY_PATH, so it can serve as the expected
    // content.
    std::vector<uint8_t> vecPkg = ServePackage("fw dir");
    ServePackage(NASTY_PATH);
    std::string strLocal;
    ASSERT_EQ(Fetch(Param(UPDATE_TRANS_TFTP, NASTY_PATH), &strLocal), 0);
    EXPECT_EQ(strLocal, "/tmp/Program.bin");
    EXPECT_TRUE(PkgReadFile("/tmp/Program.bin") == vecPkg);
    std::vector<std::string> vecArgs = ReadLines("/tmp/tftp.args");
    // An unquoted path would be split at its spaces and give more arguments, or be cut at the
    // semicolon and give fewer.
    ASSERT_EQ(vecArgs.size(), 8u);
    // Index 2 is the value of -r, the name asked from the server.
    EXPECT_EQ(vecArgs[2], std::string(NASTY_PATH) + "/Program.bin");
    ExpectNothingElseRan();
}

TEST_F(PkgFetch, FtpUserPasswordPathReachServerUnchanged)
{
    PkgServer stFtp;
    ASSERT_TRUE(StartFtp(stFtp));
    std::vector<uint8_t> vecPkg = ServePackage("pub");
    // The directory name is itself a command substitution, so the whole path has to reach the
    // server as plain text to find the package.
    ASSERT_EQ(mkdir("/tmp/srv/pub/fw $(touch x)", 0755), 0);
    PkgWriteFile("/tmp/srv/pub/fw $(touch x)/Program.bin", vecPkg);
    UPDATE_PARAM_S stParam = Param(UPDATE_TRANS_FTP, "pub/fw $(touch x)");
    std::strcpy(stParam.szUser, NASTY_USER);
    std::strcpy(stParam.szPassword, NASTY_PASSWORD);
    std::string strLocal, strHead;
    ASSERT_EQ(Fetch(stParam, &strLocal, &strHead), 0);
    EXPECT_EQ(strLocal, "/tmp/Program.bin");
    EXPECT_TRUE(PkgReadFile("/tmp/Program.bin") == vecPkg);
    EXPECT_EQ(strHead, std::string(vecPkg.begin(), vecPkg.begin() + 256));
    // The real password appears here; only the log gets the mask.
    EXPECT_EQ(ReadLines("/tmp/ftpget.args"),
              (std::vector<std::string>{"-u", NASTY_USER, "-p", NASTY_PASSWORD, "127.0.0.1",
                                        "/tmp/Program.bin", "pub/fw $(touch x)/Program.bin"}));
    std::vector<std::string> vecFtp = ReadLines("/tmp/ftp.log");
    ASSERT_GE(vecFtp.size(), 2u);
    // The server's own record shows that busybox passed both values on without changes.
    EXPECT_EQ(vecFtp[0], std::string("USER ") + NASTY_USER);
    EXPECT_EQ(vecFtp[1], std::string("PASS ") + NASTY_PASSWORD);
    // "touch x" has no directory, so if it ran it would leave its file in the current one.
    EXPECT_FALSE(Exists("x"));
    ExpectNothingElseRan();

    // The log shows the mask, never the password.
    const std::string strLog = ReadText(TEST_LOG);
    EXPECT_EQ(strLog.find("pa ss"), std::string::npos) << strLog;
    // A quote inside a single-quoted value is written as '\'': close the string, add an escaped
    // quote, open it again. The password is replaced as a whole, so not even its length can be
    // seen.
    EXPECT_NE(strLog.find("loading cmd: mkdir -p /tmp; ftpget -u 'ad min'\\''; $(touch "
                          "/tmp/pwned3)' -p '" UPDATE_PASSWORD_MASK "' '127.0.0.1' "
                          "/tmp/Program.bin 'pub/fw $(touch x)/Program.bin' "
                          "2>>/var/log/update.log\n"),
              std::string::npos)
        << strLog;
}

// iFailures is how many wrapper runs fail before busybox is let through; uiCalls and uiSleeps are
// the runs and pauses expected from that.
struct RetryCase {
    const char *pszName;
    int iFailures;
    int iResult;
    unsigned uiCalls;
    unsigned uiSleeps;
};

// A pause follows each failed try, the last one included: two failures and a success give 2
// pauses, three failures give 3.
TEST_F(PkgFetch, ThreeTriesWithPauses)
{
    PkgServer stTftp;
    ASSERT_TRUE(StartTftp(stTftp));
    std::vector<uint8_t> vecPkg = ServePackage(".");
    const RetryCase astCases[] = {
        {"first try", 0, 0, 1, 0},
        {"third try", 2, 0, 3, 2},
        {"three failures", 3, -1, 3, 3},
    };
    for (const RetryCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        // The wrapper counts on from the number in this file, so it has to go before each case.
        unlink("/tmp/tftp.calls");
        unlink("/tmp/Program.bin");
        // Writes a single digit and a line end for the wrapper's shell to read, for example "2\n"
        // for two failures.
        PkgWriteFile("/tmp/tftp.fail", {(uint8_t)('0' + stCase.iFailures), '\n'});
        g_uiSleeps = 0;
        EXPECT_EQ(UPDATE_GetRemoteFile(UPDATE_TRANS_TFTP, "127.0.0.1", "", "", "Program.bin", ""),
                  stCase.iResult);
        // The wrapper's echo adds the line end, hence the "\n" in the expected text.
        EXPECT_EQ(ReadText("/tmp/tftp.calls"), std::to_string(stCase.uiCalls) + "\n");
        EXPECT_EQ(g_uiSleeps, stCase.uiSleeps);
        if (stCase.iResult == 0) {
            EXPECT_TRUE(PkgReadFile("/tmp/Program.bin") == vecPkg);
        } else {
            // The partial file of the last try is gone.
            EXPECT_FALSE(Exists("/tmp/Program.bin"));
        }
    }
    EXPECT_NE(ReadText(TEST_LOG).find("load bin file failed! please try again!\n"),
              std::string::npos);
}

// Here the tools really run and fail by themselves, unlike the failures made up by the wrapper.
TEST_F(PkgFetch, MissingFileOnServerFailsTheHead)
{
    PkgServer stTftp;
    PkgServer stFtp;
    ASSERT_TRUE(StartTftp(stTftp));
    ASSERT_TRUE(StartFtp(stFtp));
    for (uint16_t usTrans : {UPDATE_TRANS_TFTP, UPDATE_TRANS_FTP}) {
        SCOPED_TRACE(usTrans);
        g_uiSleeps = 0;
        // An old package must not survive a failed fetch, or its head would be read as if it had
        // just arrived.
        PkgWriteFile("/tmp/Program.bin", {'o', 'l', 'd'});
        EXPECT_EQ(Fetch(Param(usTrans, "nowhere")), -1);
        // Three failed tries with a pause after each; the reset above keeps the two protocols
        // apart.
        EXPECT_EQ(g_uiSleeps, 3u);
        EXPECT_FALSE(Exists("/tmp/Program.bin"));
    }
    const std::string strLog = ReadText(TEST_LOG);
    EXPECT_NE(strLog.find("Get remote bin file failed.\n"), std::string::npos);
}

// With a local package the file is read where it lies: no tool runs, nothing is copied to /tmp,
// and the remote and local names are the same.
TEST_F(PkgFetch, LocalPackageReadInPlace)
{
    // 1000 bytes: the head gets 256, the list the other 744 and zeros.
    ASSERT_EQ(mkdir("/tmp/usb", 0755), 0);
    std::vector<uint8_t> vecData = PkgPattern(1000, 5);
    // Fills the head without any zero byte, so that logging it as an ordinary string would run on
    // past its 256 characters.
    std::fill_n(vecData.begin(), 256, 'A');
    PkgWriteFile("/tmp/usb/Program.bin", vecData);
    std::string strLocal, strHead, strList;
    ASSERT_EQ(Fetch(Param(UPDATE_TRANS_LOCAL, "/tmp/usb"), &strLocal, &strHead, &strList), 0);
    EXPECT_EQ(strLocal, "/tmp/usb/Program.bin");
    EXPECT_EQ(strHead, std::string(256, 'A'));
    std::string strExpect(vecData.begin() + 256, vecData.end());
    // The list buffer holds 1792 bytes; 744 come from the file and the remaining 1048 must be
    // zero.
    strExpect.resize(UPDATE_COMPAT_LIST_LEN, '\0');
    EXPECT_EQ(strList, strExpect);
    EXPECT_FALSE(Exists("/tmp/tftp.calls"));
    EXPECT_FALSE(Exists("/tmp/ftpget.calls"));
    const std::string strLog = ReadText(TEST_LOG);
    EXPECT_EQ(strLog.find("loading"), std::string::npos);
    // A head without a zero byte is logged as exactly its 256 characters.
    EXPECT_NE(strLog.find("read head:" + std::string(256, 'A') + ", compatlist: "),
              std::string::npos);

    // A missing local file fails without a retry loop, and the log gives the system's error text.
    EXPECT_EQ(Fetch(Param(UPDATE_TRANS_LOCAL, "/tmp/nowhere")), -1);
    EXPECT_NE(ReadText(TEST_LOG).find("Get version failed (error No such file or directory)\n"),
              std::string::npos);
}

TEST_F(PkgFetch, CommandThatDoesNotFitIsNotRun)
{
    // With "/Program.bin" the name has 502 characters, which by itself is within the 511 allowed.
    // It is the complete command line around it that gets too long.
    const std::string strLong(490, 'd');
    EXPECT_EQ(UPDATE_GetRemoteFile(UPDATE_TRANS_TFTP, "127.0.0.1", "", "",
                                   (strLong + "/Program.bin").c_str(), ""),
              -1);
    EXPECT_EQ(UPDATE_GetRemoteFile(UPDATE_TRANS_FTP, "127.0.0.1", "u", "p",
                                   (strLong + "/Program.bin").c_str(), ""),
              -1);
    EXPECT_FALSE(Exists("/tmp/tftp.calls"));
    EXPECT_FALSE(Exists("/tmp/ftpget.calls"));
    // No pause means the refusal comes before the tries begin; repeating could not make the
    // command any shorter.
    EXPECT_EQ(g_uiSleeps, 0u);
}

// What stands at /tmp/Program.bin before a fetch: a link (to a file, or
// dangling) is removed and never written through, the fetched package takes
// the name; a directory refuses the fetch before any tool runs.
TEST_F(PkgFetch, NothingWrittenThroughWhatStandsAtThePackageName)
{
    PkgServer stTftp;
    ASSERT_TRUE(StartTftp(stTftp));
    PkgServer stFtp;
    ASSERT_TRUE(StartFtp(stFtp));
    std::vector<uint8_t> vecPkg = ServePackage(".");
    // iResult tells the two outcomes apart: a link is replaced by the package, a directory stops
    // the fetch.
    struct Case {
        const char *pszName;
        uint16_t usTrans;
        const char *pszPlant; // shell line run first
        int iResult;
    };
    const Case astCases[] = {
        {"tftp, link to a file", UPDATE_TRANS_TFTP, "ln -s /tmp/victim /tmp/Program.bin", 0},
        {"ftp, link to a file", UPDATE_TRANS_FTP, "ln -s /tmp/victim /tmp/Program.bin", 0},
        {"tftp, dangling link", UPDATE_TRANS_TFTP, "ln -s /tmp/absent /tmp/Program.bin", 0},
        {"tftp, hard link", UPDATE_TRANS_TFTP, "ln /tmp/victim /tmp/Program.bin", 0},
        {"tftp, directory", UPDATE_TRANS_TFTP, "mkdir /tmp/Program.bin", -1},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        // Puts back the victim's text, which a previous case might have changed, and clears the
        // call counts so that the directory case can show that no tool ran.
        ASSERT_EQ(std::system("rm -rf /tmp/Program.bin /tmp/absent /tmp/*.calls; "
                              "echo kept > /tmp/victim"),
                  0);
        ASSERT_EQ(std::system(stCase.pszPlant), 0);
        UPDATE_PARAM_S stParam = Param(stCase.usTrans, nullptr);
        // Only FTP uses these; TFTP has no login, so one setup serves both.
        std::strcpy(stParam.szUser, "u");
        std::strcpy(stParam.szPassword, "p");
        testing::internal::CaptureStdout();
        const int iRet = Fetch(stParam);
        const std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(iRet, stCase.iResult) << strOut;
        EXPECT_TRUE(ReadText("/tmp/victim") == "kept\n") << "written through the link";
        EXPECT_FALSE(Exists("/tmp/absent")) << "created through the dangling link";
        if (stCase.iResult == 0) {
            struct stat stPkg;
            // lstat() is needed here, because stat() would follow a link that was left in place
            // and report a regular file.
            ASSERT_EQ(lstat("/tmp/Program.bin", &stPkg), 0);
            EXPECT_TRUE(S_ISREG(stPkg.st_mode));
            // After a hard link was planted, a count of 1 means the name now belongs to a new file
            // and the victim's data was left alone.
            EXPECT_EQ(stPkg.st_nlink, 1u);
            EXPECT_TRUE(PkgReadFile("/tmp/Program.bin") == vecPkg);
        } else {
            // unlink() refuses a directory, so the name cannot be cleared and the fetch gives up,
            // with the system's reason in the message.
            EXPECT_NE(strOut.find("remove /tmp/Program.bin failed, error: Is a directory\n"
                                  "load bin file failed! please try again!\n"),
                      std::string::npos)
                << strOut;
            EXPECT_FALSE(Exists("/tmp/tftp.calls"));
        }
    }
    std::system("rm -rf /tmp/Program.bin /tmp/victim");
}

// A -path or -local directory whose "DIR/Program.bin" does not fit is refused
// before anything is fetched.
TEST_F(PkgFetch, PathThatDoesNotFitIsRefusedBeforeAnyFetch)
{
    // 500 characters and the 12 of "/Program.bin" make 512, one more than fits.
    const std::string strOver(500, 'd');
    for (uint16_t usTrans : {UPDATE_TRANS_TFTP, UPDATE_TRANS_FTP, UPDATE_TRANS_LOCAL}) {
        SCOPED_TRACE(usTrans);
        EXPECT_EQ(Fetch(Param(usTrans, strOver.c_str())), -1);
    }
    // The names are built before the fetch starts, so a refusal there leaves no trace of a tool or
    // a package.
    EXPECT_FALSE(Exists("/tmp/tftp.calls"));
    EXPECT_FALSE(Exists("/tmp/ftpget.calls"));
    EXPECT_FALSE(Exists("/tmp/Program.bin"));
    EXPECT_NE(ReadText(TEST_LOG).find("package name of 512 characters too long (room for 511)\n"),
              std::string::npos);
}

// strRemote is the name to ask for or read, strLocal the file where the package ends up. They are
// std::string because the long rows are computed.
struct NameCase {
    const char *pszName;
    uint16_t usTrans;
    const char *pszPath;
    std::string strRemote;
    std::string strLocal;
    int iResult;
};

// A path whose "DIR/Program.bin" does not fit 511 characters is refused, with
// its message, and nothing is named; one that just fits is kept whole.
TEST(PkgFetchNames, Table)
{
    // 12 is the length of "/Program.bin", so 499 characters give exactly 511, and one more makes
    // the shortest name that is refused.
    const std::string strFits(511 - 12, 'p');
    const std::string strOver(strFits + "q");
    // A URL fetch ignores the path altogether, even one that is too long, and uses the fixed name
    // in /tmp for both. TFTP and FTP put the path into the remote name only; a local package has
    // it in both.
    const NameCase astCases[] = {
        {"tftp", UPDATE_TRANS_TFTP, nullptr, "Program.bin", "/tmp/Program.bin", 0},
        {"ftp", UPDATE_TRANS_FTP, nullptr, "Program.bin", "/tmp/Program.bin", 0},
        {"url", UPDATE_TRANS_URL, nullptr, "/tmp/Program.bin", "/tmp/Program.bin", 0},
        {"url with a path", UPDATE_TRANS_URL, "/mnt", "/tmp/Program.bin", "/tmp/Program.bin", 0},
        {"url with a path too long", UPDATE_TRANS_URL, strOver.c_str(), "/tmp/Program.bin",
         "/tmp/Program.bin", 0},
        {"ftp with a path", UPDATE_TRANS_FTP, "pub/fw", "pub/fw/Program.bin", "/tmp/Program.bin", 0},
        {"local", UPDATE_TRANS_LOCAL, "/mnt/usb", "/mnt/usb/Program.bin", "/mnt/usb/Program.bin", 0},
        {"local, 511 characters", UPDATE_TRANS_LOCAL, strFits.c_str(), strFits + "/Program.bin",
         strFits + "/Program.bin", 0},
        {"local, 512 characters", UPDATE_TRANS_LOCAL, strOver.c_str(), "", "", -1},
        {"tftp, 512 characters", UPDATE_TRANS_TFTP, strOver.c_str(), "", "", -1},
        {"ftp, 512 characters", UPDATE_TRANS_FTP, strOver.c_str(), "", "", -1},
    };
    for (const NameCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        UPDATE_PARAM_S stParam{};
        stParam.usTransType = stCase.usTrans;
        if (stCase.pszPath != nullptr) {
            stParam.usPathGiven = 1;
            std::snprintf(stParam.szLocalPath, sizeof(stParam.szLocalPath), "%s", stCase.pszPath);
        }
        // Zeroed beforehand, so an empty result after a refusal shows that not even part of a name
        // was stored.
        char szRemote[UPDATE_BIN_NAME_LEN] = {0};
        char szLocal[UPDATE_BIN_NAME_LEN] = {0};
        // This table opens no log file and reads the messages from standard output instead.
        testing::internal::CaptureStdout();
        EXPECT_EQ(UPDATE_GetBinFileName(&stParam, szRemote, szLocal), stCase.iResult);
        const std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string(szRemote), stCase.strRemote);
        EXPECT_EQ(std::string(szLocal), stCase.strLocal);
        // An accepted name must print nothing at all, and a refused one exactly these two lines.
        EXPECT_EQ(strOut, stCase.iResult == 0 ? std::string()
                                              : "package name of 512 characters too long (room "
                                                "for 511)\nload bin file failed! please try "
                                                "again!\n");
    }
}

} // namespace
