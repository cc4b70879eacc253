// The full address logic: a mail name edited field by field in the full,
// X.400 and foreign address dialogs. It holds the 23 components of the name
// being edited (one per ORName field) and the rules of every field; the
// dialogs reach it through vextaddr.h, which also keeps each field's error
// text. Nothing here touches a widget.
//
// Field numbers: 0 to 22 are the ORName fields in their order (0 surname,
// 1 given name, 2 initials, 3 generation qualifier, 4-7 organisational units,
// 8 organisation, 9 country, 10 administration domain, 11 private domain,
// 12 X.121 address, 13 user agent unique address, 14 terminal identifier,
// 15-22 the four domain-defined attribute type and value pairs); 23 is the
// whole foreign address, kept as the four attribute values joined.
#pragma once

#include <cstddef>

constexpr int SEX_COMPONENTS = 23;
constexpr int SEX_FIELDS = 24;
constexpr int SEX_FOREIGN = 23;
// The caller's buffer: a display form of at most SEX_MAXNAME characters.
constexpr int SEX_NAMEBUFFER = 937;
constexpr int SEX_MAXNAME = 936;
// The foreign address: four values of 128 characters.
constexpr int SEX_PIECE = 128;
constexpr int SEX_PIECES = 4;
constexpr int SEX_MAXFOREIGN = SEX_PIECE * SEX_PIECES;
constexpr int SEX_ERRORSIZE = 240;

// Dialog kinds.
constexpr int SEX_FULL = 1;
constexpr int SEX_X400 = 2;
constexpr int SEX_FOREIGNDLG = 3;

// Field rules: the maximum length in decimal digits and one class letter
// (P printable, N numeric, X any 7-bit non-control, F any 7-bit but NUL,
// S the country, which has no length).
struct AvaField {
    int field;
    char spec[8];
};
extern const AvaField AvaFields[SEX_FIELDS];

// The components of the name being edited: an allocated text each, NULL
// when empty. They exist from Sex_OpenAddresWin until it returns.
extern char* szNameComponents[SEX_COMPONENTS];

// Edits the display-form name in text (SEX_NAMEBUFFER bytes) in the dialog
// of that kind (callers pass SEX_FULL); OK writes the edited name back in
// display form. 0 after OK or Cancel; 1 after an allocation failure, which
// has been shown (3807).
int Sex_OpenAddresWin(char* text, int kind);
// The X.400 (SEX_X400) or foreign (SEX_FOREIGNDLG) dialog over the full one.
// 1 OK, 0 Cancel (every component put back as it was), -1 refused (the
// question 2801 or 2803 was shown) or an allocation failure (shown).
int Sex_OpenSubWindow(int kind);
// The new text of a field (0 to 23), as a dialog gives it.
void Sex_UserFieldChange(int field, const char* text);

// ---- Internals, open to the tests ----

// The error text of a field's text (a static buffer of SEX_ERRORSIZE bytes),
// NULL when it is valid.
const char* lSex_GetError(const char* text, int field);
// The catalogue number of the field's error, 0 when valid.
int lSex_CheckField(const char* text, int field);
// 3805 when longer than the field's maximum, else 0.
int lSex_CheckFieldLen(const char* text, int field);
// 1 when every character is one of allowed.
int lSex_TestFieldContent(const char* text, const char* allowed);
// 1 when the country is one blank, two printable or three numeric characters.
int lSex_TestCountryField(const char* text);
// Replaces the component by a copy of text (NULL or "" empties it); the
// bytes that frame a server command or split a name (02, 03, 1C, 1D) are
// left out. 0, or 1 when the copy could not be allocated.
int lSex_PutStringInPart(int field, const char* text);
// Shows the field with its error state (filling a missing attribute type
// first). 0, or 1 after an allocation failure, which has been shown.
int lSex_SetField(int field);
// Splits an ORName at its separators: the start and length of each of at
// most 23 components; returns their number.
int lSex_ParseORN(const char* orName, int* starts, int* lengths);
// Composes the components into orName (SEX_NAMEBUFFER bytes): each followed
// by a separator, cut at SEX_MAXNAME characters, without separators at the
// end. Returns the length.
int lSex_ComposeName(char* orName);
// The display form of the composed name into display (SEX_NAMEBUFFER bytes),
// cutting the name further when its display form would not fit: back to a
// field boundary where one is left, never inside a multi-byte sequence or
// an escape sequence.
void lSex_FitDisplay(char* orName, char* display);
// The largest cut at or before cut that splits no UTF-8 sequence and no
// escape sequence of text (length len).
int lSex_SafeCut(const char* text, int len, int cut);
// Checks that the name the components make reaches the server as they hold
// it: no character that an ORName cannot carry, a composed name and display
// form of at most SEX_MAXNAME characters, and a display form that parses
// back into the same fields (a foreign address: the same address). 0 when
// it does; otherwise the reason, naming the field (and the character), has
// been shown and the result is 1.
int lSex_CheckName();
// Describes the character at text[at] for a message: the character in
// quotes (a control character left out) and its byte codes, e.g.
// "\"_\" (0x5F)". A character is what the character type counts as one
// (M_mboffset): a byte in the program's single-byte ISO 8859-1, a whole
// sequence under a multibyte character type.
void lSex_DescribeChar(const char* text, int at, char* out, std::size_t size);
// Frees every component.
void lSex_FreeComponents();
