// Tests of the record files (extf_flib, extf_rlib).
//
// Fixture files are written byte by byte by the helpers below, never by the
// writer under test; record buffers live on the heap at their exact size so
// that the address sanitizer sees any access past their 4096 bytes.
#include <gtest/gtest.h>

#include "extf.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A status that no function fills on success.
constexpr TfStatus kUntouched{0, -7, -7};

// Checks all three fields against kUntouched, so a function that reported success but still wrote
// its status, even only the source or the code, is caught. A plain test of failed == 0 would miss
// that.
bool untouched(const TfStatus& s)
{
    return s.failed == 0 && s.source == -7 && s.code == -7;
}

::testing::AssertionResult failedWith(const TfStatus& s, int source, int code)
{
    // Returns an AssertionResult rather than a bool, so a failing EXPECT_TRUE prints the status it
    // found next to the wanted source and code. Only failed == 1 counts as a failure; any other
    // nonzero value is reported as a mismatch.
    if (s.failed == 1 && s.source == source && s.code == code)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status {failed " << s.failed << ", source " << s.source
                                         << ", code " << s.code << "}, wanted source " << source
                                         << " code " << code;
}

// Takes the left side by value and appends the right side to that copy, so fixture files read as
// sums such as kHeader + recA + recB and the named pieces stay unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Appends the value big-endian, most significant byte first: 1100 becomes 00 00 04 4C and 20
// becomes 00 00 00 14. Every length, type and header word in these files uses this byte order.
void append32(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v >> 24));
    b.push_back(static_cast<unsigned char>(v >> 16));
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

// The eight bytes a valid file starts with: a 32-bit magic word, then a 32-bit version. A newly
// created file must hold exactly these, and every fixture file begins with them.
const Bytes kHeader{0x00, 0xBC, 0x61, 0x4E, 0x00, 0x00, 0x00, 0x01};

// Builds a header from a chosen magic and version, both big-endian, so the open tests can write
// headers that differ from kHeader in one word only.
Bytes fileHeader(std::uint32_t magic, std::uint32_t version)
{
    Bytes b;
    append32(b, magic);
    append32(b, version);
    return b;
}

// The 16 header bytes of a record: length, type, seven zeros, 40.
Bytes rawHead(std::uint32_t length, std::uint32_t type)
{
    Bytes b;
    append32(b, length);
    append32(b, type);
    // Bytes 8 to 14 are zero and byte 15 is 40, so the head is always 4 + 4 + 7 + 1 = 16 bytes.
    // That is the size InitRecord writes and the smallest length the reader accepts.
    b.insert(b.end(), 7, 0);
    b.push_back(40);
    return b;
}

// A record as it lies in a file: its header, the body, then zeros up to
// the length.
Bytes rawRecord(std::uint32_t length, std::uint32_t type, const Bytes& body = {})
{
    // The body goes straight after the 16-byte head, and zeros pad it out to the length. A record
    // that is already longer is not cut, so rawRecord(10, 1100) yields 16 bytes whose length word
    // says 10; this is how the bad-length cases get a whole head with a wrong length.
    Bytes b = rawHead(length, type) + body;
    if (b.size() < length)
        b.resize(length, 0);
    return b;
}

// Opens in binary and truncating mode, so a fixture of the same name written earlier in the test
// is replaced. The ASSERT ends only this helper; the calling test goes on with whatever bytes
// reached the file.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Reads the whole file through istreambuf_iterator, so the result compares directly with the byte
// sums built above. A file that cannot be opened reads as an empty vector.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fills every byte with a recognisable value, so a test can tell the bytes a function wrote from
// the ones it left alone.
std::unique_ptr<TfRecord> newRecord(unsigned char fill)
{
    auto record = std::make_unique<TfRecord>();
    std::memset(record->bytes, fill, sizeof record->bytes);
    return record;
}

// Stores the length big-endian in bytes 0 to 3, where InitRecord and rawHead also put it. Tests
// use it to give a buffer lengths InitRecord never produces, such as 0 or 0xFFFFFFFF.
void setLength(TfRecord* record, std::uint32_t length)
{
    record->bytes[0] = static_cast<unsigned char>(length >> 24);
    record->bytes[1] = static_cast<unsigned char>(length >> 16);
    record->bytes[2] = static_cast<unsigned char>(length >> 8);
    record->bytes[3] = static_cast<unsigned char>(length);
}

std::uint32_t lengthOf(const TfRecord* record)
{
    const unsigned char* p = record->bytes;
    // Each byte is widened to uint32 before its shift, so the top byte moved by 24 never passes
    // through a signed int. The result is exactly what setLength stored.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A record buffer holding the given bytes at its start (as many as fit).
// Stores bytes into a record buffer at a position that must hold them.
void place(TfRecord* record, int position, const Bytes& bytes)
{
    // No bounds check here. The callers place bytes only where they fit: integer cases only when
    // the whole field lies in the buffer, and text cases only when they are not expected to fail.
    std::copy(bytes.begin(), bytes.end(), record->bytes + position);
}

// Starts from 0xEE and copies at most the buffer's size. A longer byte string, such as a 5000-byte
// record, is cut to 4096; a shorter one leaves the rest of the buffer at 0xEE.
std::unique_ptr<TfRecord> recordFrom(const Bytes& bytes)
{
    auto record = newRecord(0xEE);
    std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof record->bytes), record->bytes);
    return record;
}

// Copies the first n bytes for comparison with a Bytes value; n must not exceed the buffer size.
Bytes recordBytes(const TfRecord* record, std::size_t n)
{
    return Bytes(record->bytes, record->bytes + n);
}

// ---------------------------------------------------------------------------
// Record buffers

TEST(RecordBuffer, InitRecordWritesTheHeader)
{
    // The 0xAA fill proves that InitRecord itself wrote each of the 16 head bytes, the zeros
    // included.
    auto record = newRecord(0xAA);
    TfStatus st = kUntouched;
    EXPECT_EQ(xtf_InitRecord(&st, record.get(), 1100), 0);
    EXPECT_TRUE(untouched(st));
    // A record holding nothing but its head: length 16 (0x10), type 1100 (0x044C), seven zeros,
    // and the 40 that rawHead also writes. This equals rawHead(16, 1100).
    const Bytes want{0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x04, 0x4C,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28};
    EXPECT_EQ(recordBytes(record.get(), 16), want);
}

enum class Put { int16, int32, text };

// Describes one put: the length the buffer starts with, which function is called, where it writes
// and what. It then gives either the expected failure code, or the length afterwards and the bytes
// expected at the position.
struct PutCase {
    const char* name;
    std::uint32_t startLength;
    Put kind;
    int position;
    std::int32_t value;  // for the integers
    const char* text;    // for Put::text
    int code;            // 0: success, else the failure code (source 2)
    std::uint32_t length;  // the length afterwards, on success
    Bytes field;           // the bytes stored at the position, on success
};

class RecordPutField : public ::testing::TestWithParam<PutCase> {};

