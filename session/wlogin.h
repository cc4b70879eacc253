// The login window: the interface definition "wlogin".
#pragma once

#include <X11/Intrinsic.h>

#include <cstddef>

// The window manager's frame offsets as measured on the login window (the
// message _MOTIF_WM_OFFSET); 0 until the window manager has sent them.
extern int gLoginXOff;
extern int gLoginYOff;

// The most characters a password has.
constexpr int WLO_PASSWD_MAXCHARS = 8;

// Builds a new login window, moves it to x and y when width and height are
// both non-zero (its size is its own), sets its title, installs the password
// masking, pops it up and forgets any password typed before. Returns the
// window's shell.
Widget Wlo_ShowLoginWindow(int x, int y, int width, int height, const char* title);
// Gives back the window's position (the shell's plus gLoginXOff and
// gLoginYOff) and size, forgets the password, destroys the window and
// synchronises the display. Nothing (the values left as they are) when no
// login window is up.
void Wlo_CloseLoginWindow(int* x, int* y, int* width, int* height);

// The buttons. Login: Slo_LoginCmd with the password under the watch
// cursor, then the password is wiped and the field emptied, whatever the
// outcome. Cancel (and the window manager's Close): Slo_CancelCmd.
void Wlo_LoginCommand(Widget w, XtPointer clientData, XtPointer callData);
void Wlo_CancelCommand(Widget w, XtPointer clientData, XtPointer callData);
void lWlo_ConfigCommand(Widget w, XtPointer clientData, XtPointer callData);
void lWlo_HelpCommand(Widget w, XtPointer clientData, XtPointer callData);

// The password field's modify-verify callback. The field shows one "*" per
// character while the clear text is kept here: a single character typed at
// the end is appended (up to WLO_PASSWD_MAXCHARS), any other insertion (in
// the middle, a paste of several characters) is refused, and a deletion
// reaches to the end of the field and cuts the password where it starts.
void lWlo_CheckPasswd(Widget w, XtPointer clientData, XtPointer callData);
// The message _MOTIF_WM_OFFSET: the negated frame offsets.
void lWlo_GetWMOffsets(Widget w, XtPointer clientData, XtPointer callData);

// The clear password typed so far into the login window; NULL when nothing
// has been typed.
const char* Wlo_TypedPassword();
// The one buffer that holds the clear password (size bytes). It is wiped
// whenever the password is forgotten: after every login attempt, when the
// field is emptied and when the window closes.
const char* Wlo_PasswordStorage(std::size_t* size);

// The login window shown now, NULL when there is none.
Widget Wlo_GetLoginWindow();

// Builds one instance on the parent, realised but not mapped.
Widget create_wlogin(Widget parent);
