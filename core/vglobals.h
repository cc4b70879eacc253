// Common window services: the counted busy cursor, deferred calls, the bell,
// cut/copy/paste through X cut buffer 0 and the Motif clipboard, the local
// event loops of modal dialogs and the replacing of list lines. None of
// these trace.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

// ---- Busy cursor ----

extern int gCursorRequestCount;

// Counted: only the outermost pair puts the watch cursor on every registered
// window (vdrag) and takes it off again.
void Wgl_cursorWaitOn();
void Wgl_cursorWaitOff();
// The watch cursor on one widget's window, not counted.
void Wgl_WaitOn(Widget w);
void Wgl_WaitOff(Widget w);
// The font cursor of that shape on the display, made on its first use and
// kept as long as the display is open (the program never closes it): making
// a cursor is not cheap (with a cursor theme installed it reads the theme's
// file and sends all its images to the X server), and the busy cursor is put
// on every registered window at every step of a read.
Cursor Wgl_FontCursor(Display* display, unsigned int shape);

// ---- Deferred call ----

typedef void (*WglCallBackProc)();

// Has the event loop (or whatever modal loop runs) call the function once,
// after the current callback has returned: a zero-length timer. A function
// that must not talk to the server while a command or a modal loop runs
// looks at GlobalInCallbackLoop and Wgl_ModalLoopsOpen() and defers itself
// again.
void Wgl_CallMeBackWhenWindowsOK(WglCallBackProc function);
void lWgl_CallBack(XtPointer clientData, XtIntervalId* id);

// ---- Bell ----

// XBell at volume 50 on the widget's display (UxTopLevel's when NULL).
void Wgl_Bell(Widget w);

// Typing into an editable text of the application a character that the
// text's single-byte set (ISO 8859-1) cannot hold (a euro sign, a "c" with a
// caron) inserts nothing: from this call on it rings the bell, so that the
// character is not lost without a sign. Installed once per application.
void Wgl_InstallTypedCharacterCheck(XtAppContext context);

// The place of a window to keep: maps the shell (bringing it back from an
// icon), brings the display up to date so that the geometry is current and
// gives back x + GlobalOffX, y + GlobalOffY, width and height. NULL outputs
// are skipped.
void Wgl_GetShellPlace(Widget shell, int* x, int* y, int* width, int* height);
// Puts the shell at a kept place; nothing when width or height is 0.
void Wgl_SetShellPlace(Widget shell, int x, int y, int width, int height);

// ---- List lines ----

// Replaces count items of a list from the 1-based position on, as
// XmListReplaceItemsPos does (nothing when the position is not a line of the
// list; the count is cut at the last line), and leaves everything else of
// the list as a list whose lines were never replaced has it: the same
// positions are selected (a replaced line that was selected stays selected
// under its new text, one that was not stays unselected even when its new
// text is that of a selected line), the anchor of an extended selection and
// what the next Shift-click, Shift-arrow or Ctrl-click does, the location
// cursor, the selection mode and the top line. No selection callback runs,
// and XmNselectedItems holds the new texts of the selected lines. The
// caller keeps and frees its items.
// XmListReplaceItemsPos and XmListReplaceItemsPosUnselected themselves,
// while any line of the list is selected, lose the list's table of selected
// items (and a copy of each selected item) for every line they replace: the
// lines are therefore replaced one at a time and the lost table freed.
void Wgl_ReplaceListItems(Widget list, XmString* items, int count, int position);

// Adds count items to a list before the 1-based position (at the end when
// the position is 0 or past the last line), as XmListAddItems does, and
// leaves the rest of the list as a list given the same number of lines of
// texts it holds nowhere else has it: every added line is unselected, even
// when its text is that of a selected line; the selected lines stay
// selected where they moved to, and the anchor of an extended selection,
// the location cursor and the top line move with the lines they were on.
// No selection callback runs, and XmNselectedItems holds the texts of the
// selected lines. The caller keeps and frees its items. Every line added to
// a list of the program goes through here: XmListAddItems selects an added
// item equal to a selected one.
void Wgl_AddListItems(Widget list, XmString* items, int count, int position);

// ---- Clipboard ----

// The text widget of the last cut, copy or paste.
extern Widget CurrentClipWidget;
// Identity of the text both buffers held after the client's last exchange.
extern char clipboardFirstBytes[200];
extern int clipboardTextLen;

// The time of the key or button event behind a Motif callback (its call
// data), else the last time the display of w processed (CurrentTime when w
// is NULL): the time to give a cut, copy or paste.
Time Wgl_CallbackTime(XtPointer callData, Widget w);
void Wgl_CutText(Widget w, Time time);
void Wgl_CopyText(Widget w, Time time);
void Wgl_PasteText(Widget w, Time time);
// The X actions "XandMotifCut", "XandMotifCopy", "XandMotifPaste".
void Wgl_XandMotifCut(Widget w, XEvent* event, String* params, Cardinal* count);
void Wgl_XandMotifCopy(Widget w, XEvent* event, String* params, Cardinal* count);
void Wgl_XandMotifPaste(Widget w, XEvent* event, String* params, Cardinal* count);
// Deletes the selection, else the one character after the insertion point.
void Wgl_EmulateDeleteAction(Widget w);

