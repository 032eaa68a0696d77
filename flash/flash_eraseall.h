// The flash_eraseall applet.
#pragma once

int ERASEALL_Main(int argc, char **argv);
