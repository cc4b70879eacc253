// libFuzzer target for the record-file reader: the input is taken as a whole
// record file, opened read-only and read to its end, every record taken
// apart with the get-field functions.
#include "fuzzscratch.h"
#include "extf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One temporary file per process, rewritten for every input and removed at
// exit.
std::string gPath;

void removeFile()
{
    if (!gPath.empty())
        ::unlink(gPath.c_str());
}

const char* inputPath()
{
    if (gPath.empty()) {
        fuzzscratch::useMemoryTmpdir();
        std::string pattern = fuzzscratch::dir() + "/amlfzXXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        gPath = pattern;
        std::atexit(removeFile);
    }
    return gPath.c_str();
}

void writeInput(const uint8_t* data, size_t size)
{
    const int fd = ::open(inputPath(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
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

volatile long gSink;

// Reads every field a record's user might ask for.
void takeApart(TfRecord* record)
{
    TfStatus st{};
    long sink = 0;
    const int length = xtf_GetINT32(&st, record, 0);
    sink += xtf_GetINT32(&st, record, 4);
    for (int pos = 14; pos < 64; ++pos) {
        sink += xtf_GetINT16(&st, record, pos);
        sink += xtf_GetINT32(&st, record, pos);
    }
    sink += xtf_GetINT16(&st, record, TF_MAX_RECORD - 2);
    sink += xtf_GetINT32(&st, record, TF_MAX_RECORD - 4);
    sink += xtf_GetINT32(&st, record, length);

    char copy[32];
    int next = 0;
    xtf_GetString(&st, record, TF_RECORD_HEADER, &next, copy, sizeof copy);
    sink += copy[0];

    // Walk the texts from the first field to the record's end.
    int pos = TF_RECORD_HEADER;
    for (int i = 0; i < TF_MAX_RECORD && pos < TF_MAX_RECORD; ++i) {
        const char* text = xtf_GetStrPtr(&st, record, pos, &next);
        if (text == nullptr || next <= pos)
            break;
        for (const char* p = text; *p != '\0'; ++p)
            sink += *p;
        pos = next;
    }
    gSink = sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeInput(data, size);
    TfStatus st{};
    const TfHandle handle = xtf_OpenNamedFile(&st, inputPath(), 0);
    if (handle < 0)
        return 0;
    TfRecord record;
    bool unread = false;
    while (xtf_ReadRecord(&st, handle, &record) == 0) {
        takeApart(&record);
        // Step back once over the first record and read it again.
        if (!unread) {
            unread = true;
            if (xtf_UnreadRecord(&st, handle) != 0 || xtf_ReadRecord(&st, handle, &record) != 0)
                break;
        }
    }
    if (xtf_CloseFile(&st, handle) != 0)
        std::abort();
    return 0;
}
