// Arbitrary bytes as a typed mail name and as an ORName. The first byte
// chooses the wildcard and newline characters; the rest is the text.
//
// A typed name is parsed, its ORName formatted and the display form parsed
// again; the text is also formatted as an ORName of its own. Every out buffer
// is a heap block of exactly the documented size, so the address sanitizer
// reports a write past it, and every result must keep the documented length
// limits.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gconfig.h"
#include "uparse.h"

namespace {

// The parsed ORName: within the limit, no blank next to a separator.
void checkORName(const char* text, const char* orName, int len)
{
    const std::size_t read = strnlen(text, UPA_MAXTEXT);
    const std::size_t written = std::strlen(orName);
    if (len < 0 || static_cast<std::size_t>(len) != written)
        __builtin_trap();
    if (written > read + UPA_MAXGROWTH)
        __builtin_trap();
    for (std::size_t i = 0; i + 1 < written; ++i) {
        if ((orName[i] == ' ' && orName[i + 1] == UPA_SEPARATOR) ||
            (orName[i] == UPA_SEPARATOR && orName[i + 1] == ' '))
            __builtin_trap();
    }
}

void checkDisplay(const char* orName, const char* display)
{
    if (std::strlen(display) > strnlen(orName, UPA_MAXFORMATIN) + 3)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char wildCards[] = {'*', '?', ' ', '\x1d'};
    static const char newLines[] = {'\\', '~', '\0', '/'};
    const uint8_t settings = size > 0 ? data[0] : 0;
    tGlobalConfig.WildCardCharacter = wildCards[settings & 3];
    tGlobalConfig.NewLineCharacter = newLines[(settings >> 2) & 3];

    const size_t textSize = size > 0 ? size - 1 : 0;
    std::unique_ptr<char[]> text(new char[textSize + 1]);
    if (textSize > 0)
        std::memcpy(text.get(), data + 1, textSize);
    text[textSize] = '\0';

    std::unique_ptr<char[]> orName(new char[UPA_NAMESIZE]);
    std::unique_ptr<char[]> display(new char[UPA_DISPLAYSIZE]);
    std::unique_ptr<char[]> again(new char[UPA_NAMESIZE]);

    int len = Upa_ParseName(text.get(), orName.get());
    checkORName(text.get(), orName.get(), len);
    Upa_FormatName(orName.get(), display.get());
    checkDisplay(orName.get(), display.get());
    len = Upa_ParseName(display.get(), again.get());
    checkORName(display.get(), again.get(), len);

    // The text itself as an ORName from the server.
    Upa_FormatName(text.get(), display.get());
    checkDisplay(text.get(), display.get());
    return 0;
}
