// Tests of the list-line layout (ulayout) and of Vgl_FormatString: column
// stops from a layout, joining the four texts, the type text of every line
// kind with the In Tray's flag words, and laying a line out on the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "catalog.h"
#include "corefixtures.h"
#include "gconfig.h"
#include "isystem.h"
#include "ulayout.h"
#include "uparse.h"
#include "uwinlist.h"
#include "textsamples.h"
#include "vglobals.h"

namespace {

using std::string;
using std::vector;

// Four column positions, in the order title, creator, type, date; a negative position hides that
// text, both for `joined` and in the cases below.
struct Layout {
    int pos[4];
};

string blanks(int n)
{
    // A negative count gives an empty string, so `padTo` on a text already at or past column n
    // adds nothing and never cuts it.
    return string(static_cast<std::size_t>(std::max(n, 0)), ' ');
}

// text followed by blanks up to column n.
string padTo(const string& text, int n)
{
    // For example, padTo("Title", 40) is the five letters and 35 blanks.
    return text + blanks(n - static_cast<int>(text.size()));
}

// A recognisable text of the given length: "<tag>:0123456789012...".
string sample(const string& tag, int length)
{
    string s = tag + ":";
    // After the tag and colon the digits cycle 0 to 9, so sample("creator", 60) is eight
    // characters of "creator:" and 52 digits; the `substr` cuts a tag longer than the length
    // itself.
    for (int i = 0; static_cast<int>(s.size()) < length; ++i) s += static_cast<char>('0' + i % 10);
    return s.substr(0, static_cast<std::size_t>(length));
}

// The four texts in column order, hidden ones left out, joined by tabs:
// worked out with the standard library, independently of the code under test.
string joined(const vector<string>& texts, const Layout& layout)
{
    vector<std::pair<int, string>> pairs;
    // Each text is paired with its own position, so the sort moves texts and positions together.
    for (int i = 0; i < 4; ++i) pairs.emplace_back(layout.pos[i], texts[static_cast<std::size_t>(i)]);
    // `stable_sort` keeps equal positions in text order, as the {10, 10, 10, 10} case of the
    // joining test expects "T\tC\tY\tD".
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    string out;
    bool first = true;
    for (const auto& [position, text] : pairs) {
        // Hidden texts are dropped after sorting; `first` makes the tab go between texts, never
        // before the first shown one.
        if (position < 0) continue;
        if (!first) out += '\t';
        out += text;
        first = false;
    }
    return out;
}

string utcText(std::time_t when, const char* format)
{
    struct tm t;
    // The fixture sets TZ to "UTC0", so the expected dates are built in UTC here.
    gmtime_r(&when, &t);
    char buffer[100];
    // `strftime` returns 0 when the text does not fit the 100 bytes, which would give an empty
    // expectation.
    std::size_t n = std::strftime(buffer, sizeof buffer, format, &t);
    return string(buffer, n);
}

class Layouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global configuration is shared by every test, so it is saved here and restored in
        // `TearDown` before the next test runs.
        savedConfig_ = tGlobalConfig;
        tGlobalConfig = Sco_DefaultConfiguration();
        // With this text empty, an unknown object type shows as "(Unknown Type)" in the entry-line
        // test.
        tGlobalConfig.UnknownTypeText[0] = '\0';
        Cat_Close();
        // The TZ value is held by `env_` for as long as the fixture lives.
        env_.set("TZ", string("UTC0"));
    }
    void TearDown() override { tGlobalConfig = savedConfig_; }

private:
    GlobalConfigRecord savedConfig_{};
    coretest::EnvGuard env_;
};

// ---------------------------------------------------------------------------
// Column stops

TEST_F(Layouts, StopsAreTheVisiblePositionsAscending)
{
    // `stops` has five elements checked against the call's result.
    struct Case {
        Layout layout;
        int stops[5];
    };
    // Visible positions come out ascending, duplicates kept, then -1 for every slot left; any
    // negative position, -5 as well as -1, counts as hidden. For {40, 40, 0, -1} the stops are 0,
    // 40, 40, -1, -1.
    const vector<Case> cases = {
        {{{0, 40, 80, 100}}, {0, 40, 80, 100, -1}},
        {{{0, -1, 40, 60}}, {0, 40, 60, -1, -1}},
        {{{-1, -1, -1, -1}}, {-1, -1, -1, -1, -1}},
        {{{100, 80, 40, 0}}, {0, 40, 80, 100, -1}},
        {{{40, 40, 0, -1}}, {0, 40, 40, -1, -1}},
        {{{-5, 10, -1, 20}}, {10, 20, -1, -1, -1}},
        {{{180, -1, -1, -1}}, {180, -1, -1, -1, -1}},
    };
    for (const Case& k : cases) {
        // The 7s show that the call writes each of the first five elements itself; 777 marks the
        // sixth, which must stay as it was.
        ColumnStops stops = {7, 7, 7, 7, 7, 777};
        Ula_SortLayoutColumns(k.layout.pos, stops);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(stops[i], k.stops[i]) << "element " << i << " of layout " << k.layout.pos[0] << " "
                                            << k.layout.pos[1] << " " << k.layout.pos[2] << " " << k.layout.pos[3];
        }
        EXPECT_EQ(stops[5], 777) << "element 5 is not touched";
    }
}

