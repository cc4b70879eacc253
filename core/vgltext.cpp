// Vgl_FormatString: lays a tab-separated list line out on a list's column
// stops as a fixed-column text. Pure text; it does not trace.
#include "vglobals.h"

#include "isystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int VGL_ROWWIDTH = 200;  // the widest laid-out line
constexpr int VGL_STOPCOUNT = 6;
char szFormatted[206];

}  // namespace

const char* Vgl_FormatString(const char* line, const int* stops)
{
    int length = 0;
    szFormatted[0] = '\0';
    if (stops == nullptr) return szFormatted;
    if (line == nullptr) line = "";

    for (int i = 0; i < stops[0] && length < VGL_ROWWIDTH; ++i) szFormatted[length++] = ' ';

    // f: the stop that ends the current field; end: where it ends.
    int f = 1;
    bool last = false;
    int end = 0;
    auto enterField = [&]() {
        if (f >= VGL_STOPCOUNT || stops[f] < 1) {
            last = true;
            end = VGL_ROWWIDTH;
        } else {
            end = stops[f];
        }
    };
    enterField();

    const char* p = line;
    while (length < VGL_ROWWIDTH) {
        const char c = *p;
        if (c == '\0') break;
        if (c == '\t') {
            ++p;
            // The last field's stop is below 1 (or there is none): no padding.
            if (last) break;
            while (length < end && length < VGL_ROWWIDTH) szFormatted[length++] = ' ';
            ++f;
            enterField();
            continue;
        }
        if (length < end - 1) {
            szFormatted[length++] = c;
            ++p;
            continue;
        }
        // The field has reached the column before the next one: end it with
        // "... " so that the output again ends one past where it was.
        length = length >= 3 ? length - 3 : 0;
        for (const char* cut = "... "; *cut != '\0'; ++cut) szFormatted[length++] = *cut;
        if (last) break;
        while (*p != '\0' && *p != '\t') ++p;
        if (*p == '\0') break;
        ++p;
        ++f;
        enterField();
    }
    szFormatted[length] = '\0';
    return szFormatted;
}

std::string Vgl_WrapText(const char* text, int width)
{
    std::string out;
    if (text == nullptr) return out;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : 1;
    const std::string_view all(text);
    out.reserve(all.size() + all.size() / limit + 1);
    std::vector<std::size_t> lastBlank;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(start, end - start);
        // The characters of the line as the character type counts them
        // (single bytes in the program's ISO 8859-1), found once, and for
        // each the last blank at or before it: every break is then found
        // in one step, however long the line.
        const std::vector<long> starts = M_mbstarts(line.data(), static_cast<long>(line.size()));
        const std::size_t count = starts.size() - 1;
        auto bytes = [&](std::size_t from, std::size_t to) {
            return line.substr(static_cast<std::size_t>(starts[from]),
                               static_cast<std::size_t>(starts[to] - starts[from]));
        };
        if (count > limit) {
            lastBlank.assign(count, none);
            std::size_t blank = none;
            for (std::size_t i = 0; i < count; ++i) {
                if (starts[i + 1] - starts[i] == 1 && line[static_cast<std::size_t>(starts[i])] == ' ') blank = i;
                lastBlank[i] = blank;
            }
        }
        // first: the first character of what is left of the line. Break at
        // the last blank up to the character after the width (the blank
        // gives way to the line break; one at the very start of what is left
        // too, so that a word that fits a line stays whole), else cut after
        // the width.
        std::size_t first = 0;
        while (count - first > limit) {
            const std::size_t after = first + limit;
            const std::size_t blank = lastBlank[after];
            if (blank != none && blank >= first) {
                out.append(bytes(first, blank));
                first = blank + 1;
            } else {
                out.append(bytes(first, after));
                first = after;
            }
            out += '\n';
        }
        out.append(bytes(first, count));
        if (end == all.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}
