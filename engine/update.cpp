// Unit update.
#include "update.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update_log.h"
#include "applet.h"
#include "board.h"
#include "update_comm.h"
#include "update_crc.h"
#include "update_flash.h"
#include "update_nvram.h"
#include "ver_cmp.h"

#include <algorithm>
#include <memory>
#include <new>

#include <curl/curl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <atomic>
#include <termios.h>
#include <sys/statfs.h>
#include <unordered_set>
#include <vector>

// Runs a firmware update from the command line to the reboot. UPDATE_Main parses the words into an
// option record and picks a road: a version print, a hand-over to the updater inside the package,
// a single-image debug write, or a detached worker that fetches, checks and writes the package.
// The worker reports through a progress record under a mutex and through a progress file, which
// the watch loop polls; a separate state tells the run end that the thread has returned. The board
// record must be set before components are looked up, and the package CRC is checked before the
// package's updater runs.
int UPDATE_NotBuilt(const char *pszWhat)
{
    std::fprintf(stderr, "update: %s not built\n", pszWhat);
    return -1;
}

// ==== Log line and shell-command helpers ====

FILE *g_pstLogFile = nullptr;

// Excludes closing the log from writing a line.
static pthread_mutex_t s_stLogMutex = PTHREAD_MUTEX_INITIALIZER;

// Formats and writes the line under the log mutex, so lines of the worker and of the main thread
// do not mix. Without an open log the line is dropped silently; that is the state before
// UPDATE_Main opens the file, on the hand-over road for unknown words, and after UPDATE_LogClose.
void UPDATE_LogLine(const char *pszFile, int iLine, const char *pszFmt, ...)
{
    pthread_mutex_lock(&s_stLogMutex);
    // The test has to stand inside the lock. Outside it, UPDATE_LogClose could close the file
    // between the test and the write.
    if (g_pstLogFile == nullptr) {
        pthread_mutex_unlock(&s_stLogMutex);
        return;
    }
    time_t tNow = time(nullptr);
    struct tm stTm;
    // Cleared so that a failed conversion prints 1900-01-00 00:00:00 and not whatever lay on the
    // stack.
    std::memset(&stTm, 0, sizeof(stTm));
    localtime_r(&tNow, &stTm);
    char szDate[12];
    char szTime[12];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(szDate, sizeof(szDate), "%.4d-%.2d-%.2d", stTm.tm_year + 1900, stTm.tm_mon + 1,
                  stTm.tm_mday);
    std::snprintf(szTime, sizeof(szTime), "%.2d:%.2d:%.2d", stTm.tm_hour, stTm.tm_min, stTm.tm_sec);
#pragma GCC diagnostic pop

    // One formatted write per line: prefix and message go out together.
    char szMsg[4096];
    va_list ap;
    va_start(ap, pszFmt);
    int iLen = std::vsnprintf(szMsg, sizeof(szMsg), pszFmt, ap);
    va_end(ap);
    // vsnprintf returns the full length without the terminator, so 4095 characters still fit and
    // 4096 do not. The longer text is formatted a second time into a string of the exact size. The
    // argument list has to be started anew for that, since the first pass has used it up. A
    // negative length, a formatting error, writes no line.
    if (iLen >= (int)sizeof(szMsg)) {
        std::string strMsg((size_t)iLen + 1, '\0');
        va_start(ap, pszFmt);
        std::vsnprintf(strMsg.data(), strMsg.size(), pszFmt, ap);
        va_end(ap);
        std::fprintf(g_pstLogFile, "%s %s[%s %d]%s", szDate, szTime, pszFile, iLine, strMsg.c_str());
    } else if (iLen >= 0) {
        std::fprintf(g_pstLogFile, "%s %s[%s %d]%s", szDate, szTime, pszFile, iLine, szMsg);
    }
    // Pushes the line out of the stdio buffer while the lock is still held, so that it has reached
    // the kernel if the process is ended by the reboot that often follows.
    std::fflush(g_pstLogFile);
    pthread_mutex_unlock(&s_stLogMutex);
}

// Closes the file and clears the pointer in one locked step. Later log calls then find null and
// return, and a second close does nothing, so the different ways out of a run may each call it.
void UPDATE_LogClose(void)
{
    pthread_mutex_lock(&s_stLogMutex);
    if (g_pstLogFile != nullptr) {
        std::fclose(g_pstLogFile);
        g_pstLogFile = nullptr;
    }
    pthread_mutex_unlock(&s_stLogMutex);
}

// Turns the wait status into the command's own exit status: a script that ends with 3 comes back
// from system as 768 and is returned as 3. A shell that was ended by a signal and a shell that
// could not be started both give -1. Callers therefore test for 0 and treat the rest as failure.
int FUNC_System(const char *pszCmd)
{
    int iStatus = std::system(pszCmd);
    if (iStatus == 0) {
        return 0;
    }
    if (iStatus > 0 && WIFEXITED(iStatus)) {
        return WEXITSTATUS(iStatus);
    }
    return -1;
}

// Runs a program without a shell and waits for its end. The first array entry must be a path,
// because execv does not search PATH, and the array must end with a null pointer. The result is
// the exit status, or -1 for a signal, a failed pipe, fork or wait; a failed exec gives 1 and a
// message with its cause.
int FUNC_ExecWait(char *const apszArgv[])
{
    // The child reports a failed exec through this pipe; a successful exec
    // closes it. Under vfork the child only calls exec, write and _exit.
    int aiPipe[2];
    // The close-on-exec flag is what signals success: exec closes the child's write end, and the
    // parent's read then returns 0 bytes.
    if (pipe2(aiPipe, O_CLOEXEC) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG("Failed to vfork %s\n", pszErr);
        std::printf("Failed to vfork %s\n", pszErr);
        std::fflush(stdout);
        return -1;
    }
    pid_t iPid = vfork();
    if (iPid < 0) {
        const char *pszErr = std::strerror(errno);
        close(aiPipe[0]);
        close(aiPipe[1]);
        UPDATE_LOG("Failed to vfork %s\n", pszErr);
        std::printf("Failed to vfork %s\n", pszErr);
        std::fflush(stdout);
        return iPid;
    }
    if (iPid == 0) {
        execv(apszArgv[0], apszArgv);
        // Saved at once, before the write can change errno. The parent needs the number to name
        // the cause.
        int iErr = errno;
        ssize_t iIgnored = write(aiPipe[1], &iErr, sizeof(iErr));
        (void)iIgnored;
        // The child still shares the parent's memory here. A plain exit would run the parent's
        // exit handlers and flush its stdio buffers, so the process is left directly.
        _exit(1);
    }
    // The parent has to give up its own write end before reading. With it open the pipe would have
    // a writer left after a successful exec, and the read below would wait without end.
    close(aiPipe[1]);
    int iChildErr = 0;
    ssize_t iGot;
    do {
        iGot = read(aiPipe[0], &iChildErr, sizeof(iChildErr));
    } while (iGot < 0 && errno == EINTR);
    close(aiPipe[0]);
    // A whole integer means that exec failed. The function still goes on to the wait, because the
    // child has to be reaped and its status of 1 is the result.
    if (iGot == (ssize_t)sizeof(iChildErr)) {
        const char *pszErr = std::strerror(iChildErr);
        UPDATE_LOG("Failed to exe cmd %s\n", pszErr);
        std::printf("Failed to exe cmd %s\n", pszErr);
        std::fflush(stdout);
    }

    // Waits until the child has ended; stops and continuations are reported
    // on the way. An interrupted wait is retried: the child still runs.
    int iStatus = 0;
    for (;;) {
        pid_t iWait = waitpid(iPid, &iStatus, WUNTRACED | WCONTINUED);
        if (iWait < 0 && errno == EINTR) {
            continue;
        }
        if (iWait != iPid) {
            const char *pszErr = std::strerror(errno);
            UPDATE_LOG("Failed to waitpid %s\n", pszErr);
            std::printf("Failed to waitpid %s\n", pszErr);
            std::fflush(stdout);
            return -1;
        }
        if (WIFSIGNALED(iStatus)) {
            UPDATE_LOG("%d killed by signal %d\n", (int)iPid, WTERMSIG(iStatus));
            std::printf("%d killed by signal %d\n", (int)iPid, WTERMSIG(iStatus));
            std::fflush(stdout);
        } else if (WIFSTOPPED(iStatus)) {
            UPDATE_LOG("%d stopped by signal %d\n", (int)iPid, WSTOPSIG(iStatus));
            std::printf("%d stopped by signal %d\n", (int)iPid, WSTOPSIG(iStatus));
            std::fflush(stdout);
        } else if (WIFCONTINUED(iStatus)) {
            UPDATE_LOG("%d continued by signal\n", (int)iPid);
            std::printf("%d continued by signal\n", (int)iPid);
            std::fflush(stdout);
        }
        // A stop or a continuation is a report about a living child, so the loop waits on. The
        // decoding below needs a final status, since WEXITSTATUS has a meaning only for a child
        // that ended by itself.
        if (WIFEXITED(iStatus) || WIFSIGNALED(iStatus)) {
            break;
        }
    }

    if (WIFSIGNALED(iStatus)) {
        return -1;
    }
    return WEXITSTATUS(iStatus);
}

// Makes one shell word of a value. For the text it's the output is 'it'\''s': four characters
// become nine, and the buffer needs ten bytes. In the worst case, a text made of quotes, n
// characters need 4n + 3 bytes, which is the size that callers reserve. An empty value gives ''
// and so remains an argument of the command.
int FUNC_QuoteWord(const char *pszValue, char *pszOut, size_t ulSize)
{
    // '...' with every ' written as '\''; the shell passes the text unchanged.
    std::string strWord = "'";
    for (const char *p = pszValue; *p != '\0'; ++p) {
        if (*p == '\'') {
            strWord += "'\\''";
        } else {
            strWord += *p;
        }
    }
    strWord += "'";
    // The + 1 is the terminator. A word that does not fit is refused whole, because a cut word
    // would lose its closing quote and let the shell read the rest of the line as part of it. The
    // output is emptied as well, for callers that look at it after a failure.
    if (strWord.size() + 1 > ulSize) {
        // The value itself is not shown: it may be a password.
        UPDATE_LOG_OUT("value of %u characters too long for a command line\n",
                       (unsigned)std::strlen(pszValue));
        if (ulSize > 0) {
            pszOut[0] = '\0';
        }
        return -1;
    }
    std::memcpy(pszOut, strWord.c_str(), strWord.size() + 1);
    return 0;
}

int FUNC_FormatCmd(char *pszBuf, size_t ulSize, const char *pszFmt, ...)
{
    va_list ap;
    va_start(ap, pszFmt);
    int iLen = std::vsnprintf(pszBuf, ulSize, pszFmt, ap);
    va_end(ap);
    if (iLen < 0 || (size_t)iLen >= ulSize) {
        UPDATE_LOG("command line too long (%d bytes, room for %u), not run\n", iLen,
                   (unsigned)(ulSize - 1));
        std::printf("command line too long (%d bytes, room for %u), not run\n", iLen,
                    (unsigned)(ulSize - 1));
        std::fflush(stdout);
        if (ulSize > 0) {
            pszBuf[0] = '\0';
        }
        return -1;
    }
    return 0;
}

int FUNC_OpenAfresh(const char *pszPath, int iFlags, mode_t iMode)
{
    if (unlink(pszPath) != 0 && errno != ENOENT) {
        return -1;
    }
    return open(pszPath, iFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, iMode);
}

// ==== Update driver ====

// Shell command of the single-image road's failure: reboot whatever the options say.
#define UPDATE_DEBUG_REBOOT_CMD "sleep 3;/tmp/reboot;sleep 1;reboot;sleep 2;echo r > /proc/rmc/test"
#define UPDATE_LOG_PATH "/var/log/update.log"
#define UPDATE_PS_RESULT "/tmp/psResult"

int UPDATE_Main(int argc, char **argv)
{
    char szUnknown[512];
    std::memset(szUnknown, 0, sizeof(szUnknown));
    std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
    std::memset(&g_stDownloadStat, 0, sizeof(g_stDownloadStat));

    if (BOARD_Init(&g_pstBoardInfo) != 0) {
        return -1;
    }
    if (argc <= 1) {
        UPDATE_Usage();
        return -1;
    }
    if (APPLET_IsName(argv[1]) == 1) {
        int (*pfnApplet)(int, char **) = APPLET_Find(argv[1]);
        if (pfnApplet != nullptr) {
            return pfnApplet(argc - 1, argv + 1);
        }
    }

    std::unique_ptr<UPDATE_PARAM_S> pstParam(new (std::nothrow) UPDATE_PARAM_S());
    if (pstParam == nullptr) {
        UPDATE_Reboot();
        return -1;
    }

    if (UPDATE_ParseParam(argc, argv, pstParam.get(), szUnknown) == -1) {
        // Words this program does not know: the package's own updater runs them.
        return RelocateUpdate(pstParam.get(), szUnknown);
    }
    if (pstParam->usFix == 1) {
        return NvramFix((uint8_t)(pstParam->usFixValue & 0xff));
    }
    if (pstParam->usUpdateType == 0) {
        switch (pstParam->usInfoType) {
        case UPDATE_INFO_INNER:
            UPDATE_ShowVersion(UPDATE_INFO_INNER);
            break;
        case UPDATE_INFO_VERSION:
            UPDATE_ShowVersion(UPDATE_INFO_VERSION);
            break;
        case UPDATE_INFO_USAGE:
            UPDATE_Usage();
            break;
        default:
            break;
        }
        std::fflush(stdout);
        return 0;
    }

    // Carry on from a copy in /tmp; a successful exec starts over with the
    // same arguments and does not return.
    if (UPDATE_ReexecFromTmp(argv) != 0) {
        pstParam.reset();
        UPDATE_Reboot();
        return -1;
    }
    if (FUNC_CountPid(argv[0]) > 1) {
        std::printf("Update is running, please wait.\n");
        std::fflush(stdout);
        return -1;
    }

    FILE *pstLog = std::fopen(UPDATE_LOG_PATH, "a+");
    if (pstLog == nullptr) {
        std::printf("Open log file %s failed\n", UPDATE_LOG_PATH);
        std::fflush(stdout);
    }
    g_pstLogFile = pstLog;

    UPDATE_LogStartInfo(argc, argv, pstParam.get());

    int iRet = UPDATE_CheckParam(pstParam.get());
    if (iRet != 0) {
        pstParam.reset();
        UPDATE_LogClose();
        return iRet;
    }

    if (pstParam->usDebug == 1) {
        iRet = UPDATE_UpdateImage(pstParam.get());
        if (iRet != 0) {
            UPDATE_LOG_OUT_NL("load or update failed!");
            pstParam.reset();
            UPDATE_LogClose();
            UPDATE_RemoveTmpFiles();
            (void)FUNC_System(UPDATE_DEBUG_REBOOT_CMD);
            return iRet;
        }
    } else {
        if (UPDATE_InitProgressMutex() != 0) {
            UPDATE_LOG_OUT_NL("Init mutex failed!");
            pstParam.reset();
            UPDATE_LogClose();
            UPDATE_Reboot();
            return -1;
        }
        iRet = UPDATE_StartThread(UPDATE_LoadUpdate, pstParam.get());
        if (iRet != 0) {
            UPDATE_LOG_OUT_NL("load or update failed!");
            pstParam.reset();
            UPDATE_LogClose();
            UPDATE_Reboot();
            return iRet;
        }
        iRet = UPDATE_WatchProgress();
    }

    // Run end. The detached worker may still write the update record, print
    // "done!" and remove the package after publishing 100, or be about to
    // return after storing a failure: wait for it first, so that it finishes
    // before the reboot or the end of the process.
    bool bWorkerEnded = true;
    if (pstParam->usDebug != 1) {
        // From here the worker starts no write; one that runs is let finish.
        UPDATE_EndSteps();
        bWorkerEnded = UPDATE_WaitWorkerEnd(iRet == 0 ? UPDATE_WORKER_WAIT_DONE
                                                      : UPDATE_WORKER_WAIT_FAILED) == 0;
    }
    iRet = UPDATE_EndRun(pstParam.get(), iRet);
    if (!bWorkerEnded) {
        // The worker still uses the record and the log; the process ends soon.
        UPDATE_LOG("worker still running, record and log left to it\n");
        (void)pstParam.release();
        return iRet;
    }
    pstParam.reset();
    UPDATE_LogClose();
    return iRet;
}

// Asks pidof for the processes with this name and counts the numbers in its line, the caller's own
// included. A line "812 97" has one blank and gives 2. An empty result file gives -1, like a name
// that cannot be quoted or a pipe that does not open; a line with nothing on it gives 0.
int FUNC_CountPid(const char *pszName)
{
    if (pszName == nullptr) {
        return -1;
    }
    char szWord[256];
    char szCmd[256];
    // The name comes from argv[0] and goes to a shell, so it is quoted first. The formatting runs
    // only if the quoting succeeded, as it would otherwise use an empty word.
    if (FUNC_QuoteWord(pszName, szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "pidof %s > " UPDATE_PS_RESULT, szWord) != 0) {
        return -1;
    }
    (void)FUNC_System(szCmd);

    FILE *pstPipe = popen("cat " UPDATE_PS_RESULT, "r");
    if (pstPipe == nullptr) {
        UPDATE_LOG("FUNC_CountPid(),open pipeline err");
        return -1;
    }
    char szLine[500];
    if (std::fgets(szLine, sizeof(szLine), pstPipe) == nullptr) {
        UPDATE_LOG("fgets psResult file failed");
        pclose(pstPipe);
        return -1;
    }
    pclose(pstPipe);

    // pidof separates the process numbers by single blanks.
    szLine[std::strcspn(szLine, "\n")] = '\0';
    // The first number has no blank before it, so a non-empty line starts at 1 and each blank adds
    // one.
    int iCount = (szLine[0] != '\0') ? 1 : 0;
    for (const char *p = szLine; *p != '\0'; ++p) {
        if (*p == ' ') {
            ++iCount;
        }
    }
    UPDATE_LOG("Runing %s count is: %d\n", pszName, iCount);
    (void)std::system("rm -rf " UPDATE_PS_RESULT);
    return iCount;
}

void UPDATE_LogStartInfo(int argc, char **argv, const UPDATE_PARAM_S *pstParam)
{
    // The whole command line, each word followed by a blank, cut at 511
    // characters; the word after a password option is masked.
    std::string strLine;
    for (int i = 0; i < argc; ++i) {
        // Looks at the word before, since the secret is the value and not the option. i > 0 keeps
        // the look back inside the array.
        bool bSecret = i > 0 && (std::strcmp(argv[i - 1], "-p") == 0 ||
                                 std::strcmp(argv[i - 1], "-password") == 0);
        strLine += bSecret ? UPDATE_PASSWORD_MASK : argv[i];
        strLine += ' ';
    }
    // Cut after joining, so a long line loses its tail; the mask has already replaced the password
    // by then, and the cut cannot bring it back.
    if (strLine.size() > 511) {
        strLine.resize(511);
    }
    UPDATE_LOG_OUT("Start update process: %s\n", strLine.c_str());
    UPDATE_LOG("TransType:%u, UpdateType:%u, ForceFlag:%u, remote:%s, user:%s, password:%s\n",
               (unsigned)pstParam->usTransType, (unsigned)pstParam->usUpdateType,
               (unsigned)pstParam->usForceFlag, pstParam->szRemote, pstParam->szUser,
               UPDATE_PASSWORD_MASK);
}

// ==== Command line and option record ====

const char *const g_apszUpdateFileNames[12] = {
    "uImage.bin",  "Program.bin", "Uboot.bin",      "Config.bin",      "Bootlog.bin",
    "Activex.bin", "Update.bin",  "Oem.bin",        "SlaveUboot.bin",  "SlaveKernel.bin",
    "SlaveProgram.bin", "TvConfig.bin",
};

#define UPDATE_VERSION_TEXT "v2.01"

// Copies at most ulSize - 1 characters; the rest of the field, its last byte
// included, is zeroed.
static void UPDATE_CopyField(char *pszField, size_t ulSize, const char *pszValue)
{
    // The place for the terminator is taken off first: a field of 16 bytes keeps 15 characters of
    // a 20-character value and one zero byte. Clearing the tail matters when a shorter value
    // follows a longer one, for example a user name given in place of the default login.
    size_t ulLen = strnlen(pszValue, ulSize - 1);
    std::memcpy(pszField, pszValue, ulLen);
    std::memset(pszField + ulLen, 0, ulSize - ulLen);
}

// Component words and their bits, before the board's mask.
struct UPDATE_WORD_BITS_S {
    const char *pszWord;
    uint16_t usBits;
};

// Several words may stand for the same bits, and the comparison is exact, case included. A new
// component needs a row here and its bit in the board's support mask; without the latter the word
// is recognised but adds nothing.
static const UPDATE_WORD_BITS_S s_astComponentWords[] = {
    {"program", UPDATE_TYPE_PROGRAM},   {"program.img", UPDATE_TYPE_PROGRAM},
    {"u-boot", UPDATE_TYPE_UBOOT},      {"u-boot.bin", UPDATE_TYPE_UBOOT},
    {"uboot", UPDATE_TYPE_UBOOT},       {"uImage", UPDATE_TYPE_UIMAGE},
    {"config", UPDATE_TYPE_CONFIG},     {"config.img", UPDATE_TYPE_CONFIG},
    {"activex", UPDATE_TYPE_ACTIVEX},   {"activex.img", UPDATE_TYPE_ACTIVEX},
    {"tvconfig", UPDATE_TYPE_TVCONFIG}, {"tvconfig.img", UPDATE_TYPE_TVCONFIG},
    {"slaveuboot", UPDATE_TYPE_SLAVE_UBOOT},
    {"slavekernel", UPDATE_TYPE_SLAVE_KERNEL},
    {"slaveprogram", UPDATE_TYPE_SLAVE_PROGRAM},
    {"all", UPDATE_TYPE_ALL},
};

// Bits of a component word, or -1 for any other word.
static int UPDATE_ComponentBits(const char *pszWord)
{
    for (const UPDATE_WORD_BITS_S &stRow : s_astComponentWords) {
        if (std::strcmp(pszWord, stRow.pszWord) == 0) {
            return stRow.usBits;
        }
    }
    // Kept apart from a word's own bits, which are a 16-bit value and so not negative. The parser
    // tells an unknown word from a component by the sign.
    return -1;
}

// Argument-count windows of the protocol words (the count includes the
// applet's name); -1 stands for no upper bound.
struct UPDATE_ARGC_WINDOW_S {
    const char *pszWord;
    int iMin;
    int iMax;
};

// "update -tftp HOST all" has four words and passes; without the component it has three and is
// refused. The table is compared with argv[1], so a protocol word further back in the line is not
// counted.
static const UPDATE_ARGC_WINDOW_S s_astArgcWindows[] = {
    {"-tftp", 4, 10}, {"-ftp", 4, 14},    {"-web", 3, -1},
    {"-local", 3, -1}, {"-netpull", 4, 10}, {"-fix", 3, 3},
};

static bool UPDATE_IsWord(const char *pszWord, const char *pszA, const char *pszB = nullptr,
                          const char *pszC = nullptr)
{
    return std::strcmp(pszWord, pszA) == 0 || (pszB != nullptr && std::strcmp(pszWord, pszB) == 0) ||
           (pszC != nullptr && std::strcmp(pszWord, pszC) == 0);
}

