// The In Tray window: the interface definition "wintray".
#include "wintray.h"

#include "globals.h"
#include "sintray.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "wlistwin.h"
#include "xmwrap.h"

// Builds and drives the In Tray window: at most one instance, a menu bar over a headed list of
// lines. The widget statics below belong to that one instance, yet each routine still calls
// lWin_UseInstance to make its saved context current before using them. Win_ShowIntrayWindow
// builds the window on first use, setting its heading once, and later shows reuse it; the list
// calls then add, replace, delete or clear lines. Menu entries, double clicks and the window
// manager's Close go through lWin_Cmd to Sin_UserCommand with the selected positions.
static Widget wintray;
static Widget itMainWindow;
static Widget itMenuBar;
static Widget menu2_p5;
static Widget menu2_p1_b8;
static Widget menu2_p1_b6;
static Widget menu2_p1_b5;
static Widget menu2_top_b4;
static Widget menu2_p2;
static Widget menu2_p2_b2;
static Widget menu2_p2_b3;
static Widget menu2_p2_b4;
static Widget menu2_p2_b5;
static Widget menu2_p2_b11;
static Widget menu2_p2_b14;
static Widget menu2_p2_b12;
static Widget menu2_p2_b15;
static Widget menu2_top_b2;
static Widget menu2_p3;
static Widget menuSortDate;
static Widget menuSortSender;
static Widget menuSortTitle;
static Widget menuSortType;
static Widget menu2_p3_b4;
static Widget menuSortReverse;
static Widget menu2_top_b3;
static Widget menu2_p4;
static Widget menu2_p4_b4;
static Widget menu2_p4_b3;
static Widget menu2_p4_b2;
static Widget menu2_p4_b1;
static Widget itHelpMenu;
static Widget itMainForm;
static Widget itHeadingLabel;
static Widget itScrolledWindow;
static Widget itScrolledList;
// Lists the addresses of the widget variables for the definition used by create_wintray; the saved
// context is switched in through these.
UX_DEFINITION(&wintray, &itMainWindow, &itMenuBar, &menu2_p5, &menu2_p1_b8, &menu2_p1_b6,
              &menu2_p1_b5, &menu2_top_b4, &menu2_p2, &menu2_p2_b2, &menu2_p2_b3, &menu2_p2_b4,
              &menu2_p2_b5, &menu2_p2_b11, &menu2_p2_b14, &menu2_p2_b12, &menu2_p2_b15,
              &menu2_top_b2, &menu2_p3, &menuSortDate, &menuSortSender, &menuSortTitle,
              &menuSortType, &menu2_p3_b4, &menuSortReverse, &menu2_top_b3, &menu2_p4,
              &menu2_p4_b4, &menu2_p4_b3, &menu2_p4_b2, &menu2_p4_b1, &itHelpMenu, &itMainForm,
              &itHeadingLabel, &itScrolledWindow, &itScrolledList)

namespace {

// One instance of the window and the stops its lines are laid out on.
struct TrayWindowStore {
    InterfaceContext* context;
    // Filled once by Sin_GetIntrayHeadings in lWin_SetupIntray and used for every line added or
    // replaced afterwards.
    ColumnStops stops;
};

// A store of one: gWidgetCount is 0 until the window is built, and the list and close calls check
// it first, returning 0 (not -2 as in folder windows) when nothing is built. Close raises
// gSpareWidgets, and Wlw_TakeSingle is given both counters.
TrayWindowStore gtWidgetStore[1];
int gWidgetCount = 0;
int gSpareWidgets = 0;

void lWin_UseInstance()
{
    // Does nothing before the window is built, leaving the context in force unchanged.
    if (gWidgetCount > 0) UxPutContext(wintray, gtWidgetStore[0].context);
}

void lWin_Cmd(Widget w, int code)
{
    UTR_FUNC("lWin_Cmd");
    // Unlike the folder window, the context comes from the widget itself; when UxGetContext gives
    // NULL the context in force is kept.
    InterfaceContext* context = UxGetContext(w);
    if (context != nullptr) UxPutContext(wintray, context);
    GlobalCurrentWindow = wintray;
    // The four help commands need no selection and never reach sintray; each asks for its own help
    // topic and returns.
    switch (code) {
    case SIN_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case SIN_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case SIN_CMD_HELPONINTRAY: Whp_HelpRequest(5100); return;
    case SIN_CMD_INDEX: Whp_HelpRequest(5002); return;
    default: break;
    }
    // No handle is passed, as there is one In Tray; code is copied into the closure.
    Wlw_RunOnSelection(itScrolledList,
                       [code](int* positions, int count) { Sin_UserCommand(code, positions, count); });
}

void lWin_MenuCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWin_Cmd(w, Vmn_CodeOf(clientData));
}

