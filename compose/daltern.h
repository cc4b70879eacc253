// The Alternative Names dialog ("daltern"): the names the server proposed
// for one entered or marked name, from which the user picks. Its OK sends
// the chosen lines to the list logic (command 530, then 531), its Cancel
// only 531.
#pragma once

#include "uwinlist.h"

#include <X11/Intrinsic.h>

// Builds and shows the dialog for the calling list with an empty, unmapped
// list. 0.
int Wat_ShowAlternativesWindow(WindowHandle caller);
// Appends count NUL-separated display names to the dialog's list. 0.
int Wat_AddNames(int count, const char* names);
// Adds a line of text under the dialog's heading (a word on the names the
// list leaves out). 0.
int Wat_SetNote(const char* note);
// Maps the filled list. 0.
int Wat_ShowNames();
// Takes the dialog down without an answer (a step of its filling failed)
// and gives the busy cursor back.
void Wat_CloseAlternativesWindow();

// For tests: the dialog and its list while it is up, else NULL.
Widget Wat_GetDialog();
Widget Wat_GetList();
