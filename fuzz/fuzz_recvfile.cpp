// A download fed arbitrary server bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzzscratch.h"
#include "fuzzsocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once per process: one temporary file in the scratch folder, reused by every input as
    // the download's target and unlinked at exit.
    static std::string target = [] {
        fuzzscratch::useMemoryTmpdir();
        std::string name = fuzzscratch::dir() + "/amlfuzzXXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) std::abort();
        close(fd);
        static std::string kept = name;
        std::atexit([] { unlink(kept.c_str()); });
        return name;
    }();
    if (size < 3) return 0;
    // Bytes 0-1 read as a big-endian number, reduced modulo the width of
    // UAL_MINBLOCK..UAL_MAXBLOCK, so the block size always lies in that range.
    const unsigned blockSize = UAL_MINBLOCK + ((data[0] << 8 | data[1]) % (UAL_MAXBLOCK - UAL_MINBLOCK + 1));
    const int flags = data[2] & 0x1F;
    fuzzsocket::connected(blockSize);
    fuzzsocket::serve(data + 3, size - 3);
    UalStatus st{};
    ual_recvfile(&st, target.c_str(), "fuzz", flags);
    if (gDataBlock.transferFile) __builtin_trap();  // the local file is always closed
    return 0;
}
