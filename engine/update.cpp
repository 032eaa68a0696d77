// Unit update.
#include "update.h"

#include <cerrno>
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
#include "update_nvram.h"
#include <memory>
#include <new>
#include "ver_cmp.h"
#include <algorithm>

int UPDATE_NotBuilt(const char *pszWhat)
{
    std::fprintf(stderr, "update: %s not built\n", pszWhat);
    return -1;
}

// ==== Log line and shell-command helpers ====

FILE *g_pstLogFile = nullptr;

// Excludes closing the log from writing a line.
static pthread_mutex_t s_stLogMutex = PTHREAD_MUTEX_INITIALIZER;

void UPDATE_LogLine(const char *pszFile, int iLine, const char *pszFmt, ...)
{
    pthread_mutex_lock(&s_stLogMutex);
    if (g_pstLogFile == nullptr) {
        pthread_mutex_unlock(&s_stLogMutex);
        return;
    }
    time_t tNow = time(nullptr);
    struct tm stTm;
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
    if (iLen >= (int)sizeof(szMsg)) {
        std::string strMsg((size_t)iLen + 1, '\0');
        va_start(ap, pszFmt);
        std::vsnprintf(strMsg.data(), strMsg.size(), pszFmt, ap);
        va_end(ap);
        std::fprintf(g_pstLogFile, "%s %s[%s %d]%s", szDate, szTime, pszFile, iLine, strMsg.c_str());
    } else if (iLen >= 0) {
        std::fprintf(g_pstLogFile, "%s %s[%s %d]%s", szDate, szTime, pszFile, iLine, szMsg);
    }
    std::fflush(g_pstLogFile);
    pthread_mutex_unlock(&s_stLogMutex);
}

void UPDATE_LogClose(void)
{
    pthread_mutex_lock(&s_stLogMutex);
    if (g_pstLogFile != nullptr) {
        std::fclose(g_pstLogFile);
        g_pstLogFile = nullptr;
    }
    pthread_mutex_unlock(&s_stLogMutex);
}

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

int FUNC_ExecWait(char *const apszArgv[])
{
    // The child reports a failed exec through this pipe; a successful exec
    // closes it. Under vfork the child only calls exec, write and _exit.
    int aiPipe[2];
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
        int iErr = errno;
        ssize_t iIgnored = write(aiPipe[1], &iErr, sizeof(iErr));
        (void)iIgnored;
        _exit(1);
    }
    close(aiPipe[1]);
    int iChildErr = 0;
    ssize_t iGot;
    do {
        iGot = read(aiPipe[0], &iChildErr, sizeof(iChildErr));
    } while (iGot < 0 && errno == EINTR);
    close(aiPipe[0]);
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
        if (WIFEXITED(iStatus) || WIFSIGNALED(iStatus)) {
            break;
        }
    }

    if (WIFSIGNALED(iStatus)) {
        return -1;
    }
    return WEXITSTATUS(iStatus);
}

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
            UPDATE_LOG_OUT("load or update failed!");
            pstParam.reset();
            UPDATE_LogClose();
            UPDATE_RemoveTmpFiles();
            (void)FUNC_System(UPDATE_DEBUG_REBOOT_CMD);
            return iRet;
        }
    } else {
        if (UPDATE_InitProgressMutex() != 0) {
            UPDATE_LOG_OUT("Init mutex failed!");
            pstParam.reset();
            UPDATE_LogClose();
            UPDATE_Reboot();
            return -1;
        }
        iRet = UPDATE_StartThread(UPDATE_LoadUpdate, pstParam.get());
        if (iRet != 0) {
            UPDATE_LOG_OUT("load or update failed!");
            pstParam.reset();
            UPDATE_LogClose();
            UPDATE_Reboot();
            return iRet;
        }
        iRet = UPDATE_WatchProgress();
    }

    // The run end (result report, reboot decision, reboot) is not built yet:
    // nothing is announced here. Once the worker can still be running at this
    // point, the record and the log must outlive it before they are released.
    pstParam.reset();
    UPDATE_LogClose();
    return iRet;
}

