// What the list windows (In Tray, Out Tray, Filing Cabinet and folders) and
// the message window build and do alike: the shell, the heading label over
// the scrolled list, the list's lines, the View menu's sort toggles, the
// window manager's Close, showing and closing an instance and the table of
// instances of a window that has several.
//
// None of these functions traces its own entry: trace messages they write
// are the caller's.
#pragma once

#include "ulayout.h"
#include "utrace.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

// ---- Building ----

// Resources a window sets on one widget besides those all list windows set
// (six at the most).
struct WlwArgs {
    Arg args[6];
    Cardinal count = 0;
    WlwArgs& set(String name, XtArgVal value)
    {
        XtSetArg(args[count], name, value);
        ++count;
        return *this;
    }
};

// A popup shell of the class named with the title and icon name given and
// explicit keyboard traversal.
Widget Wlw_CreateShell(Widget parent, const char* name, WidgetClass shellClass, const char* title);

// The widgets of the area under a list window's menu bar.
struct WlwListArea {
    Widget* form;
    Widget* heading;
    Widget* scrolledWindow;
    Widget* list;
};

// The names of those widgets.
struct WlwListNames {
    const char* form;
    const char* heading;
    const char* scrolledWindow;
    const char* list;
};

// Builds the work area of mainWindow: a form holding the heading label at its
// top left and, below it and filling the rest, the scrolled list (extended
// selection, resized if possible) whose default action runs defaultAction;
// the extra resources go to the label, the scrolled window and the list. Sets
// the main window's areas (menuBar and the form) and manages it.
void Wlw_CreateListArea(Widget mainWindow, Widget menuBar, const WlwListNames& names,
                        const WlwArgs& headingExtra, const WlwArgs& windowExtra, const WlwArgs& listExtra,
                        XtCallbackProc defaultAction, const WlwListArea& area);

// Realizes the shell without mapping it: it is mapped when popped up.
void Wlw_RealizeUnmapped(Widget shell);

// The window manager's Close on the shell runs close (client data NULL);
// with keepShell the shell itself does nothing on it.
void Wlw_CatchWmClose(Widget shell, XtCallbackProc close, bool keepShell);

// ---- Heading and lines ----

// A line laid out on the stops, as the list shows it. The caller frees it.
XmString Wlw_LaidOut(const char* line, const ColumnStops stops);

// Shows the heading laid out on the stops in the label, in the font of
// fontsOf when that is not NULL.
void Wlw_SetHeading(Widget label, const char* heading, const ColumnStops stops, Widget fontsOf);

// Gives the label the font of the list.
void Wlw_UseListFont(Widget label, Widget list);

// Adds count (> 0) lines, each ended by a NUL, laid out on the stops, to the
// list in one call at position (0: at the end). 0, -1 when out of memory.
int Wlw_AddLines(Widget list, int position, int count, const char* lines, const ColumnStops stops);

// Replaces the line at position.
void Wlw_ReplaceLine(Widget list, int position, const char* line, const ColumnStops stops);

// Hides the list and empties it (before a batch of additions).
void Wlw_ClearList(Widget list);

// Shows the list again after a batch.
void Wlw_ShowList(Widget list);

// Brings the shell to the top by unmapping and mapping it.
void Wlw_Remap(Widget shell);

// Sets toggles[i] when item is i + 1 and clears the others, and the reverse
// toggle, without calling their callbacks.
void Wlw_SetSortToggles(const Widget* toggles, int count, int item, Widget reverseToggle, int reverse);

// Runs run(positions, count) with the list's selected positions (NULL and 0
// when none) under the busy cursor.
template <typename Run>
void Wlw_RunOnSelection(Widget list, Run run)
{
    Wgl_cursorWaitOn();
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(list, &positions, &count)) {
        positions = nullptr;
        count = 0;
    }
    run(positions, count);
    if (positions != nullptr) XtFree(reinterpret_cast<char*>(positions));
    Wgl_cursorWaitOff();
}

// ---- Showing and closing ----

// Places the shell; a title that is not NULL becomes its title and icon name.
void Wlw_PlaceShell(Widget shell, int x, int y, int width, int height, const char* title);

// Pops the shell up and registers it for dragging with the list (NULL: none).
void Wlw_PopupRegistered(WindowHandle handle, Widget shell, Widget list);

// Reads the shell's place back and pops it down.
void Wlw_PopdownPlace(Widget shell, int* x, int* y, int* width, int* height);

// ---- Instances ----

// What Wlw_TakeSingle did.
enum class WlwTaken { none, reused, made };

// The instance of a window that has one, about to be shown: the spare one
// when spare > 0, else a new one made by create(UxTopLevel) when none is
// built yet (its context stored). The caller makes it current. shellName
// names the window in the trace.
template <typename Create>
WlwTaken Wlw_TakeSingle(int& built, int& spare, InterfaceContext*& context, const char* shellName,
                        Create create)
{
    if (spare > 0) {
        --spare;
        Utr_Msgf("reusing %s widget", shellName);
        return WlwTaken::reused;
    }
    if (built >= 1) return WlwTaken::none;
    Utr_Msgf("creating %s widget", shellName);
    Widget shell = create(UxTopLevel);
    if (shell == nullptr) return WlwTaken::none;
    ++built;
    context = UxGetContext(shell);
    return WlwTaken::made;
}

// A table of instances of a window that has several.
// Entry has the members context and inUse.

// The index of the built entry that holds the widget, -1 when none; traces
// "Found <kind> widget store Entry <index>".
template <typename Entry>
int Wlw_FindEntry(const Entry* store, int built, Widget w, const char* kind)
{
    InterfaceContext* context = UxGetContext(w);
    int index = -1;
    for (int i = 0; i < built && context != nullptr; ++i) {
        if (store[i].context == context) {
            index = i;
            break;
        }
    }
    Utr_Msgf("Found %s widget store Entry %d", kind, index);
    return index;
}

// An entry for a window about to be shown: a spare one when spare > 0, else
// a new instance made by create(UxTopLevel) while built < most; NULL when
// none. The caller makes it current and in use. kinds, kind and shellName
// name the window in the trace.
template <typename Entry, typename Create>
Entry* Wlw_TakeEntry(Entry* store, int& built, int& spare, int most, const char* kinds, const char* kind,
                     const char* shellName, Create create)
{
    Entry* entry = nullptr;
    if (spare > 0) {
        for (int i = 0; i < built; ++i) {
            if (store[i].inUse == 0) {
                entry = &store[i];
                break;
            }
        }
        if (entry == nullptr) {
            Utr_Msgf("The internal widgetstore for %s is corrupt!", kinds);
            return nullptr;
        }
        Utr_Msgf("reusing already available %s widget", kind);
        --spare;
    } else {
        if (built >= most) return nullptr;
        Utr_Msgf("creating %s widget", shellName);
        Widget shell = create(UxTopLevel);
        if (shell == nullptr) return nullptr;
        entry = &store[built];
        entry->context = UxGetContext(shell);
        ++built;
    }
    return entry;
}

