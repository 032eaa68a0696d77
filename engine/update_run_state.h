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
// Seconds a step may take: UPDATE_STEP_BOUND, a build setting long enough
// for the largest partition written with all its tries on slow flash.
// Seconds beyond that for what ends a step killed at its bound: a
// handed-over updater (which bounds its own steps) is given its bound plus
// this margin, and the run end waits for a running step until its deadline
// plus this margin. Only a test build of the program sets other values
// before UPDATE_Main.
#ifndef UPDATE_STEP_BOUND
#define UPDATE_STEP_BOUND 3600
#endif
#define UPDATE_STEP_MARGIN 60
extern uint32_t g_ulStepBound;
extern uint32_t g_ulStepMargin;
// Steps that the run end must not cut short: a write command with its
// retries, the boot environment's rewrite, the tools that load the
// language configuration and the customization, the wait for a handed-over
// updater. While one runs, the watch loop counts no stalled poll; each is
// bounded: the commands that the thread runs in it are killed at its
// deadline (FUNC_SetCmdBound).
// UPDATE_BeginStep gives 0 and marks the step running with a bound of the
// given seconds (an inner step keeps the outer one's), or -1 once the run
// end has decided (the step must not start); UPDATE_EndStep ends it.
int UPDATE_BeginStep(uint32_t ulSeconds);
void UPDATE_EndStep(void);
// 1 while a step runs, else 0.
int UPDATE_StepRunning(void);
// The run end has decided: no step starts from now on; returns 0 once the
// running one, if any, has ended, or -1 (and a message) when it still runs
// at its deadline plus g_ulStepMargin.
int UPDATE_EndSteps(void);
// 1 once UPDATE_EndSteps was called, else 0.
int UPDATE_RunEnded(void);
// Runs a step for its scope; iRet is UPDATE_BeginStep's result.
struct UPDATE_STEP_GUARD_S {
    int iRet;
    explicit UPDATE_STEP_GUARD_S(uint32_t ulSeconds = g_ulStepBound)
        : iRet(UPDATE_BeginStep(ulSeconds))
    {
    }
    ~UPDATE_STEP_GUARD_S()
    {
        if (iRet == 0) {
            UPDATE_EndStep();
        }
    }
    UPDATE_STEP_GUARD_S(const UPDATE_STEP_GUARD_S &) = delete;
    UPDATE_STEP_GUARD_S &operator=(const UPDATE_STEP_GUARD_S &) = delete;
};
