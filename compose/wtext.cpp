// The text window: the interface definition "wtext".
#include "wtext.h"

#include "isystem.h"
#include "dtxtsrch.h"
#include "globals.h"
#include "stext.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "vmenus.h"
#include "whelp.h"
#include "xmwrap.h"

#include <Xm/Protocols.h>
#include <Xm/ToggleBG.h>

#include <cstdint>
#include <cstring>

// These widget variables are listed in UX_DEFINITION and are read only after lWtx_Use has made one
// entry's context current, so each use refers to the widgets of that one instance.
static Widget wtext;
static Widget mainWindow1;
static Widget menu1;
static Widget txActionMenu;
static Widget txSave;
static Widget txSaveToFile;
static Widget txMergeFile;
static Widget txActionSep1;
static Widget txPrint;
static Widget txActionSep2;
static Widget txClose;
static Widget txActionCascade;
static Widget txEditMenu;
static Widget txCut;
static Widget txCopy;
static Widget txPaste;
static Widget txEditSep1;
static Widget txDelete;
static Widget txEditSep2;
static Widget txSearch;
static Widget txEditCascade;
static Widget txOptionsMenu;
static Widget txWordWrap;
static Widget txOptionsCascade;
static Widget txHelpMenu;
static Widget txIndex;
static Widget txHelpOnText;
static Widget txUsingHelp;
static Widget txAbout;
static Widget txHelpCascade;
static Widget scrolledWindow2;
static Widget text1;
UX_DEFINITION(&wtext, &mainWindow1, &menu1, &txActionMenu, &txSave, &txSaveToFile, &txMergeFile,
              &txActionSep1, &txPrint, &txActionSep2, &txClose, &txActionCascade, &txEditMenu, &txCut,
              &txCopy, &txPaste, &txEditSep1, &txDelete, &txEditSep2, &txSearch, &txEditCascade,
              &txOptionsMenu, &txWordWrap, &txOptionsCascade, &txHelpMenu, &txIndex, &txHelpOnText,
              &txUsingHelp, &txAbout, &txHelpCascade, &scrolledWindow2, &text1)

