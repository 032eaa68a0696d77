// The worker's state and the steps that the run end waits for.
#include "update_run_state.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

#include <pthread.h>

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
