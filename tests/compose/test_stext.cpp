// The text logic against the emulator and the recording view fake.
#include "textfixture.h"

#include "fakewsend.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace texttest;
using composetest::CharacterType;
using composetest::linesOf;

namespace {

// Concatenates n copies of s, so repeat("ab", 3) is "ababab". An n of 0 or less never enters the
// loop and gives an empty string.
std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Returns the length of each line, not counting its newline. A final newline adds no empty entry,
// because the loop ends once start reaches the size: "ab\ncde" gives {2, 3}, "ab\n" gives {2} and
// "" gives an empty list.
std::vector<int> lineLengths(const std::string& text)
{
    std::vector<int> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // With no newline left, the last line runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        out.push_back(static_cast<int>(end - start));
        // Steps past the newline. After the last line this lands one beyond the size, which also
        // ends the loop.
        start = end + 1;
    }
    return out;
}

}  // namespace

// ---- Word wrap, line measuring and quoting (no server) ----

TEST(TextWrap, SavesLinesAsTheWrapRuleBreaksThem)
{
    // A broken line holds at most W + 1 characters; the text's last line,
    // never broken at its last character, may hold W + 2.
    const std::string word40 = [] {
        // Forty copies of "word" with one blank between each pair: 40 × 4 + 39 = 199 characters.
        std::string s;
        // The ternary puts a blank before every word but the first, so the text neither starts nor
        // ends with a blank.
        for (int i = 0; i < 40; ++i) s += (i ? " " : "") + std::string("word");
        return s;
    }();
    // One row per rule: the input, the wrap width (0 turns word wrap off) and the exact text
    // expected back. For example, 200 letters at 72 give 72, 72 and 56; a lone last line of 74
    // stays whole while 75 becomes 72 and 3; forty words at 20 give ten lines of "word word word
    // word", 19 characters each, since a fifth word would make 24.
    struct Case {
        const char* name;
        std::string text;
        int columns;
        std::string expected;
    } cases[] = {
        {"200 characters without blanks", std::string(200, 'a'), 72,
         std::string(72, 'a') + "\n" + std::string(72, 'a') + "\n" + std::string(56, 'a')},
        {"74 characters stay one line", std::string(74, 'a'), 72, std::string(74, 'a')},
        {"75 characters become 72 and 3", std::string(75, 'a'), 72, std::string(72, 'a') + "\n" + "aaa"},
        {"forty words at 20 columns", word40, 20,
         repeat("word word word word\n", 9) + "word word word word"},
        {"a line of W + 1 before a newline stays", std::string(73, 'b') + "\nx", 72,
         std::string(73, 'b') + "\nx"},
        {"a line of W + 2 before a newline is broken", std::string(74, 'c') + "\n", 72,
         std::string(72, 'c') + "\ncc\n"},
        {"exactly at width", std::string(72, 'd') + "\n" + std::string(72, 'd') + "\n", 72,
         std::string(72, 'd') + "\n" + std::string(72, 'd') + "\n"},
        {"blank lines kept", "one\n\n\ntwo\n", 20, "one\n\n\ntwo\n"},
        {"trailing spaces of a short line kept", "abc   \nxyz  ", 20, "abc   \nxyz  "},
        {"blank at the breaking character is dropped", "abcde fghij", 4, "abcde\nfghij"},
        {"long word after a word", "hello " + std::string(100, 'x'), 20,
         "hello\n" + repeat(std::string(20, 'x') + "\n", 4) + std::string(20, 'x')},
        {"a blank as the first character is not a break", " " + std::string(30, 'e'), 20,
         " " + std::string(19, 'e') + "\n" + std::string(11, 'e')},
        {"word wrap off keeps long lines", std::string(300, 'f') + "\n", 0, std::string(300, 'f') + "\n"},
        {"columns above 80 are taken as 80", std::string(90, 'g'), 120,
         std::string(80, 'g') + "\n" + std::string(10, 'g')},
        {"empty text", "", 72, ""},
        {"no newline is added", "end", 72, "end"},
    };
    // Each row is wrapped on its own. SCOPED_TRACE adds the row's name to any failure, so the
    // broken rule is named.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrap takes a C string, so a row's text holds no NUL byte. The result is compared
        // whole, so a kept trailing blank or an added final newline shows as a difference.
        EXPECT_EQ(c.expected, lStx_WrapText(c.text.c_str(), c.columns));
    }
    // Word wrap off: a line breaks only beyond 10,001 characters.
    const std::string huge(10005, 'h');
    // 10,005 letters with word wrap off come back as one line of 10,000 and one of 5, so even with
    // no width very long lines are cut.
    EXPECT_EQ((std::vector<int>{10000, 5}), lineLengths(lStx_WrapText(huge.c_str(), 0)));
}

TEST(TextWrap, LongestLineIsMeasuredUpTo80)
{
    struct Case {
        std::string text;
        int longest;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"ab\nabcd", 4},
        {"abcd\n", 4},
        {"\n\n\n", 0},
        {std::string(30, 'x') + "\nshort\n", 30},
        {"a\n" + std::string(95, 'x') + "\nb", 80},
        {std::string(80, 'y'), 80},
    };
    // The width counts only up to 80: a 95-character line reports 80. A text of only newlines
    // reports 0, and a final newline does not start a counted line.
    for (const auto& c : cases) EXPECT_EQ(c.longest, lStx_LongestLine(c.text.c_str())) << c.text;
}

