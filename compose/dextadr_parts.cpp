// The pieces the three address dialogs share: layout, running, marking and
// handing on their fields.
#include "dextadr_local.h"

#include "catalog.h"
#include "dextadr.h"
#include "uxruntime.h"
#include "vextaddr.h"
#include "vmenus.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

namespace {

// The error text of the field checks with the longest lines.
constexpr int WIDEST_ERROR = 3804;

}  // namespace

Widget lWex_CreateDialog(const char* name, const char* title)
{
    // The dialog hangs from GlobalCurrentWindow, or from UxTopLevel when there is none.
    Widget parent = GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel;
    Arg args[8];
    Cardinal n = 0;
    // Full-application modal blocks input to the application's other windows while the dialog is
    // up.
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNnoResize, True); n++;
    XtSetArg(args[n], XmNresizePolicy, XmRESIZE_NONE); n++;
    // The buttons never pop the dialog down themselves. lWex_Run pops it down after its loop ends.
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    Widget dialog = XmCreateFormDialog(parent, const_cast<char*>(name), args, n);
    // XmDO_NOTHING keeps the window manager's Close from unmapping or destroying the dialog, so it
    // ends only through OK or Cancel.
    XtVaSetValues(XtParent(dialog), XmNtitle, title, XmNallowShellResize, True, XmNdeleteResponse, XmDO_NOTHING,
                  nullptr);
    MGInstallMwmCloseCallback(XtParent(dialog));
    return dialog;
}

void lWex_BuildFrame(Widget dialog, const char* headingText, Widget* frame3, Widget* form7, Widget* heading,
                     Widget* errorFrame, Widget* errorLabel)
{
    *frame3 = XmCreateFrame(dialog, const_cast<char*>("frame3"), nullptr, 0);
    XtVaSetValues(*frame3, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, nullptr);
    *form7 = XmCreateForm(*frame3, const_cast<char*>("form7"), nullptr, 0);

    // The heading's place holds the lines of the longest error text too:
    // sized on that text, it keeps the size for its own.
    *heading = XmCreateLabel(*form7, const_cast<char*>("HeadingLabel"), nullptr, 0);
    // Set first to the widest error text, then frozen with recomputeSize False. The heading keeps
    // that size when it takes its own text, so the error frame tied over it has room for any
    // error.
    Vmn_SetLabel(*heading, Cat_Text(CAT_SET_ERRORS, WIDEST_ERROR));
    XtVaSetValues(*heading, XmNrecomputeSize, False, nullptr);
    Vmn_SetLabel(*heading, headingText);
    XtVaSetValues(*heading, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                  XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNalignment, XmALIGNMENT_BEGINNING,
                  nullptr);
    XtManageChild(*heading);

    *errorFrame = XmCreateFrame(*form7, const_cast<char*>("ErrorFrame"), nullptr, 0);
    // With no shadow and the heading's top and bottom, left and right offsets, the error frame
    // lies exactly over the heading.
    XtVaSetValues(*errorFrame, XmNshadowThickness, 0, XmNmarginWidth, 2, XmNmarginHeight, 2, XmNtopAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, *heading, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
                  XmNbottomWidget, *heading, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                  XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    // The label is made as wide as the widest error text, so that the
    // dialog has room for it; then it keeps that size.
    *errorLabel = XmCreateLabel(*errorFrame, const_cast<char*>("ErrorLabel"), nullptr, 0);
    XtVaSetValues(*errorLabel, XmNalignment, XmALIGNMENT_BEGINNING, XmNmarginHeight, 0, nullptr);
    Vmn_SetLabel(*errorLabel, Cat_Text(CAT_SET_ERRORS, WIDEST_ERROR));
    XtVaSetValues(*errorLabel, XmNrecomputeSize, False, nullptr);
    // Replaced by lWex_FieldEnter with the focused field's error text.
    Vmn_SetLabel(*errorLabel, "None\n\n");
    XtManageChild(*errorLabel);
    // Shown only while a field in error has the focus.
    XtSetMappedWhenManaged(*errorFrame, False);
    XtManageChild(*errorFrame);
}

Widget lWex_Spacer(Widget form7, Widget above)
{
    Widget spacer = XmCreateLabel(form7, const_cast<char*>("MagicSpacer"), nullptr, 0);
    Vmn_SetLabel(spacer, "");
    // With its bottom on the form and its top 2 pixels under the given widget, the spacer fixes
    // where the form ends.
    XtVaSetValues(spacer, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 2,
                  XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(spacer);
    return spacer;
}

Widget lWex_Label(Widget form7, const char* name, const char* text)
{
    Widget label = XmCreateLabel(form7, const_cast<char*>(name), nullptr, 0);
    Vmn_SetLabel(label, text);
    XtVaSetValues(label, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XtManageChild(label);
    return label;
}

void lWex_Mark(Widget field, int inError)
{
    // In error, the border takes the field's foreground. When valid, it takes the parent form's
    // background and cannot be seen. The width never changes.
    Pixel colour = 0;
    if (inError != 0) {
        XtVaGetValues(field, XmNforeground, &colour, nullptr);
    } else {
        XtVaGetValues(XtParent(field), XmNbackground, &colour, nullptr);
    }
    XtVaSetValues(field, XmNborderColor, colour, nullptr);
}

Widget lWex_TextField(Widget form7, const char* name, int maxLength, int columns)
{
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNmaxLength, maxLength); n++;
    XtSetArg(args[n], XmNcolumns, columns); n++;
    XtSetArg(args[n], XmNborderWidth, WEX_MARKWIDTH); n++;
    Widget field = XmCreateTextField(form7, const_cast<char*>(name), args, n);
    lWex_Mark(field, 0);
    XtManageChild(field);
    return field;
}

void lWex_Place(Widget w, Widget after, int left, Widget above, int topOffset)
{
    if (after != nullptr) {
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, after, XmNleftOffset, left, nullptr);
    } else {
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, left, nullptr);
    }
    if (above != nullptr) {
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, topOffset, nullptr);
    } else {
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, topOffset, nullptr);
    }
}

