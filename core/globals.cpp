// Process-wide state of the window layer (globals.h).
#include "globals.h"

int GlobalInCallbackLoop = 0;
int GlobalOffX = 0;
int GlobalOffY = 0;