// ---------------------------------------------------------------------------
// Joining the texts

TEST_F(Layouts, TextsAreJoinedInColumnOrder)
{
    struct Case {
        Layout layout;
        const char* expected;
    };
    // In {40, 0, 40, 0} creator and date share position 0 and title and type share 40, so the
    // order is C, D, T, Y. Ties keep the order title, creator, type, date.
    const vector<Case> cases = {
        {{{0, 40, 80, 100}}, "T\tC\tY\tD"},
        {{{100, 80, 40, 0}}, "D\tY\tC\tT"},
        {{{0, -1, 40, 60}}, "T\tY\tD"},
        {{{-1, 0, -1, -1}}, "C"},
        {{{-1, -1, -1, -1}}, ""},
        {{{10, 10, 10, 10}}, "T\tC\tY\tD"},  // equal positions keep the text order
        {{{40, 0, 40, 0}}, "C\tD\tT\tY"},
        {{{80, 0, 40, 0}}, "C\tD\tY\tT"},
    };
    for (const Case& k : cases) {
        EXPECT_STREQ(Ula_FormatStrings("T", "C", "Y", "D", k.layout.pos), k.expected)
            << k.layout.pos[0] << " " << k.layout.pos[1] << " " << k.layout.pos[2] << " " << k.layout.pos[3];
    }
    const int layout[4] = {0, 40, 80, 100};
    // A null text is joined as an empty field, so its tabs still stand and the columns after it
    // keep their places.
    EXPECT_STREQ(Ula_FormatStrings(nullptr, "C", nullptr, "D", layout), "\tC\t\tD");
}

TEST_F(Layouts, LongTextsAreJoinedWholeWhileTheyFit)
{
    const int layout[4] = {0, 40, 80, 100};
    // 300 + 60 + 1 + 1 characters plus three tabs is 365, short enough to come back whole.
    const vector<string> texts = {sample("title", 300), sample("creator", 60), "Y", "D"};
    EXPECT_EQ(Ula_FormatStrings(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), layout),
              joined(texts, Layout{{0, 40, 80, 100}}));
}

TEST_F(Layouts, OverlongJoinIsCutWithoutChangingTheLaidOutLine)
{
    // The layouts mix duplicates, hidden columns, reversed order and positions near the
    // 200-character end of a laid-out row.
    const vector<Layout> layouts = {
        {{0, 40, 80, 100}}, {{-1, 0, -1, -1}}, {{0, 0, 40, 60}},   {{10, 10, 10, 10}},
        {{180, 0, -1, 90}}, {{100, 80, 40, 0}}, {{0, 150, 151, 152}}, {{5, -1, 30, 199}},
    };
    // Both sets join to more than 399 characters, so the joined text must be cut.
    const vector<vector<string>> textSets = {
        {sample("title", 300), sample("creator", 300), sample("type", 300), sample("date", 300)},
        {sample("title", 500), "", sample("type", 10), sample("date", 450)},
    };
    for (const Layout& layout : layouts) {
        ColumnStops stops;
        Ula_SortLayoutColumns(layout.pos, stops);
        for (const vector<string>& texts : textSets) {
            const string line =
                Ula_FormatStrings(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), layout.pos);
            const string whole = joined(texts, layout);
            const string label = std::to_string(layout.pos[0]) + " " + std::to_string(layout.pos[1]) + " " +
                                 std::to_string(layout.pos[2]) + " " + std::to_string(layout.pos[3]);
            // The joined text is kept to at most 399 bytes.
            EXPECT_LE(line.size(), 399u) << label;
            const string shown = Vgl_FormatString(line.c_str(), stops);
            // The cut may only drop text that laying out would drop anyway: the laid-out cut line
            // must equal the laid-out whole join.
            EXPECT_EQ(shown, string(Vgl_FormatString(whole.c_str(), stops))) << label;
        }
    }
}

// ---------------------------------------------------------------------------
// Laying a line out on the stops

