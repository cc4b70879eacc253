// Splitting arbitrary bytes as a reply, with every field count.
#include <cstdint>
#include <cstring>
#include <vector>

#include "exual.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const int n = data[0] % 70;  // also counts outside 1..64
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    // A copy is kept so that ual_parsereply sees the input bytes, whatever the split does to text.
    const std::vector<char> original = text;
    char* fields[UAL_MAXFIELDS];
    UalStatus st{};
    if (ual_unpackreply(&st, text.data(), fields, n) == 0) {
        // Each field handed out is read to its NUL, so a pointer outside the text shows under a
        // sanitizer.
        for (int i = 0; i < n; ++i) (void)std::strlen(fields[i]);
    }
    // A null table ends the check; otherwise all UAL_MAXFIELDS entries are read.
    if (char** table = ual_parsereply(original.data())) {
        for (int i = 0; i < UAL_MAXFIELDS; ++i) (void)std::strlen(table[i]);
    }
    return 0;
}
