// The object layer: the objects the client holds open at the server, from
// the root built at login to the items opened in windows.
#pragma once

// Builds the root object for the root list reference that the logon gave,
// with its four children, shows the control panel and opens the Pending
// list. 0 on success; 1 on failure, with the reason in the low-level slot of
// tGlobalError.
//
// For now the control panel and the objects behind it do not exist: the
// function reports 1299 ("The control panel is not available in this
// version of the Amberlin Client.") and returns 1, so that a login ends in
// the login's own failure path (message 1802, disconnect).
int Ucc_OpenFirstObject(int rootRef);