TEST_F(Layouts, LinesAreLaidOutOnTheStops)
{
    const string c60 = sample("creator", 60);
    const string t39 = sample("title", 39);
    const string t40 = sample("title", 40);
    const string c250 = sample("long", 250);
    struct Case {
        const char* what;
        ColumnStops stops;
        string line;
        string expected;
    };
    // A field that fills its column or more is cut to the column width less four and ends in "...
    // ". Example: c60 in the column from 40 to 80 keeps 36 characters; t40 is cut the same way,
    // while t39 fits and is padded.
    const vector<Case> cases = {
        {"creator too wide for its column",
         {0, 40, 80, 100, -1, -1},
         "Title\t" + c60 + "\tType\tDate",
         padTo(padTo("Title", 40) + c60.substr(0, 36) + "... " + "Type", 100) + "Date"},
        {"title one short of its column",
         {0, 40, 80, 100, -1, -1},
         t39 + "\tC\tY\tD",
         padTo(padTo(padTo(t39, 40) + "C", 80) + "Y", 100) + "D"},
        {"title as wide as its column",
         {0, 40, 80, 100, -1, -1},
         t40 + "\tC\tY\tD",
         padTo(padTo(t40.substr(0, 36) + "... " + "C", 80) + "Y", 100) + "D"},
        {"one column runs to 199", {0, -1, -1, -1, -1, -1}, c250.substr(0, 199), c250.substr(0, 199)},
        {"one column cut at 200", {0, -1, -1, -1, -1, -1}, c250, c250.substr(0, 196) + "... "},
        {"one column of exactly 200", {0, -1, -1, -1, -1, -1}, c250.substr(0, 200), c250.substr(0, 196) + "... "},
        {"first stop at 10", {10, 50, -1, -1, -1, -1}, "ab\tcd", padTo(blanks(10) + "ab", 50) + "cd"},
        {"empty line after blanks", {10, 50, -1, -1, -1, -1}, "", blanks(10)},
        {"empty line", {0, 40, -1, -1, -1, -1}, "", ""},
        {"element 1 of 0 ends the row", {0, 0, 40, 60, -1, -1}, "T\tC\tY", "T"},
        {"element 1 of 0, long first field", {0, 0, 40, 60, -1, -1}, c250 + "\tC", c250.substr(0, 196) + "... "},
        {"last field reached later", {0, 40, -1, -1, -1, -1}, "T\t" + c250,
         padTo("T", 40) + c250.substr(0, 156) + "... "},
        {"more fields than columns", {0, 40, -1, -1, -1, -1}, "T\tC\tExtra", padTo("T", 40) + "C"},
        {"empty first field", {0, 40, -1, -1, -1, -1}, "\tC", blanks(40) + "C"},
        {"cut field at the end of the input", {0, 10, -1, -1, -1, -1}, "abcdefghijklmno", "abcdef... "},
        {"cut field skips to the next tab", {0, 10, 20, -1, -1, -1}, "abcdefghijklmno\tnext",
         "abcdef... next"},
        {"six columns", {0, 10, 20, 30, 40, 50}, "a\tb\tc\td\te\tf\tg",
         padTo(padTo(padTo(padTo(padTo("a", 10) + "b", 20) + "c", 30) + "d", 40) + "e", 50) + "f"},
    };
    for (const Case& k : cases) {
        const string shown = Vgl_FormatString(k.line.c_str(), k.stops);
        EXPECT_EQ(shown, k.expected) << k.what;
        // Every case, cut or not, stays within the 200-character row.
        EXPECT_LE(shown.size(), 200u) << k.what;
    }
}

TEST_F(Layouts, LaidOutLineNeverPassesTwoHundredCharacters)
{
    const string field = sample("x", 300);
    // The stops include one at 199, a second at 200 and one at 300, past the row's end, to test
    // the cap at its edges.
    const ColumnStops stopSets[] = {
        {0, -1, -1, -1, -1, -1}, {180, -1, -1, -1, -1, -1}, {0, 40, 80, 100, -1, -1},
        {199, 200, -1, -1, -1, -1}, {0, 300, -1, -1, -1, -1},
    };
    for (const ColumnStops& stops : stopSets) {
        // One long field, two, and three empty fields before two long ones: each exceeds 200
        // characters in total.
        for (const string& line : {field, field + "\t" + field, "\t\t\t" + field + "\t" + field}) {
            EXPECT_LE(std::strlen(Vgl_FormatString(line.c_str(), stops)), 200u);
        }
    }
}

// ---------------------------------------------------------------------------
// In Tray flag words

struct FlagCase {
    // Index into `IntrayTypeDisplay` for the flag kind under test.
    int kind;
    std::uint32_t flags;
    std::uint32_t status;
    std::int32_t type;
    // Expected text inside the braces in list mode.
    const char* listWord;    // "" when absent
    // Expected text in column mode: the word padded to the widest word of its kind, so absent
    // words still take the width.
    const char* columnWord;  // the blanks of its width when absent
};

// Each kind reads its own value: kind 0 the low bits of `Flags`, kind 1 from bit 6, kind 2 the
// unread status, kind 3 from bit 12, kind 4 from bit 16, kind 5 from bit 3, and kind 6 the object
// type. Values with no word, such as 0 and 3 for kind 0, give nothing or blanks.
const vector<FlagCase> kFlagCases = {
    {0, 2, 0, 0, "Urg", "Urg   "},
    {0, 1, 0, 0, "NonUrg", "NonUrg"},
    {0, 0, 0, 0, "", "      "},
    {0, 3, 0, 0, "", "      "},
    {1, 2u << 6, 0, 0, "Imp", "Imp   "},
    {1, 1u << 6, 0, 0, "NonImp", "NonImp"},
    {1, 0, 0, 0, "", "      "},
    {1, 6u << 6, 0, 0, "", "      "},
    {2, 0, ITEM_STATUS_UNREAD, 0, "New", "New"},
    {2, 0, 0, 0, "", "   "},
    {3, 1u << 12, 0, 0, "To", "To"},
    {3, 3u << 12, 0, 0, "", "  "},
    {4, 4u << 16, 0, 0, "Ack", "Ack   "},
    {4, 7u << 16, 0, 0, "Ack", "Ack   "},
    {4, 9u << 16, 0, 0, "RepAck", "RepAck"},
    {4, 0, 0, 0, "", "      "},
    {5, 3u << 3, 0, 0, "Conf", "Conf"},
    {5, 2u << 3, 0, 0, "Pri", "Pri "},
    {5, 1u << 3, 0, 0, "Pers", "Pers"},
    {5, 5u << 3, 0, 0, "", "    "},
    {6, 0, 0, OBJ_REPORT, "Rep", "Rep"},
    {6, 0, 0, OBJ_MESSAGE, "", "   "},
};

