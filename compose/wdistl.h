// The distribution-list window: the interface definition "wdistl", up to ten
// windows, each showing one open list with a category button, a name entry
// field and the list of names. The window carries out cut, copy, paste and
// delete in its entry field itself and hands every other action to the list
// logic (sdistl.h) as a command; it never calls the server. The Individual
// Acknowledgment Level dialog ("dindacks") is here too.
#pragma once

#include "uwinlist.h"

#include <X11/Intrinsic.h>

constexpr int WDL_MAXWINDOWS = 10;
// The WindowHandle of list window k (0 to 9) is WDL_HANDLEBASE + k.
constexpr WindowHandle WDL_HANDLEBASE = 401;

// The list pane operations of a window, for the list logic.
// Shows a window (width and height 0: the kept place is not applied); its
// handle, or 0 when none can be had.
WindowHandle Wdl_ShowDLWindow(int x, int y, int width, int height, const char* title);
int Wdl_CloseDLWindow(WindowHandle handle, int* x, int* y, int* width, int* height);
// Adds count NUL-separated lines at the 1-based position (0 the end), or
// replaces the lines from there; scrollAndCount scrolls the position into
// view and updates the name count. 0 done.
int Wdl_AddEntrys(WindowHandle handle, const char* lines, int count, int position, int replace, int scrollAndCount);
int Wdl_DeleteEntry(WindowHandle handle, int position);
int Wdl_ClearDLNames(WindowHandle handle);
int Wdl_ShowDLNames(WindowHandle handle);
int Wdl_SetEditString(WindowHandle handle, const char* text);
int Wdl_SetCategoryString(WindowHandle handle, const char* text);
void Wdl_SetCheckMenu(int state, WindowHandle handle);
int Wdl_CheckNameDirty(WindowHandle handle);
int Wdl_RaiseWindow(WindowHandle handle);
// The modal Individual Acknowledgment Level dialog, preset from *code
// (SDL_IND_...) and *nonDelivery and writing both back on OK. 1 OK, 2 Cancel.
int Wdl_ShowIndividualAcks(int* code, int* nonDelivery);

Widget create_wdistl(Widget parent);
// For tests and tools: the widgets of a window (NULL when none) and the
// number of built windows.
Widget Wdl_GetShell(WindowHandle handle);
Widget Wdl_GetEditText(WindowHandle handle);
Widget Wdl_GetNameList(WindowHandle handle);
Widget Wdl_GetCategoryButton(WindowHandle handle);
Widget Wdl_GetCountLabel(WindowHandle handle);
Widget Wdl_GetAutoCheckToggle(WindowHandle handle);
int Wdl_BuiltCount();
// The Individual Acknowledgment Level dialog while it is up, else NULL.
Widget Wdl_GetIndividualAcksDialog();
