// The Individual Acknowledgment Level dialog ("dindacks"): the level asked
// of the selected recipients and their non-delivery notification. Modal: it
// runs its own event loop until OK or Cancel.
#include "wdistl.h"

#include "sdistl.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/Protocols.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

namespace {

// Builds and runs a modal dialog that offers four acknowledgment levels as a radio group plus a
// separate non-delivery toggle, and hands the choice back to the caller. Wdl_ShowIndividualAcks
// destroys any earlier instance and calls createIndividualAcks to build a fresh widget tree into
// these file-scope widgets. It then presets the toggles from the caller's values and blocks in
// Wgl_RunModalLoop until the OK or Cancel callback ends the loop that gLoop names. Only after OK
// are the toggle states written back to the caller. dindacks stays null until the first build and
// afterwards names the last dialog built.
Widget dindacks = nullptr;
Widget frame3;
Widget form4;
Widget labelGadget1;
Widget rowColumn2;
Widget togNone;
Widget togDelivery;
Widget togRead;
Widget togReply;
Widget togNonDelivery;
Widget coOKButtonGgt1;
Widget coCancelButtonGgt1;
Widget coHelpButtonGgt1;

// The loop of the dialog shown now.
ModalLoop* gLoop = nullptr;

// Ends the loop that gLoop names with 1, which Wdl_ShowIndividualAcks takes as OK before reading
// the toggles back.
void lWdl_IndOK(Widget, XtPointer, XtPointer)
{
    Wgl_EndModalLoop(gLoop, 1);
}

// Ends the loop with 2, so the caller's code and flag are left untouched.
void lWdl_IndCancel(Widget, XtPointer, XtPointer)
{
    Wgl_EndModalLoop(gLoop, 2);
}

void lWdl_IndHelp(Widget, XtPointer, XtPointer)
{
    // The help request runs modally, so the wait state is set on the dialog around it and cleared
    // once help returns.
    Wgl_WaitOn(dindacks);
    Whp_HelpRequestModal(5204);
    Wgl_WaitOff(dindacks);
}

// A push button of the bottom row between the positions left and right.
Widget lWdl_Button(const char* name, const char* label, int left, int right, XtCallbackProc activate)
{
    Arg args[12];
    Cardinal n = 0;
    // Positions count against the form's fraction base, 100 by default, so 10 and 30 make a button
    // span the 10% to 30% stretch of the width; frame3 must already exist because each button
    // hangs below it.
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNleftPosition, left); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, right); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, frame3); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomOffset, 5); n++;
    Widget button = XmCreatePushButtonGadget(dindacks, const_cast<char*>(name), args, n);
    Vmn_SetLabel(button, label);
    XtAddCallback(button, XmNactivateCallback, activate, nullptr);
    XtManageChild(button);
    return button;
}

// Makes a one-of-many toggle button inside rowColumn2, so rowColumn2 must be created first; the
// row column's radio behavior keeps only one of these toggles set.
Widget lWdl_Radio(const char* name, const char* label)
{
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNindicatorType, XmONE_OF_MANY); n++;
    Widget toggle = XmCreateToggleButton(rowColumn2, const_cast<char*>(name), args, n);
    Vmn_SetLabel(toggle, label);
    XtManageChild(toggle);
    return toggle;
}