TEST(TextWrap, WidthsCountCharactersInAMultibyteCharacterType)
{
    // Passing a null locale to setlocale only asks for the current name. The pointer it returns
    // may be overwritten by the next call, so the name is copied into a string and restored at the
    // end.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // Needs the C.UTF-8 locale. If it is missing the test stops here, with the locale unchanged.
    ASSERT_NE(nullptr, std::setlocale(LC_CTYPE, "C.UTF-8"));
    const std::string e = "\xC3\xA9";  // é: two bytes, one character
    std::string line;  // 46 characters, 92 bytes, no blank
    for (int i = 0; i < 46; ++i) line += e;
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += e;
    std::string six;
    for (int i = 0; i < 6; ++i) six += e;
    // Cut after 20 characters, never inside one.
    EXPECT_EQ(twenty + "\n" + twenty + "\n" + six, lStx_WrapText(line.c_str(), 20));
    // 46 characters fit in 72 columns, whatever their bytes.
    EXPECT_EQ(line, lStx_WrapText(line.c_str(), 72));
    // A break at the last blank within the width in characters.
    const std::string words = "caf" + e + " cr" + e + "me br" + e + "l" + e + "e";  // café crème brûlée
    // "café crème" is exactly 10 characters, so at width 10 it stays on the first line and the
    // break takes the blank after it. Its 12 bytes would not fit if bytes were counted.
    EXPECT_EQ("caf" + e + " cr" + e + "me\nbr" + e + "l" + e + "e", lStx_WrapText(words.c_str(), 10));
    // The 46 two-byte letters count as 46, not 92, which is under the cap of 80.
    EXPECT_EQ(46, lStx_LongestLine((line + "\nx").c_str()));
    // Puts back the saved character type, so later tests run in the one they started with.
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TextQuote, QuotesEveryLineWithTheIndentString)
{
    const std::string dir = [] {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array. The
        // folder is removed at the end of the test.
        char pattern[] = "/tmp/amberlin-quote-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    // The test changes IndentString. The whole config is copied here and restored at the end, so
    // later tests see the old prefix.
    const GlobalConfigRecord saved = tGlobalConfig;
    // Each row gives a prefix, a file's content and what must be appended after the existing
    // "before\n". A final newline gives one more quoted empty line ("Hi\n" becomes "> Hi\n> \n"),
    // an empty file still gives one "> " line, and a 170-letter line continues as 80, 80 and 10,
    // each prefixed.
    struct Case {
        const char* name;
        std::string indent;
        std::string source;
        std::string expected;
    } cases[] = {
        {"Hi and a newline", "> ", "Hi\n", "> Hi\n> \n"},
        {"empty part", "> ", "", "> \n"},
        {"no final newline", "> ", "abc", "> abc\n"},
        {"blank lines", "> ", "a\n\nb", "> a\n> \n> b\n"},
        {"exactly 80 characters", "> ", std::string(80, 'x') + "\n",
         "> " + std::string(80, 'x') + "\n> \n> \n"},
        {"a long line continues", "> ", std::string(170, 'y'),
         "> " + std::string(80, 'y') + "\n> " + std::string(80, 'y') + "\n> " + std::string(10, 'y') + "\n"},
        {"every byte value kept", "> ", std::string("a\0b\x01\xff", 5), "> " + std::string("a\0b\x01\xff", 5) + "\n"},
        {"another prefix", "|", "one\ntwo", "|one\n|two\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // snprintf with "%s" copies the prefix into the fixed array, cutting it to the array's
        // size and ending it with a NUL.
        std::snprintf(tGlobalConfig.IndentString, sizeof tGlobalConfig.IndentString, "%s", c.indent.c_str());
        writeFile(dir + "/src", c.source);
        // The destination already holds a line, and the expected result keeps it, so quoting
        // appends to the file rather than replacing it.
        writeFile(dir + "/dst", "before\n");
        // 0 means the quote was written.
        ASSERT_EQ(0, lStx_IndentFile((dir + "/src").c_str(), (dir + "/dst").c_str()));
        EXPECT_EQ("before\n" + c.expected, readFile(dir + "/dst"));
    }
    Err_Clear();
    // A source that cannot be opened returns 1 and records 2111 as the low error number.
    EXPECT_EQ(1, lStx_IndentFile((dir + "/missing").c_str(), (dir + "/dst").c_str()));
    EXPECT_EQ(2111, tGlobalError.lowNumber);
    // Clears the recorded error so it does not reach a later test's checks.
    Err_Clear();
    tGlobalConfig = saved;
    std::filesystem::remove_all(dir);
}

TEST(TextQuote, CountsTheQuotedCharactersAndStopsPastTheLimit)
{
    const std::string dir = [] {
        char pattern[] = "/tmp/amberlin-quote-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    const GlobalConfigRecord saved = tGlobalConfig;
    // "> " adds two bytes to each of the two lines. The source is 12 + 1 + 8 = 21 bytes, quoted 2
    // + 12 + 1 + 2 + 8 + 1 = 26, of which 4 are the second bytes of two-byte letters, leaving 22
    // characters in UTF-8.
    std::snprintf(tGlobalConfig.IndentString, sizeof tGlobalConfig.IndentString, "> ");
    // "caf\u00e9 cr\u00e8me" and "br\u00fbl\u00e9e" in UTF-8, quoted: 26
    // bytes, 22 characters in UTF-8.
    const std::string source = "caf\xC3\xA9 cr\xC3\xA8me\nbr\xC3\xBBl\xC3\xA9" "e";
    const std::string quoted = "> caf\xC3\xA9 cr\xC3\xA8me\n> br\xC3\xBBl\xC3\xA9" "e\n";
    writeFile(dir + "/src", source);
    const long limit = STX_MAXTEXTSIZE;
    // held is the count passed in. In C each byte is a character, so the 26 quoted bytes fit only
    // while held is at most limit - 26. In UTF-8 the same text counts 22, so limit - 22 still fits
    // and limit - 21 does not.
    struct Case {
        const char* type;
        long held;  // characters the quoted text already holds
        bool fits;
    } cases[] = {
        {"C", limit - 26, true},
        {"C", limit - 25, false},
        {"C.UTF-8", limit - 22, true},
        {"C.UTF-8", limit - 21, false},
        {"C.UTF-8", limit - 26, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.held));
        // characters must report ok() before the case runs, as the expected counts depend on the
        // character type it names.
        CharacterType characters(c.type);
        ASSERT_TRUE(characters.ok());
        // Emptied each case so the file holds only this quote.
        writeFile(dir + "/dst", "");
        Err_Clear();
        // count goes in as what the text already holds and comes back raised by what the quote
        // added.
        long count = c.held;
        const int result = lStx_IndentFile((dir + "/src").c_str(), (dir + "/dst").c_str(), &count);
        if (c.fits) {
            EXPECT_EQ(0, result);
            EXPECT_EQ(quoted, readFile(dir + "/dst"));
            // Worked through: in C with held = limit - 26, count comes back as limit - 26 + 26 =
            // limit, the most allowed.
            EXPECT_EQ(c.held + M_mbcount(quoted.data(), static_cast<long>(quoted.size())), count);
            EXPECT_LE(count, limit);
        } else {
            // Past the limit the call returns 2, a result apart from 0 and 1. It records 2118 and
            // a message naming 1000000 characters.
            EXPECT_EQ(2, result);
            EXPECT_EQ(2118, tGlobalError.lowNumber);
            EXPECT_NE(std::string::npos, std::string(tGlobalError.lowText).find("1000000 characters"))
                << tGlobalError.lowText;
        }
    }
    // A long text stops at the line that passes the limit.
    writeFile(dir + "/src", std::string(3 * limit, 'x'));
    writeFile(dir + "/dst", "");
    // count starts at 0 here, so only the quote's own characters count.
    long count = 0;
    EXPECT_EQ(2, lStx_IndentFile((dir + "/src").c_str(), (dir + "/dst").c_str(), &count));
    EXPECT_LE(readFile(dir + "/dst").size(), static_cast<std::size_t>(limit));
    Err_Clear();
    tGlobalConfig = saved;
    std::filesystem::remove_all(dir);
}

// ---- Opening ----

TEST_F(TextLogic, OpenDownloadsTheItemIntoAWindow)
{
    // openText gives the window record or null. On failure the error number and text are streamed
    // into the message.
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win) << tGlobalError.lowNumber << " " << tGlobalError.lowText;
    // Exactly one command 170 is logged for the open. Its fifth and sixth fields carry the
    // cabinet's ListRef and the item's ItemRef.
    const auto downloads = commands("170");
    ASSERT_EQ(1u, downloads.size());
    EXPECT_EQ(std::to_string(cabinet_->ListRef), downloads[0][4]);
    EXPECT_EQ(std::to_string(win->Attr.ItemRef), downloads[0][5]);
    // shown gives the view fake's record of the window, from which text, title, width and
    // read-only state are read.
    fakewtext::Window& w = shown(win);
    EXPECT_EQ("first line\nsecond line\n", w.text);
    EXPECT_FALSE(w.modified);
    EXPECT_EQ("Text - Notes", w.title);
    EXPECT_EQ(72, w.columns);  // short lines open TextWidth wide
    EXPECT_EQ(0, w.readOnly);
    EXPECT_EQ(UWL_STATE_SHOWN, win->State);
    // The first text takes slot 0. gTextsInUse[0] of 1 marks an editable text there; a read-only
    // open marks 2.
    EXPECT_EQ(0, win->Slot);
    EXPECT_EQ(1, gTextsInUse[0]);
    EXPECT_EQ(1, GlobalOpenEditCount);
    EXPECT_TRUE(tmpFiles().empty()) << "the temporary file of the download is left";
}

TEST_F(TextLogic, WidthFollowsTheLongestLine)
{
    // The width opens at the larger of TextWidth and the longest line, the latter capped at 80.
    // That gives max(72, 80) = 80 for the 95-character line, max(72, 30) = 72, and max(20, 30) =
    // 30.
    struct Case {
        const char* title;
        int textWidth;
        int columns;
    } cases[] = {
        {"Wide", 72, 80},    // a 95-character line
        {"Thirty", 72, 72},  // 30 characters: TextWidth
        {"Thirty", 20, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Set before each open, which reads it when choosing the width.
        tGlobalConfig.TextWidth = c.textWidth;
        WindowRecord* win = openText(c.title);
        ASSERT_NE(nullptr, win);
        EXPECT_EQ(c.columns, shown(win).columns);
        // Closed each round, so the next open of the same title downloads afresh instead of
        // raising the window as a second open does.
        ASSERT_EQ(0, Stx_CloseTextCommand(win));
    }
}

TEST_F(TextLogic, ReadOnlyOpenMarksTheSlotAndTheWindow)
{
    // Both modes open read-only: the slot is marked 2 and the fake window is read-only. Closing
    // returns the slot to 0.
    for (int mode : {UCC_MODE_READONLY, UCC_MODE_PENDING}) {
        WindowRecord* win = openText("Notes", mode);
        ASSERT_NE(nullptr, win);
        EXPECT_EQ(2, gTextsInUse[win->Slot]);
        EXPECT_EQ(1, shown(win).readOnly);
        ASSERT_EQ(0, Stx_CloseTextCommand(win));
        EXPECT_EQ(0, gTextsInUse[0]);
    }
}

TEST_F(TextLogic, AtMostFourTextsAreOpen)
{
    const char* titles[] = {"Notes", "Other", "Third", "Fourth"};
    WindowRecord* wins[4] = {};
    // The four opens take slots 0 to 3 in order.
    for (int i = 0; i < 4; ++i) {
        wins[i] = openText(titles[i]);
        ASSERT_NE(nullptr, wins[i]) << titles[i];
        EXPECT_EQ(i, wins[i]->Slot);
    }
    // The window record count before the refused fifth open; the refusal leaves it as it was.
    const int records = gWindowCount;
    // With all four slots taken, a fifth open returns null and records 2104.
    EXPECT_EQ(nullptr, openText("Fifth"));
    EXPECT_EQ(2104, tGlobalError.lowNumber);
    EXPECT_EQ(records, gWindowCount) << "the refused text's record stays behind";
    EXPECT_EQ(4, GlobalOpenEditCount);
    // A closed one frees its slot for the next.
    ASSERT_EQ(0, Stx_CloseTextCommand(wins[1]));
    WindowRecord* fifth = openText("Fifth");
    ASSERT_NE(nullptr, fifth);
    EXPECT_EQ(1, fifth->Slot);
    // The window shows what was downloaded for the Fifth item.
    EXPECT_EQ("five\n", shown(fifth).text);
}

TEST_F(TextLogic, FailuresOfTheOpenFreeTheSlot)
{
    // failShow makes the view fake refuse to show the window. The open must then hand back slot 0
    // and the edit count.
    fakewtext::gText.failShow = true;
    EXPECT_EQ(nullptr, openText("Notes"));
    EXPECT_EQ(2105, tGlobalError.lowNumber);
    EXPECT_EQ(0, gTextsInUse[0]);
    EXPECT_EQ(0, GlobalOpenEditCount);
    // Reset, so the next open fails at the download instead of at the show.
    fakewtext::gText.failShow = false;

    // A download that fails (the server gone): the reason is the
    // connection's, not the temporary file's.
    Imi_Disconnect();
    EXPECT_EQ(nullptr, openText("Notes"));
    EXPECT_EQ(1039, tGlobalError.lowNumber) << tGlobalError.lowText;  // no connection
    EXPECT_EQ(0, gTextsInUse[0]);
    // The download's temporary file is not left behind either.
    EXPECT_TRUE(tmpFiles().empty());
}

// A download that fails keeps its own reason: a refusal of the server or a
// lost connection is not a temporary file that could not be read (2101).
TEST_F(TextLogic, AFailedDownloadKeepsItsOwnReason)
{
    // Each row names a fault for the emulator, the low number the open must report and a piece of
    // the message's text.
    struct Case {
        const char* fault;
        int low;          // the reason the box gives
        const char* says;  // a part of its text
    } cases[] = {
        {"transfer-close=1", 1038, "Problem communicating with the server"},
        {"transfer-bad-count=1", 1011, "protocol error"},
        {"command-error=170:4010", 1009, "server error no. 4010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The fault is given to the emulator when the fixture starts, so for each row the fixture
        // is torn down and started again with faults_ set.
        TearDown();
        faults_ = {c.fault};
        SetUp();
        // A failed ASSERT inside SetUp returns only from SetUp, not from this test body, so a
        // failed restart is caught here.
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(nullptr, openText("Notes"));
        EXPECT_EQ(c.low, tGlobalError.lowNumber) << tGlobalError.lowText;
        EXPECT_NE(nullptr, std::strstr(tGlobalError.lowText, c.says)) << tGlobalError.lowText;
        // Exactly one download was tried for the open, so a failure is not retried.
        EXPECT_EQ(1u, commands("170").size());
        EXPECT_EQ(0, gTextsInUse[0]);
        EXPECT_EQ(0, GlobalOpenEditCount);
        EXPECT_TRUE(tmpFiles().empty());
    }
    // Cleared so no later start of the fixture carries the last fault.
    faults_.clear();
}

TEST_F(TextLogic, HideKeepsTheGeometryOfItsSlot)
{
    WindowRecord* first = openText("Notes");
    WindowRecord* second = openText("Other");
    ASSERT_NE(nullptr, second);
    // Slot 1's stored place is first set to other values, so the test can see the close overwrite
    // them.
    tGlobalConfig.TextPos[1] = WindowPos{5, 6, 7, 300};
    ASSERT_EQ(0, Stx_CloseTextCommand(second));
    // On close, the window's last place and size from the fake are written into slot 1's entry.
    // Slot 0's entry stays at 0 because its text is still open.
    EXPECT_EQ(fakewtext::gText.closeX, tGlobalConfig.TextPos[1].x);
    EXPECT_EQ(fakewtext::gText.closeY, tGlobalConfig.TextPos[1].y);
    EXPECT_EQ(fakewtext::gText.closeColumns, tGlobalConfig.TextPos[1].width);
    EXPECT_EQ(fakewtext::gText.closeHeight, tGlobalConfig.TextPos[1].height);
    EXPECT_EQ(0, tGlobalConfig.TextPos[0].x);
    // The next text in slot 1 opens at the kept place.
    WindowRecord* again = openText("Third");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(fakewtext::gText.closeX, shown(again).shownAt[0]);
    EXPECT_EQ(fakewtext::gText.closeHeight, shown(again).shownAt[2]);
    // Two texts are open, first and again; the closed second no longer counts.
    EXPECT_EQ(2, GlobalOpenEditCount);
    ASSERT_NE(nullptr, first);
}

TEST_F(TextLogic, TheSendWindowsTextPane)
{
    // A text part with a send mark is shown in the send window's text pane
    // (handle -2, the send window's view), not in a text window.
    fakewsend::reset();
    // The item's record is opened first and marked before the show. SendMark of 1 routes the text
    // to the send window's pane instead of a text window.
    ChildRecord* entry = Uwl_FindChildByNo(cabinet_, position("Notes"));
    ASSERT_NE(nullptr, entry);
    WindowRecord* win = lUcc_OpenBasicItem(cabinet_, entry);
    ASSERT_NE(nullptr, win);
    win->SendMark = 1;
    // 0 means shown; otherwise the error text is streamed.
    ASSERT_EQ(0, Stx_ShowTextWindow(win, 0)) << tGlobalError.lowText;
    EXPECT_EQ(win, gptTextSendWin);
    EXPECT_EQ(-2, win->Handle);
    EXPECT_EQ(UWL_STATE_SHOWN, win->State);
    // The pane receives the downloaded text at width 72, and the text-window fake gets no call at
    // all.
    EXPECT_EQ("first line\nsecond line\n", fakewsend::gSend.text);
    EXPECT_EQ(72, fakewsend::gSend.widthColumns);
    EXPECT_TRUE(fakewtext::gText.calls.empty());
    // The send window counts as the editing window, not its pane; the pane
    // takes a text slot.
    EXPECT_EQ(0, GlobalOpenEditCount);
    EXPECT_EQ(1, gTextsInUse[0]);
    // The pane's record is found by handle -2, the handle by which commands to the pane arrive.
    EXPECT_EQ(win, Uwl_FindWinByWHandle(-2));

    // Saved from the pane: its length comes back, the item holds the text.
    fakewsend::gSend.text = "new words";
    // Stx_SaveText returns the length it saved: 9 for "new words".
    EXPECT_EQ(9, Stx_SaveText());
    EXPECT_EQ("new words", stored("Notes"));
    // Empty: 0, and an empty item.
    fakewsend::gSend.text = "";
    // An empty pane saves an empty item and returns 0, so here 0 is a length, not only success.
    EXPECT_EQ(0, Stx_SaveText());
    EXPECT_EQ("", stored("Notes"));
    // A merged file goes into the pane at its insertion point.
    const std::string merge = dir_ + "/merge.txt";
    writeFile(merge, "merged\n");
    // gChosen queues the path the fake file chooser hands back.
    gChosen = {merge};
    EXPECT_EQ(0, Stx_UserCommand(-2, STX_CMD_MERGEFILE));
    EXPECT_EQ("merged\n", fakewsend::gSend.text);
    // The merged text went in with one "put" at offset 0, the insertion point of the empty pane.
    EXPECT_EQ(1, fakewsend::count("put 0"));
    // Closed without a question even though it changed.
    EXPECT_EQ(0, Stx_CloseText());
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ(nullptr, gptTextSendWin);
    EXPECT_EQ(0, gTextsInUse[0]);
    // The item's open record is gone as well.
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(cabinet_, entry->Attr.ItemRef));
    // Without a pane there is nothing to save or close.
    EXPECT_EQ(-1, Stx_SaveText());
    EXPECT_EQ(1, Stx_CloseText());
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(TextLogic, ASecondHideDoesNothing)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    const int handle = win->Handle;
    // The second hide finds the window already closed. The fake records only one close, as its
    // last call, and the slot and edit count stay at 0.
    Stx_HideTextWindow(win);
    Stx_HideTextWindow(win);
    EXPECT_EQ(0, GlobalOpenEditCount);
    // Compares only the last call the fake logged.
    EXPECT_EQ(std::vector<std::string>{"close " + std::to_string(handle)},
              std::vector<std::string>(fakewtext::gText.calls.end() - 1, fakewtext::gText.calls.end()));
    EXPECT_EQ(1, std::count(fakewtext::gText.calls.begin(), fakewtext::gText.calls.end(),
                            "close " + std::to_string(handle)));
    EXPECT_EQ(0, gTextsInUse[0]);
}

TEST_F(TextLogic, ASecondOpenRaisesTheWindow)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    // Cleared so the only calls left are those of the second open.
    fakewtext::gText.calls.clear();
    // The same record comes back, the fake logs only a raise, and no second download is sent.
    ASSERT_EQ(win, openText("Notes"));
    EXPECT_EQ(std::vector<std::string>{"raise " + std::to_string(win->Handle)}, fakewtext::gText.calls);
    EXPECT_EQ(1u, commands("170").size());
}

// ---- Saving ----

TEST_F(TextLogic, SaveUploadsTheWrappedText)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    // One blank at offset 6, then 200 letters, a newline and "last".
    w.text = "edited " + std::string(200, 'z') + "\nlast";
    w.modified = true;
    // At 30 columns "edited" breaks at its blank and the letters go on in lines of 30, as the
    // first 37 stored characters show: "edited\n" is 7, then 30 z's.
    w.columns = 30;
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVE));
    EXPECT_TRUE(gBoxes.empty());
    // One upload, command 164, whose sixth field carries the item's ItemRef.
    ASSERT_EQ(1u, commands("164").size());
    EXPECT_EQ(std::to_string(win->Attr.ItemRef), commands("164")[0][5]);
    // The item stores the wrapped text, not the window's own.
    EXPECT_EQ(lStx_WrapText(w.text.c_str(), 30), stored("Notes"));
    EXPECT_EQ("edited\n" + std::string(30, 'z'), stored("Notes").substr(0, 37));
    // gMostRecentSize holds the window text's length, 7 + 200 + 1 + 4 = 212, not the longer
    // wrapped length.
    EXPECT_EQ(static_cast<int>(w.text.size()), gMostRecentSize);
    // The save clears the modified mark, leaves no temporary file and leaves no command marked as
    // running.
    EXPECT_FALSE(w.modified);
    EXPECT_TRUE(tmpFiles().empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

TEST_F(TextLogic, SaveOfAnEmptyTextStoresAnEmptyItem)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    shown(win).text = "";
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVE));
    // An empty text still uploads: the recorded size is 0 and one 164 is sent.
    EXPECT_EQ(0, gMostRecentSize);
    ASSERT_EQ(1u, commands("164").size());
}

