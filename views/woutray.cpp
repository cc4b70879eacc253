// The Out Tray window: the interface definition "woutray".
#include "woutray.h"

#include "globals.h"
#include "soutray.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "wlistwin.h"
#include "xmwrap.h"

// These statics name the widgets of the current Out Tray instance. UX_DEFINITION takes their
// addresses, and every Wot_ entry point except create_woutray calls lWot_UseInstance before
// touching them.
static Widget woutray;
static Widget itMainWindow1;
static Widget itMenuBar1;
static Widget menu2_p9;
static Widget menu2_p1_b12;
static Widget menu2_p1_b10;
static Widget menu2_p1_b9;
static Widget menu2_top_b7;
static Widget menu2_p8;
static Widget menu2_p2_b23;
static Widget menu2_p2_b22;
static Widget menu2_p2_b7;
static Widget menu2_p2_b6;
static Widget menu2_p2_b16;
static Widget menu2_top_b6;
static Widget menu2_p3;
static Widget otSortDate;
static Widget otSortTitle;
static Widget otSortType;
static Widget menu2_p3_b4;
static Widget otSortReverse;
static Widget menu2_top_b5;
static Widget menu2_p6;
static Widget menu2_p4_b5;
static Widget menu2_p4_b6;
static Widget menu2_p4_b7;
static Widget menu2_p4_b8;
static Widget itHelpMenu1;
static Widget itMainForm1;
static Widget itHeadingLabel1;
static Widget otScrolledWindow;
static Widget otScrolledList;
UX_DEFINITION(&woutray, &itMainWindow1, &itMenuBar1, &menu2_p9, &menu2_p1_b12, &menu2_p1_b10,
              &menu2_p1_b9, &menu2_top_b7, &menu2_p8, &menu2_p2_b23, &menu2_p2_b22, &menu2_p2_b7,
              &menu2_p2_b6, &menu2_p2_b16, &menu2_top_b6, &menu2_p3, &otSortDate, &otSortTitle,
              &otSortType, &menu2_p3_b4, &otSortReverse, &menu2_top_b5, &menu2_p6, &menu2_p4_b5,
              &menu2_p4_b6, &menu2_p4_b7, &menu2_p4_b8, &itHelpMenu1, &itMainForm1, &itHeadingLabel1,
              &otScrolledWindow, &otScrolledList)

namespace {

// One instance of the window and the stops its lines are laid out on.
struct TrayWindowStore {
    // The context handed to UxPutContext, so the widget statics above refer to this instance.
    InterfaceContext* context;
    // Sot_GetOutrayHeadings receives these stops when the window is made, and they lay out the
    // heading, each added line and each replaced line.
    ColumnStops stops;
};

// There is one slot. gWidgetCount stays 0 until the first Show, so until then every Wot_ entry
// point returns early and does nothing. Close increments gSpareWidgets, and Show passes both
// counts to Wlw_TakeSingle.
TrayWindowStore gtWidgetStore[1];
int gWidgetCount = 0;
int gSpareWidgets = 0;

// Stays silent when no instance exists, so callers must still check gWidgetCount before using the
// widgets.
void lWot_UseInstance()
{
    if (gWidgetCount > 0) UxPutContext(woutray, gtWidgetStore[0].context);
}

// Restores the context of the widget that fired and records the window as GlobalCurrentWindow.
// Help codes go straight to Whp_HelpRequest with a fixed topic and ignore the list. Every other
// code reaches Sot_UserCommand with the selected positions and their count.
void lWot_Cmd(Widget w, int code)
{
    UTR_FUNC("lWot_Cmd");
    InterfaceContext* context = UxGetContext(w);
    if (context != nullptr) UxPutContext(woutray, context);
    GlobalCurrentWindow = woutray;
    switch (code) {
    case SOT_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case SOT_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case SOT_CMD_HELPONOUTRAY: Whp_HelpRequest(5101); return;
    case SOT_CMD_INDEX: Whp_HelpRequest(5002); return;
    default: break;
    }
    // The lambda captures code by value, so Sot_UserCommand receives the same code that selected
    // this branch.
    Wlw_RunOnSelection(otScrolledList,
                       [code](int* positions, int count) { Sot_UserCommand(code, positions, count); });
}

// Vmn_CodeOf recovers the command code stored in the entry by Vmn_PushEntry, for example
// SOT_CMD_PRINT for Items > Print.
void lWot_MenuCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWot_Cmd(w, Vmn_CodeOf(clientData));
}

// The View menu's toggles send their code when the user sets them;
// Wot_SetSortMenu sets them without calling back.
void lWot_SortCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWot_Cmd(w, Vmn_CodeOf(clientData));
}

// A double click or Return on the list (the default action) takes the same path as Items > Open.
void otScrolledList_defaultActionCallback(Widget w, XtPointer, XtPointer)
{
    lWot_Cmd(w, SOT_CMD_OPEN);
}

// Wlw_CatchWmClose registers this for the window manager's Close, so that Close sends the same
// command as the Close Out Tray menu entry.
void lWot_CloseCommand(Widget w, XtPointer, XtPointer)
{
    lWot_Cmd(w, SOT_CMD_CLOSE);
}