TEST_P(RecordPutField, StoresOrRefuses)
{
    const PutCase& c = GetParam();
    // Only the length word is set and the rest stays 0xAA, so any byte the put writes or zeroes
    // shows up against the snapshot taken next.
    auto record = newRecord(0xAA);
    setLength(record.get(), c.startLength);
    const Bytes before = recordBytes(record.get(), TF_MAX_RECORD);

    TfStatus st = kUntouched;
    // -99 is no position a put can hand out, so the check below can see whether PutString wrote
    // next.
    int next = -99;
    int result = 0;
    switch (c.kind) {
    case Put::int16: result = xtf_PutINT16(&st, record.get(), c.position, c.value); break;
    case Put::int32: result = xtf_PutINT32(&st, record.get(), c.position, c.value); break;
    case Put::text: result = xtf_PutString(&st, record.get(), c.position, &next, c.text); break;
    }

    // A refused put must leave every byte as it was, the length word included: no partial write
    // and no zeroed gap.
    if (c.code != 0) {
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(failedWith(st, TF_SRC_RECORD, c.code));
        EXPECT_EQ(recordBytes(record.get(), TF_MAX_RECORD), before) << "a refused put changed the buffer";
        return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(untouched(st));
    EXPECT_EQ(lengthOf(record.get()), c.length);
    // For text, next equals the new length, which is the position plus the text plus its NUL. In
    // text_shortens_record that is 24 + 2 + 1 = 27, so the length drops from 40 to 27.
    if (c.kind == Put::text) {
        EXPECT_EQ(next, static_cast<int>(c.length));
    }

    const std::size_t pos = static_cast<std::size_t>(c.position);
    const std::size_t end = pos + c.field.size();
    EXPECT_EQ(Bytes(record->bytes + pos, record->bytes + end), c.field);
    // Starts at 4 because the length word was already checked through lengthOf above.
    for (std::size_t i = 4; i < TF_MAX_RECORD; ++i) {
        if (i >= pos && i < end)
            continue;
        // The gap between the old length and the field is zeroed; every
        // other byte is left as it was.
        const bool gap = i >= c.startLength && i < pos;
        // In int16_fills_gap the start length is 16 and the position is 20. Bytes 16 to 19 must
        // now be zero, bytes 20 and 21 hold 12 34, and the length becomes 22.
        const unsigned char want = gap ? 0 : before[i];
        if (record->bytes[i] != want) {
            // Stops at the first wrong byte, so one mistake does not produce thousands of failure
            // lines.
            ADD_FAILURE() << "byte " << i << " is " << int{record->bytes[i]} << ", wanted " << int{want};
            break;
        }
    }
}

// The cases show the rules. An integer put sets the length to the larger of the old length and the
// field's end, so 22 stays 22 for a field at 18. A text put sets the length to the text's end even
// when that is shorter. Only the low 16 bits of an INT16 are kept: 0x1FFFE gives FF FE. A field
// not wholly inside the 4096 bytes, a negative position, or a start length outside 16 to 4096 is
// refused with TF_ERR_BAD_LENGTH. The case names become test names, so each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordPutField,
    ::testing::Values(
        PutCase{"int16_fills_gap", 16, Put::int16, 20, 0x1234, nullptr, 0, 22, {0x12, 0x34}},
        PutCase{"int16_inside_keeps_length", 22, Put::int16, 18, 0x0102, nullptr, 0, 22, {0x01, 0x02}},
        PutCase{"int16_low_bits_only", 16, Put::int16, 16, 0x1FFFE, nullptr, 0, 18, {0xFF, 0xFE}},
        PutCase{"int16_negative", 16, Put::int16, 16, -2, nullptr, 0, 18, {0xFF, 0xFE}},
        PutCase{"int16_last_bytes", 16, Put::int16, 4094, 0x0A0B, nullptr, 0, 4096, {0x0A, 0x0B}},
        PutCase{"int16_past_buffer", 16, Put::int16, 4095, 1, nullptr, TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"int16_negative_position", 16, Put::int16, -1, 1, nullptr, TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"int16_huge_position", 16, Put::int16, INT_MAX, 1, nullptr, TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"int32_grows", 16, Put::int32, 16, 0x01020304, nullptr, 0, 20, {1, 2, 3, 4}},
        PutCase{"int32_straddles_end", 18, Put::int32, 16, -1, nullptr, 0, 20, {0xFF, 0xFF, 0xFF, 0xFF}},
        PutCase{"int32_last_bytes", 16, Put::int32, 4092, 0x7F000001, nullptr, 0, 4096, {0x7F, 0, 0, 1}},
        PutCase{"int32_past_buffer", 16, Put::int32, 4093, 1, nullptr, TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"int32_negative_position", 16, Put::int32, -4, 1, nullptr, TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"length_below_16", 15, Put::int16, 20, 1, nullptr, TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"length_zero", 0, Put::int32, 20, 1, nullptr, TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"length_above_4096", 4097, Put::int16, 20, 1, nullptr, TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"length_huge", 0xFFFFFFFF, Put::text, 20, 0, "a", TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"text_shortens_record", 40, Put::text, 24, 0, "ab", 0, 27, {'a', 'b', 0}},
        PutCase{"text_fills_gap", 20, Put::text, 30, 0, "xyz", 0, 34, {'x', 'y', 'z', 0}},
        PutCase{"text_empty", 16, Put::text, 16, 0, "", 0, 17, {0}},
        PutCase{"text_ends_at_buffer_end", 16, Put::text, 4092, 0, "abc", 0, 4096, {'a', 'b', 'c', 0}},
        PutCase{"text_past_buffer", 16, Put::text, 4092, 0, "abcd", TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"text_huge_position", 16, Put::text, INT_MAX, 0, "", TF_ERR_BAD_LENGTH, 0, {}},
        PutCase{"text_negative_position", 16, Put::text, -1, 0, "", TF_ERR_BAD_LENGTH, 0, {}}),
    [](const ::testing::TestParamInfo<PutCase>& info) { return std::string(info.param.name); });

// Text of 4096 characters placed at 16 would end at 16 + 4096 + 1 = 4113, past the buffer. The
// refusal leaves the length at 16 and next at its -99.
TEST(RecordBuffer, PutTextLongerThanBufferIsRefused)
{
    auto record = newRecord(0);
    TfStatus st = kUntouched;
    xtf_InitRecord(&st, record.get(), 1);
    const std::string text(TF_MAX_RECORD, 'q');
    int next = -99;
    EXPECT_EQ(xtf_PutString(&st, record.get(), 16, &next, text.c_str()), -1);
    EXPECT_TRUE(failedWith(st, TF_SRC_RECORD, TF_ERR_BAD_LENGTH));
    EXPECT_EQ(lengthOf(record.get()), 16u);
    EXPECT_EQ(next, -99);
}

// Describes one integer read: the record length, the width, where to read and which bytes to store
// there, then the value expected back and whether the read fails.
struct GetIntCase {
    const char* name;
    std::uint32_t length;
    bool wide;  // INT32, else INT16
    int position;
    Bytes stored;  // written at the position when it lies in the buffer
    std::int32_t result;
    bool fails;  // -1 with 1002
};

class RecordGetInteger : public ::testing::TestWithParam<GetIntCase> {};

TEST_P(RecordGetInteger, ReadsWithinTheRecord)
{
    const GetIntCase& c = GetParam();
    auto record = newRecord(0x5A);
    setLength(record.get(), c.length);
    if (c.position >= 0 && c.position + c.stored.size() <= TF_MAX_RECORD)
        place(record.get(), c.position, c.stored);
    // Integer reads must never change the buffer, whatever the position or the length word.
    const Bytes before = recordBytes(record.get(), TF_MAX_RECORD);

    TfStatus st = kUntouched;
    const std::int32_t got = c.wide ? xtf_GetINT32(&st, record.get(), c.position)
                                    : xtf_GetINT16(&st, record.get(), c.position);
    EXPECT_EQ(got, c.result);
    // -1 is also a valid INT32 value, as int32_all_ones_is_data shows, so only the status tells a
    // failed read from one that found all ones.
    if (c.fails) {
        EXPECT_TRUE(failedWith(st, TF_SRC_RECORD, TF_ERR_FIELD_OUTSIDE));
    } else {
        EXPECT_TRUE(untouched(st));
    }
    EXPECT_EQ(recordBytes(record.get(), TF_MAX_RECORD), before);
}

