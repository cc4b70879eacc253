// The Filing Cabinet and folder windows: the interface definition "wfolder".
#include "wfolder.h"

#include "globals.h"
#include "sfolder.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "wlistwin.h"
#include "xmwrap.h"

// Builds and drives up to WFO_MAXWINDOWS instances of one folder window definition, each a menu
// bar over a headed list of lines. All instances share the static widget variables below, so every
// routine first makes one instance current with UxPutContext before using wfolder, foScrolledList
// or the toggles. Wfo_ShowFolderWindow takes or builds an entry and numbers it with a handle, and
// the other Wfo_ calls find the entry again by that handle. User actions flow the other way: a
// menu entry, a double click or the window manager's Close reaches lWfo_Cmd, which finds the
// instance from the widget and hands the command and the list selection to Sfo_UserCommand.
static Widget wfolder;
static Widget foMainWindow;
static Widget foMenuBar;
static Widget menu2_p1;
static Widget menu2_p1_b4;
static Widget menu2_p1_b9;
static Widget menu2_p1_b2;
static Widget menu2_top_b1;
static Widget menu2_p8;
static Widget menu2_p2_b1;
static Widget menu2_p2_b24;
static Widget menu2_p2_b23;
static Widget menu2_p2_b7;
static Widget menu2_p2_b6;
static Widget menu2_p2_b21;
static Widget menu2_p2_b20;
static Widget menu2_p2_b18;
static Widget menu2_p2_b16;
static Widget menu2_p2_b13;
static Widget menu2_top_b6;
static Widget menu2_p3;
static Widget foSortDate;
static Widget foSortCreator;
static Widget foSortTitle;
static Widget foSortType;
static Widget foUnsorted;
static Widget menu2_p3_b4;
static Widget foSortReverse;
static Widget menu2_top_b5;
static Widget menu2_p6;
static Widget menu2_p4_b4;
static Widget menu2_p4_b3;
static Widget menu2_p4_b2;
static Widget menu2_p4_b1;
static Widget foHelpMenu;
static Widget foMainForm;
static Widget foHeadingLabel;
static Widget foScrolledWindow;
static Widget foScrolledList;
// Lists the addresses of every widget variable above for the definition (mgDefinition, used by
// create_wfolder); the context saved in each entry is switched in through these.
UX_DEFINITION(&wfolder, &foMainWindow, &foMenuBar, &menu2_p1, &menu2_p1_b4, &menu2_p1_b9, &menu2_p1_b2,
              &menu2_top_b1, &menu2_p8, &menu2_p2_b1, &menu2_p2_b24, &menu2_p2_b23, &menu2_p2_b7,
              &menu2_p2_b6, &menu2_p2_b21, &menu2_p2_b20, &menu2_p2_b18, &menu2_p2_b16, &menu2_p2_b13,
              &menu2_top_b6, &menu2_p3, &foSortDate, &foSortCreator, &foSortTitle, &foSortType,
              &foUnsorted, &menu2_p3_b4, &foSortReverse, &menu2_top_b5, &menu2_p6, &menu2_p4_b4,
              &menu2_p4_b3, &menu2_p4_b2, &menu2_p4_b1, &foHelpMenu, &foMainForm, &foHeadingLabel,
              &foScrolledWindow, &foScrolledList)

