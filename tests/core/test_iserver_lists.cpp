// Lists and reading of the mail-server interface against a scripted server:
// the exact fields of every command, list replies turned into ChildRecords,
// the end of a list (error 680 or the last-entry mark), the entry update
// that gets another item back, the read modes and line markers, and lists
// and reads whose replies never came.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog.h"
#include "errrec.h"
#include "exuak.h"
#include "gconfig.h"
#include "imiscript.h"
#include "iserver.h"
#include "uwinlist.h"

namespace {

using namespace imitest;
using Reply = std::map<int, std::string>;

constexpr int kList = 12;  // list reference of the container under test
constexpr int kRead = 33;  // list reference of a read

// Field 0 of each command logged.
std::vector<std::string> codes(const std::vector<Fields>& log)
{
    std::vector<std::string> out;
    for (const Fields& f : log) out.push_back(f.empty() ? "" : f[0]);
    return out;
}

// Sends replies as one series: every reply but the last announces the next
// (flag bit 0) unless it sets field 3 itself, and the client's request for
// the next reply ("52") is read before it is sent.
void series(Server& s, const std::string& code, const std::vector<Reply>& replies)
{
    for (size_t i = 0; i < replies.size(); ++i) {
        Reply r = replies[i];
        const bool more = i + 1 < replies.size();
        if (!r.count(3)) r[3] = more ? "1" : "0";
        s.reply(code, r, r.count(4) ? r[4] : "0");
        if (more) {
            EXPECT_EQ(fakepeer::fieldsOf(s.c.recvMessage()), Fields{"52"}) << "before reply " << i + 1;
        }
    }
}

// Sends reply 1, 2, ... made by make, as long as each announces the next
// (field 3 "1") and the client asks for it; stops at the first reply that
// announces none or when the client has closed the connection. Returns the
// number of replies sent.
int flood(Server& s, const std::string& code, const std::function<Reply(int)>& make)
{
    for (int i = 1;; ++i) {
        const Reply r = make(i);
        s.reply(code, r);
        if (r.at(3) != "1" || fakepeer::fieldsOf(s.c.recvMessage()) != Fields{"52"}) return i;
    }
}

// A list-entry reply; every field has a value of its own.
Reply entry(const std::string& ref, const std::string& title, bool last = false)
{
    return {{7, last ? "1" : "0"}, {8, ref},   {10, title},       {11, "-100"},      {12, "1700000001"},
            {13, "1700000002"},    {14, "512"}, {15, "15"},       {16, "131072"},    {17, "17"},
            {18, "32769"},         {19, "19"},  {20, "-20"},      {21, "text 21"},   {22, "DEF-" + ref},
            {23, "text 23"},       {24, "C=xx;S=Sender;"},        {25, "25"},        {26, "1800000000"},
            {27, "27"}};
}
Reply endOfList() { return {{4, "680"}}; }
Reply line(const std::string& text, int marker) { return {{7, std::to_string(marker)}, {9, text}}; }

class ImiLists : public ScriptedTest {
public:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        win = Uwl_AddNewWin("Box", "", "", "", "");
        ASSERT_NE(nullptr, win);
        win->ListRef = kList;
    }
    void TearDown() override
    {
        Uwl_DeleteWin(win);
        ScriptedTest::TearDown();
    }
    ChildRecord* addChild(std::uint32_t ref, const char* title)
    {
        ChildRecord* c = Uwl_AddChildToWin(win, title, "", "", "", "");
        if (c != nullptr) c->Attr.ItemRef = ref;
        return c;
    }
    std::vector<std::uint32_t> refs() const
    {
        std::vector<std::uint32_t> out;
        for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) out.push_back(c->Attr.ItemRef);
        return out;
    }
    WindowRecord* win = nullptr;
};

// ---------------------------------------------------------------------------
// The fields of every command.