// A field lying past the record length, or straddling it, reads as 0 without failing; for example,
// int32_straddles_length reads bytes 33 to 36 of a 36-byte record. Only a field leaving the
// 4096-byte buffer, or a negative position, fails. The length word is not checked for reads: with
// 0xFFFFFFFF the read at 100 still gives 7. INT16 is read unsigned (FF FE gives 65534) and INT32
// signed (80 00 00 01 gives INT32_MIN + 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordGetInteger,
    ::testing::Values(
        GetIntCase{"int32_value", 36, true, 32, {0x00, 0x00, 0x01, 0x02}, 258, false},
        GetIntCase{"int32_all_ones_is_data", 24, true, 20, {0xFF, 0xFF, 0xFF, 0xFF}, -1, false},
        GetIntCase{"int32_high_bit", 4096, true, 4092, {0x80, 0x00, 0x00, 0x01}, INT32_MIN + 1, false},
        GetIntCase{"int32_beyond_length", 36, true, 40, {1, 2, 3, 4}, 0, false},
        GetIntCase{"int32_straddles_length", 36, true, 33, {1, 2, 3, 4}, 0, false},
        GetIntCase{"int32_past_buffer", 4096, true, 4093, {}, -1, true},
        GetIntCase{"int32_far_past_buffer", 4096, true, INT_MAX, {}, -1, true},
        GetIntCase{"int32_negative", 4096, true, -1, {}, -1, true},
        GetIntCase{"int32_garbage_length", 0xFFFFFFFF, true, 100, {0, 0, 0, 7}, 7, false},
        GetIntCase{"int16_unsigned", 22, false, 20, {0xFF, 0xFE}, 65534, false},
        GetIntCase{"int16_straddles_length", 22, false, 21, {0x12, 0x34}, 0, false},
        GetIntCase{"int16_last_bytes", 4096, false, 4094, {0x12, 0x34}, 0x1234, false},
        GetIntCase{"int16_past_buffer", 4096, false, 4095, {}, -1, true},
        GetIntCase{"int16_negative", 4096, false, -2, {}, -1, true}),
    [](const ::testing::TestParamInfo<GetIntCase>& info) { return std::string(info.param.name); });

// Describes one text read: where the text starts and what is stored there, in a buffer otherwise
// full of 'x'. It then gives the expected text, the next position, and the byte, if any, where the
// read must have written a NUL.
struct GetTextCase {
    const char* name;
    std::uint32_t length;
    int position;
    Bytes stored;      // written at the position (the rest of the buffer is 'x')
    bool fails;        // NULL / -1 with 1002
    std::string text;  // the text handed out
    int next;
    int cutAt;         // where a NUL must have been written, -1 none
};

// With no NUL before the record length, the reader ends the text by writing one. In
// no_nul_before_end the length is 20 and "abcd" sits at 16 to 19, so a NUL goes to byte 20, the
// text is "abcd" and next is 21. In a 4096-byte or garbage-length record the NUL goes to the last
// byte, 4095, cutting the six x's from 4090 to five, with next 4096. At or past the length the
// text is empty, a NUL is written at the position, and next stays there.
const GetTextCase kTextCases[] = {
    {"terminated", 40, 16, {'a', 'b', 0}, false, "ab", 19, -1},
    {"empty_text", 40, 20, {0}, false, "", 21, -1},
    {"at_record_end", 40, 40, {}, false, "", 40, 40},
    {"beyond_record_end", 40, 50, {}, false, "", 50, 50},
    {"no_nul_before_end", 20, 16, {'a', 'b', 'c', 'd'}, false, "abcd", 21, 20},
    {"nul_just_past_end_ignored", 20, 16, {'a', 'b', 'c', 'd', 0}, false, "abcd", 21, 20},
    {"no_nul_full_record", 4096, 4090, {}, false, "xxxxx", 4096, 4095},
    {"no_nul_garbage_length", 0xFFFFFFFF, 4090, {}, false, "xxxxx", 4096, 4095},
    {"last_byte_of_full_record", 4096, 4095, {}, false, "", 4096, 4095},
    {"position_past_buffer", 4096, 4096, {}, true, "", 0, -1},
    {"position_negative", 4096, -1, {}, true, "", 0, -1},
};

TEST(RecordBuffer, GetStrPtrStaysInsideTheBuffer)
{
    for (const GetTextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        auto record = newRecord('x');
        setLength(record.get(), c.length);
        // Failing positions lie outside the buffer, so nothing is placed for them.
        if (!c.fails)
            place(record.get(), c.position, c.stored);
        // The expected buffer is the placed one plus the NUL the read must write at cutAt.
        Bytes want = recordBytes(record.get(), TF_MAX_RECORD);
        if (c.cutAt >= 0)
            want[static_cast<std::size_t>(c.cutAt)] = 0;

        TfStatus st = kUntouched;
        int next = -99;
        char* text = xtf_GetStrPtr(&st, record.get(), c.position, &next);
        if (c.fails) {
            EXPECT_EQ(text, nullptr);
            EXPECT_TRUE(failedWith(st, TF_SRC_RECORD, TF_ERR_FIELD_OUTSIDE));
        } else {
            ASSERT_NE(text, nullptr);
            // The pointer must point into the record itself, not at a copy; this is why the
            // written NUL shows up in the buffer.
            EXPECT_EQ(text, reinterpret_cast<char*>(record->bytes + c.position)) << "not in place";
            EXPECT_EQ(std::string(text), c.text);
            EXPECT_EQ(next, c.next);
            EXPECT_TRUE(untouched(st));
        }
        EXPECT_EQ(recordBytes(record.get(), TF_MAX_RECORD), want);
    }
}

TEST(RecordBuffer, GetStringCopiesBoundedAndLeavesRecord)
{
    // Pairs an entry of kTextCases with an output size and the text expected in the output.
    struct Case {
        const char* name;
        std::size_t c;  // index into kTextCases
        int size;
        std::string text;
    };
    // cut_by_size reads "abcd" with size 3 and gets "ab": size counts the NUL, so at most size - 1
    // characters are copied. For the same reason, size_one gives the empty text.
    const Case cases[] = {
        {"whole_text", 0, 10, "ab"},
        {"cut_by_size", 4, 3, "ab"},
        {"size_one", 0, 1, ""},
        {"no_nul_before_end", 4, 100, "abcd"},
        {"beyond_record_end", 3, 10, ""},
        {"no_nul_full_record", 6, 100, "xxxxx"},
        {"no_nul_garbage_length", 7, 100, "xxxxx"},
        {"position_past_buffer", 9, 10, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const GetTextCase& c = kTextCases[k.c];
        auto record = newRecord('x');
        setLength(record.get(), c.length);
        if (!c.fails)
            place(record.get(), c.position, c.stored);
        const Bytes before = recordBytes(record.get(), TF_MAX_RECORD);

        TfStatus st = kUntouched;
        int next = -99;
        // One byte more than size, filled with '#', so a write at out[size] is caught below.
        std::vector<char> out(static_cast<std::size_t>(k.size) + 1, '#');
        const int result = xtf_GetString(&st, record.get(), c.position, &next, out.data(), k.size);
        if (c.fails) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(failedWith(st, TF_SRC_RECORD, TF_ERR_FIELD_OUTSIDE));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(untouched(st));
            EXPECT_EQ(std::string(out.data()), k.text);
            // next still follows the text in the record, not the copy: in cut_by_size it is 21
            // although only "ab" was copied.
            EXPECT_EQ(next, c.next);
            EXPECT_EQ(out[static_cast<std::size_t>(k.size)], '#') << "wrote past size";
        }
        // Unlike GetStrPtr, the copy leaves the record unchanged even when no NUL comes before the
        // end; in no_nul_before_end, byte 20 stays 'x'.
        EXPECT_EQ(recordBytes(record.get(), TF_MAX_RECORD), before);
    }
}

