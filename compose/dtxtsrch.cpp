// The Search / Replace dialog: the dialog definition "dtxtsrch", the table of
// dialogs and the button callbacks (dtxtsrch.h).
#include "dtxtsrch.h"

#include "dtxtsrch_text.h"
#include "errrec.h"
#include "isystem.h"
#include "serror.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "vtxtsrc2.h"
#include "whelp.h"
#include "xmwrap.h"

#include <cstring>
#include <string>

// The builder's variables: the widgets of the dialog built last. They are
// copied into the record right after the dialog is built.
static Widget dtxtsrch;
// Callbacks never read these builder variables. They reach a dialog's widgets through the record
// that lDts_FindByWidget returns, because these variables hold only the dialog built last.
static Widget labelFind;
static Widget textFind;
static Widget labelReplace;
static Widget textReplace;
static Widget frameButtons;
static Widget formButtons;
static Widget formButtonsA;
static Widget formButtonsB;
static Widget buttonFind;
static Widget buttonRepFind;
static Widget buttonReplace;
static Widget buttonRepAll;
static Widget toggleCase;
static Widget buttonClose;
static Widget buttonHelp;

namespace {

// lDts_Place uses these offsets as x + 20 and y - 130 from the shell's position. A shell at y =
// 100 puts the dialog at y = -30.
constexpr int PLACE_RIGHT = 20;
constexpr int PLACE_ABOVE = 130;

// The table of records. It is made on the first lookup and added to in OpenSearchDialog. Nothing
// in this file removes a record.
vtxtsrc2::List* slist = nullptr;
bool listInitialised = false;

// The pending highlight, shared by all dialogs.
Widget LastText = nullptr;
// These are character positions in LastText, set by SearchAndHighlight and read when its timer
// fires. A second Find before the timer overwrites them, so every pending timer selects the newest
// range.
XmTextPosition LastStart = 0;
XmTextPosition LastEnd = 0;

// Every lookup calls this first, so the list exists before OpenSearchDialog inserts into it. Later
// calls return at once.
void lDts_InitList()
{
    if (listInitialised) return;
    slist = vtxtsrc2::nil();
    listInitialised = true;
}

// The record whose shell is this one, NULL when none; the cursor stays on it.
SearchDialogRecord* lDts_FindByShell(Widget shell)
{
    // The walk starts from the head on the list's own cursor. On a match it returns with the
    // cursor on that record.
    lDts_InitList();
    for (vtxtsrc2::sethead(slist); vtxtsrc2::isinlist(slist); vtxtsrc2::forward(slist)) {
        auto* record = static_cast<SearchDialogRecord*>(vtxtsrc2::content(slist));
        if (record->shell == shell) return record;
    }
    return nullptr;
}

// The record one of whose dialog widgets this is, NULL when none.
SearchDialogRecord* lDts_FindByWidget(Widget w)
{
    // A callback receives the widget that fired it, and this maps that widget back to its dialog.
    // It compares the widget with every widget kept in each record; labels and the button forms
    // are not kept, so they never match.
    lDts_InitList();
    for (vtxtsrc2::sethead(slist); vtxtsrc2::isinlist(slist); vtxtsrc2::forward(slist)) {
        auto* record = static_cast<SearchDialogRecord*>(vtxtsrc2::content(slist));
        for (Widget own : {record->dialog, record->textFind, record->buttonFind, record->textReplace,
                           record->buttonReplace, record->buttonRepFind, record->buttonRepAll, record->toggleCase,
                           record->buttonClose, record->buttonHelp}) {
            if (own == w) return record;
        }
    }
    return nullptr;
}

// A widget's text as a std::string (XmText or XmTextField).
std::string lDts_TextOf(Widget w)
{
    // XmText and XmTextField have separate getters. The returned copy is freed once it is in the
    // string, and a null result gives an empty string.
    char* value = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string out = value != nullptr ? value : "";
    XtFree(value);
    return out;
}

int lDts_CaseSensitive(const SearchDialogRecord* record)
{
    // The toggle is read at each action and has no callback of its own, so a change takes effect
    // on the next Find or Replace.
    return XmToggleButtonGetState(record->toggleCase) ? 1 : 0;
}

Time lDts_Now(Widget w)
{
    // The timestamp of the last event processed; the selection calls need a server time.
    return XtLastTimestampProcessed(XtDisplay(w));
}

// The dialog 20 pixels right of and 130 above the calling window.
void lDts_Place(const SearchDialogRecord* record)
{
    Position x = 0, y = 0;
    // Both values are read from the shell. Position is a short, so the sums are cast back to it.
    XtVaGetValues(record->shell, XmNx, &x, XmNy, &y, nullptr);
    XtVaSetValues(record->dialog, XmNx, static_cast<Position>(x + PLACE_RIGHT), XmNy,
                  static_cast<Position>(y - PLACE_ABOVE), nullptr);
}

// Finds the Find text in the text as it stands; on a match its range
// becomes the pending highlight, selected by a 30 ms timer.
void SearchAndHighlight(const SearchDialogRecord* record, const std::string& text)
{
    const std::string find = lDts_TextOf(record->textFind);
    // The start comes from Dts_StartPosition. With a non-empty selection it is one character past
    // the selection's start, so Find Next moves off a selected match: in text "abcabc", finding
    // "abc" with 0..3 selected starts at 1 and finds 3. If start plus the Find length passes the
    // end, it wraps to 0. Without a selection it is the insertion point.
    DtsFrom from{0, 0, 0, XmTextGetInsertionPosition(record->text)};
    XmTextPosition left = 0, right = 0;
    if (XmTextGetSelectionPosition(record->text, &left, &right) && right > left) {
        from.hasSelection = 1;
        from.selectionStart = left;
    }
    // The search wraps: after failing from the start to the end, it tries from 0 up to the start.
    // With bell 1, ring is set when nothing matches and also when Find is empty.
    const DtsFound found = Dts_SearchText(text, find, from, lDts_CaseSensitive(record), 1);
    if (found.ring != 0) Wgl_Bell(record->dialog);
    if (found.position < 0) return;
    LastText = record->text;
    LastStart = found.position;
    // Positions count characters, so the end adds Find's character count, not its byte size.
    LastEnd = found.position + M_mbcount(find.data(), static_cast<long>(find.size()));
    // The match is selected from a timer rather than at once. No client data is passed, because
    // the range is in the shared variables.
    XtAppAddTimeOut(XtWidgetToApplicationContext(UxTopLevel), DTS_HIGHLIGHT_DELAY, SetHighlightAfterwards,
                    nullptr);
}

// Replaces the selection of the text by the Replace text when it agrees
// with the Find text; else the bell. The selection's positions count
// characters. A replacement that would take the text past what its window
// holds (the widget's replace keeps to no limit) is refused with a warning:
// false then, and the dialog's record may be gone after the box, else true.
bool ReplaceText(const SearchDialogRecord* record, const std::string& text)
{
    XmTextPosition left = 0, right = 0;
    const long length = static_cast<long>(text.size());
    // The selection's positions count characters, so the text is measured in characters to compare
    // them.
    const long characters = M_mbcount(text.data(), length);
    // No selection, an empty one, or one past the text's end rings the bell but returns true.
    // Replace Then Find then still searches.
    if (!XmTextGetSelectionPosition(record->text, &left, &right) || right <= left || right > characters) {
        Wgl_Bell(record->dialog);
        return true;
    }
    // The character positions are turned into byte offsets so the selection can be viewed inside
    // the byte string.
    const long from = M_mboffset(text.data(), length, left);
    const long to = M_mboffset(text.data(), length, right);
    const std::string_view selection(text.data() + from, static_cast<size_t>(to - from));
    // An empty selection, or one longer than Find, is rejected. Otherwise the selected characters
    // are compared with Find's first characters under the case setting.
    if (!Dts_SelectionMatches(selection, lDts_TextOf(record->textFind), lDts_CaseSensitive(record))) {
        Wgl_Bell(record->dialog);
        return true;
    }
    const std::string replacement = lDts_TextOf(record->textReplace);
    // The character count after the replace. For example, 100 characters with a 5-character
    // selection replaced by 8 gives 103, which is refused when XmNmaxLength is 102. A limit of 0
    // or less skips the check.
    const long replaced =
        characters - (right - left) + M_mbcount(replacement.data(), static_cast<long>(replacement.size()));
    int limit = 0;
    XtVaGetValues(record->text, XmNmaxLength, &limit, nullptr);
    if (limit > 0 && replaced > limit) {
        Wgl_Bell(record->dialog);
        Utr_Msgf("Replace refused: %ld characters, the text holds %d", replaced, limit);
        Err_SetUserLevel(WARN_REPLACETOOLARGE, limit);
        // The warning carries no low-level number or text.
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        Ser_DisplayWarning();
        return false;
    }
    // left and right are the character positions read above, and XmTextReplace takes them as they
    // are.
    XmTextReplace(record->text, left, right, replacement.c_str());
    return true;
}

void SearchCB(Widget w, XtPointer, XtPointer)
{
    const SearchDialogRecord* record = lDts_FindByWidget(w);
    // A widget that belongs to no record makes the callback do nothing.
    if (record == nullptr) return;
    SearchAndHighlight(record, lDts_TextOf(record->text));
}

void replaceTextCB(Widget w, XtPointer, XtPointer)
{
    const SearchDialogRecord* record = lDts_FindByWidget(w);
    if (record == nullptr) return;
    (void)ReplaceText(record, lDts_TextOf(record->text));
}

void replaceFindNextCB(Widget w, XtPointer, XtPointer)
{
    const SearchDialogRecord* record = lDts_FindByWidget(w);
    if (record == nullptr) return;
    // A refused replacement stops here, before the search. A bell for a missing or mismatched
    // selection still returns true, so the search runs.
    if (!ReplaceText(record, lDts_TextOf(record->text))) return;
    // The text is read again because the replacement has changed it.
    SearchAndHighlight(record, lDts_TextOf(record->text));
}

void allReplaceCB(Widget w, XtPointer, XtPointer)
{
    const SearchDialogRecord* record = lDts_FindByWidget(w);
    if (record == nullptr) return;
    Widget text = record->text;
    const std::string whole = lDts_TextOf(text);
    const XmTextPosition kept = XmTextGetInsertionPosition(text);
    // The plan covers non-overlapping occurrences from the start of the text as one replacement.
    // For "a-b-c", replacing "-" by "--" finds 1 and 3, which gives first 1, last 4, replacement
    // "--b--" and length 7 characters. The insertion point is shifted to stay on the same text.
    const DtsReplaceAll plan = Dts_ReplaceAll(whole, lDts_TextOf(record->textFind),
                                              lDts_TextOf(record->textReplace), lDts_CaseSensitive(record), kept);
    // ring is set when Find is empty or occurs nowhere; the text is left untouched.
    if (plan.ring != 0) {
        Wgl_Bell(record->dialog);
        return;
    }
    // The widget takes a replacement past its limit; the item would then
    // no longer open. Nothing is replaced.
    int limit = 0;
    XtVaGetValues(text, XmNmaxLength, &limit, nullptr);
    // plan.length is the character count afterwards: the text's size plus count times (replace
    // length minus find length).
    if (limit > 0 && plan.length > limit) {
        Wgl_Bell(record->dialog);
        Utr_Msgf("Replace All refused: %ld characters, the text holds %d", plan.length, limit);
        Err_SetUserLevel(WARN_REPLACEALLTOOLARGE, limit);
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        Ser_DisplayWarning();
        return;
    }
    Wgl_cursorWaitOn();
    Wgl_WaitOn(record->dialog);
    // One replacement of the range from the first occurrence to the end of
    // the last: the widget lays its lines out once, however many there are.
    XtVaSetValues(text, XmNautoShowCursorPosition, False, nullptr);
    const XmTextPosition top = XmTextGetTopCharacter(text);
    XmTextClearSelection(text, lDts_Now(text));
    XmTextReplace(text, plan.first, plan.last, plan.replacement.c_str());
    XmTextSetInsertionPosition(text, plan.insertion);
    // Text before the first occurrence is unchanged. So an old top character at or before
    // plan.first is still valid and is restored; otherwise the widget keeps the view that the
    // replace left.
    if (top <= plan.first) XmTextSetTopCharacter(text, top);
    XtVaSetValues(text, XmNautoShowCursorPosition, True, nullptr);
    Wgl_WaitOff(record->dialog);
    Wgl_cursorWaitOff();
}

void closeSearchCB(Widget w, XtPointer, XtPointer)
{
    const SearchDialogRecord* record = lDts_FindByWidget(w);
    // This only hides the dialog; the record and its widgets stay for the next OpenSearchDialog.
    if (record != nullptr && XtIsManaged(record->dialog)) XtUnmanageChild(record->dialog);
}

void helpSearchCB(Widget, XtPointer, XtPointer)
{
    // One topic serves every dialog, and the widget is not used.
    Whp_HelpRequest(DTS_HELP_TOPIC);
}

// Builds one button of a two-button column. With no above, the button sits at the form's top;
// otherwise it goes 5 pixels under above and stretches to the form's bottom. No client data is
// given, since the callbacks find their record from the widget.
Widget lDts_Button(Widget parent, const char* name, const char* label, Widget above, XtCallbackProc proc)
{
    Widget button = XmCreatePushButton(parent, name, nullptr, 0);
    XmString value = XmStringCreateLocalized(const_cast<char*>(label));
    XtVaSetValues(button, XmNlabelString, value, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XmStringFree(value);
    if (above == nullptr) {
        XtVaSetValues(button, XmNtopAttachment, XmATTACH_FORM, nullptr);
    } else {
        XtVaSetValues(button, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 5,
                      XmNbottomAttachment, XmATTACH_FORM, nullptr);
    }
    XtAddCallback(button, XmNactivateCallback, proc, nullptr);
    XtManageChild(button);
    return button;
}

// A label beside a field, its text at its right end.
Widget lDts_Label(const char* name, const char* text, Widget field)
{
    // The label is parented on dtxtsrch, so it is only called after create_dtxtsrch has set that
    // variable. Its top and bottom follow the field, so it spans the field's height.
    Widget label = XmCreateLabel(dtxtsrch, name, nullptr, 0);
    XmString value = XmStringCreateLocalized(const_cast<char*>(text));
    XtVaSetValues(label, XmNlabelString, value, XmNalignment, XmALIGNMENT_END, XmNtopAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, field, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
                  XmNbottomWidget, field, nullptr);
    XmStringFree(value);
    XtManageChild(label);
    return label;
}

Widget lDts_Field(const char* name)
{
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNcolumns, 30); n++;
    // Only the width in columns is set here. Attachments and managing come later, once the button
    // frame they attach to exists.
    return XmCreateTextField(dtxtsrch, name, args, n);
}

// Places a control of the bottom row between two positions of the width.
void lDts_BottomRow(Widget w, int left, int right)
{
    // Positions are out of the form's fractionBase of 100, so 7-33, 37-63 and 67-93 give three
    // equal slots of 26. This reads frameButtons, so it runs after the frame is built.
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, left, XmNrightAttachment,
                  XmATTACH_POSITION, XmNrightPosition, right, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                  frameButtons, XmNtopOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
}

}  // namespace

