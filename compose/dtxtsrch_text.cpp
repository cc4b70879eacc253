// What the Search / Replace dialog decides, over plain text (dtxtsrch_text.h).
#include "dtxtsrch_text.h"

#include <cctype>

long Dts_StartPosition(long textLength, long findLength, const DtsFrom& from)
{
    if (from.fromStart != 0) return 0;
    if (from.hasSelection != 0) {
        const long start = from.selectionStart + 1;
        return start + findLength > textLength ? 0 : start;
    }
    return from.insertion;
}

bool Dts_SameText(const char* a, const char* b, long n, int caseSensitive)
{
    for (long i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (caseSensitive != 0 || std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

DtsFound Dts_SearchText(std::string_view text, std::string_view find, const DtsFrom& from, int caseSensitive,
                        int bell)
{
    const long length = static_cast<long>(text.size());
    const long findLength = static_cast<long>(find.size());
    if (findLength == 0) return {-1, 1};
    const long last = length - findLength;  // the last place where it fits
    long start = Dts_StartPosition(length, findLength, from);
    if (start < 0) start = 0;
    auto matchAt = [&](long p) { return Dts_SameText(text.data() + p, find.data(), findLength, caseSensitive); };
    for (long p = start; p <= last; ++p) {
        if (matchAt(p)) return {p, 0};
    }
    for (long p = 0; p < start && p <= last; ++p) {
        if (matchAt(p)) return {p, 0};
    }
    return {-1, bell != 0 ? 1 : 0};
}

bool Dts_SelectionMatches(std::string_view selection, std::string_view find, int caseSensitive)
{
    const long n = static_cast<long>(selection.size());
    if (n == 0 || n > static_cast<long>(find.size())) return false;
    return Dts_SameText(selection.data(), find.data(), n, caseSensitive);
}

DtsReplaceAll Dts_PlanReplaceAll(std::string_view text, std::string_view find, long replaceLength,
                                 int caseSensitive, long insertion)
{
    DtsReplaceAll plan{{}, insertion, 0};
    const long findLength = static_cast<long>(find.size());
    const long growth = replaceLength - findLength;
    long passed = 0;  // bytes of the original text already searched
    for (;;) {
        // The first search rings when nothing at all is found.
        const DtsFound found = Dts_SearchText(text.substr(static_cast<size_t>(passed)), find, DtsFrom{1, 0, 0, 0},
                                              caseSensitive, plan.at.empty() ? 1 : 0);
        if (found.position < 0) {
            plan.ring = found.ring;
            break;
        }
        const long match = passed + found.position;  // in the original text
        const long shift = static_cast<long>(plan.at.size()) * growth;
        plan.at.push_back(match + shift);
        if (match + findLength <= insertion) {
            plan.insertion += growth;
        } else if (match < insertion) {
            // Inside the occurrence: after its replacement.
            plan.insertion = match + shift + replaceLength;
        }
        passed = match + findLength;
    }
    return plan;
}
