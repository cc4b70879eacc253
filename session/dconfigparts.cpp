// The pieces shared by the Configure Mail dialogs.
#include "dconfigparts.h"

#include "globals.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <initializer_list>
#include <string>

// The compound string is needed only for the set call, so it is freed right after it.
void Wcp_SetLabel(Widget w, const char* text)
{
    XmString label = XmStringCreateLtoR(text, XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, label, nullptr);
    XmStringFree(label);
}

Widget Wcp_Dialog(Widget parent, const char* name, const char* title)
{
    Arg args[8];
    Cardinal n = 0;
    XmString text = XmStringCreateLtoR(title, XmFONTLIST_DEFAULT_TAG);
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_MODELESS); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    // With autoUnmanage off, a button press does not hide the dialog; its callback decides whether
    // the instance goes, so a failed OK can leave it open.
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNdialogTitle, text); n++;
    XtSetArg(args[n], XmNhorizontalSpacing, 5); n++;
    XtSetArg(args[n], XmNverticalSpacing, 5); n++;
    Widget dialog = XmCreateFormDialog(parent, name, args, n);
    XmStringFree(text);
    // Installed on the dialog shell, the form's parent, because the window manager's Close acts on
    // the shell.
    MGInstallMwmCloseCallback(XtParent(dialog));
    return dialog;
}

// Appends two or three arguments, so callers size args for n + 3; Wcp_Button uses 4 + 3 = 7 of 12.
Cardinal Wcp_ArgsBelow(Arg* args, Cardinal n, Widget above, int offset)
{
    if (above != nullptr) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
        XtSetArg(args[n], XmNtopWidget, above); n++;
    } else {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    }
    XtSetArg(args[n], XmNtopOffset, offset); n++;
    return n;
}

Widget Wcp_Button(Widget form, const char* name, const char* text, int left, int right, Widget above,
                  XtCallbackProc activate)
{
    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNleftPosition, left); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, right); n++;
    n = Wcp_ArgsBelow(args, n, above, 10);
    Widget button = XmCreatePushButtonGadget(form, name, args, n);
    Wcp_SetLabel(button, text);
    // With a NULL activate the button gets no command.
    if (activate != nullptr) XtAddCallback(button, XmNactivateCallback, activate, nullptr);
    XtManageChild(button);
    return button;
}

void Wcp_ButtonRow(Widget form, Widget above, const char* suffix, Widget* ok, Widget* cancel, Widget* help,
                   XtCallbackProc okProc, XtCallbackProc cancelProc, XtCallbackProc helpProc)
{
    *ok = Wcp_Button(form, (std::string("coOKButtonGgt") + suffix).c_str(), "OK", 10, 30, above, okProc);
    *cancel = Wcp_Button(form, (std::string("coCancelButtonGgt") + suffix).c_str(), "Cancel", 40, 60, above,
                         cancelProc);
    *help = Wcp_Button(form, (std::string("coHelpButtonGgt") + suffix).c_str(), "Help", 70, 90, above, helpProc);
    // Each button is also attached to the form's bottom, 10 pixels up, so the row holds the
    // dialog's lower edge.
    for (Widget b : {*ok, *cancel, *help}) {
        XtVaSetValues(b, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    }
    XtVaSetValues(*ok, XmNshowAsDefault, 1, nullptr);
    // Motif's bulletin board activates the default button on Return and the cancel button on
    // Escape.
    XtVaSetValues(form, XmNdefaultButton, *ok, XmNcancelButton, *cancel, nullptr);
}

Widget Wcp_Frame(Widget dialog, const char* name, const char* formName, Widget above, Widget* form)
{
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 10); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 10); n++;
    n = Wcp_ArgsBelow(args, n, above, 10);
    // Frame and inner form are left unmanaged so the caller can fill the form before managing
    // both.
    Widget frame = XmCreateFrame(dialog, name, nullptr, 0);
    XtSetValues(frame, args, n);
    *form = XmCreateForm(frame, formName, nullptr, 0);
    return frame;
}

// Saves the old GlobalCurrentWindow for the destructor to restore, so nested scopes unwind in
// order; copying is deleted so that the restore happens once.
WcpCommandScope::WcpCommandScope(Widget dialog) : previous_(GlobalCurrentWindow)
{
    GlobalCurrentWindow = XtParent(dialog);
}

WcpCommandScope::~WcpCommandScope() { GlobalCurrentWindow = previous_; }

void Wcp_Busy(Widget dialog, const std::function<void()>& call)
{
    // Declared first, the scope is undone only after Wgl_WaitOff.
    WcpCommandScope scope(dialog);
    Wgl_WaitOn(dialog);
    call();
    Wgl_WaitOff(dialog);
}

void Wcp_Cancel(Widget dialog, ConfigOption option)
{
    // The logic is told of the cancel before the widgets are destroyed.
    Sco_UserCancel(option);
    UxDestroyInterface(dialog);
}

namespace {

// Runs on destruction and clears the slot Wcp_Show filled, so the dialog getters return NULL
// afterwards.
void lWcp_ForgetShown(Widget, XtPointer clientData, XtPointer)
{
    *static_cast<Widget*>(clientData) = nullptr;
}

}  // namespace

// shown must stay valid for as long as the dialog lives, since the destroy callback writes through
// it.
void Wcp_Show(Widget dialog, Widget* shown)
{
    *shown = dialog;
    XtAddCallback(dialog, XtNdestroyCallback, lWcp_ForgetShown, shown);
    // XtGrabNone leaves the other windows usable while the dialog is up.
    UxPopupInterface(dialog, XtGrabNone);
}
