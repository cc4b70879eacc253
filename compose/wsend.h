// The send window: the interface definition "wsend", built once and reused
// for every message. It turns each control into a command and hands it to
// the logic that owns it (recipients -1, text -2, parts -3, the window's own
// commands to ssend.h), and offers the pane operations through which those
// logics fill and read the three panes. It never calls the server. The
// Message Settings dialog (dmsgset) and the Reply Options dialog (dreply)
// belong here too.
#pragma once

#include "uwinlist.h"

#include <X11/Intrinsic.h>

// For the send window's logic.
// Shows the window (height 0: its own size and place are kept); -3, or 0
// when no window can be had.
WindowHandle Wsd_ShowSendWindow(int x, int y, int width, int height, const char* subject, const char* title,
                                int focus);
int Wsd_CloseSendWindow(int* x, int* y, int* width, int* height);
// The subject: a copy the caller frees with XtFree.
char* Wsd_GetTitle();
// 1 when the recipient entry field holds a typed name not yet entered.
int Wsd_CheckNameDirty();

// Recipient pane (distribution-list logic). lines: count NUL-ended strings
// one after the other; position 1-based, 0 after the last line.
int Wsd_AddEntrys(const char* lines, int count, int position, int replace, int scroll);
int Wsd_DeleteEntry(int position);
int Wsd_ClearDLNames();
int Wsd_ShowDLNames();
int Wsd_SetEditString(const char* text);
int Wsd_SetCategoryString(const char* text);
void Wsd_SetCheckMenu(int state);

// Parts pane (folder logic). lines: count NUL-ended strings one after the
// other, tab-separated fields.
int Wsd_AddChildrenToFolder(int position, int count, const char* lines);
int Wsd_UpdateChildInFolder(int position, const char* line);
int Wsd_DeleteChildFromFolder(int position);
int Wsd_ClearFolderChildren();
int Wsd_ShowFolderChildren();
int Wsd_RaiseSend();

// Text pane (text logic).
// The whole text (a copy the caller frees with XtFree); columns the column
// count when word wrap is on, else 0.
char* Wsd_GetText(int* columns);
// mode 1 replaces the whole text, any other inserts at the insertion point.
void Wsd_PutText(const char* text, int mode);
void Wsd_SetSendWinWidth(int columns);

// The Message Settings dialog (dialog codes as in ssend.h MessageSettings).
void Wsd_ShowSettings(int importance, int priority, int sensitivity, int acknowledgement, int conversion,
                      const char* date, const char* time);
void Wsd_HideSettings();

// The modal Reply Options dialog: 1 OK (both values written), 2 Cancel.
int Wdg_ShowReplyOpts(int* addressTo, int* includeText);

// For tests and tools: the shell (NULL before the first show), a widget of
// the window by its instance name, the Message Settings and Reply Options
// dialogs' shells (NULL when none is shown).
Widget Wsd_GetShell();
Widget Wsd_GetWidget(const char* name);
Widget Wsd_GetSettingsDialog();
Widget Wdg_GetReplyDialog();
