// Drag and drop: the registry of the windows that take part, and the drag
// itself.
#include "vdrag.h"

#include "errrec.h"
#include "globals.h"
#include "sessionlink.h"
#include "ucontain.h"
#include "uxruntime.h"
#include "utrace.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/cursorfont.h>

#include <cstdlib>
#include <cstring>
#include <vector>

DragWinInfo gWinInfoList[VDD_MAXWINS];
int gWinCount = 0;
DragSimpleWin gSimpleWinList[VDD_MAXWINS];
int gSimpleWinCount = 0;

// The display of the simple windows, which keep no widget.
static void lVdd_ForgetEntry(int index);

static Display* lVdd_Display()
{
    return UxTopLevel != nullptr ? XtDisplay(UxTopLevel) : nullptr;
}

static void lVdd_Undefine(Display* display, Window window, int* flag)
{
    if (*flag && display != nullptr && window != 0) XUndefineCursor(display, window);
    *flag = 0;
}

static void lVdd_Define(Display* display, Window window, unsigned int shape, int* flag)
{
    *flag = 1;
    if (display == nullptr || window == 0) return;
    XDefineCursor(display, window, Wgl_FontCursor(display, shape));
}

void Vdd_RegisterWin(int windowHandle, Widget form, Widget list)
{
    UTR_FUNC("Vdd_RegisterWin");
    if (gWinCount >= VDD_MAXWINS) {
        Utr_Msgf("window no. %d not registered: %d windows are", windowHandle, VDD_MAXWINS);
        return;
    }
    Utr_Msgf("registering window no. %d", windowHandle);
    DragWinInfo& entry = gWinInfoList[gWinCount++];
    entry.windowHandle = windowHandle;
    entry.form = form;
    entry.window = form != nullptr ? XtWindow(form) : 0;
    entry.list = list;
    entry.cursorDefined = 0;
}

void Vdd_UnRegisterWin(int windowHandle)
{
    UTR_FUNC("Vdd_UnRegisterWin");
    for (int i = 0; i < gWinCount; i++) {
        DragWinInfo& entry = gWinInfoList[i];
        if (entry.windowHandle != windowHandle) continue;
        Utr_Msgf("unregistering the window no. %d", windowHandle);
        lVdd_Undefine(entry.form != nullptr ? XtDisplay(entry.form) : lVdd_Display(), entry.window,
                      &entry.cursorDefined);
        std::memmove(&gWinInfoList[i], &gWinInfoList[i + 1],
                     (gWinCount - i - 1) * sizeof(DragWinInfo));
        gWinCount--;
        lVdd_ForgetEntry(i);
        return;
    }
    Utr_Msgf("unregistering the window no. %d: not registered", windowHandle);
}

void Vdd_RegisterSimpleWin(Widget w)
{
    UTR_FUNC("Vdd_RegisterSimpleWin");
    if (gSimpleWinCount >= VDD_MAXWINS) {
        Utr_Msgf("simple window not registered: %d windows are", VDD_MAXWINS);
        return;
    }
    DragSimpleWin& entry = gSimpleWinList[gSimpleWinCount++];
    entry.window = w != nullptr ? XtWindow(w) : 0;
    entry.cursorDefined = 0;
    entry.widget = w;
}

void Vdd_UnRegisterSimpleWin(Widget w)
{
    UTR_FUNC("Vdd_UnRegisterSimpleWin");
    const Window window = w != nullptr ? XtWindow(w) : 0;
    for (int i = 0; i < gSimpleWinCount; i++) {
        DragSimpleWin& entry = gSimpleWinList[i];
        if (entry.window != window) continue;
        lVdd_Undefine(lVdd_Display(), entry.window, &entry.cursorDefined);
        std::memmove(&gSimpleWinList[i], &gSimpleWinList[i + 1],
                     (gSimpleWinCount - i - 1) * sizeof(DragSimpleWin));
        gSimpleWinCount--;
        return;
    }
    Utr_Msgf("unregistering a simple window: not registered");
}