TEST_F(TextLogic, EverySavedTextOpensAgainAndOneThatWouldNotIsRefusedBeforeItIsWritten)
{
    const std::size_t limit = STX_MAXTEXTSIZE;
    // Lines of 99 characters that a wrap at 80 breaks once each (101
    // characters saved), then short lines up to `saved` characters saved.
    auto wrappedTo = [](std::size_t saved, std::size_t longLines) {
        std::string out = repeat(std::string(99, 'W') + "\n", static_cast<int>(longLines));
        return out + linesOf(saved - longLines * 101, 40);
    };
    std::string twoByteLetters;  // 1,050 characters in UTF-8, 2,050 bytes
    // 50 lines, each of 20 two-byte letters and a newline: 50 × 21 = 1,050 characters, 50 × 41 =
    // 2,050 bytes.
    for (int i = 0; i < 50; ++i) twoByteLetters += repeat("\xC3\xA9", 20) + "\n";
    // Worked rows follow. 9,999 lines of 100 bytes are 999,900, and the wrap at 80 adds 9,999
    // breaks for 1,009,899. With word wrap off, limit - 99 = 999,901 letters break after each
    // 10,000, 99 times, giving exactly 1,000,000; the limit itself also breaks 99 times, giving
    // 1,000,099. The two-byte row is limit - 1,050 + 1,050 = limit characters in UTF-8 but limit +
    // 1,000 bytes.
    struct Case {
        const char* name;
        std::string text;
        int columns;                  // 0: word wrap off
        bool fits[2];                 // in the C and in the UTF-8 character type
        std::size_t savedBytes[2];    // what Save writes when it fits
    } cases[] = {
        {"typed up to the limit", linesOf(limit, 60), 72, {true, true}, {limit, limit}},
        {"one character past the limit", linesOf(limit + 1, 60), 72, {false, false}, {0, 0}},
        {"999,900 characters in lines of 99, the wrap at 80 passes the limit",
         repeat(std::string(99, 'x') + "\n", 9999), 80, {false, false}, {0, 0}},
        {"wrapped at 80, exactly the limit", wrappedTo(limit, 9000), 80, {true, true}, {limit, limit}},
        {"wrapped at 80, one past the limit", wrappedTo(limit + 1, 9000), 80, {false, false}, {0, 0}},
        {"word wrap off: one line broken at 10,000 to exactly the limit", std::string(limit - 99, 'o'), 0,
         {true, true}, {limit, limit}},
        {"word wrap off: one line of the limit, broken past it", std::string(limit, 'o'), 0, {false, false}, {0, 0}},
        {"two-byte letters count as one character in UTF-8", linesOf(limit - 1050, 60) + twoByteLetters, 72,
         {false, true}, {0, limit + 1000}},
    };
    for (const char* type : {"C", "C.UTF-8"}) {
        CharacterType characters(type);
        ASSERT_TRUE(characters.ok()) << type;
        // MB_CUR_MAX exceeds 1 only in the multibyte type, so k picks the C or the UTF-8 entry of
        // fits and savedBytes.
        const int k = MB_CUR_MAX > 1 ? 1 : 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(type) + ": " + c.name);
            WindowRecord* win = openText("Notes");
            ASSERT_NE(nullptr, win) << tGlobalError.lowNumber << " " << tGlobalError.lowText;
            fakewtext::Window& w = shown(win);
            w.text = c.text;
            w.columns = c.columns;
            // Word wrap is on exactly when a width is given.
            w.wordWrap = c.columns != 0 ? 1 : 0;
            w.modified = true;
            // The item and the upload count before the save, compared after a refusal.
            const std::string before = stored("Notes");
            const std::size_t uploads = commands("164").size();
            gBoxes.clear();
            const int reported = Stx_UserCommand(win->Handle, STX_CMD_SAVE);
            EXPECT_EQ(0, GlobalInCallbackLoop);
            if (c.fits[k]) {
                EXPECT_EQ(0, reported);
                EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
                const std::string saved = stored("Notes");
                EXPECT_EQ(c.savedBytes[k], saved.size());
                // On success the item holds the wrapped text, byte for byte.
                EXPECT_TRUE(lStx_WrapText(c.text.c_str(), c.columns) == saved);
                EXPECT_FALSE(w.modified);
                // Closed and opened again, to prove that a saved text is one the open accepts.
                ASSERT_EQ(0, Stx_CloseTextCommand(win));
                WindowRecord* again = openText("Notes");
                ASSERT_NE(nullptr, again) << "saved, it does not open again: " << tGlobalError.lowNumber << " "
                                          << tGlobalError.lowText;
                EXPECT_TRUE(shown(again).text == saved);
                ASSERT_EQ(0, Stx_CloseTextCommand(again));
            } else {
                // A refusal comes before anything is written. There is one box, user 2152 with low
                // 2116, no upload and no temporary file; the item and the window text are
                // unchanged, and the text is still marked changed.
                EXPECT_NE(0, reported);
                ASSERT_EQ(1u, gBoxes.size());
                EXPECT_EQ(2152, gBoxes[0].user);
                EXPECT_EQ(2116, gBoxes[0].low);
                EXPECT_NE(std::string::npos, gBoxes[0].text.find("1000000 characters")) << gBoxes[0].text;
                EXPECT_EQ(uploads, commands("164").size()) << "uploaded";
                EXPECT_TRUE(tmpFiles().empty());
                EXPECT_TRUE(stored("Notes") == before) << "the item changed";
                EXPECT_TRUE(w.text == c.text) << "the window's text changed";
                EXPECT_TRUE(w.modified) << "a refused save must leave the text marked changed";
                // Cleared so the close does not ask about saving.
                w.modified = false;
                ASSERT_EQ(0, Stx_CloseTextCommand(win));
            }
        }
    }
}

