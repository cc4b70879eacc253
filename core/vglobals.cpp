// Common window services: busy cursor, deferred calls, bell, clipboard, the
// local loops of modal dialogs and the replacing of list lines.
#include "vglobals.h"

#include "globals.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "xmwrap.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <Xm/List.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

// ---- Busy cursor ----

int gCursorRequestCount = 0;

namespace {

struct FontCursor {
    Display* display;
    unsigned int shape;
    Cursor cursor;
};

std::vector<FontCursor> gFontCursors;  // a few: the watch and the hand a display

}  // namespace

Cursor Wgl_FontCursor(Display* display, unsigned int shape)
{
    if (display == nullptr) return 0;
    for (const FontCursor& made : gFontCursors) {
        if (made.display == display && made.shape == shape) return made.cursor;
    }
    const Cursor cursor = XCreateFontCursor(display, shape);
    gFontCursors.push_back({display, shape, cursor});
    return cursor;
}

void Wgl_cursorWaitOn()
{
    gCursorRequestCount++;
    if (gCursorRequestCount == 1) Vdd_DefineCursorForRegWins(XC_watch);
    if (UxTopLevel != nullptr) XmUpdateDisplay(UxTopLevel);
}

void Wgl_cursorWaitOff()
{
    // An unbalanced extra call leaves the count at 0.
    if (gCursorRequestCount > 0) {
        gCursorRequestCount--;
        if (gCursorRequestCount == 0) Vdd_UnDefineCursorForRegWins();
    }
    if (UxTopLevel != nullptr) XmUpdateDisplay(UxTopLevel);
}

void Wgl_WaitOn(Widget w)
{
    if (w == nullptr) return;
    Display* display = XtDisplayOfObject(w);
    Window window = XtWindowOfObject(w);
    if (window == 0) return;
    XDefineCursor(display, window, Wgl_FontCursor(display, XC_watch));
}

void Wgl_WaitOff(Widget w)
{
    if (w == nullptr) return;
    Window window = XtWindowOfObject(w);
    if (window != 0) XUndefineCursor(XtDisplayOfObject(w), window);
}

// ---- Deferred call ----

void Wgl_CallMeBackWhenWindowsOK(WglCallBackProc function)
{
    XtAppAddTimeOut(XtWidgetToApplicationContext(UxTopLevel), 0, lWgl_CallBack,
                    reinterpret_cast<XtPointer>(function));
}

void lWgl_CallBack(XtPointer clientData, XtIntervalId*)
{
    WglCallBackProc function = reinterpret_cast<WglCallBackProc>(clientData);
    if (function != nullptr) function();
}

// ---- Bell ----

namespace {

// Whether a key's symbol is a character outside ISO 8859-1 (function keys,
// dead keys and the keypad are not characters).
bool lWgl_KeysymOutsideCharSet(unsigned long keysym)
{
    // Unicode keysyms carry their character above 0x1000000; the legacy
    // character sets sit between ISO 8859-1 (below 0x100) and the dead keys,
    // function keys and keypad (0xFE00 and above).
    constexpr unsigned long UNICODE_KEYSYMS = 0x1000000;
    if (keysym >= UNICODE_KEYSYMS) return keysym >= UNICODE_KEYSYMS + 0x100 && keysym <= UNICODE_KEYSYMS + 0x10FFFF;
    return keysym >= 0x100 && keysym < 0xFE00;
}

void lWgl_CheckTypedCharacter(Widget w, XtPointer, String action, XEvent* event, String*, Cardinal*)
{
    if (event == nullptr || event->type != KeyPress || action == nullptr || std::strcmp(action, "self-insert") != 0)
        return;
    if (!XmIsText(w) && !XmIsTextField(w)) return;
    KeySym keysym = NoSymbol;
    char bytes[16];
    (void)XLookupString(&event->xkey, bytes, sizeof bytes, &keysym, nullptr);
    if (!lWgl_KeysymOutsideCharSet(keysym)) return;
    Boolean editable = False;
    XtVaGetValues(w, XmNeditable, &editable, nullptr);
    if (editable) Wgl_Bell(w);
}

}  // namespace