Widget lWex_BottomButton(Widget dialog, Widget frame3, const char* name, const char* label, int left, int right,
                         XtCallbackProc activate)
{
    Widget button = XmCreatePushButtonGadget(dialog, const_cast<char*>(name), nullptr, 0);
    Vmn_SetLabel(button, label);
    XtVaSetValues(button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, frame3, XmNtopOffset, 5,
                  XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, nullptr);
    XtAddCallback(button, XmNactivateCallback, activate, nullptr);
    XtManageChild(button);
    return button;
}

void lWex_HookField(Widget field, int dialogField, XtCallbackProc enter, XtCallbackProc change)
{
    // The number rides in the client data as a long. Each dialog's lWex_Number casts it back.
    XtPointer number = reinterpret_cast<XtPointer>(static_cast<long>(dialogField));
    XtAddCallback(field, XmNfocusCallback, enter, number);
    XtAddCallback(field, XmNlosingFocusCallback, change, number);
}

void lWex_ClearFields(const WexDialogState* state)
{
    // Used by each build so that a new dialog starts with every field empty and unmarked.
    for (int k = 0; k < state->fieldCount; ++k) {
        lWex_Mark(state->fields[k], 0);
        XmTextSetString(state->fields[k], const_cast<char*>(""));
    }
}

namespace {

void lWex_DialogGone(Widget, XtPointer clientData, XtPointer)
{
    ModalLoop* loop = static_cast<ModalLoop*>(clientData);
    // The dialog was destroyed while its loop ran. The loop is stopped, and lWex_Run is told not
    // to touch the dialog again.
    loop->boxDestroyed = 1;
    loop->running = 0;
}

void lWex_ShowHeading(WexDialogState* state)
{
    // Mapping needs realized widgets, so before the first showing nothing is changed.
    if (!XtIsRealized(state->errorFrame)) return;
    XtUnmapWidget(state->errorFrame);
    XtMapWidget(state->heading);
    state->errorShown = 0;
}

}  // namespace

int lWex_Run(WexDialogState* state)
{
    Widget dialog = state->dialog;
    Display* display = XtDisplay(dialog);
    ModalLoop loop = {0, 2, 0};
    // The callback gets the address of this stack loop. It is removed again before a normal
    // return.
    XtAddCallback(dialog, XtNdestroyCallback, lWex_DialogGone, &loop);
    UxPopupInterface(dialog, XtGrabNone);
    XmUpdateDisplay(dialog);
    lWex_ShowHeading(state);
    // Traversal to the first field happens while the loop is still unset and result is 0 or -1, so
    // lWex_FieldEnter and lWex_FieldChange ignore the focus changes of popup and traversal.
    if (state->fieldCount > 0) (void)XmProcessTraversal(state->fields[0], XmTRAVERSE_CURRENT);
    state->result = 0;
    // Only from here on do the field, OK and Cancel callbacks act.
    state->loop = &loop;
    // Returns when lWex_OK or lWex_Cancel ends the loop, or when the dialog is destroyed.
    Wgl_RunModalLoop(dialog, &loop);
    if (loop.boxDestroyed) {
        // Destroyed under its loop: nothing of it is left to touch.
        XSync(display, False);
        return 2;
    }
    state->loop = nullptr;
    // Only OK gives 1. Any other end gives 2.
    const int result = state->result == 1 ? 1 : 2;
    // Focus changes of the popdown find the dialog closed.
    state->result = -1;
    // Removed before popdown, since the loop it points at does not outlive this call.
    XtRemoveCallback(dialog, XtNdestroyCallback, lWex_DialogGone, &loop);
    UxPopdownInterface(dialog);
    XSync(display, False);
    XmUpdateDisplay(dialog);
    return result;
}

