// The block receiver fed arbitrary bytes, with arbitrary block sizes and
// bytes already held in the message buffer.
#include <cstdint>

#include "fuzzsocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const unsigned blockSize = UAL_MINBLOCK + ((data[0] << 8 | data[1]) % (UAL_MAXBLOCK - UAL_MINBLOCK + 1));
    const int kept = (data[2] << 8 | data[3]) % UAL_MSGBUF;
    fuzzsocket::connected(blockSize);
    gDataBlock.bufferLength = kept;
    fuzzsocket::serve(data + 4, size - 4);
    UalStatus st{};
    for (int messages = 0; messages < 64; ++messages) {
        int r;
        do r = RecvLogicalBlock(&st, &gDataBlock, 1);
        while (r > 0);
        if (r < 0) break;
        if (gDataBlock.bufferLength > UAL_MSGBUF - 1) __builtin_trap();
    }
    return 0;
}
