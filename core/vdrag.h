// Drag and drop between the client's windows: the registry of the windows
// that take part, and the three X actions that track a drag over them. Every list, message, text, distribution-list and send
// window registers itself (handle, form, list) while it is shown; windows
// without drop targets (control panel, send window, Message Settings) register
// as simple windows. The registry also carries the busy cursor to every
// window and hides all windows while the control panel is iconified.
#pragma once

#include <X11/Intrinsic.h>

constexpr int VDD_MAXWINS = 40;

// One registered window.
struct DragWinInfo {
    int windowHandle;    // the window's WindowHandle
    Widget form;         // its form widget
    Window window;       // the form's X window, taken at registration
    Widget list;         // its list widget, NULL for a window without a list
    int cursorDefined;   // 1 while the busy cursor is defined on it
};

// One window that only takes the busy cursor.
struct DragSimpleWin {
    Window window;
    int cursorDefined;
    Widget widget;       // the widget registered, whose window it hides
};

extern DragWinInfo gWinInfoList[VDD_MAXWINS];
extern int gWinCount;
extern DragSimpleWin gSimpleWinList[VDD_MAXWINS];
extern int gSimpleWinCount;

// Appends an entry; ignored when VDD_MAXWINS are registered.
void Vdd_RegisterWin(int windowHandle, Widget form, Widget list);
// Removes the handle's entry (undefining its cursor) keeping the order of the
// others; an unknown handle is traced and ignored.
void Vdd_UnRegisterWin(int windowHandle);
void Vdd_RegisterSimpleWin(Widget w);
// Removes the entry with the widget's X window.
void Vdd_UnRegisterSimpleWin(Widget w);
// Defines the font cursor of that shape on every registered window.
void Vdd_DefineCursorForRegWins(unsigned int shape);
void Vdd_UnDefineCursorForRegWins();
// The most shells that hiding keeps track of.
constexpr int VDD_MAXSHELLS = 4 * VDD_MAXWINS;
// Hides every window that holds a registered form or simple window, whole:
// its shell is unmapped (a window registered by the panes inside it goes
// with all of them, a dialog with its frame), and with them every other
// window and dialog of the program (every popup shell below UxTopLevel but
// menus), modal or not. Only shells that are on the screen are hidden, so a
// window the user has iconified stays an icon and the iconified control
// panel itself is left alone; a popped-up dialog or transient window that
// the window manager took away with the panel's group counts as hidden too,
// so that it comes back.
void Vdd_HideRegisteredWins();
// Maps again the shells that the last hide took off the screen, that still
// exist and that are still popped up (a dialog that ended meanwhile stays
// away).
void Vdd_RestoreRegisteredWins();

// ---- Dragging ----
//
// A drag starts with the action "DragStart" (pressing the drag button on a
// line of a registered list window, or anywhere on a registered window
// without a list, whose selected items are dragged), follows the pointer with
// "DragMove" and ends with "DragStop", which hands the drop on. The actions
// are bound to pointer events by the X resources only.

// Where a finished drop goes: the source's WindowHandle, its positions and
// their count (the lines on which the entries pressed on stand at the drop:
// the drag keeps the entries of its source's record, so that lines added or
// removed above them meanwhile change nothing; an entry gone by then is left
// out, and the warning 2226 says how many after the drop), the destination's WindowHandle (0: released outside every
// registered window), a pointer to the destination position, the on-line flag
// (1 with a destination) and the copy flag (Control held). The program
// installs Sdd_UserDragCommand; without a handler a drop is traced and lost.
typedef void (*VddDropHandler)(int source, const int* positions, int count, int destination,
                               int* destinationPosition, int onLine, int copy);
// Installs the handler; returns the previous one.
VddDropHandler Vdd_SetDropHandler(VddDropHandler handler);

// The selected items of a window without a list: an array the drag frees
// with XtFree (allocated with malloc or XtMalloc) and its count. The program
// installs Wms_GetCurrentSelections; without a source such a window drags
// nothing.
typedef void (*VddSelectionSource)(int windowHandle, int** selections, int* count);
VddSelectionSource Vdd_SetSelectionSource(VddSelectionSource source);

// The X actions.
void Vdd_DragStart(Widget w, XEvent* event, String* params, Cardinal* count);
void Vdd_DragMove(Widget w, XEvent* event, String* params, Cardinal* count);
void Vdd_DragStop(Widget w, XEvent* event, String* params, Cardinal* count);

// The index of the registered window under the pointer of a button or motion
// event (the one in front where windows overlap), or -1.
int lVdd_FindWinUnderPoint(XEvent* event);
// The 1-based position of the list line at x, y (relative to the list), or 0
// off the lines or off the list.
int lVdd_FindCurrentMouseListPos(Widget list, int x, int y);
// 1 while a drag runs.
int Vdd_DragRunning();