void Vdd_DefineCursorForRegWins(unsigned int shape)
{
    UTR_FUNC("Vdd_DefineCursorForRegWins");
    for (int i = 0; i < gWinCount; i++) {
        DragWinInfo& entry = gWinInfoList[i];
        lVdd_Define(entry.form != nullptr ? XtDisplay(entry.form) : lVdd_Display(), entry.window,
                    shape, &entry.cursorDefined);
    }
    for (int i = 0; i < gSimpleWinCount; i++) {
        DragSimpleWin& entry = gSimpleWinList[i];
        lVdd_Define(lVdd_Display(), entry.window, shape, &entry.cursorDefined);
    }
}

void Vdd_UnDefineCursorForRegWins()
{
    UTR_FUNC("Vdd_UnDefineCursorForRegWins");
    for (int i = 0; i < gWinCount; i++) {
        DragWinInfo& entry = gWinInfoList[i];
        lVdd_Undefine(entry.form != nullptr ? XtDisplay(entry.form) : lVdd_Display(), entry.window,
                      &entry.cursorDefined);
    }
    for (int i = 0; i < gSimpleWinCount; i++) {
        DragSimpleWin& entry = gSimpleWinList[i];
        lVdd_Undefine(lVdd_Display(), entry.window, &entry.cursorDefined);
    }
}

// The windows register their popup shells, the panes inside them (the send
// window) or their dialogs as their forms. Hiding a window means hiding its
// shell: unmanaging a pane would leave the window on the screen without it,
// and a popup shell is no managed child of its parent at all. Besides the
// registered windows every other shell of the program goes too: a dialog
// (modal or not, a question or a file chooser) left on the screen beside an
// icon, or taken away and never brought back, would leave its loop running
// where nobody can answer it.
namespace {

Widget gHiddenShells[VDD_MAXSHELLS];
int gHiddenCount = 0;

Widget lVdd_ShellOf(Widget w)
{
    while (w != nullptr && !XtIsShell(w)) w = XtParent(w);
    return w;
}

void lVdd_AddShell(Widget* shells, int* n, Widget shell)
{
    if (shell == nullptr || *n >= VDD_MAXSHELLS) return;
    for (int k = 0; k < *n; k++)
        if (shells[k] == shell) return;
    shells[(*n)++] = shell;
}

// Every popup shell below w, parents before their popups. Menus and other
// override-redirect shells are no windows of their own.
void lVdd_AddPopupShells(Widget w, Widget* shells, int* n)
{
    if (w == nullptr || w->core.being_destroyed) return;
    if (XtIsWidget(w)) {
        for (Cardinal i = 0; i < w->core.num_popups; i++) {
            Widget popup = w->core.popup_list[i];
            if (!XtIsOverrideShell(popup)) lVdd_AddShell(shells, n, popup);
            lVdd_AddPopupShells(popup, shells, n);
        }
    }
    if (XtIsComposite(w)) {
        const CompositeWidget composite = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < composite->composite.num_children; i++)
            lVdd_AddPopupShells(composite->composite.children[i], shells, n);
    }
}

// The distinct shells of every registered window, in registration order
// (list and pane windows first, then the simple ones), then those of the
// program's other windows and dialogs.
int lVdd_ProgramShells(Widget* shells)
{
    int n = 0;
    for (int i = 0; i < gWinCount; i++) lVdd_AddShell(shells, &n, lVdd_ShellOf(gWinInfoList[i].form));
    for (int i = 0; i < gSimpleWinCount; i++) lVdd_AddShell(shells, &n, lVdd_ShellOf(gSimpleWinList[i].widget));
    lVdd_AddPopupShells(UxTopLevel, shells, &n);
    return n;
}

bool lVdd_OnScreen(Widget shell)
{
    if (!XtIsRealized(shell)) return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) == 0) return false;
    return attributes.map_state != IsUnmapped;
}

// Whether the shell still wants to be on the screen: a dialog popped down
// (its loop over) while it was hidden stays away.
bool lVdd_PoppedUp(Widget shell)
{
    return reinterpret_cast<ShellWidget>(shell)->shell.popped_up ||
           (XtIsSubclass(shell, applicationShellWidgetClass) && XtIsRealized(shell));
}

}  // namespace

