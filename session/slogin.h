// The login logic: the login window's commands.
#pragma once

// Builds and shows the login window, titled with the configured user and
// server names (set 1 no. 801); runs the Config command at once while no user
// name has been configured.
void Slo_ShowLoginWindow();
// One login attempt with the clear password (NULL: nothing typed). On
// success the login window closes; on failure the error is shown, the
// connection (when one was made) is closed and the login window stays up.
// The password is neither copied nor traced here.
void Slo_LoginCmd(const char* password);
// Closes the login window and ends the program (status 0); never returns.
void Slo_CancelCmd();
// Closes the login window and keeps its geometry in LoginPos.
void Slo_HideLoginWindow();
// The Config command: the user and server dialog, then a new login window
// with the names now configured; message 1805 instead while the access file
// has locked the names.
void Slo_ConfigCmd();
