// The message catalogue: every text the program composes at run time, by set
// and number, with a built-in English default. Set 1 holds interface texts,
// set 10 error texts.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

constexpr int CAT_SET_UI = 1;
constexpr int CAT_SET_ERRORS = 10;
constexpr const char* CAT_FILENAME = "XAmberlinGui.cat";

// How a catalogue text is used, which decides when a catalogue may replace
// the default: a printf (or scanf) format must consume the same arguments; a
// strftime format or a plain word takes none, so any text is accepted.
constexpr int CAT_FORMAT = 0;
constexpr int CAT_TIMEFORMAT = 1;

struct CatalogueEntry {
    int set;
    int number;
    const char* text;  // the built-in default
    int kind = CAT_FORMAT;
};

// Every text of the program, in set and number order.
extern const CatalogueEntry gCatalogueTable[];
extern const std::size_t gCatalogueCount;

// Opens the catalogue at path (catopen); without it the defaults are used.
// Returns 0 when opened.
int Cat_Open(const char* path);
void Cat_Close();

// The text for set and number: the catalogue's when it is open, has the text
// and uses the same printf conversions in the same order as the default;
// otherwise the default. An unknown number gives "".
const char* Cat_Text(int set, int number);

// Formats the text with the arguments into out (always NUL-terminated; cut
// at size - 1 characters).
void Cat_Format(char* out, std::size_t size, int set, int number, ...);
void Cat_VFormat(char* out, std::size_t size, int set, int number, va_list args);

// The built-in default of set and number, or NULL when there is none.
const CatalogueEntry* Cat_Find(int set, int number);

// True when the two printf formats consume the same arguments: the same
// conversions for every argument position, whether the positions are given
// (%2$d) or implied. A format that mixes both forms, leaves a position out or
// has a broken conversion matches nothing.
bool Cat_SameConversions(const char* a, const char* b);

// Writes the gencat source of entries (sorted by set and number): "$quote",
// "$set N" lines and one quoted, escaped "number text" line per entry.
// Returns 0, or 1 when a write failed. The build makes XAmberlinGui.cat from
// gCatalogueTable this way (core/tools/mkgencat.cpp).
int Cat_WriteGencatSource(std::FILE* out, const CatalogueEntry* entries, std::size_t count);
