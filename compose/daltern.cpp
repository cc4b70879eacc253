// The Alternative Names dialog ("daltern"). One instance at a time: every
// showing destroys the previous one and builds it anew on the current
// window.
#include "daltern.h"

#include "globals.h"
#include "sdistl.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "xmwrap.h"

#include <cstring>
#include <string>

namespace {

// The dialog's form, or null while none has been built; every entry point checks it, and only
// Wat_ShowAlternativesWindow sets it back to null after destroying the old dialog.
Widget daltern = nullptr;
Widget dlAttributesLabel;
Widget dlAttributesButtonForm;
Widget coOKButtonGgt1;
Widget coCancelButtonGgt1;
Widget coHelpButtonGgt1;
Widget dlAttributesScroll;
Widget dlAttributesList;

// The list window that OK and Cancel report to through Sdl_UserCommand; it is replaced on each
// showing.
WindowHandle gCaller = 0;
bool gNeedtoSelect = false;
// The busy cursor of the other windows is on while the dialog is up.
bool gCursorOn = false;

// Unmanages rather than destroys: the widgets stay until the next showing destroys them. gCursorOn
// makes the cursor release happen once, so OK followed by Wat_CloseAlternativesWindow turns the
// busy cursor off only one time.
void lWat_Close()
{
    if (daltern != nullptr) XtUnmanageChild(daltern);
    if (gCursorOn) {
        gCursorOn = false;
        Wgl_cursorWaitOff();
    }
}

// Sends SDL_CMD_ALTCHOSEN with the selected positions only when at least one line is selected,
// then SDL_CMD_ALTDONE in every case. The guard takes GlobalInCallbackLoop only when it was 0, and
// clears it only if it is still 1, so a caller that already held it keeps its value.
void lWat_UserOK(Widget, XtPointer, XtPointer)
{
    if (daltern == nullptr) return;
    // The busy guard for both answers and the error box of the first: no
    // other command runs in between.
    const bool guarded = GlobalInCallbackLoop == 0;
    if (guarded) GlobalInCallbackLoop = 1;
    Wgl_WaitOn(daltern);
    // Starts null so that the XtFree below frees nothing when no selection was returned.
    int* positions = nullptr;
    int count = 0;
    if (XmListGetSelectedPos(dlAttributesList, &positions, &count) && count > 0)
        Sdl_UserCommand(gCaller, SDL_CMD_ALTCHOSEN, positions, count, "");
    XtFree(reinterpret_cast<char*>(positions));
    Sdl_UserCommand(gCaller, SDL_CMD_ALTDONE, nullptr, 0, "");
    if (guarded && GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
    if (daltern != nullptr) Wgl_WaitOff(daltern);
    lWat_Close();
}

// Sends only SDL_CMD_ALTDONE. It is also the form's XmNcancelButton, while closing the window from
// the window manager does nothing (XmDO_NOTHING).
void lWat_UserCancel(Widget, XtPointer, XtPointer)
{
    Sdl_UserCommand(gCaller, SDL_CMD_ALTDONE, nullptr, 0, "");
    lWat_Close();
}

// The dialog shows the busy cursor while the modal help is up.
void lWat_UserHelp(Widget, XtPointer, XtPointer)
{
    Wgl_WaitOn(daltern);
    Whp_HelpRequestModal(5205);
    Wgl_WaitOff(daltern);
}

// Positions are fractions of the button form's fraction base of 100, so left and right are
// percentages of its width; for example, OK spans 10 to 30.
Widget lWat_Button(const char* name, const char* label, int left, int right, XtCallbackProc activate)
{
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNleftPosition, left); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, right); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    Widget button = XmCreatePushButtonGadget(dlAttributesButtonForm, const_cast<char*>(name), args, n);
    Vmn_SetLabel(button, label);
    XtAddCallback(button, XmNactivateCallback, activate, nullptr);
    XtManageChild(button);
    return button;
}