int FUNC_CountPid(const char *pszName)
{
    if (pszName == nullptr) {
        return -1;
    }
    char szWord[256];
    char szCmd[256];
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
        bool bSecret = i > 0 && (std::strcmp(argv[i - 1], "-p") == 0 ||
                                 std::strcmp(argv[i - 1], "-password") == 0);
        strLine += bSecret ? UPDATE_PASSWORD_MASK : argv[i];
        strLine += ' ';
    }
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
    size_t ulLen = strnlen(pszValue, ulSize - 1);
    std::memcpy(pszField, pszValue, ulLen);
    std::memset(pszField + ulLen, 0, ulSize - ulLen);
}

// Component words and their bits, before the board's mask.
struct UPDATE_WORD_BITS_S {
    const char *pszWord;
    uint16_t usBits;
};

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
    return -1;
}

// Argument-count windows of the protocol words (the count includes the
// applet's name); -1 stands for no upper bound.
struct UPDATE_ARGC_WINDOW_S {
    const char *pszWord;
    int iMin;
    int iMax;
};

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

    const uint16_t usMask = (g_pstBoardInfo != nullptr) ? (uint16_t)g_pstBoardInfo->ulSupportMask : 0;
    bool bNoHandOver = false;
    bool bUnknown = false;
    size_t ulUnknownLen = std::strlen(pszUnknown);

    for (int i = 1; i < argc; ++i) {
        const char *pszWord = argv[i];
        // Field that takes the next word as its value, if any.
        char *pszField = nullptr;
        size_t ulField = 0;
        int iBits;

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
            pstParam->usUpdateType |= (uint16_t)((uint16_t)iBits & usMask);
        } else if (UPDATE_IsWord(pszWord, "-loop")) {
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
            pstParam->usFixValue = 0;
        } else if (UPDATE_IsWord(pszWord, "1")) {
            pstParam->usFixValue = 1;
        } else {
            // Kept for the package's updater while the word and its blank fit.
            size_t ulLen = std::strlen(pszWord);
            if (ulUnknownLen + ulLen + 1 <= 511) {
                std::memcpy(pszUnknown + ulUnknownLen, pszWord, ulLen);
                pszUnknown[ulUnknownLen + ulLen] = ' ';
                ulUnknownLen += ulLen + 1;
                pszUnknown[ulUnknownLen] = '\0';
            }
            bUnknown = true;
        }

        if (pszField != nullptr) {
            if (i + 1 >= argc) {
                break;
            }
            ++i;
            UPDATE_CopyField(pszField, ulField, argv[i]);
        }
    }

    if (!bNoHandOver) {
        pstParam->usUpdateType |= UPDATE_TYPE_UPDATE;
    }
    return bUnknown ? -1 : 0;
}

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

int UPDATE_CheckIpAddr(const char *pszAddr)
{
    int iDots = 0;
    int iDigits = 0;
    for (const char *p = pszAddr; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            ++iDigits;
        } else if (*p == '.') {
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

void UPDATE_Reboot(void) { UPDATE_NotBuilt("UPDATE_Reboot"); }
void UPDATE_RemoveTmpFiles(void) { UPDATE_NotBuilt("UPDATE_RemoveTmpFiles"); }
void UPDATE_RemovePackage(void) { UPDATE_NotBuilt("UPDATE_RemovePackage"); }

// ==== Worker road ====

void *UPDATE_LoadUpdate(void *)
{
    UPDATE_NotBuilt("UPDATE_LoadUpdate");
    return nullptr;
}

// ==== Boot-loader confirmation prompt ====

// ==== Single-image debug road ====

int UPDATE_UpdateImage(UPDATE_PARAM_S *) { return UPDATE_NotBuilt("UPDATE_UpdateImage"); }

// ==== Progress record and watch loop ====

UPDATE_PROGRESS_S g_stUpdateProgress;
int UPDATE_InitProgressMutex(void) { return UPDATE_NotBuilt("UPDATE_InitProgressMutex"); }
int UPDATE_StartThread(void *(*)(void *), void *) { return UPDATE_NotBuilt("UPDATE_StartThread"); }
int UPDATE_WatchProgress(void) { return UPDATE_NotBuilt("UPDATE_WatchProgress"); }

// ==== Package fetch ====

// ==== URL download and download state ====

DOWNLOAD_STAT_S g_stDownloadStat;

// ==== Package format and sub-image table ====

// ==== Hand-over to the package's updater ====

int RelocateUpdate(UPDATE_PARAM_S *, const char *) { return UPDATE_NotBuilt("RelocateUpdate"); }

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
    size_t ulKeep = ulLen < ulSize - 1 ? ulLen : ulSize - 1;
    std::memcpy(pszOut, p, ulKeep);
    pszOut[ulKeep] = '\0';
    return p + ulLen;
}

} // namespace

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
    size_t ulLen = strnlen(pszVersion, 127);
    ProbeCopy(pszVersion + ulLen, 128 - ulLen, pszSuffix);
}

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