TEST_F(ImiLists, EveryCommandSendsItsFields)
{
    const struct {
        const char* name;
        std::function<void(Server&)> serve;
        std::function<int(ImiLists*)> call;
        Fields expected;
    } cases[] = {
        {"prepare list", [](Server& s) { s.answer({{7, "21"}, {8, "3"}}); },
         [](ImiLists*) { int l, n; return Imi_PrepareList(4, 17, &l, &n); },
         {"120", "7", "0", "4", "17", "8", "1"}},
        {"prepare list, ItemRef above INT_MAX", [](Server& s) { s.answer({{7, "21"}, {8, "3"}}); },
         [](ImiLists*) { int l, n; return Imi_PrepareList(4, 4000000000ul, &l, &n); },
         {"120", "7", "0", "4", "4000000000", "8", "1"}},
        {"whole list", [](Server& s) { s.expect(); series(s, "121", {endOfList()}); },
         [](ImiLists* t) { return Imi_ListChildren(t->win, nullptr); },
         {"121", "7", "0", "12", "0", "1", "10000"}},
        {"list after entry 41", [](Server& s) { s.expect(); series(s, "121", {endOfList()}); },
         [](ImiLists* t) { return Imi_ListChildren(t->win, t->addChild(41, "x")); },
         {"121", "7", "0", "12", "0", "42", "10000"}},
        {"entry update", [](Server& s) { s.expect(); series(s, "121", {entry("9", "t", true)}); },
         [](ImiLists* t) { ChildRecord* c = t->addChild(9, "x"); return Imi_ListEntryUpdate(t->win, &c); },
         {"121", "7", "0", "12", "0", "9", "1"}},
        {"In Tray update", [](Server& s) { s.answer(); }, [](ImiLists*) { return Imi_UpdateIntrayList(6); },
         {"122", "7", "0", "6"}},
        {"release", [](Server& s) { s.answer(); }, [](ImiLists*) { return Imi_CancelItem(12); },
         {"125", "7", "0", "12", "0"}},
        {"start read", [](Server& s) { s.answer({{7, "33"}}); },
         [](ImiLists*) { return Imi_StartRead(4, 17, 1, 0, 0) == 33 ? 0 : 1; },
         {"130", "7", "0", "4", "17", "160"}},
        {"read lines", [](Server& s) { s.expect(); series(s, "131", {line("a", 1)}); },
         [](ImiLists*) { char* t = nullptr; int r = Imi_ReadLines(33, 60, &t); std::free(t); return r; },
         {"131", "7", "0", "33", "0", "1", "60"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Uwl_DeleteAllChildren(win);
        int result = -2;
        session(c.serve, [&] { result = c.call(this); });
        EXPECT_EQ(0, result);
        EXPECT_EQ(0, tGlobalError.lowNumber) << tGlobalError.lowText;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(c.expected, log[0]);
        EXPECT_EQ(1u, log.size());
    }
}

TEST_F(ImiLists, PrepareListHandsBackListAndCount)
{
    int list = -5, count = -5, result = -2;
    session([](Server& s) { s.answer({{7, "21"}, {8, "3"}}); },
            [&] { result = Imi_PrepareList(4, 17, &list, &count); });
    EXPECT_EQ(0, result);
    EXPECT_EQ(21, list);
    EXPECT_EQ(3, count);

    list = count = -5;
    session([](Server& s) { s.refuse(1301); }, [&] { result = Imi_PrepareList(4, 17, &list, &count); });
    EXPECT_EQ(1, result);
    EXPECT_EQ(1031, tGlobalError.lowNumber);
    EXPECT_EQ(-5, list) << "not set on failure";
    EXPECT_EQ(-5, count);
}

// ---------------------------------------------------------------------------
// Read modes.

TEST_F(ImiLists, ReadModeFollowsTheThreeFlags)
{
    const struct {
        int whole, pending, plain, x400;
        unsigned long mode;
    } cases[] = {
        {1, 0, 0, 0, 0xA0},  {1, 0, 0, 1, 0xA4},  {0, 1, 0, 0, 0x110}, {0, 0, 0, 0, 0x90},
        {0, 1, 0, 1, 0x110}, {1, 1, 0, 0, 0x120}, {1, 1, 0, 1, 0x124}, {0, 0, 1, 0, 0x0},
        {0, 1, 1, 0, 0x100}, {1, 0, 1, 0, 0x20},  {1, 0, 1, 1, 0x24},  {1, 1, 1, 0, 0x120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.whole << c.pending << c.plain << c.x400);
        tGlobalConfig.ShowX400MsgHeaders = c.x400;
        EXPECT_EQ(c.mode, lImi_ReadMode(c.whole, c.pending, c.plain));
    }
    // On the wire: field 5 of command 130, and the read's list reference back.
    tGlobalConfig.ShowX400MsgHeaders = 1;
    int read = -2;
    session([](Server& s) { s.answer({{7, "44"}}); }, [&] { read = Imi_StartRead(8, 3, 0, 1, 0); });
    EXPECT_EQ(44, read);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("272", log[0][5]);  // 0x110

    session([](Server& s) { s.refuse(1301); }, [&] { read = Imi_StartRead(8, 3, 1, 0, 0); });
    EXPECT_EQ(-1, read);
    EXPECT_EQ(1031, tGlobalError.lowNumber);
}

// ---------------------------------------------------------------------------
// Listing.

TEST_F(ImiLists, ListRepliesBecomeChildRecordsWithEveryField)
{
    addChild(99, "stale");  // a whole listing replaces what was there
    int result = -2;
    session(
        [](Server& s) {
            s.expect();
            Reply big = entry("4000000000", "Big ref", true);
            big[16] = "536870912";  // Waste Basket status
            big[11] = "-40";
            big[14] = "-1";
            series(s, "121", {entry("5", "First"), entry("7", "Second"), big});
        },
        [&] { result = Imi_ListChildren(win, nullptr); });
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, tGlobalError.lowNumber) << tGlobalError.lowText;
    ASSERT_EQ((std::vector<std::uint32_t>{5, 7, 4000000000u}), refs());

    const ChildRecord* c = win->FirstChild;
    EXPECT_STREQ("First", c->Attr.Title);
    EXPECT_EQ(-100, c->Attr.Type);
    EXPECT_EQ(1700000001u, c->Attr.Created);
    EXPECT_EQ(1700000002u, c->Attr.Attached);
    EXPECT_EQ(512, c->Attr.Size);
    EXPECT_EQ(15u, c->Attr.Field15);
    EXPECT_EQ(0x20000u, c->Attr.StatusFlags);
    EXPECT_EQ(0u, c->Attr.Reserved1) << "field 17 is not kept";
    EXPECT_EQ(32769u, c->Attr.Flags);
    EXPECT_EQ(0u, c->Attr.Reserved2) << "field 19 is not kept";
    EXPECT_EQ(-20, c->Attr.Field20);
    EXPECT_STREQ("text 21", c->Attr.Text21);
    EXPECT_STREQ("DEF-5", c->Attr.DeferralRef);
    EXPECT_STREQ("text 23", c->Attr.Text23);
    EXPECT_STREQ("C=xx;S=Sender;", c->Attr.Creator);
    EXPECT_EQ(25u, c->Attr.Field25);
    EXPECT_EQ(1800000000u, c->Attr.Deferred);
    EXPECT_EQ(27u, c->Attr.Field27);

    c = c->Next->Next;
    EXPECT_STREQ("Big ref", c->Attr.Title);
    EXPECT_EQ(-40, c->Attr.Type);
    EXPECT_EQ(-1, c->Attr.Size);
    EXPECT_EQ(ITEM_STATUS_WASTEBASKET, c->Attr.StatusFlags);
    EXPECT_STREQ("DEF-4000000000", c->Attr.DeferralRef);
}

TEST_F(ImiLists, ErrorSixEightyEndsTheList)
{
    const struct {
        const char* name;
        std::vector<Reply> replies;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"empty container", {endOfList()}, {}},
        {"entries then 680", {entry("3", "a"), entry("4", "b"), endOfList()}, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addChild(50, "old");
        int result = -2;
        session([&](Server& s) { s.expect(); series(s, "121", c.replies); },
                [&] { result = Imi_ListChildren(win, nullptr); });
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.expected, refs());
        EXPECT_EQ(0, tGlobalError.lowNumber) << "no message: " << tGlobalError.lowText;
        EXPECT_EQ(std::vector<std::string>{"121"}, codes(log)) << "no report asked for";
    }
}

