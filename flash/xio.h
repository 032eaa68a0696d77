// I/O wrappers of the applets: on failure they report and end the process
// with status 1.
#pragma once