namespace {

// lWtx_ToggleWrap ignores its client data, so this value never reaches the command switch in
// lWtx_Cmd.
constexpr int CMD_WORDWRAP = 440;  // the toggle's client data; not a command

// One slot per built window; its index in gtWidgetStore is its handle minus WTX_HANDLEBASE. inUse
// 0 marks a built but hidden window kept for reuse. lastText is owned here and freed on the next
// Wtx_GetText or at close. modified is set by the value-changed callback and cleared on a full
// replace or at close.
struct TextWindowEntry {
    InterfaceContext* context;
    int inUse;
    Window xWindow;
    char* lastText;   // XtMalloc'd by XmTextGetString
    int modified;
    int readOnly;
    int wordWrap;
};

// Slots 0 to gWidgetCount-1 are built and are never torn down, so gWidgetCount only grows.
// gSpareWidgets counts the built slots whose inUse is 0.
TextWindowEntry gtWidgetStore[WTX_MAXWINDOWS] = {};
int gWidgetCount = 0;
int gSpareWidgets = 0;
// Measured at the first show: the width of one character and what the
// window needs besides its columns.
int gCharWidth = 0;
int gFixedWidth = 0;
// Measured once from the first instance shown; every later instance is sized with the same two
// numbers.
bool gMeasured = false;
// Interned once, then reused for the shell of each later instance.
Atom gDeleteWindowAtom = 0;

// The slot's offset in the array plus the base, so slot 3 yields WTX_HANDLEBASE + 3.
WindowHandle lWtx_Handle(const TextWindowEntry* entry)
{
    return WTX_HANDLEBASE + static_cast<int>(entry - gtWidgetStore);
}

// Rejects any handle outside the built slots, but still returns a hidden spare; the getters below
// rely on that.
TextWindowEntry* lWtx_Entry(WindowHandle handle)
{
    const int index = handle - WTX_HANDLEBASE;
    if (index < 0 || index >= gWidgetCount) return nullptr;
    return &gtWidgetStore[index];
}

// Like lWtx_Entry, but also requires the window to be shown.
TextWindowEntry* lWtx_Shown(WindowHandle handle)
{
    TextWindowEntry* entry = lWtx_Entry(handle);
    return entry != nullptr && entry->inUse != 0 ? entry : nullptr;
}

// Must come before any use of the widget variables, because the variables follow the current
// context.
void lWtx_Use(const TextWindowEntry* entry)
{
    UxPutContext(wtext, entry->context);
}

// The entry of the instance that holds the widget, made current; NULL when
// none.
TextWindowEntry* lWtx_FindWidgetStore(Widget w)
{
    InterfaceContext* context = UxGetContext(w);
    TextWindowEntry* found = nullptr;
    int index = -1;
    // A widget with no context skips the loop, and NULL is returned.
    for (int i = 0; i < gWidgetCount && context != nullptr; ++i) {
        if (gtWidgetStore[i].context == context) {
            found = &gtWidgetStore[i];
            index = i;
            break;
        }
    }
    Utr_Msgf("Found text widget store Entry %d", index);
    if (found != nullptr) lWtx_Use(found);
    return found;
}

// Word wrap of the current instance: entry, widget and toggle together.
void lWtx_SetWrap(TextWindowEntry* entry, int on)
{
    // Stored as 0 or 1 whatever non-zero value is passed.
    entry->wordWrap = on != 0 ? 1 : 0;
    XtVaSetValues(text1, XmNwordWrap, entry->wordWrap != 0 ? True : False, nullptr);
    // The notify argument is False, so setting the toggle does not fire lWtx_ToggleWrap again.
    XmToggleButtonGadgetSetState(txWordWrap, entry->wordWrap != 0 ? True : False, False);
}

// Edit and help codes are handled here against text1. Every other code goes to Stx_UserCommand
// under the wait cursor, with the handle of the window that owns the widget; its result is
// ignored.
void lWtx_Cmd(Widget w, int code, XtPointer callData)
{
    UTR_FUNC("lWtx_Cmd");
    TextWindowEntry* entry = lWtx_FindWidgetStore(w);
    if (entry == nullptr) {
        Utr_Msgf("command failed, could not find widgetstore entry for text window");
        return;
    }
    GlobalCurrentWindow = wtext;
    const Time time = Wgl_CallbackTime(callData, wtext);
    switch (code) {
    // In a read-only window Cut becomes Copy, so the text is never removed.
    case WTX_CMD_CUT:
        if (entry->readOnly != 0) {
            Wgl_CopyText(text1, time);
        } else {
            Wgl_CutText(text1, time);
        }
        return;
    case WTX_CMD_COPY: Wgl_CopyText(text1, time); return;
    case WTX_CMD_PASTE: Wgl_PasteText(text1, time); return;
    // Delete does nothing in a read-only window.
    case WTX_CMD_DELETE:
        if (entry->readOnly == 0) Wgl_EmulateDeleteAction(text1);
        return;
    case WTX_CMD_SEARCH: (void)OpenSearchDialog(wtext, text1); return;
    case WTX_CMD_ABOUT: Whp_HelpRequest(5001); return;
    case WTX_CMD_USINGHELP: Whp_HelpRequest(5003); return;
    case WTX_CMD_HELPONTEXT: Whp_HelpRequest(5104); return;
    case WTX_CMD_INDEX: Whp_HelpRequest(5002); return;
    default: break;
    }
    Wgl_cursorWaitOn();
    (void)Stx_UserCommand(lWtx_Handle(entry), code);
    Wgl_cursorWaitOff();
}

void lWtx_MenuCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    // The code is the one given to Vmn_PushEntry for that menu entry, read back through
    // Vmn_CodeOf.
    lWtx_Cmd(w, Vmn_CodeOf(clientData), callData);
}

void lWtx_CloseCommand(Widget w, XtPointer, XtPointer)
{
    // A window-manager close takes the same path as the Close menu entry, with no call data.
    lWtx_Cmd(w, STX_CMD_CLOSE, nullptr);
}

void lWtx_TextModified(Widget, XtPointer clientData, XtPointer)
{
    // The slot index bound when the callback was added. Because a slot keeps its widgets when
    // reused, the index stays right for each later use.
    const std::intptr_t index = reinterpret_cast<std::intptr_t>(clientData);
    if (index >= 0 && index < WTX_MAXWINDOWS) gtWidgetStore[index].modified = 1;
}

