// The help window: the interface definition "whelp".
#include "whelp.h"

#include "globals.h"
#include "shelp.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <Xm/Protocols.h>

#include <cstring>

static Widget whelp;
static Widget form2;
static Widget hpCloseButton;
static Widget panedWindow1;
static Widget hpIndexForm;
static Widget hpIndexLabel;
static Widget hpHelpIndexList;
static Widget hpHelpTextForm;
static Widget hpTextLabel;
static Widget hpMainHelpText;
UX_DEFINITION(&whelp, &form2, &hpCloseButton, &panedWindow1, &hpIndexForm, &hpIndexLabel,
              &hpHelpIndexList, &hpHelpTextForm, &hpTextLabel, &hpMainHelpText)

namespace {

// The window has been built (it is kept for the rest of the run).
int gHelpWinBuilt = 0;
// The loop of the modal request that waits, NULL when none does.
ModalLoop* gModalHelpLoop = nullptr;

void lWhp_SetLabel(Widget w, const char* text)
{
    XmString label = XmStringCreateLtoR(text != nullptr ? text : "", XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, label, nullptr);
    XmStringFree(label);
}

// Hands the command with the first selected position of the index list (0
// when nothing is selected) to the logic.
void lWhp_Cmd(int code)
{
    UTR_FUNC("lWhp_Cmd");
    int* positions = nullptr;
    int count = 0;
    int position = 0;
    // XmListGetSelectedPos counts positions from 1, so 0 can stand for "nothing selected".
    // Selecting the third title, for example, passes 3 to Shp_UserCommand.
    if (XmListGetSelectedPos(hpHelpIndexList, &positions, &count) && count > 0) {
        position = positions[0];
    }
    // The list allocates the position array and hands it to the caller, so it is released here
    // with XtFree. This happens even when the count is 0.
    if (positions != nullptr) XtFree(reinterpret_cast<char*>(positions));
    Shp_UserCommand(code, position);
}

// The Close button and the window manager's Close (whelp_deleteWindowCallback) send the same
// command, so the logic handles both paths one way.
void hpCloseButton_activateCallback(Widget, XtPointer, XtPointer)
{
    lWhp_Cmd(SHP_CMD_CLOSE);
}

void whelp_deleteWindowCallback(Widget, XtPointer, XtPointer)
{
    lWhp_Cmd(SHP_CMD_CLOSE);
}

void hpHelpIndexList_browseSelectionCallback(Widget, XtPointer, XtPointer)
{
    lWhp_Cmd(SHP_CMD_SELECT);
}

// The window manager's Close sends Close; the toolkit's own response is off.
void lWhp_SetupHelp(Widget shell)
{
    // With XmDO_NOTHING the shell neither unmaps nor destroys itself on the window manager's
    // Close. The window then goes away only through the SHP_CMD_CLOSE that the protocol callback
    // sends.
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), "WM_DELETE_WINDOW", False);
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, deleteWindow, whelp_deleteWindowCallback, nullptr);
}

