// The Out Tray window: the interface definition "woutray". It owns the
// widgets, turns menu entries, double clicks and the window manager's Close
// into commands for soutray and never calls the server.
#pragma once

#include "ulayout.h"
#include "uwinlist.h"

#include <X11/Intrinsic.h>

// The Out Tray window's WindowHandle (there is one Out Tray window).
constexpr WindowHandle WOT_HANDLE = 3;

// View results: 0 done; -1 out of memory; -2 another window failure.
WindowHandle Wot_ShowOutrayWindow(int x, int y, int width, int height);
int Wot_CloseOutrayWindow(int* x, int* y, int* width, int* height);
// count NUL-terminated lines back to back (at most 100), added before the
// 1-based position (0: after the last line).
int Wot_AddChildrenToOutray(int position, int count, const char* lines);
int Wot_UpdateChildInOutray(int position, const char* line);
int Wot_DeleteChildFromOutray(int position);
int Wot_ClearOutrayChildren();
int Wot_ShowOutrayChildren();
int Wot_RaiseOutray();
// item 1 Sort By Date, 2 Sort By Title, 3 sort By Status.
void Wot_SetSortMenu(int item, int reverse);

Widget create_woutray(Widget parent);
// The shell of the Out Tray window, NULL before the first Show.
Widget Wot_GetOutrayShell();