void lWtx_ToggleWrap(Widget w, XtPointer, XtPointer)
{
    TextWindowEntry* entry = lWtx_FindWidgetStore(w);
    if (entry == nullptr) return;
    // Flips the current state, so 1 becomes 0 and 0 becomes 1.
    lWtx_SetWrap(entry, entry->wordWrap != 0 ? 0 : 1);
    // Set again so that it is laid out anew; this marks it modified.
    char* text = XmTextGetString(text1);
    // The insertion point is saved before the string is set again and restored after it, so the
    // caret keeps its place.
    const XmTextPosition at = XmTextGetInsertionPosition(text1);
    XmTextSetString(text1, text != nullptr ? text : const_cast<char*>(""));
    XmTextSetInsertionPosition(text1, at);
    XtFree(text);
}

void lWtx_SetupText(Widget shell)
{
    if (gDeleteWindowAtom == 0) {
        gDeleteWindowAtom = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    }
    // Each instance's shell gets its own callback, all with the shared atom.
    XmAddWMProtocolCallback(shell, gDeleteWindowAtom, lWtx_CloseCommand, nullptr);
}

// The width of one character of the text and the room the window needs
// besides its columns.
void lWtx_Measure()
{
    // Set before measuring, so even a failed measurement is never repeated.
    if (gMeasured) return;
    gMeasured = true;
    XmRenderTable fonts = nullptr;
    Dimension margin = 0, shadow = 0, highlight = 0, textWidth = 0, shellWidth = 0;
    XtVaGetValues(text1, XmNrenderTable, &fonts, XmNmarginWidth, &margin, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, XmNwidth, &textWidth, nullptr);
    XtVaGetValues(wtext, XmNwidth, &shellWidth, nullptr);
    if (fonts != nullptr) {
        XmString n = XmStringCreateLocalized(const_cast<char*>("n"));
        // The width of "n" stands for one column of text.
        gCharWidth = static_cast<int>(XmStringWidth(fonts, n));
        XmStringFree(n);
    }
    // Falls back to 10 pixels when there is no render table or the width comes out as 0.
    if (gCharWidth == 0) gCharWidth = 10;
    // For example, shell 600, text 500, margin 5, shadow 2 and highlight 1 give 600 - 500 + 2*8 +
    // 2 = 118 pixels.
    gFixedWidth = static_cast<int>(shellWidth) - static_cast<int>(textWidth) + 2 * (margin + shadow + highlight) + 2;
    if (gFixedWidth < 0) gFixedWidth = 0;
    Utr_Msgf("text window character width %d, fixed width %d", gCharWidth, gFixedWidth);
}