Widget _create_whelp(Widget parent)
{
    Arg args[12];
    Cardinal n = 0;
    // This is the initial size only. Whp_ShowHelpWindow may replace it with a saved geometry
    // before each popup.
    XtSetArg(args[n], XmNwidth, 550); n++;
    XtSetArg(args[n], XmNheight, 600); n++;
    XtSetArg(args[n], XmNtitle, "Amberlin Client Help"); n++;
    XtSetArg(args[n], XmNiconName, "Amberlin Client Help"); n++;
    // A popup shell is created unmapped. Nothing appears until Whp_ShowHelpWindow calls
    // UxPopupInterface.
    whelp = XtCreatePopupShell("whelp", topLevelShellWidgetClass, parent, args, n);

    n = 0;
    XtSetArg(args[n], XmNhorizontalSpacing, 5); n++;
    XtSetArg(args[n], XmNverticalSpacing, 5); n++;
    form2 = XmCreateForm(whelp, "form2", args, n);

    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_POSITION); n++;
    // The Close button spans 40% to 60% of the form's width at the bottom. The paned window is
    // attached above it and fills the rest.
    XtSetArg(args[n], XmNleftPosition, 40); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION); n++;
    XtSetArg(args[n], XmNrightPosition, 60); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    hpCloseButton = XmCreatePushButton(form2, "hpCloseButton", args, n);
    lWhp_SetLabel(hpCloseButton, "Close Help");
    XtAddCallback(hpCloseButton, XmNactivateCallback, hpCloseButton_activateCallback, nullptr);

    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNbottomWidget, hpCloseButton); n++;
    panedWindow1 = XmCreatePanedWindow(form2, "panedWindow1", args, n);

    // Pane 1: the index.
    // The index keeps its height when the window is resized; the text pane
    // takes the difference.
    n = 0;
    XtSetArg(args[n], XmNpaneMinimum, 80); n++;
    XtSetArg(args[n], XmNskipAdjust, True); n++;
    hpIndexForm = XmCreateForm(panedWindow1, "hpIndexForm", args, n);
    n = 0;
    XtSetArg(args[n], XmNshadowThickness, 2); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    hpIndexLabel = XmCreateLabel(hpIndexForm, "hpIndexLabel", args, n);
    lWhp_SetLabel(hpIndexLabel, "Help Index");
    n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT); n++;
    XtSetArg(args[n], XmNvisibleItemCount, 8); n++;
    // XmCreateScrolledList returns the list inside a ScrolledWindow. The form attachments
    // therefore go on XtParent, the scrolled window, not on the list.
    hpHelpIndexList = XmCreateScrolledList(hpIndexForm, "hpHelpIndexList", args, n);
    XtVaSetValues(XtParent(hpHelpIndexList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  hpIndexLabel, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(hpHelpIndexList, XmNbrowseSelectionCallback,
                  hpHelpIndexList_browseSelectionCallback, nullptr);

    // Pane 2: the text.
    n = 0;
    XtSetArg(args[n], XmNpaneMinimum, 80); n++;
    hpHelpTextForm = XmCreateForm(panedWindow1, "hpHelpTextForm", args, n);
    n = 0;
    XtSetArg(args[n], XmNshadowThickness, 2); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    hpTextLabel = XmCreateLabel(hpHelpTextForm, "hpTextLabel", args, n);
    lWhp_SetLabel(hpTextLabel, "Help Text");
    n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    // The text pane is read-only and shows no cursor. With word wrap and no horizontal scrollbar,
    // long lines wrap at the pane's width.
    XtSetArg(args[n], XmNeditable, False); n++;
    XtSetArg(args[n], XmNrows, 40); n++;
    XtSetArg(args[n], XmNwordWrap, True); n++;
    XtSetArg(args[n], XmNscrollHorizontal, False); n++;
    XtSetArg(args[n], XmNcursorPositionVisible, False); n++;
    XtSetArg(args[n], XmNvalue, ""); n++;
    hpMainHelpText = XmCreateScrolledText(hpHelpTextForm, "hpMainHelpText", args, n);
    XtVaSetValues(XtParent(hpMainHelpText), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  hpTextLabel, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);

    // The children are managed before their forms, and form2 last. This way each form lays out its
    // full set of children when it is managed.
    XtManageChild(hpIndexLabel);
    XtManageChild(hpHelpIndexList);
    XtManageChild(hpIndexForm);
    XtManageChild(hpTextLabel);
    XtManageChild(hpMainHelpText);
    XtManageChild(hpHelpTextForm);
    XtManageChild(panedWindow1);
    XtManageChild(hpCloseButton);
    XtManageChild(form2);

    // The Close protocol is installed once the shell exists. It stays for the window's whole life
    // because the window is never destroyed.
    lWhp_SetupHelp(whelp);
    return whelp;
}

// Makes the one instance current.
void lWhp_UseInstance()
{
    UxPutContext(whelp, UxGetContext(whelp));
}

// The window keeps its own cursor: it is not among the windows that take
// the busy cursor, so help can be read while a command runs.
void lWhp_Popdown()
{
    UxPopdownInterface(whelp);
}

// Shows the topic under the busy cursor; 0 when shown.
int lWhp_Request(int helpContext)
{
    // Wgl_cursorWaitOff runs whatever Shp_ShowHelp returns, so a failed request still restores the
    // cursor.
    Wgl_cursorWaitOn();
    const int result = Shp_ShowHelp(helpContext, 0);
    Wgl_cursorWaitOff();
    return result;
}

}  // namespace

Widget create_whelp(Widget parent)
{
    // In this file create_whelp is called only from Whp_ShowHelpWindow, and only while
    // gHelpWinBuilt is 0. So at most one instance is built per run.
    return UxCreateInstance(&mgDefinition, [&] { return _create_whelp(parent); });
}

Widget Whp_GetHelpWindow()
{
    // whelp exists as soon as the build starts, but callers see NULL until gHelpWinBuilt is set
    // after create_whelp returns.
    return gHelpWinBuilt ? whelp : nullptr;
}

int Whp_ModalRequestWaiting()
{
    return gModalHelpLoop != nullptr ? 1 : 0;
}

void Whp_HelpRequest(int helpContext)
{
    UTR_FUNC("Whp_HelpRequest");
    lWhp_Request(helpContext);
}

