// The Configure Mail dialogs: the interface definitions "dconfig1" (the
// Configure Mail menu dialog), "dconfig2" (password), "dconfig4"
// (preferences) and "dconfig3" (printer). Every dialog is modeless, built
// anew on UxTopLevel each time it opens and destroyed when it closes; the
// window manager's Close does nothing on any of them.
#pragma once

#include <X11/Intrinsic.h>

// 1 while the Configure Mail dialog exists.
extern int gIsUp;

// Shows the Configure Mail dialog; nothing when it is up already.
void Wco_ShowConfigMain();
// Build, fill and show a new instance of a sub-dialog.
void Wco_ShowConfigPasswd();
void Wco_ShowConfigPrefs(int addSelf, const char* listSize, const char* days,
                         const char* lineLength);
void Wco_ShowConfigPrinter(const char* printCommand);

// The modify-verify callback of the three password fields; the client data
// is the address of the field's clear-text buffer (char*, NULL while empty).
// The field shows one "*" per character typed (Sco_PasswdEdit decides).
void CheckPasswd(Widget w, XtPointer clientData, XtPointer callData);

// The dialogs shown now (their top widget, the form), NULL when none. The
// newest instance when there are several.
Widget Wco_GetConfigMain();
Widget Wco_GetConfigPasswd();
Widget Wco_GetConfigPrefs();
Widget Wco_GetConfigPrinter();

// The clear text typed so far into a password field (1 old, 2 new, 3 new
// again), NULL when nothing.
const char* Wco_TypedPasswd(int field);

// The builders of one instance each.
Widget create_dconfig1(Widget parent);
Widget create_dconfig2(Widget parent);
Widget create_dconfig4(Widget parent);
Widget create_dconfig3(Widget parent);