// Fills the record from left to right; a later word overrides an earlier one. The force flag, the
// fix fields and the URL are not reset here, so the caller has to pass a zeroed record. pszUnknown
// must be a terminated text in a buffer of 512 bytes. Returns -1 for a wrong argument count and
// for unknown words; in the second case the rest of the line has still been parsed.
int UPDATE_ParseParam(int argc, char **argv, UPDATE_PARAM_S *pstParam, char *pszUnknown)
{
    pstParam->usUpdateType = 0;
    pstParam->usInfoType = UPDATE_INFO_USAGE;
    pstParam->usTransType = UPDATE_TRANS_TFTP;
    pstParam->usPathGiven = 0;
    pstParam->usCheck = 0;
    pstParam->usReboot = 1;
    pstParam->usDebug = 0;
    UPDATE_CopyField(pstParam->szUser, sizeof(pstParam->szUser), UPDATE_FTP_LOGIN);
    UPDATE_CopyField(pstParam->szPassword, sizeof(pstParam->szPassword), UPDATE_FTP_LOGIN);
    std::memset(pstParam->szRemote, 0, sizeof(pstParam->szRemote));
    std::memset(pstParam->szLocalPath, 0, sizeof(pstParam->szLocalPath));

    if (argc >= 2) {
        for (const UPDATE_ARGC_WINDOW_S &stWin : s_astArgcWindows) {
            if (std::strcmp(argv[1], stWin.pszWord) == 0 &&
                (argc < stWin.iMin || (stWin.iMax >= 0 && argc > stWin.iMax))) {
                return -1;
            }
        }
    }

    // Without a board record the mask is 0, and the component words then add no bits at all.
    const uint16_t usMask = (g_pstBoardInfo != nullptr) ? (uint16_t)g_pstBoardInfo->ulSupportMask : 0;
    bool bNoHandOver = false;
    bool bUnknown = false;
    // Unknown words are appended to whatever text the caller passed in, so the length is measured
    // once and carried along.
    size_t ulUnknownLen = std::strlen(pszUnknown);

    for (int i = 1; i < argc; ++i) {
        const char *pszWord = argv[i];
        // Field that takes the next word as its value, if any.
        char *pszField = nullptr;
        size_t ulField = 0;
        int iBits;

        // Clears the components seen so far, which turns the line into an information request
        // unless a component word follows. The hand-over mark is set as well, or the update bit
        // added at the end would make the type non-zero.
        if (UPDATE_IsWord(pszWord, "-version", "-ver", "-v")) {
            pstParam->usUpdateType = 0;
            pstParam->usInfoType = UPDATE_INFO_VERSION;
            bNoHandOver = true;
        } else if (UPDATE_IsWord(pszWord, "-i", "-innerversion")) {
            pstParam->usUpdateType = 0;
            pstParam->usInfoType = UPDATE_INFO_INNER;
            bNoHandOver = true;
        } else if (UPDATE_IsWord(pszWord, "-d", "-debug")) {
            pstParam->usDebug = 1;
        } else if (UPDATE_IsWord(pszWord, "-help", "-h")) {
            pstParam->usUpdateType = 0;
            pstParam->usInfoType = UPDATE_INFO_USAGE;
            bNoHandOver = true;
        } else if (UPDATE_IsWord(pszWord, "-tftp")) {
            pstParam->usTransType = UPDATE_TRANS_TFTP;
            pszField = pstParam->szRemote;
            ulField = sizeof(pstParam->szRemote);
        } else if (UPDATE_IsWord(pszWord, "-ftp")) {
            pstParam->usTransType = UPDATE_TRANS_FTP;
            pszField = pstParam->szRemote;
            ulField = sizeof(pstParam->szRemote);
        } else if (UPDATE_IsWord(pszWord, "-local")) {
            // The path is the package's directory, and it sets the same field as -path. The reboot
            // option is set again too, so the order counts: "-local DIR -w" does not reboot after
            // a success, "-w -local DIR" does.
            pstParam->usTransType = UPDATE_TRANS_LOCAL;
            pstParam->usReboot = 1;
            pstParam->usPathGiven = 1;
            pszField = pstParam->szLocalPath;
            ulField = sizeof(pstParam->szLocalPath);
        } else if (UPDATE_IsWord(pszWord, "-netpull")) {
            pstParam->usTransType = UPDATE_TRANS_URL;
            pszField = pstParam->szUrl;
            ulField = sizeof(pstParam->szUrl);
        } else if (UPDATE_IsWord(pszWord, "-check", "-c")) {
            pstParam->usCheck = 1;
        } else if (UPDATE_IsWord(pszWord, "-reboot", "-r")) {
            pstParam->usReboot = 1;
        } else if (UPDATE_IsWord(pszWord, "-wait", "-w")) {
            pstParam->usReboot = 0;
        } else if (UPDATE_IsWord(pszWord, "-force", "-f")) {
            pstParam->usForceFlag = 1;
        } else if (UPDATE_IsWord(pszWord, "-path", "-P")) {
            pstParam->usPathGiven = 1;
            pszField = pstParam->szLocalPath;
            ulField = sizeof(pstParam->szLocalPath);
        } else if ((iBits = UPDATE_ComponentBits(pszWord)) >= 0) {
            // Bits are added, so several components can be named. A component that the board does
            // not support is masked off without a message.
            pstParam->usUpdateType |= (uint16_t)((uint16_t)iBits & usMask);
        } else if (UPDATE_IsWord(pszWord, "-loop")) {
            // Marks a process that was started by a hand-over. It keeps the update bit out of the
            // type, and the component pass then writes the parts itself and does not launch the
            // package's updater once more.
            bNoHandOver = true;
        } else if (UPDATE_IsWord(pszWord, "-u", "-username")) {
            pszField = pstParam->szUser;
            ulField = sizeof(pstParam->szUser);
        } else if (UPDATE_IsWord(pszWord, "-p", "-password")) {
            pszField = pstParam->szPassword;
            ulField = sizeof(pstParam->szPassword);
        } else if (UPDATE_IsWord(pszWord, "-fix")) {
            pstParam->usFix = 1;
        } else if (UPDATE_IsWord(pszWord, "0")) {
            // A bare 0 or 1 is taken wherever it stands in the line, not just behind -fix. As it
            // is a known word, it is not passed on to the package's updater.
            pstParam->usFixValue = 0;
        } else if (UPDATE_IsWord(pszWord, "1")) {
            pstParam->usFixValue = 1;
        } else {
            // Kept for the package's updater while the word and its blank fit.
            size_t ulLen = std::strlen(pszWord);
            // The buffer has 512 bytes, one of them for the terminator. A word of three characters
            // needs four with its blank. One that no longer fits is left out whole, while a
            // shorter word after it may still be taken; the line counts as unknown in both cases.
            if (ulUnknownLen + ulLen + 1 <= 511) {
                std::memcpy(pszUnknown + ulUnknownLen, pszWord, ulLen);
                pszUnknown[ulUnknownLen + ulLen] = ' ';
                ulUnknownLen += ulLen + 1;
                pszUnknown[ulUnknownLen] = '\0';
            }
            bUnknown = true;
        }

        // The next word is the value whatever it looks like: "-p -w" makes "-w" the password and
        // sets no option. An option at the end of the line without its value keeps the field as it
        // was and ends the parsing without an error.
        if (pszField != nullptr) {
            if (i + 1 >= argc) {
                break;
            }
            ++i;
            UPDATE_CopyField(pszField, ulField, argv[i]);
        }
    }

    // Added on top of the components for a normal request. It tells the component pass to prefer
    // the updater inside the package when there is one.
    if (!bNoHandOver) {
        pstParam->usUpdateType |= UPDATE_TYPE_UPDATE;
    }
    return bUnknown ? -1 : 0;
}

// The slave components are listed when the board's mask has them, so the text depends on
// BOARD_Init having run. Without a board record it still prints, with those three lines left out.
void UPDATE_Usage(void)
{
    const uint32_t ulMask = (g_pstBoardInfo != nullptr) ? g_pstBoardInfo->ulSupportMask : 0;
    std::printf("Update %s\n", UPDATE_VERSION_TEXT);
    std::printf("%s\n", "update software of device.\n");
    std::printf("%s\n", "Usage: update PROTOCOL [remote ip/local path] FILE [OPTION]\n");
    std::printf("%s\n", "Usage: update PROTOCOL [remote ip/local path/url] FILE [OPTION]\n");
    std::printf("%s\n", "PROTOCOL:");
    std::printf("%s\n", "        -tftp           load remote file with tftp protocol");
    std::printf("%s\n", "        -ftp            load remote file with  ftp protocol");
    std::printf("%s\n", "        -local          load file from local path");
    std::printf("%s\n", "        -netpull        load file from cloud");
    std::printf("%s\n", "FILE:");
    std::printf("%s\n", "        all             update uImage, program and webctrl of device");
    std::printf("%s\n", "        uImage          update uImage  of device");
    std::printf("%s\n", "        program         update program of device");
    std::printf("%s\n", "        config          update config of device");
    std::printf("%s\n", "        u-boot          update u-boot  of device");
    std::printf("%s\n", "        activex         update activex and logo of device");
    if (ulMask & UPDATE_TYPE_SLAVE_UBOOT) {
        std::printf("%s\n", "        slaveuboot      update slave uboot of device");
    }
    if (ulMask & UPDATE_TYPE_SLAVE_KERNEL) {
        std::printf("%s\n", "        slavekernel     update slave kernel of device");
    }
    if (ulMask & UPDATE_TYPE_SLAVE_PROGRAM) {
        std::printf("%s\n", "        slaveprogram    update slave program of device");
    }
    std::printf("%s\n", "OPTION:");
    std::printf("%s\n", "        -username ftp username to be used");
    std::printf("%s\n", "        -password ftp password to be used");
    std::printf("%s\n", "        -reboot   reboot  device after update");
    std::printf("%s\n", "        -wait     not reboot device after update");
    std::printf("%s\n", "        -force    force update and ignore version");
    std::printf("%s\n", "        -path     path of files in tftp or ftp server");
    std::printf("%s\n", "        -help     print help");
    std::fflush(stdout);
}

// The local and URL roads need no address and pass at once. For tftp and ftp a missing address
// prints the usage text, while a malformed one is just reported; both give -1.
int UPDATE_CheckParam(const UPDATE_PARAM_S *pstParam)
{
    if (pstParam->usTransType == UPDATE_TRANS_LOCAL || pstParam->usTransType == UPDATE_TRANS_URL) {
        return 0;
    }
    if (pstParam->szRemote[0] == '\0') {
        UPDATE_Usage();
        return -1;
    }
    if (UPDATE_CheckIpAddr(pstParam->szRemote) != 0) {
        UPDATE_LOG_OUT("invalid remote address: %s\n", pstParam->szRemote);
        return -1;
    }
    return 0;
}

// Accepts four groups of one to three digits with three dots between them, and looks at nothing
// else: a group's value is not compared with an upper limit, and a host name is refused at its
// first letter.
int UPDATE_CheckIpAddr(const char *pszAddr)
{
    int iDots = 0;
    int iDigits = 0;
    for (const char *p = pszAddr; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            ++iDigits;
        } else if (*p == '.') {
            // Checks the group that the dot closes, so an empty group or one with four digits ends
            // the scan. The last group has no dot after it and is checked behind the loop.
            if (iDigits < 1 || iDigits > 3) {
                UPDATE_LOG_OUT("ip address  error(j)\n");
                return -1;
            }
            ++iDots;
            iDigits = 0;
        } else {
            return -1;
        }
    }
    if (iDots != 3 || iDigits < 1 || iDigits > 3) {
        UPDATE_LOG_OUT("ip address  error(i)\n");
        return -1;
    }
    return 0;
}

// ==== Run end and reboot ====

int UPDATE_EndRun(UPDATE_PARAM_S *pstParam, int iResult)
{
    // A failed check-only run changed nothing that a reboot would have to repair, so it cleans up
    // and clears the reboot option. For a real update the failure overrides -wait, and usCheck is
    // cleared so that the test below lets the reboot through.
    if (iResult != 0) {
        if (pstParam->usCheck != 0) {
            UPDATE_LOG_OUT("load or update failed!err:%d\n", iResult);
            pstParam->usReboot = 0;
            UPDATE_RemoveTmpFiles();
        } else {
            // A failed update reboots whatever -wait said.
            UPDATE_LOG_OUT("Update failed. System reboot soon...\n");
            pstParam->usReboot = 1;
            pstParam->usCheck = 0;
        }
    }
    // Done for both outcomes and before the reboot, because nothing after UPDATE_Reboot can be
    // counted on to run.
    UPDATE_UnlockNorFlash();
    if (iResult == 0) {
        UPDATE_ReportSuccess(pstParam);
    }
    // A successful check-only run still has the default reboot option of 1; the second half of the
    // test is what keeps the device up.
    if (pstParam->usReboot == 1 && pstParam->usCheck == 0) {
        if (iResult == 0) {
            UPDATE_LOG("Update success. System reboot now...");
            std::printf("Update success. System reboot now...");
            std::fflush(stdout);
        }
        UPDATE_Reboot();
    }
    return iResult;
}

// Tries three times to end the system in order: it waits 6, 2 and 1 seconds, flushing the file
// systems and sending SIGTERM to process 1 after each wait. The 0 in the list ends the loop. If
// the process is still alive after these nine seconds, it writes "r" to a kernel file, where that
// file exists. The function can return, so callers still have their own return behind it.
void UPDATE_Reboot(void)
{
    static const unsigned s_aulDelays[] = {6, 2, 1, 0};
    for (const unsigned *pulDelay = s_aulDelays; *pulDelay != 0; ++pulDelay) {
        sleep(*pulDelay);
        sync();
        (void)kill(1, SIGTERM);
    }
    int iFd = open("/proc/rmc/test", O_WRONLY);
    if (iFd >= 0) {
        (void)!write(iFd, "r", 1);
        close(iFd);
    }
}

void UPDATE_RemovePackage(void)
{
    (void)FUNC_System("rm -rf " UPDATE_BIN_FILE " " UPDATE_PS_RESULT);
}

// Removes the progress file in addition to the package. UPDATE_RemovePackage is used alone after a
// success, where the file with the final 100 has to stay readable.
void UPDATE_RemoveTmpFiles(void)
{
    UPDATE_RemovePackage();
    (void)FUNC_System("rm -rf " UPDATE_RATE_FILE);
}

// ==== Worker road ====

int g_iCoreKilled = 0;

// Sets the flag first and does not look at the command's result, since a process that is not
// running needs no stopping. The function does not test the flag itself; its callers do, so that
// the second of wait is spent once. The wait gives the processes time to end before files and
// flash are used.
void UPDATE_KillCore(void)
{
    g_iCoreKilled = 1;
    (void)std::system("killall daemon core");
    sleep(1);
}

#define UPDATE_RECORD_FILE "/var/runtime/log/update_record.log"

// The worker's state for the run end: it is detached, so the run end learns
// of its return only through this. Statically initialised (nothing to tear
// down at exit while a worker may still run).
static pthread_mutex_t s_stWorkerMutex = PTHREAD_MUTEX_INITIALIZER;
// Signalled with the state as its predicate. The state is what counts: a worker that ended before
// anyone waited is still seen as ended.
static pthread_cond_t s_stWorkerCond = PTHREAD_COND_INITIALIZER;
static int s_iWorkerState = UPDATE_WORKER_IDLE;

// Takes the lock for a single read, as the worker may be changing the state at that moment. The
// answer can be out of date as soon as it is returned.
int UPDATE_GetWorkerState(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    int iState = s_iWorkerState;
    pthread_mutex_unlock(&s_stWorkerMutex);
    return iState;
}

// Changes the state and wakes the waiters under the same lock, so that a waiter cannot test the
// old value and then miss the signal.
void UPDATE_SetWorkerState(int iState)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    s_iWorkerState = iState;
    pthread_cond_broadcast(&s_stWorkerCond);
    pthread_mutex_unlock(&s_stWorkerMutex);
}

// Returns 0 once the worker has ended and -1 when the time is up. Must be called only when a
// worker was started, since an idle state is waited on like a running one.
int UPDATE_WaitWorkerEnd(uint32_t ulSeconds)
{
    // Monotonic: a clock set during the update does not shorten the wait.
    struct timespec stEnd;
    clock_gettime(CLOCK_MONOTONIC, &stEnd);
    stEnd.tv_sec += (time_t)ulSeconds;
    pthread_mutex_lock(&s_stWorkerMutex);
    int iWait = 0;
    // A wait can end without a signal, so the state is tested each time. Idle counts as not ended:
    // the new thread sets its state itself, and the caller may get here before it has run.
    while (s_iWorkerState != UPDATE_WORKER_ENDED && iWait != ETIMEDOUT) {
        iWait = pthread_cond_clockwait(&s_stWorkerCond, &s_stWorkerMutex, CLOCK_MONOTONIC, &stEnd);
    }
    // Decided by the state and not by the time-out: a worker that ends right at the deadline still
    // counts as ended.
    const int iRet = s_iWorkerState == UPDATE_WORKER_ENDED ? 0 : -1;
    pthread_mutex_unlock(&s_stWorkerMutex);
    return iRet;
}

// Steps that the run end waits for, and its decision; under the worker's
// mutex, so that a step either starts before the decision or not at all.
static int s_iStepsRunning = 0;
static int s_iRunEnded = 0;

int UPDATE_BeginStep(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    const int iRet = s_iRunEnded != 0 ? -1 : 0;
    if (iRet == 0) {
        ++s_iStepsRunning;
    }
    pthread_mutex_unlock(&s_stWorkerMutex);
    return iRet;
}

void UPDATE_EndStep(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    if (s_iStepsRunning > 0) {
        --s_iStepsRunning;
    }
    pthread_cond_broadcast(&s_stWorkerCond);
    pthread_mutex_unlock(&s_stWorkerMutex);
}

int UPDATE_StepRunning(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    const int iRet = s_iStepsRunning > 0 ? 1 : 0;
    pthread_mutex_unlock(&s_stWorkerMutex);
    return iRet;
}

void UPDATE_EndSteps(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    s_iRunEnded = 1;
    while (s_iStepsRunning > 0) {
        pthread_cond_wait(&s_stWorkerCond, &s_stWorkerMutex);
    }
    pthread_mutex_unlock(&s_stWorkerMutex);
}

int UPDATE_RunEnded(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    const int iRet = s_iRunEnded;
    pthread_mutex_unlock(&s_stWorkerMutex);
    return iRet;
}

// Marks the worker running for its lifetime and ended on every way out.
struct UPDATE_WORKER_GUARD_S {
    // Ties the state to a scope. The worker function has many returns, and with the destructor
    // none of them can forget to report the end; copying is forbidden because the copy's
    // destructor would report it too early.
    UPDATE_WORKER_GUARD_S() { UPDATE_SetWorkerState(UPDATE_WORKER_RUNNING); }
    ~UPDATE_WORKER_GUARD_S() { UPDATE_SetWorkerState(UPDATE_WORKER_ENDED); }
    UPDATE_WORKER_GUARD_S(const UPDATE_WORKER_GUARD_S &) = delete;
    UPDATE_WORKER_GUARD_S &operator=(const UPDATE_WORKER_GUARD_S &) = delete;
};

// Rewrites the update record: the installed inner version as read now, the
// package's inner version and the date.
static void UPDATE_WriteUpdateRecord(const char *pszImageInner)
{
    // The defaults stand for keys that the version file lacks. The reader's result is not needed,
    // as it stores the same word itself when the file cannot be opened.
    char szPub[128] = "Unknown";
    char szNew[128] = "Unknown";
    char szInner[128] = "Unknown";
    char szDate[11] = "";
    char szTime[9] = "";
    (void)UPDATE_ReadVersionFile(szPub, szNew, szInner, szDate, szTime);

    FILE *pstRecord = std::fopen(UPDATE_RECORD_FILE, "w+");
    if (pstRecord == nullptr) {
        std::printf("Open recent update log file %s failed\n", UPDATE_RECORD_FILE);
        std::fflush(stdout);
        return;
    }
    std::fprintf(pstRecord, "Previous Verion: %s\n", szInner);
    std::fprintf(pstRecord, "Upgraded Verion: %s\n", pszImageInner);
    // The shell appends the date to the same file by its name. The two lines have to be in the
    // file by then, or the date would come first and be overwritten by them on closing.
    std::fflush(pstRecord);
    (void)FUNC_System("date>>" UPDATE_RECORD_FILE);
    std::fclose(pstRecord);
}

void *UPDATE_LoadUpdate(void *pvParam)
{
    UPDATE_WORKER_GUARD_S stRunning;
    UPDATE_PARAM_S *pstParam = static_cast<UPDATE_PARAM_S *>(pvParam);
    UPDATE_LOG("UPDATE_LoadUpdate\n");

    const bool bRemote =
        pstParam->usTransType == UPDATE_TRANS_TFTP || pstParam->usTransType == UPDATE_TRANS_FTP;
    if (bRemote && g_iCoreKilled == 0) {
        UPDATE_KillCore();
    }

    std::unique_ptr<char[]> pszCompatList(new (std::nothrow) char[UPDATE_COMPAT_LIST_LEN]());
    if (!pszCompatList) {
        UPDATE_LOG_OUT("compare version failed.\n");
        UPDATE_SetFailed(-1);
        return nullptr;
    }
    char szRemoteName[UPDATE_BIN_NAME_LEN] = {0};
    char szLocalFile[UPDATE_BIN_NAME_LEN] = {0};
    // One byte more than the head: its first field is always terminated.
    char szHead[UPDATE_HEAD_STR_LEN + 1] = {0};
    UPDATE_GetBinFileName(pstParam, szRemoteName, szLocalFile);
    int iRet = UPDATE_GetBinHead(pstParam->usTransType, pstParam->szRemote, pstParam->szUser,
                                 pstParam->szPassword, szRemoteName, pstParam->szUrl, szHead,
                                 pszCompatList.get());
    if (iRet != 0) {
        UPDATE_LOG_OUT("compare version failed.\n");
        UPDATE_SetFailed(iRet);
        return nullptr;
    }

    std::unique_ptr<UPDATE_FILE_TABLE_S, void (*)(UPDATE_FILE_TABLE_S *)> pstTable(
        UPDATE_GetFileStruct(szLocalFile), UPDATE_FreeFileStruct);
    if (!pstTable) {
        UPDATE_LOG_OUT("update failed! please try again!\n");
        UPDATE_SetFailed(-1);
        return nullptr;
    }

    if ((pstParam->usUpdateType & UPDATE_TYPE_UBOOT) != 0 &&
        (pstParam->usUpdateType & UPDATE_TYPE_UPDATE) == 0) {
        UPDATE_LOG("warning: it will be a risk to update u-boot!");
        std::printf("warning: it will be a risk to update u-boot!");
        std::fflush(stdout);
        const int iConfirm = UPDATE_ConfirmUboot();
        // An answer that comes after the run end has decided is not taken.
        if (UPDATE_RunEnded() == 1) {
            UPDATE_LOG_OUT("run ended before the answer: u-boot.bin not updated.\n");
            UPDATE_SetFailed(-1);
            return nullptr;
        }
        if (iConfirm != 0) {
            UPDATE_LOG_OUT("\r\nuser quit updating u-boot.bin!\n");
            UPDATE_SetFailed(-1);
            return nullptr;
        }
    }

    // Made also when forced: forcing only skips the version comparison.
    uint32_t ulCrcSum = 0;
    iRet = UPDATE_CheckUpdateValid(pstParam->usForceFlag, szHead, pszCompatList.get(), &ulCrcSum);
    if (iRet != 0) {
        UPDATE_LOG_OUT("check update valid failed.\n");
        UPDATE_SetFailed(iRet);
        return nullptr;
    }

    // The boot environment is left to the pass that writes the boot loader.
    pszCompatList.reset();

    if (pstParam->usCheck == 1) {
        if (UPDATE_CheckFileCrc(ulCrcSum, szLocalFile) == 0) {
            pstTable.reset();
            UPDATE_SetProgressState(0, 0, 1);
            return nullptr;
        }
        UPDATE_LOG_OUT("update check crc failed.\n");
        pstTable.reset();
        UPDATE_RemoveTmpFiles();
        UPDATE_SetFailed(-4);
        return nullptr;
    }

    // A local or downloaded package stops the main application only now,
    // after the checks.
    if (g_iCoreKilled == 0) {
        UPDATE_KillCore();
    }

    UPDATE_ITEM_S stItem;
    std::memset(&stItem, 0, sizeof(stItem));
    stItem.pstParam = pstParam;
    stItem.pszBinFile = szLocalFile;
    stItem.pstFileStruct = pstTable.get();
    stItem.ulCrcSum = ulCrcSum;
    iRet = UPDATE_UpdateAllComponents(&stItem);
    if (iRet != 0) {
        UPDATE_LOG_OUT("update failed! please try again!, ulRet=%d\n", iRet);
        pstTable.reset();
        UPDATE_SetFailed(iRet);
        return nullptr;
    }

    UPDATE_SetProgress(99);
    UPDATE_SetProgress(100);

    // A full update: the request holds exactly the board's members of "all".
    if ((pstParam->usUpdateType & UPDATE_TYPE_ALL) ==
        (g_pstBoardInfo->ulSupportMask & UPDATE_TYPE_ALL)) {
        UPDATE_WriteUpdateRecord(szHead);
    }

    UPDATE_LOG_OUT("done!\n");
    pstTable.reset();
    UPDATE_RemovePackage();
    return nullptr;
}