TEST(RecordBuffer, TextsFollowOneAnother)
{
    // Put then get back a sequence of fields by their next positions.
    auto record = newRecord(0xAA);
    TfStatus st = kUntouched;
    xtf_InitRecord(&st, record.get(), 22100);
    // The INT16 at 16 makes the length 18. "Ann" at 18 ends with its NUL at 21, so next is 22. The
    // empty text takes only byte 22 (next 23), and "Bo" takes 23 to 25, giving 26.
    ASSERT_EQ(xtf_PutINT16(&st, record.get(), 16, 3), 0);
    int next = 0;
    ASSERT_EQ(xtf_PutString(&st, record.get(), 18, &next, "Ann"), 0);
    ASSERT_EQ(next, 22);
    ASSERT_EQ(xtf_PutString(&st, record.get(), next, &next, ""), 0);
    ASSERT_EQ(xtf_PutString(&st, record.get(), next, &next, "Bo"), 0);
    ASSERT_EQ(next, 26);
    // The built record must equal one laid out by hand: the 16-byte head with length 26 and type
    // 22100, then 00 03, "Ann", NUL, NUL, "Bo", NUL.
    EXPECT_EQ(recordBytes(record.get(), 26),
              rawRecord(26, 22100, {0x00, 0x03, 'A', 'n', 'n', 0, 0, 'B', 'o', 0}));

    int pos = 18;
    std::vector<std::string> texts;
    // Each call moves pos just past the NUL it read, so even the empty text advances it by one,
    // and the loop ends at 26 after three texts.
    while (pos < 26) {
        const char* t = xtf_GetStrPtr(&st, record.get(), pos, &pos);
        ASSERT_NE(t, nullptr);
        texts.emplace_back(t);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Ann", "", "Bo"}));
    EXPECT_EQ(xtf_GetINT16(&st, record.get(), 16), 3);
    EXPECT_TRUE(untouched(st));
}

// ---------------------------------------------------------------------------
// Record files

// Closes a handle at the end of a test, also when an assertion stopped it.
struct Closer {
    // 0 means there is nothing to close. Tests set it to 0 after closing by hand, so the
    // destructor does not close the same handle twice; the -1 of a failed open is skipped by the >
    // 0 test.
    TfHandle handle = 0;
    ~Closer()
    {
        if (handle > 0) {
            TfStatus st{};
            xtf_CloseFile(&st, handle);
        }
    }
};

class RecordFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp needs the trailing XXXXXX and replaces it in place in pattern's buffer, which
        // then names the new directory.
        const std::filesystem::path base = std::filesystem::temp_directory_path() / "amltfXXXXXX";
        std::string pattern = base.string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    // The three records of the usual fixture file.
    const Bytes recA = rawRecord(24, 1100, {1, 2, 3, 4, 5, 6, 7, 8});
    const Bytes recB = rawRecord(20, 22100, {0, 0, 0, 5});
    const Bytes recC = rawRecord(28, 20010, {'n', 'a', 'm', 'e', 0});
    // The offsets follow from the sizes: A starts after the 8-byte header, B at 8 + 24 = 32, C at
    // 32 + 20 = 52, and the file ends at 52 + 28 = 80.
    const long offA = 8, offB = 32, offC = 52, offEnd = 80;

    // Each call rewrites the file from scratch, so a test that changed it gets the original three
    // records back, and a test may call it repeatedly.
    std::string threeRecords()
    {
        const std::string p = path("three.tf");
        writeFile(p, kHeader + recA + recB + recC);
        return p;
    }

    std::string dir_;
};

TEST_F(RecordFile, NewFileHoldsOnlyTheHeader)
{
    const std::string p = path("new.tf");
    TfStatus st = kUntouched;
    // With no slot in use, the first handle is TF_HANDLE_BASE.
    const TfHandle h = xtf_CreateNamedFile(&st, p.c_str());
    ASSERT_EQ(h, TF_HANDLE_BASE);
    EXPECT_EQ(xtf_CloseFile(&st, h), 0);
    EXPECT_TRUE(untouched(st));
    EXPECT_EQ(readFile(p), kHeader);
}

TEST_F(RecordFile, CreateTruncatesAnExistingFile)
{
    const std::string p = threeRecords();
    TfStatus st = kUntouched;
    Closer f{xtf_CreateNamedFile(&st, p.c_str())};
    ASSERT_GT(f.handle, 0);
    auto rec = newRecord(0);
    // A read at the end returns 1, not -1, and sets the end-of-file status; here that shows the
    // old records are gone.
    EXPECT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 1) << "old records still there";
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_END_OF_FILE));
    st = kUntouched;
    EXPECT_EQ(xtf_CloseFile(&st, f.handle), 0);
    f.handle = 0;
    EXPECT_EQ(readFile(p), kHeader);
}

TEST_F(RecordFile, NewFileIsOwnerOnly)
{
    const std::string p = path("mode.tf");
    // The umask is cleared so the file mode shows what the create asks for, not what the process
    // umask would remove. It is restored at once because umask is process-wide.
    const mode_t old = ::umask(0);
    TfStatus st = kUntouched;
    const TfHandle h = xtf_CreateNamedFile(&st, p.c_str());
    ::umask(old);
    ASSERT_GT(h, 0);
    xtf_CloseFile(&st, h);
    struct stat sb {};
    ASSERT_EQ(::stat(p.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0600u);
}

TEST_F(RecordFile, CreateRefusesALinkAtThePath)
{
    const std::string target = path("target");
    writeFile(target, Bytes{'k', 'e', 'e', 'p'});
    struct Case {
        const char* name;
        std::string pointsTo;
    };
    // One link points at an existing file and the other at a path that does not exist yet. Both
    // must be refused with the system error ELOOP.
    const Case cases[] = {{"to_existing_file", target}, {"dangling", path("would_be_created")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = path(c.name);
        ASSERT_EQ(::symlink(c.pointsTo.c_str(), link.c_str()), 0);
        TfStatus st = kUntouched;
        Closer f{xtf_CreateNamedFile(&st, link.c_str())};
        EXPECT_EQ(f.handle, -1);
        EXPECT_TRUE(failedWith(st, TF_SRC_SYSTEM, ELOOP));
    }
    // The refused creates neither truncated the first link's target nor created the dangling
    // link's target.
    EXPECT_EQ(readFile(target), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(std::filesystem::exists(path("would_be_created")));
}

TEST_F(RecordFile, OpenChecksTheHeaderAndFreesTheSlot)
{
    struct Case {
        const char* name;
        Bytes content;
        int source;  // -1: opens
        int code;
    };
    const Case cases[] = {
        {"valid", kHeader + recA, -1, 0},
        {"header_only", kHeader, -1, 0},
        {"magic_off_by_one", fileHeader(12345679, 1), TF_SRC_FILE, TF_ERR_BAD_HEADER},
        {"magic_little_endian", Bytes{0x4E, 0x61, 0xBC, 0x00, 0, 0, 0, 1}, TF_SRC_FILE, TF_ERR_BAD_HEADER},
        {"version_2", fileHeader(12345678, 2), TF_SRC_FILE, TF_ERR_BAD_HEADER},
        {"version_0", fileHeader(12345678, 0), TF_SRC_FILE, TF_ERR_BAD_HEADER},
        {"version_little_endian", fileHeader(12345678, 0x01000000), TF_SRC_FILE, TF_ERR_BAD_HEADER},
        {"short_header", Bytes{0x00, 0xBC, 0x61, 0x4E, 0x00, 0x00, 0x00}, TF_SRC_FILE, TF_ERR_BAD_HEADER},
        {"empty", Bytes{}, TF_SRC_FILE, TF_ERR_BAD_HEADER},
    };
    // Every case is tried both read-only and writable, since the header checks must hold in both
    // modes.
    for (int writable = 0; writable <= 1; ++writable) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (writable ? " writable" : " read-only"));
            const std::string p = path(c.name);
            writeFile(p, c.content);
            TfStatus st = kUntouched;
            Closer f{xtf_OpenNamedFile(&st, p.c_str(), writable)};
            if (c.source < 0) {
                // The Closer goes out of scope at the continue, so the slot is free again before
                // the next case.
                EXPECT_EQ(f.handle, TF_HANDLE_BASE);
                EXPECT_TRUE(untouched(st));
                continue;
            }
            EXPECT_EQ(f.handle, -1);
            EXPECT_TRUE(failedWith(st, c.source, c.code));
            // The slot of the refused file is free again.
            Closer g{xtf_OpenNamedFile(&st, threeRecords().c_str(), writable)};
            // Getting TF_HANDLE_BASE again shows the refused open kept no slot; g closes this
            // handle at the end of the iteration.
            EXPECT_EQ(g.handle, TF_HANDLE_BASE);
        }
        TfStatus st = kUntouched;
        // A missing file is reported with the system source and ENOENT, not as a bad header.
        EXPECT_EQ(xtf_OpenNamedFile(&st, path("missing").c_str(), writable), -1);
        EXPECT_TRUE(failedWith(st, TF_SRC_SYSTEM, ENOENT));
    }
}

