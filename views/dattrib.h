// The Attributes dialog's view: the interface definition "dattrib". Built
// anew for every call on GlobalCurrentWindow, fully application modal; it
// never calls the server: OK hands the title field to sattrib.
#pragma once

#include <X11/Intrinsic.h>

constexpr int WAS_HELP_ATTRIBUTES = 5200;

// Shows the six texts (the title editable) and runs the dialog until OK or
// Cancel. The texts are copied: they may change while the dialog runs.
void Was_ShowAttributes(const char* title, const char* type, const char* creator,
                        const char* created, const char* attached, const char* size);

// The buttons' callbacks; their client data is the call's ModalLoop.
void asOKButtonGgt1_activateCallback(Widget w, XtPointer clientData, XtPointer callData);
void asCancelButtonGgt1_activateCallback(Widget w, XtPointer clientData, XtPointer callData);
void asHelpButtonGgt_activateCallback(Widget w, XtPointer clientData, XtPointer callData);

// One instance on GlobalCurrentWindow (UxTopLevel when none); the form
// dialog.
Widget create_dattrib();
// The dialog built last (alive until the next one is built), NULL before
// the first.
Widget Was_GetAttributesDialog();
