// The bridge between the full address logic (sextaddr.h) and its three
// dialogs (dextadr.h): it keeps the error text of every field, turns the
// dialogs' own field numbers into field numbers and shows a field in the
// dialog that holds it. It touches no widget itself.
//
// Dialog fields: the full address dialog 1-8 (fields 0-7), the X.400
// dialog 1-15 (fields 8-22), the foreign dialog 1 (field 23).
#pragma once

#include "sextaddr.h"

// The current error text of each field (an allocated copy), NULL when valid.
extern char* gszErrorStrings[SEX_FIELDS];

// Builds the three dialogs afresh and forgets every error text; 0.
int Wex_InitAddressWindows();
// Runs the dialog of that kind modally: 1 OK, 0 Cancel. After the full
// address dialog every error text is freed.
int Wex_ShowAddressWin(int kind);
// Keeps a copy of the error text (or none) and shows the text in the
// field's dialog, marked when in error. -2 for a field outside 0-23, -1 when
// the copy could not be allocated, else the dialog's result.
int Wex_SetField(int field, const char* text, const char* error);
// A dialog field's new text, passed on to Sex_UserFieldChange.
void Wex_UserFieldChange(int dialogField, int kind, const char* text);
// The stored error text of a dialog field, NULL when valid.
const char* Wex_GetErrorText(int dialogField, int kind);
// The field of a dialog field, 255 for none.
int lWex_ConvertFieldNo(int dialogField, int kind);
void lWex_FreeErrorTexts();
