// Tests of the trace (utrace): lines compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "corefixtures.h"
#include "utrace.h"

namespace {

using coretest::TraceCapture;

// Indentation for a line at a given depth: one blank per level, so blanks(2) is two spaces.
// Callers cap the argument at 23 themselves, since deeper lines stop indenting there.
std::string blanks(int n)
{
    return std::string(static_cast<size_t>(n), ' ');
}

// A traced function with two return paths.
int tracedTwice(int value)
{
    // The case for every return path expects an exit line after the early return for a negative
    // value as well as after the normal return.
    UTR_FUNC("tracedTwice");
    if (value < 0) return -1;
    return value;
}

struct TraceCase {
    const char* name;
    std::function<void()> run;
    std::string expected;
};

// Entry lines for count nested calls F0 to F(count-1), each indented by its depth. For example,
// nestedEntries(3) gives "--> F0", " --> F1" and "  --> F2", each ending in a newline.
std::string nestedEntries(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i) lines += blanks(i) + "--> F" + std::to_string(i) + "\n";
    return lines;
}

TEST(Trace, LinesAsCallsNest)
{
    // Thirty characters, more than the 22 an exit line keeps: the entry line prints the whole
    // name, and the exit line prints only its first 22 characters.
    const std::string name30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    // Expected exits for 21 levels: the innermost, at depth 20, is a bare "<--" after 20 blanks,
    // and only F19 down to F0 carry their names.
    std::string deepExits = blanks(20) + "<--\n";
    for (int i = 19; i >= 0; --i) deepExits += blanks(i) + "<-- F" + std::to_string(i) + "\n";

    const std::vector<TraceCase> cases = {
        {"A calls B", [] {
             Utr_TraceFunc("A");
             Utr_TraceFunc("B");
             Utr_ExitFunc();
             Utr_ExitFunc();
         },
         "--> A\n --> B\n <-- B\n<-- A\n"},
        {"a long name is cut on exit only", [&] {
             Utr_TraceFunc(name30.c_str());
             Utr_ExitFunc();
         },
         "--> " + name30 + "\n<-- " + name30.substr(0, 22) + "\n"},
        {"twenty-one levels: the innermost exit has no name", [] {
             // F0 to F20 enter in turn, so the last entry sits at depth 20, one past the depths
             // whose exits keep a name.
             for (int i = 0; i < 21; ++i) Utr_TraceFunc(("F" + std::to_string(i)).c_str());
             for (int i = 0; i < 21; ++i) Utr_ExitFunc();
         },
         nestedEntries(21) + deepExits},
        {"exit at depth 0 writes nothing and stays at 0", [] {
             // Both exit forms must be ignored at depth 0; if either moved the depth, the lines
             // for A below would not start at column 0.
             Utr_ExitFunc();
             Utr_ExitFunc("ignored", 3);
             Utr_TraceFunc("A");
             Utr_ExitFunc();
         },
         "--> A\n<-- A\n"},
        {"messages and memory lines at the current depth", [] {
             // Messages and memory lines take the current depth's indentation: none at the top,
             // one blank inside A.
             Utr_TraceMsg("top");
             Utr_TraceFunc("A");
             Utr_TraceMsg("inside");
             Utr_TraceMem("block");
             Utr_ExitFunc();
         },
         "Msg: top\n--> A\n Msg: inside\n Mem: block\n<-- A\n"},
        {"indentation stops at 23 blanks", [] {
             // Thirty levels: the entries from F23 on, the message and the deeper exits all stay
             // at 23 blanks.
             for (int i = 0; i < 30; ++i) Utr_TraceFunc(("F" + std::to_string(i)).c_str());
             Utr_TraceMsg("deep");
             for (int i = 0; i < 30; ++i) Utr_ExitFunc();
         },
         [] {
             std::string s;
             for (int i = 0; i < 30; ++i) s += blanks(std::min(i, 23)) + "--> F" + std::to_string(i) + "\n";
             s += blanks(23) + "Msg: deep\n";
             // Exits for depths 29 to 20 carry no name, as in the 21-level case.
             for (int i = 29; i >= 20; --i) s += blanks(std::min(i, 23)) + "<--\n";
             for (int i = 19; i >= 0; --i) s += blanks(i) + "<-- F" + std::to_string(i) + "\n";
             return s;
         }()},
        {"a traced function leaves on every return path", [] {
             tracedTwice(-1);
             tracedTwice(1);
         },
         "--> tracedTwice\n<-- tracedTwice\n--> tracedTwice\n<-- tracedTwice\n"},
    };
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture capture;
        c.run();
        EXPECT_EQ(capture.text(), c.expected);
    }
}