namespace {

// One instance of the window.
struct FolderWindowEntry {
    // The instance's context; passing it to UxPutContext makes the shared widget variables name
    // this instance's widgets.
    InterfaceContext* context;
    // Cleared by Wfo_CloseFolderWindow, and lWfo_Shown rejects an entry where it is 0, so a closed
    // handle gets -2 from the list calls.
    int inUse;           // 1 while the instance is shown
    Window xWindow;      // the shell's X window, set when shown
    // Refilled by Sfo_GetFolderHeadings on each Show and passed to every add or replace of a line,
    // so lines line up under the heading in force.
    ColumnStops stops;   // where the fields of its lines start
};

// Entries in build order: index k has handle WFO_HANDLEBASE + k, and only the first gWidgetCount
// are built. gSpareWidgets counts closed entries that may be handed out again; Close adds one and
// Wlw_TakeEntry is given both counters.
FolderWindowEntry gtWidgetStore[WFO_MAXWINDOWS] = {};
int gWidgetCount = 0;
int gSpareWidgets = 0;

// The handle comes from the entry's index in the store: the third entry, index 2, gets 201 + 2 =
// 203.
WindowHandle lWfo_Handle(const FolderWindowEntry* entry)
{
    return WFO_HANDLEBASE + static_cast<int>(entry - gtWidgetStore);
}

// The built entry of a handle, NULL when none.
FolderWindowEntry* lWfo_Entry(WindowHandle handle)
{
    // Inverse of lWfo_Handle: 203 gives index 2, valid once three entries are built; 0 or any
    // handle outside 201 to 200 + gWidgetCount gives NULL. A built but closed entry is still
    // returned.
    const int index = handle - WFO_HANDLEBASE;
    if (index < 0 || index >= gWidgetCount) return nullptr;
    return &gtWidgetStore[index];
}

// The shown entry of a handle made current, NULL when none.
FolderWindowEntry* lWfo_Shown(WindowHandle handle)
{
    // The context is switched only on success, so callers may use wfolder and foScrolledList right
    // after a non-NULL result; on NULL the context in force is left as it was.
    FolderWindowEntry* entry = lWfo_Entry(handle);
    if (entry == nullptr || entry->inUse == 0) return nullptr;
    UxPutContext(wfolder, entry->context);
    return entry;
}

// The entry of the instance that holds the widget, NULL when none.
FolderWindowEntry* lWfo_FindWidgetStore(Widget w)
{
    // Searches the first gWidgetCount entries; a negative index means the widget belongs to no
    // built instance.
    const int index = Wlw_FindEntry(gtWidgetStore, gWidgetCount, w, "folder");
    return index >= 0 ? &gtWidgetStore[index] : nullptr;
}

void lWfo_Cmd(Widget w, int code)
{
    UTR_FUNC("lWfo_Cmd");
    // The instance is found from the widget (a menu entry, the list or the shell) rather than from
    // the context in force, which may belong to another folder.
    FolderWindowEntry* entry = lWfo_FindWidgetStore(w);
    if (entry == nullptr) {
        Utr_Msgf("command failed, could not find widgetstore entry for window");
        return;
    }
    // Made current before anything reads foScrolledList or wfolder; GlobalCurrentWindow then lets
    // dialogs opened by the command, such as Create New or Copy From File, be built on this shell.
    UxPutContext(wfolder, entry->context);
    GlobalCurrentWindow = wfolder;
    // The four help commands need no selection and never reach sfolder; each asks for its own help
    // topic and returns.
    switch (code) {
    case SFO_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case SFO_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case SFO_CMD_HELPONFOLDERS: Whp_HelpRequest(5102); return;
    case SFO_CMD_INDEX: Whp_HelpRequest(5002); return;
    default: break;
    }
    // Any other command goes with the selected positions to Sfo_UserCommand; handle and code are
    // copied into the closure, so it does not depend on the context staying current.
    const WindowHandle handle = lWfo_Handle(entry);
    Wlw_RunOnSelection(foScrolledList, [handle, code](int* positions, int count) {
        Sfo_UserCommand(handle, code, positions, count);
    });
}

void lWfo_MenuCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWfo_Cmd(w, Vmn_CodeOf(clientData));
}

// The View menu's toggles send their code whenever the user changes them;
// Wfo_SetSortMenu sets them without calling back.
void lWfo_SortCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWfo_Cmd(w, Vmn_CodeOf(clientData));
}

// A double click or Return on a line sends the same command as Items > Open.
void foScrolledList_defaultActionCallback(Widget w, XtPointer, XtPointer)
{
    lWfo_Cmd(w, SFO_CMD_OPEN);
}

// The window manager's Close is sent as the Action menu's Close, so sfolder decides how the window
// goes away.
void lWfo_CloseCommand(Widget w, XtPointer, XtPointer)
{
    lWfo_Cmd(w, SFO_CMD_CLOSE);
}

// Runs once per built instance, after it is realized; the heading is left to Wfo_ShowFolderWindow.
void lWfo_SetupFolder(Widget shell)
{
    Wlw_CatchWmClose(shell, lWfo_CloseCommand, true);
    Wlw_UseListFont(foHeadingLabel, foScrolledList);
}

