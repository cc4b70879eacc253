// What the Search / Replace dialog (dtxtsrch.h) decides, over plain text:
// where a Find Next starts and what it finds, whether a selection may be
// replaced, and where Replace All puts its replacements and the insertion
// point. No widget here; positions count bytes of the text.
#pragma once

#include <string_view>
#include <vector>

// Where a search starts.
struct DtsFrom {
    int fromStart;        // 1: at 0 (Replace All)
    int hasSelection;     // the text widget has a selection
    long selectionStart;  // its first position
    long insertion;       // the insertion point
};

// The start position of a search: 0 from the start; else one after the
// selection's start, or 0 when the Find text no longer fits there; else the
// insertion point.
long Dts_StartPosition(long textLength, long findLength, const DtsFrom& from);

// Whether the n bytes at a and b are the same text: exactly, or, with
// caseSensitive 0, also when they differ only in case (each byte taken as
// unsigned, folded by the locale).
bool Dts_SameText(const char* a, const char* b, long n, int caseSensitive);

struct DtsFound {
    long position;  // of the match, -1 when none
    int ring;       // 1: ring the bell
};

// Finds the Find text in the text: the first match from the start position
// to the end, then from 0 up to the start position, each place once. No
// match gives -1 and rings the bell when bell is 1; an empty Find text
// gives -1 and always rings.
DtsFound Dts_SearchText(std::string_view text, std::string_view find, const DtsFrom& from, int caseSensitive,
                        int bell);

// Replace: whether the selected text may be replaced, that is, whether it
// is not empty and agrees with as many first bytes of the Find text.
bool Dts_SelectionMatches(std::string_view selection, std::string_view find, int caseSensitive);

struct DtsReplaceAll {
    // Where each replacement of the Find text's length goes, in order, in
    // the text as it stands when that replacement is made.
    std::vector<long> at;
    // The insertion point afterwards: beside the same characters as before;
    // one inside a replaced occurrence goes to the end of its replacement.
    long insertion;
    int ring;  // 1: nothing was found (or the Find text is empty)
};

// Replace All: every occurrence of the Find text from the start, without
// overlaps; text put in is not searched again.
DtsReplaceAll Dts_PlanReplaceAll(std::string_view text, std::string_view find, long replaceLength,
                                 int caseSensitive, long insertion);
