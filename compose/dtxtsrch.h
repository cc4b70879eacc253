// The Search / Replace dialog of the text windows and of the send window's
// text pane: finds the next occurrence of a text in the calling window's
// text widget, replaces the selected occurrence, replaces and finds the
// next, or replaces every occurrence. Each calling window (keyed by its
// shell) gets its own dialog the first time it asks and keeps it, hidden
// between uses, for the rest of the run. What the dialog decides is in
// dtxtsrch_text.h; the table of dialogs is a vtxtsrc2 list.
#pragma once

#include <X11/Intrinsic.h>

// One per calling window; never freed.
struct SearchDialogRecord {
    Widget shell;   // the calling window's shell: the key
    Widget text;    // the text widget searched
    Widget dialog;  // the dialog's form
    Widget textFind;
    Widget buttonFind;
    Widget textReplace;
    Widget buttonReplace;
    Widget buttonRepFind;
    Widget buttonRepAll;
    Widget toggleCase;
    Widget buttonClose;
    Widget buttonHelp;
};

// Shows the window's dialog 20 pixels right of and 130 above the shell,
// building it on GlobalCurrentWindow the first time, with the replace
// buttons sensitive only when the text is editable and the keyboard focus
// in the Find field (its text selected when a dialog is shown again).
// Returns the dialog; NULL, after the bell, when there is no memory for a
// new record.
Widget OpenSearchDialog(Widget shell, Widget text);
// Hides the window's dialog when it has one that is shown.
void CloseSearchDialog(Widget shell);

// Builds one dialog on GlobalCurrentWindow, not shown; its widgets are left
// in this module's builder variables.
Widget create_dtxtsrch();

// The pending highlight's timer: selects the found range.
void SetHighlightAfterwards(XtPointer clientData, XtIntervalId* id);

// Milliseconds between a successful Find and the selection of the match.
constexpr unsigned long DTS_HIGHLIGHT_DELAY = 30;
// The help topic of the dialog.
constexpr int DTS_HELP_TOPIC = 5202;
// Warning: Replace All would take the text past what its window holds.
constexpr int WARN_REPLACEALLTOOLARGE = 2115;
// Warning: Replace would take the text past what its window holds.
constexpr int WARN_REPLACETOOLARGE = 2119;
