// Drag and drop between the client's windows: the registry of the windows
// that take part. Every list, message, text, distribution-list and send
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
// Unmanages, and manages again, every registered form.
void Vdd_HideRegisteredWins();
void Vdd_RestoreRegisteredWins();
