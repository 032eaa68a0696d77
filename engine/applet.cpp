// The applet table of the multi-call program.
#include "applet.h"
