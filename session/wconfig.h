// The user and server dialog: the interface definition "wconfig".
#pragma once

#include <X11/Intrinsic.h>

struct ModalLoop;

// The most characters of a user or a server name.
constexpr int WCO_NAME_MAXCHARS = 100;

// Destroys the dialog of an earlier call, builds a new one on UxTopLevel
// (full application modal) with the two names in its fields, and runs it
// until OK (both fields go to Sco_UserOK) or Cancel (nothing is stored).
// The window manager's Close does nothing. Returns 1 for OK, 2 for Cancel, 0
// when the dialog was destroyed before it was answered. The dialog stays
// alive, popped down, until the next call.
int Wco_ShowConfigDialog(const char* userName, const char* serverName);
// The buttons; their client data is the call's ModalLoop.
void lWco_OK(Widget w, XtPointer clientData, XtPointer callData);
void lWco_Cancel(Widget w, XtPointer clientData, XtPointer callData);

// Builds one instance on the parent; its buttons end the given loop.
Widget create_wconfig(Widget parent, ModalLoop* loop);

// The dialog built last, NULL before the first.
Widget Wco_GetConfigDialog();
