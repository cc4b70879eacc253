// Messages carried inside messages (as a forwarded message is): the store
// lines "part<TAB>message<TAB>TITLE" ... "end-message", and every command
// the client uses on such a part reached through its outer message's list:
// opening it (120), listing it (121), reading it whole (130 mode 0x20) and
// part by part, releasing it (125), and reading the outer message's part
// without the whole bit (its texts).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "emulatorclient.h"
#include "exuak.h"

namespace {

using testsupport::Emulator;
using emulatortest::Replies;

constexpr long kTypeMessage = -100;
constexpr long kTypeDL = 1166;
constexpr long kTypeText = 1167;

// demo's In Tray: "Fwd: plan" (creator Otto Outer) with a list, a text, the
// nested message "Plan" (no creator line: Otto's; its own date, list and
// text), after "end-message" a further text of the outer message, then the
// nested message "Second" with a creator of its own (kept when a later
// attribute line of the outer message hands its creator down), the nested
// message "Third" that the next object line ends; then the message "After".
constexpr const char* kStore =
    "message\tIn Tray\tFwd: plan\n"
    "creator\tOuter\\x1dOtto\n"
    "created\t1765440000\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| see below\n"
    "part\tmessage\tPlan\n"
    "created\t1765353000\n"
    "part\tdl\tDistribution\n"
    "from\tOuter\\x1dOtto\n"
    "to\tAnn\\x1dAda\n"
    "bcc\tHidden\\x1dHal\n"
    "cc\tBob\\x1dBen\n"
    "part\ttext\tPlan text\n"
    "| step one\n"
    "|\n"
    "| step two\n"
    "end-message\n"
    "part\ttext\tPostscript\n"
    "| ps line\n"
    "part\tmessage\tSecond\n"
    "creator\tInner\\x1dIna\n"
    "part\ttext\tSecond text\n"
    "| second line\n"
    "end-message\n"
    "status\t0\n"
    "part\tmessage\tThird\n"
    "part\ttext\tThird text\n"
    "| third line\n"
    "message\tIn Tray\tAfter\n"
    "part\ttext\tMessage text\n"
    "| after text\n";

class Mailbox : public emulatortest::TempMailbox {
public:
    Mailbox()
    {
        write("users", "demo\tDEMO\\x1d\\x1d\\x1d\\x1dORG\tamberlin\tDemo User\n");
        write("store/demo", kStore);
    }
};

// An entry as 121 lists it.
struct Entry {
    long ref;
    std::string title;
    long type;
    std::string creator;
    long created;
};

// The raw protocol through the client's access library (emulatorclient.h).
struct Client : emulatortest::EmulatorClient {
    // Connects, opens (100) and logs on (102) as the demo user; true when
    // logged on.
    bool login()
    {
        if (connect() != 0) return false;
        auto logon = openAndLogon("demo", "amberlin");
        return logon.size() == 1 && logon[0][4] == "0";
    }
    // 120 on the entry `item` of `list`: the new list reference and its
    // number of entries; {0, error} on an error.
    std::pair<long, long> open(long list, long item)
    {
        auto r = exchange({{0 | UAL_INT, 120}, {3 | UAL_INT, static_cast<int>(list)},
                           {4 | UAL_INT, static_cast<int>(item)}});
        if (r.size() != 1) return {0, -1};
        if (r[0][4] != "0") return {0, std::atol(r[0][4].c_str())};
        return {std::atol(r[0][7].c_str()), std::atol(r[0][8].c_str())};
    }
    // 121 from the first entry on; empty on an error.
    std::vector<Entry> entries(long list)
    {
        std::vector<Entry> out;
        auto r = exchange({{0 | UAL_INT, 121}, {3 | UAL_INT, static_cast<int>(list)}, {5 | UAL_INT, 1}, {6 | UAL_INT, 100}});
        for (const auto& e : r) {
            if (e[4] != "0") return {};
            out.push_back({std::atol(e[8].c_str()), e[10], std::atol(e[11].c_str()), e[24], std::atol(e[12].c_str())});
        }
        return out;
    }
    // 121 of `list`: the server error of its first reply.
    std::string listError(long list)
    {
        auto r = exchange({{0 | UAL_INT, 121}, {3 | UAL_INT, static_cast<int>(list)}, {5 | UAL_INT, 1}, {6 | UAL_INT, 1}});
        return r.empty() ? "-" : r[0][4];
    }
    // 130 of the entry `item` with read mode `mode`, then 131 to the end, then
    // 125 on the read: the lines; {"error E"} when 130 fails.
    std::vector<std::string> read(long list, long item, int mode)
    {
        auto start = exchange({{0 | UAL_INT, 130}, {3 | UAL_INT, static_cast<int>(list)},
                               {4 | UAL_INT, static_cast<int>(item)}, {5 | UAL_INT, mode}});
        if (start.size() != 1 || start[0][4] != "0") return {"error " + (start.empty() ? "-" : start[0][4])};
        const int read = std::atoi(start[0][7].c_str());
        std::vector<std::string> lines;
        for (int step = 0; step < 20; ++step) {
            auto got = exchange({{0 | UAL_INT, 131}, {3 | UAL_INT, read}, {6 | UAL_INT, 50}});
            if (got.empty()) return {"error in 131"};
            for (const auto& r : got) lines.push_back(r[9]);
            if (got.back()[7] == "2") break;
        }
        exchange({{0 | UAL_INT, 125}, {3 | UAL_INT, read}});
        return lines;
    }
    // 125: the server error.
    std::string release(long list)
    {
        auto r = exchange({{0 | UAL_INT, 125}, {3 | UAL_INT, static_cast<int>(list)}});
        return r.size() == 1 ? r[0][4] : "-";
    }
};

std::vector<std::string> titles(const std::vector<Entry>& entries)
{
    std::vector<std::string> t;
    for (const auto& e : entries) t.push_back(e.title);
    return t;
}

using Lines = std::vector<std::string>;

class NestedMessage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok());
        ASSERT_TRUE(c.login());
        tray = c.open(c.root, 1).first;
        ASSERT_NE(0, tray);
        ASSERT_EQ((Lines{"Fwd: plan", "After"}), titles(c.entries(tray)))
            << "the nested messages are no In Tray entries; the object line after one starts a new message";
        auto [list, count] = c.open(tray, 1);
        outer = list;
        ASSERT_NE(0, outer);
        EXPECT_EQ(6, count);
    }
    Mailbox box;
    Emulator sim{{.mailbox = box.dir()}};
    Client c;
    long tray = 0;
    long outer = 0;
};

