// The help window: the interface definition "whelp" (module whelp). One
// window, built at the first request and kept for the rest of the run: the
// index of topic titles above, the text of the topic shown below.
#pragma once

#include <X11/Intrinsic.h>

// The help window is never shown smaller than this.
constexpr int WHP_MINWIDTH = 450;
constexpr int WHP_MINHEIGHT = 450;

// Asks for a topic by number (HelpContext) under the busy cursor and returns
// at once. Used by the Help menus of the main windows and by modeless
// dialogs.
void Whp_HelpRequest(int helpContext);
// The same; then, when the topic was shown, keeps input on the help window
// (an exclusive grab) and runs a local event loop until the window is
// closed. Used by modal dialogs.
void Whp_HelpRequestModal(int helpContext);

// Builds the window on first use, applies the geometry when width and
// height are both non-zero (a smaller size than WHP_MINWIDTH by
// WHP_MINHEIGHT is raised to it), shows or hides the index pane and pops the
// window up.
void Whp_ShowHelpWindow(int x, int y, int width, int height, int hideIndex);
// Gives back x + GlobalOffX, y + GlobalOffY, width and height; ends a
// waiting modal request, otherwise pops the window down. Nothing when the
// window has never been built.
void Whp_CloseHelpWindow(int* x, int* y, int* width, int* height);
// The text into the text pane, the title into the label above it.
void Whp_UpdateHelpText(const char* text, const char* title);
// Appends count titles, given one after another each ended by a NUL, to the
// index list (at most 100 per call).
void Whp_AddTopicsToHelp(int count, const char* titles);

// The window's shell, NULL before the first request.
Widget Whp_GetHelpWindow();
// 1 while a modal help request waits for the window to close.
int Whp_ModalRequestWaiting();

// Builds the one instance on the parent.
Widget create_whelp(Widget parent);
