// The object layer: opens and closes the objects the client holds at the
// mail server, from the root built at login to the items opened in windows,
// and keeps their windows in step with the registry (uwinlist).
//
// The layer reaches the window logic modules only through entry points that
// each module registers at start-up by ObjectType, so that core builds and is
// tested without any window. A kind without a registered module cannot be
// shown: its open fails with a low-level message (1299 for the control panel,
// 1298 for every other window).
//
// Errors go into the low-level slot of tGlobalError for the calling command
// to show; only the two warnings of an update (2250, 2220) are shown here.
#pragma once

#include "iserver.h"
#include "uwinlist.h"

// Open modes of Ucc_OpenChild, passed on to the Show functions.
constexpr int UCC_MODE_EDIT = 0;
constexpr int UCC_MODE_READONLY = 1;
constexpr int UCC_MODE_PENDING = 2;  // an entry of the Pending list, read-only too

// WindowUpdateKind.
typedef int WindowUpdateKind;
constexpr WindowUpdateKind UCC_UPDATE_ADDED = 0;
constexpr WindowUpdateKind UCC_UPDATE_DELETED = 1;
constexpr WindowUpdateKind UCC_UPDATE_CHANGED = 2;
constexpr WindowUpdateKind UCC_UPDATE_RAISE = 3;
// The container's entries were lost or listed anew as a whole (a failed
// listing empties the registry): every line is made again from the
// registry, so that line k names entry k. No entry or position is passed.
constexpr WindowUpdateKind UCC_UPDATE_REFILL = 4;

// Display limits of the list windows: records of type -100, -300, -20 and
// -30 show at most UCC_SHORTLIMIT lines, every other type UCC_LONGLIMIT.
constexpr int UCC_SHORTLIMIT = 500;
constexpr int UCC_LONGLIMIT = 1000;
int Ucc_DisplayLimit(ObjectType type);

// The entry points of one window logic module. Every pointer may be NULL.
//   Show: 0 (having stored the WindowHandle and state 1 in the record) or 1
//         with the reason in tGlobalError. openMode is the Ucc_OpenChild mode;
//         pending is the Pending list's record for the Out Tray, else NULL.
//   Hide, Raise: no result looked at.
//   Update: the record, the entry (NULL for a deletion and a raise), its
//           1-based position (0: at the end) and the WindowUpdateKind; 0 or 1.
struct UccWindowModule {
    int (*Show)(WindowRecord* win, int openMode, WindowRecord* pending);
    void (*Hide)(WindowRecord* win);
    int (*Update)(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind);
    void (*Raise)(WindowRecord* win);
    // Optional: whether a window of the kind can be shown now (a free one
    // of the windows the kind has): 0, or 1 with the reason in tGlobalError.
    // Asked before anything is opened at the server for an entry to be shown.
    int (*CanShow)();
};

// Registration keys besides the item types of uwinlist.h:
//  - the root (its record has type 0): the control panel (Scw_ShowContrlWindow);
//  - a message or report with a send mark: the send window, whose Hide and
//    Update (its parts pane) are used instead of the message window's.
// The Pending list (-30) has no module of its own: its updates go to the Out
// Tray's (-20). Types -8, -102 and -400 never have a window.
constexpr ObjectType UCC_KIND_ROOT = 0;
constexpr ObjectType UCC_KIND_SENDWINDOW = -100000;

// Registers (or, with all pointers NULL, removes) the module of a kind.
void Ucc_RegisterWindowModule(ObjectType kind, const UccWindowModule& entryPoints);
// Removes every registration.
void Ucc_ClearWindowModules();

// The check before an entry of the Pending list is deleted with its window
// closed: 1 lets the deletion go ahead. Ucc_CheckPendingDelete unless another
// is installed; NULL puts it back.
typedef int (*UccPendingDeleteCheck)(int position);
void Ucc_SetPendingDeleteCheck(UccPendingDeleteCheck check);

// Module records, NULL when not open: the root, the Out Tray, the Pending
// list and the open Waste Basket (status 0x20000000).
extern WindowRecord* gptFolderWin;
extern WindowRecord* gptOutTrayWin;
extern WindowRecord* gptPendingWin;
extern WindowRecord* gptWasteBasketWin;

// Builds the root object for the root list reference that the logon gave,
// shows the control panel, adds the four children (In Tray, Out Tray, Pending
// list, Filing Cabinet) and opens the Pending list without a window. 0, or 1
// when a record could not be made or the control panel could not be shown
// (1299 when no control panel is registered). A failed call undoes nothing;
// the next call first removes every record a failed call left behind.
int Ucc_OpenFirstObject(int rootRef);

// Opens the entry at the 1-based position of the container in openMode.
// 0, or 1 with the reason in tGlobalError.
int Ucc_OpenChild(WindowRecord* container, int position, int openMode);

