// The item dialogs of the folder windows and of the message window's parts:
// "Create New ..." (an empty folder, text, distribution list or linked
// application document), "Copy From File ..." (a local file as a new item)
// and "Copy To File ..." (an item into a local file). Logic only; the
// dialogs themselves are in wcreate.h.
#pragma once

#include "uwinlist.h"

#include <cstddef>

// The container the create or import dialog works on, set when the dialog
// opens; NULL before the first.
extern WindowRecord* gptCurrentWin;

// Titles are cut to this many characters.
constexpr int SCR_TITLEMAX = 256;
// The dialogs show at most this many type names.
constexpr int SCR_MAXNAMES = 200;

// Opens the create dialog on the container and runs it until Done. 0, or 1
// when the list of type names could not be built (low-level slot set).
int Scr_CreateNewDialog(WindowRecord* container);
// Opens the copy-from-file dialog on the container and runs it until Done.
// 0 or 1 as above.
int Scr_ImportDialog(WindowRecord* container);
// Copies the container's entry at the 1-based position into a local file
// the user chooses. 0 when done or cancelled, 1 with the reason in the
// low-level slot.
int Scr_ExportDialog(WindowRecord* container, int position);

// The create dialog's Create: makes one item of the 1-based choice of the
// type list (0: none selected) titled title in gptCurrentWin. Shows its own
// errors.
void Scr_UserCreate(int choice, const char* title);
// The import dialog's Copy File: makes one item of the 1-based choice of the
// type list from the file at path; an empty title takes the file's name.
// Shows its own errors.
void Scr_UserImport(int choice, const char* title, const char* path);

// Builds the type names of the create (create 1) or import (0) dialog and
// runs that dialog on the container. 0, or 1 when the names could not be
// built.
int lScr_UpDialog(WindowRecord* container, int create);
// Appends the name of the type to the block of NUL-terminated names
// (*names, *size bytes, *count names; grown by realloc). 0, or 1 with 3301
// in the low-level slot (the block then stays as it was).
int lScr_AddType(char** names, int* count, std::size_t* size, int type);