// Close and Print offer to save first: there too a text that would not open
// again is refused with the reason, and stays open and changed.
TEST_F(TextLogic, CloseAndPrintRefuseToSaveATextThatWouldNotOpenAgain)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    // One character over the limit, in lines of 60.
    const std::string over = linesOf(STX_MAXTEXTSIZE + 1, 60);
    struct Case {
        int command;
        int user;
    } cases[] = {{STX_CMD_CLOSE, 2151}, {STX_CMD_PRINT, 2154}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        w.text = over;
        w.modified = true;
        gBoxes.clear();
        // Answer 1 is "Yes" to the save-first question, which leads to the refused save.
        gAnswers = {1};  // Yes: save first
        EXPECT_NE(0, Stx_UserCommand(win->Handle, c.command));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(c.user, gBoxes[0].user);
        EXPECT_EQ(2116, gBoxes[0].low);
        // Neither the upload (164) nor the print (132) was sent, and the window stays open with
        // its text and its mark.
        EXPECT_TRUE(commands("164").empty());
        EXPECT_TRUE(commands("132").empty()) << "printed";
        EXPECT_EQ(win, Uwl_FindWinByWHandle(win->Handle));
        EXPECT_TRUE(w.text == over);
        EXPECT_TRUE(w.modified);
        EXPECT_TRUE(tmpFiles().empty());
    }
    // The item still holds what it held when the test began.
    EXPECT_EQ("first line\nsecond line\n", stored("Notes"));
}

TEST_F(TextLogic, AFailedUploadKeepsTheTextAndReports)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    w.text = "kept text\n";
    w.modified = true;
    // With the connection gone the upload fails. The box uses 2152 with a nonzero low number, and
    // the window keeps its text, its mark and its handle.
    Imi_Disconnect();
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_SAVE));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2152, gBoxes[0].user);
    EXPECT_NE(0, gBoxes[0].low);
    EXPECT_EQ("kept text\n", w.text);
    EXPECT_TRUE(w.modified) << "a failed save must leave the text marked changed";
    EXPECT_EQ(win, Uwl_FindWinByWHandle(win->Handle));
    EXPECT_TRUE(tmpFiles().empty());
}

TEST_F(TextLogic, ASaveTheServerRefusesKeepsTheText)
{
    // The server refuses to change an item in the Waste Basket (opened here
    // editable, as no window would, to reach the refusal).
    ASSERT_EQ(0, Ucc_OpenChild(cabinet_, 1, UCC_MODE_EDIT)) << tGlobalError.lowText;
    // The cabinet's first child is opened here as the basket, and its window record is then found
    // by that child's ItemRef.
    WindowRecord* basket = Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, 1)->Attr.ItemRef);
    ASSERT_NE(nullptr, basket);
    // Discarded's position is looked up inside the basket, and the item is opened editable.
    const int pos = positionOf(basket, "Discarded");
    ASSERT_EQ(0, Ucc_OpenChild(basket, pos, UCC_MODE_EDIT)) << tGlobalError.lowText;
    WindowRecord* win = Uwl_FindOpenWindow(basket, Uwl_FindChildByNo(basket, pos)->Attr.ItemRef);
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    EXPECT_EQ("thrown away\n", w.text);
    w.text = "rescued\n";
    w.modified = true;
    // One upload, 164, is sent and refused by the server. The window keeps "rescued\n" and its
    // mark.
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_SAVE));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2152, gBoxes[0].user);
    EXPECT_NE(0, gBoxes[0].low);
    EXPECT_EQ(1u, commands("164").size());
    EXPECT_EQ("rescued\n", w.text);
    EXPECT_TRUE(w.modified);
    EXPECT_TRUE(tmpFiles().empty());
    // Close, "Yes": the save fails again and the text stays open.
    gBoxes.clear();
    gAnswers = {1};
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_CLOSE));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2151, gBoxes[0].user);
    EXPECT_EQ(win, Uwl_FindWinByWHandle(win->Handle));
    EXPECT_EQ("rescued\n", w.text);
}

TEST_F(TextLogic, ReadOnlyTextRefusesSaveAndMerge)
{
    WindowRecord* win = openText("Notes", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, win);
    // A path is queued so that the chooser, if it opened, would have something to return.
    gChosen.push_back(dir_ + "/anything");
    for (int code : {STX_CMD_SAVE, STX_CMD_MERGEFILE}) {
        SCOPED_TRACE(code);
        gBoxes.clear();
        EXPECT_NE(0, Stx_UserCommand(win->Handle, code));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(2153, gBoxes[0].user);
        // The read-only refusal carries no low number.
        EXPECT_EQ(0, gBoxes[0].low);
    }
    EXPECT_TRUE(commands("164").empty());
    EXPECT_TRUE(gChooserTitles.empty()) << "Merge File must be refused before the chooser opens";
    // Save To File of a read-only text works.
    gChosen.clear();
    gChosen.push_back(dir_ + "/copy.txt");
    gBoxes.clear();
    // Save To File copies the shown text even when the text is read-only, with no box.
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ("first line\nsecond line\n", readFile(dir_ + "/copy.txt"));
}

// ---- Closing ----

TEST_F(TextLogic, CloseAsksAboutUnsavedChanges)
{
    // answer is used only if the question is asked. Yes saves and closes, No closes without
    // saving, and Cancel Close keeps the window, the slot and the edit count.
    struct Case {
        const char* name;
        bool changed;
        int answer;  // 1 Yes, 2 No, 3 Cancel Close
        bool asked;
        bool uploaded;
        bool closed;
    } cases[] = {
        {"unchanged", false, 1, false, false, true},
        {"Yes saves and closes", true, 1, true, true, true},
        {"No discards and closes", true, 2, true, false, true},
        {"Cancel Close keeps the window", true, 3, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRecord* win = openText("Notes");
        ASSERT_NE(nullptr, win);
        const int handle = win->Handle;
        fakewtext::Window& w = shown(win);
        // A different text per row, so the stored item tells one upload from another.
        w.text = std::string("changed by ") + c.name + "\n";
        w.modified = c.changed;
        gQuestions.clear();
        gBoxes.clear();
        gAnswers = {c.answer};
        const std::size_t uploads = commands("164").size();
        // The close command returns 0 even when Cancel Close keeps the window.
        EXPECT_EQ(0, Stx_UserCommand(handle, STX_CMD_CLOSE));
        EXPECT_TRUE(gBoxes.empty());
        ASSERT_EQ(c.asked ? 1u : 0u, gQuestions.size());
        if (c.asked) {
            EXPECT_EQ("Changes have been made to the text.\nSave changes before closing?", gQuestions[0].text);
            EXPECT_EQ("Yes", gQuestions[0].labels[0]);
            EXPECT_EQ("No", gQuestions[0].labels[1]);
            EXPECT_EQ("Cancel Close", gQuestions[0].labels[2]);
        }
        EXPECT_EQ(uploads + (c.uploaded ? 1 : 0), commands("164").size());
        if (c.uploaded) {
            EXPECT_EQ(std::string("changed by ") + c.name + "\n", stored("Notes"));
        }
        EXPECT_EQ(c.closed, Uwl_FindWinByWHandle(handle) == nullptr);
        EXPECT_EQ(c.closed, fakewtext::window(handle) == nullptr);
        // The slot and the edit count stay held only while the window stays open.
        EXPECT_EQ(c.closed ? 0 : 1, gTextsInUse[0]);
        EXPECT_EQ(c.closed ? 0 : 1, GlobalOpenEditCount);
        if (!c.closed) {
            // Cleared so this close goes through without a question.
            w.modified = false;
            ASSERT_EQ(0, Stx_CloseTextCommand(win));
        }
    }
}

TEST_F(TextLogic, ASaveThatFailsOnCloseKeepsTheWindowOpen)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    shown(win).modified = true;
    // Disconnected, so "Yes" leads to a failed upload. The box uses 2151, and the window stays
    // open and changed.
    Imi_Disconnect();
    gAnswers = {1};
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_CLOSE));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2151, gBoxes[0].user);
    EXPECT_EQ(win, Uwl_FindWinByWHandle(win->Handle));
    EXPECT_TRUE(shown(win).modified);
}

TEST_F(TextLogic, CommandsAreDroppedWhileAnotherRuns)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    // Marks a command as running. Stx_UserCommand then returns 0, does nothing and leaves the flag
    // as it was.
    GlobalInCallbackLoop = 1;
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_CLOSE));
    EXPECT_EQ(win, Uwl_FindWinByWHandle(win->Handle));
    EXPECT_EQ(1, GlobalInCallbackLoop);
    GlobalInCallbackLoop = 0;
    // A handle without a shown text.
    EXPECT_EQ(0, Stx_UserCommand(WTX_HANDLEBASE + 9, STX_CMD_SAVE));
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_TRUE(commands("164").empty());
}

// ---- Local files ----

TEST_F(TextLogic, SaveToFileWritesTheWrappedText)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    // 100 letters at 40 columns, so the file gets the wrapped text.
    w.text = std::string(100, 'q');
    w.columns = 40;
    w.modified = true;
    const std::string fresh = dir_ + "/fresh.txt";
    gChosen.push_back(fresh);
    // The chooser is titled "Save Text To File", and a new file is written without a question.
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    ASSERT_EQ(1u, gChooserTitles.size());
    EXPECT_EQ("Save Text To File", gChooserTitles[0]);
    EXPECT_EQ(lStx_WrapText(w.text.c_str(), 40), readFile(fresh));
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_TRUE(w.modified) << "a copy in a file is not a save of the item";
    EXPECT_TRUE(commands("164").empty());

    // An existing file: asked, "No" (the first button) keeps it.
    writeFile(fresh, "old content");
    gChosen.push_back(fresh);
    gAnswers = {1};
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("File " + fresh + " already exists.\nOverwrite it ?", gQuestions[0].text);
    EXPECT_EQ("No", gQuestions[0].labels[0]);
    EXPECT_EQ("Yes", gQuestions[0].labels[1]);
    EXPECT_EQ("old content", readFile(fresh));
    // Escape (and the box's window-manager Close) answers "No": the file is
    // kept.
    static int escapeGiven;
    // Stays -1 unless the hook runs.
    escapeGiven = -1;
    // A captureless lambda converts to a plain function pointer. It reaches escapeGiven through
    // the static and returns the escape answer it is handed, as pressing Escape would.
    const SdgEscapeQuestionHook oldEscape =
        Sdg_SetEscapeQuestionHook([](const char*, const char*, const char*, const char*, int escapeAnswer) {
            escapeGiven = escapeAnswer;
            return escapeAnswer;
        });
    gChosen.push_back(fresh);
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    // The old hook is put back before any check can end the test.
    Sdg_SetEscapeQuestionHook(oldEscape);
    EXPECT_EQ(1, escapeGiven) << "Escape must answer \"No\", the first button";
    EXPECT_EQ("old content", readFile(fresh));
    // "Yes" overwrites it.
    gChosen.push_back(fresh);
    // Answer 2 is "Yes".
    gAnswers = {2};
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    EXPECT_EQ(lStx_WrapText(w.text.c_str(), 40), readFile(fresh));
    // Cancelled chooser: nothing.
    gChosen.push_back("");
    // An empty path from the chooser: the command returns 0 and shows no box.
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    EXPECT_TRUE(gBoxes.empty());
    // A folder that does not exist: the file cannot be made.
    gChosen.push_back(dir_ + "/no/such/dir/file.txt");
    // Fails under user 2155 with a nonzero low number.
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2155, gBoxes[0].user);
    EXPECT_NE(0, gBoxes[0].low);
    // A path longer than a path may be is refused, never cut: its first
    // 1023 characters would name another file, which must not be written.
    gBoxes.clear();
    std::string deep = dir_;
    // Nests folders with 200-letter names while one more still keeps the path under 1000, so every
    // name stays 200 letters and the whole path grows long.
    while (deep.size() + 201 < 1000) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(0, ::mkdir(deep.c_str(), 0700)) << deep;
    }
    // cut is exactly 1023 characters: deep, one slash and 1022 - deep.size() letters. The chosen
    // path adds "/z" to it, so only a path cut at 1023 would name cut itself.
    const std::string cut = deep + "/" + std::string(1023 - deep.size() - 1, 'f');
    gChosen.push_back(cut + "/z");
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    ASSERT_EQ(1u, gBoxes.size());
    // Refused with 1106, and nothing named cut is made.
    EXPECT_EQ(1106, gBoxes[0].low);
    EXPECT_NE(0, ::access(cut.c_str(), F_OK)) << "the cut path was written";
}