void Whp_HelpRequestModal(int helpContext)
{
    UTR_FUNC("Whp_HelpRequestModal");
    // A non-zero result means the topic was not shown. In that case no grab is taken and the
    // caller continues at once.
    if (lWhp_Request(helpContext) != 0) return;
    // The About box is modal on its own; and a request made while a modal
    // one waits only changes the topic of the window already held.
    if (helpContext == SHP_HELP_ABOUT || gModalHelpLoop != nullptr || !gHelpWinBuilt) return;

    lWhp_UseInstance();
    Widget shell = whelp;
    // An exclusive, non-spring-loaded grab sends user input only to the help shell until
    // XtRemoveGrab, so the calling modal dialog cannot be used meanwhile.
    XtAddGrab(shell, True, False);
    ModalLoop loop = {0, 0, 0};
    // The loop lives on this stack frame. The global points at it only while Wgl_RunModalLoop runs
    // and is cleared before the frame ends, so Whp_CloseHelpWindow never sees a loop that has
    // gone.
    gModalHelpLoop = &loop;
    Wgl_RunModalLoop(shell, &loop);
    gModalHelpLoop = nullptr;
    XtRemoveGrab(shell);
    lWhp_UseInstance();
    lWhp_Popdown();
    // XSync sends the unmap to the server and waits for it. XmUpdateDisplay then processes the
    // resulting exposures, so the dialog underneath is repainted before control returns to it.
    XSync(XtDisplay(shell), False);
    XmUpdateDisplay(shell);
}

void Whp_ShowHelpWindow(int x, int y, int width, int height, int hideIndex)
{
    UTR_FUNC("Whp_ShowHelpWindow");
    if (!gHelpWinBuilt) {
        create_whelp(UxTopLevel);
        gHelpWinBuilt = 1;
    }
    lWhp_UseInstance();
    // A zero width or height means "keep the current geometry", so nothing is set. For example, a
    // saved 500 by 300 becomes 500 by WHP_MINHEIGHT; with the header's 450 that is 500 by 450.
    if (width != 0 && height != 0) {
        // A saved size too small to read anything in (the compiled default
        // of HelpPos is 200 by 80) is raised to the smallest usable one.
        if (width < WHP_MINWIDTH) width = WHP_MINWIDTH;
        if (height < WHP_MINHEIGHT) height = WHP_MINHEIGHT;
        XtVaSetValues(whelp, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y),
                      XmNwidth, static_cast<Dimension>(width), XmNheight,
                      static_cast<Dimension>(height), nullptr);
    }
    // Unmanaging the index form takes that pane out of the paned window, so the text pane gets all
    // the height. Managing it again restores the index pane.
    if (hideIndex) {
        XtUnmanageChild(hpIndexForm);
    } else {
        XtManageChild(hpIndexForm);
    }
    UxPopupInterface(whelp, XtGrabNone);
}

void Whp_CloseHelpWindow(int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Whp_CloseHelpWindow");
    if (!gHelpWinBuilt) return;
    lWhp_UseInstance();
    Position px = 0;
    Position py = 0;
    Dimension pw = 0;
    Dimension ph = 0;
    XtVaGetValues(whelp, XmNx, &px, XmNy, &py, XmNwidth, &pw, XmNheight, &ph, nullptr);
    // The shell's coordinates are shifted by the global offsets. For example, px 100 with
    // GlobalOffX 5 gives 105.
    if (x != nullptr) *x = px + GlobalOffX;
    if (y != nullptr) *y = py + GlobalOffY;
    if (width != nullptr) *width = pw;
    if (height != nullptr) *height = ph;
    // While a modal request waits, only its loop is ended here. Whp_HelpRequestModal then removes
    // the grab and pops the window down itself.
    if (gModalHelpLoop != nullptr) {
        Wgl_EndModalLoop(gModalHelpLoop, 1);   // the loop pops the window down
    } else {
        lWhp_Popdown();
    }
}

void Whp_UpdateHelpText(const char* text, const char* title)
{
    UTR_FUNC("Whp_UpdateHelpText");
    if (!gHelpWinBuilt) return;
    lWhp_UseInstance();
    XmTextSetString(hpMainHelpText, text != nullptr ? text : "");
    // The view is scrolled back to the first character so each new topic opens at its top rather
    // than at the previous scroll position.
    XmTextSetTopCharacter(hpMainHelpText, 0);
    lWhp_SetLabel(hpTextLabel, title);
}

void Whp_AddTopicsToHelp(int count, const char* titles)
{
    UTR_FUNC("Whp_AddTopicsToHelp");
    if (!gHelpWinBuilt || titles == nullptr) return;
    lWhp_UseInstance();
    // Counts above the array size are clamped. A call with count 130, for example, appends only
    // the first SHP_BATCH_TITLES titles.
    if (count > SHP_BATCH_TITLES) count = SHP_BATCH_TITLES;
    XmString items[SHP_BATCH_TITLES];
    const char* title = titles;
    for (int i = 0; i < count; ++i) {
        items[i] = XmStringCreateSimple(title);
        // The titles are packed end to end, each ended by a NUL. For "Index\0Mail\0", the second
        // title starts 6 bytes in (5 characters plus the NUL).
        title += std::strlen(title) + 1;
    }
    Wgl_AddListItems(hpHelpIndexList, items, count, 0);
    // Only the count strings that were actually created are freed. This matches the clamped count
    // used by the loop above.
    for (int i = 0; i < count; ++i) XmStringFree(items[i]);
}
