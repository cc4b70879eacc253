// The In Tray window's logic: shows the In Tray's entries, keeps the list in
// step with the registry, and carries out the user's commands on them. It
// never touches a widget: everything visible goes through wintray.h.
#pragma once

#include "ulayout.h"
#include "ucontain.h"

// Command codes (IntrayCommand).
constexpr int SIN_CMD_OPEN = 1;
constexpr int SIN_CMD_CLOSE = 2;
constexpr int SIN_CMD_PRINT = 5;
constexpr int SIN_CMD_ATTRIBUTES = 6;
constexpr int SIN_CMD_DELETE = 11;
constexpr int SIN_CMD_FORWARD = 12;
constexpr int SIN_CMD_REPLY = 13;
constexpr int SIN_CMD_SENDMESSAGE = 16;
constexpr int SIN_CMD_ABOUT = 17;
constexpr int SIN_CMD_USINGHELP = 18;
constexpr int SIN_CMD_HELPONINTRAY = 19;
constexpr int SIN_CMD_INDEX = 20;
constexpr int SIN_CMD_SORTTITLE = 30;
constexpr int SIN_CMD_SORTDATE = 31;
constexpr int SIN_CMD_SORTSENDER = 32;
constexpr int SIN_CMD_SORTTYPE = 33;
constexpr int SIN_CMD_SORTREVERSE = 34;

// At most this many lines are shown; lines reach the view in batches of
// fewer than SIN_BATCHBYTES bytes and at most SIN_BATCHLINES lines.
constexpr int SIN_MAXLINES = 1000;
constexpr int SIN_BATCHLINES = 100;
constexpr int SIN_BATCHBYTES = 4000;

// The In Tray's record while its window is shown, else NULL.
extern WindowRecord* gptIntrayWin;

// Registers the In Tray with the object layer (OBJ_INTRAY) and its new-mail
// handler with the control panel's poll. Called at start-up.
void Sin_RegisterIntray();

// 0 shown; 1 failed with the reason in the low-level slot.
int Sin_ShowIntrayWindow(WindowRecord* win);
void Sin_HideIntrayWindow();
// 0 done; 1 failed (low-level slot set).
int Sin_UpdateIntrayDisplay(ChildRecord* child, int position, WindowUpdateKind kind);
// The poll's count of new messages (-1: the count failed). 0 when the window
// is shown (the new entries were added to it), 1 when it is not.
int Sin_ShowNewMessages(int count);
// The heading, tab-separated, and the window's stops; called once per view
// instance.
const char* Sin_GetIntrayHeadings(ColumnStops stops);
// A command from the view with the 1-based selected positions, ascending.
void Sin_UserCommand(int code, const int* positions, int count);

int lSin_RefreshWindow();
void lSin_SetSortMenu();
void lSin_ReportIntrayWinError(int viewResult);