// The View menu's toggles send their code only when they are set by the
// user; Win_SetSortMenu sets them without calling back.
void lWin_SortCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWin_Cmd(w, Vmn_CodeOf(clientData));
}

// A double click or Return on a line sends the same command as Items > Open.
void itScrolledList_defaultActionCallback(Widget w, XtPointer, XtPointer)
{
    lWin_Cmd(w, SIN_CMD_OPEN);
}

// The window manager's Close is sent as Close In Tray, so sintray decides how the window goes
// away.
void lWin_CloseCommand(Widget w, XtPointer, XtPointer)
{
    lWin_Cmd(w, SIN_CMD_CLOSE);
}

// Called only when Win_ShowIntrayWindow has just built the instance, so the close handler and the
// heading are set once per build; unlike the folder window, the list is passed to Wlw_SetHeading
// too.
void lWin_SetupIntray(Widget shell)
{
    Wlw_CatchWmClose(shell, lWin_CloseCommand, true);
    const char* heading = Sin_GetIntrayHeadings(gtWidgetStore[0].stops);
    Wlw_SetHeading(itHeadingLabel, heading, gtWidgetStore[0].stops, itScrolledList);
}

Widget _create_wintray(Widget parent)
{
    // Builds the one instance into the shared variables, which UxCreateInstance ties to a new
    // context.
    wintray = Wlw_CreateShell(parent, "wintray", transientShellWidgetClass, "In Tray");

    itMainWindow = XmCreateMainWindow(wintray, "itMainWindow", nullptr, 0);
    itMenuBar = XmCreateMenuBar(itMainWindow, "itMenuBar", nullptr, 0);

    menu2_p5 = XmCreatePulldownMenu(itMenuBar, "menu2_p5", nullptr, 0);
    // The last argument is the command code that Vmn_CodeOf reads back from the client data in
    // lWin_MenuCallback.
    menu2_p1_b8 = Vmn_PushEntry(menu2_p5, "menu2_p1_b8", "Send a Message", 'S', "Ctrl <Key> s",
                                "Ctrl+S", lWin_MenuCallback, SIN_CMD_SENDMESSAGE);
    menu2_p1_b6 = Vmn_Separator(menu2_p5, "menu2_p1_b6");
    menu2_p1_b5 = Vmn_PushEntry(menu2_p5, "menu2_p1_b5", "Close In Tray", 'C', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_CLOSE);
    menu2_top_b4 = Vmn_Cascade(itMenuBar, "menu2_top_b4", "Action", 'A', menu2_p5);

    menu2_p2 = XmCreatePulldownMenu(itMenuBar, "menu2_p2", nullptr, 0);
    menu2_p2_b2 = Vmn_PushEntry(menu2_p2, "menu2_p2_b2", "Open", 'O', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_OPEN);
    menu2_p2_b3 = Vmn_PushEntry(menu2_p2, "menu2_p2_b3", "Print", 'P', "Ctrl <Key> p", "Ctrl+P",
                                lWin_MenuCallback, SIN_CMD_PRINT);
    menu2_p2_b4 = Vmn_PushEntry(menu2_p2, "menu2_p2_b4", "Attributes ...", 'A', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_ATTRIBUTES);
    menu2_p2_b5 = Vmn_Separator(menu2_p2, "menu2_p2_b5");
    menu2_p2_b11 = Vmn_PushEntry(menu2_p2, "menu2_p2_b11", "Forward", 'F', "Ctrl <Key> f", "Ctrl+F",
                                 lWin_MenuCallback, SIN_CMD_FORWARD);
    menu2_p2_b14 = Vmn_PushEntry(menu2_p2, "menu2_p2_b14", "Reply ...", 'R', "Ctrl <Key> r",
                                 "Ctrl+R", lWin_MenuCallback, SIN_CMD_REPLY);
    menu2_p2_b12 = Vmn_Separator(menu2_p2, "menu2_p2_b12");
    menu2_p2_b15 = Vmn_PushEntry(menu2_p2, "menu2_p2_b15", "Delete", 'D', "<Key> Delete", "Del",
                                 lWin_MenuCallback, SIN_CMD_DELETE);
    menu2_top_b2 = Vmn_Cascade(itMenuBar, "menu2_top_b2", "Items", 'I', menu2_p2);

    menu2_p3 = XmCreatePulldownMenu(itMenuBar, "menu2_p3", nullptr, 0);
    // Four sort toggles and Reverse Sort, with no Unsorted entry; all send through
    // lWin_SortCallback.
    menuSortDate = Vmn_ToggleEntry(menu2_p3, "menuSortDate", "Sort By Date", 'D', lWin_SortCallback,
                                   SIN_CMD_SORTDATE);
    menuSortSender = Vmn_ToggleEntry(menu2_p3, "menuSortSender", "sort By Sender", 'S',
                                     lWin_SortCallback, SIN_CMD_SORTSENDER);
    menuSortTitle = Vmn_ToggleEntry(menu2_p3, "menuSortTitle", "Sort By Title", 'T',
                                    lWin_SortCallback, SIN_CMD_SORTTITLE);
    menuSortType = Vmn_ToggleEntry(menu2_p3, "menuSortType", "Sort By tYpe", 'Y', lWin_SortCallback,
                                   SIN_CMD_SORTTYPE);
    menu2_p3_b4 = Vmn_Separator(menu2_p3, "menu2_p3_b4");
    menuSortReverse = Vmn_ToggleEntry(menu2_p3, "menuSortReverse", "Reverse Sort", 'R',
                                      lWin_SortCallback, SIN_CMD_SORTREVERSE);
    menu2_top_b3 = Vmn_Cascade(itMenuBar, "menu2_top_b3", "View", 'V', menu2_p3);

    menu2_p4 = XmCreatePulldownMenu(itMenuBar, "menu2_p4", nullptr, 0);
    menu2_p4_b4 = Vmn_PushEntry(menu2_p4, "menu2_p4_b4", "Index", 'I', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_INDEX);
    menu2_p4_b3 = Vmn_PushEntry(menu2_p4, "menu2_p4_b3", "Help On In Tray", 'H', "<Key> F1", "F1",
                                lWin_MenuCallback, SIN_CMD_HELPONINTRAY);
    menu2_p4_b2 = Vmn_PushEntry(menu2_p4, "menu2_p4_b2", "Using Help", 'U', nullptr, nullptr,
                                lWin_MenuCallback, SIN_CMD_USINGHELP);
    menu2_p4_b1 = Vmn_PushEntry(menu2_p4, "menu2_p4_b1", "About Amberlin Client ...", 'A', nullptr,
                                nullptr, lWin_MenuCallback, SIN_CMD_ABOUT);
    itHelpMenu = Vmn_Cascade(itMenuBar, "itHelpMenu", "Help", 'H', menu2_p4);
    // As XmNmenuHelpWidget, Motif puts the Help cascade at the right end of the menu bar.
    XtVaSetValues(itMenuBar, XmNmenuHelpWidget, itHelpMenu, nullptr);
    XtManageChild(itMenuBar);

    // The scrolled window starts at 860 by 320 pixels and the list shows 15 lines; the label and
    // scroll bar arguments are left empty, unlike the folder window's.
    Wlw_CreateListArea(itMainWindow, itMenuBar,
                       {"itMainForm", "itHeadingLabel", "itScrolledWindow", "itScrolledList"}, WlwArgs(),
                       WlwArgs().set(XmNwidth, 860).set(XmNheight, 320),
                       WlwArgs().set(XmNvisibleItemCount, 15), itScrolledList_defaultActionCallback,
                       {&itMainForm, &itHeadingLabel, &itScrolledWindow, &itScrolledList});
    // Realized but not mapped; the heading waits for lWin_SetupIntray.
    Wlw_RealizeUnmapped(wintray);
    return wintray;
}

}  // namespace