void Wgl_InstallTypedCharacterCheck(XtAppContext context)
{
    (void)XtAppAddActionHook(context, lWgl_CheckTypedCharacter, nullptr);
}

void Wgl_Bell(Widget w)
{
    Display* display = nullptr;
    if (w != nullptr) {
        display = XtDisplayOfObject(w);
    } else if (UxTopLevel != nullptr) {
        display = XtDisplay(UxTopLevel);
    }
    if (display != nullptr) XBell(display, 50);
}

// ---- Clipboard ----

Widget CurrentClipWidget = nullptr;
char clipboardFirstBytes[200];
int clipboardTextLen = 0;

static const char* const kClipLabel = "XM_EDITOR";
static const char* const kClipFormat = "STRING";

void lWgl_makeID(const char* text, int length)
{
    const int kept = std::min(length, static_cast<int>(sizeof clipboardFirstBytes));
    std::memset(clipboardFirstBytes, 0, sizeof clipboardFirstBytes);
    if (kept > 0) std::memcpy(clipboardFirstBytes, text, kept);
    clipboardTextLen = length;
}

int lWgl_changeFromID(const char* text, int length)
{
    if (length != clipboardTextLen) return 1;
    const int compared = std::min(length, static_cast<int>(sizeof clipboardFirstBytes));
    return compared > 0 && std::memcmp(clipboardFirstBytes, text, compared) != 0;
}

// Copies the selection to the Motif clipboard and cut buffer 0; removes it
// from an editable widget when asked.
static void lWgl_copySelection(Widget w, Time time, bool remove)
{
    CurrentClipWidget = w;
    if (!XmTextCopy(w, time)) {
        Wgl_Bell(w);
        return;
    }
    char* selection = XmTextGetSelection(w);
    if (selection != nullptr) {
        const int length = static_cast<int>(std::strlen(selection));
        XStoreBytes(XtDisplay(w), selection, length);
        lWgl_makeID(selection, length);
        XtFree(selection);
    }
    if (remove) {
        Boolean editable = False;
        XtVaGetValues(w, XmNeditable, &editable, nullptr);
        if (editable) XmTextRemove(w);
    }
}

void Wgl_CutText(Widget w, Time time)
{
    lWgl_copySelection(w, time, true);
}

void Wgl_CopyText(Widget w, Time)
{
    lWgl_copySelection(w, 0, false);
}

void Wgl_PasteText(Widget w, Time time)
{
    CurrentClipWidget = w;
    Display* display = XtDisplay(w);
    int count = 0;
    char* bytes = XFetchBytes(display, &count);
    if (bytes != nullptr && count > 0 && lWgl_changeFromID(bytes, count)) {
        // Another client stored new bytes: the Motif clipboard takes them.
        const std::string text(bytes, static_cast<size_t>(count));
        if (lWgl_copyTextToClipboard(text.c_str(), count, time)) lWgl_makeID(text.c_str(), count);
    } else {
        unsigned long length = 0;
        char* text = lWgl_getMotifBufText(time, &length);
        if (text != nullptr && lWgl_changeFromID(text, static_cast<int>(length))) {
            XStoreBytes(display, text, static_cast<int>(length));
            lWgl_makeID(text, static_cast<int>(length));
        }
        XtFree(text);
    }
    if (bytes != nullptr) XFree(bytes);
    XmTextPaste(w);
}

Time Wgl_CallbackTime(XtPointer callData, Widget w)
{
    const XmAnyCallbackStruct* cb = static_cast<const XmAnyCallbackStruct*>(callData);
    if (cb != nullptr && cb->event != nullptr) {
        switch (cb->event->type) {
        case KeyPress:
        case KeyRelease: return cb->event->xkey.time;
        case ButtonPress:
        case ButtonRelease: return cb->event->xbutton.time;
        default: break;
        }
    }
    return w != nullptr ? XtLastTimestampProcessed(XtDisplay(w)) : CurrentTime;
}

