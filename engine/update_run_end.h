// Run end and reboot.
#pragma once

#include "update_types.h"

// Output of the instance count, removed with the package.
#define UPDATE_PS_RESULT "/tmp/psResult"
// Seconds the run end waits for the worker to return: after a success it
// still records the update and removes the package; after a failure it
// returns right after storing the code.
#define UPDATE_WORKER_WAIT_DONE 120
#define UPDATE_WORKER_WAIT_FAILED 5
// Steps of the run end after the watch result (or a successful single-image
// write, result 0): failure message, NOR unlock, success report, reboot
// decision and reboot. Returns the run's result.
int UPDATE_EndRun(UPDATE_PARAM_S *pstParam, int iResult);
void UPDATE_Reboot(void);
void UPDATE_RemoveTmpFiles(void);
void UPDATE_RemovePackage(void);