void lWex_FieldEnter(WexDialogState* state, int dialogField)
{
    // Ignored outside a running loop or after OK or Cancel.
    if (state->result != 0 || state->loop == nullptr) return;
    if (!XtIsRealized(state->errorFrame)) return;
    // NULL means the field of this kind has no error to show.
    const char* error = Wex_GetErrorText(dialogField, state->kind);
    if (error != nullptr) {
        // XmStringCreateLtoR turns the newlines of the error text into separate lines.
        XmString text = XmStringCreateLtoR(const_cast<char*>(error), XmSTRING_DEFAULT_CHARSET);
        XtVaSetValues(state->errorLabel, XmNlabelString, text, nullptr);
        XmStringFree(text);
        // An already shown frame is unmapped and mapped again with its new text. Otherwise the
        // heading is hidden and the frame mapped in its place.
        if (state->errorShown) {
            XtUnmapWidget(state->errorFrame);
        } else {
            XtUnmapWidget(state->heading);
        }
        XtMapWidget(state->errorFrame);
        state->errorShown = 1;
    } else if (state->errorShown) {
        lWex_ShowHeading(state);
    }
}

void lWex_FieldChange(const WexDialogState* state, int dialogField)
{
    if (state->result != 0 || state->loop == nullptr) return;
    // Numbers outside 1 to fieldCount are ignored.
    if (dialogField < 1 || dialogField > state->fieldCount) return;
    // XmTextGetString returns a copy that must be released with XtFree. NULL is passed on as an
    // empty text.
    char* text = XmTextGetString(state->fields[dialogField - 1]);
    Wex_UserFieldChange(dialogField, state->kind, text != nullptr ? text : "");
    XtFree(text);
}

void lWex_OK(WexDialogState* state)
{
    if (state->result != 0 || state->loop == nullptr) return;
    // Each field's text is passed on in field order, changed or not. Result is still 0 here, so
    // lWex_FieldChange does not skip them.
    for (int k = 1; k <= state->fieldCount; ++k) lWex_FieldChange(state, k);
    // Set before the loop ends, so the focus changes that follow are ignored.
    state->result = 1;
    Wgl_EndModalLoop(state->loop, 1);
}

void lWex_Cancel(WexDialogState* state)
{
    if (state->result != 0 || state->loop == nullptr) return;
    state->result = 2;
    Wgl_EndModalLoop(state->loop, 2);
}

void lWex_Help(const WexDialogState* state)
{
    // Has no running check, so Help works even while the dialog is not running its loop.
    Wgl_WaitOn(state->dialog);
    Whp_HelpRequestModal(state->helpTopic);
    Wgl_WaitOff(state->dialog);
}

int lWex_SetField(const WexDialogState* state, int dialogField, const char* text, int inError)
{
    // Every case gives 0, including a missing dialog or a field number outside 1 to fieldCount,
    // which change nothing.
    if (state->dialog == nullptr || dialogField < 1 || dialogField > state->fieldCount) return 0;
    Widget field = state->fields[dialogField - 1];
    // A NULL text is shown as an empty field.
    XmTextSetString(field, const_cast<char*>(text != nullptr ? text : ""));
    lWex_Mark(field, inError);
    return 0;
}

WexDialogState* lWex_State(int kind)
{
    // Kinds 1 to 3 map to the full, X.400 and foreign states. Any other number gives NULL.
    switch (kind) {
    case 1: return lWex_FullState();
    case 2: return lWex_X400State();
    case 3: return lWex_ForeignState();
    default: return nullptr;
    }
}

Widget Wex_GetDialog(int kind)
{
    const WexDialogState* state = lWex_State(kind);
    return state != nullptr ? state->dialog : nullptr;
}

Widget Wex_GetField(int kind, int dialogField)
{
    const WexDialogState* state = lWex_State(kind);
    // NULL before the first build, or for a field number outside 1 to fieldCount.
    if (state == nullptr || state->dialog == nullptr || dialogField < 1 || dialogField > state->fieldCount)
        return nullptr;
    return state->fields[dialogField - 1];
}

Widget Wex_GetHeading(int kind)
{
    const WexDialogState* state = lWex_State(kind);
    return state != nullptr ? state->heading : nullptr;
}

Widget Wex_GetErrorFrame(int kind)
{
    const WexDialogState* state = lWex_State(kind);
    return state != nullptr ? state->errorFrame : nullptr;
}

Widget Wex_GetErrorLabel(int kind)
{
    const WexDialogState* state = lWex_State(kind);
    return state != nullptr ? state->errorLabel : nullptr;
}