TEST_F(RecordFile, EightSlots)
{
    const std::string p = threeRecords();
    TfStatus st = kUntouched;
    Closer open[TF_MAX_FILES];
    // Handles come out in slot order, TF_HANDLE_BASE + i, and i % 2 alternates read-only and
    // writable opens.
    for (int i = 0; i < TF_MAX_FILES; ++i) {
        open[i].handle = xtf_OpenNamedFile(&st, p.c_str(), i % 2);
        ASSERT_EQ(open[i].handle, TF_HANDLE_BASE + i);
    }
    EXPECT_TRUE(untouched(st));

    // With every slot taken, open fails with TF_ERR_NO_SLOT. The status is reset before the create
    // so that the create's own failure is checked.
    EXPECT_EQ(xtf_OpenNamedFile(&st, p.c_str(), 0), -1);
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_SLOT));
    // A create refused for want of a slot leaves the path alone.
    st = kUntouched;
    EXPECT_EQ(xtf_CreateNamedFile(&st, p.c_str()), -1);
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_SLOT));
    // The create that found no slot left the file holding all three records, so the path is not
    // touched when no slot is free.
    EXPECT_EQ(readFile(p), kHeader + recA + recB + recC);

    // The first free slot is taken again.
    st = kUntouched;
    ASSERT_EQ(xtf_CloseFile(&st, TF_HANDLE_BASE + 3), 0);
    open[3].handle = 0;
    open[3].handle = xtf_OpenNamedFile(&st, p.c_str(), 0);
    EXPECT_EQ(open[3].handle, TF_HANDLE_BASE + 3);
    // The reused slot reads from its own start.
    auto rec = newRecord(0);
    // The reopened slot starts just after the header and returns record A, whatever the closed
    // stream in that slot had done.
    ASSERT_EQ(xtf_ReadRecord(&st, open[3].handle, rec.get()), 0);
    EXPECT_EQ(recordBytes(rec.get(), recA.size()), recA);
    EXPECT_TRUE(untouched(st));
}

TEST_F(RecordFile, HandlesThatNameNoOpenFile)
{
    const std::string p = threeRecords();
    TfStatus st = kUntouched;
    // Opened and closed at once, so this handle names a slot that is now free.
    const TfHandle closed = xtf_OpenNamedFile(&st, p.c_str(), 1);
    ASSERT_EQ(closed, TF_HANDLE_BASE);
    ASSERT_EQ(xtf_CloseFile(&st, closed), 0);

    auto rec = newRecord(0);
    // rec is a valid 16-byte record of type 1100, so for overwrite and append the handle is the
    // only thing wrong.
    xtf_InitRecord(&st, rec.get(), 1100);
    using Call = std::function<long(TfStatus*, TfHandle)>;
    const std::pair<const char*, Call> calls[] = {
        {"ReadRecord", [&](TfStatus* s, TfHandle h) { return long{xtf_ReadRecord(s, h, rec.get())}; }},
        {"UnreadRecord", [](TfStatus* s, TfHandle h) { return long{xtf_UnreadRecord(s, h)}; }},
        {"OverwriteRecord", [&](TfStatus* s, TfHandle h) { return long{xtf_OverwriteRecord(s, h, rec.get())}; }},
        {"AppendRecord", [&](TfStatus* s, TfHandle h) { return long{xtf_AppendRecord(s, h, rec.get())}; }},
        {"MarkNextRecord", [](TfStatus* s, TfHandle h) { return xtf_MarkNextRecord(s, h); }},
        {"MarkPrevRecord", [](TfStatus* s, TfHandle h) { return xtf_MarkPrevRecord(s, h); }},
        {"GotoRecord", [](TfStatus* s, TfHandle h) { return long{xtf_GotoRecord(s, h, 8)}; }},
        {"UnreadFile", [](TfStatus* s, TfHandle h) { return long{xtf_UnreadFile(s, h)}; }},
        {"FlushFile", [](TfStatus* s, TfHandle h) { return long{xtf_FlushFile(s, h)}; }},
        {"CloseFile", [](TfStatus* s, TfHandle h) { return long{xtf_CloseFile(s, h)}; }},
    };
    // -1, 0, a number far from any slot, the closed handle, one past the last slot, and 2000 must
    // all be refused by each call with TF_ERR_BAD_HANDLE.
    const TfHandle handles[] = {-1, 0, 999, closed, TF_HANDLE_BASE + TF_MAX_FILES, 1000 + 1000};
    for (const auto& [name, call] : calls) {
        for (TfHandle h : handles) {
            if (h == 0 && std::string(name) == "CloseFile")
                continue;  // closing handle 0 is allowed, below
            SCOPED_TRACE(std::string(name) + " " + std::to_string(h));
            st = kUntouched;
            EXPECT_EQ(call(&st, h), -1);
            EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_BAD_HANDLE));
        }
    }
    st = kUntouched;
    // Handle 0 is the one value CloseFile accepts with no open file behind it: the call succeeds
    // and leaves the status untouched.
    EXPECT_EQ(xtf_CloseFile(&st, 0), 0);
    EXPECT_TRUE(untouched(st));
}

TEST_F(RecordFile, ReadsRecordsThenEndOfFile)
{
    for (int writable = 0; writable <= 1; ++writable) {
        SCOPED_TRACE(writable ? "writable" : "read-only");
        TfStatus st = kUntouched;
        Closer f{xtf_OpenNamedFile(&st, threeRecords().c_str(), writable)};
        ASSERT_GT(f.handle, 0);
        auto rec = newRecord(0xEE);
        // Before each read, MarkNextRecord gives the offset of the record the read returns. After
        // the read, MarkPrevRecord gives the same offset, that of the record just read.
        const std::pair<long, const Bytes*> expected[] = {{offA, &recA}, {offB, &recB}, {offC, &recC}};
        for (const auto& [offset, bytes] : expected) {
            EXPECT_EQ(xtf_MarkNextRecord(&st, f.handle), offset);
            ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
            EXPECT_EQ(recordBytes(rec.get(), bytes->size()), *bytes);
            EXPECT_EQ(xtf_MarkPrevRecord(&st, f.handle), offset);
        }
        EXPECT_TRUE(untouched(st));
        // After the last record, the next offset is the file size, 80.
        EXPECT_EQ(xtf_MarkNextRecord(&st, f.handle), offEnd);
        // The end is sticky: reading again still returns 1 with the end-of-file status.
        for (int again = 0; again < 2; ++again) {
            st = kUntouched;
            EXPECT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 1);
            EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_END_OF_FILE));
        }
    }
}