// Hides the object's window; without open children releases it at the server
// and deletes its record (and, with deleteItem 1, the item), then closes a
// half-open parent. 0, or 1 with the reason in tGlobalError (empty when
// the item was not deleted because its container could not be listed anew:
// the warning has been shown, see Ucc_EnsureListHeld).
int Ucc_CloseObject(WindowRecord* win, int deleteItem);

// Lists the entries newer than the container's newest and shows them. 0, or
// 1 when the listing failed: the entries listed before stay, with their
// lines, and the next listing asks again for everything after them (the
// listing's reason stays in tGlobalError).
int Ucc_UpdateWinNewItems(WindowRecord* win);
// Lists the whole container anew in a new list at the server, which then
// takes the old one's place (released); the entries are sorted and the
// window refilled. 0; or 1 with the reason in tGlobalError, the container
// then keeping its list, its entries and its lines as they were.
int Ucc_RelistContainer(WindowRecord* win);
// Ucc_UpdateWinNewItems on the Pending list; 0 when it is not open.
int Ucc_UpdatePending();

// Lists the object's entry in its parent again and redraws its line; the
// entry's position, or 0 when it is not found.
int Ucc_NotifyChange(WindowRecord* win);
// Lists the container's entry at the position again and redraws its line.
void Ucc_NotifyChildChange(WindowRecord* container, int position);
// Before a command sends anything that names the container's list: a
// container whose list the server no longer holds (ListLost) is listed anew
// first, as lUcc_ListAnew does (its ChildRecords are rebuilt: look entries up
// again by ItemRef afterwards). 0 when the container holds a list now (or is
// NULL); 1 when no new list could be had: the warning 2223 with the reason
// has been shown (tGlobalError is empty then), and nothing is to be sent.
int Ucc_EnsureListHeld(WindowRecord* container);

// ---- Commands on the entries of a container (ucontain_cmds.cpp) ----

// Prints the entries at the positions, in the order given, as the server
// holds them; after a print from the In Tray the entry is listed again and
// its line redrawn. Stops at the first failure: 1 with its message.
int Ucc_PrintItems(WindowRecord* container, const int* positions, int count);
// The print of an open text (1167) or distribution list (1166): the window
// module's print of its open record, so that the copy being edited is
// printed; 0 or 1 with its message. Without one (the default; NULL removes
// it) the entry is printed as the server holds it.
typedef int (*UccOpenPrintHook)(WindowRecord* open);
void Ucc_SetOpenPrintHook(ObjectType type, UccOpenPrintHook hook);
// Deletes the entry at the position at the server and from the container's
// window; when the Waste Basket is open elsewhere it is listed again so that
// the item shows there. 1 when the entry is missing (no message), open
// (2204) or the server refused (its message); *outcome (when given) tells
// what became of the delete command (unknown: its reply was lost).
int Ucc_DeleteChild(WindowRecord* container, int position, ImiOutcome* outcome = nullptr);
// Kinds of Ucc_MailMessage.
constexpr int UCC_MAIL_NEW = 1;
constexpr int UCC_MAIL_REPLY = 2;
constexpr int UCC_MAIL_FORWARD = 3;
// A new message, a reply to or a forward of the entry at the position (0:
// the container is the message itself), opened in the send window. Without
// a send window that can take the message (no check installed: 1298; or
// the check's reason) nothing is made at the server; a message made for a
// window that then failed to show it is deleted again (the failure's reason
// stays in tGlobalError).
int Ucc_MailMessage(int kind, WindowRecord* container, int position);
// What Ucc_MailMessage needs of the windows, installed at start-up (NULL
// removes one):
//  - the check that the send window and all its panes can take a new
//    message: true, or false with the reason in the low-level slot;
//  - the Reply Options question: 1 OK with both values written (address
//    reply to 1 Sender Only, 2 All Recipients, 3 Reply List; include text
//    1 or 0), 0 cancelled. Without it a reply fails with 1298;
//  - the quoted text of a message's text parts written into a new
//    temporary file whose name goes into path (at least 1024 bytes): 0, or
//    1 with path "" and the reason in the low-level slot when no reply may
//    be made (the quoted text could not be made, or would not open), and
//    none is. Without it a reply that includes the text fails with 1298.
typedef bool (*UccSendWindowCheck)();
typedef int (*UccReplyOptionsHook)(int* addressTo, int* includeText);
typedef int (*UccIncludeTextHook)(WindowRecord* message, char* path);
void Ucc_SetSendWindowCheck(UccSendWindowCheck check);
void Ucc_SetReplyOptionsHook(UccReplyOptionsHook hook);
void Ucc_SetIncludeTextHook(UccIncludeTextHook hook);