namespace {

// What a Save To File run in a child process showed: its result, its error
// box and what became of the window.
struct SaveOutcome {
    // The child fills this in and sends its bytes through a pipe. The defaults, with result -1,
    // are what the parent returns when no report arrives.
    int result = -1;
    int boxes = -1;
    int user = 0;
    int low = 0;
    // Each kept flag is 1 when the fake still has the window and, respectively, its text, its
    // modified mark or its record are as before.
    int textKept = 0;
    int modifiedKept = 0;
    int windowKept = 0;
};

// Runs Save To File of the window to the chosen path in a child process whose
// files are cut at fileLimit bytes (0: no limit) as a full disk cuts them;
// "Yes" answers the question about an existing file. The child ignores
// SIGXFSZ itself unless keepSignal (the program must then ignore it).
SaveOutcome saveToFileInChild(WindowRecord* win, const std::string& chosen, rlim_t fileLimit,
                              bool keepSignal = false)
{
    // A pipe carries the outcome from the child. A failure before the fork returns the default
    // outcome, with result -1.
    int fds[2];
    if (pipe(fds) != 0) return {};
    // fork keeps the file-size limit, the signal setting and every change to the program's state
    // inside the child, so the test process and its later cases see none of them.
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        close(fds[0]);
        if (fileLimit != 0) {
            struct sigaction ignore {};
            // With keepSignal the child keeps the default action for SIGXFSZ, which ends the
            // process when a write passes the limit unless the program ignores the signal itself.
            // The parent then gets no report.
            ignore.sa_handler = keepSignal ? SIG_DFL : SIG_IGN;
            sigaction(SIGXFSZ, &ignore, nullptr);
            struct rlimit limit {};
            // Only the soft limit is lowered; reading the limits first keeps the hard one as it
            // was.
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int handle = win->Handle;
        const fakewtext::Window* w = fakewtext::window(handle);
        // The text before the save, for the comparison after it.
        const std::string text = w != nullptr ? w->text : "";
        gBoxes.clear();
        gChosen.assign({chosen});
        // Answer 2, "Yes", lets an existing file be overwritten.
        gAnswers.assign({2});
        SaveOutcome out;
        out.result = Stx_UserCommand(handle, STX_CMD_SAVETOFILE);
        out.boxes = static_cast<int>(gBoxes.size());
        if (!gBoxes.empty()) {
            out.user = gBoxes[0].user;
            out.low = gBoxes[0].low;
        }
        w = fakewtext::window(handle);
        // The window counts as kept only if the fake still has it and the handle still leads to
        // the same record.
        out.windowKept = w != nullptr && Uwl_FindWinByWHandle(handle) == win;
        out.textKept = w != nullptr && w->text == text;
        out.modifiedKept = w != nullptr && w->modified;
        // The struct holds only ints, so its bytes are sent as they are and read back the same way
        // by the parent.
        const bool sent = write(fds[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // parent.
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    SaveOutcome out;
    // A short read means the child ended before writing, so the default outcome is used.
    if (read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = SaveOutcome{};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Any end other than a normal exit with status 0 also discards what was read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out = SaveOutcome{};
    return out;
}

// The sorted file names of a folder. directory_iterator skips "." and "..", and sorting makes
// comparisons independent of directory order.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(TextLogic, SaveToFileReplacesTheFileWholeOrNotAtAll)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    // About 12 KB, three times what a file of the failing saves may hold.
    w.text = linesOf(12000, 60);
    // Word wrap off, so `wrapped` is what a successful save must leave in the file.
    w.columns = 0;
    w.modified = true;
    const std::string wrapped = lStx_WrapText(w.text.c_str(), 0);
    const std::string old = "the old content\n";
    // A 4096-byte limit on file size stops the 12 KB write partway, as a full disk would.
    constexpr rlim_t kFull = 4096;

    enum class Kind { plain, link, fresh };
    // A limit of 0 runs the save with no file-size limit.
    struct Case {
        const char* name;
        Kind kind;
        rlim_t limit;  // 0: the save succeeds
    } cases[] = {
        {"a plain file, disk full", Kind::plain, kFull},
        {"a link to a file elsewhere, disk full", Kind::link, kFull},
        {"a new name, disk full", Kind::fresh, kFull},
        {"a plain file", Kind::plain, 0},
        {"a link to a file elsewhere", Kind::link, 0},
        {"a new name", Kind::fresh, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chosen name in its own folder; a link's file in another one.
        const std::string folder = dir_ + "/chosen" + std::to_string(n);
        const std::string elsewhere = dir_ + "/elsewhere" + std::to_string(n);
        // n gives each case fresh folders, so one case's files never meet the next's.
        ++n;
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
        ASSERT_EQ(0, ::mkdir(elsewhere.c_str(), 0700));
        const std::string chosen = folder + "/saved.txt";
        std::string file = chosen;  // the file written
        // The mode expected afterwards: the old file's own for plain and link, and 0600 for a file
        // the save makes.
        const mode_t mode = c.kind == Kind::link ? 0604 : c.kind == Kind::plain ? 0640 : 0600;
        if (c.kind == Kind::link) {
            file = elsewhere + "/target.txt";
            // chosen becomes a link to a file in the other folder, and that file is the one the
            // save must write.
            ASSERT_EQ(0, symlink(file.c_str(), chosen.c_str()));
        }
        if (c.kind != Kind::fresh) {
            writeFile(file, old);
            ASSERT_EQ(0, chmod(file.c_str(), mode));
        }

        // Runs the save in a child with the case's limit; a result of -1 means no report came
        // back.
        const SaveOutcome out = saveToFileInChild(win, chosen, c.limit);
        ASSERT_NE(-1, out.result) << "the child did not report";
        EXPECT_TRUE(out.windowKept);
        EXPECT_TRUE(out.textKept);
        EXPECT_TRUE(out.modifiedKept) << "a copy in a file is not a save of the item";
        const bool fails = c.limit != 0;
        EXPECT_EQ(fails, out.result != 0);
        if (fails) {
            EXPECT_EQ(1, out.boxes);
            EXPECT_EQ(2155, out.user);
            EXPECT_EQ(2103, out.low);
        } else {
            EXPECT_EQ(0, out.boxes);
        }

        struct stat info {};
        // A failed save to a new name leaves nothing under that name.
        if (c.kind == Kind::fresh && fails) {
            EXPECT_NE(0, lstat(chosen.c_str(), &info)) << "the name this save made is left";
        } else {
            // Otherwise the file holds the old text after a failure and the new one after success.
            // It stays a regular file with its mode, and a chosen link stays a link.
            EXPECT_EQ(fails ? old : wrapped, readFile(file));
            EXPECT_EQ(0, lstat(file.c_str(), &info)) << "the file is gone";
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(mode, info.st_mode & 07777);
            info = {};
            EXPECT_EQ(0, lstat(chosen.c_str(), &info)) << "the chosen name is gone";
            EXPECT_EQ(c.kind == Kind::link, S_ISLNK(info.st_mode)) << "a link stays a link";
        }
        // Nothing is left beside the name or the file.
        const std::vector<std::string> none;
        const std::vector<std::string> one{c.kind == Kind::link ? "target.txt" : "saved.txt"};
        const std::vector<std::string> link{"saved.txt"};
        // The expected names: a link case keeps only the link in the chosen folder and target.txt
        // elsewhere; a new name that failed leaves the chosen folder empty; the other cases keep
        // only saved.txt.
        EXPECT_EQ(c.kind == Kind::fresh && fails ? none : c.kind == Kind::link ? link : one, entriesOf(folder));
        EXPECT_EQ(c.kind == Kind::link ? one : none, entriesOf(elsewhere));
    }
    EXPECT_TRUE(commands("164").empty());
}

// Save To File keeps what the file is: its owner, its group in a setgid
// folder, its other names, a name with no room for a temporary name beside
// it; a full disk (the file-size limit, whose signal the program ignores)
// keeps the old file and its links and leaves nothing behind.
TEST_F(TextLogic, SaveToFileKeepsTheOwnerGroupAndLinksOfTheFile)
{
    // Giving a file to another user needs root; without it the test is skipped.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    w.text = linesOf(12000, 60);
    w.columns = 0;
    const std::string wrapped = lStx_WrapText(w.text.c_str(), 0);
    const std::string old = "the old content\n";
    constexpr uid_t kOther = 12345;
    constexpr gid_t kGroup = 4242;
    constexpr rlim_t kFull = 4096;

    enum class Kind { foreignOwner, setgidFolder, hardLink, longName };
    struct Case {
        const char* name;
        Kind kind;
        rlim_t limit;  // 0: the save succeeds
    } cases[] = {
        {"a file of another user", Kind::foreignOwner, 0},
        {"a file in a setgid folder", Kind::setgidFolder, 0},
        {"a file with a second name", Kind::hardLink, 0},
        {"a name of 250 bytes", Kind::longName, 0},
        {"a file of another user, disk full", Kind::foreignOwner, kFull},
        {"a file with a second name, disk full", Kind::hardLink, kFull},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir_ + "/kept" + std::to_string(n++);
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
        const std::string base = c.kind == Kind::longName ? std::string(250, 'n') : "saved.txt";
        const std::string file = folder + "/" + base;
        std::vector<std::string> names{base};
        uid_t uid = 0;
        gid_t gid = 0;
        // The folder is setgid with group kGroup, so a file made in it takes kGroup. The file is
        // then given group 0, so a save that made a new file would show kGroup.
        if (c.kind == Kind::setgidFolder) {
            ASSERT_EQ(0, chown(folder.c_str(), 0, kGroup));
            ASSERT_EQ(0, chmod(folder.c_str(), 02775));
        }
        writeFile(file, old);
        // Only foreignOwner gives the file another user and group; the other cases keep uid and
        // gid 0.
        if (c.kind == Kind::foreignOwner) uid = gid = kOther;
        ASSERT_EQ(0, chown(file.c_str(), uid, gid));
        ASSERT_EQ(0, chmod(file.c_str(), 0640));
        if (c.kind == Kind::hardLink) {
            // A second name for the same inode. A save that made a new file would leave this name
            // with the old content and a link count of 1.
            ASSERT_EQ(0, link(file.c_str(), (folder + "/second").c_str()));
            names.push_back("second");
        }
        // Sorted to compare with entriesOf.
        std::sort(names.begin(), names.end());

        // With keepSignal the program itself must ignore SIGXFSZ, or the child is ended at the
        // limit and reports nothing.
        const SaveOutcome out = saveToFileInChild(win, file, c.limit, true);
        ASSERT_NE(-1, out.result) << "the child did not report (killed?)";
        const bool fails = c.limit != 0;
        EXPECT_EQ(fails, out.result != 0);
        EXPECT_EQ(fails ? 1 : 0, out.boxes);
        if (fails) {
            EXPECT_EQ(2155, out.user);
            EXPECT_EQ(2103, out.low);
        }
        EXPECT_TRUE((fails ? old : wrapped) == readFile(file)) << "the file holds the wrong content";
        struct stat info {};
        ASSERT_EQ(0, lstat(file.c_str(), &info));
        EXPECT_EQ(uid, info.st_uid) << "the file changed hands";
        EXPECT_EQ(gid, info.st_gid) << "the file took another group";
        // The mode 0640 set before the save is kept.
        EXPECT_EQ(0640u, info.st_mode & 07777);
        if (c.kind == Kind::hardLink) {
            EXPECT_EQ(2u, info.st_nlink);
            EXPECT_TRUE(readFile(file) == readFile(folder + "/second")) << "the second name was split off";
        }
        EXPECT_EQ(names, entriesOf(folder)) << "something was left beside the file";
        EXPECT_TRUE(tmpFiles().empty()) << "a temporary file was left";
    }
    EXPECT_TRUE(commands("164").empty());
}

namespace {

// The file with this inode takes half of its first write; every later one
// fails, as on a disk that fills under it.
ino_t gFullFile = 0;
// Counts the writes to the full file; reset before each use.
int gFullFileWrites = 0;
// Handed to Isy_SetReplaceWriteCall, it receives the writes made while a file is replaced. On the
// marked file, a first write of 100 bytes writes 50 and returns 50, and every later write returns
// -1 with ENOSPC. Other files are written whole.
long writeFailingOnFullFile(int fd, const void* bytes, unsigned long count, long offset)
{
    struct stat info {};
    // Files are told apart by inode, which both names of the hard-linked file share.
    if (fstat(fd, &info) == 0 && info.st_ino == gFullFile) {
        if (++gFullFileWrites == 1) return static_cast<long>(pwrite(fd, bytes, count / 2, offset));
        errno = ENOSPC;
        return -1;
    }
    return static_cast<long>(pwrite(fd, bytes, count, offset));
}

}  // namespace

// When a file written in place could neither be written nor get its old
// content back, Save To File shows the replacement's own message (the file
// may be damaged; where its old content is kept), not a generic one.
TEST_F(TextLogic, SaveToFileSaysWhereTheOldContentIsWhenTheFileMayBeDamaged)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    shown(win).text = linesOf(12000, 60);
    const std::string old = "the old content\n";
    const std::string folder = dir_ + "/damaged";
    // HOME is pointed at this folder, where the old content must turn up.
    const std::string home = dir_ + "/home";
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    ASSERT_EQ(0, ::mkdir(home.c_str(), 0700));
    const std::string file = folder + "/saved.txt";
    writeFile(file, old);
    ASSERT_EQ(0, link(file.c_str(), (folder + "/second").c_str()));  // written in place
    // HOME is saved here and restored afterwards, or unset again if it was unset.
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    struct stat info {};
    ASSERT_EQ(0, stat(file.c_str(), &info));
    // The inode whose writes fail.
    gFullFile = info.st_ino;
    gFullFileWrites = 0;
    // Set before the fork so the child uses it; the parent resets it afterwards.
    Isy_SetReplaceWriteCall(writeFailingOnFullFile);
    const SaveOutcome out = saveToFileInChild(win, file, 0);
    Isy_SetReplaceWriteCall(nullptr);
    gFullFile = 0;
    if (oldHome != nullptr) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    ASSERT_NE(-1, out.result) << "the child did not report";
    EXPECT_NE(0, out.result);
    EXPECT_EQ(1, out.boxes);
    EXPECT_EQ(2155, out.user);
    EXPECT_EQ(1111, out.low) << "the replacement's message was replaced";
    const std::vector<std::string> kept = entriesOf(home);
    ASSERT_EQ(1u, kept.size());
    // rfind from position 0 returns 0 only when the name starts with "saved.txt.old-".
    EXPECT_EQ(0u, kept[0].rfind("saved.txt.old-", 0)) << kept[0];
    // That file holds the old content.
    EXPECT_EQ(old, readFile(home + "/" + kept[0]));
}

// What the Overwrite question asked about is what Save To File writes: a
// link put in place of the chosen file while the question is up is refused,
// and neither file is written.
TEST_F(TextLogic, SaveToFileWritesOnlyTheFileTheQuestionAskedAbout)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    shown(win).text = "the text\n";
    // Static so the captureless lambda below can reach them.
    static std::string chosen;
    static std::string victim;
    chosen = dir_ + "/chosen.txt";
    victim = dir_ + "/victim.txt";
    writeFile(chosen, "keep me\n");
    writeFile(victim, "not yours\n");
    const SdgEscapeQuestionHook oldHook =
        Sdg_SetEscapeQuestionHook([](const char*, const char*, const char*, const char*, int) {
            // Swapped while the question is up; then "Yes".
            std::filesystem::remove(chosen);
            std::filesystem::create_symlink(victim, chosen);
            return 2;
        });
    // The chosen file exists, so the Overwrite question is asked and the hook runs.
    gChosen.push_back(chosen);
    gBoxes.clear();
    // The save fails under user 2155. The victim keeps its content, and chosen is still the link.
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    Sdg_SetEscapeQuestionHook(oldHook);
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2155, gBoxes[0].user);
    EXPECT_EQ("not yours\n", readFile(victim));
    EXPECT_TRUE(std::filesystem::is_symlink(chosen));
}

// A save that fails removes the file its check made, and nothing else:
// another user who owns a folder on the chosen path may rename its
// subfolder away after the check and put a link to the user's home folder
// in its place, where a file of the same name is the user's own.
TEST_F(TextLogic, AFailedSaveToFileRemovesOnlyTheFileItMade)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    w.text = "the text\n";
    const std::string shared = dir_ + "/shared";
    const std::string home = dir_ + "/home";
    // shared and its subfolder are open to every user (0777); home is private.
    ASSERT_EQ(0, ::mkdir(shared.c_str(), 0777));
    ASSERT_EQ(0, ::mkdir((shared + "/sub").c_str(), 0777));
    ASSERT_EQ(0, ::mkdir(home.c_str(), 0700));
    writeFile(home + "/report.txt", "the user's own report\n");
    const std::string chosen = shared + "/sub/report.txt";
    bool madeBeforeTheSwap = false;
    bool swapped = false;
    // The swap moves sub, with the file the check made in it, to away, and makes sub a link to
    // home, which holds a report.txt of the same name.
    fakewtext::gText.onGetText = [&] {
        // Once: the check has made the file by the time the text is taken.
        if (swapped) return;
        swapped = true;
        madeBeforeTheSwap = std::filesystem::exists(chosen);
        std::filesystem::rename(shared + "/sub", shared + "/away");
        std::filesystem::create_directory_symlink(home, shared + "/sub");
    };
    gChosen.push_back(chosen);
    gBoxes.clear();
    // The save fails under user 2155. Home's report.txt is untouched, away is empty and the
    // window's text is unchanged.
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_SAVETOFILE));
    // Reset so later text fetches run no callback.
    fakewtext::gText.onGetText = nullptr;
    EXPECT_TRUE(madeBeforeTheSwap);
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2155, gBoxes[0].user);
    EXPECT_EQ("the user's own report\n", readFile(home + "/report.txt")) << "the user's own file was touched";
    EXPECT_TRUE(entriesOf(shared + "/away").empty()) << "the file the check made was left";
    EXPECT_EQ("the text\n", w.text);
}

