// The worker's state and the steps that the run end waits for.
#pragma once

#include <cstdint>

// The worker's state: idle until it starts, running, ended once it returns
// (on every way out). It is detached; the run end waits for it through this.
#define UPDATE_WORKER_IDLE 0
#define UPDATE_WORKER_RUNNING 1
#define UPDATE_WORKER_ENDED 2
int UPDATE_GetWorkerState(void);
void UPDATE_SetWorkerState(int iState);
// 0 once the worker has ended, -1 when it has not within the given seconds.
int UPDATE_WaitWorkerEnd(uint32_t ulSeconds);
// Steps that the run end must not cut short: a write command with its
// retries, the boot environment's rewrite, the wait for a handed-over
// updater. While one runs, the watch loop counts no stalled poll.
// UPDATE_BeginStep gives 0 and marks the step running, or -1 once the run
// end has decided (the step must not start); UPDATE_EndStep ends it.
int UPDATE_BeginStep(void);
void UPDATE_EndStep(void);
// 1 while a step runs, else 0.
int UPDATE_StepRunning(void);
// The run end has decided: no step starts from now on; returns once the
// running one, if any, has ended.
void UPDATE_EndSteps(void);
// 1 once UPDATE_EndSteps was called, else 0.
int UPDATE_RunEnded(void);
// Runs a step for its scope; iRet is UPDATE_BeginStep's result.
struct UPDATE_STEP_GUARD_S {
    int iRet;
    UPDATE_STEP_GUARD_S() : iRet(UPDATE_BeginStep()) {}
    ~UPDATE_STEP_GUARD_S()
    {
        if (iRet == 0) {
            UPDATE_EndStep();
        }
    }
    UPDATE_STEP_GUARD_S(const UPDATE_STEP_GUARD_S &) = delete;
    UPDATE_STEP_GUARD_S &operator=(const UPDATE_STEP_GUARD_S &) = delete;
};
