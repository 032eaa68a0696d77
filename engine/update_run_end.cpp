// Run end and reboot.
#include "update_run_end.h"

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "mtd_housekeeping.h"
#include "shell_cmd.h"
#include "update_comm.h"
#include "update_log.h"
#include "update_package.h"
#include "update_progress.h"
#include "update_types.h"

int UPDATE_EndRun(UPDATE_PARAM_S *pstParam, int iResult)
{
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
    UPDATE_UnlockNorFlash();
    if (iResult == 0) {
        UPDATE_ReportSuccess(pstParam);
    }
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

void UPDATE_RemoveTmpFiles(void)
{
    UPDATE_RemovePackage();
    (void)FUNC_System("rm -rf " UPDATE_RATE_FILE);
}
