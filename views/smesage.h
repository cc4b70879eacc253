// The message window's logic: shows an opened message and reads it, body
// and parts, a few lines at a time into the window's one scrolling text, and
// carries out the window's commands. It never touches a widget: everything
// visible goes through wmesage.h.
#pragma once

#include "ucontain.h"

// Command codes (MessageCommand).
constexpr int SMS_CMD_PRINTMESSAGE = 601;
constexpr int SMS_CMD_CLOSE = 602;
constexpr int SMS_CMD_REPLY = 603;
constexpr int SMS_CMD_FORWARDMESSAGE = 604;
constexpr int SMS_CMD_CLOSEDELETE = 605;
constexpr int SMS_CMD_CREATENEW = 608;
constexpr int SMS_CMD_PRINTPARTS = 609;
constexpr int SMS_CMD_ATTRIBUTES = 610;
constexpr int SMS_CMD_COPYFROMFILE = 612;
constexpr int SMS_CMD_COPYTOFILE = 613;
constexpr int SMS_CMD_FORWARDPART = 614;
constexpr int SMS_CMD_DELETEPARTS = 615;
constexpr int SMS_CMD_OPENPART = 616;
constexpr int SMS_CMD_ABOUT = 630;
constexpr int SMS_CMD_USINGHELP = 631;
constexpr int SMS_CMD_HELPONMESSAGE = 632;
constexpr int SMS_CMD_INDEX = 633;

constexpr int SMS_MAXWINDOWS = 10;
constexpr int SMS_READLINES = 60;     // lines per read step
constexpr int SMS_STEPMS = 50;        // between two read steps
constexpr int SMS_MAXPARTS = 500;     // parts shown
constexpr long SMS_MAXCHARS = 1000000; // characters per window

// Per window slot: 0 free, else the open mode + 1 (1 editable, 2 read-only,
// 3 an entry of the Pending list); characters shown in it.
extern int gMsgsInUse[SMS_MAXWINDOWS];
extern long gMsgsSize[SMS_MAXWINDOWS];
// The running read: its list reference (-1 none), the cancel request and
// the message being read (NULL none).
extern int gReadRef;
extern int gCancelCurrentRead;
extern WindowRecord* gptCurrentUpdateWin;

// Registers the message window with the object layer (messages and
// reports). Called at start-up.
void Sms_RegisterMessage();

// 0 shown (the body read has started); 1 with the reason in tGlobalError.
int Sms_ShowMesageWindow(WindowRecord* win, int openMode);
void Sms_HideMesageWindow(WindowRecord* win);
// 0, or 1 for an unknown kind.
int Sms_UpdateMessageDisplay(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind);
// One read step: init 1 starts, 0 goes on; item -1 the whole message, else
// that item. 0 another step is needed, 1 the read has ended, -1 it failed
// (the error has been shown).
int Sms_ReadChildren(int init, int item);
// A command of the window with the selected part numbers, ascending.
void Sms_UserCommand(WindowHandle handle, int code, const int* positions, int count);
