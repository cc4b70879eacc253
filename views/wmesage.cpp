// The message window: the interface definition "wmesage".
#include "wmesage.h"

#include "globals.h"
#include "smesage.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "wlistwin.h"
#include "xmwrap.h"

#include <cstdlib>

// Each widget variable here holds the current instance's widget; lWms_Use switches them to another
// instance's context.
static Widget wmesage;
static Widget mainWindow3;
static Widget msMenuBar;
static Widget msActionMenu;
static Widget msPrintMessage;
static Widget msReply;
static Widget msForwardMessage;
static Widget msActionSep1;
static Widget msCloseMessage;
static Widget msActionSep2;
static Widget msCloseDelete;
static Widget msActionCascade;
static Widget msItemsMenu;
static Widget msCreateNew;
static Widget msOpen;
static Widget msPrint;
static Widget msAttributes;
static Widget msItemsSep1;
static Widget msCopyFromFile;
static Widget msCopyToFile;
static Widget msForward;
static Widget msItemsSep2;
static Widget msDelete;
static Widget msItemsCascade;
static Widget msHelpMenu;
static Widget msIndex;
static Widget msHelpOnMessage;
static Widget msUsingHelp;
static Widget msAbout;
static Widget msHelpCascade;
static Widget scrolledWindow4;
static Widget msMainText;
UX_DEFINITION(&wmesage, &mainWindow3, &msMenuBar, &msActionMenu, &msPrintMessage, &msReply,
              &msForwardMessage, &msActionSep1, &msCloseMessage, &msActionSep2, &msCloseDelete,
              &msActionCascade, &msItemsMenu, &msCreateNew, &msOpen, &msPrint, &msAttributes,
              &msItemsSep1, &msCopyFromFile, &msCopyToFile, &msForward, &msItemsSep2, &msDelete,
              &msItemsCascade, &msHelpMenu, &msIndex, &msHelpOnMessage, &msUsingHelp, &msAbout,
              &msHelpCascade, &scrolledWindow4, &msMainText)

