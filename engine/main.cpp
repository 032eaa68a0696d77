// Entry of the multi-call program.
#include <curl/curl.h>

#include "update_driver.h"

int main(int argc, char **argv)
{
    // Once per process, before any thread exists.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return UPDATE_Main(argc, argv);
}
