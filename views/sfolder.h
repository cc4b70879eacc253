// The logic of the Filing Cabinet and folder windows: up to nine windows at a
// time (the Filing Cabinet's and eight folders), each bound to a slot that
// keeps its saved geometry and the mode its items open in. It shows the
// container's entries, keeps the lines in step with the registry and carries
// out the user's commands. It never touches a widget: everything visible
// goes through wfolder.h.
//
// The send window's parts pane (slot 9, handle -3): the message being
// composed (a record with a send mark) is listed through the send window's
// list operations, which the program's start installs (Sfo_SetPaneView);
// until they are there such a record is refused with 1298.
#pragma once

#include "ucontain.h"
#include "ulayout.h"

// Command codes (FolderCommand).
constexpr int SFO_CMD_OPEN = 301;
constexpr int SFO_CMD_CLOSE = 302;
constexpr int SFO_CMD_CREATENEW = 303;
constexpr int SFO_CMD_PRINT = 305;
constexpr int SFO_CMD_ATTRIBUTES = 306;
constexpr int SFO_CMD_COPYFROMFILE = 308;
constexpr int SFO_CMD_COPYTOFILE = 309;
constexpr int SFO_CMD_DELETE = 311;
constexpr int SFO_CMD_FORWARD = 312;
constexpr int SFO_CMD_SENDMESSAGE = 318;
constexpr int SFO_CMD_ABOUT = 330;
constexpr int SFO_CMD_USINGHELP = 331;
constexpr int SFO_CMD_HELPONFOLDERS = 332;
constexpr int SFO_CMD_INDEX = 333;
constexpr int SFO_CMD_SORTTITLE = 340;
constexpr int SFO_CMD_SORTDATE = 341;
constexpr int SFO_CMD_SORTCREATOR = 342;
constexpr int SFO_CMD_SORTTYPE = 343;
constexpr int SFO_CMD_SORTREVERSE = 344;
constexpr int SFO_CMD_UNSORTED = 345;

// Slots: 0 the Filing Cabinet, 1 to 8 the folder windows, 9 the send
// window's parts pane.
constexpr int SFO_SLOTS = 10;
constexpr int SFO_FCSLOT = 0;
constexpr int SFO_PANESLOT = 9;

// At most this many lines are shown; lines reach the view in batches of
// fewer than SFO_BATCHBYTES bytes and at most SFO_BATCHLINES lines.
constexpr int SFO_MAXLINES = 1000;
constexpr int SFO_BATCHLINES = 100;
constexpr int SFO_BATCHBYTES = 4000;

// Per slot: 0 free, else the window's open mode plus 1 (1 editable, 2
// read-only, 3 opened from the Pending list). Slot 9 is never set.
extern int gFoldersInUse[SFO_SLOTS];
// 1 while the Filing Cabinet's window is being shown: the heading then
// follows the Filing Cabinet's layout.
extern int gOpeningFC;

// The send window's list operations for the parts pane; each returns 0
// when done. The pane is available only when every one is set.
struct SfoPaneView {
    int (*AddChildren)(int position, int count, const char* lines);
    int (*DeleteChild)(int position);
    int (*UpdateChild)(int position, const char* line);
    int (*ClearChildren)();
    int (*ShowChildren)();
    int (*Raise)();
};
void Sfo_SetPaneView(const SfoPaneView& view);

// The refusal of a change to an item of a read-only folder (a rename, a
// delete, a move out of it).
constexpr int SFO_ERR_READONLY = 1560;
// Whether the record's window is a folder window (or the Filing Cabinet's)
// opened read-only: its items are not renamed, deleted or moved out.
bool Sfo_IsReadOnly(const WindowRecord* win);

// Registers the Filing Cabinet (OBJ_FILINGCABINET) and the folders
// (OBJ_FOLDER) with the object layer. Called at start-up.
void Sfo_RegisterFolders();

// openMode: UCC_MODE_EDIT, UCC_MODE_READONLY or UCC_MODE_PENDING. 0 shown;
// 1 failed with the reason in the low-level slot.
int Sfo_ShowFolderWindow(WindowRecord* win, int openMode);
void Sfo_HideFolderWindow(WindowRecord* win);
// 0 done; 1 failed with 1502 in the low-level slot.
int Sfo_UpdateFolderDisplay(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind);
// The heading, tab-separated, and the stops of the layout in force (the
// Filing Cabinet's while gOpeningFC is 1, else the folders').
const char* Sfo_GetFolderHeadings(ColumnStops stops);
// A command from a folder window (or -3, the parts pane) with the 1-based
// selected positions, ascending.
void Sfo_UserCommand(WindowHandle handle, int code, const int* positions, int count);

int lSfo_RefreshWindow(WindowRecord* win);
void lSfo_SetSortMenu(WindowRecord* win);
