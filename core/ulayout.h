// List-line layout: the text line of one container entry in the In Tray, the
// Out Tray, the Filing Cabinet and folder windows and the send window's parts
// pane, in four configurable columns (title, creator, type text, date), and
// the column stops on which the views lay those lines out with
// Vgl_FormatString (vglobals.h).
//
// A column layout is four ints, the character positions at which title,
// creator, type text and date start: -1 hides a column, otherwise 0 to 180.
// Results live in static buffers that the next call overwrites: copy them.
#pragma once

#include "uwinlist.h"

// Where the fields of a laid-out line start. Elements 0 to 4 are filled by
// Ula_SortLayoutColumns: the visible positions ascending, then -1. Element k
// is where field k+1 starts; element 0 may be 0, and from element 1 on the
// first value below 1 ends the row, taken as 200.
typedef int ColumnStops[6];

// The joined line's buffer: at most ULA_LINEMAX - 1 characters.
constexpr int ULA_LINEMAX = 400;
// The type text's buffer (flag words, pending state, type name).
constexpr int ULA_TYPEMAX = 100;

// Line kinds of Ula_FormatChildString.
constexpr int ULA_KIND_INTRAY = 1;   // an In Tray entry: flag words, attach date
constexpr int ULA_KIND_HELD = 2;     // a held message of the Out Tray
constexpr int ULA_KIND_FOLDER = 3;   // folder, Filing Cabinet: type name, creation date
constexpr int ULA_KIND_PARTS = 4;    // the send window's parts: as ULA_KIND_FOLDER
constexpr int ULA_KIND_PENDING = 5;  // an entry of the Pending list

// The entry's line: title, creator's display form, type text and date,
// ordered and joined by Ula_FormatStrings. Kinds other than 1, 2 and 5 are
// read as 3.
const char* Ula_FormatChildString(const ItemAttributes* attr, const int* layout, int kind);

// The four texts ordered by their column positions (equal positions keep the
// order title, creator, type, date), hidden ones left out, joined by single
// tabs; "" when all are hidden. NULL texts read as "". When the whole would
// not fit the buffer, each text is first cut to the characters its column can
// show plus one, which leaves the laid-out line unchanged.
const char* Ula_FormatStrings(const char* title, const char* creator, const char* type,
                              const char* date, const int* layout);

// Fills elements 0 to 4 of stops from the layout; element 5 is not touched.
void Ula_SortLayoutColumns(const int* layout, ColumnStops stops);

// The type text of the entry (static, ULA_TYPEMAX bytes): the In Tray's flag
// words, "HELD", the pending state, or the type's name.
const char* lUla_TypeString(const ItemAttributes* attr, int kind);
// The date text of the entry in the catalogue's full date format (the system
// services' static buffer): attach date for kinds 1, 2 and 5, else creation.
const char* lUla_DateString(const ItemAttributes* attr, int kind);
