// The program's entry point (wstartup.cpp, built into the program only, not
// into the session library): the process-wide values that main creates.
// Everything else reaches the display through UxTopLevel (uxruntime.h).
#pragma once

#include <X11/Intrinsic.h>

// The X Toolkit application context.
extern XtAppContext mg_app_context;
// The program's name: the last component of the path it was started by.
extern char* mg_prog_name;
// The display connection and its default screen.
extern Display* UxDisplay;
extern int UxScreen;

// The X error handler: traces the error's text (message tracing) and
// returns, so that a protocol error does not end the program.
int x_error(Display* display, XErrorEvent* event);
// The toolkit's warning handler: traces the message and returns. Toolkit
// errors are traced the same way, then end the program (status 1): the
// toolkit does not allow its error handler to return.
void xt_error(String message);
