// The modal error box in which the error record is shown.
#pragma once

#include <X11/Intrinsic.h>

// Shows the message under the title in a box with an OK button only (full
// application modal when modal is set) and returns when OK has been pressed.
void Wer_ShowErrorBox(const char* message, const char* title, int modal);
// OK of the box: calls the user-OK hook, then ends the box's loop.
void lWer_UserOK(Widget w, XtPointer clientData, XtPointer callData);
// Close from the window manager: nothing, the box stays.
void lWer_CloseCallback(Widget w, XtPointer clientData, XtPointer callData);

// What OK calls before the box's loop ends (the error display's Ser_UserOK;
// none by default). Returns the previous hook.
typedef void (*WerUserOKHook)();
WerUserOKHook Wer_SetUserOKHook(WerUserOKHook hook);

// The message box "werror" built last (alive until the next box is built),
// NULL before the first.
Widget Wer_GetErrorBox();
