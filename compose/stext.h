// The text logic: opens a text item (ObjectType 1167) or one of the local
// text files of the auto-action settings in a text window, saves it back
// word-wrapped, writes it to a local file, merges a local file or another
// text item into it, prints it, closes it with a question about unsaved
// changes and builds the quoted text of a reply. It never touches a widget:
// everything visible goes through wtext.h.
#pragma once

#include "ucontain.h"

#include <string>

// Command codes of a text window.
constexpr int STX_CMD_CLOSE = 401;
constexpr int STX_CMD_SAVE = 402;
constexpr int STX_CMD_SAVETOFILE = 403;
constexpr int STX_CMD_NONE = 404;
constexpr int STX_CMD_MERGEFILE = 405;
constexpr int STX_CMD_PRINT = 406;

// Text windows open at the same time.
constexpr int STX_MAXTEXTS = 4;
// A text holds at most this many characters: the text window and the send
// window's text pane take no more, Save writes no more (the line ends it
// writes, word wrap's breaks included) and opening reads no more, so that
// every text saved opens again. A merge that would make the window's text
// longer is refused before anything is inserted, and a reply whose quoted
// text would be longer is not made.
constexpr long STX_MAXTEXTSIZE = 1000000;
// Lines are at most this wide for the window's width and for saving.
constexpr int STX_MAXCOLUMNS = 80;
// The column count used for saving when word wrap is off.
constexpr int STX_NOWRAPCOLUMNS = 10000;
// Characters of a quoted line after the prefix.
constexpr int STX_QUOTEWIDTH = 80;

// The send window's text pane's handle.
constexpr WindowHandle STX_TEXTPANE = -2;

// One slot per live text window (the send window's text pane included): 0
// free, 1 editable, 2 read-only.
extern int gTextsInUse[STX_MAXTEXTS];
// The text part shown in the send window's text pane, NULL when none.
extern WindowRecord* gptTextSendWin;
// The length in characters of the text the last word-wrapped save wrote.
extern int gMostRecentSize;

// Registers the text window with the object layer (OBJ_TEXT), and the
// print of an open text and the drop of a text item on one with the object
// layer's print and drop. Called at start-up.
void Stx_RegisterText();

// openMode 0 editable, any other read-only. 0 shown; 1 with the reason in the
// low-level slot.
int Stx_ShowTextWindow(WindowRecord* win, int openMode);
// Closes the window, keeps its geometry in TextPos and frees its slot.
void Stx_HideTextWindow(WindowRecord* win);
void Stx_RaiseWindow(WindowRecord* win);
// A command of the window with that handle: 0, or non-zero when an error
// was shown.
int Stx_UserCommand(WindowHandle handle, int code);
// 1 when saving or closing failed (the text stays open), else 0 (also when
// the user chose "Cancel Close").
int Stx_CloseTextCommand(WindowRecord* win);
// 0 printed or cancelled, 1 with the low-level message set.
int Stx_PrintTextCommand(WindowRecord* win);
// Inserts the content of the item (sourceItem in the list sourceList) at the
// insertion point of the open text. 0, or 1 with the low-level message set.
int Stx_MergeText(WindowRecord* target, int sourceList, unsigned long sourceItem, ObjectType sourceType);
// The send window's text pane: saved (the text's length in characters, 0
// for an empty text, -1 on failure), closed without a question (1 on failure).
int Stx_SaveText();
// The send window's text pane: 0 when Save can keep its text (also when
// there is no pane), 1 with the low-level message set when its saved form
// would pass STX_MAXTEXTSIZE. Nothing is written.
int Stx_CheckText();
int Stx_CloseText();
// Writes the quoted text of the message's text parts into a new temporary
// file and puts its name into path (at least 1024 bytes). 0, or 1 with no
// file kept, path "" and the low-level message set, and then no reply may
// be made: 2118 when the quoted text would hold more than STX_MAXTEXTSIZE
// characters (a reply with it would not open), 2120 with the reason when a
// part could not be downloaded or quoted or a temporary file not made (a
// reply without the text asked for would look like a quote of nothing).
int Stx_MakeIncludeText(WindowRecord* message, char* path);

// Internals, open to the tests.
// The text word-wrapped at columns (0: no wrap) as the save writes it.
std::string lStx_WrapText(const char* text, int columns);
// What Save writes of the text (word-wrapped at columns) into saved: 0, or 1
// with 2116 in the low-level slot when it would hold more than
// STX_MAXTEXTSIZE characters (such a text would not open again).
int lStx_SavedForm(const char* text, int columns, std::string* saved);
// The longest line's length, at most STX_MAXCOLUMNS.
int lStx_LongestLine(const char* text);
// Appends the quoted lines of source to destination. 0, or 1 with 2111 in
// the low-level slot. With characters, the count of the characters that
// destination holds is raised by those appended; 2 with 2118 in the
// low-level slot when it would pass STX_MAXTEXTSIZE (the lines up to that
// point may have been appended).
int lStx_IndentFile(const char* source, const char* destination, long* characters = nullptr);
