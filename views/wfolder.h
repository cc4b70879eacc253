// The Filing Cabinet and folder windows: the interface definition "wfolder",
// up to ten live instances, any of which may serve the Filing Cabinet or a
// folder. It owns the widgets, turns menu entries, double clicks and the
// window manager's Close into commands for sfolder and never calls the
// server.
#pragma once

#include "ulayout.h"
#include "uwinlist.h"

#include <X11/Intrinsic.h>

constexpr int WFO_MAXWINDOWS = 10;
// The WindowHandle of instance k (0 to 9) is WFO_HANDLEBASE + k.
constexpr WindowHandle WFO_HANDLEBASE = 201;

// Shows a free instance (building one when none is free and fewer than ten
// exist) with the heading of the layout in force and the title; the
// geometry is applied when width and height are both non-zero. Its handle,
// or 0 when no instance is free.
WindowHandle Wfo_ShowFolderWindow(int x, int y, int width, int height, const char* title);
// Hides the window and gives back its place (x and y with the window
// manager's offsets). 0.
int Wfo_CloseFolderWindow(WindowHandle handle, int* x, int* y, int* width, int* height);
// count NUL-terminated lines back to back (at most 100), added before the
// 1-based position (0: after the last line); the selection is cleared first.
int Wfo_AddChildrenToFolder(WindowHandle handle, int position, int count, const char* lines);
int Wfo_UpdateChildInFolder(WindowHandle handle, int position, const char* line);
int Wfo_DeleteChildFromFolder(WindowHandle handle, int position);
int Wfo_ClearFolderChildren(WindowHandle handle);
int Wfo_ShowFolderChildren(WindowHandle handle);
int Wfo_RaiseFolder(WindowHandle handle);
// item 1 Sort By Date, 2 Sort By Creator, 3 Sort By Title, 4 Sort By tYpe,
// 5 Unsorted; the toggles are set without calling back.
void Wfo_SetSortMenu(int item, int reverse, WindowHandle handle);

Widget create_wfolder(Widget parent);
// For tests and tools: the shell and the list of a window, NULL when the
// handle has no instance.
Widget Wfo_GetShell(WindowHandle handle);
Widget Wfo_GetList(WindowHandle handle);
