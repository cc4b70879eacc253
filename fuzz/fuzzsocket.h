// A socket layer that serves the fuzzer's bytes as what the server sent and
// swallows everything the client sends.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exuak.h"

namespace fuzzsocket {

inline const uint8_t* gData;
inline size_t gSize;
inline size_t gOffset;

inline ssize_t recvFromInput(int, void* buffer, size_t count, int)
{
    if (gOffset >= gSize) return 0;  // the server has closed
    // Vary the piece sizes with the input itself.
    size_t n = gSize - gOffset;
    if (n > count) n = count;
    if (gOffset & 1 && n > 3) n = n / 2;
    std::memcpy(buffer, gData + gOffset, n);
    gOffset += n;
    return static_cast<ssize_t>(n);
}

inline ssize_t sendAll(int, const void*, size_t count, int) { return static_cast<ssize_t>(count); }

inline void serve(const uint8_t* data, size_t size)
{
    static const UalSocketCalls calls{recvFromInput, sendAll};
    gData = data;
    gSize = size;
    gOffset = 0;
    ual_raw_setcalls(&calls);
}

inline int connectAtOnce(int, const sockaddr*, socklen_t) { return 0; }

// Connects (ual_connect) succeed without a listening server; what the server
// sends then comes from serve().
inline void acceptConnects() { ual_raw_setconnect(connectAtOnce); }

// A connection state as after a successful connect.
inline void connected(unsigned blockSize)
{
    ual_setdefaults(&gDataBlock);
    initialisedData = 1;
    gDataBlock.socket = 1000;  // never used by the fuzz socket layer
    gDataBlock.settings.maxBlockSize = static_cast<int16_t>(blockSize);
}

}  // namespace fuzzsocket