static Time lWgl_EventTime(const XEvent* event)
{
    if (event == nullptr) return CurrentTime;
    switch (event->type) {
    case KeyPress:
    case KeyRelease:
        return event->xkey.time;
    case ButtonPress:
    case ButtonRelease:
        return event->xbutton.time;
    case MotionNotify:
        return event->xmotion.time;
    default:
        return CurrentTime;
    }
}

void Wgl_XandMotifCut(Widget w, XEvent* event, String*, Cardinal*)
{
    Wgl_CutText(w, lWgl_EventTime(event));
}

void Wgl_XandMotifCopy(Widget w, XEvent* event, String*, Cardinal*)
{
    Wgl_CopyText(w, lWgl_EventTime(event));
}

void Wgl_XandMotifPaste(Widget w, XEvent* event, String*, Cardinal*)
{
    Wgl_PasteText(w, lWgl_EventTime(event));
}

void Wgl_EmulateDeleteAction(Widget w)
{
    Boolean editable = False;
    XtVaGetValues(w, XmNeditable, &editable, nullptr);
    if (!editable) return;  // a read-only text keeps its characters
    if (XmTextRemove(w)) return;
    const XmTextPosition position = XmTextGetInsertionPosition(w);
    if (position < XmTextGetLastPosition(w)) XmTextReplace(w, position, position + 1, "");
}

// A clipboard step that succeeds once the client holds the lock: tried a
// bounded number of times.
template <class Step>
static int lWgl_ClipStep(Step step)
{
    int status = ClipboardFail;
    for (int i = 0; i < WGL_CLIP_STEP_TRIES; i++) {
        status = step();
        if (status == ClipboardSuccess) break;
    }
    return status;
}

// A start call: up to WGL_CLIP_START_TRIES tries, a second apart.
template <class Step>
static int lWgl_ClipStart(Step step)
{
    int status = ClipboardFail;
    for (int i = 0; i < WGL_CLIP_START_TRIES; i++) {
        if (i > 0) sleep(1);
        status = step();
        if (status == ClipboardSuccess) break;
    }
    return status;
}

int lWgl_copyTextToClipboard(const char* text, int length, Time time)
{
    Widget w = CurrentClipWidget;
    if (w == nullptr) return 0;
    Display* display = XtDisplay(w);
    Window window = XtWindow(w);
    XmString label = XmStringCreateLocalized(kClipLabel);
    long itemId = 0;
    int status = lWgl_ClipStart([&] {
        return XmClipboardStartCopy(display, window, label, time, w, nullptr, &itemId);
    });
    XmStringFree(label);
    if (status != ClipboardSuccess) {
        Wgl_Bell(w);
        return 0;
    }
    long dataId = 0;
    status = lWgl_ClipStep([&] {
        return XmClipboardCopy(display, window, itemId, kClipFormat,
                               const_cast<char*>(text), static_cast<unsigned long>(length) + 1, 0,
                               &dataId);
    });
    if (status != ClipboardSuccess) {
        lWgl_ClipStep([&] { return XmClipboardCancelCopy(display, window, itemId); });
        Wgl_Bell(w);
        return 0;
    }
    status = lWgl_ClipStep([&] { return XmClipboardEndCopy(display, window, itemId); });
    if (status != ClipboardSuccess) {
        Wgl_Bell(w);
        return 0;
    }
    return 1;
}

