// Watch loop and the worker thread.
#pragma once

#include <cstdint>

// Polls without a new maximum after which the watch loop gives up:
// UPDATE_WATCH_STALL_MAX; only a test build of the program sets another
// value before UPDATE_Main.
#define UPDATE_WATCH_STALL_MAX 600
extern uint32_t g_ulWatchStallMax;
// Starts the entry in a detached thread: 0, or -1.
int UPDATE_StartThread(void *(*pfnEntry)(void *), void *pvArg);
int UPDATE_WatchProgress(void);