int UPDATE_CmdlineHasWord(const char *pszCmd, const char *pszWord)
{
    ProbePipe pstPipe(popen(pszCmd, "r"));
    if (!pstPipe) {
        return -1;
    }
    // The kernel command line is one line of at most a page: search all of it.
    std::string strText(4096, '\0');
    size_t ulGot = 0;
    while (ulGot < strText.size()) {
        size_t ulRead = std::fread(&strText[ulGot], 1, strText.size() - ulGot, pstPipe.get());
        if (ulRead == 0) {
            break;
        }
        ulGot += ulRead;
    }
    strText.resize(ulGot);
    strText.resize(std::min(strText.find('\n'), strText.size()));
    return strText.find(pszWord) != std::string::npos ? 0 : -1;
}

int UPDATE_IsYaffs2Fs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "yaffs2"); }

int UPDATE_IsJffs2Fs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "jffs2"); }

int UPDATE_IsSquashFs(void) { return UPDATE_CmdlineHasWord(g_stProbeSrc.pszCmdlineCmd, "squashfs"); }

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

int UPDATE_CheckUpdateValidFrom(const UPDATE_PROBE_SRC_S *pstSrc, uint16_t usForceFlag,
                                char *pszHead, char *pszCompatList, uint32_t *puCrcNum)
{
    char szLocalPub[UPDATE_VERSION_BUF_LEN] = "";
    char szLocalNew[UPDATE_VERSION_BUF_LEN] = "";
    char szLocalInner[UPDATE_VERSION_BUF_LEN] = "";
    char szDate[11] = "";
    char szTime[9] = "";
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
            // atoll: signed 64-bit; 16 characters cannot overflow it.
            *puCrcNum = (uint32_t)(uint64_t)std::strtoll(szCrc, nullptr, 10);
            UPDATE_LOG("crcSum:%s, *puCrcNum:%u\n", szCrc, (unsigned)*puCrcNum);
        }
        if (ulPos >= UPDATE_HEAD_STR_LEN || pszHead[ulPos] != '$') {
            break;
        }
        pszHead[ulPos++] = '\0';
    }

    char szBoardType[UPDATE_VERSION_BUF_LEN] = "Unknown";
    UPDATE_ReadCmdLine(pstSrc->pszBoardTypeCmd, szBoardType);
    if (UPDATE_CheckBoardType(pszCompatList, szBoardType) != 0) {
        return -3;
    }
    if (usForceFlag == 1) {
        return 0;
    }
    UPDATE_LOG("BoardType:%s, \nLocal InnerVersion: %s, \nImage InnerVersion: %s, \nLocal "
               "PubVersion: %s, \nImage PubVersion: %s\n",
               szBoardType, szLocalInner, szImgInner, szLocalPub, szImgPub);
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

// ==== Slave-chip parts ====

// ==== Customization data ====

// ==== Language configuration ====
