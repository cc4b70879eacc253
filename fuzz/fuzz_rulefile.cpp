// libFuzzer target for the rule-file reader and rewriter: the input is taken
// as the server's rule file, read into the auto-forward and auto-reply
// settings, then rewritten with a new block for one action as a save does
// (the length of the input chooses forward or reply). Every handle must be
// closed again, and the rewritten file must hold exactly one file header.
#include "fuzzscratch.h"
#include "extf.h"
#include "uxtfbits.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Two temporary files per process (the input and the rewritten file),
// rewritten for every input and removed at exit.
std::string gInput;
std::string gOutput;

void removeFiles()
{
    if (!gInput.empty())
        ::unlink(gInput.c_str());
    if (!gOutput.empty())
        ::unlink(gOutput.c_str());
}

std::string makeTemp()
{
    fuzzscratch::useMemoryTmpdir();
    std::string pattern = fuzzscratch::dir() + "/amlfzXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        std::abort();
    ::close(fd);
    return pattern;
}

void writeInput(const uint8_t* data, size_t size)
{
    if (gInput.empty()) {
        gInput = makeTemp();
        gOutput = makeTemp();
        std::atexit(removeFiles);
    }
    const int fd = ::open(gInput.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            std::abort();
        data += n;
        size -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        std::abort();
}

// Every setting must be a flag.
void checkFlags()
{
    for (int v : {AF_Active, AF_Present, AF_ParseFailed, AF_Personal, AF_Private, AF_CoConf, AF_Content,
                  AF_OrigCreator, AF_Delete, AR_Active, AR_Present, AR_ParseFailed, AR_All, AR_Urgent,
                  AR_ReadReply}) {
        if (v != 0 && v != 1)
            std::abort();
    }
}

// The number of file header records in the rewritten file (-1 when it cannot
// be read back).
int countHeaders()
{
    TfStatus st{};
    const TfHandle h = xtf_OpenNamedFile(&st, gOutput.c_str(), 0);
    if (h < 0)
        return -1;
    TfRecord record;
    int headers = 0;
    int r;
    while ((r = xtf_ReadRecord(&st, h, &record)) == 0) {
        if (xtf_GetINT32(&st, &record, 4) == UXT_REC_HEADER)
            ++headers;
    }
    xtf_CloseFile(&st, h);
    return r == 1 ? headers : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int action = (size & 1) ? 501 : 500;
    writeInput(data, size);
    TfStatus st{};
    const TfHandle old = xtf_OpenNamedFile(&st, gInput.c_str(), 0);
    if (old < 0)
        return 0;
    InitGlobals();
    const int read = GetAASettings(&st, old);
    checkFlags();
    if (read == 1) {
        const TfHandle out = xtf_CreateNamedFile(&st, gOutput.c_str());
        if (out < 0)
            std::abort();
        bool ok = WriteAAHeader(&st, out) == 0 && CopyUptoAA(&st, old, out, action) == 1;
        if (ok) {
            const long pos = action == 500 ? WriteNewAF(&st, out, 1, 0, 1, 1, 1, 0) : WriteNewAR(&st, out, 0, 1, 1);
            ok = pos >= 0 && MakeAAActive(&st, out, pos) == 0 && CopyRestofTF(&st, old, out, action) == 1;
        }
        if (xtf_CloseFile(&st, out) != 0)
            std::abort();
        // A file that was read whole is also copied whole, with one header.
        if (ok && countHeaders() != 1)
            std::abort();
    }
    if (xtf_CloseFile(&st, old) != 0)
        std::abort();
    return 0;
}
