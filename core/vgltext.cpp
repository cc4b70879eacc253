// Vgl_FormatString: lays a tab-separated list line out on a list's column
// stops as a fixed-column text. Pure text; it does not trace.
#include "vglobals.h"

#include "isystem.h"

#include <string>
#include <string_view>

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
    const long limit = width > 0 ? width : 1;
    const std::string_view all(text);
    out.reserve(all.size() + all.size() / static_cast<std::size_t>(limit) + 1);
    // One pass over the characters (as the character type counts them:
    // single bytes in the program's ISO 8859-1), with nothing kept per
    // character. The segment is what of the current line is not written
    // yet: its first byte, its characters and its last blank.
    constexpr std::size_t none = std::string_view::npos;
    std::size_t segment = 0;
    long chars = 0;
    std::size_t blank = none;
    long beforeBlank = 0;  // the segment's characters before that blank
    for (std::size_t at = 0; at < all.size();) {
        if (all[at] == '\n') {
            out.append(all.substr(segment, at + 1 - segment));
            segment = ++at;
            chars = 0;
            blank = none;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(M_mboffset(all.data() + at, static_cast<long>(all.size() - at), 1));
        const bool isBlank = length == 1 && all[at] == ' ';
        if (chars == limit) {
            // The character after the width: break at the last blank up to
            // it (the blank gives way to the line break; one at the start of
            // the segment too, so that a word that fits a line stays whole),
            // else cut before it.
            if (isBlank) {
                out.append(all.substr(segment, at - segment));
                out += '\n';
                segment = ++at;
                chars = 0;
                blank = none;
                continue;
            }
            if (blank != none) {
                out.append(all.substr(segment, blank - segment));
                chars -= beforeBlank + 1;
                segment = blank + 1;
                blank = none;
            } else {
                out.append(all.substr(segment, at - segment));
                chars = 0;
                segment = at;
            }
            out += '\n';
        }
        if (isBlank) {
            blank = at;
            beforeBlank = chars;
        }
        ++chars;
        at += length;
    }
    out.append(all.substr(segment));
    return out;
}