void SetHighlightAfterwards(XtPointer, XtIntervalId*)
{
    // LastText stays null until the first successful Find.
    if (LastText == nullptr) return;
    // The text may have changed since the match was found.
    const XmTextPosition last = XmTextGetLastPosition(LastText);
    // A range past the current end, or an empty one, is dropped rather than selected.
    if (LastEnd > last || LastStart >= LastEnd) return;
    XmTextSetSelection(LastText, LastStart, LastEnd, lDts_Now(LastText));
}

// The widgets are created unmanaged and managed children first. The dialog itself comes back
// unmanaged; OpenSearchDialog manages it after copying the builder variables.
Widget create_dtxtsrch()
{
    Arg args[6];
    Cardinal n = 0;
    // noResize fixes the window's size, and defaultPosition False leaves placement to lDts_Place.
    // autoUnmanage False keeps the dialog up after a button press; it hides only through Close,
    // the cancel button or CloseSearchDialog.
    XtSetArg(args[n], XmNnoResize, True); n++;
    XtSetArg(args[n], XmNdefaultPosition, False); n++;
    XtSetArg(args[n], XmNautoUnmanage, False); n++;
    XtSetArg(args[n], XmNfractionBase, 100); n++;
    dtxtsrch = XmCreateFormDialog(GlobalCurrentWindow, "dtxtsrch", args, n);
    XmString title = XmStringCreateLocalized(const_cast<char*>("Search / Replace"));
    XtVaSetValues(dtxtsrch, XmNdialogTitle, title, nullptr);
    XmStringFree(title);
    MGInstallMwmCloseCallback(XtParent(dtxtsrch));

    // The two fields, their labels left of them and right-aligned; created
    // first so that the keyboard goes from them to the buttons.
    textFind = lDts_Field("textFind");
    textReplace = lDts_Field("textReplace");
    // The longer label sets where both fields start.
    labelReplace = lDts_Label("labelReplace", "Replace : ", textReplace);
    XtVaSetValues(labelReplace, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    labelFind = lDts_Label("labelFind", "Find : ", textFind);
    XtVaSetValues(labelFind, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, labelReplace, nullptr);
    XtVaSetValues(textFind, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, XmNleftAttachment, XmATTACH_WIDGET,
                  XmNleftWidget, labelFind, XmNleftOffset, 5, nullptr);
    XtVaSetValues(textReplace, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, textFind, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, labelReplace, XmNleftOffset, 5, nullptr);

    // The button frame at the top right, right of the fields: two columns
    // of two buttons.
    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNtopOffset, 10); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightOffset, 10); n++;
    frameButtons = XmCreateFrame(dtxtsrch, "frameButtons", args, n);
    n = 0;
    XtSetArg(args[n], XmNmarginWidth, 5); n++;
    XtSetArg(args[n], XmNmarginHeight, 5); n++;
    formButtons = XmCreateForm(frameButtons, "formButtons", args, n);
    formButtonsA = XmCreateForm(formButtons, "formButtonsA", nullptr, 0);
    XtVaSetValues(formButtonsA, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, nullptr);
    formButtonsB = XmCreateForm(formButtons, "formButtonsB", nullptr, 0);
    XtVaSetValues(formButtonsB, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, formButtonsA, XmNleftOffset, 5,
                  XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    buttonFind = lDts_Button(formButtonsA, "buttonFind", "Find Next", nullptr, SearchCB);
    buttonRepFind = lDts_Button(formButtonsA, "buttonRepFind", "Replace Then Find", buttonFind, replaceFindNextCB);
    buttonReplace = lDts_Button(formButtonsB, "buttonReplace", "Replace", nullptr, replaceTextCB);
    buttonRepAll = lDts_Button(formButtonsB, "buttonRepAll", "Replace All", buttonReplace, allReplaceCB);
    XtManageChild(formButtonsA);
    XtManageChild(formButtonsB);
    XtManageChild(formButtons);
    XtManageChild(frameButtons);

    // The fields' right edges attach to the frame, so they are attached and managed only after it
    // exists.
    for (Widget field : {textFind, textReplace}) {
        XtVaSetValues(field, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, frameButtons, XmNrightOffset, 10,
                      nullptr);
        XtManageChild(field);
    }

    // Under the frame: the toggle, Close and Help.
    toggleCase = XmCreateToggleButton(dtxtsrch, "toggleCase", nullptr, 0);
    XmString label = XmStringCreateLocalized(const_cast<char*>("Case Sensitive"));
    XtVaSetValues(toggleCase, XmNlabelString, label, XmNset, False, nullptr);
    XmStringFree(label);
    lDts_BottomRow(toggleCase, 7, 33);
    XtManageChild(toggleCase);
    buttonClose = XmCreatePushButton(dtxtsrch, "buttonClose", nullptr, 0);
    label = XmStringCreateLocalized(const_cast<char*>("Close"));
    XtVaSetValues(buttonClose, XmNlabelString, label, nullptr);
    XmStringFree(label);
    lDts_BottomRow(buttonClose, 37, 63);
    XtAddCallback(buttonClose, XmNactivateCallback, closeSearchCB, nullptr);
    XtManageChild(buttonClose);
    buttonHelp = XmCreatePushButton(dtxtsrch, "buttonHelp", nullptr, 0);
    label = XmStringCreateLocalized(const_cast<char*>("Help"));
    XtVaSetValues(buttonHelp, XmNlabelString, label, nullptr);
    XmStringFree(label);
    lDts_BottomRow(buttonHelp, 67, 93);
    XtAddCallback(buttonHelp, XmNactivateCallback, helpSearchCB, nullptr);
    XtManageChild(buttonHelp);

    // Return activates Find Next and the cancel key activates Close. Focus starts in the Find
    // field.
    XtVaSetValues(dtxtsrch, XmNdefaultButton, buttonFind, XmNcancelButton, buttonClose, XmNinitialFocus, textFind,
                  nullptr);
    return dtxtsrch;
}

