// Reading an item's lines (command 131) into text fed arbitrary server
// bytes. Whatever comes, the text holds no more than the lines asked for,
// a failure hands over no text, and the connection is either in step or
// counted as lost.
//
// Input: bytes 0-1 choose the block size, byte 2 the number of lines asked
// for (as a signed byte); the rest is what the server sends.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzzsession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const int lines = static_cast<int8_t>(data[2]);
    fuzzsession::loggedOn(fuzzsession::blockSize(data), data + 3, size - 3);

    char* text = nullptr;
    const int r = Imi_ReadLines(33, lines, &text);
    if (r == -1) {
        if (text != nullptr || tGlobalError.lowNumber == 0) __builtin_trap();
    } else {
        if (r != 0 && r != 1) __builtin_trap();
        if (text == nullptr) __builtin_trap();
        // Each line: two blanks, at most IMI_LINEMAX characters, a newline.
        const size_t asked = lines > 0 ? static_cast<size_t>(lines) : 1;
        const size_t length = std::strlen(text);
        if (length < 3 || length > asked * (IMI_LINEMAX + 3) || text[0] != ' ' || text[1] != ' ' ||
            text[length - 1] != '\n')
            __builtin_trap();
    }
    std::free(text);
    fuzzsession::checkAndEnd();
    return 0;
}