TEST_F(NestedMessage, TheOuterMessageListsItsNestedMessagesAsPartsOfTypeMessage)
{
    const auto parts = c.entries(outer);
    ASSERT_EQ(6u, parts.size());
    const struct {
        long ref;
        const char* title;
        long type;
        const char* creator;
    } expected[] = {
        {1, "Distribution", kTypeDL, "Outer\x1dOtto"},
        {2, "Message text", kTypeText, "Outer\x1dOtto"},
        {3, "Plan", kTypeMessage, "Outer\x1dOtto"},  // no creator line: the outer message's
        {4, "Postscript", kTypeText, "Outer\x1dOtto"},  // after end-message: the outer message's part again
        {5, "Second", kTypeMessage, "Inner\x1dIna"},
        {6, "Third", kTypeMessage, "Outer\x1dOtto"},
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(expected[i].ref, parts[i].ref);
        EXPECT_EQ(expected[i].title, parts[i].title);
        EXPECT_EQ(expected[i].type, parts[i].type);
        EXPECT_EQ(expected[i].creator, parts[i].creator);
    }
    EXPECT_EQ(1765353000, parts[2].created) << "its own created line";
    EXPECT_EQ(1765440000, parts[4].created) << "no created line: the outer message's date";
}

TEST_F(NestedMessage, OpeningANestedPartGivesAListOfItsOwnParts)
{
    const struct {
        long item;
        long count;
        Lines titles;
        const char* creator;  // of its parts
    } cases[] = {
        {3, 2, {"Distribution", "Plan text"}, "Outer\x1dOtto"},
        {5, 1, {"Second text"}, "Inner\x1dIna"},
        {6, 1, {"Third text"}, "Outer\x1dOtto"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.item);
        auto [list, count] = c.open(outer, k.item);
        ASSERT_NE(0, list);
        EXPECT_NE(outer, list);
        EXPECT_EQ(k.count, count);
        const auto parts = c.entries(list);
        EXPECT_EQ(k.titles, titles(parts));
        for (const auto& p : parts) EXPECT_EQ(k.creator, p.creator) << p.title;
        EXPECT_EQ("0", c.release(list));
        EXPECT_EQ("4001", c.listError(list)) << "released";
    }
    EXPECT_EQ(6u, c.entries(outer).size()) << "the outer list outlives the nested one";
}