TEST_F(TextLogic, MergeFileInsertsAtTheInsertionPoint)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    w.insertAt = 11;  // after "first line\n"
    const std::string file = dir_ + "/merge.txt";
    writeFile(file, "merged\n");
    gChosen.push_back(file);
    // The file goes in at offset 11, and the text is marked changed.
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_MERGEFILE));
    ASSERT_EQ(1u, gChooserTitles.size());
    EXPECT_EQ("Merge File", gChooserTitles[0]);
    EXPECT_EQ("first line\nmerged\nsecond line\n", w.text);
    EXPECT_TRUE(w.modified);
    EXPECT_TRUE(gBoxes.empty());
}

TEST_F(TextLogic, MergeFileFailuresLeaveTheTextUnchanged)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    const std::string unreadable = dir_ + "/unreadable.txt";
    writeFile(unreadable, "secret");
    // Mode 0 lets no one but root read the file.
    chmod(unreadable.c_str(), 0);
    const bool root = geteuid() == 0;  // root reads it anyway
    const std::string big = dir_ + "/big.txt";
    writeFile(big, std::string(STX_MAXTEXTSIZE + 1, 'b'));
    // A missing file, a folder and an unreadable file give 2112; a file one byte over the limit
    // gives 2113. All come under user 2156 and leave the text as it was.
    struct Case {
        const char* name;
        std::string path;
        int low;
    } cases[] = {
        {"missing file", dir_ + "/missing.txt", 2112},
        {"a folder", dir_, 2112},
        {"one byte past the limit", big, 2113},
        {"unreadable file", unreadable, 2112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads the file anyway, so that row is skipped.
        if (root && c.path == unreadable) continue;
        gBoxes.clear();
        gChosen.push_back(c.path);
        EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_MERGEFILE));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(2156, gBoxes[0].user);
        EXPECT_EQ(c.low, gBoxes[0].low);
        EXPECT_EQ("first line\nsecond line\n", w.text);
        EXPECT_FALSE(w.modified);
    }
    // A file of exactly the limit merges into an empty text.
    w.text.clear();
    writeFile(big, std::string(STX_MAXTEXTSIZE, 'b'));
    gChosen.push_back(big);
    gBoxes.clear();
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_MERGEFILE));
    EXPECT_TRUE(gBoxes.empty());
    // All limit bytes arrive.
    EXPECT_EQ(STX_MAXTEXTSIZE, w.text.size());
    EXPECT_EQ(0, w.wordWrap) << "a merged text of more than 4000 characters switches word wrap off";
}

// ---- Merging a dropped item ----

TEST_F(TextLogic, MergeTextInsertsAnotherTextItem)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    const ChildRecord* other = Uwl_FindChildByNo(cabinet_, position("Other"));
    ASSERT_NE(nullptr, other);
    // The Other item's text lands after the window's text, and no temporary file is left.
    EXPECT_EQ(0, Stx_MergeText(win, cabinet_->ListRef, other->Attr.ItemRef, OBJ_TEXT));
    EXPECT_EQ("first line\nsecond line\nmerged words\n", w.text);
    EXPECT_TRUE(w.modified);
    EXPECT_TRUE(tmpFiles().empty());

    const std::string before = w.text;
    const ChildRecord* team = Uwl_FindChildByNo(cabinet_, position("Team"));
    ASSERT_NE(nullptr, team);
    // A distribution list is refused with 2110.
    EXPECT_EQ(1, Stx_MergeText(win, cabinet_->ListRef, team->Attr.ItemRef, OBJ_DISTLIST));
    EXPECT_EQ(2110, tGlobalError.lowNumber);
    // A download that fails keeps its own message.
    Err_Clear();
    // An item reference with no item behind it: the download's own error stays recorded, and the
    // text is unchanged.
    EXPECT_EQ(1, Stx_MergeText(win, cabinet_->ListRef, 99999, OBJ_TEXT));
    EXPECT_NE(0, tGlobalError.lowNumber);
    EXPECT_EQ(before, w.text);
    EXPECT_TRUE(tmpFiles().empty());
}

