// The mail-name codec: converts between the one-line display form of a mail
// name, as the user types and reads it, and its ORName, the server's form
// (up to 23 fields separated by the byte 0x1D).
//
// Display form: the personal name (given name, initials, surname,
// qualifier), "/" and the organisational units separated by commas, then
// the further fields separated by "/"; a foreign address in parentheses.
// Inside a field, the characters that the display form uses as punctuation
// are written as substitutes: blank "_", "(" "{", ")" "}", "," ";", "." "!",
// "/" "|" (in the first organisational unit only the last four: its blanks
// and full stops come back from parsing as they stand, and are written so).
// In an ORName the wildcard character travels as 0x1F and a line break
// inside a foreign address as 0x0A.
//
// Both functions are pure text functions; they read only
// tGlobalConfig.WildCardCharacter and tGlobalConfig.NewLineCharacter, and do
// not trace.
#pragma once

// Upa_ParseName reads at most UPA_MAXTEXT characters of the typed text (the
// rest is ignored) and writes an ORName of at most UPA_MAXNAME characters:
// at most 49 more than the text it read (empty fields before a filled one
// keep their separators, the foreign-address types add to it). Its out
// buffer holds UPA_NAMESIZE bytes.
constexpr int UPA_MAXTEXT = 1023;
constexpr int UPA_MAXGROWTH = 49;
constexpr int UPA_MAXNAME = UPA_MAXTEXT + UPA_MAXGROWTH;
constexpr int UPA_NAMESIZE = UPA_MAXNAME + 1;

// Upa_FormatName reads at most UPA_MAXFORMATIN characters of the ORName (the
// rest is ignored) and writes a display form of at most UPA_MAXDISPLAY
// characters: at most three more than the ORName it read. Its out buffer
// holds UPA_DISPLAYSIZE bytes.
constexpr int UPA_MAXFORMATIN = 1023;
constexpr int UPA_MAXDISPLAY = UPA_MAXFORMATIN + 3;
constexpr int UPA_DISPLAYSIZE = UPA_MAXDISPLAY + 1;

// ORName layout.
constexpr int UPA_FIELDS = 23;
constexpr char UPA_SEPARATOR = '\x1d';
constexpr char UPA_WILDCARD = '\x1f';
constexpr char UPA_NEWLINE = '\x0a';
// A foreign address travels in the domain-defined attributes: up to
// UPA_FAPIECES pieces of UPA_FAPIECE characters typed "FGNADR1" to
// "FGNADR4"; a longer address is cut.
constexpr int UPA_FAPIECE = 128;
constexpr int UPA_FAPIECES = 4;

// Turns the typed name into an ORName in orName (UPA_NAMESIZE bytes);
// returns its length. A NULL name reads as "".
int Upa_ParseName(const char* name, char* orName);

// The position of the first byte of a typed name that no ORName can carry
// as typed, -1 when there is none (only the UPA_MAXTEXT characters that
// Upa_ParseName reads are looked at):
// - a byte from 0x80 up anywhere (ORNames are 7-bit; parsing turns such a
//   byte into a blank that splits the personal name);
// - a control byte outside the foreign address (it becomes a blank too);
// - in the foreign address, a byte that would split or end a field of the
//   ORName or of a server command (0x1D, 0x02, 0x03, 0x1C) or stand for the
//   wildcard (0x1F), unless it is the newline character;
// - in the foreign address, a blank at the start of a piece, or at the end
//   of a piece that another one follows (the first of such blanks): it
//   would stand next to a separator, where no ORName holds one;
// - the first character of a foreign address past its UPA_FAPIECES pieces
//   (parsing would cut the rest off); *tooLong, when given, is then set to
//   true (false for every other finding).
// Every other character of the foreign address reaches the ORName as typed
// (the newline character as the line break, the wildcard character as
// 0x1F). A typed name is checked with it before it is parsed for the
// server.
int Upa_FindUncarried(const char* name, bool* tooLong = nullptr);

// Writes the display form of orName into display (UPA_DISPLAYSIZE bytes). A
// NULL ORName reads as "".
void Upa_FormatName(const char* orName, char* display);
