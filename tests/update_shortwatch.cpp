// The program with a watch time-out of UPDATE_SHORT_WATCH polls instead of
// 600 and a step bound of UPDATE_SHORT_STEP_BOUND seconds (with a margin of
// UPDATE_SHORT_STEP_MARGIN), for the rig's time-out scenarios; otherwise
// the program itself.
#include <curl/curl.h>

#include "update_driver.h"
#include "update_run_state.h"
#include "update_watch.h"

int main(int argc, char **argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    g_ulWatchStallMax = UPDATE_SHORT_WATCH;
    g_ulStepBound = UPDATE_SHORT_STEP_BOUND;
    g_ulStepMargin = UPDATE_SHORT_STEP_MARGIN;
    return UPDATE_Main(argc, argv);
}
