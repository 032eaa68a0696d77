// Update driver and applet dispatch.
#include "update_driver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "board.h"
#include "file_io.h"
#include "flash_eraseall.h"
#include "flashcp.h"
#include "shell_cmd.h"
#include "update_cmdline.h"
#include "update_comm.h"
#include "update_debug.h"
#include "update_download_stat.h"
#include "update_handover.h"
#include "update_log.h"
#include "update_nvram.h"
#include "update_probe.h"
#include "update_progress.h"
#include "update_run_end.h"
#include "update_run_state.h"
#include "update_shared.h"
#include "update_types.h"
#include "update_watch.h"
#include "update_worker.h"

const APPLET_S g_astApplets[3] = {
    {"update", UPDATE_Main},
    {"flashcp", FLASHCP_Main},
    {"flash_eraseall", ERASEALL_Main},
};

int APPLET_IsName(const char *pszWord)
{
    if (pszWord == nullptr) {
        return 0;
    }
    return pszWord[0] != '-' ? 1 : 0;
}

int (*APPLET_Find(const char *pszName))(int, char **)
{
    if (pszName == nullptr) {
        return nullptr;
    }
    for (const APPLET_S &stApplet : g_astApplets) {
        if (std::strcmp(stApplet.pszName, pszName) == 0) {
            return stApplet.pfnMain;
        }
    }
    return nullptr;
}

// Shell command of the single-image road's failure: reboot whatever the options say.
#define UPDATE_DEBUG_REBOOT_CMD "sleep 3;/tmp/reboot;sleep 1;reboot;sleep 2;echo r > /proc/rmc/test"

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
        (void)UPDATE_EndSteps();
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

int FUNC_CountPid(const char *pszName)
{
    if (pszName == nullptr) {
        return -1;
    }
    // pidof matches a program's base name: a run started by path is counted
    // under the name that the others show too.
    const char *pszSlash = std::strrchr(pszName, '/');
    const char *pszBase = pszSlash != nullptr ? pszSlash + 1 : pszName;
    char szWord[256];
    char szCmd[256];
    if (FUNC_QuoteWord(pszBase, szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd), "pidof %s > " UPDATE_PS_RESULT, szWord) != 0) {
        return -1;
    }
    // The shell's redirection writes through a link: the name is freed first.
    if (FUNC_FreeName(UPDATE_PS_RESULT) != 0) {
        return -1;
    }
    (void)FUNC_System(szCmd);

    char szLine[500];
    {
        StdioPipe pstPipe(popen("cat " UPDATE_PS_RESULT, "r"));
        if (!pstPipe) {
            UPDATE_LOG("FUNC_CountPid(),open pipeline err");
            return -1;
        }
        if (std::fgets(szLine, sizeof(szLine), pstPipe.get()) == nullptr) {
            UPDATE_LOG("fgets psResult file failed");
            return -1;
        }
    }

    // pidof separates the process numbers by single blanks.
    szLine[std::strcspn(szLine, "\n")] = '\0';
    int iCount = (szLine[0] != '\0') ? 1 : 0;
    for (const char *p = szLine; *p != '\0'; ++p) {
        if (*p == ' ') {
            ++iCount;
        }
    }
    UPDATE_LOG("Runing %s count is: %d\n", pszBase, iCount);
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