Widget create_wintray(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wintray(parent); });
}

Widget Win_GetIntrayShell()
{
    // NULL before the first Show; afterwards the shell, whether shown or not.
    if (gWidgetCount == 0) return nullptr;
    lWin_UseInstance();
    return wintray;
}

WindowHandle Win_ShowIntrayWindow(int x, int y, int width, int height)
{
    UTR_FUNC("Win_ShowIntrayWindow");
    // none means no instance could be had, and made means it was built just now; only then is
    // setup run, so the close handler is not attached twice.
    const WlwTaken taken =
        Wlw_TakeSingle(gWidgetCount, gSpareWidgets, gtWidgetStore[0].context, "wintray", create_wintray);
    if (taken == WlwTaken::none) return 0;
    lWin_UseInstance();
    if (taken == WlwTaken::made) lWin_SetupIntray(wintray);
    Wlw_PlaceShell(wintray, x, y, width, height, nullptr);
    // Always the fixed WIN_HANDLE, since there is one instance.
    Wlw_PopupRegistered(WIN_HANDLE, wintray, itScrolledList);
    return WIN_HANDLE;
}

int Win_CloseIntrayWindow(int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Win_CloseIntrayWindow");
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    // Unlike the folder window, the window leaves vdrag's registry before it is popped down; the
    // result is 0 in every case.
    Vdd_UnRegisterWin(WIN_HANDLE);
    ++gSpareWidgets;
    Wlw_PopdownPlace(wintray, x, y, width, height);
    return 0;
}