TEST_F(NestedMessage, ReadsOfANestedMessageAndOfItsPartsThroughTheOuterList)
{
    const long plan = c.open(outer, 3).first;
    ASSERT_NE(0, plan);
    const long second = c.open(outer, 5).first;
    ASSERT_NE(0, second);
    const struct {
        const char* what;
        long list;
        long item;
        int mode;
        Lines lines;
    } cases[] = {
        // The heading block of the nested message, not of the outer one: its
        // title, its creator, the TO and CC names of its own list (FROM and
        // BCC left out), its own date.
        {"Plan whole", plan, 0, 0x20,
         {"Subject: Plan", "From: Outer / Otto", "To: Ann / Ada", "Cc: Bob / Ben", "Date: 10 Dec 2025 07:50"}},
        {"Second whole", second, 0, 0x20, {"Subject: Second", "From: Inner / Ina", "Date: 11 Dec 2025 08:00"}},
        {"Plan's text", plan, 2, 0, {"step one", "", "step two"}},
        {"Plan's list", plan, 1, 0, {"From: Outer / Otto", "To: Ann / Ada", "Bcc: Hidden / Hal", "Cc: Bob / Ben"}},
        {"Second's text", second, 1, 0x90, {"second line"}},
        // The outer message's nested part read without the whole bit: its texts.
        {"Plan through the outer list, 0x90", outer, 3, 0x90, {"step one", "", "step two"}},
        {"Plan through the outer list, 0x110", outer, 3, 0x110, {"step one", "", "step two"}},
        {"Second through the outer list", outer, 5, 0x90, {"second line"}},
        {"the outer message whole", outer, 0, 0x20,
         {"Subject: Fwd: plan", "From: Outer / Otto", "To: DEMO / ORG", "Date: 11 Dec 2025 08:00"}},
        {"the outer message's texts", outer, 0, 0,
         {"see below", "step one", "", "step two", "ps line", "second line", "third line"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.lines, c.read(k.list, k.item, k.mode));
    }
    EXPECT_EQ((Lines{"after text"}), c.read(tray, 2, 0)) << "the message after the nested one has its own text";
    EXPECT_EQ("0", c.release(plan));
    EXPECT_EQ("0", c.release(second));
}

TEST(NestedMessageLines, AreDeliveredAndMisplacedOnesRefused)
{
    Mailbox box;
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Client c;
    ASSERT_TRUE(c.login());
    const long tray = c.open(c.root, 1).first;
    ASSERT_NE(0, tray);
    const auto before = titles(c.entries(tray));

    const struct {
        const char* what;
        const char* text;
    } bad[] = {
        {"end-message outside a nested message", "message\tIn Tray\tX\nend-message\n"},
        {"end-message once too often",
         "message\tIn Tray\tX\npart\tmessage\tY\nend-message\nend-message\n"},
        {"end-message after an object line ended the nested message",
         "message\tIn Tray\tX\npart\tmessage\tY\nmessage\tIn Tray\tZ\nend-message\n"},
        {"a nested message without a message", "part\tmessage\tY\n"},
        {"end-message with a field", "message\tIn Tray\tX\npart\tmessage\tY\nend-message\t1\n"},
    };
    size_t failures = 0;
    for (const auto& k : bad) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(sim.deliver("demo", k.text));
        EXPECT_EQ(before, titles(c.entries(tray)));
        EXPECT_EQ(++failures, sim.events("deliver-failed").size());
    }

    // Nested twice, each level ended in turn.
    ASSERT_TRUE(sim.deliver("demo",
                            "message\tIn Tray\tOuter\n"
                            "part\tmessage\tMiddle\n"
                            "part\tmessage\tInner\n"
                            "part\ttext\tInner text\n"
                            "| inner\n"
                            "end-message\n"
                            "part\ttext\tMiddle text\n"
                            "| middle\n"
                            "end-message\n"
                            "part\ttext\tOuter text\n"
                            "| outer\n"));
    auto expected = before;
    expected.push_back("Outer");
    const auto now = c.entries(tray);
    ASSERT_EQ(expected, titles(now));
    const long outer = c.open(tray, now.back().ref).first;
    ASSERT_NE(0, outer);
    EXPECT_EQ((Lines{"Middle", "Outer text"}), titles(c.entries(outer)));
    const long middle = c.open(outer, 1).first;
    ASSERT_NE(0, middle);
    EXPECT_EQ((Lines{"Inner", "Middle text"}), titles(c.entries(middle)));
    EXPECT_EQ((Lines{"inner", "middle", "outer"}), c.read(outer, 0, 0));
    EXPECT_EQ((Lines{"inner", "middle"}), c.read(outer, 1, 0x90));
}

}  // namespace