namespace {

// The item table grows in steps of this many entries.
constexpr int ITEM_GROWTH = 10;

// One item of the text: where it ends (exclusive; it begins where the item
// before it ends, item 0 at 0) and whether it is selected.
struct MessageItemRange {
    // Item 0 is the body, later items are parts; with ends 10, 30, 45, the body spans 0..10 and
    // part 1 spans 10..30.
    XmTextPosition end;
    // Set and cleared only through the click, keyboard and clear functions below.
    int selected;
};

// One built message window; it stays in the store after closing (inUse 0) and is reused by
// Wlw_TakeEntry.
struct MessageWindowEntry {
    InterfaceContext* context;
    Window xWindow;
    int inUse;
    int count;     // items in the text, the body included
    int capacity;  // entries the item table holds
    int current;   // the keyboard's current item
    MessageItemRange* items;
};

// Entries 0 to gWidgetCount - 1 are built; gSpareWidgets counts those built and not in use.
MessageWindowEntry gtWidgetStore[WMS_MAXWINDOWS] = {};
int gWidgetCount = 0;
int gSpareWidgets = 0;
// The item the reader fills next: -1 for a fresh window, count when appending, or the item being
// reread.
int gCurrentReadItem = -1;
// The timer of the running read and the window it reads into.
XtIntervalId gReadTimer = 0;
// Lets a close stop the read only when it belongs to the window being closed.
WindowHandle gReadTimerHandle = 0;

WindowHandle lWms_Handle(const MessageWindowEntry* entry)
{
    // Handles run from WMS_HANDLEBASE, one per store index; lWms_Entry maps them back.
    return WMS_HANDLEBASE + static_cast<int>(entry - gtWidgetStore);
}

MessageWindowEntry* lWms_Entry(WindowHandle handle)
{
    // Accepts any built entry, in use or not; callers that need a shown window test inUse
    // themselves.
    const int index = handle - WMS_HANDLEBASE;
    if (index < 0 || index >= gWidgetCount) return nullptr;
    return &gtWidgetStore[index];
}

void lWms_Use(const MessageWindowEntry* entry)
{
    // Every function below calls this before touching wmesage or msMainText, since those variables
    // point to whichever instance is current.
    UxPutContext(wmesage, entry->context);
}

// The entry of the instance that holds the widget, made current; NULL when
// none.
MessageWindowEntry* lWms_FindEntry(Widget w)
{
    const int index = Wlw_FindEntry(gtWidgetStore, gWidgetCount, w, "message");
    MessageWindowEntry* found = index >= 0 ? &gtWidgetStore[index] : nullptr;
    if (found != nullptr) lWms_Use(found);
    return found;
}

XmTextPosition lWms_Start(const MessageWindowEntry* entry, int item)
{
    // Items are contiguous, so an item starts where the one before it ends.
    return item <= 0 ? 0 : entry->items[item - 1].end;
}

void lWms_Highlight(const MessageWindowEntry* entry, int item, XmHighlightMode mode)
{
    XmTextSetHighlight(msMainText, lWms_Start(entry, item), entry->items[item].end, mode);
}

void lWms_ClearSelection(MessageWindowEntry* entry)
{
    // Clears the highlight over the whole text, then every selected flag, so the flags and the
    // highlight stay in step.
    XmTextSetHighlight(msMainText, 0, XmTextGetLastPosition(msMainText), XmHIGHLIGHT_NORMAL);
    for (int i = 0; i < entry->count; ++i) entry->items[i].selected = 0;
}

void lWms_SelectAlone(MessageWindowEntry* entry, int item)
{
    // The body (item 0), -1 and positions past the last part select nothing and clear the
    // selection.
    if (item < 1 || item >= entry->count) {
        lWms_ClearSelection(entry);
        return;
    }
    // Clicking a part that is already selected keeps any other parts chosen by Ctrl-click.
    if (entry->items[item].selected != 0) return;
    lWms_ClearSelection(entry);
    lWms_Highlight(entry, item, XmHIGHLIGHT_SELECTED);
    entry->items[item].selected = 1;
    Utr_Msgf("The %d Object was selected", item);
}

// The part under the pointer, -1 for none (the body or below the last part).
int lWms_LocatePart(const MessageWindowEntry* entry, const XEvent* event)
{
    int y = 0;
    if (event != nullptr && (event->type == ButtonPress || event->type == ButtonRelease)) {
        // Only button events carry a y; any other event measures at the top line (y 0).
        y = event->xbutton.y;
    }
    // The position of the first character on the line under the pointer, taken one pixel in from
    // the left edge.
    const XmTextPosition position = XmTextXYToPos(msMainText, 1, static_cast<Position>(y));
    Utr_Msgf("Character position is %ld", static_cast<long>(position));
    int item = -1;
    for (int i = 0; i < entry->count; ++i) {
        // The first item ending after the position holds it; with ends 10, 30, 45, position 12
        // falls in part 1.
        if (entry->items[i].end > position) {
            item = i;
            break;
        }
    }
    Utr_Msgf("Object No. is %d", item);
    // Folds the body (0) into -1, so callers see only parts 1 and up.
    return item >= 1 ? item : -1;
}

// Removes the item's text; the ends of it and every later item move down.
XmTextPosition lWms_RemoveText(MessageWindowEntry* entry, int item)
{
    // Example: with ends 10, 30, 45, removing part 1 takes 20 characters and gives ends 10, 10,
    // 25, leaving part 1 empty in place.
    const XmTextPosition start = lWms_Start(entry, item);
    const XmTextPosition length = entry->items[item].end - start;
    // An empty item is skipped, since there is no text to replace.
    if (length > 0) XmTextReplace(msMainText, start, entry->items[item].end, const_cast<char*>(""));
    for (int i = item; i < entry->count; ++i) entry->items[i].end -= length;
    return length;
}

// Inserts text without moving what the user sees: the insertion cursor
// (hidden) would otherwise follow text inserted at it and scroll the window
// along. Text inserted after both the cursor and the top line (the reader
// appending below what is shown) moves neither and is inserted alone:
// setting the cursor and the top line again costs more the longer the text
// is (half a millisecond a step near a million characters).
void lWms_InsertInPlace(XmTextPosition position, const char* text)
{
    // Both are read before inserting, because the insertion can move them.
    const XmTextPosition top = XmTextGetTopCharacter(msMainText);
    const XmTextPosition cursor = XmTextGetInsertionPosition(msMainText);
    XmTextInsert(msMainText, position, const_cast<char*>(text));
    // The early return skips the costly repositioning for the common append below the view.
    if (position > top && position > cursor) return;
    // The cursor goes to the top character rather than back where it was, so it cannot drag the
    // view along.
    XmTextSetInsertionPosition(msMainText, top);
    XmTextSetTopCharacter(msMainText, top);
}

void lWms_StopTimer()
{
    // Zero means no timer is pending.
    if (gReadTimer != 0) XtRemoveTimeOut(gReadTimer);
    gReadTimer = 0;
    gReadTimerHandle = 0;
}

void lWms_CallRead(XtPointer clientData, XtIntervalId* id)
{
    UTR_FUNC("lWms_CallRead");
    // The handle travels in the timer's client data as an integer, so no pointer to the entry is
    // kept across steps.
    const WindowHandle handle = static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(clientData));
    // A direct call passes id NULL and starts the read (init 1); a timer call continues it.
    const int init = id == nullptr ? 1 : 0;
    if (id != nullptr) {
        // Xt drops a timeout once it fires, so the fired id is cleared here and never removed
        // again.
        gReadTimer = 0;
        gReadTimerHandle = 0;
    }
    Wgl_cursorWaitOn();
    const int result = Sms_ReadChildren(init, gCurrentReadItem);
    Wgl_cursorWaitOff();
    // A non-zero result ends the read: no further step is scheduled.
    if (result != 0) return;
    MessageWindowEntry* entry = lWms_Entry(handle);
    // Checked after the step, because the window may have been closed while it ran.
    if (entry == nullptr || entry->inUse == 0) return;
    lWms_Use(entry);
    // Removes any other pending timer first, so at most one read runs at a time.
    lWms_StopTimer();
    gReadTimerHandle = handle;
    // Each step is followed by the next after SMS_STEPMS, so the interface keeps responding
    // between steps.
    gReadTimer = XtAppAddTimeOut(XtWidgetToApplicationContext(wmesage), SMS_STEPMS, lWms_CallRead,
                                 clientData);
}