void Vdd_HideRegisteredWins()
{
    UTR_FUNC("Vdd_HideRegisteredWins");
    Widget shells[VDD_MAXSHELLS];
    const int n = lVdd_ProgramShells(shells);
    for (int k = 0; k < n; k++) {
        // A dialog or transient window that is popped up but off the
        // screen now has been taken away by the window manager with the
        // window it belongs to (the panel's group); it comes back with the
        // others all the same.
        const bool taken = XtIsTransientShell(shells[k]) && XtIsRealized(shells[k]) && lVdd_PoppedUp(shells[k]);
        if (!lVdd_OnScreen(shells[k]) && !taken) continue;
        bool known = false;
        for (int h = 0; h < gHiddenCount; h++) known = known || gHiddenShells[h] == shells[k];
        if (!known && gHiddenCount < VDD_MAXSHELLS) gHiddenShells[gHiddenCount++] = shells[k];
        XtUnmapWidget(shells[k]);
    }
}

void Vdd_RestoreRegisteredWins()
{
    UTR_FUNC("Vdd_RestoreRegisteredWins");
    Widget shells[VDD_MAXSHELLS];
    const int n = lVdd_ProgramShells(shells);
    // In registration and tree order, so that a window comes back before
    // its dialog.
    for (int k = 0; k < n; k++) {
        for (int h = 0; h < gHiddenCount; h++) {
            if (gHiddenShells[h] != shells[k]) continue;
            if (XtIsRealized(shells[k]) && lVdd_PoppedUp(shells[k])) XtMapWidget(shells[k]);
            break;
        }
    }
    gHiddenCount = 0;
}

// ---------------------------------------------------------------------------
// Dragging.

namespace {

constexpr int VDD_MOVE_THRESHOLD = 3;  // pixels a move must go to count

VddDropHandler gDropHandler = nullptr;
VddSelectionSource gSelectionSource = nullptr;

}  // namespace

// The drag state. Entries are indexes into gWinInfoList; an unregistration
// during a drag keeps them pointing at the same windows (lVdd_ForgetEntry).
static int gCurrentSourceEntry = -1;       // -1: no drag runs
static int gCurrentSourceHandle = 0;       // its WindowHandle, taken at the start
static int* gpCurrentSourceList = nullptr;  // the dragged positions (XtFree)
static int gCurrentSourceCount = 0;
static int gMostRecentEntry = -1;          // the window under the pointer, -1 none
static int gMostRecentPos = 0;             // the list line under it, 0 none
static int gLastFoundEntry = -1;           // the last window found, for the fast path
static int gLastX = 0;                     // the last move processed (window-relative)
static int gLastY = 0;
static Display* gDragDisplay = nullptr;    // where the hand cursor is defined
static Window gDragWindow = 0;

// The dragged lines as the entries they showed at the press, one per
// dragged position: the drop acts on those entries wherever their lines
// have gone meanwhile (an In Tray poll runs during a drag). A line of a
// window without a record, or without an entry, is kept as its number.
struct KeptLine {
    bool asEntry;
    UccDragItem item;
};
static std::vector<KeptLine> gKeptLines;

namespace {
constexpr int WARN_DRAGGEDGONE = 2226;
}  // namespace

VddDropHandler Vdd_SetDropHandler(VddDropHandler handler)
{
    VddDropHandler previous = gDropHandler;
    gDropHandler = handler;
    return previous;
}

VddSelectionSource Vdd_SetSelectionSource(VddSelectionSource source)
{
    VddSelectionSource previous = gSelectionSource;
    gSelectionSource = source;
    return previous;
}

int Vdd_DragRunning() { return gCurrentSourceEntry != -1 ? 1 : 0; }

// The pointer fields of a button or motion event (the two share them).
struct PointerFields {
    Display* display;
    Window root;
    Window window;
    int x, y;
    int xRoot, yRoot;
    unsigned int state;
};

static bool lVdd_Pointer(const XEvent* event, PointerFields* out)
{
    if (event == nullptr) return false;
    switch (event->type) {
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& e = event->xbutton;
        *out = {e.display, e.root, e.window, e.x, e.y, e.x_root, e.y_root, e.state};
        return true;
    }
    case MotionNotify: {
        const XMotionEvent& e = event->xmotion;
        *out = {e.display, e.root, e.window, e.x, e.y, e.x_root, e.y_root, e.state};
        return true;
    }
    default: return false;
    }
}

