// What the Search / Replace dialog decides, over plain text (dtxtsrch_text.h).
#include "dtxtsrch_text.h"

#include "isystem.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// A text as a sequence of characters. In a single-byte character type each
// byte is one; otherwise the text is decoded once (a byte that starts no
// character stands for itself, apart from every real character).
class Chars {
public:
    explicit Chars(std::string_view text) : bytes_(text), single_(MB_CUR_MAX == 1)
    {
        if (single_) {
            const char* name = std::setlocale(LC_CTYPE, nullptr);
            // The C locale knows no letters above 127: the text there is
            // ISO 8859-1, the set the server is told.
            latin1_ = name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
            return;
        }
        std::mbstate_t state{};
        for (std::size_t at = 0; at < text.size();) {
            wchar_t wide = 0;
            std::size_t length = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
            char32_t unit = static_cast<char32_t>(wide);
            if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
                state = std::mbstate_t{};
                length = 1;
                unit = INVALID + static_cast<unsigned char>(text[at]);
            } else if (length == 0) {
                length = 1;  // a NUL inside the text
            }
            starts_.push_back(static_cast<long>(at));
            units_.push_back(unit);
            at += length;
        }
        starts_.push_back(static_cast<long>(text.size()));
    }

    long size() const { return single_ ? static_cast<long>(bytes_.size()) : static_cast<long>(units_.size()); }

    // The character at i, folded to one case when fold is set.
    char32_t at(long i, bool fold) const
    {
        if (single_) {
            const auto c = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
            return fold ? foldByte(c) : c;
        }
        const char32_t unit = units_[static_cast<std::size_t>(i)];
        if (!fold || unit >= INVALID) return unit;
        return static_cast<char32_t>(std::towlower(static_cast<wint_t>(unit)));
    }

    // The byte at which character i starts (the text's length at its end).
    long byte(long i) const { return single_ ? i : starts_[static_cast<std::size_t>(i)]; }

    std::string_view bytes() const { return bytes_; }

private:
    static constexpr char32_t INVALID = 0x110000;

    char32_t foldByte(unsigned char c) const
    {
        if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        if (latin1_) return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 0x20 : c;
        return static_cast<unsigned char>(std::tolower(c));
    }

    std::string_view bytes_;
    bool single_;
    bool latin1_ = false;
    std::vector<char32_t> units_;
    std::vector<long> starts_;
};

// Whether find's first n characters stand at position p of text.
bool lDts_MatchAt(const Chars& text, long p, const Chars& find, long n, int caseSensitive)
{
    for (long i = 0; i < n; ++i) {
        if (text.at(p + i, false) == find.at(i, false)) continue;
        if (caseSensitive != 0 || text.at(p + i, true) != find.at(i, true)) return false;
    }
    return true;
}

// The first match at a position from first to last (both included), -1
// when none.
long lDts_FirstMatch(const Chars& text, const Chars& find, long first, long last, int caseSensitive)
{
    for (long p = first; p <= last; ++p) {
        if (lDts_MatchAt(text, p, find, find.size(), caseSensitive)) return p;
    }
    return -1;
}

}  // namespace

long Dts_StartPosition(long textLength, long findLength, const DtsFrom& from)
{
    if (from.fromStart != 0) return 0;
    if (from.hasSelection != 0) {
        const long start = from.selectionStart + 1;
        return start + findLength > textLength ? 0 : start;
    }
    return from.insertion;
}

DtsFound Dts_SearchText(std::string_view text, std::string_view find, const DtsFrom& from, int caseSensitive,
                        int bell)
{
    const Chars findChars(find);
    const long findLength = findChars.size();
    if (findLength == 0) return {-1, 1};
    const Chars textChars(text);
    const long last = textChars.size() - findLength;  // the last place where it fits
    long start = Dts_StartPosition(textChars.size(), findLength, from);
    if (start < 0) start = 0;
    long found = lDts_FirstMatch(textChars, findChars, start, last, caseSensitive);
    if (found < 0) found = lDts_FirstMatch(textChars, findChars, 0, start - 1 < last ? start - 1 : last, caseSensitive);
    if (found >= 0) return {found, 0};
    return {-1, bell != 0 ? 1 : 0};
}

bool Dts_SelectionMatches(std::string_view selection, std::string_view find, int caseSensitive)
{
    const Chars selected(selection);
    const Chars findChars(find);
    const long n = selected.size();
    if (n == 0 || n > findChars.size()) return false;
    return lDts_MatchAt(selected, 0, findChars, n, caseSensitive);
}

DtsReplaceAll Dts_ReplaceAll(std::string_view text, std::string_view find, std::string_view replace,
                             int caseSensitive, long insertion)
{
    const Chars textChars(text);
    const Chars findChars(find);
    DtsReplaceAll plan{0, 0, 0, {}, textChars.size(), insertion, 0};
    const long findLength = findChars.size();
    if (findLength == 0) {
        plan.ring = 1;
        return plan;
    }
    const long replaceLength = M_mbcount(replace.data(), static_cast<long>(replace.size()));
    const long growth = replaceLength - findLength;
    const long last = textChars.size() - findLength;
    long passed = 0;  // characters of the original text already searched
    long copied = 0;  // bytes of the original text already in the replacement
    for (;;) {
        const long match = lDts_FirstMatch(textChars, findChars, passed, last, caseSensitive);
        if (match < 0) break;
        if (plan.count == 0) {
            plan.first = match;
            copied = textChars.byte(match);
        }
        const long shift = plan.count * growth;  // of the text before this match
        plan.replacement.append(text.substr(static_cast<std::size_t>(copied),
                                            static_cast<std::size_t>(textChars.byte(match) - copied)));
        plan.replacement.append(replace);
        copied = textChars.byte(match + findLength);
        if (match + findLength <= insertion) {
            plan.insertion += growth;
        } else if (match < insertion) {
            // Inside the occurrence: after its replacement.
            plan.insertion = match + shift + replaceLength;
        }
        ++plan.count;
        passed = match + findLength;
        plan.last = passed;
    }
    if (plan.count == 0) {
        plan.ring = 1;
        return plan;
    }
    plan.length = textChars.size() + plan.count * growth;
    return plan;
}
