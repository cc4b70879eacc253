// What the list windows and the message window build and do alike.
#include "wlistwin.h"

#include "vdrag.h"

#include <Xm/Protocols.h>

#include <cstdlib>
#include <cstring>

namespace {

// Interned on the first window that asks for it.
Atom gDeleteWindowAtom = 0;

// Copies the extra resources after the n already in args.
Cardinal lWlw_Append(Arg* args, Cardinal n, const WlwArgs& extra)
{
    // Each call site sizes args to hold its fixed resources plus a WlwArgs, which carries at most
    // six, so copying every extra stays in bounds; returns the new count.
    for (Cardinal i = 0; i < extra.count; ++i) args[n++] = extra.args[i];
    return n;
}

}  // namespace

Widget Wlw_CreateShell(Widget parent, const char* name, WidgetClass shellClass, const char* title)
{
    // Exactly the three resources set below.
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtitle, title); n++;
    XtSetArg(args[n], XmNiconName, title); n++;
    XtSetArg(args[n], XmNkeyboardFocusPolicy, XmEXPLICIT); n++;
    return XtCreatePopupShell(name, shellClass, parent, args, n);
}

void Wlw_CreateListArea(Widget mainWindow, Widget menuBar, const WlwListNames& names,
                        const WlwArgs& headingExtra, const WlwArgs& windowExtra, const WlwArgs& listExtra,
                        XtCallbackProc defaultAction, const WlwListArea& area)
{
    // Sixteen slots cover the largest set below: seven fixed scrolled-window resources plus up to
    // six extras.
    Arg args[16];
    Cardinal n = 0;
    // The form is the work area; the heading and the scrolled window are attached to its edges.
    Widget form = XmCreateForm(mainWindow, const_cast<char*>(names.form), nullptr, 0);
    *area.form = form;

    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftOffset, 5); n++;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 5); n++;
    XtSetArg(args[n], XmNalignment, XmALIGNMENT_BEGINNING); n++;
    // Keeps keyboard traversal off the heading, so focus goes to the list.
    XtSetArg(args[n], XmNtraversalOn, False); n++;
    n = lWlw_Append(args, n, headingExtra);
    Widget heading = XmCreateLabelGadget(form, const_cast<char*>(names.heading), args, n);
    *area.heading = heading;
    XtManageChild(heading);

    n = 0;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    // The scrolled window hangs below the heading and stretches with the form's other three edges,
    // so resizing the shell resizes only the list.
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET); n++;
    XtSetArg(args[n], XmNtopWidget, heading); n++;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); n++;
    XtSetArg(args[n], XmNvisualPolicy, XmVARIABLE); n++;
    n = lWlw_Append(args, n, windowExtra);
    Widget scrolledWindow = XmCreateScrolledWindow(form, const_cast<char*>(names.scrolledWindow), args, n);
    *area.scrolledWindow = scrolledWindow;

    n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT); n++;
    XtSetArg(args[n], XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE); n++;
    n = lWlw_Append(args, n, listExtra);
    Widget list = XmCreateList(scrolledWindow, const_cast<char*>(names.list), args, n);
    *area.list = list;
    // Client data is NULL, so the callback must find its window from the widget it is given.
    XtAddCallback(list, XmNdefaultActionCallback, defaultAction, nullptr);
    XtManageChild(list);
    XtManageChild(scrolledWindow);
    XtManageChild(form);
    // Only the menu bar and the work area are set; the command and scroll bar areas stay empty.
    XmMainWindowSetAreas(mainWindow, menuBar, nullptr, nullptr, nullptr, form);
    XtManageChild(mainWindow);
}

void Wlw_RealizeUnmapped(Widget shell)
{
    // Realizing unmapped gives the shell its X window before the first popup, and restoring
    // mappedWhenManaged lets the popup map it.
    XtSetMappedWhenManaged(shell, False);
    XtRealizeWidget(shell);
    XtSetMappedWhenManaged(shell, True);
}

void Wlw_CatchWmClose(Widget shell, XtCallbackProc close, bool keepShell)
{
    // Interned once, on the display of the first shell that asks; every later shell reuses that
    // atom.
    if (gDeleteWindowAtom == 0) {
        gDeleteWindowAtom = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    }
    // With XmDO_NOTHING the toolkit neither destroys nor hides the shell on Close, so the callback
    // alone decides what happens.
    if (keepShell) XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, gDeleteWindowAtom, close, nullptr);
}