Widget _create_wfolder(Widget parent)
{
    // Builds one instance into the shared variables, which UxCreateInstance ties to a new context.
    // Each pulldown is filled before its cascade is made.
    wfolder = Wlw_CreateShell(parent, "wfolder", transientShellWidgetClass, "Folder");

    foMainWindow = XmCreateMainWindow(wfolder, "foMainWindow", nullptr, 0);
    foMenuBar = XmCreateMenuBar(foMainWindow, "foMenuBar", nullptr, 0);

    menu2_p1 = XmCreatePulldownMenu(foMenuBar, "menu2_p1", nullptr, 0);
    // The last argument is the command code that Vmn_CodeOf reads back from the client data in
    // lWfo_MenuCallback.
    menu2_p1_b4 = Vmn_PushEntry(menu2_p1, "menu2_p1_b4", "Send a Message", 'S', "Ctrl <Key> s", "Ctrl+S",
                                lWfo_MenuCallback, SFO_CMD_SENDMESSAGE);
    menu2_p1_b9 = Vmn_Separator(menu2_p1, "menu2_p1_b9");
    menu2_p1_b2 = Vmn_PushEntry(menu2_p1, "menu2_p1_b2", "Close", 'C', nullptr, nullptr, lWfo_MenuCallback,
                                SFO_CMD_CLOSE);
    menu2_top_b1 = Vmn_Cascade(foMenuBar, "menu2_top_b1", "Action", 'A', menu2_p1);

    menu2_p8 = XmCreatePulldownMenu(foMenuBar, "menu2_p8", nullptr, 0);
    menu2_p2_b1 = Vmn_PushEntry(menu2_p8, "menu2_p2_b1", "Create New ...", 'N', "Ctrl <Key> n", "Ctrl+N",
                                lWfo_MenuCallback, SFO_CMD_CREATENEW);
    menu2_p2_b24 = Vmn_PushEntry(menu2_p8, "menu2_p2_b24", "Open", 'O', nullptr, nullptr, lWfo_MenuCallback,
                                 SFO_CMD_OPEN);
    menu2_p2_b23 = Vmn_PushEntry(menu2_p8, "menu2_p2_b23", "Print", 'P', "Ctrl <Key> p", "Ctrl+P",
                                 lWfo_MenuCallback, SFO_CMD_PRINT);
    menu2_p2_b7 = Vmn_PushEntry(menu2_p8, "menu2_p2_b7", "Attributes ...", 'A', nullptr, nullptr,
                                lWfo_MenuCallback, SFO_CMD_ATTRIBUTES);
    menu2_p2_b6 = Vmn_Separator(menu2_p8, "menu2_p2_b6");
    menu2_p2_b21 = Vmn_PushEntry(menu2_p8, "menu2_p2_b21", "Copy From File ...", 'C', nullptr, nullptr,
                                 lWfo_MenuCallback, SFO_CMD_COPYFROMFILE);
    menu2_p2_b20 = Vmn_PushEntry(menu2_p8, "menu2_p2_b20", "Copy To File ...", 'T', nullptr, nullptr,
                                 lWfo_MenuCallback, SFO_CMD_COPYTOFILE);
    menu2_p2_b18 = Vmn_PushEntry(menu2_p8, "menu2_p2_b18", "Forward", 'F', "Ctrl <Key> f", "Ctrl+F",
                                 lWfo_MenuCallback, SFO_CMD_FORWARD);
    menu2_p2_b16 = Vmn_Separator(menu2_p8, "menu2_p2_b16");
    menu2_p2_b13 = Vmn_PushEntry(menu2_p8, "menu2_p2_b13", "Delete", 'D', "<Key> Delete", "Del",
                                 lWfo_MenuCallback, SFO_CMD_DELETE);
    menu2_top_b6 = Vmn_Cascade(foMenuBar, "menu2_top_b6", "Items", 'I', menu2_p8);

    menu2_p3 = XmCreatePulldownMenu(foMenuBar, "menu2_p3", nullptr, 0);
    // The toggles send through lWfo_SortCallback, so a sort choice takes the same lWfo_Cmd path as
    // the push entries.
    foSortDate = Vmn_ToggleEntry(menu2_p3, "foSortDate", "Sort By Date", 'D', lWfo_SortCallback,
                                 SFO_CMD_SORTDATE);
    foSortCreator = Vmn_ToggleEntry(menu2_p3, "foSortCreator", "Sort By Creator", 'C', lWfo_SortCallback,
                                    SFO_CMD_SORTCREATOR);
    foSortTitle = Vmn_ToggleEntry(menu2_p3, "foSortTitle", "Sort By Title", 'T', lWfo_SortCallback,
                                  SFO_CMD_SORTTITLE);
    foSortType = Vmn_ToggleEntry(menu2_p3, "foSortType", "Sort By tYpe", 'Y', lWfo_SortCallback,
                                 SFO_CMD_SORTTYPE);
    foUnsorted = Vmn_ToggleEntry(menu2_p3, "foUnsorted", "Unsorted", 'U', lWfo_SortCallback, SFO_CMD_UNSORTED);
    menu2_p3_b4 = Vmn_Separator(menu2_p3, "menu2_p3_b4");
    foSortReverse = Vmn_ToggleEntry(menu2_p3, "foSortReverse", "Reverse Sort", 'R', lWfo_SortCallback,
                                    SFO_CMD_SORTREVERSE);
    menu2_top_b5 = Vmn_Cascade(foMenuBar, "menu2_top_b5", "View", 'V', menu2_p3);

    menu2_p6 = XmCreatePulldownMenu(foMenuBar, "menu2_p6", nullptr, 0);
    menu2_p4_b4 = Vmn_PushEntry(menu2_p6, "menu2_p4_b4", "Index", 'I', nullptr, nullptr, lWfo_MenuCallback,
                                SFO_CMD_INDEX);
    menu2_p4_b3 = Vmn_PushEntry(menu2_p6, "menu2_p4_b3", "Help On Folders", 'H', "<Key> F1", "F1",
                                lWfo_MenuCallback, SFO_CMD_HELPONFOLDERS);
    menu2_p4_b2 = Vmn_PushEntry(menu2_p6, "menu2_p4_b2", "Using Help", 'U', nullptr, nullptr,
                                lWfo_MenuCallback, SFO_CMD_USINGHELP);
    menu2_p4_b1 = Vmn_PushEntry(menu2_p6, "menu2_p4_b1", "About Amberlin Client ...", 'A', nullptr, nullptr,
                                lWfo_MenuCallback, SFO_CMD_ABOUT);
    foHelpMenu = Vmn_Cascade(foMenuBar, "foHelpMenu", "Help", 'H', menu2_p6);
    // As XmNmenuHelpWidget, Motif puts the Help cascade at the right end of the menu bar.
    XtVaSetValues(foMenuBar, XmNmenuHelpWidget, foHelpMenu, nullptr);
    XtManageChild(foMenuBar);

    // Adds the heading label and the list below the menu bar; the names and the four result
    // variables go in the same order. The list shows ten lines and its scroll bars stay shown
    // (XmSTATIC).
    Wlw_CreateListArea(foMainWindow, foMenuBar,
                       {"foMainForm", "foHeadingLabel", "foScrolledWindow", "foScrolledList"},
                       WlwArgs().set(XmNhighlightOnEnter, False),
                       WlwArgs().set(XmNshadowThickness, 0).set(XmNscrollBarDisplayPolicy, XmSTATIC),
                       WlwArgs().set(XmNvisibleItemCount, 10), foScrolledList_defaultActionCallback,
                       {&foMainForm, &foHeadingLabel, &foScrolledWindow, &foScrolledList});
    // Realized but not mapped, so the instance has its X window, which Wfo_ShowFolderWindow
    // records, while staying hidden until shown.
    Wlw_RealizeUnmapped(wfolder);
    lWfo_SetupFolder(wfolder);
    return wfolder;
}

}  // namespace