TEST_F(RecordFile, BadRecordLengthsFailWithoutOverrun)
{
    // A full 4096-byte record whose last byte is made nonzero, so a good read shows that byte
    // arrived, and the cut copy lacks exactly that byte.
    Bytes fullRecord = rawRecord(4096, 7, {'z'});
    fullRecord.back() = 0x99;
    struct Case {
        const char* name;
        Bytes tail;  // what follows record A
        int result;
        int code;
    };
    // Each tail follows record A. These fail with TF_ERR_BAD_LENGTH: lengths below 16 or above
    // 4096, lengths with the sign bit set or all ones, a length word cut short, and a body shorter
    // than its length (body_cut claims 40 but only 30 bytes follow). 16 and 4096 are the two ends
    // of the accepted range.
    const Case cases[] = {
        {"length_10", rawRecord(10, 1100), -1, TF_ERR_BAD_LENGTH},
        {"length_15", rawRecord(15, 1100), -1, TF_ERR_BAD_LENGTH},
        {"length_0", rawRecord(0, 1100), -1, TF_ERR_BAD_LENGTH},
        {"length_4097", rawRecord(4097, 1100), -1, TF_ERR_BAD_LENGTH},
        {"length_8192", rawRecord(8192, 1100), -1, TF_ERR_BAD_LENGTH},
        {"length_sign_bit", rawHead(0x80000010, 1100) + Bytes(64, 0), -1, TF_ERR_BAD_LENGTH},
        {"length_all_ones", rawHead(0xFFFFFFFF, 1100) + Bytes(64, 0), -1, TF_ERR_BAD_LENGTH},
        {"length_cut", Bytes{0x00, 0x00}, -1, TF_ERR_BAD_LENGTH},
        {"length_cut_one_byte", Bytes{0x00}, -1, TF_ERR_BAD_LENGTH},
        {"body_cut", rawHead(40, 1100) + Bytes(14, 0), -1, TF_ERR_BAD_LENGTH},
        {"body_cut_before_type", Bytes{0x00, 0x00, 0x00, 0x14, 0x00}, -1, TF_ERR_BAD_LENGTH},
        {"full_record_cut", Bytes(fullRecord.begin(), fullRecord.end() - 1), -1, TF_ERR_BAD_LENGTH},
        {"length_16", rawRecord(16, 1100), 0, 0},
        {"length_4096", fullRecord, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = path(c.name);
        writeFile(p, kHeader + recA + c.tail);
        TfStatus st = kUntouched;
        Closer f{xtf_OpenNamedFile(&st, p.c_str(), 0)};
        ASSERT_GT(f.handle, 0);
        auto rec = newRecord(0xEE);
        // Record A is read first, so the tail is the second read and there is an earlier record
        // for MarkPrevRecord to name.
        ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
        EXPECT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), c.result);
        if (c.result == 0) {
            EXPECT_TRUE(untouched(st));
            EXPECT_EQ(recordBytes(rec.get(), c.tail.size()), c.tail);
            // After a good read, the record just read starts at 8 + 24 = 32, right after A.
            EXPECT_EQ(xtf_MarkPrevRecord(&st, f.handle), offA + 24);
        } else {
            EXPECT_TRUE(failedWith(st, TF_SRC_FILE, c.code));
            // A failed read does not become the record to unread.
            st = kUntouched;
            // Still offA, because the failed read did not replace A as the last record read.
            EXPECT_EQ(xtf_MarkPrevRecord(&st, f.handle), offA);
        }
    }
}

TEST_F(RecordFile, UnreadOnlyOnce)
{
    TfStatus st = kUntouched;
    Closer f{xtf_OpenNamedFile(&st, threeRecords().c_str(), 0)};
    ASSERT_GT(f.handle, 0);
    auto rec = newRecord(0);

    // Before any read there is nothing to unread and no previous record.
    EXPECT_EQ(xtf_UnreadRecord(&st, f.handle), -1) << "nothing read yet";
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_RECORD));
    st = kUntouched;
    EXPECT_EQ(xtf_MarkPrevRecord(&st, f.handle), -1);
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_RECORD));

    st = kUntouched;
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    // The unread after reading A and B moves back to B, so the next offset is 32.
    EXPECT_EQ(xtf_UnreadRecord(&st, f.handle), 0);
    EXPECT_EQ(xtf_MarkNextRecord(&st, f.handle), offB);
    EXPECT_TRUE(untouched(st));
    // Unread steps back only once: a second unread in a row fails with TF_ERR_NO_RECORD.
    EXPECT_EQ(xtf_UnreadRecord(&st, f.handle), -1) << "second unread";
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_RECORD));

    st = kUntouched;
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    EXPECT_EQ(recordBytes(rec.get(), recB.size()), recB);
    EXPECT_EQ(xtf_UnreadRecord(&st, f.handle), 0) << "a new read may be unread again";
    EXPECT_TRUE(untouched(st));
}

TEST_F(RecordFile, MarkGotoAndRewind)
{
    TfStatus st = kUntouched;
    Closer f{xtf_OpenNamedFile(&st, threeRecords().c_str(), 1)};
    ASSERT_GT(f.handle, 0);
    auto rec = newRecord(0);

    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    // After reading A, the mark is the offset of B, 32. It is kept and used with GotoRecord after
    // two more reads.
    const long mark = xtf_MarkNextRecord(&st, f.handle);
    EXPECT_EQ(mark, offB);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    EXPECT_EQ(xtf_GotoRecord(&st, f.handle, mark), 0);
    EXPECT_TRUE(untouched(st));
    EXPECT_EQ(xtf_UnreadRecord(&st, f.handle), -1) << "goto clears the record to unread";
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_RECORD));

    // The record gone to is the current one: it can be overwritten unread.
    st = kUntouched;
    auto other = recordFrom(rawRecord(20, 22300, {9, 9, 9, 9}));
    // B has length 20 and type 22100; the replacement has length 20 and type 22300, a change
    // RecordOverwrite shows is allowed.
    EXPECT_EQ(xtf_OverwriteRecord(&st, f.handle, other.get()), 0);
    EXPECT_TRUE(untouched(st));

    // UnreadFile rewinds to the first record, at offset 8.
    EXPECT_EQ(xtf_UnreadFile(&st, f.handle), 0);
    EXPECT_EQ(xtf_MarkNextRecord(&st, f.handle), offA);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    EXPECT_EQ(recordBytes(rec.get(), recA.size()), recA);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    // B's place between A and C now holds the overwritten record.
    EXPECT_EQ(recordBytes(rec.get(), 20), rawRecord(20, 22300, {9, 9, 9, 9}));
    EXPECT_TRUE(untouched(st));

    // A negative offset is refused with the system error EINVAL.
    EXPECT_EQ(xtf_GotoRecord(&st, f.handle, -5), -1);
    EXPECT_TRUE(failedWith(st, TF_SRC_SYSTEM, EINVAL));
}

// Describes one overwrite of record B: the type B is stored with, the length and type of the new
// record, and the failure code, or 0 for success.
struct OverwriteCase {
    const char* name;
    std::uint32_t storedType;  // type of record B in the file
    std::uint32_t length;      // the new record
    std::uint32_t type;
    int code;  // 0 success
};

// Combines the file fixture with a parameter, so each case gets its own temporary directory.
class RecordOverwrite : public RecordFile, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(RecordOverwrite, InPlaceOnlyWithSameLengthAndType)
{
    const OverwriteCase& c = GetParam();
    const Bytes storedB = rawRecord(20, c.storedType, {0, 0, 0, 5});
    const Bytes original = kHeader + recA + storedB + recC;
    const std::string p = path("ow.tf");
    writeFile(p, original);

    TfStatus st = kUntouched;
    Closer f{xtf_OpenNamedFile(&st, p.c_str(), 1)};
    ASSERT_GT(f.handle, 0);
    auto rec = newRecord(0);
    // Reading A then B makes B the current record, the one the overwrite replaces.
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);

    // The lengths 5000 and 8 lie outside 16 to 4096, so those cases expect TF_ERR_BAD_LENGTH
    // rather than a mismatch, although the lengths also differ from B's 20.
    const Bytes replacement = rawRecord(c.length, c.type, {0xAB, 0xCD, 0xEF, 0x01});
    auto newRec = recordFrom(replacement);
    const int result = xtf_OverwriteRecord(&st, f.handle, newRec.get());
    // A refused overwrite must leave the file byte for byte as written; the file is read only
    // after the close.
    if (c.code != 0) {
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(failedWith(st, TF_SRC_FILE, c.code));
        EXPECT_EQ(xtf_CloseFile(&st, f.handle), 0);
        f.handle = 0;
        EXPECT_EQ(readFile(p), original);
        return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(untouched(st));
    // The position is just after the rewritten record: the next read, right
    // after the write, gives the record behind it.
    EXPECT_EQ(xtf_MarkNextRecord(&st, f.handle), offC);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    EXPECT_EQ(recordBytes(rec.get(), recC.size()), recC);
    EXPECT_TRUE(untouched(st));
    EXPECT_EQ(xtf_CloseFile(&st, f.handle), 0);
    f.handle = 0;
    EXPECT_EQ(readFile(p), kHeader + recA + replacement + recC);
}