// Runs only when Wlw_TakeSingle reports a newly made window, so a reused window keeps its heading
// and stops. Sot_GetOutrayHeadings gets the stops before Wlw_SetHeading uses them.
void lWot_SetupOutray(Widget shell)
{
    Wlw_CatchWmClose(shell, lWot_CloseCommand, true);
    const char* heading = Sot_GetOutrayHeadings(gtWidgetStore[0].stops);
    Wlw_SetHeading(itHeadingLabel1, heading, gtWidgetStore[0].stops, otScrolledList);
}

// Builds the Action, Items, View and Help menus. The shell is realized but left unmapped;
// Wot_ShowOutrayWindow maps it later through Wlw_PopupRegistered.
Widget _create_woutray(Widget parent)
{
    woutray = Wlw_CreateShell(parent, "woutray", transientShellWidgetClass, "Out Tray");

    itMainWindow1 = XmCreateMainWindow(woutray, "itMainWindow1", nullptr, 0);
    itMenuBar1 = XmCreateMenuBar(itMainWindow1, "itMenuBar1", nullptr, 0);

    menu2_p9 = XmCreatePulldownMenu(itMenuBar1, "menu2_p9", nullptr, 0);
    menu2_p1_b12 = Vmn_PushEntry(menu2_p9, "menu2_p1_b12", "Send a Message", 'S', "Ctrl <Key> s",
                                 "Ctrl+S", lWot_MenuCallback, SOT_CMD_SENDMESSAGE);
    menu2_p1_b10 = Vmn_Separator(menu2_p9, "menu2_p1_b10");
    menu2_p1_b9 = Vmn_PushEntry(menu2_p9, "menu2_p1_b9", "Close Out Tray", 'C', nullptr, nullptr,
                                lWot_MenuCallback, SOT_CMD_CLOSE);
    menu2_top_b7 = Vmn_Cascade(itMenuBar1, "menu2_top_b7", "Action", 'A', menu2_p9);

    menu2_p8 = XmCreatePulldownMenu(itMenuBar1, "menu2_p8", nullptr, 0);
    menu2_p2_b23 = Vmn_PushEntry(menu2_p8, "menu2_p2_b23", "Open", 'O', nullptr, nullptr,
                                 lWot_MenuCallback, SOT_CMD_OPEN);
    menu2_p2_b22 = Vmn_PushEntry(menu2_p8, "menu2_p2_b22", "Print", 'P', "Ctrl <Key> p", "Ctrl+P",
                                 lWot_MenuCallback, SOT_CMD_PRINT);
    menu2_p2_b7 = Vmn_PushEntry(menu2_p8, "menu2_p2_b7", "Attributes ...", 'A', nullptr, nullptr,
                                lWot_MenuCallback, SOT_CMD_ATTRIBUTES);
    menu2_p2_b6 = Vmn_Separator(menu2_p8, "menu2_p2_b6");
    menu2_p2_b16 = Vmn_PushEntry(menu2_p8, "menu2_p2_b16", "Delete", 'D', "<Key> Delete", "Del",
                                 lWot_MenuCallback, SOT_CMD_DELETE);
    menu2_top_b6 = Vmn_Cascade(itMenuBar1, "menu2_top_b6", "Items", 'I', menu2_p8);

    menu2_p3 = XmCreatePulldownMenu(itMenuBar1, "menu2_p3", nullptr, 0);
    otSortDate = Vmn_ToggleEntry(menu2_p3, "otSortDate", "Sort By Date", 'D', lWot_SortCallback,
                                 SOT_CMD_SORTDATE);
    otSortTitle = Vmn_ToggleEntry(menu2_p3, "otSortTitle", "Sort By Title", 'T', lWot_SortCallback,
                                  SOT_CMD_SORTTITLE);
    otSortType = Vmn_ToggleEntry(menu2_p3, "otSortType", "sort By Status", 'S', lWot_SortCallback,
                                 SOT_CMD_SORTSTATUS);
    menu2_p3_b4 = Vmn_Separator(menu2_p3, "menu2_p3_b4");
    otSortReverse = Vmn_ToggleEntry(menu2_p3, "otSortReverse", "Reverse Sort", 'R', lWot_SortCallback,
                                    SOT_CMD_SORTREVERSE);
    menu2_top_b5 = Vmn_Cascade(itMenuBar1, "menu2_top_b5", "View", 'V', menu2_p3);

    menu2_p6 = XmCreatePulldownMenu(itMenuBar1, "menu2_p6", nullptr, 0);
    menu2_p4_b5 = Vmn_PushEntry(menu2_p6, "menu2_p4_b5", "Index", 'I', nullptr, nullptr,
                                lWot_MenuCallback, SOT_CMD_INDEX);
    menu2_p4_b6 = Vmn_PushEntry(menu2_p6, "menu2_p4_b6", "Help On Out Tray", 'H', "<Key> F1", "F1",
                                lWot_MenuCallback, SOT_CMD_HELPONOUTRAY);
    menu2_p4_b7 = Vmn_PushEntry(menu2_p6, "menu2_p4_b7", "Using Help", 'U', nullptr, nullptr,
                                lWot_MenuCallback, SOT_CMD_USINGHELP);
    menu2_p4_b8 = Vmn_PushEntry(menu2_p6, "menu2_p4_b8", "About Amberlin Client ...", 'A', nullptr,
                                nullptr, lWot_MenuCallback, SOT_CMD_ABOUT);
    itHelpMenu1 = Vmn_Cascade(itMenuBar1, "itHelpMenu1", "Help", 'H', menu2_p6);
    // Making Help the menuHelpWidget is what places that cascade at the right end of the Motif
    // menu bar.
    XtVaSetValues(itMenuBar1, XmNmenuHelpWidget, itHelpMenu1, nullptr);
    XtManageChild(itMenuBar1);

    // The four names and the four out-pointers are in matching order, so each created widget lands
    // in the static of the same name.
    Wlw_CreateListArea(itMainWindow1, itMenuBar1,
                       {"itMainForm1", "itHeadingLabel1", "otScrolledWindow", "otScrolledList"}, WlwArgs(),
                       WlwArgs().set(XmNshadowThickness, 0).set(XmNscrollBarDisplayPolicy, XmSTATIC),
                       WlwArgs().set(XmNx, 0).set(XmNy, 0).set(XmNwidth, 600).set(XmNheight, 500),
                       otScrolledList_defaultActionCallback,
                       {&itMainForm1, &itHeadingLabel1, &otScrolledWindow, &otScrolledList});
    Wlw_RealizeUnmapped(woutray);
    return woutray;
}

}  // namespace