void lWms_Cmd(Widget w, int code)
{
    UTR_FUNC("lWms_Cmd");
    MessageWindowEntry* entry = lWms_FindEntry(w);
    if (entry == nullptr) {
        Utr_Msgf("command failed, could not find widgetstore entry for window");
        return;
    }
    // Marks this instance for what the command then does.
    GlobalCurrentWindow = wmesage;
    switch (code) {
    // The help entries are handled here and never reach sintray's commands.
    case SMS_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case SMS_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case SMS_CMD_HELPONMESSAGE: Whp_HelpRequest(5103); return;
    case SMS_CMD_INDEX: Whp_HelpRequest(5002); return;
    default: break;
    }
    Wgl_cursorWaitOn();
    const WindowHandle handle = lWms_Handle(entry);
    int* selected = nullptr;
    int count = 0;
    // The selected parts go with every other command; the array comes from malloc, so free on NULL
    // is harmless.
    Wms_GetCurrentSelections(handle, &selected, &count);
    Sms_UserCommand(handle, code, selected, count);
    std::free(selected);
    Wgl_cursorWaitOff();
}

void lWms_MenuCallback(Widget w, XtPointer clientData, XtPointer)
{
    lWms_Cmd(w, Vmn_CodeOf(clientData));
}

void lWms_CloseCommand(Widget w, XtPointer, XtPointer)
{
    lWms_Cmd(w, SMS_CMD_CLOSE);
}

// The keyboard's selection: the current item moves by step, wrapping over
// the parts, and is selected alone at the top of the text.
void lWms_SelectStep(Widget w, int step)
{
    MessageWindowEntry* entry = lWms_FindEntry(w);
    // Needs at least one part besides the body.
    if (entry == nullptr || entry->count < 2) return;
    const int parts = entry->count - 1;
    int item = entry->current + step;
    // Wraps at both ends: with three parts, stepping forward from 3 gives 1 and stepping back from
    // 0 gives 3.
    if (item > parts) item = 1;
    if (item < 1) item = parts;
    entry->current = item;
    lWms_SelectAlone(entry, item);
    // Scrolls so the part starts at the top of the text.
    XmTextSetTopCharacter(msMainText, lWms_Start(entry, item));
}

