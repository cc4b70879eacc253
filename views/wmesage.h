// The message window: the interface definition "wmesage", up to ten
// windows, each showing one message as a single read-only text in which the
// body and the parts follow each other. It keeps the items of its text,
// lets the user select parts, runs the timer that drives reading and never
// calls the server.
#pragma once

#include "uwinlist.h"

#include <X11/Intrinsic.h>

constexpr int WMS_MAXWINDOWS = 10;
// The WindowHandle of message window k (0 to 9) is WMS_HANDLEBASE + k.
constexpr WindowHandle WMS_HANDLEBASE = 101;

// Shows a window and runs the first read step; its handle, or 0.
WindowHandle Wms_ShowMesageWindow(int x, int y, int width, int height, const char* title);
int Wms_CloseMesageWindow(WindowHandle handle, int* x, int* y, int* width, int* height);
// Appends text to an item: 0, or -1 when the item table cannot grow.
int Wms_AddContentsToMesage(WindowHandle handle, const char* text, int item);
// 0: reads the item after the last one shown; 1 to count-1: reads that item
// again in place. The item is read at once, without the timer.
int Wms_UpdateChildInMessage(WindowHandle handle, int item);
int Wms_DeleteChildInMessage(WindowHandle handle, int item);
int Wms_RaiseMessage(WindowHandle handle);
// The number of characters of the item (heading included), 0 when none.
long Wms_GetItemLength(WindowHandle handle, int item);
// The selected parts, ascending, in an allocated array the caller frees.
void Wms_GetCurrentSelections(WindowHandle handle, int** selections, int* count);

// The X actions of the message text.
void Wms_MsgMouseClick(Widget w, XEvent* event, String* params, Cardinal* count);
void Wms_ShiftMsgMouseClick(Widget w, XEvent* event, String* params, Cardinal* count);
void Wms_CntrlMsgMouseClick(Widget w, XEvent* event, String* params, Cardinal* count);
void Wms_MsgDeslectAll(Widget w, XEvent* event, String* params, Cardinal* count);
void Wms_MsgMouseDoubleClick(Widget w, XEvent* event, String* params, Cardinal* count);
void Wms_MsgSelectNext(Widget w, XEvent* event, String* params, Cardinal* count);
void Wms_MsgSelectPrev(Widget w, XEvent* event, String* params, Cardinal* count);
void Wms_MsgOpen(Widget w, XEvent* event, String* params, Cardinal* count);

Widget create_wmesage(Widget parent);
// For tests and tools: the shell and the text of the window, NULL when none.
Widget Wms_GetShell(WindowHandle handle);
Widget Wms_GetText(WindowHandle handle);
// The item count of the window and the selected flag of an item.
int Wms_GetItemCount(WindowHandle handle);
int Wms_IsSelected(WindowHandle handle, int item);
