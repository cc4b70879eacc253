// The In Tray window: the interface definition "wintray". It owns the
// widgets, turns menu entries, double clicks and the window manager's Close
// into commands for sintray and never calls the server.
#pragma once

#include "ulayout.h"
#include "uwinlist.h"

#include <X11/Intrinsic.h>

// The In Tray window's WindowHandle (there is one In Tray window).
constexpr WindowHandle WIN_HANDLE = 2;

// View results: 0 done; -1 out of memory; -2 another window failure.
WindowHandle Win_ShowIntrayWindow(int x, int y, int width, int height);
int Win_CloseIntrayWindow(int* x, int* y, int* width, int* height);
// count NUL-terminated lines back to back, added before the 1-based position
// (0: after the last line).
int Win_AddChildrenToIntray(int position, int count, const char* lines);
int Win_UpdateChildInIntray(int position, const char* line);
int Win_DeleteChildFromIntray(int position);
int Win_ClearIntrayChildren();
int Win_ShowIntrayChildren();
int Win_RaiseIntray();
// item 1 Sort By Date, 2 sort By Sender, 3 Sort By Title, 4 Sort By tYpe.
void Win_SetSortMenu(int item, int reverse);

Widget create_wintray(Widget parent);
// The shell of the In Tray window, NULL before the first Show.
Widget Win_GetIntrayShell();