static void lVdd_ResetDrag()
{
    if (gpCurrentSourceList != nullptr) XtFree(reinterpret_cast<char*>(gpCurrentSourceList));
    gpCurrentSourceList = nullptr;
    gCurrentSourceCount = 0;
    gCurrentSourceEntry = -1;
    gCurrentSourceHandle = 0;
    gMostRecentEntry = -1;
    gMostRecentPos = 0;
    gDragDisplay = nullptr;
    gDragWindow = 0;
    gKeptLines.clear();
}

// Takes the entries on the dragged lines of the source window.
static void lVdd_KeepLines(int windowHandle, const int* positions, int count)
{
    gKeptLines.clear();
    WindowRecord* record = Uwl_FindWinByWHandle(windowHandle);
    for (int i = 0; i < count; i++) {
        KeptLine kept{};
        kept.asEntry = record != nullptr && Ucc_DragItemAt(record, positions[i], &kept.item) == 0;
        gKeptLines.push_back(kept);
    }
}

// The lines on which the kept entries stand now, written over positions in
// their order; entries gone from the source are left out. The new count;
// *gone the number left out.
static int lVdd_FindLines(int windowHandle, const std::vector<KeptLine>& kept, int* positions, int count, int* gone)
{
    *gone = 0;
    WindowRecord* record = Uwl_FindWinByWHandle(windowHandle);
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (i >= static_cast<int>(kept.size()) || !kept[i].asEntry) {
            positions[n++] = positions[i];
            continue;
        }
        const int line = Ucc_DragItemLine(record, kept[i].item);
        if (line == 0) {
            Utr_Msgf("the entry dragged from line %d has gone: left out", positions[i]);
            ++*gone;
            continue;
        }
        if (line != positions[i]) Utr_Msgf("the entry dragged from line %d is on line %d now", positions[i], line);
        positions[n++] = line;
    }
    return n;
}

// The entry at index has left the registry and the ones after it moved down.
static void lVdd_ForgetEntry(int index)
{
    auto shift = [index](int& entry) {
        if (entry == index) {
            entry = -1;
        } else if (entry > index) {
            entry--;
        }
    };
    shift(gLastFoundEntry);
    shift(gMostRecentEntry);
    if (gCurrentSourceEntry == -1) return;
    shift(gCurrentSourceEntry);
    if (gCurrentSourceEntry == -1) {
        // The source window went away: the drag ends without a drop.
        Utr_Msgf("the source window of the drag was closed: drag abandoned");
        if (gDragDisplay != nullptr && gDragWindow != 0) XUndefineCursor(gDragDisplay, gDragWindow);
        lVdd_ResetDrag();
    }
}

// The root position of a widget's origin and its size.
static void lVdd_Bounds(Widget w, int* x, int* y, int* width, int* height)
{
    Position rx = 0;
    Position ry = 0;
    XtTranslateCoords(w, 0, 0, &rx, &ry);
    Dimension wd = 0;
    Dimension ht = 0;
    XtVaGetValues(w, XtNwidth, &wd, XtNheight, &ht, nullptr);
    *x = rx;
    *y = ry;
    *width = wd;
    *height = ht;
}

static bool lVdd_Inside(Widget w, int xRoot, int yRoot)
{
    if (w == nullptr) return false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    lVdd_Bounds(w, &x, &y, &width, &height);
    const int dx = xRoot - x;
    const int dy = yRoot - y;
    return dx >= 0 && dy >= 0 && dx < width && dy < height;
}

int lVdd_FindWinUnderPoint(XEvent* event)
{
    UTR_FUNC("lVdd_FindWinUnderPoint");
    PointerFields p{};
    if (!lVdd_Pointer(event, &p)) return -1;

    // Fast path: still inside the window found last, and inside no other.
    if (gLastFoundEntry >= 0 && gLastFoundEntry < gWinCount &&
        lVdd_Inside(gWinInfoList[gLastFoundEntry].form, p.xRoot, p.yRoot)) {
        bool alone = true;
        for (int i = 0; i < gWinCount && alone; i++) {
            if (i != gLastFoundEntry && lVdd_Inside(gWinInfoList[i].form, p.xRoot, p.yRoot)) alone = false;
        }
        if (alone) return gLastFoundEntry;
    }

    // Down the window tree from the root: the first registered window met.
    int found = -1;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(p.display, p.root, p.root, p.xRoot, p.yRoot, &x, &y, &child)) return -1;
    while (child != 0 && found == -1) {
        for (int i = 0; i < gWinCount; i++) {
            if (gWinInfoList[i].window != 0 && gWinInfoList[i].window == child) {
                found = i;
                break;
            }
        }
        if (found != -1) break;
        const Window parent = child;
        if (!XTranslateCoordinates(p.display, p.root, parent, p.xRoot, p.yRoot, &x, &y, &child)) break;
    }
    if (found != -1) {
        Utr_Msgf("found the window no. %d", gWinInfoList[found].windowHandle);
        gLastFoundEntry = found;
    }
    return found;
}

