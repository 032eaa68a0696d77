// The worker's state and the steps that the run end waits for.
#include "update_run_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include <pthread.h>

#include "shell_cmd.h"
#include "update_log.h"

// The worker's state for the run end: it is detached, so the run end learns
// of its return only through this. Statically initialised (nothing to tear
// down at exit while a worker may still run).
static pthread_mutex_t s_stWorkerMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t s_stWorkerCond = PTHREAD_COND_INITIALIZER;
static int s_iWorkerState = UPDATE_WORKER_IDLE;

int UPDATE_GetWorkerState(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    int iState = s_iWorkerState;
    pthread_mutex_unlock(&s_stWorkerMutex);
    return iState;
}

void UPDATE_SetWorkerState(int iState)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    s_iWorkerState = iState;
    pthread_cond_broadcast(&s_stWorkerCond);
    pthread_mutex_unlock(&s_stWorkerMutex);
}

int UPDATE_WaitWorkerEnd(uint32_t ulSeconds)
{
    // Monotonic: a clock set during the update does not shorten the wait.
    struct timespec stEnd;
    clock_gettime(CLOCK_MONOTONIC, &stEnd);
    stEnd.tv_sec += (time_t)ulSeconds;
    pthread_mutex_lock(&s_stWorkerMutex);
    int iWait = 0;
    while (s_iWorkerState != UPDATE_WORKER_ENDED && iWait != ETIMEDOUT) {
        iWait = pthread_cond_clockwait(&s_stWorkerCond, &s_stWorkerMutex, CLOCK_MONOTONIC, &stEnd);
    }
    const int iRet = s_iWorkerState == UPDATE_WORKER_ENDED ? 0 : -1;
    pthread_mutex_unlock(&s_stWorkerMutex);
    return iRet;
}

uint32_t g_ulStepBound = UPDATE_STEP_BOUND;
uint32_t g_ulStepMargin = UPDATE_STEP_MARGIN;

// Steps that the run end waits for, and its decision; under the worker's
// mutex, so that a step either starts before the decision or not at all.
// The latest deadline of the steps that ran bounds the run end's wait.
static int s_iStepsRunning = 0;
static int s_iRunEnded = 0;
static int64_t s_llStepDeadlineMs = 0;
// Steps open in the calling thread: the outermost sets its bound.
static thread_local int t_iStepDepth = 0;

int UPDATE_BeginStep(uint32_t ulSeconds)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    const int iRet = s_iRunEnded != 0 ? -1 : 0;
    if (iRet == 0) {
        ++s_iStepsRunning;
        if (t_iStepDepth++ == 0) {
            const int64_t llDeadlineMs = FUNC_NowMs() + (int64_t)ulSeconds * 1000;
            s_llStepDeadlineMs = std::max(s_llStepDeadlineMs, llDeadlineMs);
            FUNC_SetCmdBound(llDeadlineMs, ulSeconds);
        }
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
    if (t_iStepDepth > 0 && --t_iStepDepth == 0) {
        FUNC_SetCmdBound(0, 0);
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

int UPDATE_EndSteps(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    s_iRunEnded = 1;
    const int64_t llGiveUpMs = s_llStepDeadlineMs + (int64_t)g_ulStepMargin * 1000;
    struct timespec stEnd;
    stEnd.tv_sec = (time_t)(llGiveUpMs / 1000);
    stEnd.tv_nsec = (long)(llGiveUpMs % 1000) * 1000000;
    int iWait = 0;
    while (s_iStepsRunning > 0 && iWait != ETIMEDOUT) {
        iWait = pthread_cond_clockwait(&s_stWorkerCond, &s_stWorkerMutex, CLOCK_MONOTONIC, &stEnd);
    }
    const int iRet = s_iStepsRunning > 0 ? -1 : 0;
    pthread_mutex_unlock(&s_stWorkerMutex);
    if (iRet != 0) {
        UPDATE_LOG_OUT("a step still runs %u seconds after its bound: the run ends without it\n",
                       (unsigned)g_ulStepMargin);
    }
    return iRet;
}

int UPDATE_RunEnded(void)
{
    pthread_mutex_lock(&s_stWorkerMutex);
    const int iRet = s_iRunEnded;
    pthread_mutex_unlock(&s_stWorkerMutex);
    return iRet;
}
