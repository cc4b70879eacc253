// The Reply Options dialog: the interface definition "dreply". It is full-
// application modal; each use builds a new instance, and the previous one,
// popped down, is destroyed then.
#include "wsend.h"

#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/ToggleBG.h>

// Shows the modal Reply Options dialog with Sender Only and No preselected and returns the chosen
// addressing and whether to include the original text. Wdg_ShowReplyOpts first destroys the boxes
// gReplyBoxes holds as finished, builds a new instance, keeps it in gReplyBoxes and attaches the
// OK, Cancel and Help callbacks with a pointer to a ModalLoop on its own stack. Wgl_RunModalBox
// blocks until OK or Cancel ends that loop with 1 or 2. The callbacks are then removed, the
// choices are read back on OK, and the box goes back to gReplyBoxes for a later call to destroy.
static Widget dreply;
static Widget coFrame;
static Widget coForm;
static Widget coAddressLabel;
static Widget coAddressRadio;
static Widget togSender;
static Widget togAll;
static Widget togOther;
static Widget coIncludeLabel;
static Widget coIncludeRadio;
static Widget togYes;
static Widget togNo;
static Widget coOKButtonGgt1;
static Widget coCancelButtonGgt1;
static Widget coHelpButtonGgt1;
UX_DEFINITION(&dreply, &coFrame, &coForm, &coAddressLabel, &coAddressRadio, &togSender, &togAll, &togOther,
              &coIncludeLabel, &coIncludeRadio, &togYes, &togNo, &coOKButtonGgt1, &coCancelButtonGgt1,
              &coHelpButtonGgt1)

namespace {

constexpr int HELP_REPLYOPTS = 5203;

// Holds the built instances; a box handed back by Wgl_BoxLoopOver is destroyed by
// Wgl_DestroyFinishedBoxes at the start of the next Wdg_ShowReplyOpts.
ModalBoxKeeper gReplyBoxes;

void lDrp_SetLabel(Widget w, const char* text)
{
    XmString value = XmStringCreateLtoR(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, value, nullptr);
    XmStringFree(value);
}

Widget lDrp_Toggle(Widget rc, const char* name, const char* text)
{
    Widget toggle = XmCreateToggleButtonGadget(rc, const_cast<char*>(name), nullptr, 0);
    lDrp_SetLabel(toggle, text);
    XtVaSetValues(toggle, XmNindicatorType, XmONE_OF_MANY, nullptr);
    XtManageChild(toggle);
    return toggle;
}

Widget lDrp_Radio(const char* name, Widget above, bool vertical)
{
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNradioBehavior, True); n++;
    XtSetArg(args[n], XmNorientation, vertical ? XmVERTICAL : XmHORIZONTAL); n++;
    Widget rc = XmCreateRowColumn(coForm, const_cast<char*>(name), args, n);
    // Each radio group's top is aligned with its label's top and it starts 10 pixels right of the
    // label, stretching to the form's right edge; coForm must exist first.
    XtVaSetValues(rc, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, above, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, above, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 10, nullptr);
    return rc;
}

Widget lDrp_Button(const char* name, const char* text, int left, int right)
{
    // The buttons get no callback here; Wdg_ShowReplyOpts adds and removes them around each run so
    // they carry that run's loop.
    Widget button = XmCreatePushButtonGadget(dreply, const_cast<char*>(name), nullptr, 0);
    lDrp_SetLabel(button, text);
    XtVaSetValues(button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, coFrame, XmNtopOffset, 15,
                  XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, nullptr);
    XtManageChild(button);
    return button;
}

Widget _create_dreply(Widget parent)
{
    Arg args[5];
    Cardinal n = 0;
    // autoUnmanage False stops a button press from popping the dialog down by itself, and
    // fractionBase 100 makes the button positions percentages.
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    dreply = XmCreateFormDialog(parent, const_cast<char*>("dreply"), args, n);
    XmString title = XmStringCreateLocalized(const_cast<char*>("Reply Options"));
    XtVaSetValues(dreply, XmNdialogTitle, title, nullptr);
    XmStringFree(title);
    MGInstallMwmCloseCallback(XtParent(dreply));

    coFrame = XmCreateFrame(dreply, const_cast<char*>("coFrame"), nullptr, 0);
    XtVaSetValues(coFrame, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    coForm = XmCreateForm(coFrame, const_cast<char*>("coForm"), nullptr, 0);

    coAddressLabel = XmCreateLabelGadget(coForm, const_cast<char*>("coAddressLabel"), nullptr, 0);
    lDrp_SetLabel(coAddressLabel, "Address reply to : ");
    XtVaSetValues(coAddressLabel, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    XtManageChild(coAddressLabel);
    coAddressRadio = lDrp_Radio("coAddressRadio", coAddressLabel, true);
    togSender = lDrp_Toggle(coAddressRadio, "togSender", "Sender Only");
    togAll = lDrp_Toggle(coAddressRadio, "togAll", "All Recipients");
    togOther = lDrp_Toggle(coAddressRadio, "togOther", "Reply List");
    XtManageChild(coAddressRadio);

    coIncludeLabel = XmCreateLabelGadget(coForm, const_cast<char*>("coIncludeLabel"), nullptr, 0);
    lDrp_SetLabel(coIncludeLabel, "Include original text in reply : ");
    // The include label hangs below the address radio group and is the only child pinned to the
    // form's bottom.
    XtVaSetValues(coIncludeLabel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, coAddressRadio, XmNtopOffset,
                  10, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNbottomAttachment, XmATTACH_FORM,
                  XmNbottomOffset, 10, nullptr);
    XtManageChild(coIncludeLabel);
    coIncludeRadio = lDrp_Radio("coIncludeRadio", coIncludeLabel, false);
    togYes = lDrp_Toggle(coIncludeRadio, "togYes", "Yes");
    togNo = lDrp_Toggle(coIncludeRadio, "togNo", "No");
    XtManageChild(coIncludeRadio);
    XtManageChild(coForm);
    XtManageChild(coFrame);

    coOKButtonGgt1 = lDrp_Button("coOKButtonGgt1", "OK", 10, 30);
    coCancelButtonGgt1 = lDrp_Button("coCancelButtonGgt1", "Cancel", 40, 60);
    coHelpButtonGgt1 = lDrp_Button("coHelpButtonGgt1", "Help", 70, 90);
    XtVaSetValues(dreply, XmNdefaultButton, coOKButtonGgt1, XmNcancelButton, coCancelButtonGgt1, nullptr);
    return dreply;
}

Widget create_dreply(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_dreply(parent); });
}