XmString Wlw_LaidOut(const char* line, const ColumnStops stops)
{
    const char* text = Vgl_FormatString(line, stops);
    // XmStringCreateLtoR turns newlines into separators; the caller frees the result with
    // XmStringFree.
    return XmStringCreateLtoR(const_cast<char*>(text), XmFONTLIST_DEFAULT_TAG);
}

void Wlw_SetHeading(Widget label, const char* heading, const ColumnStops stops, Widget fontsOf)
{
    XmString text = Wlw_LaidOut(heading, stops);
    if (fontsOf != nullptr) {
        XmFontList fonts = nullptr;
        // The font list is borrowed from fontsOf and handed to the label without being copied or
        // freed here.
        XtVaGetValues(fontsOf, XmNfontList, &fonts, nullptr);
        XtVaSetValues(label, XmNlabelString, text, XmNfontList, fonts, nullptr);
    } else {
        XtVaSetValues(label, XmNlabelString, text, nullptr);
    }
    XmStringFree(text);
}

void Wlw_UseListFont(Widget label, Widget list)
{
    XmFontList fonts = nullptr;
    XtVaGetValues(list, XmNfontList, &fonts, nullptr);
    XtVaSetValues(label, XmNfontList, fonts, nullptr);
}

int Wlw_AddLines(Widget list, int position, int count, const char* lines, const ColumnStops stops)
{
    // Holds one XmString per line; with count 0, calloc may return NULL, which reports -1.
    XmString* items = static_cast<XmString*>(std::calloc(static_cast<std::size_t>(count), sizeof(XmString)));
    if (items == nullptr) return -1;
    const char* line = lines;
    for (int i = 0; i < count; ++i) {
        items[i] = Wlw_LaidOut(line, stops);
        // The lines lie back to back, so the next one starts just past this NUL; for "ab\0cd\0"
        // with count 2 the second starts at offset 3.
        line += std::strlen(line) + 1;
    }
    Wgl_AddListItems(list, items, count, position);
    // The strings are freed here once the add has been made.
    for (int i = 0; i < count; ++i) XmStringFree(items[i]);
    std::free(items);
    return 0;
}

void Wlw_ReplaceLine(Widget list, int position, const char* line, const ColumnStops stops)
{
    XmString item = Wlw_LaidOut(line, stops);
    Wgl_ReplaceListItems(list, &item, 1, position);
    XmStringFree(item);
}

void Wlw_ClearList(Widget list)
{
    // Unmapping hides the list while a batch empties and refills it; a list that is not realized
    // has no window yet and is skipped.
    if (XtIsRealized(list)) XUnmapWindow(XtDisplay(list), XtWindow(list));
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    // Moves item 1 to the top before deleting, so refilled lines show from the start; skipped when
    // the list is already empty.
    if (count > 0) XmListSetPos(list, 1);
    XmListDeselectAllItems(list);
    XmListDeleteAllItems(list);
}

void Wlw_ShowList(Widget list)
{
    // Pairs with Wlw_ClearList once the batch is in.
    if (XtIsRealized(list)) XMapWindow(XtDisplay(list), XtWindow(list));
}

void Wlw_Remap(Widget shell)
{
    Display* display = XtDisplay(shell);
    // Unmapping and then mapping the window again makes the window manager put it on top.
    XUnmapWindow(display, XtWindow(shell));
    XMapWindow(display, XtWindow(shell));
}

void Wlw_SetSortToggles(const Widget* toggles, int count, int item, Widget reverseToggle, int reverse)
{
    for (int i = 0; i < count; ++i) {
        // item is 1-based, so an item of 0 or past count leaves every toggle cleared; False as the
        // last argument skips the value-changed callbacks.
        XmToggleButtonGadgetSetState(toggles[i], item == i + 1 ? True : False, False);
    }
    XmToggleButtonGadgetSetState(reverseToggle, reverse != 0 ? True : False, False);
}

void Wlw_PlaceShell(Widget shell, int x, int y, int width, int height, const char* title)
{
    Wgl_SetShellPlace(shell, x, y, width, height);
    // A NULL title keeps the shell's current title and icon name.
    if (title != nullptr) XtVaSetValues(shell, XmNtitle, title, XmNiconName, title, nullptr);
}

void Wlw_PopupRegistered(WindowHandle handle, Widget shell, Widget list)
{
    // XtGrabNone pops the shell up without grabbing input, so other windows keep working.
    UxPopupInterface(shell, XtGrabNone);
    Vdd_RegisterWin(handle, shell, list);
}

void Wlw_PopdownPlace(Widget shell, int* x, int* y, int* width, int* height)
{
    // The place is read while the shell is still up, before it is popped down.
    Wgl_GetShellPlace(shell, x, y, width, height);
    UxPopdownInterface(shell);
}