Widget _create_wmesage(Widget parent)
{
    wmesage = Wlw_CreateShell(parent, "wmesage", topLevelShellWidgetClass, "Message");
    MGInstallMwmCloseCallback(wmesage);

    mainWindow3 = XmCreateMainWindow(wmesage, "mainWindow3", nullptr, 0);
    msMenuBar = XmCreateMenuBar(mainWindow3, "msMenuBar", nullptr, 0);

    msActionMenu = XmCreatePulldownMenu(msMenuBar, "msActionMenu", nullptr, 0);
    msPrintMessage = Vmn_PushEntry(msActionMenu, "msPrintMessage", "Print Message", 'P',
                                   "Ctrl <Key> p", "Ctrl+P", lWms_MenuCallback, SMS_CMD_PRINTMESSAGE);
    msReply = Vmn_PushEntry(msActionMenu, "msReply", "Reply To Message ...", 'R', "Ctrl <Key> r",
                            "Ctrl+R", lWms_MenuCallback, SMS_CMD_REPLY);
    msForwardMessage = Vmn_PushEntry(msActionMenu, "msForwardMessage", "Forward Message", 'F',
                                     "Ctrl <Key> f", "Ctrl+F", lWms_MenuCallback,
                                     SMS_CMD_FORWARDMESSAGE);
    msActionSep1 = Vmn_Separator(msActionMenu, "msActionSep1");
    msCloseMessage = Vmn_PushEntry(msActionMenu, "msCloseMessage", "Close Message", 'C', nullptr,
                                   nullptr, lWms_MenuCallback, SMS_CMD_CLOSE);
    msActionSep2 = Vmn_Separator(msActionMenu, "msActionSep2");
    msCloseDelete = Vmn_PushEntry(msActionMenu, "msCloseDelete", "Close And Delete", 'D',
                                  "Mod1 <Key> d", "Alt+D", lWms_MenuCallback, SMS_CMD_CLOSEDELETE);
    msActionCascade = Vmn_Cascade(msMenuBar, "msActionCascade", "Action", 'A', msActionMenu);

    msItemsMenu = XmCreatePulldownMenu(msMenuBar, "msItemsMenu", nullptr, 0);
    msCreateNew = Vmn_PushEntry(msItemsMenu, "msCreateNew", "Create New ...", 'N', "Ctrl <Key> n",
                                "Ctrl+N", lWms_MenuCallback, SMS_CMD_CREATENEW);
    msOpen = Vmn_PushEntry(msItemsMenu, "msOpen", "Open", 'O', nullptr, nullptr, lWms_MenuCallback,
                           SMS_CMD_OPENPART);
    msPrint = Vmn_PushEntry(msItemsMenu, "msPrint", "Print", 'P', nullptr, nullptr,
                            lWms_MenuCallback, SMS_CMD_PRINTPARTS);
    msAttributes = Vmn_PushEntry(msItemsMenu, "msAttributes", "Attributes ...", 'A', nullptr,
                                 nullptr, lWms_MenuCallback, SMS_CMD_ATTRIBUTES);
    msItemsSep1 = Vmn_Separator(msItemsMenu, "msItemsSep1");
    msCopyFromFile = Vmn_PushEntry(msItemsMenu, "msCopyFromFile", "Copy From File ...", 'C',
                                   nullptr, nullptr, lWms_MenuCallback, SMS_CMD_COPYFROMFILE);
    msCopyToFile = Vmn_PushEntry(msItemsMenu, "msCopyToFile", "Copy To File ...", 'T', nullptr,
                                 nullptr, lWms_MenuCallback, SMS_CMD_COPYTOFILE);
    msForward = Vmn_PushEntry(msItemsMenu, "msForward", "Forward", 'F', nullptr, nullptr,
                              lWms_MenuCallback, SMS_CMD_FORWARDPART);
    msItemsSep2 = Vmn_Separator(msItemsMenu, "msItemsSep2");
    msDelete = Vmn_PushEntry(msItemsMenu, "msDelete", "Delete", 'D', "<Key> Delete", "Del",
                             lWms_MenuCallback, SMS_CMD_DELETEPARTS);
    msItemsCascade = Vmn_Cascade(msMenuBar, "msItemsCascade", "Items", 'I', msItemsMenu);

    msHelpMenu = XmCreatePulldownMenu(msMenuBar, "msHelpMenu", nullptr, 0);
    msIndex = Vmn_PushEntry(msHelpMenu, "msIndex", "Index", 'I', nullptr, nullptr,
                            lWms_MenuCallback, SMS_CMD_INDEX);
    msHelpOnMessage = Vmn_PushEntry(msHelpMenu, "msHelpOnMessage", "Help On Message", 'H',
                                    "<Key> F1", "F1", lWms_MenuCallback, SMS_CMD_HELPONMESSAGE);
    msUsingHelp = Vmn_PushEntry(msHelpMenu, "msUsingHelp", "Using Help", 'U', nullptr, nullptr,
                                lWms_MenuCallback, SMS_CMD_USINGHELP);
    msAbout = Vmn_PushEntry(msHelpMenu, "msAbout", "About Amberlin Client ...", 'A', nullptr,
                            nullptr, lWms_MenuCallback, SMS_CMD_ABOUT);
    msHelpCascade = Vmn_Cascade(msMenuBar, "msHelpCascade", "Help", 'H', msHelpMenu);
    // As the menu bar's help widget, the Help cascade sits at its right end.
    XtVaSetValues(msMenuBar, XmNmenuHelpWidget, msHelpCascade, nullptr);
    XtManageChild(msMenuBar);

    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); n++;
    XtSetArg(args[n], XmNvisualPolicy, XmVARIABLE); n++;
    // XmSTATIC keeps both scroll bars shown even when the text fits.
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC); n++;
    scrolledWindow4 = XmCreateScrolledWindow(mainWindow3, "scrolledWindow4", args, n);
    n = 0;
    XtSetArg(args[n], XmNeditable, False); n++;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    XtSetArg(args[n], XmNcolumns, 83); n++;
    XtSetArg(args[n], XmNrows, 20); n++;
    // The hidden insertion cursor is what lWms_InsertInPlace keeps from scrolling the view.
    XtSetArg(args[n], XmNcursorPositionVisible, False); n++;
    msMainText = XmCreateText(scrolledWindow4, "msMainText", args, n);
    XtManageChild(msMainText);
    XtManageChild(scrolledWindow4);
    XmMainWindowSetAreas(mainWindow3, msMenuBar, nullptr, nullptr, nullptr, scrolledWindow4);
    XtManageChild(mainWindow3);

    // Realized here so Wms_ShowMesageWindow can read the X window before popping it up.
    Wlw_RealizeUnmapped(wmesage);
    // false leaves the shell's own delete response as it is; the Close still goes to sintray as
    // SMS_CMD_CLOSE.
    Wlw_CatchWmClose(wmesage, lWms_CloseCommand, false);
    return wmesage;
}

}  // namespace