// The length must match, and the type must either equal the stored one or both types must lie in
// 22000 to 22300. 22000 to 22300 passes; 21999 to 22000, 22300 to 22301 and 22100 to 20010 do not.
// A buffer length outside 16 to 4096 is reported as TF_ERR_BAD_LENGTH, not as a mismatch.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordOverwrite,
    ::testing::Values(OverwriteCase{"same_type", 1100, 20, 1100, 0},
                      OverwriteCase{"category_change", 22100, 20, 22300, 0},
                      OverwriteCase{"category_range_ends", 22000, 20, 22300, 0},
                      OverwriteCase{"to_other_type", 22100, 20, 20010, TF_ERR_MISMATCH},
                      OverwriteCase{"below_category_range", 21999, 20, 22000, TF_ERR_MISMATCH},
                      OverwriteCase{"above_category_range", 22300, 20, 22301, TF_ERR_MISMATCH},
                      OverwriteCase{"other_type", 1100, 20, 1101, TF_ERR_MISMATCH},
                      OverwriteCase{"longer", 1100, 24, 1100, TF_ERR_MISMATCH},
                      OverwriteCase{"shorter", 22100, 16, 22100, TF_ERR_MISMATCH},
                      OverwriteCase{"buffer_length_too_big", 1100, 5000, 1100, TF_ERR_BAD_LENGTH},
                      OverwriteCase{"buffer_length_too_small", 1100, 8, 1100, TF_ERR_BAD_LENGTH}),
    [](const ::testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

TEST_F(RecordFile, OverwriteNeedsAWritableFileAndACurrentRecord)
{
    const std::string p = threeRecords();
    auto rec = newRecord(0);
    auto same = recordFrom(recA);
    TfStatus st = kUntouched;
    {
        Closer f{xtf_OpenNamedFile(&st, p.c_str(), 0)};
        ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
        // Same length and type as A, so the read-only open is the only reason for the refusal.
        EXPECT_EQ(xtf_OverwriteRecord(&st, f.handle, same.get()), -1);
        EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_READ_ONLY));
    }
    st = kUntouched;
    Closer f{xtf_OpenNamedFile(&st, p.c_str(), 1)};
    ASSERT_GT(f.handle, 0);
    // Nothing has been read yet, so there is no current record to overwrite.
    EXPECT_EQ(xtf_OverwriteRecord(&st, f.handle, same.get()), -1) << "nothing read yet";
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_RECORD));

    st = kUntouched;
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    ASSERT_EQ(xtf_OverwriteRecord(&st, f.handle, same.get()), 0);
    EXPECT_EQ(xtf_UnreadRecord(&st, f.handle), -1) << "overwrite clears the record to unread";
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_RECORD));
    // ... but the current record stays: it may be rewritten again.
    st = kUntouched;
    EXPECT_EQ(xtf_OverwriteRecord(&st, f.handle, same.get()), 0);

    // Append writes at the end and leaves no current record to overwrite.
    ASSERT_EQ(xtf_AppendRecord(&st, f.handle, same.get()), 0);
    EXPECT_TRUE(untouched(st));
    EXPECT_EQ(xtf_OverwriteRecord(&st, f.handle, same.get()), -1) << "append ends the current record";
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_NO_RECORD));
}

TEST_F(RecordFile, ReadUnreadOverwriteLikeTheListEditor)
{
    // Go to a record, read it, step back, rewrite it; then read on.
    const std::string p = threeRecords();
    TfStatus st = kUntouched;
    Closer f{xtf_OpenNamedFile(&st, p.c_str(), 1)};
    ASSERT_GT(f.handle, 0);
    auto rec = newRecord(0);
    ASSERT_EQ(xtf_GotoRecord(&st, f.handle, offB), 0);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    // After the unread, B is still the record an overwrite replaces, and the next read after the
    // overwrite gives C.
    ASSERT_EQ(xtf_UnreadRecord(&st, f.handle), 0);
    // Byte 19 is the last body byte of B, the 5 of {0, 0, 0, 5}: 16 head bytes plus 3.
    rec->bytes[19] = 7;
    ASSERT_EQ(xtf_OverwriteRecord(&st, f.handle, rec.get()), 0);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    EXPECT_EQ(recordBytes(rec.get(), recC.size()), recC);
    EXPECT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 1);
    ASSERT_EQ(xtf_CloseFile(&st, f.handle), 0);
    f.handle = 0;
    EXPECT_EQ(readFile(p), kHeader + recA + rawRecord(20, 22100, {0, 0, 0, 7}) + recC);
}

TEST_F(RecordFile, AppendWritesAtTheEnd)
{
    const std::string p = threeRecords();
    const Bytes recD = rawRecord(18, 22500, {'x', 0});
    auto d = recordFrom(recD);
    auto rec = newRecord(0);
    TfStatus st = kUntouched;
    Closer f{xtf_OpenNamedFile(&st, p.c_str(), 1)};
    ASSERT_GT(f.handle, 0);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);  // the position is at B

    // The append writes at the file end, 80, whatever the position. Afterwards the position is
    // just past the new record, at 80 + 18 = 98.
    ASSERT_EQ(xtf_AppendRecord(&st, f.handle, d.get()), 0);
    EXPECT_TRUE(untouched(st));
    EXPECT_EQ(xtf_MarkNextRecord(&st, f.handle), offEnd + 18);
    EXPECT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 1) << "read right after the append";
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_END_OF_FILE));

    st = kUntouched;
    ASSERT_EQ(xtf_UnreadFile(&st, f.handle), 0);
    std::vector<Bytes> seen;
    while (xtf_ReadRecord(&st, f.handle, rec.get()) == 0)
        seen.push_back(recordBytes(rec.get(), lengthOf(rec.get())));
    EXPECT_EQ(seen, (std::vector<Bytes>{recA, recB, recC, recD}));
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_END_OF_FILE));

    // Records with a bad length are not written.
    for (std::uint32_t bad : {0u, 15u, 4097u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        auto b = recordFrom(rawRecord(16, 1100));
        setLength(b.get(), bad);
        st = kUntouched;
        EXPECT_EQ(xtf_AppendRecord(&st, f.handle, b.get()), -1);
        EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_BAD_LENGTH));
    }
    st = kUntouched;
    ASSERT_EQ(xtf_CloseFile(&st, f.handle), 0);
    f.handle = 0;
    // The refused appends wrote nothing: the file holds exactly the four records.
    EXPECT_EQ(readFile(p), kHeader + recA + recB + recC + recD);

    // On a read-only open the append is refused with TF_ERR_READ_ONLY.
    Closer ro{xtf_OpenNamedFile(&st, p.c_str(), 0)};
    EXPECT_EQ(xtf_AppendRecord(&st, ro.handle, d.get()), -1);
    EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_READ_ONLY));
}