// ==== Boot-loader confirmation prompt ====

char g_szConfirmAnswer[512];

#define UPDATE_ANSWER_MAX 511

// The attributes to put back while the prompt holds the terminal in raw mode,
// also when the process ends meanwhile (the watch loop may end the run).
static struct termios s_stPromptSaved;
// Set while the terminal differs from its saved attributes. The release store behind the saved
// copy and the acquire in the restore make sure that whoever sees 1 also sees the complete
// attributes.
static std::atomic<int> s_iPromptRaw{0};

// The signals whose default action ends the process while the terminal is
// raw; their former actions, and whether the prompt's handler holds each.
static const int s_aiPromptSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
#define UPDATE_PROMPT_SIGNALS (sizeof(s_aiPromptSignals) / sizeof(s_aiPromptSignals[0]))
static struct sigaction s_astPromptOldAct[UPDATE_PROMPT_SIGNALS];
static std::atomic<int> s_aiPromptHeld[UPDATE_PROMPT_SIGNALS];

// Async-signal-safe: puts the terminal back, gives the signal its former
// action and raises it again, to be taken when the handler returns.
static void UPDATE_PromptSignal(int iSig)
{
    const int iErrno = errno;
    if (s_iPromptRaw.exchange(0, std::memory_order_acq_rel) != 0) {
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &s_stPromptSaved);
    }
    for (size_t i = 0; i < UPDATE_PROMPT_SIGNALS; ++i) {
        if (s_aiPromptSignals[i] == iSig && s_aiPromptHeld[i].exchange(0) != 0) {
            (void)sigaction(iSig, &s_astPromptOldAct[i], nullptr);
        }
    }
    (void)raise(iSig);
    errno = iErrno;
}

// An ignored signal stays ignored: it ends nothing.
static void UPDATE_HoldPromptSignals(void)
{
    for (size_t i = 0; i < UPDATE_PROMPT_SIGNALS; ++i) {
        struct sigaction *pstOld = &s_astPromptOldAct[i];
        if (s_aiPromptHeld[i].load() != 0 || sigaction(s_aiPromptSignals[i], nullptr, pstOld) != 0 ||
            ((pstOld->sa_flags & SA_SIGINFO) == 0 && pstOld->sa_handler == SIG_IGN)) {
            continue;
        }
        struct sigaction stAct;
        std::memset(&stAct, 0, sizeof(stAct));
        stAct.sa_handler = UPDATE_PromptSignal;
        // Taken once: a copy of the handler that something put back later
        // (system() restores what it saw) ends the process as the default.
        stAct.sa_flags = SA_RESETHAND;
        sigemptyset(&stAct.sa_mask);
        s_aiPromptHeld[i].store(1);
        (void)sigaction(s_aiPromptSignals[i], &stAct, nullptr);
    }
}

static void UPDATE_RestorePrompt(void)
{
    // The flag is cleared only once the terminal is back: a signal taken
    // meanwhile restores it too.
    if (s_iPromptRaw.load(std::memory_order_acquire) != 0) {
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &s_stPromptSaved);
        s_iPromptRaw.store(0, std::memory_order_release);
    }
    for (size_t i = 0; i < UPDATE_PROMPT_SIGNALS; ++i) {
        if (s_aiPromptHeld[i].exchange(0) != 0) {
            (void)sigaction(s_aiPromptSignals[i], &s_astPromptOldAct[i], nullptr);
        }
    }
}

int UPDATE_ConfirmUboot(void)
{
    static std::atomic<int> s_iAtExit{0};
    if (s_iAtExit.exchange(1) == 0) {
        (void)std::atexit(UPDATE_RestorePrompt);
    }

    struct termios stSaved;
    std::memset(&stSaved, 0, sizeof(stSaved));
    const bool bSaved = tcgetattr(STDIN_FILENO, &stSaved) == 0;
    struct termios stWork = stSaved;
    stWork.c_lflag &= ~(tcflag_t)(ECHO | ECHONL);

    std::printf("%s", "\r\nplease make sure the device will not be powered off or rebooted while updating!");
    std::printf("%s", "\r\nplease confirm (y/n):");
    std::fflush(stdout);

    if (bSaved) {
        s_stPromptSaved = stSaved;
        s_iPromptRaw.store(1, std::memory_order_release);
        UPDATE_HoldPromptSignals();
    }
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &stWork) != 0) {
        UPDATE_LOG("Set Attributes First Failed!\n");
    }
    cfmakeraw(&stWork);
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &stWork) != 0) {
        UPDATE_LOG("Set Attributes Second Failed!\n");
    }
    (void)UPDATE_ReadAnswer(g_szConfirmAnswer);
    UPDATE_RestorePrompt();

    return (std::strcmp(g_szConfirmAnswer, "yes") == 0 || std::strcmp(g_szConfirmAnswer, "y") == 0)
               ? 0
               : -1;
}

// Reads one line with backspace and without arrow keys. The buffer must hold 512 bytes: 511
// characters and the terminator. It always returns 0; an ended or failed input just gives the text
// so far.
int UPDATE_ReadAnswer(char *pszAnswer)
{
    size_t ulLen = 0;
    bool bEscape = false;
    bool bBracket = false;
    for (;;) {
        // What was echoed reaches the terminal before the next key is read.
        std::fflush(stdout);
        unsigned char ucByte = 0;
        ssize_t iGot = read(STDIN_FILENO, &ucByte, 1);
        if (iGot < 0 && errno == EINTR) {
            continue;
        }
        // A line feed does not end the answer and is skipped like other control bytes. With input
        // from a pipe the loop therefore runs until a carriage return or the end of the data.
        if (iGot != 1 || ucByte == '\r') {
            break;
        }
        // An arrow key sends three bytes: escape, "[" and a letter from A to D. This test stands
        // before the one for printable characters, which would store the letter as part of the
        // answer.
        if (bBracket && ucByte >= 'A' && ucByte <= 'D') {
            // Last byte of an arrow key.
            bEscape = false;
            bBracket = false;
        } else if (ucByte == '\b') {
            if (ulLen > 0) {
                --ulLen;
                // Steps back, overwrites the character with a blank and steps back again, since a
                // backspace alone just moves the cursor. On an empty answer nothing is printed,
                // which protects the prompt text.
                std::fputs("\b \b", stdout);
            }
        } else if (ucByte == 27) {
            bEscape = true;
        } else if (ucByte == '[') {
            if (bEscape) {
                bBracket = true;
            }
        } else if (ucByte >= 32 && ucByte <= 126) {
            // Characters past the limit are neither stored nor echoed, so the screen shows what
            // the answer holds.
            if (ulLen < UPDATE_ANSWER_MAX) {
                std::putchar(ucByte);
                pszAnswer[ulLen++] = (char)ucByte;
            }
        }
    }
    pszAnswer[ulLen] = '\0';
    std::fflush(stdout);
    return 0;
}

// ==== Single-image debug road ====

// Image file of each component, in the order in which the requested bits are tried.
struct UPDATE_DEBUG_IMAGE_S {
    uint32_t ulBit;
    uint32_t ulSlot;
    const char *pszName;
    const char *pszLocal;
};

// The first row whose bit is requested wins, and a run writes that one image: "all" with the debug
// option gives the kernel where the board supports it. Components without a row here cannot be
// written on this road.
static const UPDATE_DEBUG_IMAGE_S s_astDebugImages[] = {
    {UPDATE_TYPE_UIMAGE, BOARD_SLOT_KERNEL, "uImage", "/tmp/uImage"},
    {UPDATE_TYPE_PROGRAM, BOARD_SLOT_PROGRAM, "program.img", "/tmp/program.img"},
    {UPDATE_TYPE_ACTIVEX, BOARD_SLOT_ACTIVEX, "activex.img", "/tmp/activex.img"},
    {UPDATE_TYPE_UBOOT, BOARD_SLOT_UBOOT, "u-boot.bin", "/tmp/u-boot.bin"},
    {UPDATE_TYPE_SLAVE_UBOOT, BOARD_SLOT_SLAVE_UBOOT, "u-boot_slave.bin", "/tmp/u-boot_slave.bin"},
    {UPDATE_TYPE_SLAVE_KERNEL, BOARD_SLOT_SLAVE_KERNEL, "uImage_slave", "/tmp/uImage_slave"},
    {UPDATE_TYPE_SLAVE_PROGRAM, BOARD_SLOT_SLAVE_PROGRAM, "program_slave.img",
     "/tmp/program_slave.img"},
};

// Takes the password apart from the record, so that one function builds both the line to run and
// the line to log, which carries a mask. Transport types other than tftp get the ftp command;
// callers have to use it for these two alone.
int UPDATE_FormatImageCmd(const UPDATE_PARAM_S *pstParam, const char *pszPassword,
                          const char *pszSource, const char *pszLocal, char *pszCmd, size_t ulSize)
{
    // Each value one quoted word: at most four times its text and the quotes.
    char szSource[4 * UPDATE_IMAGE_NAME_LEN + 3];
    char szLocal[4 * UPDATE_IMAGE_NAME_LEN + 3];
    char szAddr[4 * sizeof(UPDATE_PARAM_S::szRemote) + 3];
    if (FUNC_QuoteWord(pszSource, szSource, sizeof(szSource)) != 0 ||
        FUNC_QuoteWord(pszLocal, szLocal, sizeof(szLocal)) != 0 ||
        FUNC_QuoteWord(pstParam->szRemote, szAddr, sizeof(szAddr)) != 0) {
        return -1;
    }
    if (pstParam->usTransType == UPDATE_TRANS_TFTP) {
        return FUNC_FormatCmd(pszCmd, ulSize, "tftp -g -r %s -l %s %s -b 8192", szSource, szLocal,
                              szAddr);
    }
    char szUser[4 * sizeof(UPDATE_PARAM_S::szUser) + 3];
    char szPassword[4 * sizeof(UPDATE_PARAM_S::szPassword) + 3];
    if (FUNC_QuoteWord(pstParam->szUser, szUser, sizeof(szUser)) != 0 ||
        FUNC_QuoteWord(pszPassword, szPassword, sizeof(szPassword)) != 0) {
        return -1;
    }
    return FUNC_FormatCmd(pszCmd, ulSize, "ftpget -u %s -p %s %s %s %s", szUser, szPassword, szAddr,
                          szLocal, szSource);
}

// Runs the fetch command up to three times; 0 once it succeeded, else -1.
static int UPDATE_FetchImage(const char *pszCmd, const char *pszShown, const char *pszLocal)
{
    UPDATE_LOG("loadinging....\n");
    UPDATE_LOG("loading cmd: %s\n", pszShown);
    std::printf("\n");
    std::fflush(stdout);
    // Three attempts with a second after each, which bridges a short loss of the network. The
    // command is the same each time and starts the transfer from the beginning.
    for (int iTry = 0; iTry < 3; ++iTry) {
        if (FUNC_System(pszCmd) == 0) {
            UPDATE_LOG("loading done!\n");
            return 0;
        }
        sleep(1);
    }
    // A partial image must not be written by a later run that takes the file as it lies.
    unlink(pszLocal);
    UPDATE_LOG_OUT("load image file failed! please try again!\n");
    return -1;
}

// Fetches one image, or takes it where it lies, and writes it whole to its device, without
// package, version or CRC checks. It runs in the main thread; a result other than 0 leads the
// caller to a reboot. Names and commands are prepared before the main application is stopped, so a
// bad parameter costs nothing.
int UPDATE_UpdateImage(UPDATE_PARAM_S *pstParam)
{
    const UPDATE_DEBUG_IMAGE_S *pstImage = nullptr;
    for (const UPDATE_DEBUG_IMAGE_S &stRow : s_astDebugImages) {
        if ((pstParam->usUpdateType & stRow.ulBit) != 0) {
            pstImage = &stRow;
            break;
        }
    }
    if (pstImage == nullptr) {
        UPDATE_LOG_OUT("not support this type, please check you param!\n");
        return -1;
    }
    // Without a board record (or a device for the role) the writer refuses.
    const char *pszDev =
        (g_pstBoardInfo != nullptr) ? g_pstBoardInfo->astDev[pstImage->ulSlot].pszDev : nullptr;
    const uint32_t ulFlashType = (g_pstBoardInfo != nullptr) ? g_pstBoardInfo->ulFlashType : 0;

    const bool bRemote =
        pstParam->usTransType == UPDATE_TRANS_TFTP || pstParam->usTransType == UPDATE_TRANS_FTP;
    std::string strSource = pstImage->pszName;
    // With the path DIR and the kernel bit the name becomes DIR/uImage. Without a path it is the
    // bare name, which a server resolves itself and the local road resolves against the working
    // directory.
    if (pstParam->usPathGiven == 1) {
        strSource = std::string(pstParam->szLocalPath, strnlen(pstParam->szLocalPath,
                                                               sizeof(pstParam->szLocalPath))) +
                    "/" + pstImage->pszName;
    }
    // A cut name would name another file: refused like a failed fetch.
    if (strSource.size() >= UPDATE_IMAGE_NAME_LEN) {
        UPDATE_LOG_OUT("image name of %u characters too long (room for %u)\n",
                       (unsigned)strSource.size(), (unsigned)(UPDATE_IMAGE_NAME_LEN - 1));
        UPDATE_LOG_OUT("load image file failed! please try again!\n");
        return -1;
    }
    // No copy is made for these two: the writer reads the given file. A URL request without a path
    // takes the name in /tmp but fetches nothing here, so the file has to be there already.
    const bool bInPlace = pstParam->usTransType == UPDATE_TRANS_LOCAL ||
                          (pstParam->usTransType == UPDATE_TRANS_URL && pstParam->usPathGiven == 1);
    const std::string strLocal = bInPlace ? strSource : std::string(pstImage->pszLocal);

    char szCmd[UPDATE_IMAGE_NAME_LEN] = {0};
    // The logged form carries the mask for the password (room for a longer mask).
    char szShown[2 * UPDATE_IMAGE_NAME_LEN] = {0};
    if (bRemote &&
        (UPDATE_FormatImageCmd(pstParam, pstParam->szPassword, strSource.c_str(), strLocal.c_str(),
                               szCmd, sizeof(szCmd)) != 0 ||
         UPDATE_FormatImageCmd(pstParam, UPDATE_PASSWORD_MASK, strSource.c_str(),
                               strLocal.c_str(), szShown, sizeof(szShown)) != 0)) {
        UPDATE_LOG_OUT("load image file failed! please try again!\n");
        return -1;
    }

    // Published for readers of the progress file, as nobody watches the record on this road.
    UPDATE_SetProgress(5);
    if (g_iCoreKilled == 0) {
        UPDATE_KillCore();
    }
    UPDATE_SetProgress(10);

    if (bRemote && UPDATE_FetchImage(szCmd, szShown, strLocal.c_str()) != 0) {
        return -1;
    }
    UPDATE_SetProgress(40);

    // Also the test for existence: a missing file gives -1 and ends the run before the writer is
    // called.
    int32_t lSize = FUNC_GetFileSize(strLocal.c_str());
    if (lSize == -1) {
        UPDATE_LOG_OUT("update uImage failed.\n");
        return -1;
    }
    int iRet = UPDATE_WriteImageFile(pszDev, strLocal.c_str(), ulFlashType, 0,
                                     (uint32_t)lSize, 0);
    if (iRet != 0) {
        UPDATE_LOG_OUT("update uImage failed.\n");
    }
    return iRet;
}

// Follows symbolic links, as stat does. The signed result keeps -1 free for errors: 2147483647
// bytes are still accepted and one more is refused.
int32_t FUNC_GetFileSize(const char *pszPath)
{
    struct stat stFile;
    if (stat(pszPath, &stFile) != 0) {
        return -1;
    }
    // A size beyond the result's range is refused rather than given cut.
    if (stFile.st_size < 0 || (uint64_t)stFile.st_size > (uint64_t)INT32_MAX) {
        UPDATE_LOG("%s: size of %lld bytes too large\n", pszPath, (long long)stFile.st_size);
        return -1;
    }
    return (int32_t)stFile.st_size;
}

// ==== Progress record and watch loop ====

UPDATE_PROGRESS_S g_stUpdateProgress;
pthread_mutex_t g_stProgressMutex = PTHREAD_MUTEX_INITIALIZER;
uint32_t g_ulWatchStallMax = UPDATE_WATCH_STALL_MAX;

// Rewrites the progress file with the value; a failed open is only logged.
static void UPDATE_WriteRateFile(uint32_t ulProgress)
{
    // Truncation is needed because the texts differ in length: a 5 written over an old 100 would
    // otherwise read as 500.
    int iFd = open(UPDATE_RATE_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (iFd < 0) {
        UPDATE_LOG("failed to open %s fd %d \n", UPDATE_RATE_FILE, iFd);
        return;
    }
    char szText[16] = {0};
    int iLen = std::snprintf(szText, sizeof(szText), "%u", ulProgress);
    ssize_t iIgnored = write(iFd, szText, (size_t)iLen);
    (void)iIgnored;
    close(iFd);
}

int UPDATE_InitProgressMutex(void)
{
    // The mutex is initialised statically; initialising it again while the
    // single-image or hand-over roads may already use it would be undefined.
    return 0;
}

// Starts a thread that cannot be joined, which is why the worker has to report its end through a
// state of its own. The attributes are released on each way out after their initialisation. pvArg
// is passed as it is and has to stay valid while the thread runs.
int UPDATE_StartThread(void *(*pfnEntry)(void *), void *pvArg)
{
    pthread_attr_t stAttr;
    if (pthread_attr_init(&stAttr) != 0) {
        return -1;
    }
    if (pthread_attr_setdetachstate(&stAttr, PTHREAD_CREATE_DETACHED) != 0) {
        pthread_attr_destroy(&stAttr);
        return -1;
    }
    pthread_t stThread;
    if (pthread_create(&stThread, &stAttr, pfnEntry, pvArg) != 0) {
        pthread_attr_destroy(&stAttr);
        return -1;
    }
    pthread_attr_destroy(&stAttr);
    return 0;
}

// The progress file's text, empty when it cannot be read.
static std::string UPDATE_ReadRateFile(void)
{
    // Sixteen zeroed bytes, of which at most fifteen are read, keep the text terminated. A missing
    // file gives the empty text, and its later appearance then counts as a change.
    char szText[16] = {0};
    int iFd = open(UPDATE_RATE_FILE, O_RDONLY | O_CLOEXEC);
    if (iFd >= 0) {
        ssize_t iGot = read(iFd, szText, sizeof(szText) - 1);
        szText[iGot > 0 ? iGot : 0] = '\0';
        close(iFd);
    }
    return szText;
}

int UPDATE_WatchProgress(void)
{
    int32_t lMax = 0;
    uint32_t ulStall = 0;
    // A handed-over updater publishes only to the progress file, while this
    // record stays at 20: a change of the file's text counts as progress too,
    // so that the time-out does not end the run while that updater writes.
    std::string strRateFile = UPDATE_ReadRateFile();
    UPDATE_LOG_OUT("Begin to start watch!\n");
    while (ulStall <= g_ulWatchStallMax) {
        pthread_mutex_lock(&g_stProgressMutex);
        UPDATE_PROGRESS_S stNow = g_stUpdateProgress;
        pthread_mutex_unlock(&g_stProgressMutex);
        if (stNow.lError != 0) {
            UPDATE_LOG_OUT("err:%d!\n", stNow.lError);
            return stNow.lError;
        }
        if (stNow.ulDone == 1 || (int32_t)stNow.ulProgress > 99) {
            return 0;
        }
        std::string strNowFile = UPDATE_ReadRateFile();
        const bool bFileMoved = strNowFile != strRateFile;
        strRateFile = strNowFile;
        if ((int32_t)stNow.ulProgress > lMax) {
            lMax = (int32_t)stNow.ulProgress;
            ulStall = 0;
        } else if (bFileMoved) {
            ulStall = 0;
        } else if (UPDATE_StepRunning() == 0) {
            // A write or a handed-over updater may take long without progress.
            ++ulStall;
        }
        sleep(1);
    }
    return -5;
}

// The one place that publishes a mixed set of values under the lock. An error leaves progress and
// done flag alone, and a later call without an error does not clear it, so the first failure
// cannot be covered by a worker that goes on.
void UPDATE_SetProgressState(int32_t lError, uint32_t ulProgress, uint32_t ulDone)
{
    pthread_mutex_lock(&g_stProgressMutex);
    if (lError != 0) {
        g_stUpdateProgress.lError = lError;
    } else {
        // A finished update stays finished: 100 and the done flag are never
        // taken back by a later, lower publication.
        if (g_stUpdateProgress.ulProgress < 100 || ulProgress >= 100) {
            g_stUpdateProgress.ulProgress = ulProgress;
        }
        if (g_stUpdateProgress.ulDone != 1) {
            g_stUpdateProgress.ulDone = ulDone;
        }
    }
    pthread_mutex_unlock(&g_stProgressMutex);
}

// Publishes to the file and to the record. A URL run first averages the value with the download
// rate; the stored URL tells that a download took place. If the mixing reports a failed download,
// the value becomes the failure mark and the record gets the error -1.
void UPDATE_SetProgress(uint32_t ulProgress)
{
    // 100 is the end of a successful update: it is published unmixed.
    if (ulProgress < 100 && g_stDownloadStat.szUrl[0] != '\0') {
        UPDATE_MixDownloadRate(&ulProgress);
    }
    UPDATE_WriteRateFile(ulProgress);
    if (ulProgress == UPDATE_PROGRESS_FAILED) {
        UPDATE_SetProgressState(-1, 0, 0);
    } else {
        UPDATE_SetProgressState(0, ulProgress, 0);
    }
}

// Writes the failure mark to the file and the code to the record. A 0 would read as no error in
// the watch loop, so it is turned into -1, and the progress and done flag are reset with it.
void UPDATE_SetFailed(int32_t lError)
{
    UPDATE_WriteRateFile(UPDATE_PROGRESS_FAILED);
    pthread_mutex_lock(&g_stProgressMutex);
    if (lError != 0) {
        g_stUpdateProgress.lError = lError;
    } else {
        g_stUpdateProgress.lError = -1;
        g_stUpdateProgress.ulProgress = 0;
        g_stUpdateProgress.ulDone = 0;
    }
    pthread_mutex_unlock(&g_stProgressMutex);
}

// Reads the state file back. A missing file counts as a failed download with rate 0. If the file
// exists but cannot be opened, the outputs keep the caller's values, so they have to be set before
// the call.
void UPDATE_GetDownloadStat(uint32_t *pulRate, uint32_t *pulStat)
{
    if (access(UPDATE_DOWNLOAD_STAT_FILE, F_OK) != 0) {
        *pulStat = DOWNLOAD_STAT_FAILED;
        *pulRate = 0;
        return;
    }
    FILE *pstFile = std::fopen(UPDATE_DOWNLOAD_STAT_FILE, "re");
    if (pstFile == nullptr) {
        UPDATE_LOG_OUT("failed to open");
        return;
    }
    char szText[64] = {0};
    size_t ulGot = std::fread(szText, 1, sizeof(szText) - 1, pstFile);
    std::fclose(pstFile);
    szText[ulGot] = '\0';
    // A field that does not parse counts as 0; the rate is kept to 0..100.
    unsigned int uiStat = 0;
    int iRateAt = -1;
    // For "Stat:1,DownladRate:42" the state is 1 and %n stores 19, the position of the 42. If a
    // literal part does not match, the position stays -1 and the rate 0. The key is spelled this
    // way in both writers and must match them letter by letter.
    std::sscanf(szText, "Stat:%u,DownladRate:%n", &uiStat, &iRateAt);
    long long llRate = 0;
    if (iRateAt >= 0) {
        llRate = std::strtoll(szText + iRateAt, nullptr, 10);
    }
    *pulStat = uiStat;
    *pulRate = (uint32_t)std::clamp(llRate, 0LL, 100LL);
}

// Gives download and writing half of the scale each. During the download the caller passes 0, and
// a rate of 50 is shown as 25; afterwards the rate is 100, and a writing progress of 60 is shown
// as 80. A state other than running or initial gives the failure mark and removes the state file.
void UPDATE_MixDownloadRate(uint32_t *pulProgress)
{
    if (pulProgress == nullptr) {
        return;
    }
    uint32_t ulRate = 0;
    uint32_t ulStat = 5;
    UPDATE_GetDownloadStat(&ulRate, &ulStat);
    if (ulStat == DOWNLOAD_STAT_OK || ulStat == DOWNLOAD_STAT_INIT) {
        *pulProgress = (*pulProgress + ulRate) / 2;
        return;
    }
    UPDATE_LOG_OUT("Download failed err is[%u]\n", ulStat);
    unlink(UPDATE_DOWNLOAD_STAT_FILE);
    *pulProgress = UPDATE_PROGRESS_FAILED;
}

// ==== Package fetch ====

// The tools' error output is appended to the log file.
static const char *const s_pszFetchLog = "/var/log/update.log";

// Derives where the package comes from and where it is read. For tftp with the path DIR the server
// is asked for DIR/Program.bin and the local file is /tmp/Program.bin; for the local road both
// names are DIR/Program.bin, as nothing is copied. Both buffers must hold UPDATE_BIN_NAME_LEN
// bytes.
void UPDATE_GetBinFileName(const UPDATE_PARAM_S *pstParam, char *pszRemoteName, char *pszLocalFile)
{
    const bool bRemote =
        pstParam->usTransType == UPDATE_TRANS_TFTP || pstParam->usTransType == UPDATE_TRANS_FTP;
    if (pstParam->usTransType == UPDATE_TRANS_URL) {
        // The download always lands in /tmp/Program.bin, with or without a path.
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
    } else if (pstParam->usPathGiven != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%s/%s", pstParam->szLocalPath,
                      UPDATE_BIN_NAME);
#pragma GCC diagnostic pop
        // Uses the remote name written just above, so the two calls cannot be swapped.
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s",
                      bRemote ? UPDATE_BIN_FILE : pszRemoteName);
    } else {
        std::snprintf(pszRemoteName, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_NAME);
        std::snprintf(pszLocalFile, UPDATE_BIN_NAME_LEN, "%s", UPDATE_BIN_FILE);
    }
}

