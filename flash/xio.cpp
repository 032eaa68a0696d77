// I/O wrappers of the applets.
#include "xio.h"
