// Building commands and splitting replies.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "exual.h"

namespace {

// Turns the NUL-terminated output into a std::string, so each comparison stops at the first NUL
// and covers only the command itself.
std::string packed(const char* out) { return std::string(out); }

// Builds a string from byte values written as ints, so STX (0x02), FS (0x1C) and ETX (0x03) can
// sit next to digits. Each value is cut to a char.
std::string bytesOf(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// One table row: the field list handed to ual_packcommand and the exact bytes it must write.
struct PackCase {
    const char* name;
    std::vector<UalField> fields;
    std::string expected;
};

TEST(PackCommand, BuildsByteExactCommands)
{
    // Every command is STX FS, then each field from index 0 up to the highest index given followed
    // by FS, then ETX. In "gap gives empty fields", indices 0 and 3 give "100" FS, FS, FS, "7" FS,
    // so indices 1 and 2 are empty. A literal such as "\x1c" "abc" is split because a hex escape
    // would otherwise swallow the hex letters after it. UAL_UINT with -5 prints 2^32-5 =
    // 4294967291.
    const PackCase cases[] = {
        {"field0 only", {{0 | UAL_INT, 100}, {UAL_END}}, bytesOf({0x02, 0x1C, '1', '0', '0', 0x1C, 0x03})},
        {"gap gives empty fields",
         {{0 | UAL_INT, 100}, {3 | UAL_INT, 7}, {UAL_END}},
         bytesOf({0x02, 0x1C, '1', '0', '0', 0x1C, 0x1C, 0x1C, '7', 0x1C, 0x03})},
        {"no pairs", {{UAL_END}}, bytesOf({0x02, 0x1C, 0x1C, 0x03})},
        {"negative int", {{0 | UAL_INT, -5}}, "\x02\x1c-5\x1c\x03"},
        {"negative as unsigned", {{0 | UAL_UINT, -5}}, "\x02\x1c" "4294967291\x1c\x03"},
        {"long extremes",
         {{0 | UAL_LONG, LONG_MIN}, {1 | UAL_ULONG, ULONG_MAX}},
         "\x02\x1c-9223372036854775808\x1c" "18446744073709551615\x1c\x03"},
        {"text and empty text",
         {{0 | UAL_TEXT, "abc"}, {1 | UAL_TEXT, ""}, {2 | UAL_TEXT, static_cast<const char*>(nullptr)}},
         "\x02\x1c" "abc\x1c\x1c\x1c\x03"},
        {"later value wins", {{0 | UAL_INT, 1}, {0 | UAL_INT, 2}}, "\x02\x1c" "2\x1c\x03"},
        {"fields in index order whatever the order given",
         {{2 | UAL_INT, 9}, {0 | UAL_INT, 8}},
         "\x02\x1c" "8\x1c\x1c" "9\x1c\x03"},
        {"list ends at the end marker", {{0 | UAL_INT, 1}, {UAL_END}, {1 | UAL_INT, 2}}, "\x02\x1c" "1\x1c\x03"},
        {"field 63 is the last allowed", {{63 | UAL_INT, 1}}, "\x02\x1c" + std::string(63, '\x1c') + "1\x1c\x03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char out[UAL_MSGSIZE];
        // Every member starts at 1, so the checks below show that success clears the failure
        // fields rather than leaving them untouched.
        UalStatus st{1, 1, 1, 1, 1, 1};
        // The count covers entries after UAL_END as well, but only those before the end marker are
        // read, as the "list ends at the end marker" row shows.
        ASSERT_EQ(0, ual_packcommand(&st, out, c.fields.data(), c.fields.size()));
        EXPECT_EQ(c.expected, packed(out));
        EXPECT_EQ(0, st.failed);
        EXPECT_EQ(0, st.errclass);
        EXPECT_EQ(0, st.code);
        EXPECT_EQ(0, st.closed);
    }
}

// Each bad spec must return -1 and set failed, the protocol class and the row's code. The output
// buffer must stay unchanged.
TEST(PackCommand, RefusesBadSpecsAndWritesNothing)
{
    // With the framing and a second field "ab", this text makes a command longer than the 4095
    // bytes that LongestCommandFits shows to be the limit.
    const std::string big(4090, 'x');
    const struct {
        const char* name;
        std::vector<UalField> fields;
        int code;
    } cases[] = {
        {"index 64", {{0 | UAL_INT, 1}, {64 | UAL_INT, 1}}, UAL_PE_CMDFIELD},
        {"no type bit", {{3, 1}}, UAL_PE_CMDTYPE},
        {"text type with a number", {{3 | UAL_TEXT, 1}}, UAL_PE_CMDTYPE},
        {"number type with a text", {{3 | UAL_INT, "1"}}, UAL_PE_CMDTYPE},
        {"text with FS", {{3 | UAL_TEXT, "a\x1c" "b"}}, UAL_PE_CMDFIELD},
        {"text with ETX", {{3 | UAL_TEXT, "a\x03"}}, UAL_PE_CMDFIELD},
        {"text with STX", {{3 | UAL_TEXT, "\x02"}}, UAL_PE_CMDFIELD},
        {"command of 4096 bytes", {{0 | UAL_TEXT, big.c_str()}, {1 | UAL_TEXT, "ab"}}, UAL_PE_CMDFIELD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char out[UAL_MSGSIZE];
        // Filling the whole buffer with 'Z' makes any partial write visible, even one past an
        // early NUL.
        std::memset(out, 'Z', sizeof out);
        UalStatus st{};
        EXPECT_EQ(-1, ual_packcommand(&st, out, c.fields.data(), c.fields.size()));
        EXPECT_EQ(1, st.failed);
        EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
        EXPECT_EQ(c.code, st.code);
        // The full buffer is compared, not only up to a NUL.
        EXPECT_EQ(std::string(sizeof out, 'Z'), std::string(out, sizeof out));
    }
}

TEST(PackCommand, LongestCommandFits)
{
    // STX FS text FS ETX = 4095 bytes with a text of 4091 bytes.
    const std::string text(4091, 'y');
    char out[UAL_MSGSIZE];
    UalStatus st{};
    // This overload takes the fields as a braced list with no count.
    ASSERT_EQ(0, ual_packcommand(&st, out, {{0 | UAL_TEXT, text.c_str()}}));
    EXPECT_EQ(4095u, std::strlen(out));
    const std::string longer(4092, 'y');
    // One byte more than the longest command is refused.
    EXPECT_EQ(-1, ual_packcommand(&st, out, {{0 | UAL_TEXT, longer.c_str()}}));
}

TEST(PackCommand, NullStatusDoesNothing)
{
    char out[8] = "keep";
    // A null status gives -2, not -1, because there is nowhere to report the failure. The output
    // keeps its old text.
    EXPECT_EQ(-2, ual_packcommand(nullptr, out, {{0 | UAL_INT, 1}}));
    EXPECT_STREQ("keep", out);
}

// ual_buildcommand reports through its return value alone: 1 when built, 0 when refused. {5, 1}
// carries no type bit, so it is refused.
TEST(BuildCommand, BuildsWithoutStatus)
{
    char out[UAL_MSGSIZE];
    ASSERT_EQ(1, ual_buildcommand(out, {{0 | UAL_INT, 100}, {3 | UAL_INT, 7}, {UAL_END}}));
    EXPECT_EQ(bytesOf({0x02, 0x1C, '1', '0', '0', 0x1C, 0x1C, 0x1C, '7', 0x1C, 0x03}), packed(out));
    EXPECT_EQ(0, ual_buildcommand(out, {{5, 1}}));
}

struct SplitCase {
    const char* name;
    std::string reply;
    int n;
    // n is the number of slots the caller asks to have filled.
    std::vector<std::string> fields;  // expected first fields
};

TEST(UnpackReply, SplitsFields)
{
    // Splitting stops at the first FS ETX, so bytes after ETX are ignored. When the reply has more
    // fields than n, only the first n are filled.
    const SplitCase cases[] = {
        {"empty second field", "\x02\x1c" "1\x1c\x1c\x03", 64, {"1", ""}},
        {"several fields", "\x02\x1c" "100\x1c" "5\x1c" "0\x1c" "1\x1c\x03", 64, {"100", "5", "0", "1"}},
        {"more fields than asked", "\x02\x1c" "a\x1c" "b\x1c" "c\x1c\x03", 2, {"a", "b"}},
        {"no fields", "\x02\x1c\x03", 64, {}},
        {"bytes after ETX ignored", "\x02\x1c" "a\x1c\x03\x1c" "junk", 64, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ual_unpackreply takes writable text, so each case works on a copy that stays alive while
        // the field pointers are read.
        std::string text = c.reply;
        char* fields[UAL_MAXFIELDS];
        UalStatus st{1, 1, 1, 1, 1, 1};
        ASSERT_EQ(0, ual_unpackreply(&st, text.data(), fields, c.n));
        EXPECT_EQ(0, st.failed);
        for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(c.fields[i], fields[i]) << "field " << i;
        // Slots past the reply's last field, up to n, must hold empty strings rather than being
        // left unset.
        for (int i = static_cast<int>(c.fields.size()); i < c.n; ++i) EXPECT_STREQ("", fields[i]) << "field " << i;
    }
}

TEST(UnpackReply, RefusesMalformedReplies)
{
    const struct {
        const char* name;
        std::string reply;
        int n;
        int code;
    } cases[] = {
        {"count 0", "\x02\x1c" "1\x1c\x03", 0, UAL_PE_REPLYSIZE},
        {"count 65", "\x02\x1c" "1\x1c\x03", 65, UAL_PE_REPLYSIZE},
        {"no STX", "\x1c" "1\x1c\x03", 64, UAL_PE_REPLYSTX},
        {"no FS after STX", "\x02" "1\x1c\x03", 64, UAL_PE_REPLYSTX},
        {"empty text", "", 64, UAL_PE_REPLYSTX},
        {"last field without FS", "\x02\x1c" "1\x1c" "2\x03", 64, UAL_PE_REPLYFS},
        {"no ETX at all", "\x02\x1c" "1\x1c" "2", 64, UAL_PE_REPLYFS},
        {"ETX inside a field", "\x02\x1c" "1\x03" "2\x1c\x03", 64, UAL_PE_REPLYFS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.reply;
        char* fields[UAL_MAXFIELDS] = {};
        UalStatus st{};
        EXPECT_EQ(-1, ual_unpackreply(&st, text.data(), fields, c.n));
        EXPECT_EQ(1, st.failed);
        EXPECT_EQ(UAL_CLASS_PROTOCOL, st.errclass);
        EXPECT_EQ(c.code, st.code);
    }
    char text[] = "x";
    char* fields[1];
    // As with packing, a null status gives -2.
    EXPECT_EQ(-2, ual_unpackreply(nullptr, text, fields, 1));
}

TEST(ParseReply, GivesItsOwnTableAndNeverEndsTheProcess)
{
    const char reply[] = "\x02\x1c" "7\x1c" "x\x1c\x03";
    // The table comes from the library: 64 slots, with unused slots empty. The const input is only
    // read.
    char** table = ual_parsereply(reply);
    ASSERT_NE(nullptr, table);
    EXPECT_STREQ("7", table[0]);
    EXPECT_STREQ("x", table[1]);
    EXPECT_STREQ("", table[63]);
    EXPECT_EQ(0x02, reply[0]) << "the caller's text is left alone";

    // Stdout is captured to prove that malformed, null or overlong input gives nullptr without
    // printing anything.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, ual_parsereply("no stx"));
    EXPECT_EQ(nullptr, ual_parsereply("\x02\x1c" "1\x03"));
    EXPECT_EQ(nullptr, ual_parsereply(nullptr));
    const std::string unterminated(5000, 'a');
    EXPECT_EQ(nullptr, ual_parsereply(unterminated.c_str()));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

}  // namespace