// Reopens the Out Tray's held message at the position: raises its window
// when it is open, else opens it in the send window. 0 or 1.
int Ucc_OpenOutrayMessage(WindowRecord* outTray, int position);
// Opens the Out Tray's message with the ItemRef in the send window (newFlag
// 1 for a message just made, focus 1-3 the first field, kind 1-4, addSelf
// 1 to add the user to its recipients). 0 or 1.
int Ucc_OpenSendWin(int itemRef, int newFlag, int focus, int kind, int addSelf);
// Copies (copy 1) or moves (copy 0) the source's entries at the positions
// into the destination: onto its entry at destinationPosition, or into the
// container itself when that is 0. What goes into a message being composed
// (a message of the Out Tray, held or open in the send window, or anything
// inside one) from another container is always copied, as an attachment
// is, so that Cancel or Mail of the message never takes the user's item
// with it. 0 or 1.
int Ucc_CopyMove(WindowRecord* source, WindowRecord* destination, const int* positions, int count,
                 int destinationPosition, int copy);
// Before an entry of the Pending list is deleted or moved: asks whether a
// deferred message whose time lies ahead is to be cancelled and cancels it.
// 1 go on, 0 the user declined, -1 the cancellation failed (its message in
// the low-level slot).
// A deferral called off leaves the entry undeferred (Deferred 0) and its
// line redrawn in place, so that it shows what the entry now is also when
// the delete or move that follows fails.
int Ucc_CheckPendingDelete(int position);
// The same; *cancelOutcome tells what became of the cancellation command
// (not sent when none was needed or the user declined).
int Ucc_CheckPendingDelete(int position, ImiOutcome* cancelOutcome);
// After a deferred delivery was called off for a delete (moving 0) or a
// move (moving 1) that then failed: tells the user, in a warning of its
// own, that the cancellation stands (2224 or 2225, with the first 29
// characters of the title). tGlobalError, the failure's reason, is kept
// for the caller to show.
void Ucc_TellDeferralCancelled(const char* title, int moving, int deleteUnknown = 0);

// A dragged line held as the entry it shows, so that the drop finds the
// entry again wherever its line has gone meanwhile (an In Tray poll adds
// lines during a drag, a listing may lose them).
struct UccDragItem {
    int pending;             // 1: an entry of the Pending list, shown below the Out Tray's
    std::uint32_t itemRef;   // its ItemRef in its container
};
// The entry on the source's line (a line below the Out Tray's entries is
// the Pending list's): 0 with *item filled, 1 when no entry stands there.
int Ucc_DragItemAt(WindowRecord* source, int position, UccDragItem* item);
// The line of the source on which the entry stands now, 0 when it is gone
// or no longer shown.
int Ucc_DragItemLine(WindowRecord* source, const UccDragItem& item);
// The Out Tray's entry count when the record is the Out Tray and the
// position lies beyond its entries (the position then addresses the Pending
// list shown below them); -1 otherwise.
int lUcc_CheckIfPending(WindowRecord* container, int position);

// Internals, open to the tests.
// Opens the entry's list at the server (120) and lists it (121) into a new
// record; NULL on failure. *prepared (when given) tells whether the server
// opened the list, also when the listing then failed.
WindowRecord* lUcc_OpenContainer(WindowRecord* parent, ChildRecord* entry, bool* prepared = nullptr);
WindowRecord* lUcc_OpenBasicItem(WindowRecord* parent, ChildRecord* entry);
int lUcc_OpenWindow(WindowRecord* win, int openMode);
void lUcc_CloseWindow(WindowRecord* win);
void lUcc_UpdateAWindow(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind);
// After the registry lost or regained a container's entries as a whole: its
// window (when shown) refills every line from the registry. tGlobalError is
// kept as it was.
void lUcc_RefillWindow(WindowRecord* win);
// A new list for a container whose list the server no longer holds
// (ListLost): asked for in its parent's list (a parent without a list is
// listed anew first), its entries listed and sorted,
// its window refilled. 0; or 1 with the reason in tGlobalError, the record
// then still ListLost and without entries (its window refilled empty).
int lUcc_ListAnew(WindowRecord* win);
// After a failed Imi_ListEntryUpdate on the container. When the failure
// released its list at the server (the registry lost its entries), the
// container is listed anew; when that fails too, the warning 2223 is shown
// with the reason, and a list window (In Tray, Out Tray, Filing Cabinet,
// folder) is closed, its record kept half open until it is opened again.
// Otherwise the window is refilled from the registry. 1 when the container
// was left without a list, else 0; tGlobalError is kept unless the warning
// was shown.
int lUcc_AfterFailedUpdate(WindowRecord* win);
int lUcc_UpdateAWindowPart2(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind);
// After a deletion from the container: the Waste Basket, when it is open
// and is not the container, is listed anew and the deleted item's line
// added at its place (or its window refilled). A failure here leaves the
// deletion done and shows nothing; tGlobalError is kept.
void lUcc_RelistWasteBasket(const WindowRecord* container);