TEST_F(Layouts, EachFlagKindWritesItsWordOrItsBlanks)
{
    for (const FlagCase& k : kFlagCases) {
        // Only the kind under test is shown, at position 0, so the braces hold just its word.
        for (int& p : tGlobalConfig.IntrayTypeDisplay) p = -1;
        tGlobalConfig.IntrayTypeDisplay[k.kind] = 0;
        ItemAttributes a{};
        a.Flags = k.flags;
        a.StatusFlags = k.status;
        a.Type = k.type;
        // `IntrayTypeColumns` switches between list mode (0) and column mode (1).
        tGlobalConfig.IntrayTypeColumns = 0;
        EXPECT_EQ(string(lUla_TypeString(&a, ULA_KIND_INTRAY)), "{" + string(k.listWord) + "}")
            << "list mode, kind " << k.kind << " flags " << std::hex << k.flags;
        tGlobalConfig.IntrayTypeColumns = 1;
        EXPECT_EQ(string(lUla_TypeString(&a, ULA_KIND_INTRAY)), "{" + string(k.columnWord) + "}")
            << "column mode, kind " << k.kind << " flags " << std::hex << k.flags;
    }
}

TEST_F(Layouts, FlagWordsFollowTheDisplayPositions)
{
    ItemAttributes unreadUrgentToMe{};
    unreadUrgentToMe.StatusFlags = ITEM_STATUS_UNREAD;
    unreadUrgentToMe.Flags = 2 | (1u << 12);
    // The defaults: list mode, positions 1, 2, 0, 3, 4, 5, 6.
    EXPECT_STREQ(lUla_TypeString(&unreadUrgentToMe, ULA_KIND_INTRAY), "{New, Urg, To}");

    ItemAttributes all{};
    all.StatusFlags = ITEM_STATUS_UNREAD;
    all.Flags = 2 | (2u << 6) | (1u << 12) | (9u << 16) | (3u << 3);
    all.Type = OBJ_REPORT;
    const int reversed[SCO_TYPEFLAG_KINDS] = {6, 5, 4, 3, 2, 1, 0};
    std::memcpy(tGlobalConfig.IntrayTypeDisplay, reversed, sizeof reversed);
    EXPECT_STREQ(lUla_TypeString(&all, ULA_KIND_INTRAY), "{Rep, Conf, RepAck, To, New, Imp, Urg}");
    tGlobalConfig.IntrayTypeColumns = 1;
    // Column mode pads each word to its kind's width and puts two blanks between columns, none
    // after the last. Example: "Imp" padded to 6 plus the separator gives five blanks before "Urg
    // ".
    EXPECT_STREQ(lUla_TypeString(&all, ULA_KIND_INTRAY), "{Rep  Conf  RepAck  To  New  Imp     Urg   }");

    // Column mode keeps every visible kind's place; hidden kinds take none.
    ItemAttributes plain{};
    const int someShown[SCO_TYPEFLAG_KINDS] = {-1, 2, 0, -1, -1, 1, -1};
    std::memcpy(tGlobalConfig.IntrayTypeDisplay, someShown, sizeof someShown);
    // Shown kinds in position order are kind 2 (width 3), kind 5 (width 4) and kind 1 (width 6);
    // with no flags set, each keeps its blanks and its separator.
    EXPECT_EQ(string(lUla_TypeString(&plain, ULA_KIND_INTRAY)), "{" + blanks(3) + "  " + blanks(4) + "  " + blanks(6) + "}");
    tGlobalConfig.IntrayTypeColumns = 0;
    EXPECT_STREQ(lUla_TypeString(&plain, ULA_KIND_INTRAY), "{}");

    // Normal priority alone in column mode: the brace, six blanks, the brace.
    const int priorityOnly[SCO_TYPEFLAG_KINDS] = {0, -1, -1, -1, -1, -1, -1};
    std::memcpy(tGlobalConfig.IntrayTypeDisplay, priorityOnly, sizeof priorityOnly);
    tGlobalConfig.IntrayTypeColumns = 1;
    // Kind 0's widest word is six characters, so its blank column is six wide.
    EXPECT_STREQ(lUla_TypeString(&plain, ULA_KIND_INTRAY), "{      }");
}

// ---------------------------------------------------------------------------
// Entry lines of every kind

class EntryLines : public Layouts {
protected:
    void SetUp() override
    {
        // The base `SetUp` runs first so that the defaults are in place before the file type table
        // is set.
        Layouts::SetUp();
        // A two-entry table that folder and parts entries use to name the object type; `TearDown`
        // clears it again because it points into this fixture.
        tGlobalConfig.FileTypes = types_;
        tGlobalConfig.FileTypeCount = 2;
        attr_.ItemRef = 1;
        // The attributes point into the fixture's own arrays, so they stay valid for the whole
        // test.
        attr_.Title = title_;
        attr_.Creator = creator_;
        attr_.Text21 = empty_;
        attr_.DeferralRef = empty_;
        attr_.Text23 = empty_;
        attr_.Type = OBJ_TEXT;
        attr_.Created = 86400 * 365;       // 1 January 1971
        // Attached time: 400 days plus 13:05 after the epoch, distinct from Created, so each
        // kind's choice of date can be seen.
        attr_.Attached = 86400 * 400 + 3600 * 13 + 60 * 5;
        attr_.StatusFlags = ITEM_STATUS_UNREAD;
        // Unread status with flag value 2 gives the In Tray type text "{New, Urg}" in the default
        // list mode.
        attr_.Flags = 2;
    }
    void TearDown() override
    {
        tGlobalConfig.FileTypes = nullptr;
        tGlobalConfig.FileTypeCount = 0;
        Layouts::TearDown();
    }