Widget create_wmesage(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wmesage(parent); });
}

WindowHandle Wms_ShowMesageWindow(int x, int y, int width, int height, const char* title)
{
    UTR_FUNC("Wms_ShowMesageWindow");
    // Fails when all WMS_MAXWINDOWS entries are in use or the window cannot be made; 0 is then
    // returned.
    MessageWindowEntry* entry = Wlw_TakeEntry(gtWidgetStore, gWidgetCount, gSpareWidgets, WMS_MAXWINDOWS,
                                              "messages", "message", "wmesage", create_wmesage);
    if (entry == nullptr) return 0;
    lWms_Use(entry);
    entry->inUse = 1;
    entry->count = 0;
    entry->current = 0;
    // When calloc fails the capacity is 0, and the first added item grows the table by realloc
    // from NULL.
    entry->items = static_cast<MessageItemRange*>(std::calloc(ITEM_GROWTH, sizeof(MessageItemRange)));
    entry->capacity = entry->items != nullptr ? ITEM_GROWTH : 0;
    entry->xWindow = XtWindow(wmesage);
    Utr_Msgf("XWindow for message widget is %ld", static_cast<long>(entry->xWindow));

    // A NULL title becomes an empty one, so a reused window never keeps an earlier message's
    // title.
    Wlw_PlaceShell(wmesage, x, y, width, height, title != nullptr ? title : "");

    const WindowHandle handle = lWms_Handle(entry);
    // Must be reset before the first step, which passes this value to the reader.
    gCurrentReadItem = -1;
    // Runs the first read step at once; later steps follow on the timer.
    lWms_CallRead(reinterpret_cast<XtPointer>(static_cast<std::intptr_t>(handle)), nullptr);
    // Made current again, so the popup acts on this instance whatever the read step left current.
    lWms_Use(entry);
    Wlw_PopupRegistered(handle, wmesage, nullptr);
    return handle;
}

