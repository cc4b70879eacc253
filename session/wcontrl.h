// The control panel's window: the interface definition "wcontrl" (module
// wcontrl). One window from a successful login to the end of the session;
// it runs the In Tray poll on its timer.
#pragma once

#include <X11/Intrinsic.h>

#include "uwinlist.h"

// The WindowHandle of the control panel.
constexpr WindowHandle WCW_HANDLE = 1;

// The poll timer's interval: the seconds in milliseconds, for every int
// (0 for none or fewer; the widest interval the timer takes for more than
// it holds).
unsigned long Wcw_PollMilliseconds(int seconds);

// Builds and pops up the panel (the geometry when width and height are both
// non-zero), runs the first poll, arms the next one after pollSeconds and
// keeps the bell setting (0: no bell, otherwise the XBell volume). Returns
// the panel's WindowHandle.
WindowHandle Wcw_ShowContrlWindow(int x, int y, int width, int height, int pollSeconds,
                                  int beep);
// Gives back x + GlobalOffX, y + GlobalOffY, width and height, removes the
// poll timer and destroys the panel. Nothing when the panel does not exist.
void Wcw_CloseContrlWindow(int* x, int* y, int* width, int* height);
// The panel's place as Wcw_CloseContrlWindow gives it, the panel left as it
// is. Nothing when the panel does not exist.
void Wcw_GetContrlPlace(int* x, int* y, int* width, int* height);
// Sets the count label's text.
void Wcw_UpdateNewMsgs(const char* text);

// The panel's shell, NULL when it does not exist.
Widget Wcw_GetContrlWindow();
// The result of the previous poll.
int Wcw_OldNewMessages();

// The view's dispatcher: codes 30 to 33 ask for help, every other code goes
// to Scw_UserCommand under the busy cursor.
void lWcw_Cmd(Widget w, XtPointer clientData, XtPointer callData, int code);
// The poll timer's procedure (the first poll is called with a NULL id).
void lWcw_CallPoll(XtPointer clientData, XtIntervalId* id);

Widget create_wcontrl(Widget parent);
