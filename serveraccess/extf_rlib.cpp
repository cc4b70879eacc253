// Record-buffer functions: build and take apart one record in a caller's
// 4096-byte TfRecord. No file is involved here.
#include "extf.h"

#include <cstddef>
#include <cstring>

namespace {

void fail(TfStatus* status, int code)
{
    status->failed = 1;
    status->source = TF_SRC_RECORD;
    status->code = code;
}

std::uint32_t load32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
           (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void store32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// The record's length field, as stored (it may be anything in a record
// that came from a file or from a careless caller).
std::uint32_t recordLength(const TfRecord* record)
{
    return load32(record->bytes);
}

bool lengthValid(std::uint32_t length)
{
    return length >= static_cast<std::uint32_t>(TF_MIN_RECORD) &&
           length <= static_cast<std::uint32_t>(TF_MAX_RECORD);
}

// Checks that a field of size bytes may be put at position and prepares the
// record for it: zero-fills the gap between the current length and the
// position. Returns the current length, or 0 after reporting a failure.
std::uint32_t preparePut(TfStatus* status, TfRecord* record, int position, std::size_t size)
{
    const std::uint32_t length = recordLength(record);
    if (!lengthValid(length) || position < 0 ||
        size > static_cast<std::size_t>(TF_MAX_RECORD) ||
        static_cast<std::size_t>(position) > static_cast<std::size_t>(TF_MAX_RECORD) - size) {
        fail(status, TF_ERR_BAD_LENGTH);
        return 0;
    }
    if (static_cast<std::uint32_t>(position) > length)
        std::memset(record->bytes + length, 0, static_cast<std::uint32_t>(position) - length);
    return length;
}

// Stores an integer field of size bytes (already in big-endian order in
// bytes) and grows the length to cover it.
int putInteger(TfStatus* status, TfRecord* record, int position, const unsigned char* bytes,
               std::size_t size)
{
    const std::uint32_t length = preparePut(status, record, position, size);
    if (length == 0)
        return -1;
    std::memcpy(record->bytes + position, bytes, size);
    const std::uint32_t end = static_cast<std::uint32_t>(position) + static_cast<std::uint32_t>(size);
    if (end > length)
        store32(record->bytes, end);
    return 0;
}

// Checks a field to get. Returns -1 (after reporting) when it leaves the
// buffer, 0 when it does not lie wholly within the record's length, 1 when
// it may be read.
int checkGet(TfStatus* status, const TfRecord* record, int position, int size)
{
    if (position < 0 || position > TF_MAX_RECORD - size) {
        fail(status, TF_ERR_FIELD_OUTSIDE);
        return -1;
    }
    if (static_cast<std::uint32_t>(position + size) > recordLength(record))
        return 0;
    return 1;
}

// Where the text at position ends: the index of its NUL when one lies before
// the record's end, else the index at which the text must be cut (the
// record's end, never beyond the buffer's last byte). *terminated tells
// which. The position must lie within the buffer.
std::size_t textEnd(const TfRecord* record, std::size_t position, bool* terminated)
{
    std::size_t limit = recordLength(record);
    if (limit > static_cast<std::size_t>(TF_MAX_RECORD))
        limit = TF_MAX_RECORD;
    const void* nul = std::memchr(record->bytes + position, '\0', limit - position);
    if (nul != nullptr) {
        *terminated = true;
        return static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - record->bytes);
    }
    *terminated = false;
    return limit < static_cast<std::size_t>(TF_MAX_RECORD) ? limit : TF_MAX_RECORD - 1;
}

}  // namespace

int xtf_InitRecord(TfStatus* /*status*/, TfRecord* record, std::uint32_t type)
{
    store32(record->bytes, TF_MIN_RECORD);
    store32(record->bytes + 4, type);
    std::memset(record->bytes + 8, 0, 7);
    record->bytes[15] = TF_RECORD_MARK;
    return 0;
}

int xtf_PutINT16(TfStatus* status, TfRecord* record, int position, int value)
{
    const unsigned v = static_cast<unsigned>(value);
    const unsigned char bytes[2] = {static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v)};
    return putInteger(status, record, position, bytes, sizeof bytes);
}

int xtf_PutINT32(TfStatus* status, TfRecord* record, int position, std::int32_t value)
{
    unsigned char bytes[4];
    store32(bytes, static_cast<std::uint32_t>(value));
    return putInteger(status, record, position, bytes, sizeof bytes);
}

int xtf_PutString(TfStatus* status, TfRecord* record, int position, int* next,
                  const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    if (preparePut(status, record, position, size) == 0)
        return -1;
    std::memcpy(record->bytes + position, text, size);
    const std::uint32_t end = static_cast<std::uint32_t>(position) + static_cast<std::uint32_t>(size);
    store32(record->bytes, end);
    *next = static_cast<int>(end);
    return 0;
}

int xtf_GetINT16(TfStatus* status, const TfRecord* record, int position)
{
    const int check = checkGet(status, record, position, 2);
    if (check <= 0)
        return check;
    const unsigned char* p = record->bytes + position;
    return (p[0] << 8) | p[1];
}

std::int32_t xtf_GetINT32(TfStatus* status, const TfRecord* record, int position)
{
    const int check = checkGet(status, record, position, 4);
    if (check <= 0)
        return check;
    return static_cast<std::int32_t>(load32(record->bytes + position));
}

char* xtf_GetStrPtr(TfStatus* status, TfRecord* record, int position, int* next)
{
    if (position < 0 || position >= TF_MAX_RECORD) {
        fail(status, TF_ERR_FIELD_OUTSIDE);
        return nullptr;
    }
    char* text = reinterpret_cast<char*>(record->bytes + position);
    if (recordLength(record) <= static_cast<std::uint32_t>(position)) {
        *text = '\0';
        *next = position;
        return text;
    }
    bool terminated = false;
    const std::size_t end = textEnd(record, static_cast<std::size_t>(position), &terminated);
    if (!terminated)
        record->bytes[end] = '\0';
    *next = static_cast<int>(end) + 1;
    return text;
}

int xtf_GetString(TfStatus* status, const TfRecord* record, int position, int* next,
                  char* buffer, int size)
{
    if (position < 0 || position >= TF_MAX_RECORD) {
        fail(status, TF_ERR_FIELD_OUTSIDE);
        return -1;
    }
    std::size_t textLength = 0;
    if (recordLength(record) <= static_cast<std::uint32_t>(position)) {
        *next = position;
    } else {
        bool terminated = false;
        const std::size_t end = textEnd(record, static_cast<std::size_t>(position), &terminated);
        textLength = end - static_cast<std::size_t>(position);
        *next = static_cast<int>(end) + 1;
    }
    if (size < 1)
        return 0;
    if (textLength > static_cast<std::size_t>(size) - 1)
        textLength = static_cast<std::size_t>(size) - 1;
    std::memcpy(buffer, record->bytes + position, textLength);
    buffer[textLength] = '\0';
    return 0;
}