void createIndividualAcks(Widget parent)
{
    Arg args[16];
    Cardinal n = 0;
    // Full application modal blocks input to the other windows, and autoUnmanage False stops the
    // buttons from hiding the dialog, so only Wdl_ShowIndividualAcks takes it down after the loop
    // ends.
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    XtSetArg(args[n], XmNresizePolicy, XmRESIZE_NONE); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    dindacks = XmCreateFormDialog(parent, const_cast<char*>("dindacks"), args, n);
    // The title and delete response belong to the dialog shell, the dialog's parent; with
    // XmDO_NOTHING the window manager's close leaves the dialog up.
    XtVaSetValues(XtParent(dindacks), XmNtitle, "Individual Acknowledgment Level", XmNdeleteResponse, XmDO_NOTHING,
                  nullptr);

    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    frame3 = XmCreateFrame(dindacks, const_cast<char*>("frame3"), args, n);
    form4 = XmCreateForm(frame3, const_cast<char*>("form4"), nullptr, 0);

    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 15); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    labelGadget1 = XmCreateLabelGadget(form4, const_cast<char*>("labelGadget1"), args, n);
    Vmn_SetLabel(labelGadget1, "Set acknowledgment level\nfor selected recipient(s) : ");
    XtManageChild(labelGadget1);

    n = 0;
    XtSetArg(args[n], XmNradioBehavior, True); n++;
    XtSetArg(args[n], XmNshadowThickness, 2); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    // The radio group starts 300 pixels from the left, so it sits to the right of the label, which
    // is attached only on its left and top.
    XtSetArg(args[n], XmNleftOffset, 300); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 10); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    rowColumn2 = XmCreateRowColumn(form4, const_cast<char*>("rowColumn2"), args, n);
    togNone = lWdl_Radio("togNone", "No Individual Ack");
    togDelivery = lWdl_Radio("togDelivery", "Delivery Ack");
    togRead = lWdl_Radio("togRead", "Read Ack");
    togReply = lWdl_Radio("togReply", "Reply Ack");
    XtManageChild(rowColumn2);

    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 300); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, rowColumn2); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomOffset, 5); n++;
    // The non-delivery toggle is a gadget outside the radio row column, so it turns on and off
    // independently of the level; it sits below the group at the same left offset.
    togNonDelivery = XmCreateToggleButtonGadget(form4, const_cast<char*>("togNonDelivery"), args, n);
    Vmn_SetLabel(togNonDelivery, "Non-Delivery\nNotification");
    XtManageChild(togNonDelivery);
    XtManageChild(form4);
    XtManageChild(frame3);

    coOKButtonGgt1 = lWdl_Button("coOKButtonGgt1", "OK", 10, 30, lWdl_IndOK);
    // OK is drawn as the default and is named the form's default button below, so Return activates
    // it, while Cancel becomes the form's cancel button.
    XtVaSetValues(coOKButtonGgt1, XmNshowAsDefault, 1, nullptr);
    coCancelButtonGgt1 = lWdl_Button("coCancelButtonGgt1", "Cancel", 40, 60, lWdl_IndCancel);
    coHelpButtonGgt1 = lWdl_Button("coHelpButtonGgt1", "Help", 70, 90, lWdl_IndHelp);
    XtVaSetValues(dindacks, XmNdefaultButton, coOKButtonGgt1, XmNcancelButton, coCancelButtonGgt1, nullptr);
}

}  // namespace

Widget Wdl_GetIndividualAcksDialog()
{
    // Gives the dialog only while it is managed, that is while Wdl_ShowIndividualAcks is running
    // it; between runs the unmanaged instance yields null.
    return dindacks != nullptr && XtIsManaged(dindacks) ? dindacks : nullptr;
}

int Wdl_ShowIndividualAcks(int* code, int* nonDelivery)
{
    // Each call rebuilds the dialog: the previous instance is destroyed through its shell, which
    // takes the form and all its children with it.
    if (dindacks != nullptr) {
        XtDestroyWidget(XtParent(dindacks));
        dindacks = nullptr;
    }
    // The dialog is parented to the current window when one is set, otherwise to the application's
    // top level.
    createIndividualAcks(GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel);
    XtManageChild(dindacks);
    // Codes other than delivery, read and reply, SDL_IND_NONE or any unknown value, preset the
    // None toggle.
    const Widget preset = *code == SDL_IND_DELIVERY ? togDelivery
                          : *code == SDL_IND_READ   ? togRead
                          : *code == SDL_IND_REPLY  ? togReply
                                                    : togNone;
    // Every toggle is set explicitly, the preset one on and the rest off, with notify False so no
    // value-changed callbacks fire; e.g. SDL_IND_READ turns togRead on and the other three off.
    for (Widget t : {togNone, togDelivery, togRead, togReply})
        XmToggleButtonSetState(t, t == preset ? True : False, False);
    XmToggleButtonGadgetSetState(togNonDelivery, *nonDelivery != 0 ? True : False, False);
    Display* display = XtDisplay(dindacks);
    ModalLoop loop = {0, 0, 0};
    // The outer loop is saved and restored so a nested run ends only its own loop and gLoop names
    // the outer loop again once this one returns.
    ModalLoop* const outer = gLoop;
    gLoop = &loop;
    Wgl_RunModalLoop(dindacks, &loop);
    gLoop = outer;
    // Any result other than 1 leaves *code and *nonDelivery unchanged. The toggles are tested as
    // delivery, read, reply; if none is on, the level is SDL_IND_NONE.
    if (loop.result == 1) {
        *code = XmToggleButtonGetState(togDelivery) ? SDL_IND_DELIVERY
                : XmToggleButtonGetState(togRead)   ? SDL_IND_READ
                : XmToggleButtonGetState(togReply)  ? SDL_IND_REPLY
                                                    : SDL_IND_NONE;
        *nonDelivery = XmToggleButtonGadgetGetState(togNonDelivery) ? 1 : 0;
    }
    // Unmanaging pops the dialog down but keeps it for the next call to destroy; XSync and
    // XmUpdateDisplay flush the requests and process pending exposures before the caller
    // continues.
    XtUnmanageChild(dindacks);
    XSync(display, False);
    XmUpdateDisplay(dindacks);
    return loop.result;
}