    string creatorShown()
    {
        char display[UPA_DISPLAYSIZE];
        // The expected creator column is whatever `Upa_FormatName` makes of the stored name, not
        // the raw bytes.
        Upa_FormatName(creator_, display);
        return display;
    }

    ItemAttributes attr_{};
    char title_[32] = "Quarterly figures";
    char creator_[32] = "Smith\x1dJohn";
    char empty_[1] = "";
    FileTypeEntry types_[2] = {{OBJ_TEXT, "Text"}, {OBJ_DISTLIST, "Distribution List"}};
};

TEST_F(EntryLines, EachKindTakesItsTypeTextAndDate)
{
    const int layout[4] = {0, 40, 80, 100};
    const string created = utcText(attr_.Created, "%c");
    const string attached = utcText(attr_.Attached, "%c");
    const string creator = creatorShown();
    ASSERT_FALSE(creator.empty());
    struct Case {
        int kind;
        string type;
        string date;
    };
    // In Tray, held and pending entries show the attached time; folder and parts entries show the
    // created time. With `Deferred` left at zero, the pending entry shows "PENDING
    // ACKNOWLEDGMENT".
    const vector<Case> cases = {
        {ULA_KIND_INTRAY, "{New, Urg}", attached},
        {ULA_KIND_HELD, "HELD", attached},
        {ULA_KIND_FOLDER, "Text", created},
        {ULA_KIND_PARTS, "Text", created},
        {ULA_KIND_PENDING, "PENDING ACKNOWLEDGMENT", attached},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(string(Ula_FormatChildString(&attr_, layout, k.kind)),
                  string("Quarterly figures\t") + creator + "\t" + k.type + "\t" + k.date)
            << "kind " << k.kind;
    }
    // 4242 is not in the two-entry table, so the type column falls back to "(Unknown Type)".
    attr_.Type = 4242;
    EXPECT_EQ(string(Ula_FormatChildString(&attr_, layout, ULA_KIND_FOLDER)),
              string("Quarterly figures\t") + creator + "\t(Unknown Type)\t" + created);
    attr_.Type = OBJ_DISTLIST;
    // The second table entry is found as well as the first.
    EXPECT_EQ(string(lUla_TypeString(&attr_, ULA_KIND_PARTS)), "Distribution List");
}

TEST_F(EntryLines, ControlCharactersOfAFieldShowAsBlanksAndKeepTheColumns)
{
    const int layout[4] = {0, 40, 80, 100};
    ColumnStops stops{};
    Ula_SortLayoutColumns(layout, stops);
    const string date = utcText(attr_.Attached, "%c");
    struct Case {
        const char* title;
        const char* creator;  // ORName
        const char* titleShown;
    };
    // Tab, newline, carriage return, bell and the bytes 0x01, 0x1f and 0x7f each become one blank,
    // so the title keeps its length; 0xe9 is above the control range and stays.
    const vector<Case> cases = {
        {"Hello\tWorld", "Smith\x1dJohn", "Hello World"},
        {"two\nrows", "Smith\x1dJohn", "two rows"},
        {"cr\rbell\a", "Smith\x1dJohn", "cr bell "},
        {"\x01\x1f\x7f", "Smith\x1dJohn", "   "},
        {"Plain", "Sm\tith\x1dJo\nhn", "Plain"},
        {"caf\xe9 ok", "Smith\x1dJohn", "caf\xe9 ok"},  // not a control character
    };
    for (const Case& c : cases) {
        char title[64];
        char creator[64];
        std::snprintf(title, sizeof title, "%s", c.title);
        std::snprintf(creator, sizeof creator, "%s", c.creator);
        attr_.Title = title;
        attr_.Creator = creator;
        char display[UPA_DISPLAYSIZE];
        Upa_FormatName(creator, display);
        string creatorShown = display;
        for (char& ch : creatorShown) {
            // The creator's expected text gets the same replacement of bytes below 0x20 and of
            // 0x7f.
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
        }
        const string line = Ula_FormatChildString(&attr_, layout, ULA_KIND_HELD);
        EXPECT_EQ(line, string(c.titleShown) + "\t" + creatorShown + "\tHELD\t" + date) << c.title;
        // Laid out, every column starts at its stop and the line is one row.
        const string laidOut = Vgl_FormatString(line.c_str(), stops);
        // Because no tab survives inside a field, each column starts at its stop: 0, 40, 80, 100.
        EXPECT_EQ(laidOut, padTo(padTo(padTo(c.titleShown, 40) + creatorShown, 80) + "HELD", 100) + date)
            << c.title;
        EXPECT_EQ(string::npos, laidOut.find_first_of("\t\n\r")) << c.title;
    }
    // The heading line is made the same way.
    EXPECT_EQ(string(Ula_FormatStrings("T\ti", "C", "Y", "D", layout)), "T i\tC\tY\tD");
}

