// The In Tray window's logic against the recording fake of its view and the
// emulator: how the list reaches the view, sorting, the selection rules,
// deletion, dropped commands and closing.
#include "catalog.h"
#include "exuak.h"
#include "scontrl.h"
#include "viewsfixture.h"

#include <cstring>

namespace {

using testsupport::Emulator;
using namespace viewstest;

// Three messages whose date, title and sender orders all differ.
const char* const kThree =
    "message\tIn Tray\tBravo\ncreator\tZulu\\x1dZed\n"
    "message\tIn Tray\tAlpha\ncreator\tMike\\x1dMo\n"
    "message\tIn Tray\tCharlie\ncreator\tAlfa\\x1dAl\n";

// The batches of the last refill: for each "add 0 N" after the last "clear",
// its lines taken from the fake's list in order.
std::vector<std::vector<std::string>> lastRefillBatches()
{
    const auto& calls = fakeview::gIntray.calls;
    std::size_t start = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == "clear") start = i;
    std::vector<std::vector<std::string>> batches;
    std::size_t next = 0;
    for (std::size_t i = start; i < calls.size(); ++i) {
        int pos = -1, n = -1;
        if (std::sscanf(calls[i].c_str(), "add %d %d", &pos, &n) != 2) continue;
        EXPECT_EQ(0, pos);
        std::vector<std::string> b;
        for (int k = 0; k < n && next < fakeview::gIntray.lines.size(); ++k) b.push_back(fakeview::gIntray.lines[next++]);
        batches.push_back(b);
    }
    return batches;
}

void expectBatchLimits(const std::vector<std::vector<std::string>>& batches)
{
    for (const auto& b : batches) {
        EXPECT_LE(b.size(), 100u);
        std::size_t bytes = 0;
        for (const auto& l : b) bytes += l.size() + 1;
        EXPECT_LT(bytes, 4000u);
    }
}

// ---------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    int layout[4];
    int entries;
    int expectBatches;  // -1: not fixed by the layout
};

class IntrayShow : public ViewLogic, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(IntrayShow, ListsEveryEntryInOrderInBoundedBatches)
{
    const LayoutCase& c = GetParam();
    std::memcpy(tGlobalConfig.IntrayLayout, c.layout, sizeof c.layout);
    Mailbox box(manyMessages(c.entries));
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();

    const auto& calls = fakeview::gIntray.calls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("show", calls[0]);
    EXPECT_EQ("sortmenu 1 0", calls[1]);  // sorted by date
    EXPECT_EQ("clear", calls[2]);
    EXPECT_EQ("showchildren", calls.back());
    // The entries in ItemRef order, all of them on the view.
    std::uint32_t last = 0;
    for (const ChildRecord* ch = gptIntrayWin->FirstChild; ch != nullptr; ch = ch->Next) {
        EXPECT_LT(last, ch->Attr.ItemRef);
        last = ch->Attr.ItemRef;
    }
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    EXPECT_EQ(static_cast<std::size_t>(c.entries), fakeview::gIntray.lines.size());
    const auto batches = lastRefillBatches();
    expectBatchLimits(batches);
    if (c.expectBatches >= 0) {
        EXPECT_EQ(static_cast<std::size_t>(c.expectBatches), batches.size());
    }
    EXPECT_TRUE(boxes().empty());  // 1000 entries are no reason for a warning
}

