// What the Search / Replace dialog (dtxtsrch.h) decides, over plain text:
// where a Find Next starts and what it finds, whether a selection may be
// replaced, and what Replace All makes of the text and the insertion point.
// No widget here. Texts are bytes in the current character type; every
// position and length counts characters, as the text widget's positions do.
#pragma once

#include <string>
#include <string_view>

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

struct DtsFound {
    long position;  // of the match, -1 when none
    int ring;       // 1: ring the bell
};

// Finds the Find text in the text: the first match from the start position
// to the end, then from 0 up to the start position, each place once. No
// match gives -1 and rings the bell when bell is 1; an empty Find text
// gives -1 and always rings. With caseSensitive 0 letters that differ only
// in case match (in the single-byte C locale, the letters of ISO 8859-1).
DtsFound Dts_SearchText(std::string_view text, std::string_view find, const DtsFrom& from, int caseSensitive,
                        int bell);

// Replace: whether the selected text may be replaced, that is, whether it
// is not empty and agrees with as many first characters of the Find text.
bool Dts_SelectionMatches(std::string_view selection, std::string_view find, int caseSensitive);

struct DtsReplaceAll {
    long count;  // occurrences replaced
    // The characters of the text from the start of the first occurrence to
    // the end of the last, and what they become: putting replacement in
    // their place gives the whole new text.
    long first;
    long last;
    std::string replacement;
    long length;  // characters of the whole new text
    // The insertion point afterwards: beside the same characters as before;
    // one inside a replaced occurrence goes to the end of its replacement.
    long insertion;
    int ring;  // 1: nothing was found (or the Find text is empty)
};

// Replace All: every occurrence of the Find text from the start, without
// overlaps; text put in is not searched again. Linear in the text's length
// for a given Find text.
DtsReplaceAll Dts_ReplaceAll(std::string_view text, std::string_view find, std::string_view replace,
                             int caseSensitive, long insertion);