Widget create_wfolder(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wfolder(parent); });
}

WindowHandle Wfo_ShowFolderWindow(int x, int y, int width, int height, const char* title)
{
    UTR_FUNC("Wfo_ShowFolderWindow");
    // Reuses a spare entry or builds a new one with create_wfolder, within WFO_MAXWINDOWS; NULL
    // makes the handle 0.
    FolderWindowEntry* entry = Wlw_TakeEntry(gtWidgetStore, gWidgetCount, gSpareWidgets, WFO_MAXWINDOWS,
                                             "folders", "folder", "wfolder", create_wfolder);
    if (entry == nullptr) return 0;
    // Must come before wfolder is read, since the static still names whichever instance was used
    // last.
    UxPutContext(wfolder, entry->context);
    entry->inUse = 1;
    // XtWindow has a value here because the instance was realized when built.
    entry->xWindow = XtWindow(wfolder);

    // Every Show: the instance may have served the Filing Cabinet before a
    // folder, or the other way round.
    const char* heading = Sfo_GetFolderHeadings(entry->stops);
    Wlw_SetHeading(foHeadingLabel, heading, entry->stops, nullptr);

    // A NULL title is shown as an empty one.
    Wlw_PlaceShell(wfolder, x, y, width, height, title != nullptr ? title : "");
    const WindowHandle handle = lWfo_Handle(entry);
    // The same handle is given to Vdd_UnRegisterWin on Close.
    Wlw_PopupRegistered(handle, wfolder, foScrolledList);
    return handle;
}