char* lWgl_getMotifBufText(Time time, unsigned long* length)
{
    *length = 0;
    Widget w = CurrentClipWidget;
    if (w == nullptr) return nullptr;
    Display* display = XtDisplay(w);
    Window window = XtWindow(w);
    if (lWgl_ClipStart([&] { return XmClipboardStartRetrieve(display, window, time); }) !=
        ClipboardSuccess) {
        Wgl_Bell(w);
        return nullptr;
    }

    char format[99];
    bool haveFormat = false;
    bool rang = false;
    for (int i = 0; i < WGL_CLIP_STEP_TRIES; i++) {
        unsigned long nameLength = 0;
        const int status =
            XmClipboardInquireFormat(display, window, 1, format, sizeof format, &nameLength);
        if (status == ClipboardTruncate) {
            Wgl_Bell(w);
            rang = true;
            break;
        }
        if (status == ClipboardNoData) break;
        if (status == ClipboardSuccess) {
            format[std::min<unsigned long>(nameLength, sizeof format - 1)] = '\0';
            haveFormat = true;
            break;
        }
    }

    unsigned long dataLength = 0;
    if (haveFormat) {
        for (int i = 0; i < WGL_CLIP_STEP_TRIES; i++) {
            dataLength = 0;
            const int status = XmClipboardInquireLength(display, window, format, &dataLength);
            if (status == ClipboardNoData) {
                dataLength = 0;
                break;
            }
            if (status == ClipboardSuccess) break;
            dataLength = 0;
        }
    }

    char* text = nullptr;
    if (dataLength > 0) {
        text = XtMalloc(dataLength + 1);
        text[dataLength] = '\0';
        unsigned long got = 0;
        long privateId = 0;
        if (XmClipboardRetrieve(display, window, format, text, dataLength, &got, &privateId) !=
            ClipboardSuccess) {
            XtFree(text);
            text = nullptr;
        } else {
            got = std::min(got, dataLength);
            text[got] = '\0';
            *length = strnlen(text, got);
        }
    } else if (!rang) {
        Wgl_Bell(w);
    }
    lWgl_ClipStep([&] { return XmClipboardEndRetrieve(display, window); });
    return text;
}

// ---- Modal dialogs ----

static int gModalLoopsOpen = 0;

namespace {

// The widget whose answer a running loop waits for; NULL once destroyed.
struct OpenLoop {
    Widget widget;
};
std::vector<OpenLoop*> gOpenLoops;   // outermost first
std::vector<Display*> gGuardedDisplays;

void lWgl_LoopWidgetGone(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OpenLoop*>(clientData)->widget = nullptr;
}

// Motif's own drags (a list's lines, a text's selection, pressed with the
// middle button) are refused while a modal loop runs. Such a drag runs its
// own loop and finishes from a timer; begun inside a callback that runs a
// modal loop, its drag context is only destroyed once that callback
// returns, and the timer finishes the drop a second time meanwhile. The
// program's own drags (vdrag) are actions of their own and go on; the
// middle button's paste of the primary selection is no drag.
void lWgl_RefuseDragInLoop(Widget, XtPointer, XtPointer callData)
{
    auto* start = static_cast<XmDragStartCallbackStruct*>(callData);
    if (start != nullptr && gModalLoopsOpen > 0) start->doit = False;
}

void lWgl_GuardDrags(Display* display)
{
    if (std::find(gGuardedDisplays.begin(), gGuardedDisplays.end(), display) != gGuardedDisplays.end())
        return;
    Widget xmDisplay = XmGetXmDisplay(display);
    if (xmDisplay == nullptr) return;
    XtAddCallback(xmDisplay, XmNdragStartCallback, lWgl_RefuseDragInLoop, nullptr);
    gGuardedDisplays.push_back(display);
}

// Whether the shell is one of the program's windows that is up: popped up,
// not in the middle of being destroyed.
bool lWgl_ShellUp(Widget shell)
{
    return XtIsRealized(shell) && !shell->core.being_destroyed &&
           !XtIsSubclass(shell, applicationShellWidgetClass) &&
           reinterpret_cast<ShellWidget>(shell)->shell.popped_up;
}

// Puts up again a box whose loop waits but that has been taken down: a
// dialog unmanaged (a dialog that unmanages itself does so on Motif's own
// cancel action) or a shell popped down. Managing a dialog's child pops its
// dialog shell up, with the modality of its dialog style.
void lWgl_PutUp(Widget w)
{
    if (!XtIsShell(w) && !XtIsManaged(w)) XtManageChild(w);
    Widget shell = w;
    while (shell != nullptr && !XtIsShell(shell)) shell = XtParent(shell);
    if (shell == nullptr || shell->core.being_destroyed || XtIsSubclass(shell, applicationShellWidgetClass)) return;
    if (!reinterpret_cast<ShellWidget>(shell)->shell.popped_up) XtPopup(shell, XtGrabNone);
}

}  // namespace

