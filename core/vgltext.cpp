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
    const std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : 1;
    const std::string all(text);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string_view line(all.data() + start, end - start);
        for (;;) {
            // The characters of the line as the character type counts them
            // (single bytes in the program's ISO 8859-1); cut where the one
            // after the width starts.
            const std::vector<long> starts = M_mbstarts(line.data(), static_cast<long>(line.size()));
            if (starts.size() - 1 <= limit) break;
            const std::size_t cut = static_cast<std::size_t>(starts[limit]);
            const std::size_t blank = line.substr(0, cut + 1).rfind(' ');
            if (blank != std::string_view::npos && blank > 0) {
                out.append(line.substr(0, blank));
                line.remove_prefix(blank + 1);
            } else {
                out.append(line.substr(0, cut));
                line.remove_prefix(cut);
            }
            out += '\n';
        }
        out.append(line);
        if (end == all.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}
