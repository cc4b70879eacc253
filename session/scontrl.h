// The control panel's logic: the commands of the panel, the In Tray poll and
// the end of the session.
#pragma once

#include "uwinlist.h"

// Command codes of the control panel (ControlCommand).
constexpr int SCW_CMD_INTRAY = 1;
constexpr int SCW_CMD_FILINGCABINET = 2;
constexpr int SCW_CMD_OUTTRAY = 3;
constexpr int SCW_CMD_EXIT = 4;
constexpr int SCW_CMD_SENDMESSAGE = 5;
constexpr int SCW_CMD_CONFIGURE = 6;
constexpr int SCW_CMD_ABOUT = 30;
constexpr int SCW_CMD_USINGHELP = 31;
constexpr int SCW_CMD_HELPONPANEL = 32;
constexpr int SCW_CMD_INDEX = 33;

// The root WindowRecord, set when the panel is shown; NULL before login.
extern WindowRecord* gptRootWin;
// Open send, text and distribution-list windows, and linked applications
// running (NumLinkedAppsRunning, ilinked.h): the Exit question is asked only
// when one of them is above 0.
extern int GlobalOpenEditCount;

// Registers Scw_ShowContrlWindow as the object layer's control panel
// (UCC_KIND_ROOT). Called at start-up.
void Scw_RegisterControlPanel();

// Shows the control panel for the root (ControlPos, IntrayPollInterval,
// NewMessageBeep), stores its WindowHandle and marks it shown. Returns 0.
int Scw_ShowContrlWindow(WindowRecord* root, int openMode, WindowRecord* pending);
// The dispatcher of the panel's commands; returns 0.
int Scw_UserCommand(int code);
// One poll: the server's count of new messages, 0 when skipped (a command
// runs or a modal loop is open: no server call), -1 when the call failed.
int Scw_PollIntray();
// The In Tray window's handler of a poll's count: 0 when its window is shown
// (it has taken the new entries, the count text is then made empty), 1 when
// not (the count is shown). Until one is set the count is always shown.
typedef int (*ScwNewMessagesProc)(int count);
void Scw_SetNewMessagesProc(ScwNewMessagesProc proc);
// Sets the count text: empty for -1, otherwise "New : %d".
void Scw_UpdateNewMsgCount(int count);
// 1 when the session may end (asks when an editor or linked application is
// open), 0 when not.
int lScw_QueryEndSession();

// Ends the program: closes the control panel and every open object, closes
// the session at the server (also when none was opened), writes the save
// file when both the user and the server name are set (message 2854 when
// that fails), releases the file-type table, closes the trace and exits with
// status 0.
[[noreturn]] void Scw_EndSession();