Widget create_woutray(Widget parent)
{
    // mgDefinition comes from UX_DEFINITION above; UxCreateInstance runs the builder lambda.
    return UxCreateInstance(&mgDefinition, [&] { return _create_woutray(parent); });
}

Widget Wot_GetOutrayShell()
{
    if (gWidgetCount == 0) return nullptr;
    lWot_UseInstance();
    return woutray;
}

// Returns 0 when no window could be taken. The window is placed before it pops up, and it is
// registered under WOT_HANDLE, which Close unregisters.
WindowHandle Wot_ShowOutrayWindow(int x, int y, int width, int height)
{
    UTR_FUNC("Wot_ShowOutrayWindow");
    const WlwTaken taken =
        Wlw_TakeSingle(gWidgetCount, gSpareWidgets, gtWidgetStore[0].context, "woutray", create_woutray);
    if (taken == WlwTaken::none) return 0;
    lWot_UseInstance();
    if (taken == WlwTaken::made) lWot_SetupOutray(woutray);
    Wlw_PlaceShell(woutray, x, y, width, height, nullptr);
    Wlw_PopupRegistered(WOT_HANDLE, woutray, otScrolledList);
    return WOT_HANDLE;
}

// The window is not destroyed. gSpareWidgets is incremented so the next Show can reuse it, and its
// last placement is written through the pointers. This returns 0 even when no window exists.
int Wot_CloseOutrayWindow(int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Wot_CloseOutrayWindow");
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    Vdd_UnRegisterWin(WOT_HANDLE);
    ++gSpareWidgets;
    Wlw_PopdownPlace(woutray, x, y, width, height);
    return 0;
}

// When count is 0 or negative, this returns 0 without touching the list. Otherwise it returns the
// result of Wlw_AddLines, and the lines are laid out on the stored stops.
int Wot_AddChildrenToOutray(int position, int count, const char* lines)
{
    if (gWidgetCount == 0 || count <= 0) return 0;
    lWot_UseInstance();
    return Wlw_AddLines(otScrolledList, position, count, lines, gtWidgetStore[0].stops);
}

int Wot_UpdateChildInOutray(int position, const char* line)
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    // Uses the same stops as the added lines, so a replaced line keeps its columns aligned with
    // the rest.
    Wlw_ReplaceLine(otScrolledList, position, line, gtWidgetStore[0].stops);
    return 0;
}

int Wot_DeleteChildFromOutray(int position)
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    // In Motif, position 0 deletes the last item of the list.
    XmListDeletePos(otScrolledList, position);
    return 0;
}

int Wot_ClearOutrayChildren()
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    Wlw_ClearList(otScrolledList);
    return 0;
}

int Wot_ShowOutrayChildren()
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    Wlw_ShowList(otScrolledList);
    return 0;
}

int Wot_RaiseOutray()
{
    if (gWidgetCount == 0) return 0;
    lWot_UseInstance();
    Wlw_Remap(woutray);
    return 0;
}

// The toggles are passed in menu order, so item 1, 2 or 3 selects Date, Title or Status. The
// reverse flag sets otSortReverse separately.
void Wot_SetSortMenu(int item, int reverse)
{
    if (gWidgetCount == 0) return;
    lWot_UseInstance();
    const Widget toggles[] = {otSortDate, otSortTitle, otSortType};
    // The count 3 must match the length of toggles.
    Wlw_SetSortToggles(toggles, 3, item, otSortReverse, reverse);
}