int Wms_CloseMesageWindow(WindowHandle handle, int* x, int* y, int* width, int* height)
{
    UTR_FUNC("Wms_CloseMesageWindow");
    MessageWindowEntry* entry = lWms_Entry(handle);
    // An unknown or closed handle is ignored and still reports 0.
    if (entry == nullptr || entry->inUse == 0) return 0;
    Vdd_UnRegisterWin(handle);
    // A read into another window keeps its timer.
    if (gReadTimerHandle == handle) lWms_StopTimer();
    lWms_Use(entry);
    // The place is read back for the caller before the shell is popped down.
    Wgl_GetShellPlace(wmesage, x, y, width, height);
    entry->inUse = 0;
    std::free(entry->items);
    entry->items = nullptr;
    entry->capacity = 0;
    entry->count = 0;
    entry->current = 0;
    // The entry stays built, marked spare, for the next window shown.
    ++gSpareWidgets;
    // Emptied so a reused instance starts blank.
    XmTextSetString(msMainText, const_cast<char*>(""));
    UxPopdownInterface(wmesage);
    return 0;
}

int Wms_AddContentsToMesage(WindowHandle handle, const char* text, int item)
{
    MessageWindowEntry* entry = lWms_Entry(handle);
    // Returns -1 for an unknown or closed window or a negative item.
    if (entry == nullptr || entry->inUse == 0 || item < 0) return -1;
    lWms_Use(entry);
    const XmTextPosition before = XmTextGetLastPosition(msMainText);
    // Adding to an existing item inserts at its end; its end and every later end grow by what the
    // text grew, e.g. ends 10, 30, 45 with 5 characters added to part 1 become 10, 35, 50.
    if (item < entry->count) {
        lWms_InsertInPlace(entry->items[item].end, text);
        const XmTextPosition grown = XmTextGetLastPosition(msMainText) - before;
        for (int i = item; i < entry->count; ++i) entry->items[i].end += grown;
        return 0;
    }
    if (item >= entry->capacity) {
        // Rounds up to the next multiple of ITEM_GROWTH above item: item 12 gives a capacity of
        // 20.
        const int capacity = (item / ITEM_GROWTH + 1) * ITEM_GROWTH;
        void* grown = std::realloc(entry->items, static_cast<std::size_t>(capacity) * sizeof(MessageItemRange));
        // On failure the table and the text stay as they were.
        if (grown == nullptr) return -1;
        entry->items = static_cast<MessageItemRange*>(grown);
        entry->capacity = capacity;
    }
    lWms_InsertInPlace(before, text);
    // Items skipped over (none when the reader goes in order) stay empty.
    for (int i = entry->count; i < item; ++i) entry->items[i] = MessageItemRange{before, 0};
    // The new item ends at the end of the text, just after what was inserted.
    entry->items[item] = MessageItemRange{XmTextGetLastPosition(msMainText), 0};
    entry->count = item + 1;
    return 0;
}

