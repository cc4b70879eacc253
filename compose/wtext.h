// The text window: the interface definition "wtext", up to ten windows,
// each editing one text in a scrolled text widget. Closed windows are hidden
// and reused. The window carries out cut, copy, paste and delete itself and
// hands every other command to the text logic (stext.h); it never calls the
// server.
#pragma once

#include "uwinlist.h"

#include <X11/Intrinsic.h>

constexpr int WTX_MAXWINDOWS = 10;
// The WindowHandle of text window k (0 to 9) is WTX_HANDLEBASE + k.
constexpr WindowHandle WTX_HANDLEBASE = 301;

// Edit commands carried out by the window, and its help entries.
constexpr int WTX_CMD_CUT = 420;
constexpr int WTX_CMD_COPY = 421;
constexpr int WTX_CMD_PASTE = 422;
constexpr int WTX_CMD_SEARCH = 423;
constexpr int WTX_CMD_DELETE = 424;
constexpr int WTX_CMD_ABOUT = 430;
constexpr int WTX_CMD_USINGHELP = 431;
constexpr int WTX_CMD_HELPONTEXT = 432;
constexpr int WTX_CMD_INDEX = 433;

// Texts longer than this are shown without word wrap.
constexpr long WTX_WRAPLIMIT = 4000;

// For the text logic.
// Shows a window columns wide (height 0: the kept place is not applied); its
// handle, or 0 when no window can be had.
WindowHandle Wtx_ShowTextWindow(int x, int y, int columns, int height, const char* title, int readOnly);
int Wtx_CloseTextWindow(WindowHandle handle, int* x, int* y, int* columns, int* height);
// The whole text, owned by the window until the next call or the close;
// columns the column count when word wrap is on, else 0. NULL when there is
// no such window.
const char* Wtx_GetText(WindowHandle handle, int* columns);
// mode 1 replaces the whole text and clears the modified mark; any other
// inserts at the insertion point. Word wrap follows the text's length.
void Wtx_PutText(WindowHandle handle, const char* text, int mode);
int Wtx_HasTextChanged(WindowHandle handle);
void Wtx_ClearModifyFlag(WindowHandle handle);
void Wtx_RaiseWindow(WindowHandle handle);

Widget create_wtext(Widget parent);
// For tests and tools: the shell and the text widget of a window, NULL when
// none; the Word Wrap toggle; whether word wrap is on; built windows.
Widget Wtx_GetShell(WindowHandle handle);
Widget Wtx_GetTextWidget(WindowHandle handle);
Widget Wtx_GetWrapToggle(WindowHandle handle);
int Wtx_GetWordWrap(WindowHandle handle);
int Wtx_BuiltCount();
