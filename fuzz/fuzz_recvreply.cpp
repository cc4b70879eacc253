// Replies read from arbitrary server bytes until the connection ends.
#include <cstdint>
#include <cstring>

#include "fuzzsocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const unsigned blockSize = UAL_MINBLOCK + ((data[0] << 8 | data[1]) % (UAL_MAXBLOCK - UAL_MINBLOCK + 1));
    fuzzsocket::connected(blockSize);
    fuzzsocket::serve(data + 2, size - 2);
    UalStatus st{};
    char reply[UAL_MSGSIZE];
    for (int replies = 0; replies < 256; ++replies) {
        if (ual_recvreply(&st, reply) != 0) {
            if (st.errclass == UAL_CLASS_NETWORK) break;
            // A refused reply or block closes the connection: nothing of it
            // is kept and no further reply counts as announced.
            if (!st.closed || gDataBlock.replyExpected || gDataBlock.bufferLength != 0) __builtin_trap();
            continue;  // the fuzz socket reads on regardless
        }
        if (std::strlen(reply) >= UAL_MSGSIZE) __builtin_trap();
        // A reply handed over is whole: every caller's split of it succeeds,
        // so a further reply it announced is never left unread.
        char* fields[UAL_MAXFIELDS];
        if (ual_unpackreply(&st, reply, fields, UAL_MAXFIELDS) != 0) __builtin_trap();
        // A further reply it announced is either asked for (nothing kept) or
        // kept whole up to its ETX: the next read never waits for one that
        // the server would send only when asked.
        if (gDataBlock.replyExpected && gDataBlock.bufferLength > 0 &&
            std::memchr(gDataBlock.messageBuffer, UAL_ETX, static_cast<size_t>(gDataBlock.bufferLength)) == nullptr)
            __builtin_trap();
    }
    return 0;
}
