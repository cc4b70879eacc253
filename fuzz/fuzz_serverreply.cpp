// Arbitrary reply fields checked for a server error, with the server's
// further replies and its answer to the report request (command 180) read
// from arbitrary bytes.
//
// Input: byte 0 chooses the start (bit 0: the connection-lost latch is
// already set; bits 1-7: the block size); then the reply's fields separated
// by the byte 1C, up to the first byte 00; after it, what the server sends.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "errrec.h"
#include "fuzzsocket.h"
#include "iserver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const bool latched = data[0] & 1;
    const unsigned blockSize = UAL_MINBLOCK + ((data[0] >> 1) * 31) % (UAL_MAXBLOCK - UAL_MINBLOCK + 1);
    const uint8_t* end = data + size;
    const uint8_t* head = data + 1;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(head, 0, static_cast<size_t>(end - head)));
    const uint8_t* server = nul ? nul + 1 : end;

    // The reply's fields, each NUL-terminated; missing ones read as "".
    std::vector<std::string> texts;
    const uint8_t* p = head;
    const uint8_t* headEnd = nul ? nul : end;
    while (texts.size() < UAL_MAXFIELDS) {
        const uint8_t* fs = static_cast<const uint8_t*>(std::memchr(p, 0x1c, static_cast<size_t>(headEnd - p)));
        texts.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>((fs ? fs : headEnd) - p));
        if (!fs) break;
        p = fs + 1;
    }
    static char empty[1] = "";
    char* fields[UAL_MAXFIELDS];
    for (int i = 0; i < UAL_MAXFIELDS; ++i)
        fields[i] = i < static_cast<int>(texts.size()) ? texts[i].data() : empty;
    const std::vector<std::string> before = texts;

    fuzzsocket::connected(blockSize);
    fuzzsocket::serve(server, static_cast<size_t>(end - server));
    Err_Clear();
    fatalUALerror = latched ? 1 : 0;

    const int error = lImi_CheckServerErr(fields);

    if (std::memchr(tGlobalError.lowText, '\0', sizeof tGlobalError.lowText) == nullptr) __builtin_trap();
    if ((error == 0) != (tGlobalError.lowNumber == 0)) __builtin_trap();
    if (latched && !fatalUALerror) __builtin_trap();
    // The caller's reply is left as it was.
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] != before[i] || fields[i] != texts[i].data()) __builtin_trap();

    fatalUALerror = 0;
    return 0;
}
