// The control panel's logic. This version has no control panel yet: only
// the end of the session, which the login window's Cancel uses too.
#pragma once

// Ends the program: closes the session at the server (also when none was
// opened), writes the save file when both the user and the server name are
// set (message 2854 when that fails), releases the file-type table, closes
// the trace and exits with status 0.
[[noreturn]] void Scw_EndSession();
