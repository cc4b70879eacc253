// The start-up sequence, between the opening of the display and the event
// loop.
#pragma once

// Opens the trace, gives the core modules the session's error display, reads
// the configuration, admits the Unix user through the access file and shows
// the login window. Returns when the login window is up; exits with status 1
// when the access file refuses the user.
void Sst_Startup();