TEST_F(TextLogic, ADropOnAnOpenTextMergesTheDroppedItem)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    const int other = position("Other");
    // Dropping Other on the open text window merges its text.
    EXPECT_EQ(0, Ucc_CopyMove(cabinet_, win, &other, 1, 0, 1)) << tGlobalError.lowText;
    EXPECT_EQ("first line\nsecond line\nmerged words\n", shown(win).text);
    // Two items at once are refused by the object layer.
    const int two[] = {position("Other"), position("Third")};
    // Dropping two items at once fails with 2217.
    EXPECT_EQ(1, Ucc_CopyMove(cabinet_, win, two, 2, 0, 1));
    EXPECT_EQ(2217, tGlobalError.lowNumber);
    // A distribution list is no text.
    const int team = position("Team");
    // A dropped distribution list fails with 2110 and leaves the text as it was.
    EXPECT_EQ(1, Ucc_CopyMove(cabinet_, win, &team, 1, 0, 1));
    EXPECT_EQ(2110, tGlobalError.lowNumber);
    EXPECT_EQ("first line\nsecond line\nmerged words\n", shown(win).text);
}

// The window's text and the merged text together hold at most the limit,
// counted in characters of the character type: Merge File and a dropped
// text item, into a text window and into the send window's text pane, are
// refused past it before anything changes.
class MergeLimit : public TextLogic {
protected:
    // "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e\n" in UTF-8: 18 characters in
    // UTF-8, 22 bytes.
    static inline const std::string kAccents = "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\n";

    // Starts the fixture's store with one more text item, Accents, holding kAccents.
    void SetUp() override { start(std::string(kStore) + "text\tFiling Cabinet\tAccents\n| " + kAccents); }
};

TEST_F(MergeLimit, AMergeThatWouldPassTheLimitIsRefusedBeforeAnythingChanges)
{
    const long limit = STX_MAXTEXTSIZE;
    const std::string file = dir_ + "/accents.txt";
    writeFile(file, kAccents);
    std::string tenLetters;  // 10 characters in UTF-8, 20 bytes
    for (int i = 0; i < 10; ++i) tenLetters += "\xC3\xA8";
    // Worked with kAccents at 22 bytes and 18 characters. limit - 22 + 22 = limit bytes fits in
    // both types. limit - 21 gives limit + 1 bytes but limit - 3 characters. limit - 18 gives
    // limit characters, and limit - 17 gives limit + 1. With the ten letters, limit - 28 + 20 + 22
    // = limit + 14 bytes, but limit - 28 + 10 + 18 = limit characters.
    struct Case {
        const char* name;
        std::string held;  // the window's text before the merge
        bool fits[2];      // in the C and in the UTF-8 character type
    } cases[] = {
        {"ends at the limit in bytes", linesOf(limit - 22, 60), {true, true}},
        {"one byte past the limit", linesOf(limit - 21, 60), {false, true}},
        {"ends at the limit in UTF-8 characters", linesOf(limit - 18, 60), {false, true}},
        {"one UTF-8 character past the limit", linesOf(limit - 17, 60), {false, false}},
        {"the window's own two-byte letters count as one", linesOf(limit - 28, 60) + tenLetters, {false, true}},
        {"the window's own two-byte letters, one past", linesOf(limit - 27, 60) + tenLetters, {false, false}},
    };
    const int accents = position("Accents");
    ASSERT_NE(0, accents);

    // One text window and one send pane (Third) are opened once and used for every case.
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    fakewsend::reset();
    ChildRecord* paneEntry = Uwl_FindChildByNo(cabinet_, position("Third"));
    ASSERT_NE(nullptr, paneEntry);
    WindowRecord* pane = lUcc_OpenBasicItem(cabinet_, paneEntry);
    ASSERT_NE(nullptr, pane);
    pane->SendMark = 1;
    ASSERT_EQ(0, Stx_ShowTextWindow(pane, 0)) << tGlobalError.lowText;

    enum Way { MERGEFILE, DROP };
    for (const char* type : {"C", "C.UTF-8"}) {
        CharacterType characters(type);
        ASSERT_TRUE(characters.ok()) << type;
        // Picks the C or the UTF-8 entry of fits.
        const int k = MB_CUR_MAX > 1 ? 1 : 0;
        for (const auto& c : cases) {
            for (WindowRecord* target : {win, pane}) {
                for (Way way : {MERGEFILE, DROP}) {
                    SCOPED_TRACE(std::string(type) + ": " + c.name + (target == pane ? ", the pane" : ", a window") +
                                 (way == DROP ? ", dropped" : ", Merge File"));
                    // The text the case fills and checks: the pane's or the window's.
                    std::string& text = target == pane ? fakewsend::gSend.text : w.text;
                    text = c.held;
                    // Cleared each round, so a merge that should leave the window unmarked can be
                    // seen.
                    w.modified = false;
                    gBoxes.clear();
                    Err_Clear();
                    int result = 0;
                    if (way == MERGEFILE) {
                        gChosen.push_back(file);
                        result = Stx_UserCommand(target->Handle, STX_CMD_MERGEFILE);
                    } else {
                        // Dropping the Accents item on the target merges it.
                        result = Ucc_CopyMove(cabinet_, target, &accents, 1, 0, 1);
                    }
                    EXPECT_EQ(0, GlobalInCallbackLoop);
                    EXPECT_TRUE(tmpFiles().empty());
                    if (c.fits[k]) {
                        EXPECT_EQ(0, result);
                        EXPECT_TRUE(gBoxes.empty()) << gBoxes[0].text;
                        EXPECT_TRUE(text == c.held + kAccents) << "not merged";
                        EXPECT_LE(M_mbcount(text.data(), static_cast<long>(text.size())), limit);
                        if (target == win) {
                            EXPECT_TRUE(w.modified);
                        }
                    } else {
                        EXPECT_EQ(1, result);
                        if (way == MERGEFILE) {
                            ASSERT_EQ(1u, gBoxes.size());
                            EXPECT_EQ(2156, gBoxes[0].user);
                            EXPECT_EQ(2117, gBoxes[0].low);
                            EXPECT_NE(std::string::npos, gBoxes[0].text.find("1000000 characters")) << gBoxes[0].text;
                        } else {
                            // A refused drop reports through the recorded error, with no box.
                            EXPECT_EQ(2117, tGlobalError.lowNumber) << tGlobalError.lowText;
                        }
                        EXPECT_TRUE(text == c.held) << "the window's text changed";
                        if (target == win) {
                            EXPECT_FALSE(w.modified) << "a refused merge marked the text changed";
                        }
                    }
                }
            }
        }
    }
    // Closes the send pane and returns 0.
    EXPECT_EQ(0, Stx_CloseText());
}

TEST_F(TextLogic, MergeTextIntoAReadOnlyTextIsRefused)
{
    WindowRecord* win = openText("Notes", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, win);
    const ChildRecord* other = Uwl_FindChildByNo(cabinet_, position("Other"));
    EXPECT_EQ(1, Stx_MergeText(win, cabinet_->ListRef, other->Attr.ItemRef, OBJ_TEXT));
    EXPECT_EQ(2153, tGlobalError.lowNumber);
    EXPECT_EQ("first line\nsecond line\n", shown(win).text);
    // Only the open's download was sent; the refused merge downloaded nothing.
    EXPECT_EQ(1u, commands("170").size());
}

// ---- Printing ----

TEST_F(TextLogic, PrintOffersToSaveChangesFirst)
{
    // Yes uploads and then prints; No prints the stored text and keeps the window changed; Cancel
    // Print does neither. An unchanged text prints without asking.
    struct Case {
        const char* name;
        bool changed;
        int answer;  // 1 Yes, 2 No, 3 Cancel Print
        bool asked;
        bool uploaded;
        bool printed;
    } cases[] = {
        {"unchanged", false, 1, false, false, true},
        {"Yes saves then prints", true, 1, true, true, true},
        {"No prints the stored text", true, 2, true, false, true},
        {"Cancel Print", true, 3, true, false, false},
    };
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    fakewtext::Window& w = shown(win);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.text = std::string("print ") + c.name + "\n";
        w.modified = c.changed;
        // The stored text before this row.
        const std::string before = stored("Notes");
        const std::size_t uploads = commands("164").size();
        const std::size_t prints = commands("132").size();
        gQuestions.clear();
        gBoxes.clear();
        gAnswers = {c.answer};
        EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_PRINT));
        EXPECT_TRUE(gBoxes.empty());
        ASSERT_EQ(c.asked ? 1u : 0u, gQuestions.size());
        if (c.asked) {
            EXPECT_EQ("Changes have been made to text item 'Notes'.\nThese will not be printed unless you save it "
                      "first.\nSave changes before printing?",
                      gQuestions[0].text);
            EXPECT_EQ("Cancel Print", gQuestions[0].labels[2]);
        }
        EXPECT_EQ(uploads + (c.uploaded ? 1 : 0), commands("164").size());
        EXPECT_EQ(prints + (c.printed ? 1 : 0), commands("132").size());
        // The item changes only when the answer saved it.
        EXPECT_EQ(c.uploaded ? w.text : before, stored("Notes"));
        EXPECT_EQ(c.changed && !c.uploaded, w.modified);
        if (c.printed) {
            // The print command names the cabinet and the item in the same fields as the download.
            EXPECT_EQ(std::to_string(cabinet_->ListRef), commands("132").back()[4]);
            EXPECT_EQ(std::to_string(win->Attr.ItemRef), commands("132").back()[5]);
        }
    }
}

TEST_F(TextLogic, PrintQuestionShowsAtMost20CharactersOfTheTitle)
{
    // This test needs another store, so the fixture is torn down and started with one long-titled
    // item.
    TearDown();
    start("text\tFiling Cabinet\tA very long title of a text item\n| x\n");
    WindowRecord* win = openText("A very long title of a text item");
    ASSERT_NE(nullptr, win);
    shown(win).modified = true;
    gAnswers = {3};
    // Answer 3 cancels, so only the question is checked.
    EXPECT_EQ(0, Stx_PrintTextCommand(win));
    ASSERT_EQ(1u, gQuestions.size());
    // The title is cut to its first 20 characters: "A very long title of" is exactly 20.
    EXPECT_EQ(0u, gQuestions[0].text.find("Changes have been made to text item 'A very long title of'.\n"));
}

TEST_F(TextLogic, ObjectLayerPrintOfAnOpenTextGoesThroughTheTextWindow)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    shown(win).modified = true;
    const int pos = position("Notes");
    gAnswers = {3};  // Cancel Print
    // Printing an open, changed text asks the text window's question. Cancel sends no print.
    EXPECT_EQ(0, Ucc_PrintItems(cabinet_, &pos, 1));
    EXPECT_EQ(1u, gQuestions.size()) << "the open text's changes were not offered for saving";
    EXPECT_TRUE(commands("132").empty());
    // A text that is not open prints as stored.
    const int other = position("Other");
    // A text that is not open prints at once, with no further question.
    EXPECT_EQ(0, Ucc_PrintItems(cabinet_, &other, 1));
    EXPECT_EQ(1u, commands("132").size());
    EXPECT_EQ(1u, gQuestions.size());
}

