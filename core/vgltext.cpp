// Vgl_FormatString: lays a tab-separated list line out on a list's column
// stops as a fixed-column text. Pure text; it does not trace.
#include "vglobals.h"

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
