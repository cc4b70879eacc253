// What the three address dialogs (dextadr1, dextadr2, dextadr3) share: the
// common layout (frame, heading, error frame, the OK, Cancel and Help row),
// the field rows, and how a dialog runs, marks its fields and hands their
// texts on. Not for other modules.
#pragma once

#include "vglobals.h"

#include <X11/Intrinsic.h>

// One dialog's state.
struct WexDialogState {
    int kind;            // 1 full, 2 X.400, 3 foreign
    int helpTopic;
    int result;          // 0 running (and before the first showing), 1 OK, 2 Cancel, -1 closed
    int errorShown;      // the error frame stands in place of the heading
    ModalLoop* loop;     // the running loop, NULL when none
    Widget dialog;       // the form dialog
    Widget heading;
    Widget errorFrame;
    Widget errorLabel;
    Widget* fields;      // fields[k] is dialog field k + 1
    int fieldCount;
};

// The form dialog on GlobalCurrentWindow with the title; the window
// manager's Close does nothing.
Widget lWex_CreateDialog(const char* name, const char* title);
// frame3 with form7, the heading, the error frame and its label.
void lWex_BuildFrame(Widget dialog, const char* headingText, Widget* frame3, Widget* form7, Widget* heading,
                     Widget* errorFrame, Widget* errorLabel);
// The empty spacer at the bottom of form7, below the widget above.
Widget lWex_Spacer(Widget form7, Widget above);
// A label in form7, placed by the caller.
Widget lWex_Label(Widget form7, const char* name, const char* text);
// A one-line text field.
Widget lWex_TextField(Widget form7, const char* name, int maxLength, int columns);
// A field's mark is a border of WEX_MARKWIDTH pixels that every field has
// from its creation: in the colour of the form behind it while the field is
// valid, in the field's foreground colour while it is in error, so that
// marking a field never moves the rows below it.
constexpr Dimension WEX_MARKWIDTH = 2;
void lWex_Mark(Widget field, int inError);
// Places w: its left at left pixels (or after the widget after), its top
// below the widget above (the form's top when NULL).
void lWex_Place(Widget w, Widget after, int left, Widget above, int topOffset);
// A button of the bottom row, below frame3, between the two positions.
Widget lWex_BottomButton(Widget dialog, Widget frame3, const char* name, const char* label, int left, int right,
                         XtCallbackProc activate);
// The focus, losing-focus callbacks of a field, with its dialog field number.
void lWex_HookField(Widget field, int dialogField, XtCallbackProc enter, XtCallbackProc change);
// Border 0 and empty text for every field.
void lWex_ClearFields(const WexDialogState* state);

// Runs the dialog: popup, heading shown, focus on the first field, its own
// loop until OK or Cancel, popdown. 1 OK, 2 Cancel.
int lWex_Run(WexDialogState* state);
// A field got the focus: its error in place of the heading, or the heading.
void lWex_FieldEnter(WexDialogState* state, int dialogField);
// A field lost the focus: its text to the address logic.
void lWex_FieldChange(const WexDialogState* state, int dialogField);
// OK: every field is passed on in order, then the loop ends with 1.
void lWex_OK(WexDialogState* state);
void lWex_Cancel(WexDialogState* state);
void lWex_Help(const WexDialogState* state);
// Shows text in the field, with a 2-pixel border when in error.
int lWex_SetField(const WexDialogState* state, int dialogField, const char* text, int inError);
// The state of each dialog, and of a kind (NULL for another number).
WexDialogState* lWex_FullState();
WexDialogState* lWex_X400State();
WexDialogState* lWex_ForeignState();
WexDialogState* lWex_State(int kind);