int Wfo_CloseFolderWindow(WindowHandle handle, int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Wfo_CloseFolderWindow");
    // An unknown or already closed handle returns at once, so a second Close on a handle counts no
    // second spare.
    FolderWindowEntry* entry = lWfo_Shown(handle);
    if (entry == nullptr) return 0;
    // The entry is freed and counted as spare before the popdown, ready for the next Show.
    entry->inUse = 0;
    ++gSpareWidgets;
    Wlw_PopdownPlace(wfolder, x, y, width, height);
    // Takes the window out of vdrag's registry under its handle.
    Vdd_UnRegisterWin(handle);
    // The result is 0 whether or not a window was closed.
    return 0;
}

int Wfo_AddChildrenToFolder(WindowHandle handle, int position, int count, const char* lines)
{
    FolderWindowEntry* entry = lWfo_Shown(handle);
    // -2 when the handle has no shown instance, as in each list call below.
    if (entry == nullptr) return -2;
    // Deselects before the count test, so even an empty add clears the selection.
    XmListDeselectAllItems(foScrolledList);
    if (count <= 0) return 0;
    // Lines are laid out on the stops set at Show; the result is Wlw_AddLines's.
    return Wlw_AddLines(foScrolledList, position, count, lines, entry->stops);
}

int Wfo_UpdateChildInFolder(WindowHandle handle, int position, const char* line)
{
    FolderWindowEntry* entry = lWfo_Shown(handle);
    if (entry == nullptr) return -2;
    Wlw_ReplaceLine(foScrolledList, position, line, entry->stops);
    return 0;
}

int Wfo_DeleteChildFromFolder(WindowHandle handle, int position)
{
    if (lWfo_Shown(handle) == nullptr) return -2;
    // position is 1-based; by Motif's rule 0 removes the last line.
    XmListDeletePos(foScrolledList, position);
    return 0;
}

int Wfo_ClearFolderChildren(WindowHandle handle)
{
    if (lWfo_Shown(handle) == nullptr) return -2;
    Wlw_ClearList(foScrolledList);
    return 0;
}

int Wfo_ShowFolderChildren(WindowHandle handle)
{
    if (lWfo_Shown(handle) == nullptr) return -2;
    Wlw_ShowList(foScrolledList);
    return 0;
}

int Wfo_RaiseFolder(WindowHandle handle)
{
    if (lWfo_Shown(handle) == nullptr) return -2;
    Wlw_Remap(wfolder);
    return 0;
}

void Wfo_SetSortMenu(int item, int reverse, WindowHandle handle)
{
    if (lWfo_Shown(handle) == nullptr) return;
    // Order matters: items 1 to 5 pick these in turn, matching the header's numbering, and 5 is
    // their count; Reverse Sort is set apart.
    const Widget toggles[] = {foSortDate, foSortCreator, foSortTitle, foSortType, foUnsorted};
    Wlw_SetSortToggles(toggles, 5, item, foSortReverse, reverse);
}

Widget Wfo_GetShell(WindowHandle handle)
{
    // Uses lWfo_Entry, not lWfo_Shown, so a built but closed instance still answers; the context
    // is switched all the same.
    const FolderWindowEntry* entry = lWfo_Entry(handle);
    if (entry == nullptr) return nullptr;
    UxPutContext(wfolder, entry->context);
    return wfolder;
}

Widget Wfo_GetList(WindowHandle handle)
{
    const FolderWindowEntry* entry = lWfo_Entry(handle);
    if (entry == nullptr) return nullptr;
    UxPutContext(wfolder, entry->context);
    return foScrolledList;
}