TEST_F(EntryLines, HiddenColumnsAreLeftOut)
{
    const int creatorOnly[4] = {-1, 0, -1, -1};
    // With only the creator shown there is a single field and no tab.
    EXPECT_EQ(string(Ula_FormatChildString(&attr_, creatorOnly, ULA_KIND_INTRAY)), creatorShown());
    const int dateFirst[4] = {50, -1, -1, 0};
    // The date at position 0 comes before the title at 50; the hidden creator and type leave no
    // empty fields.
    EXPECT_EQ(string(Ula_FormatChildString(&attr_, dateFirst, ULA_KIND_HELD)),
              utcText(attr_.Attached, "%c") + "\tQuarterly figures");
    const int none[4] = {-1, -1, -1, -1};
    // With every column hidden the line is empty.
    EXPECT_STREQ(Ula_FormatChildString(&attr_, none, ULA_KIND_FOLDER), "");
}

TEST_F(EntryLines, PendingEntriesShowWhenTheyWereOrWillBeMailed)
{
    // The present time is read inside the call: retry when the clock moved
    // between reading it here and afterwards.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t now = std::time(nullptr);
        // Midnight UTC of today; with TZ set to "UTC0" this is the start of the day as the code
        // under test sees it.
        const std::time_t dayStart = now / 86400 * 86400;
        struct Case {
            const char* what;
            std::time_t deferred;
            string expected;
        };
        vector<Case> cases = {
            {"later today", dayStart + 86399, "Deferred Until " + utcText(dayStart + 86399, "%H:%M")},
            {"tomorrow", dayStart + 86400 + 60, "Deferred Until " + utcText(dayStart + 86400 + 60, "%d/%m/%y")},
            {"an earlier day", dayStart - 86400 * 3, "Mailed " + utcText(dayStart - 86400 * 3, "%d/%m/%y")},
        };
        // At exactly midnight `dayStart` equals `now`, which is not earlier than now, so the
        // "earlier today" case is added only after midnight has passed.
        if (now > dayStart) {
            cases.push_back({"earlier today", dayStart, "Mailed " + utcText(dayStart, "%H:%M")});
        }
        vector<string> seen;
        for (const Case& k : cases) {
            attr_.Deferred = static_cast<std::uint32_t>(k.deferred);
            seen.push_back(lUla_TypeString(&attr_, ULA_KIND_PENDING));
        }
        // A change in the second since `now` was read may have moved the call's own reading across
        // a case's boundary, so the round is repeated; five tries end in a failure.
        if (std::time(nullptr) != now) continue;
        for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(seen[i], cases[i].expected) << cases[i].what;
        return;
    }
    FAIL() << "the clock never stood still long enough";
}

TEST_F(EntryLines, LayoutFunctionsTraceAndVglFormatStringDoesNot)
{
    const int layout[4] = {0, 40, 80, 100};
    ColumnStops stops;
    // The capture collects trace output written while it exists.
    coretest::TraceCapture trace;
    Ula_SortLayoutColumns(layout, stops);
    Vgl_FormatString(Ula_FormatChildString(&attr_, layout, ULA_KIND_FOLDER), stops);
    const string text = trace.text();
    for (const char* name : {"Ula_SortLayoutColumns", "Ula_FormatChildString", "Ula_FormatStrings"}) {
        // `Ula_FormatStrings` is never called here directly, so its entry shows that
        // `Ula_FormatChildString` goes through it.
        EXPECT_NE(text.find(string("--> ") + name + "\n"), string::npos) << name << "\n" << text;
    }
    // No trace line may name any `Vgl_` function.
    EXPECT_EQ(text.find("Vgl_"), string::npos) << text;
}

}  // namespace

namespace {

using testsupport::CharacterType;

// The program's single-byte character type, and a UTF-8 one.
constexpr const char* kSingleByte = "C";
// Both character types are switched to by `CharacterType` for the length of each loop below.
constexpr const char* kUtf8 = "C.UTF-8";

}  // namespace