int Wms_UpdateChildInMessage(WindowHandle handle, int item)
{
    UTR_FUNC("Wms_UpdateChildInMessage");
    MessageWindowEntry* entry = lWms_Entry(handle);
    // Unknown or closed windows are ignored.
    if (entry == nullptr || entry->inUse == 0) return 0;
    // A read in progress has been given up by the logic: its timer goes.
    lWms_StopTimer();
    lWms_Use(entry);
    lWms_ClearSelection(entry);
    // Item 0 reads new parts after the last; a part in range has its text removed and is read
    // again in place; anything else does nothing.
    if (item == 0) {
        gCurrentReadItem = entry->count;
    } else if (item >= 1 && item < entry->count) {
        (void)lWms_RemoveText(entry, item);
        gCurrentReadItem = item;
    } else {
        return 0;
    }
    // Reads every step at once instead of on the timer, until the reader returns non-zero.
    int result = Sms_ReadChildren(1, gCurrentReadItem);
    while (result == 0) result = Sms_ReadChildren(0, gCurrentReadItem);
    return 0;
}

int Wms_DeleteChildInMessage(WindowHandle handle, int item)
{
    MessageWindowEntry* entry = lWms_Entry(handle);
    if (entry == nullptr || entry->inUse == 0) return 0;
    lWms_Use(entry);
    lWms_ClearSelection(entry);
    // The body (item 0) and items out of range cannot be deleted.
    if (item < 1 || item >= entry->count) return 0;
    (void)lWms_RemoveText(entry, item);
    // The removed item is now empty and the later ends already lowered, so shifting entries down
    // keeps every start right: ends 10, 10, 25 become 10, 25.
    for (int i = item; i + 1 < entry->count; ++i) entry->items[i] = entry->items[i + 1];
    --entry->count;
    // Keeps the current item in range: when the last part goes, it moves to the one before, or to
    // 0 when none is left.
    if (entry->current >= entry->count) entry->current = entry->count - 1;
    return 0;
}

int Wms_RaiseMessage(WindowHandle handle)
{
    MessageWindowEntry* entry = lWms_Entry(handle);
    if (entry == nullptr || entry->inUse == 0) return 0;
    lWms_Use(entry);
    Display* display = XtDisplay(wmesage);
    // Unmapping and then mapping the window again makes the window manager put it on top.
    XUnmapWindow(display, XtWindow(wmesage));
    XMapWindow(display, XtWindow(wmesage));
    return 0;
}

long Wms_GetItemLength(WindowHandle handle, int item)
{
    const MessageWindowEntry* entry = lWms_Entry(handle);
    if (entry == nullptr || entry->inUse == 0 || item < 0 || item >= entry->count) return 0;
    // Item 0 measures the body; unknown windows and out-of-range items give 0.
    return static_cast<long>(entry->items[item].end - lWms_Start(entry, item));
}

void Wms_GetCurrentSelections(WindowHandle handle, int** selections, int* count)
{
    *selections = nullptr;
    *count = 0;
    const MessageWindowEntry* entry = lWms_Entry(handle);
    if (entry == nullptr || entry->inUse == 0 || entry->count == 0) return;
    // Sized for every item, though only parts (1 and up) are listed, so the body never appears.
    int* numbers = static_cast<int*>(std::malloc(static_cast<std::size_t>(entry->count) * sizeof(int)));
    // Even with nothing selected, a non-NULL array may come back with count 0, and the caller
    // frees it with free.
    if (numbers == nullptr) return;
    int n = 0;
    for (int i = 1; i < entry->count; ++i) {
        if (entry->items[i].selected != 0) numbers[n++] = i;
    }
    *selections = numbers;
    *count = n;
}

Widget Wms_GetShell(WindowHandle handle)
{
    const MessageWindowEntry* entry = lWms_Entry(handle);
    // Unlike the other queries, this does not test inUse, so a closed but built window still
    // answers.
    if (entry == nullptr) return nullptr;
    lWms_Use(entry);
    return wmesage;
}

Widget Wms_GetText(WindowHandle handle)
{
    const MessageWindowEntry* entry = lWms_Entry(handle);
    if (entry == nullptr) return nullptr;
    lWms_Use(entry);
    return msMainText;
}

