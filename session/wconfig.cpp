// The user and server dialog: the interface definition "wconfig".
#include "wconfig.h"

#include "sconfig.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

// These statics and the others listed in UX_DEFINITION name the widgets of one instance. Each
// callback puts its instance's context with UxPutContext before it reads them, so they refer to
// the dialog whose context was put last.
static Widget wconfig;
static Widget coUserLabelGgt;
static Widget coUserText;
static Widget coServerLabelGgt;
static Widget coServerText;
static Widget coOKButtonGgt;
static Widget coCancelButtonGgt;
UX_DEFINITION(&wconfig, &coUserLabelGgt, &coUserText, &coServerLabelGgt, &coServerText,
              &coOKButtonGgt, &coCancelButtonGgt)

namespace {

// Keeps every dialog built by Wco_ShowConfigDialog. Finished ones are destroyed at the start of
// the next call, and Wco_GetConfigDialog hands out the newest.
ModalBoxKeeper gConfigDialogs;

// Motif keeps its own copy of an XmString resource, so the string made here is freed right after
// it is set.
void lWco_SetLabel(Widget w, const char* text)
{
    XmString label = XmStringCreateLtoR(text, XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, label, nullptr);
    XmStringFree(label);
}

// A label on the left with its text field to its right, below `above` (the
// form's top when NULL).
void lWco_Row(Widget above, Widget* label, const char* labelName, const char* labelText,
              Widget* field, const char* fieldName)
{
    // Twelve slots are enough, because each of the two groups below sets at most nine.
    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNwidth, 340); n++;
    XtSetArg(args[n], XmNmarginHeight, 2); n++;
    // Stops typing at WCO_NAME_MAXCHARS characters, so a name read back by lWco_OK is never longer
    // than that.
    XtSetArg(args[n], XmNmaxLength, WCO_NAME_MAXCHARS); n++;
    if (above != nullptr) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
        XtSetArg(args[n], XmNtopWidget, above); n++;
    } else {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    }
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 10); n++;
    *field = XmCreateTextField(wconfig, fieldName, args, n);

    // The label runs from the form's left edge to the field. Its top and bottom match the field's,
    // and it is aligned to its end, so its text sits against the field at the field's height.
    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 10); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNrightWidget, *field); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_END); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, *field); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET); n++;
    XtSetArg(args[n], XmNbottomWidget, *field); n++;
    *label = XmCreateLabelGadget(wconfig, labelName, args, n);
    lWco_SetLabel(*label, labelText);
}

// The positions are fractions of the form's width, out of XmNfractionBase (100 unless set). The
// button hangs below coServerText, so it must be built after both rows exist.
Widget lWco_Button(const char* name, const char* text, int left, int right, XtCallbackProc activate,
                   ModalLoop* loop)
{
    Arg args[10];
    Cardinal n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNleftPosition, left); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, right); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, coServerText); n++;
    XtSetArg(args[n], XmNtopOffset, 15); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomOffset, 10); n++;
    Widget button = XmCreatePushButtonGadget(wconfig, name, args, n);
    lWco_SetLabel(button, text);
    XtAddCallback(button, XmNactivateCallback, activate, loop);
    return button;
}

Widget _create_wconfig(Widget parent, ModalLoop* loop)
{
    Arg args[6];
    Cardinal n = 0;
    XmString title = XmStringCreateLtoR("User Configuration", XmFONTLIST_DEFAULT_TAG);
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    // With autoUnmanage off, a button press does not pop the dialog down by itself. Only ending
    // the ModalLoop finishes it.
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNdialogTitle, title); n++;
    wconfig = XmCreateFormDialog(parent, "wconfig", args, n);
    XmStringFree(title);
    MGInstallMwmCloseCallback(XtParent(wconfig));

    lWco_Row(nullptr, &coUserLabelGgt, "coUserLabelGgt", "Amberlin User Name : ", &coUserText,
             "coUserText");
    lWco_Row(coUserText, &coServerLabelGgt, "coServerLabelGgt", "Amberlin Server Name : ",
             &coServerText, "coServerText");
    // OK spans 10..40 and Cancel 60..90 of the fraction base, which leaves equal margins and a gap
    // between the two.
    coOKButtonGgt = lWco_Button("coOKButtonGgt", "OK", 10, 40, lWco_OK, loop);
    coCancelButtonGgt = lWco_Button("coCancelButtonGgt", "Cancel", 60, 90, lWco_Cancel, loop);
    // Makes Return in either field activate OK.
    XtVaSetValues(coOKButtonGgt, XmNshowAsDefault, 1, nullptr);
    XtVaSetValues(wconfig, XmNdefaultButton, coOKButtonGgt, XmNinitialFocus, coUserText, nullptr);

    XtManageChild(coUserText);
    XtManageChild(coUserLabelGgt);
    XtManageChild(coServerText);
    XtManageChild(coServerLabelGgt);
    XtManageChild(coOKButtonGgt);
    XtManageChild(coCancelButtonGgt);
    return wconfig;
}

}  // namespace

Widget create_wconfig(Widget parent, ModalLoop* loop)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wconfig(parent, loop); });
}

Widget Wco_GetConfigDialog()
{
    return Wgl_NewestBox(&gConfigDialogs);
}

// Puts the context of the instance that owns the pressed button before reading the fields, so the
// names come from that dialog. XmTextFieldGetString returns new copies, which are freed with
// XtFree once Sco_UserOK has them.
void lWco_OK(Widget w, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWco_OK");
    UxPutContext(wconfig, UxGetContext(w));
    char* user = XmTextFieldGetString(coUserText);
    char* server = XmTextFieldGetString(coServerText);
    Sco_UserOK(user, server);
    XtFree(user);
    XtFree(server);
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 1);
}

// Ends the loop with 2 and stores nothing.
void lWco_Cancel(Widget, XtPointer clientData, XtPointer)
{
    UTR_FUNC("lWco_Cancel");
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 2);
}

int Wco_ShowConfigDialog(const char* userName, const char* serverName)
{
    UTR_FUNC("Wco_ShowConfigDialog");
    // Destroys dialogs left over from earlier calls before a new one is built.
    Wgl_DestroyFinishedBoxes(&gConfigDialogs);

    // Lives on this call's stack. Both buttons get its address as client data.
    ModalLoop loop = {0, 0, 0};
    Widget dialog = create_wconfig(UxTopLevel, &loop);
    Wgl_KeepBox(&gConfigDialogs, dialog);
    UxPutContext(wconfig, UxGetContext(dialog));
    // A null name shows as an empty field.
    XmTextFieldSetString(coUserText, userName != nullptr ? userName : "");
    XmTextFieldSetString(coServerText, serverName != nullptr ? serverName : "");

    Wgl_RunModalBox(dialog, &loop);
    // A destroyed dialog has no widgets to touch, so the function returns at once.
    if (loop.boxDestroyed) return 0;
    // Running the modal loop dispatched other events, so the statics may now name another
    // instance. The context is put again before the callbacks are removed.
    UxPutContext(wconfig, UxGetContext(dialog));
    // The dialog stays alive after this call returns, but `loop` does not. The callbacks that
    // point at it are removed so that a later press cannot write into a dead stack frame.
    XtRemoveCallback(coOKButtonGgt, XmNactivateCallback, lWco_OK, &loop);
    XtRemoveCallback(coCancelButtonGgt, XmNactivateCallback, lWco_Cancel, &loop);
    // Marks the dialog as finished, so the next call's Wgl_DestroyFinishedBoxes destroys it.
    Wgl_BoxLoopOver(&gConfigDialogs, dialog);
    return loop.result;
}