TEST_F(ImiLists, ListingAfterAnEntryAppends)
{
    addChild(40, "a");
    ChildRecord* last = addChild(41, "b");
    int result = -2;
    session([](Server& s) { s.expect(); series(s, "121", {entry("42", "c"), entry("45", "d", true)}); },
            [&] { result = Imi_ListChildren(win, last); });
    EXPECT_EQ(0, result);
    EXPECT_EQ((std::vector<std::uint32_t>{40, 41, 42, 45}), refs());
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("42", log[0][5]);
}

// A listing that fails leaves the container without children and says why;
// a list whose end never came is never taken for a whole one.
TEST_F(ImiLists, FailedListingLeavesNoChildren)
{
    const struct {
        const char* name;
        ChildRecord* (*last)(ImiLists*);
        std::function<void(Server&)> serve;
        int message;
        std::vector<std::string> commands;
        bool latched;
    } cases[] = {
        {"server error after an entry", [](ImiLists*) -> ChildRecord* { return nullptr; },
         [](Server& s) { s.expect(); series(s, "121", {entry("3", "a"), {{4, "1301"}}}); }, 1031, {"121"}, false},
        {"unknown server error", [](ImiLists*) -> ChildRecord* { return nullptr; },
         [](Server& s) { s.expect(); series(s, "121", {{{4, "999"}}}); }, 1009, {"121", "180"}, false},
        {"connection dropped mid-list", [](ImiLists*) -> ChildRecord* { return nullptr; },
         [](Server& s) {
             s.expect();
             s.reply("121", {{3, "1"}, {7, "0"}, {8, "3"}, {10, "a"}});
             s.c.recvMessage();  // the request for the next entry
             s.drop();
         },
         1038, {"121"}, true},
        {"appending, connection dropped", [](ImiLists* t) { return t->addChild(41, "b"); },
         [](Server& s) { s.expect(); s.drop(); }, 1038, {"121"}, true},
        {"entry neither last nor followed", [](ImiLists*) -> ChildRecord* { return nullptr; },
         [](Server& s) {
             s.expect();
             series(s, "121", {entry("3", "a"), {{3, "0"}, {7, "0"}, {8, "4"}, {10, "b"}}});
         },
         1011, {"121"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Uwl_DeleteAllChildren(win);
        addChild(2, "old");
        ChildRecord* last = c.last(this);
        int result = -2;
        int latch = -1;
        session(c.serve, [&] {
            result = Imi_ListChildren(win, last);
            latch = fatalUALerror;
        });
        EXPECT_EQ(1, result);
        EXPECT_EQ(0, Uwl_CountChildren(win));
        EXPECT_EQ(c.message, tGlobalError.lowNumber) << tGlobalError.lowText;
        EXPECT_EQ(c.commands, codes(log));
        EXPECT_EQ(c.latched ? 1 : 0, latch);
    }
}

// A listing asks for IMI_LISTBATCH entries and stops when they have come. A
// server that goes on sends more than it was asked for: the listing fails,
// and as the next entry is already on its way the connection is closed and
// counts as lost.
TEST_F(ImiLists, ListingStopsAtTheNumberAsked)
{
    const struct {
        const char* name;
        int entries;  // the server's last entry is marked last; all before it announce the next
        int result, children, latch;
    } cases[] = {
        {"exactly the number asked, the list goes on", IMI_LISTBATCH, 0, IMI_LISTBATCH, 0},
        {"more than asked", IMI_LISTBATCH + 5, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Uwl_DeleteAllChildren(win);
        int result = -2, latch = -1, socket = 0;
        session(
            [&](Server& s) {
                s.expect();
                flood(s, "121", [&](int i) {
                    Reply r = entry(std::to_string(i), "e");
                    // Exactly as many as asked: the last one neither ends
                    // the list nor announces another.
                    const bool more = c.entries > IMI_LISTBATCH ? i < c.entries : i < IMI_LISTBATCH;
                    r[3] = more ? "1" : "0";
                    r[7] = i == c.entries && c.entries > IMI_LISTBATCH ? "1" : "0";
                    return r;
                });
            },
            [&] {
                result = Imi_ListChildren(win, nullptr);
                latch = fatalUALerror;
                socket = gDataBlock.socket;
                if (c.latch) {
                    EXPECT_EQ(1011, tGlobalError.lowNumber);
                    EXPECT_EQ(1, Imi_CancelItem(kList));
                    EXPECT_EQ(1043, tGlobalError.lowNumber);
                }
            });
        EXPECT_EQ(c.result, result) << tGlobalError.lowText;
        EXPECT_EQ(c.children, Uwl_CountChildren(win));
        EXPECT_EQ(c.latch, latch);
        EXPECT_EQ(c.latch == 1, socket == -1);
        EXPECT_EQ(std::vector<std::string>{"121"}, codes(log));
    }
    Uwl_DeleteAllChildren(win);
}

// An entry update asks for one entry and stops when it has come, as a
// listing does. A server that announces a further entry sends more than it
// was asked for: the update fails, and as that entry is already on its way
// the connection is closed and counts as lost. The last entry of the list
// has the end of its series read.
TEST_F(ImiLists, EntryUpdateStopsAtTheOneAsked)
{
    const struct {
        const char* name;
        std::function<void(Server&)> serve;
        int result, children, latch, message;
    } cases[] = {
        {"the one entry, nothing announced", [](Server& s) { s.expect(); series(s, "121", {entry("9", "new")}); },
         0, 2, 0, 0},
        {"the last entry, then the end of the list",
         [](Server& s) { s.expect(); series(s, "121", {entry("9", "new", true), endOfList()}); }, 0, 2, 0, 0},
        {"more than the one asked",
         [](Server& s) {
             s.expect();
             flood(s, "121", [](int i) {
                 Reply r = entry(std::to_string(8 + i), "e");
                 r[3] = i < 5 ? "1" : "0";
                 return r;
             });
         },
         1, 0, 1, 1011},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Uwl_DeleteAllChildren(win);
        addChild(8, "a");
        ChildRecord* child = addChild(9, "old");
        int result = -2, latch = -1, socket = 0;
        session(c.serve, [&] {
            result = Imi_ListEntryUpdate(win, &child);
            latch = fatalUALerror;
            socket = gDataBlock.socket;
        });
        EXPECT_EQ(c.result, result) << tGlobalError.lowText;
        EXPECT_EQ(c.children, Uwl_CountChildren(win));
        EXPECT_EQ(c.latch, latch);
        EXPECT_EQ(c.latch == 1, socket == -1);
        EXPECT_EQ(c.message, tGlobalError.lowNumber) << tGlobalError.lowText;
        EXPECT_EQ(std::vector<std::string>{"121"}, codes(log)) << "nothing more is sent";
        if (c.result == 0) {
            EXPECT_STREQ("new", child->Attr.Title);
        }
    }
    Uwl_DeleteAllChildren(win);
}

TEST_F(ImiLists, ListingUnderTheLatchSendsNothing)
{
    addChild(2, "old");
    int result = -2;
    session([](Server&) {}, [&] {
        fatalUALerror = 1;
        result = Imi_ListChildren(win, nullptr);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(1043, tGlobalError.lowNumber);
    EXPECT_EQ(0, Uwl_CountChildren(win));
    EXPECT_TRUE(log.empty());
}

// After a list whose end was announced and never sent, the connection is in
// step: the next command gets its own reply.
TEST_F(ImiLists, CutListLeavesTheConnectionUsable)
{
    int listed = -2, released = -2;
    session(
        [](Server& s) {
            s.expect();
            series(s, "121", {{{3, "0"}, {7, "0"}, {8, "4"}, {10, "b"}}});
            s.answer();
        },
        [&] {
            listed = Imi_ListChildren(win, nullptr);
            Err_Clear();
            released = Imi_CancelItem(kList);
        });
    EXPECT_EQ(1, listed);
    EXPECT_EQ(0, released);
    EXPECT_EQ((std::vector<std::string>{"121", "125"}), codes(log));
}

// The registry cannot store an entry: the list fails with the registry's
// message, and the entries still on their way are read, so the connection
// takes the next command.
TEST_F(ImiLists, EntryThatCannotBeStoredFailsTheList)
{
    int listed = -2, released = -2, message = 0;
    session(
        [](Server& s) {
            s.expect();
            series(s, "121", {entry("3", "a"), entry("4", "b"), entry("5", "c", true)});
            s.answer();
        },
        [&] {
            Uwl_SetAllocator([](std::size_t) -> void* { return nullptr; }, nullptr);
            listed = Imi_ListChildren(win, nullptr);
            Uwl_SetAllocator(nullptr, nullptr);
            message = tGlobalError.lowNumber;
            Err_Clear();
            released = Imi_CancelItem(kList);
        });
    EXPECT_EQ(1, listed);
    EXPECT_EQ(2602, message);
    EXPECT_EQ(0, Uwl_CountChildren(win));
    EXPECT_EQ(0, released);
    EXPECT_EQ((std::vector<std::string>{"121", "125"}), codes(log));
}

// ---------------------------------------------------------------------------
// Updating one entry.

TEST_F(ImiLists, EntryUpdateReplacesTheSameItem)
{
    addChild(8, "before");
    ChildRecord* child = addChild(9, "old title");
    addChild(10, "after");
    int result = -2;
    session(
        [](Server& s) {
            s.expect();
            Reply r = entry("9", "new title");
            r[16] = "0";
            series(s, "121", {r});
        },
        [&] { result = Imi_ListEntryUpdate(win, &child); });
    EXPECT_EQ(0, result);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(child, Uwl_FindChildByNo(win, 2)) << "same place, handed back";
    EXPECT_STREQ("new title", child->Attr.Title);
    EXPECT_EQ(9u, child->Attr.ItemRef);
    EXPECT_EQ(0u, child->Attr.StatusFlags);
    EXPECT_EQ(32769u, child->Attr.Flags);
    EXPECT_STREQ("DEF-9", child->Attr.DeferralRef);
    EXPECT_EQ((std::vector<std::uint32_t>{8, 9, 10}), refs());
}

// The item asked for is gone and the server lists the next one: the entry
// must not turn into that other item.
TEST_F(ImiLists, EntryUpdateRefusesAnotherItem)
{
    addChild(8, "before");
    ChildRecord* child = addChild(9, "old title");
    ChildRecord* const original = child;
    addChild(10, "after");
    int result = -2;
    session([](Server& s) { s.expect(); series(s, "121", {entry("10", "after, listed again")}); },
            [&] { result = Imi_ListEntryUpdate(win, &child); });
    EXPECT_EQ(1, result);
    EXPECT_EQ(1047, tGlobalError.lowNumber);
    EXPECT_EQ(original, child);
    EXPECT_STREQ("old title", child->Attr.Title);
    EXPECT_EQ(9u, child->Attr.ItemRef);
    EXPECT_EQ((std::vector<std::uint32_t>{8, 9, 10}), refs());
    EXPECT_STREQ("after", Uwl_FindChildByNo(win, 3)->Attr.Title);
    EXPECT_EQ(std::vector<std::string>{"121"}, codes(log)) << "the list stays open";
}

TEST_F(ImiLists, FailedEntryUpdateReleasesTheList)
{
    const struct {
        const char* name;
        std::function<void(Server&)> serve;
        int message;
        std::vector<std::string> commands;
    } cases[] = {
        {"server error", [](Server& s) { s.expect(); series(s, "121", {{{4, "1301"}}}); s.answer(); }, 1031,
         {"121", "125"}},
        {"gone at the end of the list", [](Server& s) { s.expect(); series(s, "121", {endOfList()}); s.answer(); },
         1009, {"121", "180", "125"}},
        {"connection dropped", [](Server& s) { s.expect(); s.drop(); }, 1038, {"121"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Uwl_DeleteAllChildren(win);
        addChild(8, "a");
        ChildRecord* child = addChild(9, "b");
        int result = -2;
        session(c.serve, [&] { result = Imi_ListEntryUpdate(win, &child); });
        EXPECT_EQ(1, result);
        EXPECT_EQ(0, Uwl_CountChildren(win));
        EXPECT_EQ(c.message, tGlobalError.lowNumber) << "the first failure's message: " << tGlobalError.lowText;
        EXPECT_EQ(c.commands, codes(log));
        if (c.commands.back() == "125") {
            EXPECT_EQ((Fields{"125", "7", "0", "12", "0"}), log.back());
        }
    }
}

// ---------------------------------------------------------------------------
// Reading.

TEST_F(ImiLists, ReadLinesFollowsTheMarkers)
{
    const std::string longLine(3000, 'x');
    const std::string block(1995, 'y');
    const struct {
        const char* name;
        std::vector<Reply> replies;
        int result;
        std::string text;
        std::vector<std::string> commands;
    } cases[] = {
        {"more to come", {line("one", 0), line("two", 0), line("three", 1)}, 0, "  one\n  two\n  three\n", {"131"}},
        {"last line", {line("one", 0), line("", 0), line("end", 2)}, 1, "  one\n  \n  end\n", {"131", "125"}},
        {"other end marker", {line("only", 7)}, 1, "  only\n", {"131", "125"}},
        {"long line cut", {line(longLine, 1)}, 0, "  " + longLine.substr(0, 1995) + "\n", {"131"}},
        {"text grows", {line(block, 0), line(block, 0), line(block, 0), line("z", 2)}, 1,
         "  " + block + "\n  " + block + "\n  " + block + "\n  z\n", {"131", "125"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char* text = nullptr;
        int result = -2;
        session(
            [&](Server& s) {
                s.expect();
                series(s, "131", c.replies);
            },
            [&] { result = Imi_ReadLines(kRead, 60, &text); });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(0, tGlobalError.lowNumber) << tGlobalError.lowText;
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(c.text, std::string(text));
        std::free(text);
        EXPECT_EQ(c.commands, codes(log));
        if (c.commands.back() == "125") {
            EXPECT_EQ((Fields{"125", "7", "0", "33", "0"}), log.back());
        }
    }
}

// A read asks for a number of lines; a server that sends more (a line
// marked "another follows" as the last one asked for) fails the read and
// adds nothing to the text. The line it announced is on its way: the
// connection is closed and counts as lost.
TEST_F(ImiLists, ReadingStopsAtTheNumberAsked)
{
    char sentinel = 0;
    char* text = &sentinel;
    int result = -2, latch = -1, socket = 0, sent = 0;
    session(
        [&](Server& s) {
            s.expect();
            sent = flood(s, "131", [](int i) {
                Reply r = line("line " + std::to_string(i), i < 500 ? 0 : 2);
                r[3] = i < 500 ? "1" : "0";
                return r;
            });
        },
        [&] {
            result = Imi_ReadLines(kRead, 2, &text);
            latch = fatalUALerror;
            socket = gDataBlock.socket;
        });
    EXPECT_EQ(-1, result);
    EXPECT_EQ(&sentinel, text);
    char expected[200];
    Cat_Format(expected, sizeof expected, CAT_SET_ERRORS, 1011, UAL_CLASS_PROTOCOL, UAL_PE_REPLYSIZE);
    EXPECT_EQ(1011, tGlobalError.lowNumber);
    EXPECT_STREQ(expected, tGlobalError.lowText);
    EXPECT_EQ(1, latch);
    EXPECT_EQ(-1, socket);
    EXPECT_EQ(3, sent) << "the two lines asked for and the one the second announced";
    EXPECT_EQ(std::vector<std::string>{"131"}, codes(log)) << "no release on a lost connection";
}

// The library and the client read a reply's flags alike, from the whole
// field: a flags field longer than a number needs, even only when read whole,
// has the library ask for no further reply that the read would never take
// (the next command would then be refused).
TEST_F(ImiLists, ReadAndLibraryAgreeOnAFurtherReply)
{
    const std::string flags = std::string(22, '0') + "10";
    char* text = nullptr;
    int result = -2, next = -2;
    session(
        [&](Server& s) {
            s.expect();
            s.reply("131", {{3, flags}, {7, "1"}, {9, "a"}});
            s.answer();
        },
        [&] {
            result = Imi_ReadLines(kRead, 60, &text);
            next = Imi_UpdateIntrayList(6);
        });
    EXPECT_EQ(0, result) << tGlobalError.lowText;
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("  a\n", std::string(text));
    std::free(text);
    EXPECT_EQ(0, next) << "the next command goes out and gets its reply: " << tGlobalError.lowText;
    EXPECT_EQ((std::vector<std::string>{"131", "122"}), codes(log));
}

// A read that fails is released (when the connection still allows it), sets
// no text, and is never taken for the end of the item.
TEST_F(ImiLists, FailedReadIsReleased)
{
    const struct {
        const char* name;
        std::function<void(Server&)> serve;
        int message;
        std::vector<std::string> commands;
    } cases[] = {
        {"server error", [](Server& s) { s.expect(); series(s, "131", {line("a", 0), {{4, "1301"}}}); s.answer(); },
         1031, {"131", "125"}},
        {"connection dropped mid-read",
         [](Server& s) {
             s.expect();
             s.reply("131", {{3, "1"}, {7, "0"}, {9, "a"}});
             s.c.recvMessage();
             s.drop();
         },
         1038, {"131"}},
        {"line neither last nor followed",
         [](Server& s) { s.expect(); series(s, "131", {{{3, "0"}, {7, "0"}, {9, "a"}}}); s.answer(); }, 1011,
         {"131", "125"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char sentinel = 0;
        char* text = &sentinel;
        int result = -2;
        session(c.serve, [&] { result = Imi_ReadLines(kRead, 60, &text); });
        EXPECT_EQ(-1, result);
        EXPECT_EQ(&sentinel, text) << "not set on failure";
        EXPECT_EQ(c.message, tGlobalError.lowNumber) << tGlobalError.lowText;
        EXPECT_EQ(c.commands, codes(log));
    }
}

}  // namespace