// The dialog is full application modal, and autoUnmanage is off, so only lWat_Close takes it down.
// The scrolled list is attached to both the label and the button form, so those two must be
// created first.
void create_daltern(Widget parent)
{
    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    daltern = XmCreateFormDialog(parent, const_cast<char*>("daltern"), args, n);
    XtVaSetValues(XtParent(daltern), XmNtitle, "Alternative Names", XmNdeleteResponse, XmDO_NOTHING, nullptr);

    n = 0;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 5); n++;
    dlAttributesLabel = XmCreateLabelGadget(daltern, const_cast<char*>("dlAttributesLabel"), args, n);
    Vmn_SetLabel(dlAttributesLabel, "Select alternative name(s) and press OK:\n\nAlternative Names:");
    XtManageChild(dlAttributesLabel);

    n = 0;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomOffset, 5); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 5); n++;
    XtSetArg(args[n], XmNhorizontalSpacing, 5); n++;
    XtSetArg(args[n], XmNrubberPositioning, False); n++;
    XtSetArg(args[n], XmNresizePolicy, XmRESIZE_NONE); n++;
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    dlAttributesButtonForm = XmCreateForm(daltern, const_cast<char*>("dlAttributesButtonForm"), args, n);
    coOKButtonGgt1 = lWat_Button("coOKButtonGgt1", "OK", 10, 30, lWat_UserOK);
    XtVaSetValues(coOKButtonGgt1, XmNshowAsDefault, 1, nullptr);
    coCancelButtonGgt1 = lWat_Button("coCancelButtonGgt1", "Cancel", 40, 60, lWat_UserCancel);
    coHelpButtonGgt1 = lWat_Button("coHelpButtonGgt1", "Help", 70, 90, lWat_UserHelp);
    XtVaSetValues(dlAttributesButtonForm, XmNdefaultButton, coOKButtonGgt1, nullptr);
    XtManageChild(dlAttributesButtonForm);

    n = 0;
    XtSetArg(args[n], XmNshadowThickness, 0); n++;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); n++;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, dlAttributesLabel); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNbottomWidget, dlAttributesButtonForm); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 5); n++;
    dlAttributesScroll = XmCreateScrolledWindow(daltern, const_cast<char*>("dlAttributesScroll"), args, n);
    n = 0;
    XtSetArg(args[n], XmNwidth, 380); n++;
    XtSetArg(args[n], XmNheight, 410); n++;
    XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT); n++;
    XtSetArg(args[n], XmNvisibleItemCount, 30); n++;
    dlAttributesList = XmCreateList(dlAttributesScroll, const_cast<char*>("dlAttributesList"), args, n);
    // A double click on a line answers as OK does.
    XtAddCallback(dlAttributesList, XmNdefaultActionCallback, lWat_UserOK, nullptr);
    XtManageChild(dlAttributesList);
    XtManageChild(dlAttributesScroll);
    XtVaSetValues(daltern, XmNcancelButton, coCancelButtonGgt1, nullptr);
}

}  // namespace

// Destroys the parent shell of the old form, not only the form, then builds a new one on the
// current window, or on the top level when there is none. The list stays unmapped until
// Wat_ShowNames, and the unmapping is skipped while the list has no window yet.
int Wat_ShowAlternativesWindow(WindowHandle caller)
{
    if (daltern != nullptr) {
        XtDestroyWidget(XtParent(daltern));
        daltern = nullptr;
    }
    if (!gCursorOn) {
        Wgl_cursorWaitOn();
        gCursorOn = true;
    }
    create_daltern(GlobalCurrentWindow != nullptr ? GlobalCurrentWindow : UxTopLevel);
    gCaller = caller;
    XtManageChild(daltern);
    if (XtIsRealized(dlAttributesList)) XtUnmapWidget(dlAttributesList);
    gNeedtoSelect = true;
    return 0;
}

// names holds count strings back to back, each ending in NUL: "ab\0c\0" with count 2 gives "ab"
// and "c". Returns 1 without a dialog, with null names, or with count outside
// 0..SDL_MAXALTERNATIVES. For count 0, one slot is allocated so that XtMalloc is never asked for
// zero bytes.
int Wat_AddNames(int count, const char* names)
{
    if (daltern == nullptr || names == nullptr || count < 0 || count > SDL_MAXALTERNATIVES) return 1;
    XmString* items = reinterpret_cast<XmString*>(XtMalloc(static_cast<Cardinal>((count > 0 ? count : 1) * sizeof(XmString))));
    const char* p = names;
    for (int k = 0; k < count; ++k) {
        items[k] = XmStringCreateLocalized(const_cast<char*>(p));
        p += std::strlen(p) + 1;
    }
    Wgl_AddListItems(dlAttributesList, items, count, 0);
    for (int k = 0; k < count; ++k) XmStringFree(items[k]);
    XtFree(reinterpret_cast<char*>(items));
    if (gNeedtoSelect && count > 0) {
        XmListSelectPos(dlAttributesList, 1, False);
        gNeedtoSelect = false;
    }
    return 0;
}

// Rebuilds the whole heading each time, so a second note replaces the first rather than adding to
// it.
int Wat_SetNote(const char* note)
{
    if (daltern == nullptr || note == nullptr) return 1;
    const std::string heading =
        std::string("Select alternative name(s) and press OK:\n\n") + note + "\n\nAlternative Names:";
    Vmn_SetLabel(dlAttributesLabel, heading.c_str());
    return 0;
}

int Wat_ShowNames()
{
    if (daltern == nullptr) return 1;
    if (XtIsRealized(dlAttributesList)) XtMapWidget(dlAttributesList);
    return 0;
}

void Wat_CloseAlternativesWindow()
{
    lWat_Close();
}

// Returns null once lWat_Close has unmanaged the dialog, even though its widgets still exist.
Widget Wat_GetDialog()
{
    return daltern != nullptr && XtIsManaged(daltern) ? daltern : nullptr;
}

Widget Wat_GetList()
{
    return Wat_GetDialog() != nullptr ? dlAttributesList : nullptr;
}