int lVdd_FindCurrentMouseListPos(Widget list, int x, int y)
{
    UTR_FUNC("lVdd_FindCurrentMouseListPos");
    if (list == nullptr || x < 0 || y < 0) return 0;
    int itemCount = 0;
    int top = 1;
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(list, XmNitemCount, &itemCount, XmNtopItemPosition, &top, XtNwidth, &width,
                  XtNheight, &height, nullptr);
    if (itemCount <= 0) return 0;
    // A point beside or below the list is on none of its lines.
    if (x >= width || y >= height) return 0;
    if (top < 1) top = 1;
    for (int pos = top; pos <= itemCount; pos++) {
        Position bx = 0;
        Position by = 0;
        Dimension bw = 0;
        Dimension bh = 0;
        if (!XmListPosToBounds(list, pos, &bx, &by, &bw, &bh)) break;  // below the visible lines
        if (by + static_cast<int>(bh) > y) {
            Utr_Msgf("List position is %d", pos);
            return pos;
        }
    }
    Utr_Msgf("List position is 0");
    return 0;
}

// The line under the root point in a registered window's list (0 without a
// list or off the lines).
static int lVdd_LineUnderPoint(int entry, int xRoot, int yRoot)
{
    Widget list = gWinInfoList[entry].list;
    if (list == nullptr) return 0;
    Position lx = 0;
    Position ly = 0;
    XtTranslateCoords(list, 0, 0, &lx, &ly);
    return lVdd_FindCurrentMouseListPos(list, xRoot - lx, yRoot - ly);
}

static bool lVdd_Contains(const int* positions, int count, int position)
{
    for (int i = 0; i < count; i++) {
        if (positions[i] == position) return true;
    }
    return false;
}

void Vdd_DragStart(Widget w, XEvent* event, String*, Cardinal*)
{
    UTR_FUNC("Vdd_DragStart");
    PointerFields p{};
    if (!lVdd_Pointer(event, &p)) return;
    if (gCurrentSourceEntry != -1) {
        // A press of another button while one drag runs: the first goes on.
        Utr_Msgf("a drag runs already");
        return;
    }
    Utr_Msgf("drag started at %d, %d", p.x, p.y);
    const int entry = lVdd_FindWinUnderPoint(event);
    if (entry == -1) return;
    const DragWinInfo& win = gWinInfoList[entry];

    int* positions = nullptr;
    int count = 0;
    int current = 0;
    if (win.list != nullptr) {
        current = lVdd_LineUnderPoint(entry, p.xRoot, p.yRoot);
        if (current == 0) return;
        if (!XmListGetSelectedPos(win.list, &positions, &count)) {
            positions = nullptr;
            count = 0;
        }
        if (!lVdd_Contains(positions, count, current)) {
            if (positions != nullptr) XtFree(reinterpret_cast<char*>(positions));
            positions = nullptr;
            count = 0;
            XmListDeselectAllItems(win.list);
            XmListSelectPos(win.list, current, False);
            if (!XmListGetSelectedPos(win.list, &positions, &count)) {
                positions = nullptr;
                count = 0;
            }
        }
    } else if (gSelectionSource != nullptr) {
        gSelectionSource(win.windowHandle, &positions, &count);
        if (positions == nullptr) count = 0;
    }

    gCurrentSourceEntry = entry;
    gCurrentSourceHandle = win.windowHandle;
    gpCurrentSourceList = positions;
    gCurrentSourceCount = count;
    lVdd_KeepLines(win.windowHandle, positions, count);
    gMostRecentEntry = entry;
    gMostRecentPos = current;
    gLastX = p.x;
    gLastY = p.y;

    gDragDisplay = p.display;
    gDragWindow = p.window;
    XDefineCursor(p.display, p.window, Wgl_FontCursor(p.display, XC_hand1));
    if (w != nullptr) XmUpdateDisplay(w);
    GlobalCurrentWindow = win.form;
    Utr_Msgf("dragging %d items of window no. %d", count, win.windowHandle);
}