Widget OpenSearchDialog(Widget shell, Widget text)
{
    UTR_FUNC("OpenSearchDialog");
    // On the first call this lookup also makes the list, which the insert below needs.
    SearchDialogRecord* record = lDts_FindByShell(shell);
    if (record != nullptr) {
        lDts_Place(record);
        if (!XtIsManaged(record->dialog)) XtManageChild(record->dialog);
        // The dialog's shell window is mapped even when the dialog was already managed.
        XMapWindow(XtDisplay(record->dialog), XtWindow(XtParent(record->dialog)));
        const XmTextPosition last = XmTextFieldGetLastPosition(record->textFind);
        // The old Find text is selected so that typing replaces it.
        if (last > 0) XmTextFieldSetSelection(record->textFind, 0, last, lDts_Now(record->textFind));
    } else {
        record = static_cast<SearchDialogRecord*>(vtxtsrc2::allocate(sizeof(SearchDialogRecord)));
        // On allocation failure no dialog is built and the caller gets null.
        if (record == nullptr) {
            Utr_Msgf("no memory for a search dialog");
            Wgl_Bell(shell);
            return nullptr;
        }
        *record = SearchDialogRecord{};
        record->shell = shell;
        // The text widget is fixed here. Later calls for the same shell reuse it and do not read
        // their text argument.
        record->text = text;
        vtxtsrc2::insertafter(record, slist, 1);
        record->dialog = create_dtxtsrch();
        lDts_Place(record);
        record->textFind = textFind;
        record->buttonFind = buttonFind;
        record->textReplace = textReplace;
        record->buttonReplace = buttonReplace;
        record->buttonRepFind = buttonRepFind;
        record->buttonRepAll = buttonRepAll;
        record->toggleCase = toggleCase;
        record->buttonClose = buttonClose;
        record->buttonHelp = buttonHelp;
        XtManageChild(record->dialog);
    }
    // A read-only text can only be searched.
    Boolean editable = False;
    XtVaGetValues(record->text, XmNeditable, &editable, nullptr);
    // This is rechecked on every open, so the buttons follow a text that has become editable or
    // read-only since the last open.
    for (Widget button : {record->buttonReplace, record->buttonRepFind, record->buttonRepAll})
        XtSetSensitive(button, editable);
    (void)XmProcessTraversal(record->textFind, XmTRAVERSE_CURRENT);
    return record->dialog;
}

void CloseSearchDialog(Widget shell)
{
    UTR_FUNC("CloseSearchDialog");
    // A shell with no record, or one whose dialog is already hidden, does nothing.
    const SearchDialogRecord* record = lDts_FindByShell(shell);
    if (record != nullptr && XtIsManaged(record->dialog)) XtUnmanageChild(record->dialog);
}
