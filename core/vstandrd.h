// The modal question box "dstandrd".
#pragma once

#include <X11/Intrinsic.h>

// Asks the message with up to three buttons and returns the 1-based number
// of the button pressed. The OK button always shows; a NULL or empty Cancel
// or Help label hides that button. Escape answers with the last button shown
// (Help when it shows, else Cancel).
int W_Standard(const char* message, const char* okLabel, const char* cancelLabel,
               const char* helpLabel);
// The same box with the answer that Escape (and a box destroyed before an
// answer) gives chosen by the caller: escapeAnswer is the number of a button
// shown (1 to 3), so that a question whose last button does harm can answer
// Escape with a harmless one. A number whose button does not show gives the
// answer of W_Standard. The window manager's Close never answers.
int W_StandardEscape(const char* message, const char* okLabel, const char* cancelLabel,
                     const char* helpLabel, int escapeAnswer);
// The buttons' callbacks; their client data is the call's ModalLoop.
void dstandrd_okCallback(Widget w, XtPointer clientData, XtPointer callData);
void dstandrd_cancelCallback(Widget w, XtPointer clientData, XtPointer callData);
void dstandrd_helpCallback(Widget w, XtPointer clientData, XtPointer callData);

// The box built last (alive until the next box is built), NULL before the
// first.
Widget W_GetStandardBox();