// Builds the shell, the menu bar and the scrolled text of one instance. Each menu entry reports
// its command code through lWtx_MenuCallback, and Word Wrap uses its own toggle callback.
Widget _create_wtext(Widget parent)
{
    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtitle, "Text Item"); n++;
    XtSetArg(args[n], XmNiconName, "Text Item"); n++;
    XtSetArg(args[n], XmNallowShellResize, True); n++;
    wtext = XtCreatePopupShell("wtext", topLevelShellWidgetClass, parent, args, n);
    MGInstallMwmCloseCallback(wtext);

    mainWindow1 = XmCreateMainWindow(wtext, "mainWindow1", nullptr, 0);
    menu1 = XmCreateMenuBar(mainWindow1, "menu1", nullptr, 0);

    txActionMenu = XmCreatePulldownMenu(menu1, "txActionMenu", nullptr, 0);
    txSave = Vmn_PushEntry(txActionMenu, "txSave", "Save", 'S', nullptr, nullptr, lWtx_MenuCallback, STX_CMD_SAVE);
    txSaveToFile = Vmn_PushEntry(txActionMenu, "txSaveToFile", "Save To File ...", 'F', nullptr, nullptr,
                                 lWtx_MenuCallback, STX_CMD_SAVETOFILE);
    txMergeFile = Vmn_PushEntry(txActionMenu, "txMergeFile", "Merge File ...", 'M', nullptr, nullptr,
                                lWtx_MenuCallback, STX_CMD_MERGEFILE);
    txActionSep1 = Vmn_Separator(txActionMenu, "txActionSep1");
    txPrint = Vmn_PushEntry(txActionMenu, "txPrint", "Print", 'P', "Ctrl <Key> p", "Ctrl+P", lWtx_MenuCallback,
                            STX_CMD_PRINT);
    txActionSep2 = Vmn_Separator(txActionMenu, "txActionSep2");
    txClose = Vmn_PushEntry(txActionMenu, "txClose", "Close", 'C', nullptr, nullptr, lWtx_MenuCallback,
                            STX_CMD_CLOSE);
    txActionCascade = Vmn_Cascade(menu1, "txActionCascade", "Action", 'A', txActionMenu);

    txEditMenu = XmCreatePulldownMenu(menu1, "txEditMenu", nullptr, 0);
    txCut = Vmn_PushEntry(txEditMenu, "txCut", "Cut", 't', "Shift <Key> Delete", "Shift+Del", lWtx_MenuCallback,
                          WTX_CMD_CUT);
    txCopy = Vmn_PushEntry(txEditMenu, "txCopy", "Copy", 'C', "Ctrl <Key> Insert", "Ctrl+Ins", lWtx_MenuCallback,
                           WTX_CMD_COPY);
    txPaste = Vmn_PushEntry(txEditMenu, "txPaste", "Paste", 'P', "Shift <Key> Insert", "Shift+Ins",
                            lWtx_MenuCallback, WTX_CMD_PASTE);
    txEditSep1 = Vmn_Separator(txEditMenu, "txEditSep1");
    txDelete = Vmn_PushEntry(txEditMenu, "txDelete", "Delete", 'D', "<Key> Delete", "Del", lWtx_MenuCallback,
                             WTX_CMD_DELETE);
    txEditSep2 = Vmn_Separator(txEditMenu, "txEditSep2");
    txSearch = Vmn_PushEntry(txEditMenu, "txSearch", "Search / Replace", 'S', "Ctrl <Key> s", "Ctrl+S",
                             lWtx_MenuCallback, WTX_CMD_SEARCH);
    txEditCascade = Vmn_Cascade(menu1, "txEditCascade", "Edit", 'E', txEditMenu);

    txOptionsMenu = XmCreatePulldownMenu(menu1, "txOptionsMenu", nullptr, 0);
    txWordWrap = Vmn_ToggleEntry(txOptionsMenu, "txWordWrap", "Word Wrap", 'W', lWtx_ToggleWrap, CMD_WORDWRAP);
    // Starts on, matching XmNwordWrap True on text1.
    XmToggleButtonGadgetSetState(txWordWrap, True, False);
    txOptionsCascade = Vmn_Cascade(menu1, "txOptionsCascade", "Options", 'O', txOptionsMenu);

    txHelpMenu = XmCreatePulldownMenu(menu1, "txHelpMenu", nullptr, 0);
    txIndex = Vmn_PushEntry(txHelpMenu, "txIndex", "Index", 'I', nullptr, nullptr, lWtx_MenuCallback,
                            WTX_CMD_INDEX);
    txHelpOnText = Vmn_PushEntry(txHelpMenu, "txHelpOnText", "Help On Text Window", 'H', "<Key> F1", "F1",
                                 lWtx_MenuCallback, WTX_CMD_HELPONTEXT);
    txUsingHelp = Vmn_PushEntry(txHelpMenu, "txUsingHelp", "Using Help", 'U', nullptr, nullptr,
                                lWtx_MenuCallback, WTX_CMD_USINGHELP);
    txAbout = Vmn_PushEntry(txHelpMenu, "txAbout", "About Amberlin Client ...", 'A', nullptr, nullptr,
                            lWtx_MenuCallback, WTX_CMD_ABOUT);
    txHelpCascade = Vmn_Cascade(menu1, "txHelpCascade", "Help", 'H', txHelpMenu);
    // Motif places the menu help widget at the far right of the menu bar.
    XtVaSetValues(menu1, XmNmenuHelpWidget, txHelpCascade, nullptr);
    XtManageChild(menu1);

    n = 0;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED); n++;
    XtSetArg(args[n], XmNvisualPolicy, XmVARIABLE); n++;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC); n++;
    scrolledWindow2 = XmCreateScrolledWindow(mainWindow1, "scrolledWindow2", args, n);
    n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    // Caps how much text the widget accepts.
    XtSetArg(args[n], XmNmaxLength, static_cast<int>(STX_MAXTEXTSIZE)); n++;
    XtSetArg(args[n], XmNwordWrap, True); n++;
    // Motif wraps words only when horizontal scrolling is off.
    XtSetArg(args[n], XmNscrollHorizontal, False); n++;
    XtSetArg(args[n], XmNresizeHeight, False); n++;
    XtSetArg(args[n], XmNcolumns, 72); n++;
    XtSetArg(args[n], XmNrows, 20); n++;
    text1 = XmCreateText(scrolledWindow2, "text1", args, n);
    XtManageChild(text1);
    XtManageChild(scrolledWindow2);
    XmMainWindowSetAreas(mainWindow1, menu1, nullptr, nullptr, nullptr, scrolledWindow2);
    XtManageChild(mainWindow1);

    // Realized without mapping, so the X window exists (entry->xWindow reads it) and lWtx_Measure
    // can read real sizes before the first popup.
    XtSetMappedWhenManaged(wtext, False);
    XtRealizeWidget(wtext);
    XtSetMappedWhenManaged(wtext, True);
    lWtx_SetupText(wtext);
    return wtext;
}

}  // namespace

