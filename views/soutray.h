// The Out Tray window's logic: one list that shows the held messages of the
// Out Tray and, below them, the entries of the Pending list; it keeps the
// list in step with both containers and carries out the user's commands on
// them. It never touches a widget: everything visible goes through
// woutray.h.
#pragma once

#include "ulayout.h"
#include "ucontain.h"

// Command codes (OutrayCommand).
constexpr int SOT_CMD_OPEN = 1;
constexpr int SOT_CMD_CLOSE = 2;
constexpr int SOT_CMD_PRINT = 5;
constexpr int SOT_CMD_ATTRIBUTES = 6;
constexpr int SOT_CMD_DELETE = 11;
constexpr int SOT_CMD_SENDMESSAGE = 16;
constexpr int SOT_CMD_ABOUT = 30;
constexpr int SOT_CMD_USINGHELP = 31;
constexpr int SOT_CMD_HELPONOUTRAY = 32;
constexpr int SOT_CMD_INDEX = 33;
constexpr int SOT_CMD_SORTTITLE = 40;
constexpr int SOT_CMD_SORTDATE = 41;
constexpr int SOT_CMD_SORTSTATUS = 42;
constexpr int SOT_CMD_SORTREVERSE = 43;

// At most this many lines of each container are shown; lines reach the view
// in batches of fewer than SOT_BATCHBYTES bytes and at most SOT_BATCHLINES
// lines.
constexpr int SOT_MAXLINES = 500;
constexpr int SOT_BATCHLINES = 100;
constexpr int SOT_BATCHBYTES = 4000;

// The module's own view of the two containers. They are not the object
// layer's gptOutTrayWin and gptPendingWin (those hold the records while the
// objects are open at the server); these are set only while the window is
// shown.
namespace soutray {
// The Out Tray's record while the window is shown, else NULL.
extern WindowRecord* gptOutrayWin;
// The Pending list's record while the window is shown, else NULL; it is
// forgotten when the object layer closes the Pending list under the window.
extern WindowRecord* gptPendingWin;
// The number of held-message lines: list line k is held message k for k up
// to this count, pending entry k - gOutrayChildCount after it.
extern int gOutrayChildCount;
}  // namespace soutray

// Registers the Out Tray with the object layer (OBJ_OUTTRAY; the Pending
// list's updates reach the same module). Called at start-up.
void Sot_RegisterOutray();

// 0 shown; 1 failed with the reason in the low-level slot.
int Sot_ShowOutrayWindow(WindowRecord* outTray, WindowRecord* pending);
void Sot_HideOutrayWindow();
// The record is the Out Tray's or the Pending list's; position within that
// container (0: at its end). 0 done (also for another record); 1 failed with
// 3102 in the low-level slot.
int Sot_UpdateOutrayDisplay(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind);
// The heading, tab-separated, and the window's stops; called once per view
// instance.
const char* Sot_GetOutrayHeadings(ColumnStops stops);
// A command from the view with the 1-based selected positions, ascending.
void Sot_UserCommand(int code, const int* positions, int count);

int lSot_RefreshOutrayWindow();
// Appends the container's lines (line kind ULA_KIND_HELD or ULA_KIND_PENDING)
// at the end of the list; the number added, -1 when the view failed.
int lSot_PutMsgsInWindow(WindowRecord* win, int kind);
void lSot_SetSortMenu();