TEST_F(RecordFile, BuildAndRewriteANewFile)
{
    // Build records with the record functions, append, read back, rewrite
    // one in place, append more: the file ends as the hand-built bytes.
    const std::string p = path("built.tf");
    TfStatus st = kUntouched;
    Closer f{xtf_CreateNamedFile(&st, p.c_str())};
    ASSERT_GT(f.handle, 0);
    // The 0xAA fill makes any byte not written by InitRecord or a put show up in the final file.
    auto rec = newRecord(0xAA);
    int next = 0;
    xtf_InitRecord(&st, rec.get(), 1100);
    ASSERT_EQ(xtf_PutINT32(&st, rec.get(), 16, 1), 0);
    ASSERT_EQ(xtf_AppendRecord(&st, f.handle, rec.get()), 0);
    xtf_InitRecord(&st, rec.get(), 22100);
    // "Eve" plus its NUL fills bytes 16 to 19, so this record is 20 bytes long too.
    ASSERT_EQ(xtf_PutString(&st, rec.get(), 16, &next, "Eve"), 0);
    ASSERT_EQ(xtf_AppendRecord(&st, f.handle, rec.get()), 0);

    ASSERT_EQ(xtf_UnreadFile(&st, f.handle), 0);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    ASSERT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 0);
    // Steps back so that the overwrite replaces the second record.
    ASSERT_EQ(xtf_UnreadRecord(&st, f.handle), 0);
    xtf_InitRecord(&st, rec.get(), 22200);
    // "Ivy" also gives length 20, and the change from 22100 to 22200 stays inside the range
    // overwrite allows.
    ASSERT_EQ(xtf_PutString(&st, rec.get(), 16, &next, "Ivy"), 0);
    ASSERT_EQ(xtf_OverwriteRecord(&st, f.handle, rec.get()), 0);
    // The overwrite left the position past the second record, at the end, so the read reports end
    // of file; the status is reset next.
    EXPECT_EQ(xtf_ReadRecord(&st, f.handle, rec.get()), 1);
    st = kUntouched;
    xtf_InitRecord(&st, rec.get(), 20010);
    // An INT16 at 20 zeroes the gap 16 to 19 and makes the length 22, which is why the last body
    // is four zeros followed by 00 02.
    ASSERT_EQ(xtf_PutINT16(&st, rec.get(), 20, 2), 0);
    ASSERT_EQ(xtf_AppendRecord(&st, f.handle, rec.get()), 0);
    ASSERT_EQ(xtf_CloseFile(&st, f.handle), 0);
    f.handle = 0;
    EXPECT_TRUE(untouched(st));

    EXPECT_EQ(readFile(p), kHeader + rawRecord(20, 1100, {0, 0, 0, 1}) +
                               rawRecord(20, 22200, {'I', 'v', 'y', 0}) +
                               rawRecord(22, 20010, {0, 0, 0, 0, 0, 2}));
}

// Runs steps on a record file until one fails; returns that step's status,
// or an untouched status when every step reported success.
struct Step {
    // append writes a record of the given length; flush and close act on the handle.
    enum Kind { append, flush, close } kind;
    std::uint32_t length;  // of the record to append
};

// Creates the file at path and writes its handle through the pointer even when a step fails, so
// callers can check or close it. Every appended record has type 1, and each append step sets its
// length over a zero-filled buffer. A failed create returns at once; otherwise the loop stops at
// the first nonzero result, so the returned status is that step's.
TfStatus runSteps(const char* path, const std::vector<Step>& steps, TfHandle* handle)
{
    TfStatus st = kUntouched;
    *handle = xtf_CreateNamedFile(&st, path);
    if (*handle < 0)
        return st;
    auto rec = newRecord(0);
    xtf_InitRecord(&st, rec.get(), 1);
    for (const Step& step : steps) {
        int result = 0;
        switch (step.kind) {
        case Step::append:
            setLength(rec.get(), step.length);
            result = xtf_AppendRecord(&st, *handle, rec.get());
            break;
        case Step::flush: result = xtf_FlushFile(&st, *handle); break;
        case Step::close: result = xtf_CloseFile(&st, *handle); break;
        }
        if (result != 0)
            break;
    }
    return st;
}

// Each sequence runs against /dev/full, where every write fails with ENOSPC. Depending on how much
// is held back, the error may surface at an append, the flush, or the close, so any of them may
// report it.
const std::vector<Step> kFullDiskSteps[] = {
    {{Step::close, 0}},
    {{Step::flush, 0}},
    {{Step::append, 20}},
    {{Step::append, 20}, {Step::append, 20}, {Step::flush, 0}},
    {{Step::append, 4096}},
};

TEST_F(RecordFile, FullDiskIsAnError)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    for (std::size_t i = 0; i < std::size(kFullDiskSteps); ++i) {
        SCOPED_TRACE(i);
        TfHandle h = -1;
        TfStatus first = runSteps("/dev/full", kFullDiskSteps[i], &h);
        ASSERT_GT(h, 0);
        TfStatus st = kUntouched;
        const int closed = xtf_CloseFile(&st, h);
        // If no step failed and the sequence did not end with a close, the close here is the one
        // that must report ENOSPC. A sequence whose own close succeeded has an untouched status
        // and fails the check below.
        if (first.failed == 0 && kFullDiskSteps[i].back().kind != Step::close) {
            EXPECT_EQ(closed, -1) << "the close reported success";
            first = st;
        }
        EXPECT_TRUE(failedWith(first, TF_SRC_SYSTEM, ENOSPC));
        // Whatever failed, the stream is closed and its slot free.
        st = kUntouched;
        // Closing again must fail with TF_ERR_BAD_HANDLE, which shows the failed close still gave
        // up the slot.
        EXPECT_EQ(xtf_CloseFile(&st, h), -1);
        EXPECT_TRUE(failedWith(st, TF_SRC_FILE, TF_ERR_BAD_HANDLE));
    }
}

TEST_F(RecordFile, SpecialFileWithoutSyncClosesCleanly)
{
    // Sync does not apply to a device; the data went through, so the close
    // succeeds.
    TfHandle h = -1;
    const TfStatus st = runSteps("/dev/null", {{Step::append, 20}, {Step::close, 0}}, &h);
    EXPECT_GT(h, 0);
    EXPECT_TRUE(untouched(st));
}

TEST_F(RecordFile, FileSizeLimitIsAnError)
{
    // In a child whose files may hold 64 bytes, some step of each sequence
    // must fail with EFBIG; none may report success throughout.
    const std::vector<Step> cases[] = {
        {{Step::append, 40}, {Step::append, 40}, {Step::append, 40}, {Step::close, 0}},
        {{Step::append, 40}, {Step::append, 20}, {Step::close, 0}},
        {{Step::append, 4096}, {Step::close, 0}},
        {{Step::append, 40}, {Step::append, 40}, {Step::flush, 0}, {Step::close, 0}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string p = path(("limited" + std::to_string(i)).c_str());
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The file-size limit and the ignored SIGXFSZ apply only to the child, so neither touches
        // the test runner.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
            // process.
            std::signal(SIGXFSZ, SIG_IGN);
            // With a 64-byte limit, the 8-byte header plus one 40-byte record fits (48 bytes). A
            // second 40 gives 88, a 20 gives 68, and 4096 is far past, so each sequence must fail
            // somewhere.
            const rlimit limit{64, 64};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            TfHandle h = -1;
            const TfStatus st = runSteps(p.c_str(), cases[i], &h);
            // The handle and the three status fields go to the parent as four ints through the
            // pipe.
            const int report[4] = {h, st.failed, st.source, st.code};
            // The child then ends with _exit, so its forked copy of the test runner runs no exit
            // handlers. Its exit code says whether the whole report was written.
            const ssize_t n = ::write(fds[1], report, sizeof report);
            ::_exit(n == static_cast<ssize_t>(sizeof report) ? 0 : 1);
        }
        ::close(fds[1]);
        int report[4] = {-1, 0, 0, 0};
        // The parent closed its write end above, so this read returns early if the child died
        // without writing.
        const ssize_t n = ::read(fds[0], report, sizeof report);
        ::close(fds[0]);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        // The child must have exited normally with 0, that is with a full report, before the
        // report is used.
        ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
        ASSERT_EQ(n, static_cast<ssize_t>(sizeof report));
        // The 8-byte header is under the limit, so the create must have succeeded.
        EXPECT_GT(report[0], 0) << "create failed";
        EXPECT_TRUE(failedWith(TfStatus{report[1], report[2], report[3]}, TF_SRC_SYSTEM, EFBIG));
    }
}

}  // namespace