void Vdd_DragMove(Widget, XEvent* event, String*, Cardinal*)
{
    UTR_FUNC("Vdd_DragMove");
    if (gCurrentSourceEntry == -1) return;
    PointerFields p{};
    if (!lVdd_Pointer(event, &p)) return;
    if (std::abs(p.x - gLastX) < VDD_MOVE_THRESHOLD && std::abs(p.y - gLastY) < VDD_MOVE_THRESHOLD) return;
    gLastX = p.x;
    gLastY = p.y;

    const int entry = lVdd_FindWinUnderPoint(event);
    if (entry != gMostRecentEntry) {
        if (gMostRecentEntry != -1 && gMostRecentEntry != gCurrentSourceEntry &&
            gWinInfoList[gMostRecentEntry].list != nullptr) {
            XmListDeselectAllItems(gWinInfoList[gMostRecentEntry].list);
        }
        // In a window newly entered the line under the pointer counts as new.
        gMostRecentPos = -1;
    }
    gMostRecentEntry = entry;
    if (entry == -1) return;

    Widget list = gWinInfoList[entry].list;
    if (list == nullptr) {
        gMostRecentPos = 0;
        return;
    }
    const int pos = lVdd_LineUnderPoint(entry, p.xRoot, p.yRoot);
    if (pos == gMostRecentPos) return;
    if (entry != gCurrentSourceEntry) {
        if (pos > 0) {
            XmListSelectPos(list, pos, False);
        } else {
            XmListDeselectAllItems(list);
        }
    }
    gMostRecentPos = pos;
}

void Vdd_DragStop(Widget, XEvent* event, String*, Cardinal*)
{
    UTR_FUNC("Vdd_DragStop");
    if (gCurrentSourceEntry == -1) return;
    PointerFields p{};
    if (!lVdd_Pointer(event, &p)) return;
    XUndefineCursor(p.display, p.window);
    if (gDragWindow != 0 && gDragWindow != p.window && gDragDisplay != nullptr)
        XUndefineCursor(gDragDisplay, gDragWindow);

    const int entry = lVdd_FindWinUnderPoint(event);
    int destination = 0;
    int position = 0;
    int onLine = 0;
    if (entry != -1) {
        int target = gMostRecentEntry;
        position = gMostRecentPos;
        if (target != entry || position < 0) {
            // Released within a few pixels of the last move but over another
            // window than that move found: the window under the pointer counts.
            target = entry;
            position = lVdd_LineUnderPoint(entry, p.xRoot, p.yRoot);
        }
        destination = gWinInfoList[target].windowHandle;
        onLine = 1;
    }
    const int copy = (p.state & ControlMask) != 0 ? 1 : 0;
    Utr_Msgf("drop of window no. %d on window no. %d at %d (copy %d)", gCurrentSourceHandle, destination,
             position, copy);

    // The handler may run modal loops: the drag is over for every event they
    // deliver, and the positions stay ours until it returns.
    const int source = gCurrentSourceHandle;
    int* positions = gpCurrentSourceList;
    const std::vector<KeptLine> kept = gKeptLines;
    gpCurrentSourceList = nullptr;
    // The entries pressed on, on the lines where they stand now.
    int gone = 0;
    const int count = lVdd_FindLines(source, kept, positions, gCurrentSourceCount, &gone);
    lVdd_ResetDrag();
    // A drop while a command runs is refused by the handler: no word then.
    const bool commandRuns = GlobalInCallbackLoop != 0;

    Wgl_cursorWaitOn();
    if (count == 0 && gone > 0) {
        Utr_Msgf("every entry dragged has gone: nothing to drop");
    } else if (gDropHandler != nullptr) {
        gDropHandler(source, positions, count, destination, &position, onLine, copy);
    } else {
        Utr_Msgf("no drop handler: the drop is lost");
    }
    Wgl_cursorWaitOff();
    if (positions != nullptr) XtFree(reinterpret_cast<char*>(positions));
    if (gone > 0 && !commandRuns) {
        Err_SetUserLevel(WARN_DRAGGEDGONE, gone);
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        Csv_DisplayWarning();
    }
}