TEST_F(TextLogic, PrintFailureIsReported)
{
    WindowRecord* win = openText("Notes");
    ASSERT_NE(nullptr, win);
    Imi_Disconnect();
    // The print fails with user 2154 and low 2157.
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_PRINT));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2154, gBoxes[0].user);
    EXPECT_EQ(2157, gBoxes[0].low);
}

// ---- The auto-action text files ----

class SpecialFiles : public TextLogic {
protected:
    // Writes content to a file named by number, puts its path in gszAAFileNames and makes a record
    // titled for that number, then shows it. A failed show deletes the record, and gAAFilesOpen is
    // marked only after a successful show.
    WindowRecord* openSpecial(int number, const std::string& content)
    {
        const std::string path = dir_ + "/special" + std::to_string(number);
        writeFile(path, content);
        // snprintf cuts the path to SCO_AAPATHSIZE and ends it with a NUL.
        std::snprintf(gszAAFileNames[number], SCO_AAPATHSIZE, "%s", path.c_str());
        // Number 1 takes the forwarding title; any other number takes the reply title.
        WindowRecord* win = Uwl_AddNewWin(number == 1 ? "AUTOFORWARD COMMENTS" : "AUTOREPLY MESSAGE", "", "", "", "");
        if (win == nullptr) return nullptr;
        win->Special = number;
        if (Stx_ShowTextWindow(win, 0) != 0) {
            Uwl_DeleteWin(win);
            return nullptr;
        }
        gAAFilesOpen[number] = 1;
        return win;
    }
};

TEST_F(SpecialFiles, AreReadAndWrittenInPlaceAndNeverUploaded)
{
    for (int number : {1, 2}) {
        SCOPED_TRACE(number);
        // The server commands seen before; a special file may add none.
        const std::size_t commandsBefore = sim_->events("command").size();
        WindowRecord* win = openSpecial(number, "comment line\n");
        ASSERT_NE(nullptr, win) << tGlobalError.lowText;
        fakewtext::Window& w = shown(win);
        EXPECT_EQ("comment line\n", w.text);
        EXPECT_EQ(number == 1 ? "Text - AUTOFORWARD COMMENTS" : "Text - AUTOREPLY MESSAGE", w.title);
        w.text = "new " + std::string(100, 'w');
        w.modified = true;
        EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVE));
        // The file holds the text wrapped at 72 columns.
        EXPECT_EQ(lStx_WrapText(w.text.c_str(), 72), readFile(gszAAFileNames[number]));
        EXPECT_FALSE(w.modified);
        // Print is refused.
        gBoxes.clear();
        // Printing a special file is refused with 2159.
        EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_PRINT));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(2154, gBoxes[0].user);
        EXPECT_EQ(2159, gBoxes[0].low);
        // Close with changes, "Yes": written in place, the record freed.
        w.text = "final\n";
        w.modified = true;
        gAnswers = {1};
        const int handle = win->Handle;
        // Closing with "Yes" writes the file in place and frees the record, the slot and the open
        // flag.
        EXPECT_EQ(0, Stx_UserCommand(handle, STX_CMD_CLOSE));
        EXPECT_EQ("final\n", readFile(gszAAFileNames[number]));
        EXPECT_EQ(nullptr, fakewtext::window(handle));
        EXPECT_EQ(nullptr, Uwl_FindWinBySpecial(number));
        EXPECT_EQ(0, gAAFilesOpen[number]);
        EXPECT_EQ(0, gTextsInUse[0]);
        EXPECT_EQ(0, GlobalOpenEditCount);
        EXPECT_EQ(commandsBefore, sim_->events("command").size()) << "a special file reached the server";
    }
}

TEST_F(SpecialFiles, ATooLargeFileIsRefusedAndKept)
{
    // One byte over the limit is refused with 2106, and the file is kept as it was.
    EXPECT_EQ(nullptr, openSpecial(1, std::string(STX_MAXTEXTSIZE + 1, 's')));
    EXPECT_EQ(2106, tGlobalError.lowNumber);
    EXPECT_EQ(0, gTextsInUse[0]);
    EXPECT_EQ(STX_MAXTEXTSIZE + 1, readFile(gszAAFileNames[1]).size()) << "the user's only copy was deleted";
    // Exactly the limit opens, with word wrap off.
    WindowRecord* win = openSpecial(2, std::string(STX_MAXTEXTSIZE, 's'));
    ASSERT_NE(nullptr, win);
    EXPECT_EQ(STX_MAXTEXTSIZE, shown(win).text.size());
    EXPECT_EQ(0, shown(win).wordWrap);
}

TEST_F(SpecialFiles, ASaveThatWouldNotOpenAgainLeavesTheFileAsItWas)
{
    WindowRecord* win = openSpecial(1, "comment line\n");
    ASSERT_NE(nullptr, win) << tGlobalError.lowText;
    fakewtext::Window& w = shown(win);
    // One character past the limit: refused, the file untouched.
    w.text = linesOf(STX_MAXTEXTSIZE + 1, 60);
    w.modified = true;
    // Refused with 2152 and 2116; the file is unchanged and the text still marked changed.
    EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_SAVE));
    ASSERT_EQ(1u, gBoxes.size());
    EXPECT_EQ(2152, gBoxes[0].user);
    EXPECT_EQ(2116, gBoxes[0].low);
    EXPECT_EQ("comment line\n", readFile(gszAAFileNames[1]));
    EXPECT_TRUE(w.modified);
    // Exactly the limit: written, and a file of it opens.
    w.text = linesOf(STX_MAXTEXTSIZE, 60);
    gBoxes.clear();
    // Exactly the limit is written, and a special file holding it opens with the same text.
    EXPECT_EQ(0, Stx_UserCommand(win->Handle, STX_CMD_SAVE));
    EXPECT_TRUE(gBoxes.empty());
    const std::string saved = readFile(gszAAFileNames[1]);
    EXPECT_EQ(STX_MAXTEXTSIZE, saved.size());
    WindowRecord* again = openSpecial(2, saved);
    ASSERT_NE(nullptr, again) << tGlobalError.lowNumber;
    EXPECT_TRUE(shown(again).text == saved);
}

TEST_F(SpecialFiles, ASaveNeverFollowsALinkPutInPlaceOfTheFile)
{
    for (int number : {1, 2}) {
        SCOPED_TRACE(number);
        WindowRecord* win = openSpecial(number, "comment line\n");
        ASSERT_NE(nullptr, win) << tGlobalError.lowText;
        const std::string victim = dir_ + "/victim" + std::to_string(number);
        writeFile(victim, "not yours\n");
        const std::string path = gszAAFileNames[number];
        // The file is replaced by a link to another file before the save.
        ASSERT_EQ(0, std::remove(path.c_str()));
        ASSERT_EQ(0, symlink(victim.c_str(), path.c_str()));
        fakewtext::Window& w = shown(win);
        w.text = "edited\n";
        w.modified = true;
        gBoxes.clear();
        // The save is refused with 2152 and 2103. The other file and the link are left as they
        // were, and the text stays marked changed.
        EXPECT_NE(0, Stx_UserCommand(win->Handle, STX_CMD_SAVE));
        ASSERT_EQ(1u, gBoxes.size());
        EXPECT_EQ(2152, gBoxes[0].user);
        EXPECT_EQ(2103, gBoxes[0].low);
        EXPECT_EQ("not yours\n", readFile(victim));
        struct stat info {};
        EXPECT_EQ(0, lstat(path.c_str(), &info));
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
        EXPECT_TRUE(w.modified) << "a failed save leaves the text changed";
        // Closes the special window before the next number.
        Sco_CloseSpecialFile(win);
    }
}

// ---- Quoted text of a reply ----

TEST_F(TextLogic, IncludeTextQuotesTheTextPartsOfAMessage)
{
    // Opens the folder window's first child read-only; its messages are looked up by title below.
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY));
    WindowRecord* intray = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 1)->Attr.ItemRef);
    ASSERT_NE(nullptr, intray);
    struct Case {
        const char* title;
        std::string expected;
    } cases[] = {
        {"Quoted", "> Hi\n> \n> line A\n> \n"},
        {"No text", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        WindowRecord* message = lUcc_OpenContainer(intray, Uwl_FindChildByNo(intray, positionOf(intray, c.title)));
        ASSERT_NE(nullptr, message);
        // Starts as "x", so a name cleared to empty shows.
        char path[ISY_PATHMAX] = "x";
        // Writes the message's quoted text parts into a temporary file and puts that file's name
        // in path.
        Stx_MakeIncludeText(message, path);
        ASSERT_NE('\0', path[0]);
        EXPECT_EQ(c.expected, readFile(path));
        // That file is the only temporary one left, and it is removed before the next case.
        EXPECT_EQ(1u, tmpFiles().size()) << "only the quoted text stays";
        std::filesystem::remove(path);
        ASSERT_EQ(0, Ucc_CloseObject(message, 0));
    }
    // A failed download leaves no file and an empty name.
    WindowRecord* message = lUcc_OpenContainer(intray, Uwl_FindChildByNo(intray, positionOf(intray, "Quoted")));
    ASSERT_NE(nullptr, message);
    // Disconnected: the download fails, path comes back empty and no file is left.
    Imi_Disconnect();
    char path[ISY_PATHMAX] = "x";
    Stx_MakeIncludeText(message, path);
    EXPECT_STREQ("", path);
    EXPECT_TRUE(tmpFiles().empty());
}

// ---- Size limits of an item ----

class LargeTexts : public TextLogic {
protected:
    void SetUp() override
    {
        // 1,000,000 and 1,000,001 bytes: lines of 99 characters and a newline.
        static_assert(STX_MAXTEXTSIZE == 1000000);
        std::string store = "text\tFiling Cabinet\tAt the limit\n";
        // Each store line, "| " followed by 99 letters, gives 100 bytes of text with its newline,
        // so 10,000 of them make exactly 1,000,000.
        const std::string line = "| " + std::string(99, 'L') + "\n";
        for (int i = 0; i < 10000; ++i) store += line;
        store += "text\tFiling Cabinet\tOne past\n";
        for (int i = 0; i < 10000; ++i) store += line;
        // One more line with only a newline makes One past 1,000,001.
        store += "| \n";
        start(store);
    }
};

TEST_F(LargeTexts, TheLimitOpensAndOneCharacterMoreIsRefused)
{
    // Refused with 2106, with no temporary file left and slot 0 free.
    EXPECT_EQ(nullptr, openText("One past"));
    EXPECT_EQ(2106, tGlobalError.lowNumber);
    EXPECT_TRUE(tmpFiles().empty());
    EXPECT_EQ(0, gTextsInUse[0]);
    WindowRecord* win = openText("At the limit");
    ASSERT_NE(nullptr, win) << tGlobalError.lowText;
    EXPECT_EQ(1000000u, shown(win).text.size());
    // Lines of 99 open 80 wide, the cap.
    EXPECT_EQ(80, shown(win).columns);
}
