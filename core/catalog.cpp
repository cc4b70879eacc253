// The message catalogue: texts by set and number from the catalogue file when
// it is open and its text is safe to use, else the built-in defaults.
#include "catalog.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <nl_types.h>

namespace {

const nl_catd kNoCatalogue = reinterpret_cast<nl_catd>(-1);
nl_catd gCatd = kNoCatalogue;

// The arguments a printf format consumes, one type per argument position
// ("d", "ld", "s", "*" for a width or precision).
constexpr int CAT_MAXARGS = 32;
struct CatArgs {
    char type[CAT_MAXARGS][4];
    int count;
    bool valid;
};

// Reads "N$" at p; returns N and moves p past it, or 0 leaving p alone.
int lCat_ReadPosition(const char*& p)
{
    const char* q = p;
    int value = 0;
    while (*q >= '0' && *q <= '9') {
        if (value > 1000) return 0;
        value = value * 10 + (*q - '0');
        ++q;
    }
    if (q == p || *q != '$' || value == 0) return 0;
    p = q + 1;
    return value;
}

// Notes that the argument at position (1-based; 0: the next one in order)
// has the type. Mixing numbered and unnumbered arguments, or giving one
// position two types, makes the list invalid.
void lCat_AddArg(CatArgs& args, int position, const char* type, int& nextImplicit, int& style)
{
    int thisStyle = position > 0 ? 2 : 1;
    if (style != 0 && style != thisStyle) {
        args.valid = false;
        return;
    }
    style = thisStyle;
    if (position == 0) position = nextImplicit++;
    if (position > CAT_MAXARGS) {
        args.valid = false;
        return;
    }
    char* slot = args.type[position - 1];
    if (slot[0] != '\0' && std::strcmp(slot, type) != 0) {
        args.valid = false;
        return;
    }
    std::strncpy(slot, type, sizeof args.type[0] - 1);
    slot[sizeof args.type[0] - 1] = '\0';
    if (position > args.count) args.count = position;
}

CatArgs lCat_Arguments(const char* format)
{
    CatArgs args{};
    args.valid = format != nullptr;
    int nextImplicit = 1;
    int style = 0;  // 0 none yet, 1 unnumbered, 2 numbered
    const char* p = format;
    while (args.valid && p != nullptr && *p != '\0') {
        if (*p++ != '%') continue;
        if (*p == '%') {
            ++p;
            continue;
        }
        int position = lCat_ReadPosition(p);
        while (*p != '\0' && std::strchr("-+ #0'I", *p) != nullptr) ++p;
        for (int field = 0; field < 2 && args.valid; ++field) {  // width, then precision
            if (field == 1) {
                if (*p != '.') break;
                ++p;
            }
            if (*p == '*') {
                ++p;
                int starPosition = lCat_ReadPosition(p);
                if ((starPosition > 0) != (position > 0)) {
                    args.valid = false;
                    break;
                }
                lCat_AddArg(args, starPosition, "*", nextImplicit, style);
            } else {
                while (*p >= '0' && *p <= '9') ++p;
            }
        }
        if (!args.valid) break;
        char type[4] = {0, 0, 0, 0};
        int n = 0;
        if ((p[0] == 'h' && p[1] == 'h') || (p[0] == 'l' && p[1] == 'l')) {
            type[n++] = p[0];
            type[n++] = p[1];
            p += 2;
        } else if (*p != '\0' && std::strchr("hlLqjzZt", *p) != nullptr) {
            type[n++] = *p++;
        }
        if (*p == '\0' || std::strchr("diouxXeEfFgGaAcsCSpnm", *p) == nullptr) {
            args.valid = false;
            break;
        }
        type[n] = *p++;
        if (type[n] == 'm' && n == 0) continue;  // glibc's %m takes no argument
        lCat_AddArg(args, position, type, nextImplicit, style);
    }
    if (args.valid) {
        for (int i = 0; i < args.count; ++i) {
            if (args.type[i][0] == '\0') args.valid = false;  // a position left out
        }
    }
    return args;
}

}  // namespace

bool Cat_SameConversions(const char* a, const char* b)
{
    CatArgs first = lCat_Arguments(a);
    CatArgs second = lCat_Arguments(b);
    if (!first.valid || !second.valid || first.count != second.count) return false;
    for (int i = 0; i < first.count; ++i) {
        if (std::strcmp(first.type[i], second.type[i]) != 0) return false;
    }
    return true;
}

const CatalogueEntry* Cat_Find(int set, int number)
{
    const CatalogueEntry* begin = gCatalogueTable;
    const CatalogueEntry* end = gCatalogueTable + gCatalogueCount;
    // Set and number as one key: one comparison per step of the search.
    const auto key = [](int s, int n) {
        return (std::uint64_t{static_cast<std::uint32_t>(s)} << 32) | static_cast<std::uint32_t>(n);
    };
    const CatalogueEntry* found =
        std::lower_bound(begin, end, key(set, number), [&key](const CatalogueEntry& entry, std::uint64_t wanted) {
            return key(entry.set, entry.number) < wanted;
        });
    if (found == end || found->set != set || found->number != number) return nullptr;
    return found;
}

int Cat_Open(const char* path)
{
    Cat_Close();
    if (path == nullptr || *path == '\0') return 1;
    int savedErrno = errno;
    gCatd = catopen(path, NL_CAT_LOCALE);
    int result = gCatd == kNoCatalogue ? 1 : 0;
    errno = savedErrno;
    return result;
}

void Cat_Close()
{
    if (gCatd == kNoCatalogue) return;
    int savedErrno = errno;
    catclose(gCatd);
    gCatd = kNoCatalogue;
    errno = savedErrno;
}

const char* Cat_Text(int set, int number)
{
    const CatalogueEntry* entry = Cat_Find(set, number);
    if (entry == nullptr) return "";
    if (gCatd == kNoCatalogue) return entry->text;
    int savedErrno = errno;  // catgets sets errno when the text is missing
    const char* text = catgets(gCatd, set, number, entry->text);
    errno = savedErrno;
    if (text == nullptr || text == entry->text) return entry->text;
    if (entry->kind == CAT_TIMEFORMAT) return text;
    return Cat_SameConversions(text, entry->text) ? text : entry->text;
}

void Cat_VFormat(char* out, std::size_t size, int set, int number, va_list args)
{
    if (out == nullptr || size == 0) return;
    if (std::vsnprintf(out, size, Cat_Text(set, number), args) < 0) out[0] = '\0';
}

void Cat_Format(char* out, std::size_t size, int set, int number, ...)
{
    va_list args;
    va_start(args, number);
    Cat_VFormat(out, size, set, number, args);
    va_end(args);
}