TEST(Trace, LevelDecidesWhatIsWritten)
{
    struct LevelCase {
        int level;
        std::string expected;
    };
    // The two bits act independently: TRACE_FUNCS gives tracedTwice's entry and exit lines,
    // TRACE_MSGS gives the formatted message, and 0 gives nothing.
    const std::vector<LevelCase> cases = {
        {0, ""},
        {TRACE_MSGS, "Msg: count 5 of two\n"},
        {TRACE_FUNCS, "--> tracedTwice\n<-- tracedTwice\n"},
        {TRACE_FUNCS | TRACE_MSGS, "--> tracedTwice\n<-- tracedTwice\nMsg: count 5 of two\n"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        TraceCapture capture(c.level);
        tracedTwice(3);
        Utr_Msgf("count %d of %s", 5, "two");
        EXPECT_EQ(capture.text(), c.expected);
    }
}

TEST(Trace, FormattedMessageIsCutToTheSharedBuffer)
{
    TraceCapture capture(TRACE_MSGS);
    const std::string longText(5000, 'x');
    Utr_Msgf("%s", longText.c_str());
    // The 5000-character text is cut to sizeof szGlobalTraceMsg - 1 characters, one fewer than the
    // buffer holds.
    EXPECT_EQ(capture.text(), "Msg: " + std::string(sizeof szGlobalTraceMsg - 1, 'x') + "\n");
}

TEST(Trace, NothingBeforeStartOrAfterEnd)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    ASSERT_NE(stream, nullptr);
    int oldLevel = GlobalTracingLevel;
    GlobalTracingLevel = TRACE_FUNCS | TRACE_MSGS;
    // Ending the trace first makes sure tracing is off, so the "before" calls show the state
    // before Utr_InitTrace.
    Utr_TermTrace();
    Utr_SetStream(stream);
    Utr_TraceFunc("before");
    Utr_TraceMsg("before");
    Utr_InitTrace();
    Utr_TraceFunc("during");
    Utr_TermTrace();
    // After Utr_TermTrace the exit writes no "<-- during" line, and neither kind of message writes
    // anything.
    Utr_ExitFunc();
    Utr_TraceMsg("after");
    Utr_Msgf("after %d", 1);
    // The stream is the caller's: still open after the end of tracing.
    EXPECT_GE(std::fputs("open\n", stream), 0);
    std::fflush(stream);
    EXPECT_EQ(std::string(buffer, size), "--> during\nopen\n");
    Utr_SetStream(nullptr);
    GlobalTracingLevel = oldLevel;
    std::fclose(stream);
    std::free(buffer);
}

TEST(Trace, EndingTheTraceLeavesStandardOutputOpen)
{
    // With no stream set, ending the trace must leave standard output usable: its descriptor still
    // valid, no error flag set, and a write still accepted.
    Utr_SetStream(nullptr);
    Utr_InitTrace();
    Utr_TermTrace();
    EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
    EXPECT_EQ(std::ferror(stdout), 0);
    EXPECT_GE(std::fputs("", stdout), 0);
}

TEST(Trace, EveryLineIsFlushedAtOnce)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // A 64 KiB full buffer would hold every line until fclose. Static storage keeps the buffer
    // alive until the stream is closed.
    static char big[1 << 16];
    ASSERT_EQ(setvbuf(file, big, _IOFBF, sizeof big), 0);
    Utr_SetStream(file);
    Utr_InitTrace();
    int oldLevel = GlobalTracingLevel;
    GlobalTracingLevel = TRACE_FUNCS | TRACE_MSGS;

    auto onDisk = [&] {
        char data[256];
        // pread reads through the descriptor, past the stdio buffer, so it sees only bytes already
        // flushed. It also leaves the stream's file position untouched.
        ssize_t got = pread(fileno(file), data, sizeof data, 0);
        return std::string(data, got > 0 ? static_cast<size_t>(got) : 0);
    };
    Utr_TraceFunc("A");
    EXPECT_EQ(onDisk(), "--> A\n");
    Utr_TraceMsg("m");
    EXPECT_EQ(onDisk(), "--> A\n Msg: m\n");
    Utr_ExitFunc();
    EXPECT_EQ(onDisk(), "--> A\n Msg: m\n<-- A\n");

    Utr_TermTrace();
    Utr_SetStream(nullptr);
    GlobalTracingLevel = oldLevel;
    std::fclose(file);
}

TEST(Trace, WritingKeepsErrno)
{
    // A stream whose every flush fails: the trace must not change errno,
    // which a traced function's caller may still read.
    FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
    Utr_SetStream(full);
    Utr_InitTrace();
    int oldLevel = GlobalTracingLevel;
    GlobalTracingLevel = TRACE_FUNCS | TRACE_MSGS;

    // Writes to /dev/full fail with ENOSPC, not EACCES, so any change to errno comes from the
    // trace.
    errno = EACCES;
    Utr_TraceFunc("A");
    EXPECT_EQ(errno, EACCES);
    Utr_Msgf("%s", "message");
    EXPECT_EQ(errno, EACCES);
    Utr_ExitFunc();
    EXPECT_EQ(errno, EACCES);
    Utr_TermTrace();
    EXPECT_EQ(errno, EACCES);

    Utr_SetStream(nullptr);
    GlobalTracingLevel = oldLevel;
    std::fclose(full);
}

}  // namespace
