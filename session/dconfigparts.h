// The pieces the Configure Mail dialogs (dconfig.cpp: dconfig1-4,
// dconfigauto.cpp: dconfig5-6) are built from and run their buttons with.
#pragma once

#include "sconfigmail.h"

#include <X11/Intrinsic.h>

#include <functional>

// Sets the label string of a label, button or toggle.
void Wcp_SetLabel(Widget w, const char* text);

// A modeless form dialog on the parent with a title; not resizable, and the
// window manager's Close does nothing.
Widget Wcp_Dialog(Widget parent, const char* name, const char* title);

// Adds to args[n] the arguments that attach the top of a child of a form
// `offset` pixels below `above` (the form's top when NULL); the new count.
Cardinal Wcp_ArgsBelow(Arg* args, Cardinal n, Widget above, int offset);

// A push button between two percentage positions of the form, below `above`
// (the form's top when NULL).
Widget Wcp_Button(Widget form, const char* name, const char* text, int left, int right, Widget above,
                  XtCallbackProc activate);

// The bottom row of a dialog, below `above`: OK (default), Cancel (cancel
// button) and Help at 10-30, 40-60 and 70-90 percent, named
// "coOKButtonGgt", "coCancelButtonGgt" and "coHelpButtonGgt" followed by
// `suffix`.
void Wcp_ButtonRow(Widget form, Widget above, const char* suffix, Widget* ok, Widget* cancel, Widget* help,
                   XtCallbackProc okProc, XtCallbackProc cancelProc, XtCallbackProc helpProc);

// A frame across the dialog below `above` (the dialog's top when NULL), 10
// pixels from its edges, with a form inside; neither is managed yet.
Widget Wcp_Frame(Widget dialog, const char* name, const char* formName, Widget above, Widget* form);

// Around the command of a button: its boxes stand over the dialog.
class WcpCommandScope {
public:
    explicit WcpCommandScope(Widget dialog);
    ~WcpCommandScope();
    WcpCommandScope(const WcpCommandScope&) = delete;
    WcpCommandScope& operator=(const WcpCommandScope&) = delete;

private:
    Widget previous_;
};

// Runs the call as a command of the dialog (WcpCommandScope) under the busy
// cursor.
void Wcp_Busy(Widget dialog, const std::function<void()>& call);

// Cancel of a sub-dialog: the logic forgets it, the instance goes.
void Wcp_Cancel(Widget dialog, ConfigOption option);

// Pops the new instance up and keeps it in *shown until it is destroyed.
void Wcp_Show(Widget dialog, Widget* shown);
