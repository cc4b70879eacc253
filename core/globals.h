// Process-wide state of the window layer that logic modules read too.
#pragma once

// 0 idle, 1 a user command runs, 2 a message window is being read.
extern int GlobalInCallbackLoop;
// Frame offsets of the window manager, added when window positions are kept.
extern int GlobalOffX;
extern int GlobalOffY;