INSTANTIATE_TEST_SUITE_P(Layouts, IntrayShow,
                         ::testing::Values(LayoutCase{"AllColumns", {0, 40, 80, 120}, 1000, -1},
                                           LayoutCase{"TitleOnly", {0, -1, -1, -1}, 1000, 10},
                                           LayoutCase{"Few", {0, 40, 80, 120}, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewLogic, MoreThanAThousandEntriesShowTheFirstThousandAndWarnOnShowAndSort)
{
    Mailbox box(manyMessages(1001));
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    EXPECT_EQ(1001, Uwl_CountChildren(gptIntrayWin));
    EXPECT_EQ(expectedLines(1000), fakeview::gIntray.lines);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(1750, boxes()[0].user);
    EXPECT_NE(std::string::npos, boxes()[0].text.find("1000"));

    boxes().clear();
    const int none = 0;
    Sin_UserCommand(SIN_CMD_SORTREVERSE, &none, 0);
    EXPECT_EQ("Msg 1001", titles().front());  // newest first now
    EXPECT_EQ(expectedLines(1000), fakeview::gIntray.lines);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1750, boxes()[0].user);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}


// Ten lines of 399 characters (the longest line a layout makes): together
// with their terminators exactly 4000 bytes, one batch too many for a
// single call.
TEST_F(ViewLogic, BatchesStayBelowTheByteLimitWithTheTerminatorsCounted)
{
    const int titleOnly[4] = {0, -1, -1, -1};
    std::memcpy(tGlobalConfig.IntrayLayout, titleOnly, sizeof titleOnly);
    std::string store;
    for (int i = 0; i < 12; ++i) {
        std::string title(399, static_cast<char>('a' + i));
        store += "message\tIn Tray\t" + title + "\n";
    }
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    ASSERT_EQ(12u, fakeview::gIntray.lines.size());
    ASSERT_EQ(399u, fakeview::gIntray.lines[0].size());
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    expectBatchLimits(lastRefillBatches());
}

TEST_F(ViewLogic, NewMessagesAppearInTheirSortedPlace)
{
    Mailbox box(kThree);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    Sin_UserCommand(SIN_CMD_SORTTITLE, nullptr, 0);
    ASSERT_EQ((std::vector<std::string>{"Alpha", "Bravo", "Charlie"}), titles());

    // No new messages counted: nothing is listed.
    const auto listings = commands(sim, "121").size();
    EXPECT_EQ(0, Sin_ShowNewMessages(0));
    EXPECT_EQ(listings, commands(sim, "121").size());

    ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tBz\nmessage\tIn Tray\tApple\n"));
    fakeview::gIntray.calls.clear();
    EXPECT_EQ(0, Sin_ShowNewMessages(2));
    ASSERT_EQ(2u, sim.events("deliver").size());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Apple", "Bravo", "Bz", "Charlie"}), titles());
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    // Added one by one at their places, without a refill.
    EXPECT_EQ((std::vector<std::string>{"add 3 1", "add 2 1"}), fakeview::gIntray.calls);
    EXPECT_TRUE(boxes().empty());
}

// A poll whose listing of the new mail (121) the server refuses: the
// messages listed before stay listed, line k entry k. The new ones are
// listed at once with the whole In Tray in a new list; when that is refused
// too, the user is told once and the next poll lists them, although the
// server counts them no more.
struct NewMailFault {
    const char* name;
    bool relistRefused;  // the new list (120) of the In Tray is refused too
};

class NewMailListingFails : public ViewLogic, public ::testing::WithParamInterface<NewMailFault> {
protected:
    // Logs on, opens the In Tray sorted by title and delivers one message.
    void openAndDeliver(Emulator& sim)
    {
        openIntray();
        const int none = 0;
        Sin_UserCommand(SIN_CMD_SORTTITLE, &none, 0);
        ASSERT_EQ(kTitles, titles());
        ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tBz\n"));
        boxes().clear();
    }
    const std::vector<std::string> kTitles = {"Alpha", "Bravo", "Charlie"};
};

TEST_P(NewMailListingFails, KeepsTheMessagesListedAndListsTheNewOnesLater)
{
    const NewMailFault& f = GetParam();
    // A first run finds the poll's listing and how many lists came before.
    std::size_t listing = 0;
    std::size_t prepares = 0;
    {
        Mailbox box(kThree);
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        ASSERT_NO_FATAL_FAILURE(openAndDeliver(sim));
        prepares = commands(sim, "120").size();
        const std::size_t before = sim.events("command").size();
        EXPECT_EQ(0, Sin_ShowNewMessages(1));
        const auto all = sim.events("command");
        for (std::size_t i = before; i < all.size() && listing == 0; ++i)
            if (all[i][1] == "121") listing = i + 1;
        ASSERT_NE(0u, listing);
    }
    TearDown();
    SetUp();

    std::vector<std::string> faults = {"server-error=" + std::to_string(listing) + ":4002"};
    if (f.relistRefused) faults.push_back("command-error=120:4002:" + std::to_string(prepares + 1));
    Mailbox box(kThree);
    Emulator sim({.faults = faults, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    ASSERT_NO_FATAL_FAILURE(openAndDeliver(sim));
    const std::string oldList = std::to_string(gptIntrayWin->ListRef);

    EXPECT_EQ(0, Sin_ShowNewMessages(1));
    ASSERT_EQ(f.relistRefused ? 2u : 1u, sim.events("fault").size());
    EXPECT_EQ(0, tGlobalError.lowNumber);
    ASSERT_NE(nullptr, gptIntrayWin);
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    if (!f.relistRefused) {
        // Mended at once: the In Tray in a new list, the old one released.
        EXPECT_EQ((std::vector<std::string>{"Alpha", "Bravo", "Bz", "Charlie"}), titles());
        EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
        EXPECT_NE(oldList, std::to_string(gptIntrayWin->ListRef));
        bool released = false;
        for (const auto& c : commands(sim, "125")) released = released || c[4] == oldList;
        EXPECT_TRUE(released);
        return;
    }
    EXPECT_EQ(kTitles, titles());
    EXPECT_EQ(oldList, std::to_string(gptIntrayWin->ListRef));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(1758, boxes()[0].user);
    EXPECT_NE(0, boxes()[0].low) << "the server's reason";

    // The next poll counts nothing new, and lists the message all the same.
    boxes().clear();
    EXPECT_EQ(0, Sin_ShowNewMessages(0));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Bravo", "Bz", "Charlie"}), titles());
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    // Once listed, a poll without new mail asks nothing.
    const auto listings = commands(sim, "121").size();
    EXPECT_EQ(0, Sin_ShowNewMessages(0));
    EXPECT_EQ(listings, commands(sim, "121").size());
}

INSTANTIATE_TEST_SUITE_P(Faults, NewMailListingFails,
                         ::testing::Values(NewMailFault{"ListingRefused", false},
                                           NewMailFault{"ListingAndNewListRefused", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The box that a poll shows while it adds new mail (here the object layer's
// warning that the In Tray holds more than it can show) must not let a
// command close the In Tray under the poll: the user's Close is dropped.
int gClosesTried = 0;
void closingWarningBox(const char* message, const char* title, int modal)
{
    recordBox(message, title, modal);
    ++gClosesTried;
    Sin_UserCommand(SIN_CMD_CLOSE, nullptr, 0);
}

TEST_F(ViewLogic, APollThatShowsABoxKeepsCommandsOffTheInTray)
{
    Mailbox box(manyMessages(1000));
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    ASSERT_EQ(1000u, fakeview::gIntray.lines.size());
    ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tMsg 1001\n"));

    gClosesTried = 0;
    Ser_SetErrorBoxHook(closingWarningBox);
    EXPECT_EQ(1, Scw_PollIntray());
    Ser_SetErrorBoxHook(recordBox);

    ASSERT_EQ(1, gClosesTried);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(2250, boxes()[0].user);
    // The In Tray stayed open and shown, with the newest entry listed but
    // beyond the last line shown.
    ASSERT_NE(nullptr, gptIntrayWin);
    EXPECT_EQ(UWL_STATE_SHOWN, gptIntrayWin->State);
    EXPECT_EQ(1001, Uwl_CountChildren(gptIntrayWin));
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    // Once the poll is over the same command closes it.
    Sin_UserCommand(SIN_CMD_CLOSE, nullptr, 0);
    EXPECT_EQ(nullptr, gptIntrayWin);
}

// A view that fails while the In Tray is shown: the open fails with the
// view's reason and leaves neither a window nor a record behind.
struct ShowFailure {
    const char* call;
    int viewResult;
    int lowNumber;
};

class IntrayShowFails : public ViewLogic, public ::testing::WithParamInterface<ShowFailure> {};

TEST_P(IntrayShowFails, LeavesNoWindowBehind)
{
    Mailbox box(kThree);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    int stamp = 0;
    ASSERT_GT(Imi_Login("amberlin", &stamp), 0);
    ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef));
    fakeview::gIntray.fail[GetParam().call] = GetParam().viewResult;
    EXPECT_EQ(1, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY));
    EXPECT_EQ(GetParam().lowNumber, tGlobalError.lowNumber);
    EXPECT_EQ(nullptr, gptIntrayWin);
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(gptFolderWin, 1));
    EXPECT_EQ("show", fakeview::gIntray.calls.at(0));
    EXPECT_FALSE(fakeview::gIntray.shown);  // never shown, or closed again
    EXPECT_TRUE(boxes().empty());
    Err_Clear();
    // Nothing is left that a command could reach.
    const int one = 1;
    fakeview::gIntray.calls.clear();
    Sin_UserCommand(SIN_CMD_OPEN, &one, 1);
    EXPECT_TRUE(fakeview::gIntray.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(ViewResults, IntrayShowFails,
                         ::testing::Values(ShowFailure{"show", 0, 1702}, ShowFailure{"clear", -1, 1702},
                                           ShowFailure{"clear", -2, 1703}, ShowFailure{"add", -2, 1703},
                                           ShowFailure{"showchildren", -1, 1702}));

// ---------------------------------------------------------------------------
// Sorting.


struct SortStep {
    int command;
    SortKey key;
    const char* menu;                // the sort menu call
    std::vector<std::string> order;  // titles after it (empty: not checked)
};

TEST_F(ViewLogic, SortCommandsSetTheKeyTheMenuAndTheOrder)
{
    Mailbox box(kThree);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    ASSERT_EQ((std::vector<std::string>{"Bravo", "Alpha", "Charlie"}), titles());

    // Each step starts from the key the one before left.
    const SortStep steps[] = {
        {SIN_CMD_SORTTITLE, SORT_TITLE, "sortmenu 3 0", {"Alpha", "Bravo", "Charlie"}},
        {SIN_CMD_SORTSENDER, SORT_CREATOR, "sortmenu 2 0", {"Charlie", "Alpha", "Bravo"}},
        {SIN_CMD_SORTREVERSE, -SORT_CREATOR, "sortmenu 2 1", {"Bravo", "Alpha", "Charlie"}},
        {SIN_CMD_SORTDATE, -SORT_ITEMREF, "sortmenu 1 1", {"Charlie", "Alpha", "Bravo"}},
        {SIN_CMD_SORTTITLE, -SORT_TITLE, "sortmenu 3 1", {"Charlie", "Bravo", "Alpha"}},
        {SIN_CMD_SORTREVERSE, SORT_TITLE, "sortmenu 3 0", {"Alpha", "Bravo", "Charlie"}},
        {SIN_CMD_SORTREVERSE, -SORT_TITLE, "sortmenu 3 1", {"Charlie", "Bravo", "Alpha"}},
        {SIN_CMD_SORTSENDER, -SORT_CREATOR, "sortmenu 2 1", {"Bravo", "Alpha", "Charlie"}},
        {SIN_CMD_SORTTYPE, -SORT_FLAGS, "sortmenu 4 1", {}},
        {SIN_CMD_SORTREVERSE, SORT_FLAGS, "sortmenu 4 0", {}},
        {SIN_CMD_SORTREVERSE, -SORT_FLAGS, "sortmenu 4 1", {}},
        {SIN_CMD_SORTTYPE, -SORT_FLAGS, "sortmenu 4 1", {}},
        {SIN_CMD_SORTREVERSE, SORT_FLAGS, "sortmenu 4 0", {}},
        {SIN_CMD_SORTDATE, SORT_ITEMREF, "sortmenu 1 0", {"Bravo", "Alpha", "Charlie"}},
    };
    const int none = 0;
    for (const SortStep& s : steps) {
        SCOPED_TRACE(s.menu);
        fakeview::gIntray.calls.clear();
        Sin_UserCommand(s.command, &none, 0);
        EXPECT_EQ(s.key, gptIntrayWin->SortOrder);
        EXPECT_EQ(s.key, tGlobalConfig.IntraySort);
        ASSERT_FALSE(fakeview::gIntray.calls.empty());
        EXPECT_EQ(s.menu, fakeview::gIntray.calls[0]);
        EXPECT_EQ("clear", fakeview::gIntray.calls[1]);
        if (!s.order.empty()) {
            EXPECT_EQ(s.order, titles());
        }
        EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    }
    EXPECT_TRUE(boxes().empty());
}

void* noMemory(std::size_t) { return nullptr; }
void* noMoreMemory(void*, std::size_t) { return nullptr; }

// A sort that has no memory leaves the list in its order: the key, the saved
// setting and the View menu keep naming that order, whichever sort was asked
// for.
TEST_F(ViewLogic, ASortWithoutMemoryKeepsTheOrderTheKeyTheSettingAndTheMenu)
{
    Mailbox box(kThree);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int none = 0;
    Sin_UserCommand(SIN_CMD_SORTTITLE, &none, 0);
    ASSERT_EQ(SORT_TITLE, gptIntrayWin->SortOrder);
    const std::vector<std::string> order = {"Alpha", "Bravo", "Charlie"};
    ASSERT_EQ(order, titles());
    const auto lines = fakeview::gIntray.lines;

    for (const int command :
         {SIN_CMD_SORTDATE, SIN_CMD_SORTSENDER, SIN_CMD_SORTTYPE, SIN_CMD_SORTREVERSE, SIN_CMD_SORTTITLE}) {
        SCOPED_TRACE(command);
        boxes().clear();
        fakeview::gIntray.calls.clear();
        Uwl_SetAllocator(noMemory, noMoreMemory);
        Sin_UserCommand(command, &none, 0);
        Uwl_SetAllocator(nullptr, nullptr);
        ASSERT_EQ(1u, boxes().size());
        EXPECT_FALSE(boxes()[0].warning);
        EXPECT_NE(0, boxes()[0].low) << "the reason: no memory";
        EXPECT_EQ(SORT_TITLE, gptIntrayWin->SortOrder);
        EXPECT_EQ(SORT_TITLE, tGlobalConfig.IntraySort);
        EXPECT_EQ(order, titles());
        EXPECT_EQ(lines, fakeview::gIntray.lines);
        // The View menu shows the order kept, not the one asked for.
        std::string menu;
        for (const auto& c : fakeview::gIntray.calls)
            if (c.rfind("sortmenu", 0) == 0) menu = c;
        EXPECT_EQ("sortmenu 3 0", menu);
        EXPECT_EQ(0, GlobalInCallbackLoop);
    }
}

struct RefillFailure {
    int viewResult;
    int lowNumber;
};

class SortRefillFails : public ViewLogic, public ::testing::WithParamInterface<RefillFailure> {};

TEST_P(SortRefillFails, ShowsTheLowLevelReasonAlone)
{
    Mailbox box(kThree);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    fakeview::gIntray.fail["add"] = GetParam().viewResult;
    fakeview::gIntray.calls.clear();
    const int none = 0;
    Sin_UserCommand(SIN_CMD_SORTTITLE, &none, 0);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_FALSE(boxes()[0].warning);
    EXPECT_EQ(0, boxes()[0].user);
    EXPECT_EQ(GetParam().lowNumber, boxes()[0].low);
    // The list is shown again with what it holds.
    EXPECT_EQ("showchildren", fakeview::gIntray.calls.back());
    EXPECT_EQ(SORT_TITLE, tGlobalConfig.IntraySort);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(0, tGlobalError.lowNumber);
}

INSTANTIATE_TEST_SUITE_P(ViewResults, SortRefillFails,
                         ::testing::Values(RefillFailure{-1, 1702}, RefillFailure{-2, 1703}));

// ---------------------------------------------------------------------------
// Selection rules.

struct SelectionCase {
    int command;
    std::vector<int> positions;
    int expectUser;  // the box's user-level number
};

TEST_F(ViewLogic, CommandsCheckTheSelection)
{
    Mailbox box(kThree);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const SelectionCase cases[] = {
        {SIN_CMD_OPEN, {}, 1759},       {SIN_CMD_OPEN, {1, 2}, 1751},       {SIN_CMD_ATTRIBUTES, {}, 1759},
        {SIN_CMD_ATTRIBUTES, {1, 3}, 1751}, {SIN_CMD_FORWARD, {}, 1759},    {SIN_CMD_FORWARD, {2, 3}, 1751},
        {SIN_CMD_REPLY, {}, 1759},      {SIN_CMD_REPLY, {1, 2}, 1751},      {SIN_CMD_PRINT, {}, 1759},
        {SIN_CMD_DELETE, {}, 1759},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << " with " << c.positions.size());
        boxes().clear();
        const auto before = sim.events("command").size();
        Sin_UserCommand(c.command, c.positions.data(), static_cast<int>(c.positions.size()));
        ASSERT_EQ(1u, boxes().size());
        EXPECT_EQ(c.expectUser, boxes()[0].user);
        EXPECT_EQ(0, boxes()[0].low);
        EXPECT_EQ(before, sim.events("command").size());  // nothing reached the server
        EXPECT_EQ(0, GlobalInCallbackLoop);
    }
    // Print takes several entries: printed in the order given.
    boxes().clear();
    const int both[] = {1, 3};
    Sin_UserCommand(SIN_CMD_PRINT, both, 2);
    EXPECT_TRUE(boxes().empty());
    const auto prints = sim.events("print");
    ASSERT_EQ(2u, prints.size());
    EXPECT_EQ("Bravo", prints[0][2]);
    EXPECT_EQ("Charlie", prints[1][2]);
}

const char* const kSeven =
    "message\tIn Tray\tM1\nmessage\tIn Tray\tM2\nmessage\tIn Tray\tM3\nmessage\tIn Tray\tM4\n"
    "message\tIn Tray\tM5\nmessage\tIn Tray\tM6\nmessage\tIn Tray\tM7\n";

TEST_F(ViewLogic, DeleteRemovesTheSelectedEntriesFromTheLastOne)
{
    Mailbox box(kSeven);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int positions[] = {2, 5, 7};
    std::vector<std::string> refs;
    for (int p : {7, 5, 2}) refs.push_back(std::to_string(Uwl_FindChildByNo(gptIntrayWin, p)->Attr.ItemRef));
    Sin_UserCommand(SIN_CMD_DELETE, positions, 3);
    EXPECT_TRUE(boxes().empty());
    const auto deletes = commands(sim, "165");
    ASSERT_EQ(3u, deletes.size());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(refs[i], deletes[i][5]) << i;
    EXPECT_EQ((std::vector<std::string>{"M1", "M3", "M4", "M6"}), titles());
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

TEST_F(ViewLogic, OneFailedDeletionLeavesTheOthersAndShowsOneBox)
{
    // A first run counts the commands before the deletions, so that the
    // second run can refuse exactly the middle one (position 5).
    std::size_t before = 0;
    {
        Mailbox box(kSeven);
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        openIntray();
        before = sim.events("command").size();
        TearDown();
        SetUp();
    }
    Mailbox box(kSeven);
    Emulator sim({.faults = {"server-error=" + std::to_string(before + 2) + ":4002"}, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    ASSERT_EQ(before, sim.events("command").size());
    const int positions[] = {2, 5, 7};
    Sin_UserCommand(SIN_CMD_DELETE, positions, 3);
    ASSERT_EQ(3u, commands(sim, "165").size());
    EXPECT_EQ((std::vector<std::string>{"M1", "M3", "M4", "M5", "M6"}), titles());
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1753, boxes()[0].user);
    EXPECT_NE(0, boxes()[0].low);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// A delete whose reply is lost, whatever the reason (cut off, malformed, a
// bad or huge block, a NUL in it, no reply at all), may have been carried
// out: the box says so, and the window keeps the entry it knew, as the
// client cannot know whether it is gone.
TEST_F(ViewLogic, ADeleteWhoseReplyIsLostMayHaveBeenCarriedOutAndTheEntryStays)
{
    // A first run counts the commands and replies before the delete.
    std::size_t commandsBefore = 0, repliesBefore = 0;
    {
        Mailbox box(kSeven);
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        openIntray();
        commandsBefore = sim.events("command").size();
        repliesBefore = sim.events("reply").size();
        TearDown();
        SetUp();
    }
    const std::string reply = std::to_string(repliesBefore + 1);
    const std::string command = std::to_string(commandsBefore + 1);
    const struct {
        std::string fault;
        bool carriedOut;  // the server deleted the item
    } cases[] = {
        {"malformed-reply=" + reply, true},   {"bad-block=" + reply, true},
        {"huge-block=" + reply, true},        {"nul-in-reply=" + reply + ":4", true},
        {"close-mid-block=" + reply, true},   {"close-after-command=" + command, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        {
            Mailbox box(kSeven);
            Emulator sim({.faults = {c.fault}, .mailbox = box.dir()});
            ASSERT_TRUE(sim.ok());
            openIntray();
            ASSERT_EQ(commandsBefore, sim.events("command").size());
            const int positions[] = {5};
            Sin_UserCommand(SIN_CMD_DELETE, positions, 1);
            ASSERT_EQ(1u, commands(sim, "165").size());
            EXPECT_EQ(1u, sim.events("fault").size());
            std::size_t deleteReplies = 0;
            for (const auto& r : sim.events("reply"))
                if (r.size() > 1 && r[1] == "165") ++deleteReplies;
            EXPECT_EQ(c.carriedOut ? 1u : 0u, deleteReplies) << "the server carried the delete out";
            EXPECT_EQ((std::vector<std::string>{"M1", "M2", "M3", "M4", "M5", "M6", "M7"}), titles());
            EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
            ASSERT_EQ(1u, boxes().size());
            EXPECT_EQ(1753, boxes()[0].user);
            EXPECT_NE(std::string::npos, boxes()[0].text.find("it may have been carried out at the server"))
                << boxes()[0].text;
            EXPECT_EQ(0, GlobalInCallbackLoop);
        }
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------------------
// Dropped commands, closing and showing again.

TEST_F(ViewLogic, CommandsAreDroppedWhileBusyAndAfterClose)
{
    Mailbox box(kThree);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const int none = 0;
    for (int busy : {1, 2}) {
        GlobalInCallbackLoop = busy;
        fakeview::gIntray.calls.clear();
        Sin_UserCommand(SIN_CMD_SORTTITLE, &none, 0);
        Sin_UserCommand(SIN_CMD_OPEN, &none, 0);
        // The dropped sort only puts the View toggles back to the order kept.
        EXPECT_EQ(std::vector<std::string>{"sortmenu 1 0"}, fakeview::gIntray.calls);
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(SORT_ITEMREF, gptIntrayWin->SortOrder);
        EXPECT_EQ(busy, GlobalInCallbackLoop);
    }
    GlobalInCallbackLoop = 0;

    Sin_UserCommand(SIN_CMD_CLOSE, &none, 0);
    EXPECT_EQ(nullptr, gptIntrayWin);
    EXPECT_TRUE(boxes().empty());
    fakeview::gIntray.calls.clear();
    const auto before = sim.events("command").size();
    const int one = 1;
    Sin_UserCommand(SIN_CMD_OPEN, &one, 1);
    Sin_UserCommand(SIN_CMD_SORTTITLE, &none, 0);
    EXPECT_TRUE(fakeview::gIntray.calls.empty());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(before, sim.events("command").size());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

TEST_F(ViewLogic, CloseSavesTheGeometryAndAShowAgainUsesIt)
{
    Mailbox box(kThree);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    WindowRecord* tray = gptIntrayWin;
    const std::string listRef = std::to_string(tray->ListRef);
    const int none = 0;
    Sin_UserCommand(SIN_CMD_CLOSE, &none, 0);
    EXPECT_EQ(nullptr, gptIntrayWin);
    EXPECT_FALSE(fakeview::gIntray.shown);
    const WindowPos at = tGlobalConfig.IntrayPos;
    EXPECT_EQ(11, at.x);
    EXPECT_EQ(22, at.y);
    EXPECT_EQ(333, at.width);
    EXPECT_EQ(444, at.height);
    // Without open children the list is released at the server.
    bool released = false;
    for (const auto& c : commands(sim, "125")) released = released || c[4] == listRef;
    EXPECT_TRUE(released);
    EXPECT_EQ(1, Sin_ShowNewMessages(2));  // no window: nothing shown

    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
    ASSERT_NE(nullptr, gptIntrayWin);
    EXPECT_EQ(11, fakeview::gIntray.shownAt[0]);
    EXPECT_EQ(22, fakeview::gIntray.shownAt[1]);
    EXPECT_EQ(333, fakeview::gIntray.shownAt[2]);
    EXPECT_EQ(444, fakeview::gIntray.shownAt[3]);
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    EXPECT_EQ(3u, fakeview::gIntray.lines.size());
    EXPECT_EQ(0, Sin_ShowNewMessages(0));
}

}  // namespace

namespace {

using testsupport::Emulator;
using namespace viewstest;

// With a message open, closing the In Tray only hides it: shown again it
// lists the same entries once, and closing the message last releases it.
TEST_F(ViewLogic, AnInTrayWithAnOpenMessageIsOnlyHidden)
{
    Emulator sim;
    ASSERT_TRUE(sim.ok());
    openIntray();
    WindowRecord* tray = gptIntrayWin;
    const std::string listRef = std::to_string(tray->ListRef);
    const int one = 1;
    Sin_UserCommand(SIN_CMD_OPEN, &one, 1);
    const int handle = gptCurrentUpdateWin != nullptr ? gptCurrentUpdateWin->Handle : 0;
    ASSERT_NE(0, handle);
    while (Sms_ReadChildren(0, -1) == 0) {
    }

    auto released = [&] {
        for (const auto& c : commands(sim, "125"))
            if (c[4] == listRef) return true;
        return false;
    };
    Sin_UserCommand(SIN_CMD_CLOSE, nullptr, 0);
    EXPECT_EQ(nullptr, gptIntrayWin);
    EXPECT_FALSE(fakeview::gIntray.shown);
    EXPECT_EQ(tray, Uwl_FindOpenWindow(gptFolderWin, 1));
    EXPECT_EQ(UWL_STATE_HALFOPEN, tray->State);
    EXPECT_FALSE(released());

    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
    EXPECT_EQ(tray, gptIntrayWin);
    // The sample In Tray holds four messages.
    EXPECT_EQ(4, Uwl_CountChildren(tray));
    EXPECT_EQ(expectedLines(), fakeview::gIntray.lines);
    EXPECT_EQ(4u, fakeview::gIntray.lines.size());

    Sin_UserCommand(SIN_CMD_CLOSE, nullptr, 0);
    EXPECT_FALSE(released());
    Sms_UserCommand(handle, SMS_CMD_CLOSE, nullptr, 0);
    EXPECT_TRUE(released());
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(gptFolderWin, 1));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}


// ---------------------------------------------------------------------------
// The poll's repair of a failed listing of new mail: what it tells the user.

class PollRepair : public ViewLogic {
protected:
    // Opens the In Tray of `store` against an emulator with `faults`,
    // delivers `delivery` and runs the poll that lists it; the number of
    // commands the emulator had then, and the number of the first command of
    // that poll.
    struct Run {
        std::size_t commandsAfter = 0;
        std::size_t listing = 0;   // the number of the poll's first listing (121)
        std::size_t prepares = 0;  // lists made (120) before the poll
    };
    Run discover(const std::string& store, const std::vector<std::string>& faults, int count = 1)
    {
        Run run;
        {
            Mailbox box(store);
            Emulator sim({.faults = faults, .mailbox = box.dir()});
            EXPECT_TRUE(sim.ok());
            openIntray();
            EXPECT_TRUE(sim.deliver("demo", "message\tIn Tray\tBz\n"));
            const std::size_t before = sim.events("command").size();
            run.prepares = commands(sim, "120").size();
            Sin_ShowNewMessages(count);
            const auto all = sim.events("command");
            run.commandsAfter = all.size();
            for (std::size_t i = before; i < all.size() && run.listing == 0; ++i)
                if (all[i][1] == "121") run.listing = i + 1;
            EXPECT_NE(0u, run.listing);
        }
        TearDown();
        SetUp();
        return run;
    }
    // The number of the poll's listing of the new mail (its first 121).
    std::size_t listingOf(const std::string& store) { return discover(store, {}).listing; }
    // The poll's listing refused, and so is the new list of its repair.
    std::vector<std::string> repairRefused(const std::string& store)
    {
        const Run run = discover(store, {});
        return {"server-error=" + std::to_string(run.listing) + ":4002",
                "command-error=120:4002:" + std::to_string(run.prepares + 1)};
    }
};

// When the listing and its repair fail because the connection is gone, no
// later check can list the new mail: the warning says that the connection
// is lost and the client must be restarted; the In Tray keeps what it
// listed, and later polls say nothing more. A server that stops answering
// is the same (after the limit of inactivity): the poll returns.
TEST_F(PollRepair, AListingLostWithTheConnectionSaysRestartNotNextCheck)
{
    const std::size_t listing = listingOf(kThree);
    const int savedLimit = ual_setreplytimeout(400);
    const struct {
        const char* name;
        std::string fault;
    } cases[] = {
        {"closed after the listing", "close-after-command=" + std::to_string(listing)},
        {"no answer to the listing", "stall=" + std::to_string(listing)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mailbox box(kThree);
        Emulator sim({.faults = {c.fault}, .mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        openIntray();
        const std::vector<std::string> before = titles();
        const std::vector<std::string> lines = fakeview::gIntray.lines;
        ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tBz\n"));
        EXPECT_EQ(0, Sin_ShowNewMessages(1));
        ASSERT_EQ(1u, sim.events("fault").size());
        const auto listed = sim.events("command");
        ASSERT_EQ(listing, listed.size());
        EXPECT_EQ("121", listed.back()[1]);
        ASSERT_EQ(1u, boxes().size());
        EXPECT_TRUE(boxes()[0].warning);
        EXPECT_EQ(1760, boxes()[0].user);
        EXPECT_EQ(1043, boxes()[0].low) << "the connection is lost: restart";
        EXPECT_EQ(std::string(Cat_Text(CAT_SET_ERRORS, 1760)) + "\n" + Cat_Text(CAT_SET_ERRORS, 1043), boxes()[0].text);
        EXPECT_EQ(std::string::npos, boxes()[0].text.find("next check"));
        // The In Tray keeps what it listed, line k entry k.
        ASSERT_NE(nullptr, gptIntrayWin);
        EXPECT_EQ(before, titles());
        EXPECT_EQ(lines, fakeview::gIntray.lines);
        // Later polls fail without a word and send nothing.
        boxes().clear();
        EXPECT_EQ(0, Sin_ShowNewMessages(0));
        EXPECT_EQ(0, Sin_ShowNewMessages(2));
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(listing, sim.events("command").size());
        TearDown();
        SetUp();
    }
    ual_setreplytimeout(savedLimit);
}

// A repair that failed while the connection worked says that the next check
// lists the new mail; when the connection is lost at a later check, the user
// is told once more, now that it cannot.
TEST_F(PollRepair, TheNextCheckWordingGivesWayWhenTheConnectionIsLostLater)
{
    const std::vector<std::string> refused = repairRefused(kThree);
    const Run first = discover(kThree, refused);
    std::vector<std::string> faults = refused;
    faults.push_back("close-after-command=" + std::to_string(first.commandsAfter + 1));
    Mailbox box(kThree);
    Emulator sim({.faults = faults, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const std::vector<std::string> before = titles();
    ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tBz\n"));
    EXPECT_EQ(0, Sin_ShowNewMessages(1));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1758, boxes()[0].user);
    EXPECT_EQ(0, fatalUALerror);

    boxes().clear();
    EXPECT_EQ(0, Sin_ShowNewMessages(0));
    ASSERT_EQ(first.commandsAfter + 1, sim.events("command").size());
    EXPECT_EQ("121", sim.events("command").back()[1]);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(1760, boxes()[0].user);
    EXPECT_EQ(1043, boxes()[0].low);
    EXPECT_EQ(before, titles());
}

// The warning that the In Tray holds more than it shows belongs to the
// user's opening of the window: a repair in the background shows it only
// when the window never showed it.
TEST_F(PollRepair, TheTooManyWarningComesFromARepairOnlyWhenNeverShown)
{
    const struct {
        const char* name;
        int messages;        // in the In Tray when it is opened
        bool shownAtOpen;    // 1750 when opened
        bool shownByRepair;  // 1750 by the poll's repair
    } cases[] = {
        {"shown when opened", 1001, true, false},
        {"never shown before", 1000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string store = manyMessages(c.messages);
        const Run clean = discover(store, {});
        const std::size_t listing = clean.listing;
        Mailbox box(store);
        Emulator sim({.faults = {"server-error=" + std::to_string(listing) + ":4002"}, .mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        openIntray();
        ASSERT_EQ(c.shownAtOpen ? 1u : 0u, boxes().size());
        if (c.shownAtOpen) {
            EXPECT_EQ(1750, boxes()[0].user);
        }
        boxes().clear();
        ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tBz\n"));
        EXPECT_EQ(0, Sin_ShowNewMessages(1));
        ASSERT_EQ(1u, sim.events("fault").size());
        // Repaired: the whole In Tray in a new list, the new message in it.
        EXPECT_EQ(c.messages + 1, Uwl_CountChildren(gptIntrayWin));
        EXPECT_EQ(clean.prepares + 1, commands(sim, "120").size());
        EXPECT_EQ(expectedLines(1000), fakeview::gIntray.lines);
        ASSERT_EQ(c.shownByRepair ? 1u : 0u, boxes().size());
        if (c.shownByRepair) {
            EXPECT_EQ(1750, boxes()[0].user);
        }

        // The user's own refill (a sort) still warns.
        boxes().clear();
        const int none = 0;
        Sin_UserCommand(SIN_CMD_SORTREVERSE, &none, 0);
        ASSERT_EQ(1u, boxes().size());
        EXPECT_EQ(1750, boxes()[0].user);
        TearDown();
        SetUp();
    }
}

}  // namespace