Widget create_wtext(Widget parent)
{
    return UxCreateInstance(&mgDefinition, [&] { return _create_wtext(parent); });
}

// Reuses a hidden spare when there is one, else builds a new instance. Returns 0 when the store is
// full, creation fails or the spare count disagrees with the slots. Each show resets word wrap,
// editability, title and width.
WindowHandle Wtx_ShowTextWindow(int x, int y, int columns, int height, const char* title, int readOnly)
{
    UTR_FUNC("Wtx_ShowTextWindow");
    TextWindowEntry* entry = nullptr;
    if (gSpareWidgets > 0) {
        for (int i = 0; i < gWidgetCount; ++i) {
            if (gtWidgetStore[i].inUse == 0) {
                entry = &gtWidgetStore[i];
                break;
            }
        }
        // The count said a spare exists but no slot is free; gSpareWidgets is left as it was.
        if (entry == nullptr) {
            Utr_Msgf("The internal widgetstore for text items is corrupt!");
            return 0;
        }
        Utr_Msgf("reusing already available text widget");
        --gSpareWidgets;
    } else {
        // No more than WTX_MAXWINDOWS instances are ever built.
        if (gWidgetCount >= WTX_MAXWINDOWS) return 0;
        Utr_Msgf("creating wtext widget");
        Widget shell = create_wtext(UxTopLevel);
        if (shell == nullptr) return 0;
        entry = &gtWidgetStore[gWidgetCount];
        *entry = TextWindowEntry{};
        entry->context = UxGetContext(shell);
        lWtx_Use(entry);
        // gWidgetCount still equals this slot's index here, because it is raised only after this
        // call.
        XtAddCallback(text1, XmNvalueChangedCallback, lWtx_TextModified,
                      reinterpret_cast<XtPointer>(static_cast<std::intptr_t>(gWidgetCount)));
        ++gWidgetCount;
    }
    lWtx_Use(entry);
    entry->inUse = 1;
    entry->readOnly = readOnly;
    entry->xWindow = XtWindow(wtext);
    entry->lastText = nullptr;
    // Every show starts with word wrap on, whatever the previous use of the slot left.
    lWtx_SetWrap(entry, 1);
    // A read-only window also hides its cursor.
    XtVaSetValues(text1, XmNeditable, readOnly == 0 ? True : False, XmNcursorPositionVisible,
                  readOnly == 0 ? True : False, nullptr);

    // With height 0 the shell keeps its own place and height.
    if (height != 0) {
        XtVaSetValues(wtext, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), XmNheight,
                      static_cast<Dimension>(height), nullptr);
    }
    XtVaSetValues(wtext, XmNtitle, title != nullptr ? title : "", XmNiconName, title != nullptr ? title : "",
                  nullptr);
    lWtx_Measure();
    // For example, 72 columns with a 7-pixel character and a fixed width of 118 give 72*7 + 118 =
    // 622 pixels. The maximum width is STX_MAXCOLUMNS columns plus the same fixed part.
    XtVaSetValues(wtext, XmNwidth, static_cast<Dimension>(columns * gCharWidth + gFixedWidth), XmNmaxWidth,
                  static_cast<Dimension>(STX_MAXCOLUMNS * gCharWidth + gFixedWidth), nullptr);

    UxPopupInterface(wtext, XtGrabNone);
    const WindowHandle handle = lWtx_Handle(entry);
    // Registered here and unregistered in Wtx_CloseTextWindow.
    Vdd_RegisterWin(handle, wtext, nullptr);
    return handle;
}