void lWgl_makeID(const char* text, int length);
int lWgl_changeFromID(const char* text, int length);
// Puts the text (NUL-terminated, length without the NUL) on the Motif
// clipboard in format "STRING". Returns 1 when done, 0 after a bell.
int lWgl_copyTextToClipboard(const char* text, int length, Time time);
// The Motif clipboard's text (XtMalloc, the caller frees it with XtFree) and
// its length up to the first NUL, or NULL after a bell.
char* lWgl_getMotifBufText(Time time, unsigned long* length);

// Tries of the clipboard calls: the start calls wait a second between tries;
// the others succeed once the client holds the clipboard lock and are only
// tried again a bounded number of times.
constexpr int WGL_CLIP_START_TRIES = 3;
constexpr int WGL_CLIP_STEP_TRIES = 10;

// ---- Modal dialogs ----
//
// Every modal box keeps its answer and its loop flag per call, in a
// ModalLoop on the caller's stack that its buttons get as client data, so a
// box opened from inside another box's loop (a timer, a deferred call) ends
// only its own loop.

struct ModalLoop {
    int running;        // 1 while the loop runs; a button clears it
    int result;         // the answer the button left
    int boxDestroyed;   // the box went away while the loop ran
};

// Ends the loop with that answer: the body of a button's callback.
void Wgl_EndModalLoop(ModalLoop* loop, int result);
// Sets loop->running and processes events one at a time (XtAppProcessEvent
// with every kind of input, then XSync without discarding) until it clears.
void Wgl_RunModalLoop(Widget w, ModalLoop* loop);
// Pops the box up without a grab, runs the loop, pops it down, synchronises
// and repaints (XmUpdateDisplay). A box destroyed while its loop runs ends
// the loop with the answer that was in loop->result.
void Wgl_RunModalBox(Widget box, ModalLoop* loop);
// The number of modal loops running now (nested ones count each). While
// any runs, Motif's own drags (a list's lines, a text's selection) are
// refused on the displays of the loops run so far.
int Wgl_ModalLoopsOpen();
// Brings every box and dialog whose modal loop runs into view, with the
// windows it belongs to: a box that has been unmanaged or popped down is put
// up again, then each shell from the outermost window to the box is mapped
// (back from an icon) and raised. For a command that is refused because a
// box waits for an answer: the user sees what waits.
void Wgl_ShowModalBoxes();

// The boxes of one kind (error box, question box, About box) stay alive
// until the next box of that kind is built, which destroys them, but never
// one whose loop still runs: a box opened from inside another's loop is
// built alongside it.
struct KeptBox {
    Widget box;
    int loopOpen;
};
struct ModalBoxKeeper {
    std::vector<KeptBox> boxes;   // oldest first; a destroyed box leaves
};

// Destroys (UxDestroyInterface) every kept box whose loop is over.
void Wgl_DestroyFinishedBoxes(ModalBoxKeeper* keeper);
// Keeps a new box, its loop open.
void Wgl_KeepBox(ModalBoxKeeper* keeper, Widget box);
void Wgl_BoxLoopOver(ModalBoxKeeper* keeper, Widget box);
// The newest kept box, NULL when there is none.
Widget Wgl_NewestBox(const ModalBoxKeeper* keeper);

// ---- Column layout of list lines ----

// Lays a tab-separated line out on a list's ColumnStops (ulayout.h, six
// ints) as a fixed-column text of at most 200 characters: a field that does
// not fit before the next column is cut with "... ". The result lives in a
// static buffer (206 bytes) that the next call overwrites. Defined in
// vgltext.cpp; pure text, no X.
const char* Vgl_FormatString(const char* line, const int* stops);

// ---- Text of boxes ----

// The widest line of a box's text, in characters.
constexpr int VGL_BOXLINE = 80;
// The text with every line longer than width characters broken: at the
// last blank among its first width + 1 characters (the blank gives way to
// the line break; a blank at the start of the line too, so that a word that
// fits a line is never cut), or, in a word longer than the width, after
// width characters. Time grows linearly with the text. Characters are
// counted as the character type counts them (M_mbstarts): in the program's
// single-byte ISO 8859-1 every byte is one, 0x80 to 0xFF included; under a
// multibyte character type a line is never cut inside a character. Lines
// that fit are kept as they are. Defined in vgltext.cpp; pure text, no X.
std::string Vgl_WrapText(const char* text, int width);