// The text of a box: lines longer than the width are broken at their last
// blank within it, a longer word after the width (never inside a
// character); lines that fit and the line breaks already there stay.
// Characters are counted as the character type counts them.
TEST(BoxText, LongLinesAreBroken)
{
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::string wrapped;
        // Cases with a character type run in that one only; they count the same bytes differently.
        const char* ctype = nullptr;  // nullptr: the same in both
    };
    const std::string name(25, 'n');
    std::string accented;
    for (int i = 0; i < 12; ++i) accented += "\xc3\xa9";
    // "one two three four" at width 10: the last blank among the first 11 characters is at index
    // 7, giving "one two" and then "three four", which fits. "Name: " and 25 n's break at the
    // blank after the colon, then cut the n's into 10, 10 and 5.
    const std::vector<Case> cases = {
        {"fits", "Unable to add name to list.\nUnknown name.", 30, "Unable to add name to list.\nUnknown name."},
        {"exactly the width", std::string(10, 'a'), 10, std::string(10, 'a')},
        {"at the last blank", "one two three four", 10, "one two\nthree four"},
        {"a blank right at the width", "abcdefghij klm", 10, "abcdefghij\nklm"},
        {"a long word is cut at the width", "Name: " + name, 10,
         "Name:\n" + name.substr(0, 10) + "\n" + name.substr(10, 10) + "\n" + name.substr(20)},
        {"characters, not bytes", accented, 5,
         accented.substr(0, 10) + "\n" + accented.substr(10, 10) + "\n" + accented.substr(20), kUtf8},
        {"the same bytes are 24 characters of ISO 8859-1", accented, 5,
         accented.substr(0, 5) + "\n" + accented.substr(5, 5) + "\n" + accented.substr(10, 5) + "\n" +
             accented.substr(15, 5) + "\n" + accented.substr(20),
         kSingleByte},
        {"each line by itself", "short\n" + std::string(12, 'x') + "\nend", 10,
         "short\n" + std::string(10, 'x') + "\nxx\nend"},
        {"empty lines stay", "a\n\nb\n", 10, "a\n\nb\n"},
        {"a word of the width after a blank at the start", " " + std::string(10, 'w') + " x", 10,
         "\n" + std::string(10, 'w') + "\nx"},
        {"a word of the width after two blanks", "ab  " + std::string(10, 'w'), 10,
         "ab \n" + std::string(10, 'w')},
        {"a word one longer than the width after a blank", " " + std::string(11, 'w'), 10,
         "\n" + std::string(10, 'w') + "\nw"},
    };
    for (const char* ctype : {kSingleByte, kUtf8}) {
        CharacterType type(ctype);
        ASSERT_TRUE(type.ok()) << ctype;
        for (const Case& c : cases) {
            if (c.ctype != nullptr && std::strcmp(c.ctype, ctype) != 0) continue;
            SCOPED_TRACE(std::string(c.what) + " in " + ctype);
            EXPECT_EQ(c.wrapped, Vgl_WrapText(c.text.c_str(), c.width));
        }
        // A null text gives an empty string in either character type.
        EXPECT_EQ("", Vgl_WrapText(nullptr, 10));
    }
}

// Text in the program's ISO 8859-1: the bytes 0x80 to 0xBF are characters
// (the pound sign, the degree sign, the guillemets, one half, the no-break
// space), one each like every other byte, so that no line of a box is
// longer than its width. A UTF-8 character type counts these bytes, which
// start no UTF-8 character, one each as well.
TEST(BoxText, IsoLatin1LinesAreBrokenByCharacters)
{
    struct Case {
        const char* what;
        std::string text;
        std::string wrapped;
    };
    // The expected texts below assume a box width of 80, the value of `VGL_BOXLINE`.
    const std::string pounds(200, '\xa3');
    std::string upperHalf;  // every byte from 0x80 to 0xBF, 64 characters
    for (int c = 0x80; c <= 0xbf; ++c) upperHalf += static_cast<char>(c);
    const std::string degrees = "Temperature: 21\xb0 " + std::string(90, '\xb0');
    const std::string quoted = "\xab" + std::string(100, 'q') + "\xbb";
    std::string halves;  // "\xbd\xa0" 50 times: 100 characters without a blank
    for (int i = 0; i < 50; ++i) halves += "\xbd\xa0";
    const std::vector<Case> cases = {
        {"Price: and 200 pound signs", "Price: " + pounds,
         "Price:\n" + pounds.substr(0, 80) + "\n" + pounds.substr(80, 80) + "\n" + pounds.substr(160)},
        {"the bytes 0x80 to 0xBF twice", "Codes " + upperHalf + upperHalf,
         "Codes\n" + upperHalf + upperHalf.substr(0, 16) + "\n" + upperHalf.substr(16)},
        {"degree signs after a blank", degrees,
         "Temperature: 21\xb0\n" + std::string(80, '\xb0') + "\n" + std::string(10, '\xb0')},
        {"a word in guillemets", "Name: " + quoted, "Name:\n" + quoted.substr(0, 80) + "\n" + quoted.substr(80)},
        {"one half and no-break spaces are no blanks", halves, halves.substr(0, 80) + "\n" + halves.substr(80)},
        {"80 pound signs fit", std::string(80, '\xa3'), std::string(80, '\xa3')},
        {"a letter and copyright signs", "Caf\xe9: " + std::string(80, '\xa9'),
         "Caf\xe9:\n" + std::string(80, '\xa9')},
    };
    for (const char* ctype : {kSingleByte, kUtf8}) {
        CharacterType type(ctype);
        ASSERT_TRUE(type.ok()) << ctype;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + ctype);
            const std::string wrapped = Vgl_WrapText(c.text.c_str(), VGL_BOXLINE);
            EXPECT_EQ(c.wrapped, wrapped);
            // Every line at most the width, nothing lost but the blanks that
            // gave way to line breaks.
            std::size_t start = 0;
            // Lengths are counted in bytes here; in both character types each of these bytes is
            // one character, so bytes and characters agree.
            for (;;) {
                const std::size_t end = wrapped.find('\n', start);
                const std::size_t length = (end == std::string::npos ? wrapped.size() : end) - start;
                EXPECT_LE(length, static_cast<std::size_t>(VGL_BOXLINE)) << "line at byte " << start;
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
    }
}