void Wgl_EndModalLoop(ModalLoop* loop, int result)
{
    if (loop == nullptr) return;
    loop->result = result;
    loop->running = 0;
}

void Wgl_RunModalLoop(Widget w, ModalLoop* loop)
{
    XtAppContext app = XtWidgetToApplicationContext(w);
    Display* display = XtDisplayOfObject(w);
    lWgl_GuardDrags(display);
    OpenLoop open{w};
    XtAddCallback(w, XtNdestroyCallback, lWgl_LoopWidgetGone, &open);
    gOpenLoops.push_back(&open);
    loop->running = 1;
    gModalLoopsOpen++;
    while (loop->running) {
        XtAppProcessEvent(app, XtIMAll);
        XSync(display, False);
    }
    gModalLoopsOpen--;
    gOpenLoops.erase(std::find(gOpenLoops.begin(), gOpenLoops.end(), &open));
    if (open.widget != nullptr) XtRemoveCallback(w, XtNdestroyCallback, lWgl_LoopWidgetGone, &open);
}

void Wgl_ShowModalBoxes()
{
    for (const OpenLoop* open : gOpenLoops) {
        if (open->widget == nullptr || open->widget->core.being_destroyed) continue;
        lWgl_PutUp(open->widget);
        // The box's own shell and the shells of the windows it belongs to,
        // innermost first.
        std::vector<Widget> shells;
        for (Widget w = open->widget; w != nullptr; w = XtParent(w)) {
            if (XtIsShell(w) && lWgl_ShellUp(w)) shells.push_back(w);
        }
        // The outermost window first, so that the box ends on top of it.
        // Mapping a shell the window manager holds as an icon brings it
        // back (a dialog taken away with its window comes with it).
        for (auto it = shells.rbegin(); it != shells.rend(); ++it) {
            XMapRaised(XtDisplay(*it), XtWindow(*it));
        }
        if (!shells.empty()) XFlush(XtDisplay(shells.front()));
    }
}

int Wgl_ModalLoopsOpen()
{
    return gModalLoopsOpen;
}

static void lWgl_BoxGone(Widget, XtPointer clientData, XtPointer)
{
    ModalLoop* loop = static_cast<ModalLoop*>(clientData);
    loop->boxDestroyed = 1;
    loop->running = 0;
}

void Wgl_RunModalBox(Widget box, ModalLoop* loop)
{
    Display* display = XtDisplayOfObject(box);
    loop->boxDestroyed = 0;
    XtAddCallback(box, XtNdestroyCallback, lWgl_BoxGone, loop);
    UxPopupInterface(box, XtGrabNone);
    Wgl_RunModalLoop(box, loop);
    if (!loop->boxDestroyed) {
        XtRemoveCallback(box, XtNdestroyCallback, lWgl_BoxGone, loop);
        UxPopdownInterface(box);
        XSync(display, False);
        XmUpdateDisplay(box);
    } else {
        XSync(display, False);
    }
}

static void lWgl_KeptBoxGone(Widget w, XtPointer clientData, XtPointer)
{
    ModalBoxKeeper* keeper = static_cast<ModalBoxKeeper*>(clientData);
    std::erase_if(keeper->boxes, [w](const KeptBox& kept) { return kept.box == w; });
}

void Wgl_DestroyFinishedBoxes(ModalBoxKeeper* keeper)
{
    std::vector<Widget> finished;
    for (const KeptBox& kept : keeper->boxes) {
        if (!kept.loopOpen) finished.push_back(kept.box);
    }
    for (Widget box : finished) {
        // Destroyed at once, or at the end of the callback that runs now: it
        // leaves the list when its destroy callback comes; it is not
        // destroyed twice meanwhile, as Xt ignores a widget being destroyed.
        UxDestroyInterface(box);
    }
}

void Wgl_KeepBox(ModalBoxKeeper* keeper, Widget box)
{
    keeper->boxes.push_back(KeptBox{box, 1});
    XtAddCallback(box, XtNdestroyCallback, lWgl_KeptBoxGone, keeper);
}