int Wms_GetItemCount(WindowHandle handle)
{
    const MessageWindowEntry* entry = lWms_Entry(handle);
    // Counts the body as well as the parts.
    return entry != nullptr && entry->inUse != 0 ? entry->count : 0;
}

int Wms_IsSelected(WindowHandle handle, int item)
{
    const MessageWindowEntry* entry = lWms_Entry(handle);
    if (entry == nullptr || entry->inUse == 0 || item < 0 || item >= entry->count) return 0;
    return entry->items[item].selected;
}

// ---- X actions ----

void Wms_MsgMouseClick(Widget w, XEvent* event, String*, Cardinal*)
{
    MessageWindowEntry* entry = lWms_FindEntry(w);
    if (entry == nullptr || entry->inUse == 0) return;
    (void)XmProcessTraversal(w, XmTRAVERSE_CURRENT);
    if (event != nullptr && event->type == ButtonPress) {
        Utr_Msgf("mouse clicked at %d, %d", event->xbutton.x, event->xbutton.y);
        Utr_Msgf("with modifier %d", static_cast<int>(event->xbutton.state));
    }
    const int part = lWms_LocatePart(entry, event);
    // A click on the body or past the last part clears the selection and leaves the current item
    // alone.
    lWms_SelectAlone(entry, part);
    if (part >= 1) entry->current = part;
}

void Wms_ShiftMsgMouseClick(Widget, XEvent*, String*, Cardinal*) {}

void Wms_CntrlMsgMouseClick(Widget w, XEvent* event, String*, Cardinal*)
{
    MessageWindowEntry* entry = lWms_FindEntry(w);
    if (entry == nullptr || entry->inUse == 0) return;
    const int part = lWms_LocatePart(entry, event);
    // Ctrl-click on the body or past the end changes nothing.
    if (part < 1) return;
    MessageItemRange& range = entry->items[part];
    // Flips only this part; other selected parts stay selected.
    range.selected = range.selected != 0 ? 0 : 1;
    lWms_Highlight(entry, part, range.selected != 0 ? XmHIGHLIGHT_SELECTED : XmHIGHLIGHT_NORMAL);
    entry->current = part;
}

void Wms_MsgDeslectAll(Widget w, XEvent*, String*, Cardinal*)
{
    MessageWindowEntry* entry = lWms_FindEntry(w);
    if (entry == nullptr || entry->inUse == 0) return;
    lWms_ClearSelection(entry);
}

void Wms_MsgMouseDoubleClick(Widget w, XEvent* event, String*, Cardinal*)
{
    MessageWindowEntry* entry = lWms_FindEntry(w);
    if (entry == nullptr || entry->inUse == 0) return;
    if (event != nullptr && event->type == ButtonPress) {
        Utr_Msgf("mouse doubleclicked at %d, %d", event->xbutton.x, event->xbutton.y);
    }
    const int part = lWms_LocatePart(entry, event);
    Utr_Msgf("The %d Object was doubleclicked", part);
    lWms_SelectAlone(entry, part);
    // Only a part opens; the body just clears the selection.
    if (part < 1) return;
    entry->current = part;
    GlobalCurrentWindow = wmesage;
    Wgl_cursorWaitOn();
    // Opens the one part clicked, passed as a one-element array, whatever else was selected.
    Sms_UserCommand(lWms_Handle(entry), SMS_CMD_OPENPART, &part, 1);
    Wgl_cursorWaitOff();
}

void Wms_MsgSelectNext(Widget w, XEvent*, String*, Cardinal*) { lWms_SelectStep(w, 1); }

void Wms_MsgSelectPrev(Widget w, XEvent*, String*, Cardinal*) { lWms_SelectStep(w, -1); }

void Wms_MsgOpen(Widget w, XEvent*, String*, Cardinal*)
{
    MessageWindowEntry* entry = lWms_FindEntry(w);
    // Opens the keyboard's current part, not the selection; nothing when no part has been current
    // yet.
    if (entry == nullptr || entry->inUse == 0 || entry->current < 1) return;
    const int part = entry->current;
    Wgl_cursorWaitOn();
    Sms_UserCommand(lWms_Handle(entry), SMS_CMD_OPENPART, &part, 1);
    Wgl_cursorWaitOff();
}