int Win_AddChildrenToIntray(int position, int count, const char* lines)
{
    // Unlike the folder window, nothing is deselected, and a count of 0 or less returns before the
    // context is touched.
    if (gWidgetCount == 0 || count <= 0) return 0;
    lWin_UseInstance();
    return Wlw_AddLines(itScrolledList, position, count, lines, gtWidgetStore[0].stops);
}

int Win_UpdateChildInIntray(int position, const char* line)
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    Wlw_ReplaceLine(itScrolledList, position, line, gtWidgetStore[0].stops);
    return 0;
}

int Win_DeleteChildFromIntray(int position)
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    // position is 1-based; by Motif's rule 0 removes the last line.
    XmListDeletePos(itScrolledList, position);
    return 0;
}

int Win_ClearIntrayChildren()
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    Wlw_ClearList(itScrolledList);
    return 0;
}

int Win_ShowIntrayChildren()
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    Wlw_ShowList(itScrolledList);
    return 0;
}

int Win_RaiseIntray()
{
    if (gWidgetCount == 0) return 0;
    lWin_UseInstance();
    Wlw_Remap(wintray);
    return 0;
}

void Win_SetSortMenu(int item, int reverse)
{
    if (gWidgetCount == 0) return;
    lWin_UseInstance();
    // The four sort toggles in menu order, hence the count 4; Reverse Sort is set apart.
    const Widget toggles[] = {menuSortDate, menuSortSender, menuSortTitle, menuSortType};
    Wlw_SetSortToggles(toggles, 4, item, menuSortReverse, reverse);
}