// Returns 0 whether or not the handle named a shown window. The out parameters are written only
// for a shown one.
int Wtx_CloseTextWindow(WindowHandle handle, int* x, int* y, int* columns, int* height)
{
    UTR_FUNC("Wtx_CloseTextWindow");
    TextWindowEntry* entry = lWtx_Shown(handle);
    if (entry == nullptr) return 0;
    lWtx_Use(entry);
    Vdd_UnRegisterWin(handle);
    // Mapped again (it may be an icon) so that its place is current.
    Wgl_GetShellPlace(wtext, x, y, nullptr, height);
    short shown = 0;
    // Reports the XmNcolumns resource of the text, not the width set at show.
    XtVaGetValues(text1, XmNcolumns, &shown, nullptr);
    if (columns != nullptr) *columns = shown;
    entry->inUse = 0;
    XtFree(entry->lastText);
    entry->lastText = nullptr;
    // The slot becomes a spare for the next Wtx_ShowTextWindow.
    ++gSpareWidgets;
    XmTextSetString(text1, const_cast<char*>(""));
    // Cleared after clearing the text, because that clear fires the value-changed callback, which
    // sets modified.
    entry->modified = 0;
    CloseSearchDialog(wtext);
    UxPopdownInterface(wtext);
    return 0;
}

// The returned string belongs to the entry and stays valid until the next call for this handle or
// the window's close. columns stays 0 for an unknown or hidden window and when word wrap is off.
const char* Wtx_GetText(WindowHandle handle, int* columns)
{
    TextWindowEntry* entry = lWtx_Shown(handle);
    if (columns != nullptr) *columns = 0;
    if (entry == nullptr) return nullptr;
    lWtx_Use(entry);
    XtFree(entry->lastText);
    // The previous copy is freed first, so only one copy is kept per window.
    entry->lastText = XmTextGetString(text1);
    if (columns != nullptr && entry->wordWrap != 0) {
        short shown = 0;
        XtVaGetValues(text1, XmNcolumns, &shown, nullptr);
        *columns = shown;
    }
    return entry->lastText;
}

void Wtx_PutText(WindowHandle handle, const char* text, int mode)
{
    TextWindowEntry* entry = lWtx_Shown(handle);
    if (entry == nullptr || text == nullptr) return;
    lWtx_Use(entry);
    if (mode == 1) {
        XmTextSetString(text1, const_cast<char*>(text));
        XmTextSetInsertionPosition(text1, 0);
        // Cleared after XmTextSetString, whose value-changed callback has just set it.
        entry->modified = 0;
    } else {
        XmTextInsert(text1, XmTextGetInsertionPosition(text1), text);
        entry->modified = 1;
    }
    // Word wrap is judged on the text just put, not on the whole window: it goes off when
    // M_mbcount over the text's bytes exceeds WTX_WRAPLIMIT, and on otherwise.
    lWtx_SetWrap(entry, M_mbcount(text, static_cast<long>(std::strlen(text))) > WTX_WRAPLIMIT ? 0 : 1);
}

int Wtx_HasTextChanged(WindowHandle handle)
{
    const TextWindowEntry* entry = lWtx_Shown(handle);
    // 0 for an unknown or hidden window.
    return entry != nullptr ? entry->modified : 0;
}

void Wtx_ClearModifyFlag(WindowHandle handle)
{
    TextWindowEntry* entry = lWtx_Shown(handle);
    if (entry != nullptr) entry->modified = 0;
}

void Wtx_RaiseWindow(WindowHandle handle)
{
    TextWindowEntry* entry = lWtx_Shown(handle);
    if (entry == nullptr) return;
    lWtx_Use(entry);
    Display* display = XtDisplay(wtext);
    // Unmapping and then mapping the shell brings it forward, even from an icon.
    XUnmapWindow(display, XtWindow(wtext));
    XMapWindow(display, XtWindow(wtext));
}

// Like the other getters below, this accepts a hidden spare and makes its context current as a
// side effect.
Widget Wtx_GetShell(WindowHandle handle)
{
    const TextWindowEntry* entry = lWtx_Entry(handle);
    if (entry == nullptr) return nullptr;
    lWtx_Use(entry);
    return wtext;
}

Widget Wtx_GetTextWidget(WindowHandle handle)
{
    const TextWindowEntry* entry = lWtx_Entry(handle);
    if (entry == nullptr) return nullptr;
    lWtx_Use(entry);
    return text1;
}

Widget Wtx_GetWrapToggle(WindowHandle handle)
{
    const TextWindowEntry* entry = lWtx_Entry(handle);
    if (entry == nullptr) return nullptr;
    lWtx_Use(entry);
    return txWordWrap;
}

int Wtx_GetWordWrap(WindowHandle handle)
{
    const TextWindowEntry* entry = lWtx_Entry(handle);
    // Reads the stored flag without switching the current context.
    return entry != nullptr ? entry->wordWrap : 0;
}

int Wtx_BuiltCount()
{
    // Counts every built instance, spares included.
    return gWidgetCount;
}