void coOKButtonGgt1_activateCallback(Widget, XtPointer clientData, XtPointer)
{
    // clientData is the ModalLoop of the run in progress, attached by Wdg_ShowReplyOpts; 1 marks
    // OK.
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 1);
}

void coCancelButtonGgt1_activateCallback(Widget, XtPointer clientData, XtPointer)
{
    // 2 marks Cancel; Wdg_ShowReplyOpts also returns 2 for any result other than 1.
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 2);
}

void coHelpButtonGgt1_activateCallback(Widget w, XtPointer, XtPointer)
{
    // Binds the file-scope widgets to w's instance first so dreply names the dialog that shows the
    // wait state during the modal help request.
    UxPutContext(dreply, UxGetContext(w));
    Widget dialog = dreply;
    Wgl_WaitOn(dialog);
    Whp_HelpRequestModal(HELP_REPLYOPTS);
    Wgl_WaitOff(dialog);
}

}  // namespace

int Wdg_ShowReplyOpts(int* addressTo, int* includeText)
{
    UTR_FUNC("Wdg_ShowReplyOpts");
    Wgl_DestroyFinishedBoxes(&gReplyBoxes);
    Widget parent = GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel;
    Widget box = create_dreply(parent);
    Wgl_KeepBox(&gReplyBoxes, box);
    UxPutContext(dreply, UxGetContext(box));
    // Every run starts from Sender Only and No whatever was chosen before; notify False fires no
    // value-changed callbacks.
    XmToggleButtonGadgetSetState(togSender, True, False);
    XmToggleButtonGadgetSetState(togNo, True, False);

    ModalLoop loop = {0, 2, 0};
    Widget buttons[3] = {coOKButtonGgt1, coCancelButtonGgt1, coHelpButtonGgt1};
    const XtCallbackProc procs[3] = {coOKButtonGgt1_activateCallback, coCancelButtonGgt1_activateCallback,
                                     coHelpButtonGgt1_activateCallback};
    // The loop lives in this stack frame, so its address is given to the callbacks for this run
    // only and removed before returning.
    for (int i = 0; i < 3; ++i) XtAddCallback(buttons[i], XmNactivateCallback, procs[i], &loop);
    Wgl_RunModalBox(box, &loop);
    // If the box was destroyed during the loop, its buttons and their callbacks went with it, so
    // nothing is removed or read and the answer is Cancel.
    if (loop.boxDestroyed) return 2;
    // Work run during the loop may have bound the file-scope widgets to another instance, so they
    // are bound to this box again before its buttons and toggles are used.
    UxPutContext(dreply, UxGetContext(box));
    for (int i = 0; i < 3; ++i) XtRemoveCallback(buttons[i], XmNactivateCallback, procs[i], &loop);
    if (loop.result == 1) {
        // Either output may be null to skip it. All Recipients gives 2, Reply List 3, and Sender
        // Only or no toggle set gives 1.
        if (addressTo != nullptr) {
            *addressTo = XmToggleButtonGadgetGetState(togAll)     ? 2
                         : XmToggleButtonGadgetGetState(togOther) ? 3
                                                                  : 1;
        }
        // Yes gives 1; No or neither gives 0.
        if (includeText != nullptr) *includeText = XmToggleButtonGadgetGetState(togYes) ? 1 : 0;
    }
    // Hands the box back to gReplyBoxes on OK and Cancel alike, so the next run can destroy it.
    Wgl_BoxLoopOver(&gReplyBoxes, box);
    return loop.result == 1 ? 1 : 2;
}

Widget Wdg_GetReplyDialog()
{
    Widget box = Wgl_NewestBox(&gReplyBoxes);
    // Only the newest box counts, and only while it is managed.
    if (box == nullptr || !XtIsManaged(box)) return nullptr;
    return box;
}