// The tftp or ftpget command line into a buffer of ulSize bytes; -1 (and a
// message) when a value or the line does not fit.
static int UPDATE_FormatGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                               const char *pszPassword, const char *pszRemoteName, char *pszCmd,
                               size_t ulSize)
{
    // Each value is one quoted shell word; a quoted word is at most four
    // times its text plus the quotes, and the command refuses what is too long.
    char szName[4 * UPDATE_BIN_NAME_LEN + 3];
    char szAddr[4 * sizeof(UPDATE_PARAM_S::szRemote) + 3];
    if (FUNC_QuoteWord(pszRemoteName, szName, sizeof(szName)) != 0 ||
        FUNC_QuoteWord(pszRemote, szAddr, sizeof(szAddr)) != 0) {
        return -1;
    }
    // tftp knows no login, so user and password are neither quoted nor tested on this branch.
    if (usTransType == UPDATE_TRANS_TFTP) {
        return FUNC_FormatCmd(pszCmd, ulSize, "mkdir -p /tmp; tftp -g -r %s -l %s %s -b 8192 2>>%s",
                              szName, UPDATE_BIN_FILE, szAddr, s_pszFetchLog);
    }
    char szUser[4 * sizeof(UPDATE_PARAM_S::szUser) + 3];
    char szPassword[4 * sizeof(UPDATE_PARAM_S::szPassword) + 3];
    if (FUNC_QuoteWord(pszUser, szUser, sizeof(szUser)) != 0 ||
        FUNC_QuoteWord(pszPassword, szPassword, sizeof(szPassword)) != 0) {
        return -1;
    }
    return FUNC_FormatCmd(pszCmd, ulSize, "mkdir -p /tmp; ftpget -u %s -p %s %s %s %s 2>>%s",
                          szUser, szPassword, szAddr, UPDATE_BIN_FILE, szName, s_pszFetchLog);
}

// Prepares the transfer, and for a URL also carries it out: the download runs in here and leaves
// pszCmd untouched. The local road has nothing to prepare and gives 0. For tftp and ftp the buffer
// must hold UPDATE_GET_CMD_LEN bytes.
int UPDATE_BuildGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                       const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                       char *pszCmd)
{
    if (usTransType == UPDATE_TRANS_TFTP || usTransType == UPDATE_TRANS_FTP) {
        return UPDATE_FormatGetCmd(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                   pszCmd, UPDATE_GET_CMD_LEN);
    }
    if (usTransType == UPDATE_TRANS_URL) {
        int iRet = UPDATE_UrlDownload(pszUrl);
        if (iRet != 0) {
            UPDATE_LOG_OUT("download version failed.\n");
        }
        return iRet;
    }
    return 0;
}

// After a result of 0 the package lies under its local name. Failures are retried for tftp and ftp
// here, while the URL download has its own way to resume.
int UPDATE_GetRemoteFile(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                         const char *pszPassword, const char *pszRemoteName, const char *pszUrl)
{
    char szCmd[UPDATE_GET_CMD_LEN + 1] = {0};
    int iRet = UPDATE_BuildGetCmd(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                  pszUrl, szCmd);
    if (iRet != 0) {
        UPDATE_LOG_OUT("Get remote bin file failed.\n");
        return iRet;
    }
    // A local package needs no transfer, and a URL has been downloaded by the call above. The
    // command buffer is empty in both cases and must not be run.
    if (usTransType != UPDATE_TRANS_TFTP && usTransType != UPDATE_TRANS_FTP) {
        return 0;
    }

    UPDATE_LOG_OUT("loading Program.bin....\n");
    // The logged command carries the mask where the password stands (in a
    // buffer with room for a mask longer than the password).
    char szShown[2 * UPDATE_GET_CMD_LEN] = {0};
    UPDATE_FormatGetCmd(usTransType, pszRemote, pszUser, UPDATE_PASSWORD_MASK, pszRemoteName,
                        szShown, sizeof(szShown));
    UPDATE_LOG("loading cmd: %s\n", szShown);

    for (int iTry = 0; iTry < 3; ++iTry) {
        if (FUNC_System(szCmd) == 0) {
            UPDATE_LOG_OUT("done!\n");
            return 0;
        }
        sleep(1);
    }
    // A partial file must not be taken for a package by a later run.
    unlink(UPDATE_BIN_FILE);
    UPDATE_LOG_OUT("load bin file failed! please try again!\n");
    return -1;
}