void Wgl_BoxLoopOver(ModalBoxKeeper* keeper, Widget box)
{
    for (KeptBox& kept : keeper->boxes) {
        if (kept.box == box) kept.loopOpen = 0;
    }
}

Widget Wgl_NewestBox(const ModalBoxKeeper* keeper)
{
    return keeper->boxes.empty() ? nullptr : keeper->boxes.back().box;
}

void Wgl_GetShellPlace(Widget shell, int* x, int* y, int* width, int* height)
{
    XMapWindow(XtDisplay(shell), XtWindow(shell));
    XmUpdateDisplay(shell);
    Position px = 0;
    Position py = 0;
    Dimension pw = 0;
    Dimension ph = 0;
    XtVaGetValues(shell, XmNx, &px, XmNy, &py, XmNwidth, &pw, XmNheight, &ph, nullptr);
    if (x != nullptr) *x = px + GlobalOffX;
    if (y != nullptr) *y = py + GlobalOffY;
    if (width != nullptr) *width = pw;
    if (height != nullptr) *height = ph;
}

void Wgl_SetShellPlace(Widget shell, int x, int y, int width, int height)
{
    if (width == 0 || height == 0) return;
    XtVaSetValues(shell, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), XmNwidth,
                  static_cast<Dimension>(width), XmNheight, static_cast<Dimension>(height), nullptr);
}

// ---- List lines ----

namespace {

// Replaces the lines with XmListReplaceItemsPos (the lines stay selected) or
// XmListReplaceItemsPosUnselected (they stay unselected, even when a new
// text is that of a selected line), neither of which moves the selection,
// the anchor, the location cursor or the top line. Both build a new table of
// selected items (XmNselectedItems) for every line they replace and drop the
// table they replace without freeing it, with the copy of each selected item
// it holds; libXm 2.3.8 (Debian's libmotif, which the build uses) does so
// whenever a line is selected. Given one line at a time, a call drops only
// the table it found, which is freed here; the table it leaves is the list's
// own.
void lWgl_ReplaceKeepingTable(Widget list, XmString* items, int count, int position, bool selected)
{
    XmStringTable before = nullptr;
    int beforeCount = 0;
    XtVaGetValues(list, XmNselectedItems, &before, XmNselectedItemCount, &beforeCount, nullptr);
    if (selected) {
        XmListReplaceItemsPos(list, items, count, position);
    } else {
        XmListReplaceItemsPosUnselected(list, items, count, position);
    }
    XmStringTable after = nullptr;
    XtVaGetValues(list, XmNselectedItems, &after, nullptr);
    if (before != nullptr && after != before) {
        for (int i = 0; i < beforeCount; ++i) XmStringFree(before[i]);
        XtFree(reinterpret_cast<char*>(before));
    }
}

}  // namespace

void Wgl_ReplaceListItems(Widget list, XmString* items, int count, int position)
{
    int itemCount = 0;
    XtVaGetValues(list, XmNitemCount, &itemCount, nullptr);
    if (items == nullptr || count <= 0 || position < 1 || position > itemCount) return;
    count = std::min(count, itemCount - position + 1);
    XmStringTable table = nullptr;
    XtVaGetValues(list, XmNselectedItems, &table, nullptr);
    if (table == nullptr) {
        // No table, nothing selected: the lines are replaced at once.
        lWgl_ReplaceKeepingTable(list, items, count, position, false);
        return;
    }
    for (int k = 0; k < count; ++k) {
        lWgl_ReplaceKeepingTable(list, items + k, 1, position + k, XmListPosSelected(list, position + k) == True);
    }
}

void Wgl_AddListItems(Widget list, XmString* items, int count, int position)
{
    if (items == nullptr || count <= 0) return;
    int itemCount = 0;
    XtVaGetValues(list, XmNitemCount, &itemCount, nullptr);
    if (position < 1 || position > itemCount) position = 0;
    XmListAddItemsUnselected(list, items, count, position);
}