namespace {

// A plain greedy wrap, character by character, to hold Vgl_WrapText to:
// while a line has more than width characters, break it at the last blank
// among its first width + 1 (the blank gives way to the break), or else
// after width characters.
std::string greedyWrap(const std::string& text, std::size_t width)
{
    // `starts` holds each character's start offset and, last, the end of the text, so consecutive
    // pairs bound one character.
    const std::vector<long> starts = M_mbstarts(text.data(), static_cast<long>(text.size()));
    std::vector<std::vector<std::string>> lines(1);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        std::string c = text.substr(static_cast<std::size_t>(starts[i]), static_cast<std::size_t>(starts[i + 1] - starts[i]));
        // The text is split at each line break into lines of characters, each wrapped by itself,
        // as `Vgl_WrapText` is expected to do.
        if (c == "\n")
            lines.emplace_back();
        else
            lines.back().push_back(std::move(c));
    }
    std::string out;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::vector<std::string> line = lines[l];
        while (line.size() > width) {
            std::size_t cut = width, skip = 0;
            // Scanning indices 0 to width finds the last blank, which is dropped with the break;
            // with none, the cut is after width characters and nothing is dropped. Example: width
            // 10 and "ab  " plus 10 w's breaks after "ab " at the blank at index 3.
            for (std::size_t i = 0; i <= width; ++i)
                if (line[i] == " ") cut = i, skip = 1;
            for (std::size_t i = 0; i < cut; ++i) out += line[i];
            out += '\n';
            line.erase(line.begin(), line.begin() + static_cast<long>(cut + skip));
        }
        for (const std::string& c : line) out += c;
        // Line breaks go only between lines, so a text ending in "\n" keeps its trailing empty
        // line.
        if (l + 1 < lines.size()) out += '\n';
    }
    return out;
}

std::size_t charactersOf(const std::string& text)
{
    // The end offset is one more entry than there are characters.
    return M_mbstarts(text.data(), static_cast<long>(text.size())).size() - 1;
}

}  // namespace

// Random texts of words, blanks, line breaks and accented letters (UTF-8
// and ISO 8859-1 bytes), at random widths and at the box's: the wrap is
// the plain greedy one; every line at most the width; the characters other
// than blanks and line breaks all there and in order; every word that fits
// a line on one line.
TEST(BoxText, WrapIsTheGreedyWrapOfEveryText)
{
    // The pieces include a two-byte UTF-8 letter, single ISO 8859-1 bytes and 0xBD 0xA0, which is
    // no blank in either type; the blank is listed twice, so blanks come up more often.
    const std::vector<std::string> pieces = {"a", "b", "c", " ", " ", "\n", "\xc3\xa9", "\xa3", "\xe9", "\xbd\xa0"};
    for (const char* ctype : {kSingleByte, kUtf8}) {
        CharacterType type(ctype);
        ASSERT_TRUE(type.ok()) << ctype;
        // The seed goes into the trace, so a failing round can be run again with the same texts.
        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            const int count = static_cast<int>(random() % 300);
            for (int i = 0; i < count; ++i) {
                // About one piece in 40 is a run of 0 to 99 w's, long enough to be cut at some
                // widths.
                if (random() % 40 == 0)
                    text += std::string(random() % 100, 'w');  // a long word, around the box's width
                else
                    text += pieces[random() % pieces.size()];
            }
            // Every fourth round uses the box width; the others take a width from 1 to 90.
            const std::size_t width = round % 4 == 0 ? VGL_BOXLINE : 1 + random() % 90;
            SCOPED_TRACE(std::string(ctype) + ", seed " + std::to_string(seed) + ", round " +
                         std::to_string(round) + ", width " + std::to_string(width));
            const std::string wrapped = Vgl_WrapText(text.c_str(), static_cast<int>(width));
            ASSERT_EQ(greedyWrap(text, width), wrapped) << "text: " << text;

            auto kept = [](std::string t) {
                // Only blanks and line breaks may be removed or added by the wrap; every other
                // byte must remain, in order.
                t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\n'; }), t.end());
                return t;
            };
            ASSERT_EQ(kept(text), kept(wrapped));
            std::vector<std::string> outLines(1);
            for (char c : wrapped) {
                if (c == '\n')
                    outLines.emplace_back();
                else
                    outLines.back() += c;
            }
            // Output lines are measured in characters as the current character type counts them,
            // not in bytes.
            for (const std::string& l : outLines) ASSERT_LE(charactersOf(l), width) << l;
            // Words (runs without blanks or line breaks) that fit stand whole
            // on one line.
            std::size_t at = 0;
            // Every run of non-blank characters that fits the width must appear unbroken in some
            // output line; `find` looks for its bytes anywhere in a line.
            while (at < text.size()) {
                const std::size_t from = text.find_first_not_of(" \n", at);
                if (from == std::string::npos) break;
                std::size_t to = text.find_first_of(" \n", from);
                if (to == std::string::npos) to = text.size();
                const std::string word = text.substr(from, to - from);
                if (charactersOf(word) <= width) {
                    const bool whole = std::any_of(outLines.begin(), outLines.end(), [&](const std::string& l) {
                        return l.find(word) != std::string::npos;
                    });
                    ASSERT_TRUE(whole) << "word " << word;
                }
                at = to;
            }
        }
    }
}