// Reads up to ulLen bytes, fewer only at the end of the file; -1 on an error.
static ssize_t UPDATE_ReadFull(int iFd, void *pvBuf, size_t ulLen)
{
    // A single read may return less than asked for, before the end of the file as well. A count
    // below ulLen from this function therefore means the end of the file, and callers can tell it
    // from an error.
    size_t ulDone = 0;
    while (ulDone < ulLen) {
        ssize_t iGot = read(iFd, static_cast<char *>(pvBuf) + ulDone, ulLen - ulDone);
        if (iGot < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (iGot == 0) {
            break;
        }
        ulDone += (size_t)iGot;
    }
    return (ssize_t)ulDone;
}

// Fetches the package, then reads its first two fields into the caller's buffers. The buffers have
// to be zeroed: a short file is no error here, and what is missing stays as it was.
int UPDATE_GetBinHead(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                      const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                      char *pszHead, char *pszCompatList)
{
    int iRet = UPDATE_GetRemoteFile(usTransType, pszRemote, pszUser, pszPassword, pszRemoteName,
                                    pszUrl);
    if (iRet != 0) {
        UPDATE_LOG_OUT("Get remote bin file failed.\n");
        return iRet;
    }
    // The fetch tools write to the fixed local name. On the other roads the remote name already is
    // the local path.
    const char *pszFile = (usTransType == UPDATE_TRANS_TFTP || usTransType == UPDATE_TRANS_FTP)
                              ? UPDATE_BIN_FILE
                              : pszRemoteName;
    UPDATE_LOG("open file:%s\n", pszFile);
    int iFd = open(pszFile, O_RDONLY | O_CLOEXEC);
    if (iFd < 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT("Get version failed (error %s)\n", pszErr);
        return -1;
    }
    // The second read continues where the first stopped, since the compatibility list follows the
    // head directly. The order of the two calls is therefore part of the format.
    if (UPDATE_ReadFull(iFd, pszHead, UPDATE_HEAD_STR_LEN) < 0 ||
        UPDATE_ReadFull(iFd, pszCompatList, UPDATE_COMPAT_LIST_LEN) < 0) {
        UPDATE_LOG_OUT("Read version file failed!\n");
        close(iFd);
        return -1;
    }
    // The precision bounds the output, as neither field needs to have a terminator within its
    // length.
    UPDATE_LOG("read head:%.*s, compatlist: %.*s\n", UPDATE_HEAD_STR_LEN, pszHead,
               UPDATE_COMPAT_LIST_LEN, pszCompatList);
    close(iFd);
    return 0;
}

// ==== URL download and download state ====

DOWNLOAD_STAT_S g_stDownloadStat;

// Longest state text that the writers accept.
static const int s_iStatTextMax = 1000;

// Opens the state file for writing: created with mode 0777, synchronous writes.
static int UPDATE_OpenStatFile(int iExtraFlags)
{
    // The caller decides about truncation: the first write passes O_TRUNC, while later ones empty
    // the file after they hold the lock.
    return open(UPDATE_DOWNLOAD_STAT_FILE, O_WRONLY | O_CREAT | O_SYNC | O_CLOEXEC | iExtraFlags,
                0777);
}

// Takes a package that already lies in /tmp for the finished download and returns at once. The
// download record then keeps its empty URL, so later progress values are published unmixed.
int UPDATE_UrlDownload(const char *pszUrl)
{
    if (access(UPDATE_BIN_FILE, F_OK) == 0) {
        return 0;
    }
    int iRet = UPDATE_InitDownloadStat(&g_stDownloadStat);
    if (iRet != 0) {
        UPDATE_LOG_OUT("failed to init download stat");
        return iRet;
    }
    // Stored after the initialisation, which clears both texts. From here on a non-empty URL makes
    // UPDATE_SetProgress mix in the download rate.
    std::snprintf(g_stDownloadStat.szUrl, sizeof(g_stDownloadStat.szUrl), "%s",
                  pszUrl != nullptr ? pszUrl : "");
    std::snprintf(g_stDownloadStat.szFile, sizeof(g_stDownloadStat.szFile), "%s",
                  UPDATE_BIN_FILE);
    return UPDATE_HttpDownload(&g_stDownloadStat);
}

// Resets the record and the file together. The file has to exist before the first progress value
// is published, because a missing one is read as a failed download.
int UPDATE_InitDownloadStat(DOWNLOAD_STAT_S *pstStat)
{
    if (pstStat == nullptr) {
        UPDATE_LOG_OUT("Invalid param.");
        return -1;
    }
    pstStat->dTotal = 0;
    pstStat->dNow = 0;
    pstStat->ulStat = DOWNLOAD_STAT_INIT;
    pstStat->ulDownloadRate = 0;
    std::memset(pstStat->szUrl, 0, sizeof(pstStat->szUrl));
    std::memset(pstStat->szFile, 0, sizeof(pstStat->szFile));

    char szText[s_iStatTextMax + 1] = {0};
    int iLen = std::snprintf(szText, s_iStatTextMax, "Stat:%u,DownladRate:%u",
                             (unsigned)DOWNLOAD_STAT_INIT, 0U);
    // snprintf returns the length it would have needed, so this catches a cut text as well as a
    // formatting error.
    if (iLen < 0 || iLen >= s_iStatTextMax) {
        UPDATE_LOG_OUT("Invalid param, maxLen=%d, strLen=%d.", s_iStatTextMax, iLen);
        return -1;
    }
    int iFd = UPDATE_OpenStatFile(O_TRUNC);
    if (iFd < 0) {
        UPDATE_LOG_OUT("failed to open");
        return -1;
    }
    if (write(iFd, szText, (size_t)iLen) != (ssize_t)iLen) {
        UPDATE_LOG_OUT("failed to write");
        close(iFd);
        return -1;
    }
    close(iFd);
    return 0;
}

// Writes the global record to the state file and then publishes it by way of UPDATE_SetProgress,
// which reads the file back. The file is closed before that, so the reader meets the new text.
// With a failure state this same path turns into the error -1 in the progress record.
int UPDATE_WriteDownloadStat(void)
{
    char szText[s_iStatTextMax + 1] = {0};
    int iLen = std::snprintf(szText, s_iStatTextMax, "Stat:%u,DownladRate:%u",
                             g_stDownloadStat.ulStat, g_stDownloadStat.ulDownloadRate);
    int iFd = UPDATE_OpenStatFile(0);
    if (iFd < 0) {
        UPDATE_LOG_OUT("failed to open");
        return -1;
    }
    int iLock;
    do {
        iLock = flock(iFd, LOCK_EX);
    } while (iLock != 0 && errno == EINTR);
    if (iLock == 0) {
        // Truncated and written under the lock: a locking reader sees whole texts.
        if (ftruncate(iFd, 0) != 0 || pwrite(iFd, szText, (size_t)iLen, 0) != (ssize_t)iLen) {
            UPDATE_LOG_OUT("failed to write");
            flock(iFd, LOCK_UN);
            close(iFd);
            return -1;
        }
    }
    flock(iFd, LOCK_UN);
    close(iFd);
    UPDATE_SetProgress(0);
    return 0;
}

// libcurl compares the result with the number of bytes it offered and ends the transfer on a
// smaller one, so a full /tmp stops the download. Each chunk costs a pause of one millisecond,
// which leaves time to other processes.
size_t UPDATE_CurlWriteData(void *pvData, size_t ulSize, size_t ulCount, void *pvStream)
{
    // The stream is unbuffered (set when it was opened); each chunk reaches the
    // file at once.
    FILE *pstFile = static_cast<FILE *>(pvStream);
    size_t ulWritten = std::fwrite(pvData, ulSize, ulCount, pstFile);
    std::fflush(pstFile);
    usleep(1000);
    return ulWritten;
}

// Called by libcurl during the transfer, also before the length is known. The total is 0 then and
// the rate stays 0, which avoids the division. The rate is held between 0 and 100. The result has
// to be 0, as libcurl takes another value as a request to abort.
int UPDATE_CurlProgress(void *, double dDlTotal, double dDlNow, double, double)
{
    uint32_t ulRate = 0;
    if (dDlTotal > 0) {
        double dRate = dDlNow * 100.0 / dDlTotal;
        ulRate = dRate >= 100.0 ? 100U : (dRate > 0 ? (uint32_t)dRate : 0U);
    }
    pthread_mutex_lock(&g_stProgressMutex);
    g_stDownloadStat.ulStat = DOWNLOAD_STAT_OK;
    g_stDownloadStat.dTotal = dDlTotal;
    g_stDownloadStat.dNow = dDlNow;
    g_stDownloadStat.ulDownloadRate = ulRate;
    pthread_mutex_unlock(&g_stProgressMutex);
    // Stands behind the unlock, since publishing takes the same mutex again and would block this
    // thread for good.
    UPDATE_WriteDownloadStat();
    return 0;
}

// A byte count from libcurl as u32: fraction dropped, negative as 0.
static uint32_t UPDATE_CurlCount(double dValue)
{
    // Written as a negation so that a value which is not a number gives 0 too. The upper bound is
    // tested as well, because converting a double outside the target's range is undefined.
    if (!(dValue > 0)) {
        return 0;
    }
    return dValue >= 4294967295.0 ? 0xFFFFFFFFU : (uint32_t)dValue;
}

// Ends a download that did not bring a package: the state is written (its
// publication reports the failure), then the package and the state file go.
static void UPDATE_DropDownload(DOWNLOAD_STAT_S *pstStat, uint32_t ulStat)
{
    // The order matters. The state is stored and published first, which sets the error for the
    // watch loop; the files go afterwards. The package has to be removed because
    // UPDATE_UrlDownload would take a file left there for a finished download.
    pstStat->ulStat = ulStat;
    UPDATE_WriteDownloadStat();
    FUNC_System("rm -rf /tmp/Program.bin /tmp/download_stat.log");
}

// Downloads to the file in the record, resuming after stalls. Callers compare the result with 0,
// so the state for success has to be 0. On failure after the transfer has begun the partial
// package is removed.
int UPDATE_HttpDownload(DOWNLOAD_STAT_S *pstStat)
{
    if (pstStat == nullptr) {
        UPDATE_LOG_OUT("Invalid param.\n");
        return -1;
    }
    FILE *pstFile = std::fopen(pstStat->szFile, "w+be");
    if (pstFile == nullptr) {
        UPDATE_LOG_OUT("Fail to open file\n");
        return -1;
    }
    std::setvbuf(pstFile, nullptr, _IONBF, 0);
    char szUrl[256] = {0};
    std::snprintf(szUrl, sizeof(szUrl), "%s", pstStat->szUrl);
    CURL *pstCurl = curl_easy_init();
    if (pstCurl == nullptr) {
        std::fclose(pstFile);
        UPDATE_LOG_OUT("NULL pointer");
        return -1;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    curl_easy_setopt(pstCurl, CURLOPT_URL, szUrl);
    curl_easy_setopt(pstCurl, CURLOPT_WRITEFUNCTION, UPDATE_CurlWriteData);
    // Keeps libcurl from using signals for its time-outs, which is needed because the download
    // normally runs in the worker thread.
    curl_easy_setopt(pstCurl, CURLOPT_NOSIGNAL, 1L);
    // Together with the next option this ends an attempt that brings less than one byte per second
    // for 30 seconds, with the time-out result that the loop below looks for. There is no limit on
    // the whole duration.
    curl_easy_setopt(pstCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(pstCurl, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(pstCurl, CURLOPT_WRITEDATA, pstFile);
    // The progress callback is off by default in libcurl; 0 here turns it on.
    curl_easy_setopt(pstCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pstCurl, CURLOPT_PROGRESSFUNCTION, UPDATE_CurlProgress);
    curl_easy_setopt(pstCurl, CURLOPT_PROGRESSDATA, "*");
    curl_easy_setopt(pstCurl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(pstCurl, CURLOPT_MAXREDIRS, 3L);
    // Redirects lead to http or https only; TLS verification keeps libcurl's
    // defaults (peer and host checked against the system's CA bundle).
    if (curl_easy_setopt(pstCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        curl_easy_cleanup(pstCurl);
        std::fclose(pstFile);
        UPDATE_LOG_OUT("cannot limit redirects to http and https\n");
        return -1;
    }

    // Attempts: a low-speed abort that brought bytes resumes where it stopped.
    CURLcode eRes = CURLE_OK;
    int64_t llReceived = 0;
    int64_t llBefore = 0;
    double dLength = 0;
    for (;;) {
        // Remembers where this attempt starts. For a file of 1000 bytes that stalls after 600, the
        // second attempt starts at 600 and reports a length of 400; the size test afterwards adds
        // the two and gets 1000 again.
        llBefore = llReceived;
        eRes = curl_easy_perform(pstCurl);
        long lCode = 0;
        curl_easy_getinfo(pstCurl, CURLINFO_RESPONSE_CODE, &lCode);
        // Just a log line and no decision. A resumed transfer is answered with 206 and is reported
        // here even when it goes well.
        if (eRes != CURLE_OK || lCode != 200) {
            UPDATE_LOG_OUT("Http breakpoint transmission fails. err is %d/%d\n", (int)eRes,
                           (int)lCode);
        }
        double dSize = 0;
        dLength = 0;
        curl_easy_getinfo(pstCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD, &dLength);
        curl_easy_getinfo(pstCurl, CURLINFO_SIZE_DOWNLOAD, &dSize);
        llReceived += UPDATE_CurlCount(dSize);
        // Set after each attempt, used by the next one. The stream stays open and keeps its
        // position, so the resumed bytes land directly behind those already written.
        curl_easy_setopt(pstCurl, CURLOPT_RESUME_FROM_LARGE, (curl_off_t)llReceived);
        // Another attempt is made for a stall alone. One that brought nothing ends the loop, or a
        // dead server would be asked forever, and so does one that already delivered its whole
        // length.
        if (eRes != CURLE_OPERATION_TIMEDOUT || UPDATE_CurlCount(dSize) == 0 ||
            UPDATE_CurlCount(dLength) == UPDATE_CurlCount(dSize)) {
            break;
        }
    }
#pragma GCC diagnostic pop
    curl_easy_cleanup(pstCurl);
    std::fclose(pstFile);

    // The file is closed by now, so removing the package frees its memory in /tmp.
    if (eRes != CURLE_OK) {
        UPDATE_DropDownload(pstStat, DOWNLOAD_STAT_FAILED);
        UPDATE_LOG_OUT("Fail to call curl_easy_perform, err:%d", (int)eRes);
        return DOWNLOAD_STAT_FAILED;
    }
    // The size test covers the whole file: a resumed last attempt reports the
    // length of the remainder only. An unknown length (-1) is too small.
    int64_t llLength = dLength < 0 ? -1 : llBefore + (int64_t)dLength;
    // An error page of the server is a complete transfer for libcurl as configured here. Its small
    // size is what tells it from a package.
    if (llLength < UPDATE_DOWNLOAD_MIN_LEN) {
        UPDATE_DropDownload(pstStat, DOWNLOAD_STAT_TOO_SMALL);
        UPDATE_LOG_OUT("File too small, maybe no file on website.");
        return DOWNLOAD_STAT_TOO_SMALL;
    }
    pstStat->ulStat = DOWNLOAD_STAT_OK;
    return DOWNLOAD_STAT_OK;
}

// ==== Package format and sub-image table ====

// The package CRC sum of the head's CRC field: its first 16 characters as a
// signed 64-bit decimal number (they cannot overflow it), of which the low 32
// bits count.
static uint32_t UPDATE_CrcSumOfField(const std::string &strField)
{
    // A field without a number gives 0. For 4294967297, which is 2^32 + 1, the result is 1; for -1
    // it is 4294967295.
    return (uint32_t)(uint64_t)std::strtoll(strField.substr(0, 16).c_str(), nullptr, 10);
}

// Size of one read or write when a sub-image is copied out.
static const uint32_t s_ulUnpackBufSize = 262144;

UPDATE_FILE_TABLE_S *UPDATE_GetFileStruct(const char *pszBinFile)
{
    UPDATE_FD_GUARD_S stFd{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stFd.iFd < 0) {
        UPDATE_LOG_OUT("Get patifition failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    if (lseek(stFd.iFd, UPDATE_FILE_COUNT_OFFSET, SEEK_SET) < 0) {
        UPDATE_LOG_OUT("lseek image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    // Bytes of the count past the end of the file read as zero.
    uint8_t aucCount[4] = {0};
    if (UPDATE_ReadFull(stFd.iFd, aucCount, sizeof(aucCount)) < 0) {
        UPDATE_LOG_OUT("Read image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    const uint32_t ulCount = (uint32_t)aucCount[0] | ((uint32_t)aucCount[1] << 8) |
                             ((uint32_t)aucCount[2] << 16) | ((uint32_t)aucCount[3] << 24);
    if (ulCount == 0) {
        UPDATE_LOG_OUT("Read image file failed. BinFile:%s", pszBinFile);
        return nullptr;
    }
    UPDATE_LOG_OUT("sub image count %lu", (unsigned long)ulCount);

    // The count lies outside the CRC's range: a table that does not fit in
    // the file marks a corrupt package. No more rows than any reader can ask
    // for are kept, so the count never sizes an allocation.
    struct stat stInfo;
    if (fstat(stFd.iFd, &stInfo) != 0) {
        UPDATE_LOG_OUT("Read image file failed.");
        return nullptr;
    }
    const uint64_t ullRowBytes = sizeof(UPDATE_FILE_STRUCT_S);
    const uint64_t ullTableEnd = UPDATE_FILE_TABLE_OFFSET + (uint64_t)ulCount * ullRowBytes;
    if (ullTableEnd > (uint64_t)stInfo.st_size) {
        UPDATE_LOG_OUT("package %s is corrupt: a table of %lu sub images ends at byte %llu, the "
                       "file holds %llu bytes\n",
                       pszBinFile, (unsigned long)ulCount, (unsigned long long)ullTableEnd,
                       (unsigned long long)stInfo.st_size);
        return nullptr;
    }
    const uint64_t ullRows = std::min<uint64_t>(ulCount, UPDATE_FILE_ROWS_MAX);
    std::unique_ptr<UPDATE_FILE_TABLE_S> pstTable(new (std::nothrow) UPDATE_FILE_TABLE_S{});
    UPDATE_FILE_STRUCT_S *pstRows = static_cast<UPDATE_FILE_STRUCT_S *>(
        std::calloc(ullRows != 0 ? (size_t)ullRows : 1, (size_t)ullRowBytes));
    if (!pstTable || pstRows == nullptr) {
        std::free(pstRows);
        UPDATE_LOG_OUT("malloc pstFileStruct failed.");
        return nullptr;
    }
    pstTable->ulFileCount = (uint32_t)ullRows;
    pstTable->pstFileStruct = pstRows;
    if (lseek(stFd.iFd, UPDATE_FILE_TABLE_OFFSET, SEEK_SET) < 0 ||
        UPDATE_ReadFull(stFd.iFd, pstRows, (size_t)(ullRows * ullRowBytes)) < 0) {
        UPDATE_LOG_OUT("Read image file failed.");
        UPDATE_FreeFileStruct(pstTable.release());
        return nullptr;
    }
    return pstTable.release();
}

// Accepts null. The rows come from calloc and the table from new, so each is released by its own
// counterpart.
void UPDATE_FreeFileStruct(UPDATE_FILE_TABLE_S *pstTable)
{
    if (pstTable != nullptr) {
        std::free(pstTable->pstFileStruct);
        delete pstTable;
    }
}

// Returns a copy, and a zero row for a missing table or an index out of range. Callers can
// therefore add an offset to a board index without testing it, and have to check for a length of
// 0, which means that the package lacks the part.
UPDATE_FILE_STRUCT_S UPDATE_GetFileRow(const UPDATE_FILE_TABLE_S *pstTable, uint32_t ulIndex)
{
    UPDATE_FILE_STRUCT_S stRow;
    std::memset(&stRow, 0, sizeof(stRow));
    if (pstTable != nullptr && pstTable->pstFileStruct != nullptr &&
        ulIndex < pstTable->ulFileCount) {
        std::memcpy(&stRow, &pstTable->pstFileStruct[ulIndex], sizeof(stRow));
    }
    return stRow;
}

// Writes the whole buffer; false on an error.
static bool UPDATE_WriteFull(int iFd, const uint8_t *pucBuf, size_t ulLen)
{
    // A write may take fewer bytes than offered, so the pointer moves on by what was taken. A
    // result of 0 counts as a failure, since repeating it might not end.
    while (ulLen > 0) {
        ssize_t iPut = write(iFd, pucBuf, ulLen);
        if (iPut < 0 && errno == EINTR) {
            continue;
        }
        if (iPut <= 0) {
            return false;
        }
        pucBuf += iPut;
        ulLen -= (size_t)iPut;
    }
    return true;
}

int UPDATE_UnpackFile(const char *pszBinFile, uint32_t ulOffset, uint32_t ulLength,
                      const char *pszUnpackFileName)
{
    std::unique_ptr<uint8_t[]> pucBuf(new (std::nothrow) uint8_t[s_ulUnpackBufSize]);
    if (!pucBuf) {
        std::printf("malloc head memery failed!");
        return -1;
    }
    UPDATE_FD_GUARD_S stIn{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stIn.iFd < 0) {
        UPDATE_LOG_OUT("Get Binfile: %s failed", pszBinFile);
        return -1;
    }
    if (lseek(stIn.iFd, (off_t)ulOffset, SEEK_SET) < 0) {
        UPDATE_LOG_OUT("lseek image file failed. BinFile:%s", pszBinFile);
        return -1;
    }
    // Created afresh: a link left under the name is removed, not written through.
    UPDATE_FD_GUARD_S stOut{FUNC_OpenAfresh(pszUnpackFileName, O_RDWR, 0777)};
    if (stOut.iFd < 0) {
        UPDATE_LOG_OUT("open pszUnpackFileName file:%s. fail", pszUnpackFileName);
        return -1;
    }
    // A sub-image that is not copied whole is no sub-image: the output is
    // removed, so that no later step takes a cut file (an executable one, for
    // the package's updater) for the real one.
    uint32_t ulLeft = ulLength;
    while (ulLeft > 0) {
        ssize_t iGot = read(stIn.iFd, pucBuf.get(), std::min(ulLeft, s_ulUnpackBufSize));
        if (iGot < 0 && errno == EINTR) {
            continue;
        }
        if (iGot < 0) {
            UPDATE_LOG_OUT("read bin file fail");
            unlink(pszUnpackFileName);
            return -1;
        }
        if (iGot == 0) {
            UPDATE_LOG_OUT("bin file %s ends %u bytes before the end of the sub image\n", pszBinFile,
                           ulLeft);
            unlink(pszUnpackFileName);
            return -1;
        }
        if (!UPDATE_WriteFull(stOut.iFd, pucBuf.get(), (size_t)iGot)) {
            UPDATE_LOG_OUT("write new file fail");
            unlink(pszUnpackFileName);
            return -1;
        }
        ulLeft -= (uint32_t)iGot;
    }
    return 0;
}

// Compares the sum from the package head with the one counted over the file. An unreadable file, a
// failed count and a difference all give -1, so callers treat them alike as a bad package.
int UPDATE_CheckFileCrc(uint32_t ulCrcSum, const char *pszBinFile)
{
    UPDATE_FD_GUARD_S stFd{open(pszBinFile, O_RDONLY | O_CLOEXEC)};
    if (stFd.iFd < 0) {
        UPDATE_LOG("open file %s failed!", pszBinFile);
        return -1;
    }
    uint32_t ulCrc = 0;
    if (UPDATE_GetPacketCrc(stFd.iFd, &ulCrc) != 0) {
        UPDATE_LOG("Count crc failed!");
        return -1;
    }
    UPDATE_LOG("Read head crc: %u, count file crc: %u.", ulCrcSum, ulCrc);
    return ulCrc == ulCrcSum ? 0 : -1;
}

// ==== Hand-over to the package's updater ====

#define UPDATE_TMPFS_MAGIC 0x01021994UL
#define UPDATE_RAMFS_MAGIC 0x858458f6UL
#define UPDATE_PARA_LEN 512
#define UPDATE_LAUNCH_CMD_LEN 512

// Returns 1 when the file lies in memory (tmpfs or ramfs), else 0. An error gives 0 too, and the
// caller then copies the package, which costs memory but does not depend on the medium.
int UPDATE_CheckFileFs(const char *pszPath)
{
    struct statfs stFs;
    if (statfs(pszPath, &stFs) != 0) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT_NL("update check fs of file %s error %s.", pszPath, pszErr);
        return 0;
    }
    // f_type is a signed word on 32-bit targets: compare its 32 bits.
    const unsigned long ulType = (unsigned long)(uint32_t)stFs.f_type;
    if (ulType == UPDATE_TMPFS_MAGIC || ulType == UPDATE_RAMFS_MAGIC) {
        return 1;
    }
    UPDATE_LOG_OUT_NL("update file %s in fs 0x%lx (neither 0x%lx nor 0x%lx).", pszPath, ulType,
                    UPDATE_TMPFS_MAGIC, UPDATE_RAMFS_MAGIC);
    return 0;
}

// A package on flash or on a mounted medium is copied to /tmp before the package's updater runs.
// The fixed name is excluded first, whatever its file system, because the copy would have the same
// source and target.
int UPDATE_NeedRelocate(const char *pszBinFile)
{
    if (std::strcmp(pszBinFile, UPDATE_BIN_FILE) == 0) {
        return 0;
    }
    return UPDATE_CheckFileFs(pszBinFile) != 1 ? 1 : 0;
}

// Cuts the path at the first occurrence of the package name. "/mnt/usb/Program.bin" gives
// "/mnt/usb/" with its slash, and the bare name gives ".". The buffer needs at least two bytes for
// the latter. An output is written for a successful call alone.
int UPDATE_GetBinDir(const char *pszBinFile, char *pszDir, uint32_t ulSize)
{
    if (ulSize <= 1) {
        return -1;
    }
    const char *pszName = std::strstr(pszBinFile, UPDATE_BIN_NAME);
    if (pszName == nullptr) {
        UPDATE_LOG_OUT_NL("update invalid bin file %s (no %s).", pszBinFile, UPDATE_BIN_NAME);
        return -1;
    }
    const size_t ulLen = (size_t)(pszName - pszBinFile);
    if (ulLen >= ulSize) {
        UPDATE_LOG_OUT_NL("update invalid bin file %s (unexpected size %u, max %u).", pszBinFile,
                        (unsigned)ulLen, (unsigned)(ulSize - 1));
        return -1;
    }
    if (ulLen == 0) {
        std::strcpy(pszDir, ".");
    } else {
        std::memcpy(pszDir, pszBinFile, ulLen);
        pszDir[ulLen] = '\0';
    }
    return 0;
}

// The package directory for a child that opens "Program.bin" there: refused
// when that is not the package itself (a directory name holding the name).
static int UPDATE_GetPackageDir(const char *pszBinFile, char *pszDir, uint32_t ulSize)
{
    if (UPDATE_GetBinDir(pszBinFile, pszDir, ulSize) != 0) {
        return -1;
    }
    // Compares what follows the directory with the package name. For
    // "/mnt/Program.bin.d/Program.bin" the cut is at the first occurrence, the directory "/mnt/"
    // has five characters, and the rest is not the bare name, so the path is refused. For "."
    // nothing was cut off and the comparison starts at 0.
    const size_t ulDir = std::strcmp(pszDir, ".") == 0 ? 0 : std::strlen(pszDir);
    if (std::strcmp(pszBinFile + ulDir, UPDATE_BIN_NAME) != 0) {
        UPDATE_LOG_OUT_NL("update invalid bin file %s (%s is not its last name).", pszBinFile,
                        UPDATE_BIN_NAME);
        return -1;
    }
    return 0;
}

// Extracts the package's updater to "/tmp/busybox". The caller has verified the package before, as
// the file is executed next. The name in the row may fill its field without a terminator, hence
// the copy with one byte more.
int UPDATE_ReplaceUpdate(const UPDATE_FILE_STRUCT_S *pstRow, const char *pszBinFile)
{
    char szName[sizeof(pstRow->FileName) + 1];
    std::memcpy(szName, pstRow->FileName, sizeof(pstRow->FileName));
    szName[sizeof(pstRow->FileName)] = '\0';
    UPDATE_LOG("replace update ......");
    UPDATE_LOG("read FileName:%s, FileLength:%d, FileOffset: %d, pszBinFile: %s", szName,
               (int)pstRow->FileLength, (int)pstRow->FileOffset, pszBinFile);
    // An empty file would run as a shell script that succeeds. An old
    // /tmp/busybox may be a symbolic link to this program: the name is
    // removed first so that the extraction never writes through it.
    if (pstRow->FileLength == 0 || (unlink(UPDATE_TMP_BUSYBOX) != 0 && errno != ENOENT) ||
        UPDATE_UnpackFile(pszBinFile, pstRow->FileOffset, pstRow->FileLength,
                          UPDATE_TMP_BUSYBOX) != 0) {
        UPDATE_LOG("unpack update to %s failed.", UPDATE_TMP_BUSYBOX);
        return -1;
    }
    return 0;
}

// Appends as much of the text as the 511-character bound leaves room for.
static void UPDATE_AppendPara(char *pszUpdatePara, const char *pszText)
{
    // The existing length is measured with the bound, so the room left cannot become negative. A
    // text that does not fit is cut, possibly within a word.
    const size_t ulLen = strnlen(pszUpdatePara, UPDATE_PARA_LEN - 1);
    const size_t ulAdd = std::min(std::strlen(pszText), UPDATE_PARA_LEN - 1 - ulLen);
    std::memcpy(pszUpdatePara + ulLen, pszText, ulAdd);
    pszUpdatePara[ulLen + ulAdd] = '\0';
}

struct UPDATE_TYPE_WORD_S {
    uint32_t ulType;
    const char *pszWord;
};

// Compared with the whole type and not bit by bit: a single component or the full set has a name,
// a mixture of two has none. The blank behind each word separates it from the next.
static const UPDATE_TYPE_WORD_S s_astTypeWords[] = {
    {UPDATE_TYPE_UIMAGE, "uImage "},
    {UPDATE_TYPE_PROGRAM, "program "},
    {UPDATE_TYPE_UBOOT, "uboot "},
    {UPDATE_TYPE_CONFIG, "config "},
    {UPDATE_TYPE_ACTIVEX, "activex "},
    {UPDATE_TYPE_SLAVE_UBOOT, "slaveuboot "},
    {UPDATE_TYPE_SLAVE_KERNEL, "slavekernel "},
    {UPDATE_TYPE_SLAVE_PROGRAM, "slaveprogram "},
    {UPDATE_TYPE_ALL, "all "},
};

// Writes the component word for the package's updater. For a type without a row the strict form
// appends nothing, while the other form falls back to "all", a wider update than requested. The
// hand-over for unknown words is strict; the one in the component pass is not.
void UPDATE_AppendTypeName(uint32_t ulType, int bStrict, char *pszUpdatePara)
{
    for (const UPDATE_TYPE_WORD_S &stRow : s_astTypeWords) {
        if (stRow.ulType == ulType) {
            UPDATE_AppendPara(pszUpdatePara, stRow.pszWord);
            return;
        }
    }
    if (!bStrict) {
        UPDATE_AppendPara(pszUpdatePara, "all ");
    }
}

// Puts a blank before each option, so two blanks can meet behind a component word. The launch
// command splits at runs of blanks and is not affected.
void UPDATE_AppendOptions(uint16_t usForceFlag, uint16_t usReboot, char *pszUpdatePara)
{
    if (usForceFlag == 1) {
        UPDATE_AppendPara(pszUpdatePara, " -f");
    }
    UPDATE_AppendPara(pszUpdatePara, usReboot == 1 ? " -r" : " -w");
}

// Translates the parsed options back into words. A forced program update without reboot and the
// unknown word "-foo" gives "program -f -w -foo ". The address and login are left out, since the
// package is local by now.
void UPDATE_BuildRelocatePara(const UPDATE_PARAM_S *pstParam, const char *pszUnknown,
                              char *pszUpdatePara)
{
    // The update bit has to go first. With it in place the type would match no row, and the
    // component would be lost.
    UPDATE_AppendTypeName(pstParam->usUpdateType & ~(uint32_t)UPDATE_TYPE_UPDATE, 1, pszUpdatePara);
    if (pstParam->usForceFlag == 1) {
        UPDATE_AppendPara(pszUpdatePara, "-f ");
    }
    if (pstParam->usReboot == 0) {
        UPDATE_AppendPara(pszUpdatePara, "-w ");
    }
    // A check-only request stays one: the package's updater must not write.
    if (pstParam->usCheck == 1) {
        UPDATE_AppendPara(pszUpdatePara, "-check ");
    }
    UPDATE_AppendPara(pszUpdatePara, pszUnknown);
}

// Appends the value as one quoted shell word; false when it cannot be quoted.
static bool UPDATE_AppendWord(std::string &strCmd, const char *pszValue)
{
    // Room for the worst case, a value made of quotes, so the quoting does not fail for lack of
    // space whatever the length.
    std::vector<char> vecWord(4 * std::strlen(pszValue) + 3);
    if (FUNC_QuoteWord(pszValue, vecWord.data(), vecWord.size()) != 0) {
        return false;
    }
    strCmd += ' ';
    strCmd += vecWord.data();
    return true;
}

// For the directory "/tmp/" and the text "all -w" the line is: chmod +x /tmp/busybox; /tmp/busybox
// update -local '/tmp/' 'all' '-w' -loop. The unknown words come from the command line, so each is
// quoted and reaches the new updater as plain text.
int UPDATE_FormatLaunchCmd(const char *pszDir, const char *pszUpdatePara, char *pszCmd,
                           size_t ulSize)
{
    // chmod, then the updater with the directory and each word of the
    // parameter text as one shell word each; a line that does not fit is
    // refused, never run cut.
    std::string strCmd = "chmod +x " UPDATE_TMP_BUSYBOX "; " UPDATE_TMP_BUSYBOX " update -local";
    if (!UPDATE_AppendWord(strCmd, pszDir)) {
        return -1;
    }
    const std::string strPara(pszUpdatePara, strnlen(pszUpdatePara, UPDATE_PARA_LEN - 1));
    size_t ulPos = 0;
    // Split at blanks only: a tab belongs to its word.
    while ((ulPos = strPara.find_first_not_of(' ', ulPos)) != std::string::npos) {
        // The last word has no blank behind it; the search then gives npos, which the minimum
        // turns into the end of the text.
        const size_t ulEnd = std::min(strPara.find_first_of(' ', ulPos), strPara.size());
        if (!UPDATE_AppendWord(strCmd, strPara.substr(ulPos, ulEnd - ulPos).c_str())) {
            return -1;
        }
        ulPos = ulEnd;
    }
    // The -loop at the end tells the launched program that it is the second one, and it then
    // writes the components itself.
    return FUNC_FormatCmd(pszCmd, ulSize, "%s -loop", strCmd.c_str());
}

// Waits for the package's updater and returns its exit status, so the launching process can report
// the outcome as its own. A line that could not be built gives -1, and nothing is started.
int UPDATE_LaunchUpdate(const char *pszDir, const char *pszUpdatePara)
{
    char szCmd[UPDATE_LAUNCH_CMD_LEN];
    if (UPDATE_FormatLaunchCmd(pszDir, pszUpdatePara, szCmd, sizeof(szCmd)) != 0) {
        return -1;
    }
    UPDATE_LOG("%s", szCmd);
    UPDATE_LOG_OUT_NL("Launch update cmd (%s)", szCmd);
    const int iRet = FUNC_System(szCmd);
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("Launch update cmd (%s) failed", szCmd);
    }
    return iRet;
}

// The CRC sum of a head string: its field 3.
static uint32_t UPDATE_HeadCrcSum(const char *pszHead)
{
    // For the head "A$B$C$123$" three separators are skipped and 123 is the sum. A head with fewer
    // fields gives 0. Unlike the version check, this leaves the head unchanged, and the search is
    // bounded because the head may lack a terminator.
    const char *pszEnd = pszHead + strnlen(pszHead, UPDATE_HEAD_STR_LEN);
    const char *pszField = pszHead;
    for (int iField = 0; iField < 3; ++iField) {
        pszField = std::find(pszField, pszEnd, '$');
        if (pszField == pszEnd) {
            return 0;
        }
        ++pszField;
    }
    const size_t ulLen = (size_t)(std::find(pszField, pszEnd, '$') - pszField);
    return UPDATE_CrcSumOfField(std::string(pszField, ulLen));
}

// 1 when the running executable is "/tmp/busybox": the package's updater,
// started by a hand-over.
static int UPDATE_RunsAsHandedOver(void)
{
    char szSelf[64] = {0};
    // readlink adds no terminator. One byte less is asked for, and the zeroed buffer supplies it.
    const ssize_t iLen = readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1);
    return iLen > 0 && std::strcmp(szSelf, UPDATE_TMP_BUSYBOX) == 0 ? 1 : 0;
}

// Serves command lines with words that this program does not know. It fetches the package,
// verifies it, extracts the updater from it and runs that with the translated options. It stays in
// the calling thread, opens no log and returns the new updater's exit status. The steps that
// change anything outside /tmp are left to that updater.
int RelocateUpdate(UPDATE_PARAM_S *pstParam, const char *pszUnknown)
{
    if (pstParam->usTransType > UPDATE_TRANS_URL) {
        UPDATE_Usage();
        return -1;
    }
    // The package's updater that does not know the words either would hand
    // them over to itself again, without end.
    if (UPDATE_RunsAsHandedOver() == 1) {
        UPDATE_LOG_OUT_NL("%s runs as the package's updater: words not handed over again.",
                        UPDATE_TMP_BUSYBOX);
        UPDATE_LOG_OUT_NL("RelocateUpdate failed.");
        UPDATE_SetFailed(0);
        return -1;
    }
    int iRet = UPDATE_CheckParam(pstParam);
    if (iRet != 0) {
        UPDATE_LogClose();
        return iRet;
    }
    char szRemoteName[UPDATE_BIN_NAME_LEN] = {0};
    char szBinFile[UPDATE_BIN_NAME_LEN] = {0};
    UPDATE_GetBinFileName(pstParam, szRemoteName, szBinFile);
    // The fetch tools append their errors to the log file, which this road
    // does not keep: a log file that only their redirection created, empty,
    // goes again.
    struct stat stLog;
    const bool bLogBefore = stat(UPDATE_LOG_PATH, &stLog) == 0;
    iRet = UPDATE_GetRemoteFile(pstParam->usTransType, pstParam->szRemote, pstParam->szUser,
                                pstParam->szPassword, szRemoteName, pstParam->szUrl);
    if (!bLogBefore && stat(UPDATE_LOG_PATH, &stLog) == 0 && stLog.st_size == 0) {
        unlink(UPDATE_LOG_PATH);
    }
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("Get File failed.");
        UPDATE_SetFailed(iRet);
        return iRet;
    }
    std::unique_ptr<UPDATE_FILE_TABLE_S, void (*)(UPDATE_FILE_TABLE_S *)> pstTable(
        UPDATE_GetFileStruct(szBinFile), UPDATE_FreeFileStruct);
    if (!pstTable) {
        UPDATE_LOG_OUT_NL("update failed! please try again!");
        UPDATE_SetFailed(-1);
        return -1;
    }
    // The updater's row stands four behind the program's: with program at 4, as on the selected
    // board, it is row 8. A length of 0 means that the package brings no updater, and the unknown
    // words then cannot be served.
    const UPDATE_FILE_STRUCT_S stUpdater = UPDATE_GetFileRow(
        pstTable.get(), g_pstBoardInfo->astDev[BOARD_SLOT_PROGRAM].ulFileIndex + 4);
    if (stUpdater.FileLength == 0) {
        UPDATE_LOG_OUT_NL("RelocateUpdate failed.");
        UPDATE_SetFailed(0);
        return -1;
    }

    // The package's updater runs only from a package verified here, forced or not.
    char szHead[UPDATE_HEAD_STR_LEN + 1] = {0};
    bool bCrcOk = false;
    {
        UPDATE_FD_GUARD_S stFd{open(szBinFile, O_RDONLY | O_CLOEXEC)};
        if (stFd.iFd >= 0 && UPDATE_ReadFull(stFd.iFd, szHead, UPDATE_HEAD_STR_LEN) >= 0) {
            // Both steps have to succeed for the mark to change, so an unreadable head counts as a
            // failed check. The sum is taken from the head as it stands in the file.
            bCrcOk = UPDATE_CheckFileCrc(UPDATE_HeadCrcSum(szHead), szBinFile) == 0;
        }
    }
    if (!bCrcOk) {
        UPDATE_LOG_OUT_NL("update check crc failed.");
        // The refused package is removed with the other temporary files, so that a later URL run
        // does not find it and skip its download.
        UPDATE_RemoveTmpFiles();
        UPDATE_SetFailed(-4);
        return -4;
    }
    iRet = UPDATE_ReplaceUpdate(&stUpdater, szBinFile);
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("RelocateUpdate failed.");
        UPDATE_SetFailed(iRet);
        return iRet;
    }
    char szDir[UPDATE_BIN_NAME_LEN] = {0};
    if (UPDATE_GetPackageDir(szBinFile, szDir, sizeof(szDir)) != 0) {
        return -1;
    }
    char szUpdatePara[UPDATE_PARA_LEN] = {0};
    UPDATE_BuildRelocatePara(pstParam, pszUnknown, szUpdatePara);
    return UPDATE_LaunchUpdate(szDir, szUpdatePara);
}

// ==== Version file and device probes ====

const UPDATE_PROBE_SRC_S g_stProbeSrc = {
    .pszVersionFile = "/program/.version",
    .pszVersionFallback = "/.version",
    .pszBoardTypeCmd = "cat /proc/board_type",
    .pszUbootRevCmd = "cat /proc/uboot_rev",
    .pszCmdlineCmd = "cat /proc/cmdline",
    .pszMounts = "/proc/mounts",
};

namespace {

// A unique_ptr does not call its closer for null, so a failed open needs no special case. Pipes
// have a closer of their own because pclose also waits for the command; fclose would leave its
// process behind.
struct ProbeFileCloser {
    void operator()(FILE *pst) const { std::fclose(pst); }
};
struct ProbePipeCloser {
    void operator()(FILE *pst) const { pclose(pst); }
};
using ProbeFile = std::unique_ptr<FILE, ProbeFileCloser>;
using ProbePipe = std::unique_ptr<FILE, ProbePipeCloser>;

// Bounded copy of a text into a buffer of ulSize bytes.
void ProbeCopy(char *pszDst, size_t ulSize, const char *pszSrc)
{
    // ulSize must be at least 1. The result is always terminated, and unlike UPDATE_CopyField the
    // rest of the buffer is left as it was.
    size_t ulLen = strnlen(pszSrc, ulSize - 1);
    std::memcpy(pszDst, pszSrc, ulLen);
    pszDst[ulLen] = '\0';
}

// Takes the next word (blanks and tabs skipped before it) into a buffer of
// ulSize bytes, cut to fit. A missing word leaves the buffer as it was and
// gives nullptr; otherwise the text after the word.
const char *ProbeTakeWord(const char *p, char *pszOut, size_t ulSize)
{
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    size_t ulLen = std::strcspn(p, " \t\r\n");
    if (ulLen == 0) {
        return nullptr;
    }
    // Cuts the copy and not the scan: the returned pointer lies behind the whole word, so the next
    // word is found correctly after a long one.
    size_t ulKeep = ulLen < ulSize - 1 ? ulLen : ulSize - 1;
    std::memcpy(pszOut, p, ulKeep);
    pszOut[ulKeep] = '\0';
    return p + ulLen;
}

} // namespace

// Fills the buffers from lines that start with a known key. The three version buffers hold 128
// bytes, the date 11 and the time 9. A key that is missing leaves the caller's text, so defaults
// are set before the call. If the file cannot be opened, the versions become "Unknown" and the
// date and time stay untouched.
int UPDATE_ReadVersionFileFrom(const UPDATE_PROBE_SRC_S *pstSrc, char *pszPub, char *pszNew,
                               char *pszInner, char *pszDate, char *pszTime)
{
    // The fallback is only for a missing file, not for one that cannot be opened.
    const char *pszPath = access(pstSrc->pszVersionFile, F_OK) == 0 ? pstSrc->pszVersionFile
                                                                      : pstSrc->pszVersionFallback;
    ProbeFile pstFile(std::fopen(pszPath, "r"));
    if (!pstFile) {
        UPDATE_LOG("open version file error");
        std::printf("open version file error\n");
        std::fflush(stdout);
        ProbeCopy(pszPub, 128, "Unknown");
        ProbeCopy(pszNew, 128, "Unknown");
        ProbeCopy(pszInner, 128, "Unknown");
        return -1;
    }
    // Pieces of at most 127 characters; a longer line goes on as new pieces.
    char szLine[128];
    // Keys are recognised at the start of a piece. If one appears twice, the later line wins.
    while (std::fgets(szLine, sizeof(szLine), pstFile.get()) != nullptr) {
        if (std::strncmp(szLine, "PUB:", 4) == 0) {
            ProbeTakeWord(szLine + 4, pszPub, 128);
        } else if (std::strncmp(szLine, "NEW:", 4) == 0) {
            ProbeTakeWord(szLine + 4, pszNew, 128);
        } else if (std::strncmp(szLine, "INN:", 4) == 0) {
            ProbeTakeWord(szLine + 4, pszInner, 128);
        } else if (std::strncmp(szLine, "BUILD:", 6) == 0) {
            const char *pszRest = ProbeTakeWord(szLine + 6, pszDate, 11);
            if (pszRest != nullptr) {
                ProbeTakeWord(pszRest, pszTime, 9);
            }
        }
    }
    return 0;
}

int UPDATE_ReadVersionFile(char *pszPub, char *pszNew, char *pszInner, char *pszDate,
                           char *pszTime)
{
    return UPDATE_ReadVersionFileFrom(&g_stProbeSrc, pszPub, pszNew, pszInner, pszDate, pszTime);
}

// Appends the build date to the version: year 2007, month 3 and day 5 give ".070305". The suffix
// buffer needs 10 bytes, because a byte can have three digits, as in ".07255255" with its
// terminator. pszVersion must hold 128 bytes, and what does not fit is cut.
void UPDATE_AppendBuildDate(const char *pszDate, char *pszSuffix, char *pszVersion)
{
    // year "-" month "-" day; what cannot be read is 0, and so is all after
    // it. Month and day are kept in one byte: larger numbers wrap.
    long long llYear = 0;
    unsigned char ucMonth = 0;
    unsigned char ucDay = 0;
    char *pszEnd = nullptr;
    long long llNum = std::strtoll(pszDate, &pszEnd, 10);
    if (pszEnd != pszDate) {
        llYear = llNum;
        if (*pszEnd == '-') {
            const char *p = pszEnd + 1;
            unsigned long long ullNum = std::strtoull(p, &pszEnd, 10);
            // strtoull leaves its end pointer at the start when there are no digits. The test
            // tells a missing number from a real 0 and stops the parsing there.
            if (pszEnd != p) {
                ucMonth = (unsigned char)ullNum;
                p = pszEnd + 1;
                if (*pszEnd == '-') {
                    ullNum = std::strtoull(p, &pszEnd, 10);
                    ucDay = pszEnd != p ? (unsigned char)ullNum : 0;
                }
            }
        }
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(pszSuffix, 10, ".%02d%02hhu%02hhu", (int)(llYear % 100), ucMonth, ucDay);
#pragma GCC diagnostic pop
    // Measures with the bound so that at least the terminator has room. With 125 characters in
    // place, two of the suffix are still added.
    size_t ulLen = strnlen(pszVersion, 127);
    ProbeCopy(pszVersion + ulLen, 128 - ulLen, pszSuffix);
}

// Gives the first line of a command's output, cut to 127 characters; pszOut must hold 128 bytes.
// If the command cannot be started or prints nothing, the text is "Unknown" and the result -1. The
// command goes to a shell as it is, so callers pass fixed texts.
int UPDATE_ReadCmdLine(const char *pszCmd, char *pszOut)
{
    ProbePipe pstPipe(popen(pszCmd, "r"));
    char szLine[256];
    if (!pstPipe || std::fgets(szLine, sizeof(szLine), pstPipe.get()) == nullptr) {
        ProbeCopy(pszOut, 128, "Unknown");
        return -1;
    }
    // Only a line end is dropped: a value whose line has none keeps its last
    // character.
    size_t ulLen = std::strlen(szLine);
    if (ulLen > 0 && szLine[ulLen - 1] == '\n') {
        szLine[ulLen - 1] = '\0';
    }
    ProbeCopy(pszOut, 128, szLine);
    return 0;
}

int UPDATE_GetBoardType(char *pszOut) { return UPDATE_ReadCmdLine(g_stProbeSrc.pszBoardTypeCmd, pszOut); }

int UPDATE_GetUbootRev(char *pszOut) { return UPDATE_ReadCmdLine(g_stProbeSrc.pszUbootRevCmd, pszOut); }

// Returns 0 when the text is found and -1 when it is not or when the command cannot be started, so
// callers compare with 0 and must not use the result as a truth value. It is a plain search within
// the line: a longer word that contains the text matches too.
int UPDATE_CmdlineHasWord(const char *pszCmd, const char *pszWord)
{
    ProbePipe pstPipe(popen(pszCmd, "r"));
    if (!pstPipe) {
        return -1;
    }
    // The kernel command line is one line of at most a page: search all of it.
    std::string strText(4096, '\0');
    size_t ulGot = 0;
    // A pipe may deliver its data in pieces, so reading goes on until it ends or the buffer is
    // full.
    while (ulGot < strText.size()) {
        size_t ulRead = std::fread(&strText[ulGot], 1, strText.size() - ulGot, pstPipe.get());
        if (ulRead == 0) {
            break;
        }
        ulGot += ulRead;
    }
    strText.resize(ulGot);
    // Cuts at the first line end. Without one, find gives npos, and the minimum keeps the whole
    // text.
    strText.resize(std::min(strText.find('\n'), strText.size()));
    return strText.find(pszWord) != std::string::npos ? 0 : -1;
}

int UPDATE_IsYaffs2Fs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "yaffs2"); }

int UPDATE_IsJffs2Fs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "jffs2"); }

int UPDATE_IsSquashFs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "squashfs"); }

// Returns 0 when the volume is mounted at the runtime directory. The searched text stands at the
// start of a mount line, a few characters behind the device's directory, so it falls into the
// first piece of its line and is not split by the short buffer.
int UPDATE_IsUbiRuntimeFrom(const char *pszMounts)
{
    ProbeFile pstFile(std::fopen(pszMounts, "r"));
    if (!pstFile) {
        UPDATE_LOG_OUT("fopen %s is error \r\n", pszMounts);
        return -1;
    }
    // Pieces of at most 49 characters; a mount line starts with its device.
    char szPiece[50];
    while (std::fgets(szPiece, sizeof(szPiece), pstFile.get()) != nullptr) {
        if (std::strstr(szPiece, "ubi1_0 /var/runtime") != nullptr) {
            return 0;
        }
    }
    return -1;
}

int UPDATE_IsUbiRuntime(void) { return UPDATE_IsUbiRuntimeFrom(g_stProbeSrc.pszMounts); }

// Collects all values and then prints those that the mode asks for; another mode prints nothing.
// The sources come as a parameter, which lets the same code run on other files and commands.
// Values that cannot be read are shown as "Unknown".
void UPDATE_ShowVersionFrom(const UPDATE_PROBE_SRC_S *pstSrc, uint32_t ulMode)
{
    char szPub[128] = "Unknown";
    char szNew[128] = "Unknown";
    char szInner[128] = "Unknown";
    char szBoardType[128] = "Unknown";
    char szUbootRev[128] = "Unknown";
    char szDate[11] = "";
    char szTime[9] = "";
    char szSuffix[10] = "";

    UPDATE_ReadVersionFileFrom(pstSrc, szPub, szNew, szInner, szDate, szTime);
    UPDATE_ReadCmdLine(pstSrc->pszBoardTypeCmd, szBoardType);
    UPDATE_ReadCmdLine(pstSrc->pszUbootRevCmd, szUbootRev);
    // Has to come before the output, as the "New Pub version" line shows the version with the date
    // already appended.
    UPDATE_AppendBuildDate(szDate, szSuffix, szNew);

    if (ulMode == UPDATE_INFO_INNER) {
        std::printf("Inerversion: %s\n", szInner);
    } else if (ulMode == UPDATE_INFO_VERSION) {
        std::printf("Current version: %s\n", szPub);
        std::printf("New Pub version: %s\n", szNew);
        std::printf("Inerversion: %s\n", szInner);
        std::printf("Board type: %s\n", szBoardType);
        std::printf("Uboot version: %s\n", szUbootRev);
        std::printf("Build date: %s %s\n", szDate, szTime);
    }
}

void UPDATE_ShowVersion(uint32_t ulMode) { UPDATE_ShowVersionFrom(&g_stProbeSrc, ulMode); }

// ==== Compatibility and version check ====

char g_szLocalInnerVersion[UPDATE_VERSION_BUF_LEN];
char g_szImagePubVersion[UPDATE_VERSION_BUF_LEN];

// Looks for the board type in the package's list; 0 means that it is there. For "A$B$" and the
// type B the first entry is passed over and the second matches. The separators are overwritten on
// the way, so the list cannot be searched a second time.
int UPDATE_CheckBoardType(char *pszCompatList, const char *pszBoardType)
{
    // Up to 64 '$'-separated entries; a list without a terminator ends at its
    // last byte.
    size_t ulPos = 0;
    for (int iEntry = 0; iEntry < 64; ++iEntry) {
        size_t ulStart = ulPos;
        while (ulPos < UPDATE_COMPAT_LIST_LEN && pszCompatList[ulPos] != '\0' &&
               pszCompatList[ulPos] != '$') {
            ++ulPos;
        }
        char szEntry[20];
        // Entries are kept to 19 characters, and the comparison looks at 19 as well. Two longer
        // names that agree up to there count as the same board.
        size_t ulLen = std::min<size_t>(ulPos - ulStart, 19);
        std::memcpy(szEntry, pszCompatList + ulStart, ulLen);
        szEntry[ulLen] = '\0';
        bool bMore = ulPos < UPDATE_COMPAT_LIST_LEN && pszCompatList[ulPos] == '$';
        if (bMore) {
            pszCompatList[ulPos++] = '\0';
        }
        UPDATE_LOG("Get compatible board type: %s, pszBoardType: %s\n", szEntry, pszBoardType);
        if (std::strncmp(pszBoardType, szEntry, 19) == 0) {
            UPDATE_LOG("Board Compatible\n");
            return 0;
        }
        if (!bMore) {
            break;
        }
    }
    UPDATE_LOG("Board type is not compatible.");
    std::printf("Board type is not compatible.\n");
    std::fflush(stdout);
    return -1;
}

// Decides whether the package may be installed and gives 0 if so. -3 stands for another board
// type; -2 for a version that is not newer and also for an unreadable version file. The head and
// the list are changed in place, and the CRC sum goes to puCrcNum. The sum is stored only if the
// head has a field 3, so the caller presets it.
int UPDATE_CheckUpdateValidFrom(const UPDATE_PROBE_SRC_S *pstSrc, uint16_t usForceFlag,
                                char *pszHead, char *pszCompatList, uint32_t *puCrcNum)
{
    char szLocalPub[UPDATE_VERSION_BUF_LEN] = "";
    char szLocalNew[UPDATE_VERSION_BUF_LEN] = "";
    char szLocalInner[UPDATE_VERSION_BUF_LEN] = "";
    char szDate[11] = "";
    char szTime[9] = "";
    // Comes before the force flag is looked at, so a forced update needs a readable version file
    // as well.
    if (UPDATE_ReadVersionFileFrom(pstSrc, szLocalPub, szLocalNew, szLocalInner, szDate, szTime) !=
        0) {
        UPDATE_LOG("get Currentversion failed!\n");
        return -2;
    }
    ProbeCopy(g_szLocalInnerVersion, sizeof(g_szLocalInnerVersion), szLocalInner);

    // Fields 0 (inner version), 2 (public version) and 3 (CRC sum); every '$'
    // becomes a terminator. A head without a terminator ends at its last byte.
    char szImgInner[UPDATE_VERSION_BUF_LEN] = "";
    char szImgPub[UPDATE_VERSION_BUF_LEN] = "";
    g_szImagePubVersion[0] = '\0';
    size_t ulPos = 0;
    // For "I1$x$P2$55$" field 0 gives I1, field 2 gives P2 and field 3 the sum 55; the x is
    // skipped. The last separator leads to one more, empty field, which matches none of the
    // numbers.
    for (int iField = 0;; ++iField) {
        size_t ulStart = ulPos;
        while (ulPos < UPDATE_HEAD_STR_LEN && pszHead[ulPos] != '\0' && pszHead[ulPos] != '$') {
            ++ulPos;
        }
        std::string strField(pszHead + ulStart, ulPos - ulStart);
        if (iField == 0) {
            ProbeCopy(szImgInner, sizeof(szImgInner), strField.c_str());
        } else if (iField == 2) {
            ProbeCopy(szImgPub, sizeof(szImgPub), strField.c_str());
            ProbeCopy(g_szImagePubVersion, sizeof(g_szImagePubVersion), strField.c_str());
        } else if (iField == 3) {
            char szCrc[17];
            ProbeCopy(szCrc, sizeof(szCrc), strField.c_str());
            *puCrcNum = UPDATE_CrcSumOfField(strField);
            UPDATE_LOG("crcSum:%s, *puCrcNum:%u\n", szCrc, (unsigned)*puCrcNum);
        }
        if (ulPos >= UPDATE_HEAD_STR_LEN || pszHead[ulPos] != '$') {
            break;
        }
        // Ends the field just read and steps to the next. As a side effect the caller's head is
        // cut to the inner version, which the update record uses later.
        pszHead[ulPos++] = '\0';
    }

    char szBoardType[UPDATE_VERSION_BUF_LEN] = "Unknown";
    UPDATE_ReadCmdLine(pstSrc->pszBoardTypeCmd, szBoardType);
    // Stands before the force test: forcing can install an older version, but not a package for
    // another board.
    if (UPDATE_CheckBoardType(pszCompatList, szBoardType) != 0) {
        return -3;
    }
    if (usForceFlag == 1) {
        return 0;
    }
    UPDATE_LOG("BoardType:%s, \nLocal InnerVersion: %s, \nImage InnerVersion: %s, \nLocal "
               "PubVersion: %s, \nImage PubVersion: %s\n",
               szBoardType, szLocalInner, szImgInner, szLocalPub, szImgPub);
    // The package has to be strictly newer. An equal version is refused, and installing it again
    // needs the force flag.
    if (VER_Compare(szImgPub, szLocalPub) > 0) {
        return 0;
    }
    UPDATE_LOG("Local version bigger than or equal as update version, not need update!");
    std::printf("Local version bigger than or equal as update version, not need update!\n");
    std::fflush(stdout);
    return -2;
}

int UPDATE_CheckUpdateValid(uint16_t usForceFlag, char *pszHead, char *pszCompatList,
                            uint32_t *puCrcNum)
{
    return UPDATE_CheckUpdateValidFrom(&g_stProbeSrc, usForceFlag, pszHead, pszCompatList,
                                       puCrcNum);
}

// ==== Component pass ====

#define UPDATE_OEM_DIR "/tmp/oem"
#define UPDATE_TMP_UPDATE "/tmp/update"
#define UPDATE_CUSTOM_ZIP "/tmp/custom.zip"
#define UPDATE_LOGO_NON_NAME "bootlogo_non.gz"

// Writes the sub-image of a board slot: the row line (also on standard
// output when asked), then the partition writer; within a step.
static int UPDATE_WriteSlotIn(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot, bool bShowRow)
{
    const BOARD_DEV_S &stDev = g_pstBoardInfo->astDev[ulSlot];
    const UPDATE_FILE_STRUCT_S stRow = UPDATE_GetFileRow(pstItem->pstFileStruct, stDev.ulFileIndex);
    char szName[sizeof(stRow.FileName) + 1];
    std::memcpy(szName, stRow.FileName, sizeof(stRow.FileName));
    szName[sizeof(stRow.FileName)] = '\0';
    if (bShowRow) {
        UPDATE_LOG_OUT_NL("read FileName:%s, FileLength:%d, FileOffset: %d, FlashOffset:%d", szName,
                        (int)stRow.FileLength, (int)stRow.FileOffset, (int)stRow.FlashOffset);
    } else {
        UPDATE_LOG("read FileName:%s, FileLength:%d, FileOffset: %d, FlashOffset:%d", szName,
                   (int)stRow.FileLength, (int)stRow.FileOffset, (int)stRow.FlashOffset);
    }
    return UPDATE_WriteFlash(stDev.pszDev, pstItem->pszBinFile, g_pstBoardInfo->ulFlashType,
                             stRow.FileOffset, stRow.FileLength, stRow.FlashOffset);
}

// The same as a step of its own: not started once the run end has decided.
static int UPDATE_WriteSlot(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot, bool bShowRow)
{
    UPDATE_STEP_GUARD_S stStep;
    if (stStep.iRet != 0) {
        UPDATE_LOG_OUT("run ended: %s not written.\n", g_pstBoardInfo->astDev[ulSlot].pszDev);
        return -1;
    }
    return UPDATE_WriteSlotIn(pstItem, ulSlot, bShowRow);
}

// The writer's checks for a board slot, with nothing erased: 0 when its
// write would start.
static int UPDATE_CheckSlot(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot)
{
    const BOARD_DEV_S &stDev = g_pstBoardInfo->astDev[ulSlot];
    const UPDATE_FILE_STRUCT_S stRow = UPDATE_GetFileRow(pstItem->pstFileStruct, stDev.ulFileIndex);
    return UPDATE_CheckFlash(stDev.pszDev, pstItem->pszBinFile, g_pstBoardInfo->ulFlashType,
                             stRow.FileOffset, stRow.FileLength, stRow.FlashOffset);
}

// The boot environment's checksum, rewritten where the versions call for it,
// just before this process writes the boot loader: -1 when that failed.
static int UPDATE_UpdateEnv(void)
{
    if (NeedUpdateEnv() != 1) {
        UPDATE_LOG_OUT("\nno need to update envcrc bakenvcrc. \n");
        return 0;
    }
    const int iRet = UpdateEnvCrc();
    if (iRet != 0) {
        UPDATE_LOG_OUT("\nfailed to update back env iRet %d.\n", iRet);
        return -1;
    }
    UPDATE_LOG_OUT("\nsuccess to update envcrc bakenvcrc. \n");
    return 0;
}

// The package's updater takes the pass over; its exit status is the result.
static int UPDATE_HandOver(UPDATE_ITEM_S *pstItem, HARD_LINK_INFO_S *pstLink,
                           const UPDATE_FILE_STRUCT_S *pstUpdater)
{
    int iRet = UPDATE_ReplaceUpdate(pstUpdater, pstItem->pszBinFile);
    if (iRet != 0) {
        return iRet;
    }
    char szUpdatePara[UPDATE_PARA_LEN] = {0};
    UPDATE_AppendTypeName(pstItem->ulType & ~(uint32_t)UPDATE_TYPE_UPDATE, 0, szUpdatePara);
    UPDATE_AppendOptions(pstItem->pstParam->usForceFlag, 0, szUpdatePara);
    UPDATE_LOG_OUT_NL("after encode, szUpdatePara: %s", szUpdatePara);

    char szDir[UPDATE_BIN_NAME_LEN] = {0};
    if (UPDATE_NeedRelocate(pstItem->pszBinFile) == 1) {
        UPDATE_LOG_OUT_NL("update relocate %s -> %s", pstItem->pszBinFile, UPDATE_BIN_FILE);
        std::vector<char> vecWord(4 * std::strlen(pstItem->pszBinFile) + 3);
        char szCmd[UPDATE_LAUNCH_CMD_LEN];
        if (FUNC_QuoteWord(pstItem->pszBinFile, vecWord.data(), vecWord.size()) != 0 ||
            FUNC_FormatCmd(szCmd, sizeof(szCmd), "cp -f %s %s", vecWord.data(),
                           UPDATE_BIN_FILE) != 0) {
            return -1;
        }
        iRet = FUNC_System(szCmd);
        if (iRet != 0) {
            UPDATE_LOG("relocate cmd %s failed.", szCmd);
            return iRet;
        }
        std::strcpy(szDir, "/tmp");
    } else if (UPDATE_GetPackageDir(pstItem->pszBinFile, szDir, sizeof(szDir)) != 0) {
        return -1;
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(pstLink->szLink, sizeof(pstLink->szLink), "%s/ln%s", szDir,
                  pstItem->pszFileName);
    std::snprintf(pstLink->szTarget, sizeof(pstLink->szTarget), "%s/%s", szDir, UPDATE_BIN_NAME);
#pragma GCC diagnostic pop
    // A file of the link's name is never replaced, and not moved back later.
    struct stat stLinkInfo;
    if (lstat(pstLink->szLink, &stLinkInfo) != 0 && errno == ENOENT) {
        iRet = UPDATE_CreateHardLink(pstLink);
        if (iRet != 0) {
            return iRet;
        }
        pstLink->bRename = 1;
    }
    UPDATE_SetProgress(20);
    UPDATE_STEP_GUARD_S stStep;
    if (stStep.iRet != 0) {
        UPDATE_LOG_OUT("run ended: the package's updater not started.\n");
        return -1;
    }
    return UPDATE_LaunchUpdate(szDir, szUpdatePara);
}

// "/tmp/busybox" for the flash applets: kept when it can run, else a link to
// "/tmp/update" or a copy of the running executable.
static int UPDATE_ProvideBusybox(void)
{
    if (access(UPDATE_TMP_BUSYBOX, R_OK | X_OK) == 0) {
        return 0;
    }
    // A copy over an old file would keep its mode, and a link would not be
    // made over it: the old name goes first.
    if (unlink(UPDATE_TMP_BUSYBOX) != 0 && errno != ENOENT) {
        const char *pszErr = std::strerror(errno);
        UPDATE_LOG_OUT_NL("remove %s failed, error: %s", UPDATE_TMP_BUSYBOX, pszErr);
        return -1;
    }
    char szCmd[UPDATE_LAUNCH_CMD_LEN];
    if (access(UPDATE_TMP_UPDATE, R_OK | X_OK) == 0) {
        std::snprintf(szCmd, sizeof(szCmd), "ln -s %s %s", UPDATE_TMP_UPDATE, UPDATE_TMP_BUSYBOX);
    } else {
        char szSelf[64] = {0};
        const ssize_t iLen = readlink("/proc/self/exe", szSelf, sizeof(szSelf));
        if (iLen < 0 || iLen >= (ssize_t)sizeof(szSelf)) {
            if (iLen >= 0) {
                errno = ENAMETOOLONG;
            }
            const char *pszErr = std::strerror(errno);
            UPDATE_LOG_OUT_NL("read update link failed, error: %s", pszErr);
            return -1;
        }
        szSelf[iLen] = '\0';
        char szWord[4 * sizeof(szSelf) + 3];
        if (FUNC_QuoteWord(szSelf, szWord, sizeof(szWord)) != 0 ||
            FUNC_FormatCmd(szCmd, sizeof(szCmd), "cp  -f %s %s", szWord, UPDATE_TMP_BUSYBOX) != 0) {
            return -1;
        }
    }
    const int iRet = FUNC_System(szCmd);
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("exec cmd %s failed", szCmd);
    }
    return iRet;
}

// Boot logo and customization data of the package; only a failed extraction
// or a failed boot-logo write ends the pass.
static int UPDATE_LoadPackageCustom(const UPDATE_ITEM_S *pstItem,
                                    const UPDATE_FILE_STRUCT_S *pstCustom)
{
    const UPDATE_FILE_STRUCT_S stLogo = UPDATE_GetFileRow(
        pstItem->pstFileStruct, g_pstBoardInfo->astDev[BOARD_SLOT_LOGO_NON].ulFileIndex);
    const char *const pszLogo = "/tmp/" UPDATE_LOGO_NON_NAME;
    int iRet = 0;
    // A package without its boot-logo row has no logo to write.
    if (stLogo.FileLength == 0) {
        UPDATE_LOG_OUT_NL("the package carries no boot logo (row %u), skipped",
                          (unsigned)g_pstBoardInfo->astDev[BOARD_SLOT_LOGO_NON].ulFileIndex);
    } else {
        iRet = UPDATE_UnpackFile(pstItem->pszBinFile, stLogo.FileOffset, stLogo.FileLength,
                                 pszLogo);
        if (iRet != 0) {
            UPDATE_LOG("update unpack custom file failed.");
            return iRet;
        }
        iRet = FUNC_System("flash_tool w /tmp/" UPDATE_LOGO_NON_NAME);
        if (iRet != 0) {
            UPDATE_LOG("UPDATE_LoadLogoFile %s failed.", UPDATE_LOGO_NON_NAME);
            return iRet;
        }
    }
    UPDATE_LOG("update custom file.");
    iRet = UPDATE_UnpackFile(pstItem->pszBinFile, pstCustom->FileOffset, pstCustom->FileLength,
                             UPDATE_CUSTOM_ZIP);
    if (iRet != 0) {
        UPDATE_LOG("update unpack custom file failed.");
        return iRet;
    }
    UPDATE_LOG("update UPDATE_LoadCustom.");
    if (UPDATE_LoadCustom(UPDATE_CUSTOM_ZIP) != 0) {
        UPDATE_LOG("load custom failed.");
    }
    return 0;
}

// Remounts the configuration file system read-only before its erase.
static void UPDATE_RemountConfig(void)
{
    static const char *const s_pszYaffs2 =
        "mount -o remount,ro -t yaffs2 /dev/mtdblock3 /var/runtime";
    static const char *const s_pszJffs2 = "mount -o remount,ro -t jffs2 /dev/mtdblock3 /var/runtime";
    // The probes give 0 for a match and are asked in order. With neither yaffs2 nor jffs2 on the
    // kernel command line, a remount as jffs2 is done for squashfs without a UBI runtime volume;
    // the other cases remount nothing.
    if (UPDATE_IsYaffs2Fs() == 0) {
        (void)FUNC_System(s_pszYaffs2);
    } else if (UPDATE_IsJffs2Fs() == 0) {
        (void)FUNC_System(s_pszJffs2);
    } else if (UPDATE_IsSquashFs() != 0 || UPDATE_IsUbiRuntime() == 0) {
        UPDATE_LOG_OUT_NL("remount nothing");
    } else {
        (void)FUNC_System(s_pszJffs2);
    }
}

// The master's partition steps of an in-process pass, in their order.
struct UPDATE_PASS_STEP_S {
    uint32_t ulBit;
    uint32_t ulSlot;
    const char *pszAnnounce;
    const char *pszFailed; // nullptr: a failed write does not end the pass
    // Published after the step even if it was skipped, so the progress rises in the same way for a
    // single component and for a full update.
    uint32_t ulProgress;
};

// The order of the rows is the order of the writes, with the boot loader last: if an earlier step
// fails, the pass ends and the old boot loader is still in place. The web part has no failure text
// and does not stop the pass.
static const UPDATE_PASS_STEP_S s_astPassSteps[] = {
    {UPDATE_TYPE_UIMAGE, BOARD_SLOT_KERNEL, "update uImage......", "update uImage failed.", 60},
    {UPDATE_TYPE_PROGRAM, BOARD_SLOT_PROGRAM, "update program......", "update program failed.", 65},
    {UPDATE_TYPE_TVCONFIG, BOARD_SLOT_TVCONFIG, "update tvconfig......", "update tvconfig failed.",
     70},
    {UPDATE_TYPE_ACTIVEX, BOARD_SLOT_ACTIVEX, "update web oem activex & logo......", nullptr, 80},
    {UPDATE_TYPE_UBOOT, BOARD_SLOT_UBOOT, "loading u-boot.bin....", "update uboot failed.", 85},
};

// The slave chip's steps, after the master's.
constexpr uint32_t UPDATE_SLAVE_BITS =
    UPDATE_TYPE_SLAVE_UBOOT | UPDATE_TYPE_SLAVE_KERNEL | UPDATE_TYPE_SLAVE_PROGRAM;
struct UPDATE_SLAVE_STEP_S {
    uint32_t ulBits;
    uint32_t ulPart;
    uint32_t ulSlot;
    const char *pszAnnounce;
    const char *pszFailed;
    uint32_t ulProgress; // 0: nothing published after the step
    const char *pszName;
};

static const UPDATE_SLAVE_STEP_S s_astSlaveSteps[] = {
    {UPDATE_TYPE_UIMAGE | UPDATE_TYPE_SLAVE_KERNEL, PART_IDX_KERNEL_SLAVE, BOARD_SLOT_SLAVE_KERNEL,
     "update slave uImage......", "update slave uImage failed.", 90, "slave uImage"},
    {UPDATE_TYPE_PROGRAM | UPDATE_TYPE_SLAVE_PROGRAM, PART_IDX_PROGRAM_SLAVE,
     BOARD_SLOT_SLAVE_PROGRAM, "update slave program......", "update slave program failed.", 95,
     "slave program"},
    {UPDATE_TYPE_UBOOT | UPDATE_TYPE_SLAVE_UBOOT, PART_IDX_UBOOT_SLAVE, BOARD_SLOT_SLAVE_UBOOT,
     "loading slave u-boot.bin....", "update uboot failed.", 0, "slave u-boot"},
};

// A slave step runs for the master's component or its own bit, where the
// board has that slave partition.
static bool UPDATE_SlaveStepRuns(const UPDATE_ITEM_S *pstItem, const UPDATE_SLAVE_STEP_S &stStep)
{
    const PART_INFO_S *pstParts = g_pstBoardInfo->pstPartTable;
    return (pstItem->ulType & stStep.ulBits) != 0 && pstParts != nullptr &&
           pstParts[stStep.ulPart].ulSize != 0;
}

static bool UPDATE_SlotCarried(const UPDATE_ITEM_S *pstItem, uint32_t ulSlot)
{
    return UPDATE_GetFileRow(pstItem->pstFileStruct, g_pstBoardInfo->astDev[ulSlot].ulFileIndex)
               .FileLength != 0;
}

// A step refused before the pass writes: its failure line, where it has one.
static int UPDATE_RefuseStep(const char *pszFailed)
{
    if (pszFailed != nullptr) {
        UPDATE_LOG("%s", pszFailed);
    }
    return -1;
}

static int UPDATE_RefuseMissingRow(uint32_t ulSlot, const char *pszFailed)
{
    const BOARD_DEV_S &stDev = g_pstBoardInfo->astDev[ulSlot];
    UPDATE_LOG_OUT("Flash write refused: the package carries no sub-image for %s (row %u)\n",
                   stDev.pszDev != nullptr ? stDev.pszDev : "(none)", (unsigned)stDev.ulFileIndex);
    return UPDATE_RefuseStep(pszFailed);
}

// Everything the pass will write, checked before anything of it is written:
// every requested component needs its row (a slave part that only follows
// the master's may be absent: it is skipped; one requested by its own word
// may not), and with bWriters the writer's own checks for each write (tools,
// sizes, bad and locked blocks).
static int UPDATE_CheckPass(const UPDATE_ITEM_S *pstItem, bool bWriters)
{
    for (const UPDATE_PASS_STEP_S &stStep : s_astPassSteps) {
        if ((pstItem->ulType & stStep.ulBit) == 0) {
            continue;
        }
        if (!UPDATE_SlotCarried(pstItem, stStep.ulSlot)) {
            return UPDATE_RefuseMissingRow(stStep.ulSlot, stStep.pszFailed);
        }
        if (bWriters && UPDATE_CheckSlot(pstItem, stStep.ulSlot) != 0) {
            return UPDATE_RefuseStep(stStep.pszFailed);
        }
    }
    // The configuration is only erased: no row, only the writer's checks.
    if (bWriters && (pstItem->ulType & UPDATE_TYPE_CONFIG) != 0 &&
        UPDATE_CheckSlot(pstItem, BOARD_SLOT_CONFIG) != 0) {
        return -1;
    }
    for (const UPDATE_SLAVE_STEP_S &stStep : s_astSlaveSteps) {
        if (!UPDATE_SlaveStepRuns(pstItem, stStep)) {
            continue;
        }
        if (!UPDATE_SlotCarried(pstItem, stStep.ulSlot)) {
            if ((pstItem->ulType & stStep.ulBits & UPDATE_SLAVE_BITS) != 0) {
                return UPDATE_RefuseMissingRow(stStep.ulSlot, stStep.pszFailed);
            }
            continue;
        }
        if (bWriters && UPDATE_CheckSlot(pstItem, stStep.ulSlot) != 0) {
            return UPDATE_RefuseStep(stStep.pszFailed);
        }
    }
    return 0;
}

// The boot environment and the boot loader's write as one step, so that the
// run end cannot decide between the rewrite and the write it is made for.
// The writer's checks for the boot loader have passed before (the pass's).
static int UPDATE_WriteUboot(const UPDATE_ITEM_S *pstItem, const UPDATE_PASS_STEP_S &stStep)
{
    UPDATE_STEP_GUARD_S stGuard;
    if (stGuard.iRet != 0) {
        UPDATE_LOG_OUT("run ended: boot environment not rewritten, %s not written.\n",
                       g_pstBoardInfo->astDev[stStep.ulSlot].pszDev);
        return -1;
    }
    if (UPDATE_UpdateEnv() != 0) {
        return -1;
    }
    UPDATE_LOG_OUT_NL("%s", stStep.pszAnnounce);
    return UPDATE_WriteSlotIn(pstItem, stStep.ulSlot, false);
}

static int UPDATE_WriteInProcess(UPDATE_ITEM_S *pstItem)
{
    if (UPDATE_CheckPass(pstItem, false) != 0) {
        return -1;
    }
    UPDATE_LoadLanguageCfg();
    int iRet = UPDATE_ProvideBusybox();
    if (iRet != 0) {
        return iRet;
    }
    // The applets are in place: every write of the pass is checked now.
    if (UPDATE_CheckPass(pstItem, true) != 0) {
        return -1;
    }
    const uint32_t ulProgramRow = g_pstBoardInfo->astDev[BOARD_SLOT_PROGRAM].ulFileIndex;
    const UPDATE_FILE_STRUCT_S stCustom = UPDATE_GetFileRow(pstItem->pstFileStruct, ulProgramRow + 6);
    UPDATE_LOG("customization length: %d.", (int)stCustom.FileLength);
    if (stCustom.FileLength != 0 && (pstItem->ulType & UPDATE_TYPE_UBOOT) == 0) {
        // The boot logo's tool writes flash: a step that the run end waits for.
        UPDATE_STEP_GUARD_S stStep;
        if (stStep.iRet != 0) {
            UPDATE_LOG_OUT("run ended: customization not loaded.\n");
            return -1;
        }
        iRet = UPDATE_LoadPackageCustom(pstItem, &stCustom);
        if (iRet != 0) {
            return iRet;
        }
    }
    if ((pstItem->ulType & 0x3fU) != 0) {
        UPDATE_KillJffs2Gc();
    }

    // A failed web plug-in write or configuration erase lets the pass go on,
    // but the pass fails at its end.
    int iGoneOnFailed = 0;
    for (const UPDATE_PASS_STEP_S &stStep : s_astPassSteps) {
        if ((pstItem->ulType & stStep.ulBit) != 0) {
            if (stStep.ulBit == UPDATE_TYPE_UBOOT) {
                iRet = UPDATE_WriteUboot(pstItem, stStep);
            } else {
                UPDATE_LOG_OUT_NL("%s", stStep.pszAnnounce);
                iRet = UPDATE_WriteSlot(pstItem, stStep.ulSlot, stStep.ulBit == UPDATE_TYPE_UIMAGE);
            }
            if (iRet != 0 && stStep.pszFailed != nullptr) {
                UPDATE_LOG("%s", stStep.pszFailed);
                return iRet;
            }
            if (iRet != 0) {
                iGoneOnFailed = -1;
            }
        }
        UPDATE_SetProgress(stStep.ulProgress);
    }
    if ((pstItem->ulType & UPDATE_TYPE_CONFIG) != 0) {
        UPDATE_LOG_OUT_NL("remount config mtd as read-only");
        UPDATE_RemountConfig();
        UPDATE_LOG_OUT_NL("loading config....");
        if (UPDATE_WriteSlot(pstItem, BOARD_SLOT_CONFIG, false) != 0) {
            iGoneOnFailed = -1;
        }
    }
    iRet = UPDATE_UpdateSlave(pstItem);
    return iRet != 0 ? iRet : iGoneOnFailed;
}

int UPDATE_UpdateItem(UPDATE_ITEM_S *pstItem, HARD_LINK_INFO_S *pstLink)
{
    pstLink->bRename = 0;
    const UPDATE_FILE_STRUCT_S stUpdater = UPDATE_GetFileRow(
        pstItem->pstFileStruct, g_pstBoardInfo->astDev[BOARD_SLOT_PROGRAM].ulFileIndex + 4);
    const bool bHandOver = (pstItem->ulType & UPDATE_TYPE_UPDATE) != 0 && stUpdater.FileLength != 0;

    // Forced or not: forcing skips only the version comparison.
    if (UPDATE_CheckFileCrc(pstItem->ulCrcSum, pstItem->pszBinFile) != 0) {
        UPDATE_LOG_OUT_NL("update check crc failed.");
        UPDATE_RemoveTmpFiles();
        return -4;
    }

    UPDATE_LOG("rm oem ");
    char szCmd[UPDATE_LAUNCH_CMD_LEN];
    std::snprintf(szCmd, sizeof(szCmd), "rm -rf %s", UPDATE_OEM_DIR);
    const int iRet = FUNC_System(szCmd);
    if (iRet != 0) {
        UPDATE_LOG("rm oem : %s failed.", szCmd);
        return iRet;
    }

    if (bHandOver) {
        return UPDATE_HandOver(pstItem, pstLink, &stUpdater);
    }
    return UPDATE_WriteInProcess(pstItem);
}

// ==== Slave-chip parts ====

// The slave chip's steps that run (UPDATE_SlaveStepRuns), each with its row.
int UPDATE_UpdateSlave(UPDATE_ITEM_S *pstItem)
{
    for (const UPDATE_SLAVE_STEP_S &stStep : s_astSlaveSteps) {
        const uint32_t ulRow = g_pstBoardInfo->astDev[stStep.ulSlot].ulFileIndex;
        const bool bRuns = UPDATE_SlaveStepRuns(pstItem, stStep);
        if (bRuns && !UPDATE_SlotCarried(pstItem, stStep.ulSlot)) {
            // A part that the package does not carry is not written.
            UPDATE_LOG_OUT_NL("the package carries no %s (row %u), skipped", stStep.pszName,
                              (unsigned)ulRow);
        } else if (bRuns) {
            UPDATE_LOG_OUT_NL("%s", stStep.pszAnnounce);
            const int iRet = UPDATE_WriteSlot(pstItem, stStep.ulSlot, false);
            if (iRet != 0) {
                UPDATE_LOG("%s", stStep.pszFailed);
                return iRet;
            }
        }
        if (stStep.ulProgress != 0) {
            UPDATE_SetProgress(stStep.ulProgress);
        }
    }
    return 0;
}

// ==== Customization data ====

#define CUSTOM_OEM_DIR "/tmp/oem"
#define CUSTOM_UNPACK_DIR "/tmp"
#define CUSTOM_MANUINFO_NAME "manuinfo.txt"
#define CUSTOM_MANUINFO_FILE CUSTOM_OEM_DIR "/" CUSTOM_MANUINFO_NAME
#define CUSTOM_MANUINFO_TMP CUSTOM_OEM_DIR "/manuinfoTmp.txt"
#define CUSTOM_CFGINFO_FILE CUSTOM_OEM_DIR "/cfginfo.txt"
#define CUSTOM_LOGO_NAME "bootlogo_non.gz"
#define CUSTOM_RES_NAME "res.zip"
#define CUSTOM_RES_PACK "res_compress.tar.gz"
// Command lines, manufacturing lines and their replacements.
#define CUSTOM_CMD_LEN 512
#define CUSTOM_LINE_LEN 512

namespace {

// Pairs the start of a key with a command that prints the device's own line for it. The lookup
// text must find the line by the same key, since its first output line replaces the package's line
// whole.
struct CUSTOM_IDENTITY_S {
    const char *pszKey;
    const char *pszLookupCmd;
};

// Tested in this order; a key that begins with one of them is an identity key.
const CUSTOM_IDENTITY_S s_astIdentityKeys[] = {
    {"DEVICE_SERIAL_NUMBER", "cat /proc/nvram | grep DEVICE_SERIAL_NUMBER"},
    {"MAC_ADDRESS", "cat /proc/nvram | grep MAC_ADDRESS"},
    {"BOARD_SERIAL_NUMBER", "cat /proc/nvram | grep BOARD_SERIAL_NUMBER"},
};

// Logs the command line and runs it; its result.
int CustomRunLogged(const char *pszCmd)
{
    UPDATE_LOG("%s\n", pszCmd);
    return FUNC_System(pszCmd);
}

// Puts the recorder's own line in place of an identity line (a buffer of
// CUSTOM_LINE_LEN bytes). The key is the text before the first ':' after any
// leading ':'; a line without ':' is its own key.
void CustomReplaceIdentity(char *pszLine)
{
    // For ":MAC_ADDRESS:value" the key is MAC_ADDRESS. The length test before the comparison makes
    // sure that the name lies within the key and does not run on into the value.
    const char *pszKey = pszLine + std::strspn(pszLine, ":");
    size_t ulKeyLen = std::strcspn(pszKey, ":");
    for (const CUSTOM_IDENTITY_S &stId : s_astIdentityKeys) {
        size_t ulIdLen = std::strlen(stId.pszKey);
        if (ulKeyLen < ulIdLen || std::strncmp(pszKey, stId.pszKey, ulIdLen) != 0) {
            continue;
        }
        ProbePipe pstPipe(popen(stId.pszLookupCmd, "r"));
        char szOwn[CUSTOM_LINE_LEN];
        // If the device has no such line, the one from the package stays. The replacement keeps
        // its own line end, and the function returns after the first matching key.
        if (pstPipe && std::fgets(szOwn, sizeof(szOwn), pstPipe.get()) != nullptr) {
            ProbeCopy(pszLine, CUSTOM_LINE_LEN, szOwn);
        }
        return;
    }
}

// A word of plain characters, as the program's own paths are, stands as it
// is on a command line; any other text is quoted.
int CustomWord(const char *pszValue, char *pszOut, size_t ulSize)
{
    const char *const pszPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-";
    if (*pszValue != '\0' && pszValue[std::strspn(pszValue, pszPlain)] == '\0') {
        return FUNC_FormatCmd(pszOut, ulSize, "%s", pszValue);
    }
    return FUNC_QuoteWord(pszValue, pszOut, ulSize);
}

// ---- Archive listing ----
//
// The archive is read from its central directory; every entry is checked
// against its local header, and the entries must lie one after the other from
// the start of the file up to the central directory. Info-ZIP's unzip takes
// the names from the central directory and busybox's from the local headers
// as it walks the file: so both find the same members, and nothing else.

#define ZIP_EOCD_SIG 0x06054b50U
#define ZIP_CENTRAL_SIG 0x02014b50U
#define ZIP_LOCAL_SIG 0x04034b50U
#define ZIP_DESCRIPTOR_SIG 0x08074b50U
#define ZIP_EOCD_LEN 22U
#define ZIP_CENTRAL_LEN 46U
#define ZIP_LOCAL_LEN 30U
#define ZIP_COMMENT_MAX 65535U
#define ZIP_FLAG_ENCRYPTED 0x0001U
#define ZIP_FLAG_DESCRIPTOR 0x0008U
#define ZIP_EXTRA_UNICODE_PATH 0x7075U
// Unix file type in the upper half of the external attributes.
#define ZIP_MODE_TYPE 0170000U
#define ZIP_MODE_DIR 0040000U
#define ZIP_MODE_REG 0100000U

#define CUSTOM_MEMBER_PREFIX "oem/"
// Left free in "/tmp" after unpacking, beside the copies of the resource
// archive and the manufacturing lines: the language file, the progress and
// download state files.
#define CUSTOM_TMP_RESERVE (1024U * 1024U)
// File entries left free in "/tmp" after unpacking, for the same files.
#define CUSTOM_TMP_ENTRIES 64U

struct CUSTOM_MEMBER_S {
    std::string strName;
    uint32_t ulSize; // uncompressed, as listed
    bool bDir;
};

uint32_t ZipLe16(const uint8_t *p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
uint32_t ZipLe32(const uint8_t *p) { return ZipLe16(p) | (ZipLe16(p + 2) << 16); }

bool ZipRead(int iFd, uint64_t ullOffset, size_t ulLen, std::vector<uint8_t> &vecBuf)
{
    vecBuf.resize(ulLen);
    return lseek(iFd, (off_t)ullOffset, SEEK_SET) == (off_t)ullOffset &&
           UPDATE_ReadFull(iFd, vecBuf.data(), ulLen) == (ssize_t)ulLen;
}

// A member's name as a log line may show it.
std::string ZipShowName(const std::string &strName)
{
    std::string strShow = "\"";
    for (size_t i = 0; i < strName.size() && i < 128; ++i) {
        const unsigned char ucChar = (unsigned char)strName[i];
        strShow += ucChar >= 32 && ucChar < 127 ? (char)ucChar : '?';
    }
    return strShow + (strName.size() > 128 ? "...\"" : "\"");
}

// Why a member's name or type is refused, or nullptr.
const char *ZipCheckMember(const std::string &strName, uint32_t ulAttr)
{
    if (strName.empty() || strName.find('\0') != std::string::npos) {
        return "an empty or cut name";
    }
    // Info-ZIP reads '\' as '/' in the names of some archives, busybox never.
    if (strName.find('\\') != std::string::npos) {
        return "a '\\' in its name";
    }
    if (strName[0] == '/') {
        return "an absolute name";
    }
    for (size_t ulAt = 0; ulAt <= strName.size();) {
        size_t ulEnd = strName.find('/', ulAt);
        if (ulEnd == std::string::npos) {
            ulEnd = strName.size();
        }
        if (strName.compare(ulAt, ulEnd - ulAt, "..") == 0) {
            return "a \"..\" in its name";
        }
        ulAt = ulEnd + 1;
    }
    // A type of 0 is an archive that keeps none (made on another system).
    const uint32_t ulType = (ulAttr >> 16) & ZIP_MODE_TYPE;
    const bool bDir = strName.back() == '/';
    if (ulType != 0 && ulType != (bDir ? ZIP_MODE_DIR : ZIP_MODE_REG)) {
        return "a link or other file that is not a regular file";
    }
    return nullptr;
}

// Info-ZIP unpacks under the name of this extra field where it is present.
bool ZipOtherName(const uint8_t *pucExtra, uint32_t ulLen, const std::string &strName)
{
    uint32_t ulAt = 0;
    while (ulAt + 4 <= ulLen) {
        const uint32_t ulId = ZipLe16(pucExtra + ulAt);
        const uint32_t ulSize = ZipLe16(pucExtra + ulAt + 2);
        if (ulAt + 4 + ulSize > ulLen) {
            return false;
        }
        if (ulId == ZIP_EXTRA_UNICODE_PATH &&
            (ulSize < 5 || std::string((const char *)pucExtra + ulAt + 9, ulSize - 5) != strName)) {
            return true;
        }
        ulAt += 4 + ulSize;
    }
    return false;
}

// A member at or below "oem/NAME/" where NAME is a file that the loaders
// take (or make) as a file: a folder there would be moved or packed instead.
bool CustomUnderFixedName(const std::string &strName)
{
    for (const char *pszFixed : {CUSTOM_MANUINFO_NAME, "manuinfoTmp.txt", "cfginfo.txt",
                                 CUSTOM_LOGO_NAME, CUSTOM_RES_NAME}) {
        const std::string strDir = std::string(CUSTOM_MEMBER_PREFIX) + pszFixed + "/";
        if (strName.compare(0, strDir.size(), strDir) == 0) {
            return true;
        }
    }
    return false;
}

// The members of the archive; empty text, or why the archive is refused.
std::string CustomListArchive(const char *pszFile, std::vector<CUSTOM_MEMBER_S> &vecMembers)
{
    UPDATE_FD_GUARD_S stFd{open(pszFile, O_RDONLY | O_CLOEXEC)};
    struct stat stInfo;
    if (stFd.iFd < 0 || fstat(stFd.iFd, &stInfo) != 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    const uint64_t ullSize = (uint64_t)stInfo.st_size;
    if (!S_ISREG(stInfo.st_mode) || ullSize < ZIP_EOCD_LEN || ullSize > UINT32_MAX) {
        return "not a zip archive of a usable size";
    }

    // The end record: the last one whose comment reaches the end of the file.
    std::vector<uint8_t> vecBuf;
    const size_t ulTail = (size_t)std::min<uint64_t>(ullSize, ZIP_EOCD_LEN + ZIP_COMMENT_MAX);
    if (!ZipRead(stFd.iFd, ullSize - ulTail, ulTail, vecBuf)) {
        return "cannot be read";
    }
    size_t ulEocd = ulTail - ZIP_EOCD_LEN + 1;
    while (ulEocd-- > 0) {
        const uint8_t *p = vecBuf.data() + ulEocd;
        if (ZipLe32(p) == ZIP_EOCD_SIG && ulEocd + ZIP_EOCD_LEN + ZipLe16(p + 20) == ulTail) {
            break;
        }
    }
    if (ulEocd == (size_t)-1) {
        return "no end of central directory";
    }
    const uint8_t *pucEnd = vecBuf.data() + ulEocd;
    const uint64_t ullEocdAt = ullSize - ulTail + ulEocd;
    const uint32_t ulCount = ZipLe16(pucEnd + 10);
    const uint32_t ulCentralLen = ZipLe32(pucEnd + 12);
    const uint32_t ulCentralAt = ZipLe32(pucEnd + 16);
    // One disk, no zip64 records: the central directory ends at the end record.
    if (ZipLe16(pucEnd + 4) != 0 || ZipLe16(pucEnd + 6) != 0 || ZipLe16(pucEnd + 8) != ulCount ||
        (uint64_t)ulCentralAt + ulCentralLen != ullEocdAt) {
        return "a central directory that does not end at its end record";
    }

    std::vector<uint8_t> vecCentral;
    if (!ZipRead(stFd.iFd, ulCentralAt, ulCentralLen, vecCentral)) {
        return "cannot be read";
    }
    uint64_t ullCentralPos = 0;
    uint64_t ullLocalPos = 0;
    vecMembers.clear();
    for (uint32_t ulIndex = 0; ulIndex < ulCount; ++ulIndex) {
        const std::string strAt = "member " + std::to_string(ulIndex + 1) + " ";
        if (ullCentralPos + ZIP_CENTRAL_LEN > ulCentralLen) {
            return strAt + "beyond the central directory";
        }
        const uint8_t *p = vecCentral.data() + ullCentralPos;
        const uint32_t ulFlags = ZipLe16(p + 8);
        const uint32_t ulMethod = ZipLe16(p + 10);
        const uint32_t ulPacked = ZipLe32(p + 20);
        const uint32_t ulSize = ZipLe32(p + 24);
        const uint32_t ulNameLen = ZipLe16(p + 28);
        const uint32_t ulExtraLen = ZipLe16(p + 30);
        const uint64_t ullEntryLen =
            (uint64_t)ZIP_CENTRAL_LEN + ulNameLen + ulExtraLen + ZipLe16(p + 32);
        if (ZipLe32(p) != ZIP_CENTRAL_SIG || ullCentralPos + ullEntryLen > ulCentralLen) {
            return strAt + "with a broken central directory entry";
        }
        const std::string strName((const char *)p + ZIP_CENTRAL_LEN, ulNameLen);
        const std::string strShow = strAt + ZipShowName(strName) + " ";
        const char *pszWhy = ZipCheckMember(strName, ZipLe32(p + 38));
        if (pszWhy != nullptr) {
            return strShow + "has " + pszWhy;
        }
        if (CustomUnderFixedName(strName)) {
            return strShow + "makes a folder of a file that the loaders take";
        }
        if ((ulFlags & ZIP_FLAG_ENCRYPTED) != 0) {
            return strShow + "is encrypted";
        }
        // busybox copies the listed size of a stored member, Info-ZIP its data.
        if (ulMethod == 0 && ulPacked != ulSize) {
            return strShow + "is stored with two sizes";
        }
        if (ZipOtherName(p + ZIP_CENTRAL_LEN + ulNameLen, ulExtraLen, strName)) {
            return strShow + "has another name in its extra field";
        }

        // Its local header and data come next in the file.
        std::vector<uint8_t> vecLocal;
        if (ZipLe32(p + 42) != ullLocalPos || ZipLe16(p + 34) != 0 ||
            ullLocalPos + ZIP_LOCAL_LEN + ulNameLen > ulCentralAt ||
            !ZipRead(stFd.iFd, ullLocalPos, ZIP_LOCAL_LEN + ulNameLen, vecLocal)) {
            return strShow + "does not follow the member before it";
        }
        const uint8_t *q = vecLocal.data();
        const uint32_t ulLocalFlags = ZipLe16(q + 6);
        if (ZipLe32(q) != ZIP_LOCAL_SIG || ZipLe16(q + 26) != ulNameLen ||
            std::memcmp(q + ZIP_LOCAL_LEN, strName.data(), ulNameLen) != 0 ||
            ZipLe16(q + 8) != ulMethod || (ulLocalFlags & ZIP_FLAG_ENCRYPTED) != 0 ||
            ((ulLocalFlags & ZIP_FLAG_DESCRIPTOR) != (ulFlags & ZIP_FLAG_DESCRIPTOR)) ||
            ((ulLocalFlags & ZIP_FLAG_DESCRIPTOR) == 0 &&
             (ZipLe32(q + 18) != ulPacked || ZipLe32(q + 22) != ulSize))) {
            return strShow + "has a local header that differs from its central entry";
        }
        ullLocalPos += (uint64_t)ZIP_LOCAL_LEN + ulNameLen + ZipLe16(q + 28) + ulPacked;
        if ((ulLocalFlags & ZIP_FLAG_DESCRIPTOR) != 0) {
            // CRC and sizes after the data, with or without their signature.
            std::vector<uint8_t> vecSig;
            if (ullLocalPos + 12 > ulCentralAt || !ZipRead(stFd.iFd, ullLocalPos, 4, vecSig)) {
                return strShow + "runs into the central directory";
            }
            ullLocalPos += ZipLe32(vecSig.data()) == ZIP_DESCRIPTOR_SIG ? 16 : 12;
        }
        if (ullLocalPos > ulCentralAt) {
            return strShow + "runs into the central directory";
        }
        vecMembers.push_back({strName, ulSize, strName.back() == '/'});
        ullCentralPos += ullEntryLen;
    }
    if (ullCentralPos != ulCentralLen || ullLocalPos != ulCentralAt) {
        return "data between its members or after them";
    }
    return "";
}

bool CustomIsUnpacked(const CUSTOM_MEMBER_S &stMember)
{
    return stMember.strName.compare(0, std::strlen(CUSTOM_MEMBER_PREFIX),
                                    CUSTOM_MEMBER_PREFIX) == 0;
}

// Empty text when "/tmp" keeps room for the rest of the run after the
// members to unpack, or why it does not. Each file takes whole blocks and a
// file entry (the folders that unpacking makes too); the resource archive is
// packed once more into "/tmp" and the manufacturing lines are copied.
std::string CustomCheckRoom(const std::vector<CUSTOM_MEMBER_S> &vecMembers)
{
    struct statfs stFs;
    if (statfs(CUSTOM_UNPACK_DIR, &stFs) != 0) {
        return std::string("no free space of " CUSTOM_UNPACK_DIR ": ") + std::strerror(errno);
    }
    const uint64_t ullBlock = stFs.f_bsize > 0 ? (uint64_t)stFs.f_bsize : 4096;
    const auto Blocks = [ullBlock](uint64_t ullSize) {
        return (ullSize + ullBlock - 1) / ullBlock * ullBlock;
    };
    const std::string strRes = CUSTOM_MEMBER_PREFIX CUSTOM_RES_NAME;
    const std::string strManu = CUSTOM_MEMBER_PREFIX CUSTOM_MANUINFO_NAME;
    uint64_t ullUnpacked = 0;
    uint64_t ullKeep = CUSTOM_TMP_RESERVE;
    std::unordered_set<std::string> setEntries;
    for (const CUSTOM_MEMBER_S &stMember : vecMembers) {
        if (!CustomIsUnpacked(stMember)) {
            continue;
        }
        ullUnpacked += stMember.bDir ? ullBlock : Blocks(stMember.ulSize);
        if (stMember.strName == strRes || stMember.strName == strManu) {
            ullKeep += Blocks(stMember.ulSize);
        }
        for (size_t ulAt = stMember.strName.find('/'); ulAt != std::string::npos;
             ulAt = stMember.strName.find('/', ulAt + 1)) {
            setEntries.insert(stMember.strName.substr(0, ulAt));
        }
        setEntries.insert(stMember.strName);
    }
    const uint64_t ullFree = (uint64_t)stFs.f_bavail * (uint64_t)stFs.f_bsize;
    if (ullUnpacked + ullKeep > ullFree) {
        return std::to_string(ullUnpacked) + " bytes to unpack and " + std::to_string(ullKeep) +
               " more to keep free, " + std::to_string(ullFree) + " free in " CUSTOM_UNPACK_DIR;
    }
    // A file system that counts its file entries (tmpfs does) must keep some.
    if (stFs.f_files != 0 && (uint64_t)setEntries.size() + CUSTOM_TMP_ENTRIES > stFs.f_ffree) {
        return std::to_string(setEntries.size()) + " file entries to unpack, " +
               std::to_string((uint64_t)stFs.f_ffree) + " free in " CUSTOM_UNPACK_DIR;
    }
    return "";
}

// Empty text when the members to unpack inflate to no more than the listing
// gives, or why not: the unpacking tools write what the data holds, so a
// listing that understates it could fill "/tmp". The data is inflated into a
// pipe and counted, at most one byte past the listed total.
std::string CustomCheckInflated(const char *pszFile, const std::vector<CUSTOM_MEMBER_S> &vecMembers)
{
    uint64_t ullListed = 0;
    for (const CUSTOM_MEMBER_S &stMember : vecMembers) {
        if (CustomIsUnpacked(stMember)) {
            ullListed += stMember.ulSize;
        }
    }
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    if (CustomWord(pszFile, szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd),
                       "unzip -p %s '" CUSTOM_MEMBER_PREFIX "*' </dev/null 2>/dev/null | "
                       "head -c %llu | wc -c",
                       szWord, (unsigned long long)(ullListed + 1)) != 0) {
        return "no command to count its data";
    }
    FILE *pstPipe = popen(szCmd, "r");
    if (pstPipe == nullptr) {
        return std::string("its data cannot be counted: ") + std::strerror(errno);
    }
    unsigned long long ullGot = 0;
    const int iGot = std::fscanf(pstPipe, "%llu", &ullGot);
    (void)pclose(pstPipe);
    if (iGot != 1) {
        return "its data cannot be counted";
    }
    if (ullGot > ullListed) {
        return "its members hold more data than the " + std::to_string(ullListed) +
               " bytes that it lists";
    }
    return "";
}

// Empty text when what unpacking left is what the archive lists (of members
// of one name, the last): the unpacking tools write what the data holds,
// whatever size the listing gives.
std::string CustomCheckUnpacked(const std::vector<CUSTOM_MEMBER_S> &vecMembers)
{
    std::unordered_set<std::string> setLater;
    for (size_t i = vecMembers.size(); i-- > 0;) {
        const CUSTOM_MEMBER_S &stMember = vecMembers[i];
        if (!CustomIsUnpacked(stMember) || !setLater.insert(stMember.strName).second) {
            continue;
        }
        std::string strPath = std::string(CUSTOM_UNPACK_DIR) + "/" + stMember.strName;
        if (stMember.bDir) {
            strPath.pop_back(); // a trailing '/' would follow a link
        }
        struct stat stInfo;
        if (lstat(strPath.c_str(), &stInfo) != 0 ||
            (stMember.bDir ? !S_ISDIR(stInfo.st_mode)
                           : !S_ISREG(stInfo.st_mode) ||
                                 (uint64_t)stInfo.st_size != stMember.ulSize)) {
            return ZipShowName(stMember.strName) + " unpacked as other than listed";
        }
    }
    return "";
}

// Loads the member pszName of "/tmp/oem" with "flash_tool w" on the file
// pszWriteName in "/tmp", after the preparing command (pszPrepFmt with
// pszPrepArg; its result is not looked at) that makes that file. The file is
// removed first, so that the preparing command never writes through a link
// left under its name. An absent member gives 0 and runs nothing.
int CustomFlashMember(const char *pszName, const char *pszPrepFmt, const char *pszPrepArg,
                      const char *pszWriteName)
{
    std::string strMember = std::string(CUSTOM_OEM_DIR) + "/" + pszName;
    if (access(strMember.c_str(), F_OK) != 0) {
        return 0;
    }
    std::string strWrite = std::string(CUSTOM_UNPACK_DIR) + "/" + pszWriteName;
    (void)unlink(strWrite.c_str());
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    if (CustomWord(pszPrepArg, szWord, sizeof(szWord)) == 0 &&
        FUNC_FormatCmd(szCmd, sizeof(szCmd), pszPrepFmt, szWord) == 0) {
        (void)std::system(szCmd);
    }
    if (CustomWord(strWrite.c_str(), szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "flash_tool w %s", szWord) != 0) {
        return -1;
    }
    return CustomRunLogged(szCmd);
}

} // namespace

int UPDATE_LoadCustom(const char *pszFile)
{
    // Only members under "oem/" are unpacked, into the folder that the pass
    // has just cleared; an archive with a member that could reach elsewhere,
    // or that would fill "/tmp", is not unpacked at all.
    std::vector<CUSTOM_MEMBER_S> vecMembers;
    std::string strWhy = CustomListArchive(pszFile, vecMembers);
    if (strWhy.empty()) {
        strWhy = CustomCheckRoom(vecMembers);
    }
    if (strWhy.empty()) {
        strWhy = CustomCheckInflated(pszFile, vecMembers);
    }
    if (!strWhy.empty()) {
        UPDATE_LOG("refuse %s: %s.\n", pszFile, strWhy.c_str());
        UPDATE_LOG("tar file %s failed.\n", pszFile);
        return -1;
    }
    const bool bUnpack = std::any_of(vecMembers.begin(), vecMembers.end(), CustomIsUnpacked);
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    int iRet = -1;
    if (!bUnpack) {
        iRet = FUNC_FormatCmd(szCmd, sizeof(szCmd), "mkdir -p %s", CUSTOM_OEM_DIR);
    } else if (CustomWord(pszFile, szWord, sizeof(szWord)) == 0) {
        iRet = FUNC_FormatCmd(szCmd, sizeof(szCmd),
                              "mkdir -p %s;unzip -o %s '" CUSTOM_MEMBER_PREFIX "*' -d %s </dev/null",
                              CUSTOM_OEM_DIR, szWord, CUSTOM_UNPACK_DIR);
    }
    if (iRet == 0) {
        UPDATE_LOG("%s .\n", szCmd);
        iRet = FUNC_System(szCmd);
    }
    if (iRet == 0) {
        strWhy = CustomCheckUnpacked(vecMembers);
        if (!strWhy.empty()) {
            UPDATE_LOG("refuse %s: %s.\n", pszFile, strWhy.c_str());
            iRet = -1;
        }
    }
    if (iRet != 0) {
        UPDATE_LOG("tar file %s failed.\n", pszFile);
        (void)FUNC_System("rm -rf " CUSTOM_OEM_DIR);
        return iRet;
    }

    // Every member is tried; one that fails is reported and the next goes on.
    if (UPDATE_LoadManuInfo(CUSTOM_MANUINFO_FILE) != 0) {
        UPDATE_LOG("UPDATE_LoadManuInfo failed.\n");
    }
    if (UPDATE_LoadCfgInfo(CUSTOM_CFGINFO_FILE) != 0) {
        UPDATE_LOG("UPDATE_LoadCfgInfo failed.\n");
    }
    if (UPDATE_LoadLogoFile(CUSTOM_LOGO_NAME) != 0) {
        UPDATE_LOG("UPDATE_LoadLogoFile %s failed.\n", CUSTOM_LOGO_NAME);
    }
    if (UPDATE_LoadResFile(CUSTOM_RES_NAME) != 0) {
        UPDATE_LOG("UPDATE_LoadLogoFile %s failed.\n", CUSTOM_RES_NAME);
    }
    return 0;
}

// Loads an adapted copy and not the file from the package, so that serial numbers and the hardware
// address of this device are kept. A missing file is no error; if the copy cannot be made, nothing
// is loaded.
int UPDATE_LoadManuInfo(const char *pszFile)
{
    UPDATE_LOG("UPDATE_LoadManuInfo file : %s.\n", pszFile);
    if (access(pszFile, F_OK) != 0) {
        return 0;
    }
    if (UPDATE_AdaptManuInfo(pszFile, CUSTOM_MANUINFO_TMP) != 0) {
        UPDATE_LOG("UPDATE_AdaptManuInfo file failed: %s.\n", pszFile);
        return -1;
    }
    return CustomRunLogged("loadtools " CUSTOM_MANUINFO_TMP " ManuInfo");
}

int UPDATE_AdaptManuInfo(const char *pszSrc, const char *pszDst)
{
    ProbeFile pstSrc(std::fopen(pszSrc, "r"));
    if (!pstSrc) {
        UPDATE_LOG_OUT("Read MaunInfoFile: %s failed\n", pszSrc);
        return -1;
    }
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    if (CustomWord(pszDst, szWord, sizeof(szWord)) == 0 &&
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "rm -rf %s", szWord) == 0) {
        (void)std::system(szCmd);
    }
    // Created afresh: never written through a name that the removal left.
    int iFd = FUNC_OpenAfresh(pszDst, O_RDWR, 0777);
    if (iFd < 0) {
        UPDATE_LOG_OUT("Write MaunInfoFile: %s failed\n", pszDst);
        return -1;
    }

    // Pieces of at most 511 characters: a longer line goes on as new pieces,
    // each looked at and written on its own.
    char szLine[CUSTOM_LINE_LEN];
    while (std::fgets(szLine, sizeof(szLine), pstSrc.get()) != nullptr) {
        CustomReplaceIdentity(szLine);
        if (!UPDATE_WriteFull(iFd, (const uint8_t *)szLine, std::strlen(szLine))) {
            UPDATE_LOG_OUT("Write MaunInfoFile: %s failed\n", pszDst);
            close(iFd);
            (void)unlink(pszDst); // a partial copy would keep its room
            return -1;
        }
    }
    if (close(iFd) != 0) {
        UPDATE_LOG_OUT("Write MaunInfoFile: %s failed\n", pszDst);
        (void)unlink(pszDst);
        return -1;
    }
    return 0;
}

int UPDATE_LoadCfgInfo(const char *pszFile)
{
    if (access(pszFile, F_OK) != 0) {
        return 0;
    }
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    if (CustomWord(pszFile, szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "loadtools %s CfgInfo", szWord) != 0) {
        return -1;
    }
    return CustomRunLogged(szCmd);
}

int UPDATE_LoadLogoFile(const char *pszName)
{
    std::string strMember = std::string(CUSTOM_OEM_DIR) + "/" + pszName;
    return CustomFlashMember(pszName, "mv %s " CUSTOM_UNPACK_DIR "/", strMember.c_str(), pszName);
}

int UPDATE_LoadResFile(const char *pszName)
{
    return CustomFlashMember(pszName,
                             "cd " CUSTOM_OEM_DIR ";tar zcvf " CUSTOM_UNPACK_DIR "/" CUSTOM_RES_PACK
                             " %s;cd -",
                             pszName, CUSTOM_RES_PACK);
}

// ==== Language configuration ====

#define LANG_CFGINFO_FILE "/tmp/cfginfo.txt"
#define LANG_LINE_LEN 64

int UPDATE_WriteLanguageCfg(const char *pszPath, const uint32_t *pulLangSet, uint8_t ucCurLang)
{
    // Created afresh: a file or link left under the name is removed first.
    const int iFd = FUNC_OpenAfresh(pszPath, O_WRONLY, 0666);
    ProbeFile pstFile(iFd < 0 ? nullptr : fdopen(iFd, "wb"));
    if (!pstFile) {
        if (iFd >= 0) {
            close(iFd);
        }
        UPDATE_LOG_OUT_NL("Failed to open %s.", pszPath);
        return -1;
    }
    // Every line ends with CR LF; write errors are not looked at.
    std::fputs("@@\r\n", pstFile.get());
    std::fputs("E_CONFIG_VER:1.00\r\n", pstFile.get());
    char szLine[LANG_LINE_LEN];
    const char *pszName = ucCurLang < 128 ? LANG_GetName(ucCurLang) : nullptr;
    if (pszName != nullptr) {
        std::snprintf(szLine, sizeof(szLine), "DEFAULT_LANGUAGE:%s", pszName);
        std::fprintf(pstFile.get(), "%s\r\n", szLine);
    }
    if (IsAllZero(pulLangSet, 4) == 0) {
        std::snprintf(szLine, sizeof(szLine), "SUPPORT_LANGUAGE:%x,%x,%x,%x", (unsigned)pulLangSet[0],
                      (unsigned)pulLangSet[1], (unsigned)pulLangSet[2], (unsigned)pulLangSet[3]);
        std::fprintf(pstFile.get(), "%s\r\n", szLine);
    }
    std::fputs("$$\r\n", pstFile.get());
    return 0;
}

// Carries the language settings from the capability file into the configuration. It has no result:
// a file that cannot be read or written ends it quietly, and the pass goes on without the
// settings.
void UPDATE_LoadLanguageCfgFrom(const char *pszDevcapFile)
{
    uint32_t aulLangSet[4] = {0, 0, 0, 0};
    // Stands for no default language until the capability file names one.
    uint8_t ucCurLang = 255;
    if (UPDATE_GetDevcapLanguageFrom(pszDevcapFile, aulLangSet, &ucCurLang) != 0) {
        return;
    }
    UPDATE_LOG_OUT_NL("Get xml language default:%u, support:%u,%u,%u,%u.", (unsigned)ucCurLang,
                   (unsigned)aulLangSet[0], (unsigned)aulLangSet[1], (unsigned)aulLangSet[2],
                   (unsigned)aulLangSet[3]);
    if (UPDATE_WriteLanguageCfg(LANG_CFGINFO_FILE, aulLangSet, ucCurLang) != 0) {
        return;
    }
    // The loader's failure is logged and nothing more. The temporary file is removed afterwards in
    // both cases.
    int iRet = UPDATE_LoadCfgInfo(LANG_CFGINFO_FILE);
    if (iRet != 0) {
        UPDATE_LOG_OUT_NL("Failed to load %s, %ld.", LANG_CFGINFO_FILE, (long)iRet);
    }
    (void)std::system("rm -f " LANG_CFGINFO_FILE);
}

// The form used by the component pass, with the fixed capability file; the variant above takes the
// path as a parameter.
void UPDATE_LoadLanguageCfg(void) { UPDATE_LoadLanguageCfgFrom(UPDATE_DEVCAP_FILE); }
