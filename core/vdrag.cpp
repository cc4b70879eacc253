// Drag and drop: the registry of the windows that take part.
#include "vdrag.h"

#include "uxruntime.h"
#include "utrace.h"

#include <cstring>

DragWinInfo gWinInfoList[VDD_MAXWINS];
int gWinCount = 0;
DragSimpleWin gSimpleWinList[VDD_MAXWINS];
int gSimpleWinCount = 0;

// The display of the simple windows, which keep no widget.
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
    Cursor cursor = XCreateFontCursor(display, shape);
    XDefineCursor(display, window, cursor);
    XFreeCursor(display, cursor);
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

void Vdd_HideRegisteredWins()
{
    UTR_FUNC("Vdd_HideRegisteredWins");
    for (int i = 0; i < gWinCount; i++) {
        if (gWinInfoList[i].form != nullptr) XtUnmanageChild(gWinInfoList[i].form);
    }
}

void Vdd_RestoreRegisteredWins()
{
    UTR_FUNC("Vdd_RestoreRegisteredWins");
    for (int i = 0; i < gWinCount; i++) {
        if (gWinInfoList[i].form != nullptr) XtManageChild(gWinInfoList[i].form);
    }
}
