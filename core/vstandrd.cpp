// The modal question box "dstandrd".
#include "vstandrd.h"

#include "catalog.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

static ModalBoxKeeper gStandardBoxes;

Widget W_GetStandardBox()
{
    return Wgl_NewestBox(&gStandardBoxes);
}

void dstandrd_okCallback(Widget, XtPointer clientData, XtPointer)
{
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 1);
}

void dstandrd_cancelCallback(Widget, XtPointer clientData, XtPointer)
{
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 2);
}

void dstandrd_helpCallback(Widget, XtPointer clientData, XtPointer)
{
    Wgl_EndModalLoop(static_cast<ModalLoop*>(clientData), 3);
}

static bool lWst_Shown(const char* label)
{
    return label != nullptr && label[0] != '\0';
}

static void lWst_SetLabel(Widget box, const char* resource, const char* label)
{
    XmString text = XmStringCreateLtoR(label != nullptr ? label : "", XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(box, resource, text, nullptr);
    XmStringFree(text);
}

// The buttons by answer number.
static Widget lWst_Button(Widget box, int answer)
{
    static const unsigned char children[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                             XmDIALOG_HELP_BUTTON};
    return XmMessageBoxGetChild(box, children[answer - 1]);
}

// Escape presses the button of the box's Escape answer (kept in its
// XmNuserData). (The message box's own cancel button is always the second
// and cannot be changed, so the key is bound here.)
static void lWst_EscapeAction(Widget w, XEvent* event, String*, Cardinal*)
{
    Widget box = w;
    while (box != nullptr && !XmIsMessageBox(box)) box = XtParent(box);
    if (box == nullptr) return;
    XtPointer data = nullptr;
    XtVaGetValues(box, XmNuserData, &data, nullptr);
    const long answer = reinterpret_cast<long>(data);
    if (answer < 1 || answer > 3) return;
    Widget button = lWst_Button(box, static_cast<int>(answer));
    if (!XtIsManaged(button) || !XtIsSensitive(button)) return;
    XmPushButtonCallbackStruct activate = {};
    activate.reason = XmCR_ACTIVATE;
    activate.event = event;
    activate.click_count = 1;
    XtCallCallbacks(button, XmNactivateCallback, &activate);
}

static void lWst_BindEscape(Widget box)
{
    static XtTranslations escape = nullptr;
    if (escape == nullptr) {
        static XtActionsRec actions[] = {{"dstandrdEscape", lWst_EscapeAction}};
        XtAppAddActions(XtWidgetToApplicationContext(box), actions, XtNumber(actions));
        escape = XtParseTranslationTable("<Key>osfCancel: dstandrdEscape()");
    }
    XtOverrideTranslations(box, escape);
}

int W_Standard(const char* message, const char* okLabel, const char* cancelLabel,
               const char* helpLabel)
{
    // Escape answers with the last button shown.
    return W_StandardEscape(message, okLabel, cancelLabel, helpLabel, 0);
}

int W_StandardEscape(const char* message, const char* okLabel, const char* cancelLabel,
                     const char* helpLabel, int escapeAnswer)
{
    Wgl_DestroyFinishedBoxes(&gStandardBoxes);

    Widget parent = GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel;
    // The box goes only when its loop is over, never by a toolkit action of
    // its own (a box without an Escape answer ignores the key).
    Arg args[2];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[1], XmNautoUnmanage, False);
    Widget dstandrd = XmCreateMessageDialog(parent, "dstandrd", args, 2);
    Wgl_KeepBox(&gStandardBoxes, dstandrd);
    MGInstallMwmCloseCallback(XtParent(dstandrd));

    ModalLoop loop = {0, 0, 0};
    XtAddCallback(dstandrd, XmNokCallback, dstandrd_okCallback, &loop);
    XtAddCallback(dstandrd, XmNcancelCallback, dstandrd_cancelCallback, &loop);
    XtAddCallback(dstandrd, XmNhelpCallback, dstandrd_helpCallback, &loop);

    lWst_SetLabel(dstandrd, XmNdialogTitle, Cat_Text(CAT_SET_UI, 3001));
    // Long lines broken, as in the error box.
    lWst_SetLabel(dstandrd, XmNmessageString, Vgl_WrapText(message != nullptr ? message : "", VGL_BOXLINE).c_str());
    lWst_SetLabel(dstandrd, XmNokLabelString, okLabel);
    lWst_SetLabel(dstandrd, XmNcancelLabelString, cancelLabel);
    lWst_SetLabel(dstandrd, XmNhelpLabelString, helpLabel);
    XtVaSetValues(dstandrd, XmNnoResize, True, nullptr);

    Widget cancelButton = XmMessageBoxGetChild(dstandrd, XmDIALOG_CANCEL_BUTTON);
    Widget helpButton = XmMessageBoxGetChild(dstandrd, XmDIALOG_HELP_BUTTON);
    if (lWst_Shown(helpLabel)) {
        XtManageChild(helpButton);
    } else {
        XtUnmanageChild(helpButton);
    }
    lWst_BindEscape(dstandrd);
    if (lWst_Shown(cancelLabel)) {
        XtManageChild(cancelButton);
    } else {
        XtUnmanageChild(cancelButton);
    }

    // Escape gives the answer asked for when its button shows, else the
    // last button shown's (nothing when the box has only OK); a box
    // destroyed before an answer gives the same answer (OK's when Escape
    // does nothing).
    const bool escapeShown = (escapeAnswer == 1) || (escapeAnswer == 2 && lWst_Shown(cancelLabel)) ||
                             (escapeAnswer == 3 && lWst_Shown(helpLabel));
    if (!escapeShown) escapeAnswer = lWst_Shown(helpLabel) ? 3 : lWst_Shown(cancelLabel) ? 2 : 0;
    XtVaSetValues(dstandrd, XmNuserData, reinterpret_cast<XtPointer>(static_cast<long>(escapeAnswer)), nullptr);
    loop.result = escapeAnswer != 0 ? escapeAnswer : 1;
    Wgl_RunModalBox(dstandrd, &loop);
    if (!loop.boxDestroyed) {
        XtRemoveCallback(dstandrd, XmNokCallback, dstandrd_okCallback, &loop);
        XtRemoveCallback(dstandrd, XmNcancelCallback, dstandrd_cancelCallback, &loop);
        XtRemoveCallback(dstandrd, XmNhelpCallback, dstandrd_helpCallback, &loop);
        Wgl_BoxLoopOver(&gStandardBoxes, dstandrd);
    }
    return loop.result;
}
