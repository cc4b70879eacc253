// The About box: the interface definition "dabout".
#pragma once

#include <X11/Intrinsic.h>

struct ModalLoop;

// Destroys the box of an earlier call (unless its loop still runs), builds a
// new one with the title and message, runs it until OK and pops it down.
// Returns the box, which stays alive until the next call; NULL when it was
// destroyed before OK.
Widget W_About(const char* message, const char* title);
// OK of the box: ends the loop of the call that built it.
void dabout_okCallback(Widget w, XtPointer clientData, XtPointer callData);

// Builds one instance on the parent; OK ends the given loop.
Widget create_dabout(Widget parent, ModalLoop* loop);

// The box built last, NULL before the first.
Widget W_GetAboutBox();
