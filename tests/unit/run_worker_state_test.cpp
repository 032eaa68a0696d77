// The run end's wait for the detached worker.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "update_run_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point tStart)
{
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

TEST(RunWorkerState, WaitEndsWhenTheWorkerEnds)
{
    UPDATE_SetWorkerState(UPDATE_WORKER_RUNNING);
    std::thread stWorker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        UPDATE_SetWorkerState(UPDATE_WORKER_ENDED);
    });
    const Clock::time_point tStart = Clock::now();
    EXPECT_EQ(UPDATE_WaitWorkerEnd(10), 0);
    EXPECT_LT(SecondsSince(tStart), 5.0);
    stWorker.join();
    EXPECT_EQ(UPDATE_GetWorkerState(), UPDATE_WORKER_ENDED);
    // An ended worker is seen at once.
    EXPECT_EQ(UPDATE_WaitWorkerEnd(0), 0);
}

TEST(RunWorkerState, NotStartedOrRunningTimesOut)
{
    // Not yet started counts as not ended: the run end never frees the
    // record under a worker that has not reached its first step.
    for (int iState : {UPDATE_WORKER_IDLE, UPDATE_WORKER_RUNNING}) {
        UPDATE_SetWorkerState(iState);
        const Clock::time_point tStart = Clock::now();
        EXPECT_EQ(UPDATE_WaitWorkerEnd(1), -1) << iState;
        const double dWaited = SecondsSince(tStart);
        EXPECT_GE(dWaited, 0.9) << iState;
        EXPECT_LT(dWaited, 5.0) << iState;
    }
    UPDATE_SetWorkerState(UPDATE_WORKER_IDLE);
}

} // namespace
