// The object layer against fake window modules and a scripted server: the
// root built at login with its four children and the Pending list, opening
// and listing a child, raising and re-showing open children, closing with
// open children (half-open parents and the cascade), updates past the
// display limits, a changed entry that moves beyond the last shown line, and
// the failure paths when no window module is registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "errrec.h"
#include "gconfig.h"
#include "imiscript.h"
#include "iserver.h"
#include "ucontain.h"
#include "uwinlist.h"

namespace {

using namespace imitest;
using Reply = std::map<int, std::string>;

// ---------------------------------------------------------------------------
// Fake window modules: they record every call and keep each list window's
// lines as the ItemRefs they show, applying updates as a list view would.

struct FakeWindows {
    // Each fake entry point appends one text naming the call, the window's type and ItemRef and
    // its arguments, so tests can compare the exact order of calls.
    std::vector<std::string> calls;
    // Keyed by window record; element k-1 is the ItemRef shown on line k, so lines are counted
    // from 1 as the code under test counts them.
    std::map<const WindowRecord*, std::vector<std::uint32_t>> lines;
    // A non-zero showResult makes fakeShow fail with low-level error 2601; a non-zero updateResult
    // makes fakeUpdate return 1 without touching the lines.
    int showResult = 0;
    int updateResult = 0;
};
// One shared fake for the whole file; SetUp resets it before each test so no calls or lines leak
// between tests.
FakeWindows gFake;

// Builds the prefix of a recorded call, e.g. "show -40 4" for a window of type -40 whose ItemRef
// is 4.
std::string describe(const char* what, const WindowRecord* win)
{
    return std::string(what) + " " + std::to_string(win->Attr.Type) + " " + std::to_string(win->Attr.ItemRef);
}

// Records the call, adding the pending window's ListRef when one is passed (e.g. "show -20 2 mode
// 0 pending 41"). On failure it sets low-level error 2601 and returns 1 with the record untouched.
// On success it marks the record shown and fills its lines from the first Ucc_DisplayLimit
// children, so a 1200-entry folder shows 1000 lines.
int fakeShow(WindowRecord* win, int mode, WindowRecord* pending)
{
    gFake.calls.push_back(describe("show", win) + " mode " + std::to_string(mode) +
                          (pending != nullptr ? " pending " + std::to_string(pending->ListRef) : ""));
    if (gFake.showResult != 0) {
        Err_SetLowLevel(2601);
        return 1;
    }
    win->Handle = 77;
    win->State = UWL_STATE_SHOWN;
    std::vector<std::uint32_t>& shown = gFake.lines[win];
    // Cleared first because a half-closed window shown again must not keep its earlier lines
    // twice.
    shown.clear();
    const int limit = Ucc_DisplayLimit(win->Attr.Type);
    for (ChildRecord* c = win->FirstChild; c != nullptr && static_cast<int>(shown.size()) < limit; c = c->Next)
        shown.push_back(c->Attr.ItemRef);
    return 0;
}
void fakeHide(WindowRecord* win) { gFake.calls.push_back(describe("hide", win)); }
void fakeRaise(WindowRecord* win) { gFake.calls.push_back(describe("raise", win)); }
// Position is a line number from 1; 0 means after the last line. ADDED inserts before that line
// and may append; DELETED and CHANGED need an existing line and return 1 otherwise, which the code
// under test sees as a failed update. Any other kind only records the call. Example: with 1000
// lines, DELETED at 1000 erases index 999.
int fakeUpdate(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    gFake.calls.push_back(describe("update", win) + " kind " + std::to_string(kind) + " at " +
                          std::to_string(position));
    if (gFake.updateResult != 0) return 1;
    std::vector<std::uint32_t>& shown = gFake.lines[win];
    // With position 0, at equals the line count: an append for ADDED, out of range for DELETED and
    // CHANGED.
    const size_t at = position == 0 ? shown.size() : static_cast<size_t>(position - 1);
    switch (kind) {
    case UCC_UPDATE_ADDED:
        // at == size is allowed here so an entry can become the new last line.
        if (at > shown.size()) return 1;
        shown.insert(shown.begin() + static_cast<long>(at), child->Attr.ItemRef);
        break;
    case UCC_UPDATE_DELETED:
        if (at >= shown.size()) return 1;
        shown.erase(shown.begin() + static_cast<long>(at));
        break;
    case UCC_UPDATE_CHANGED:
        if (at >= shown.size()) return 1;
        shown[at] = child->Attr.ItemRef;
        break;
    default: break;
    }
    return 0;
}

// The same table serves every registered kind: show, hide, update and raise, with the fifth entry
// left null.
const UccWindowModule kFakeModule{fakeShow, fakeHide, fakeUpdate, fakeRaise, nullptr};

// OBJ_PENDING and OBJ_HIDDENFOLDER are not in this list, and the tests below expect those kinds to
// be listed without a window being shown.
void registerAll()
{
    for (ObjectType kind : {UCC_KIND_ROOT, OBJ_INTRAY, OBJ_OUTTRAY, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_MESSAGE,
                            OBJ_REPORT, OBJ_DISTLIST, OBJ_TEXT, UCC_KIND_SENDWINDOW})
        Ucc_RegisterWindowModule(kind, kFakeModule);
}

// ---------------------------------------------------------------------------
// Scripted replies.

void series(Server& s, const std::string& code, const std::vector<Reply>& replies)
{
    // Sends the replies under one code; field 3 is "1" while more follow and "0" on the last,
    // unless the caller set it. Between replies the client must send a message whose only field is
    // "52"; e.g. three entries give 3 = "1", "1", "0" and two checked "52" messages.
    for (size_t i = 0; i < replies.size(); ++i) {
        Reply r = replies[i];
        const bool more = i + 1 < replies.size();
        // Only filled when absent, so a caller's own field 3 is sent as given.
        if (!r.count(3)) r[3] = more ? "1" : "0";
        s.reply(code, r, "0");
        if (more) {
            EXPECT_EQ(fakepeer::fieldsOf(s.c.recvMessage()), Fields{"52"});
        }
    }
}
// One listing entry: field 7 marks the last entry, 8 is the ItemRef, 10 the title, 11 the type and
// 16 the status flags; the remaining fields are the same for every entry.
Reply entry(int ref, const std::string& title, int type, bool last = false, unsigned status = 0)
{
    return {{7, last ? "1" : "0"}, {8, std::to_string(ref)}, {10, title}, {11, std::to_string(type)},
            {12, "1700000001"},    {13, "1700000002"},       {14, "10"},  {16, std::to_string(status)},
            {24, "C=xx;S=Sender;"}};
}
// Serves the opening of a container: its list reference and its entries.
void serveOpen(Server& s, int list, const std::vector<Reply>& entries)
{
    // Answers the client's opening command with the list reference in field 7 and the entry count
    // in field 8, waits for the listing command, then serves the entries as a series under code
    // 121.
    s.answer({{7, std::to_string(list)}, {8, std::to_string(entries.size())}});
    s.expect();
    series(s, "121", entries);
}

// The first field of each logged client message, or "" for an empty one, so tests compare command
// codes only.
std::vector<std::string> codes(const std::vector<Fields>& log)
{
    std::vector<std::string> out;
    for (const Fields& f : log) out.push_back(f.empty() ? "" : f[0]);
    return out;
}

// ItemRefs in registry order, stopping after most entries; the default leaves it unbounded for any
// list these tests build.
std::vector<std::uint32_t> refs(const WindowRecord* win, int most = 1 << 30)
{
    std::vector<std::uint32_t> out;
    for (ChildRecord* c = win->FirstChild; c != nullptr && static_cast<int>(out.size()) < most; c = c->Next)
        out.push_back(c->Attr.ItemRef);
    return out;
}

// Line k of the window shows the registry's entry k, for every shown line.
void expectInStep(const WindowRecord* win)
{
    // Only the first limit registry entries are compared: a 1200-entry folder with limit 1000
    // checks 1000 entries against 1000 lines.
    const int limit = Ucc_DisplayLimit(win->Attr.Type);
    EXPECT_EQ(refs(win, limit), gFake.lines[win]);
}

class Ucc : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        // Window records are global, so anything a previous test left behind is removed before
        // this test builds its own.
        forget();
        gFake = FakeWindows{};
        // Trays sort by ItemRef and containers by title; tests rely on this, e.g. titles c, a, b
        // with ItemRefs 7, 8, 9 sort to 8, 9, 7.
        tGlobalConfig.IntraySort = SORT_ITEMREF;
        tGlobalConfig.OutraySort = SORT_ITEMREF;
        tGlobalConfig.FileCabinetSort = SORT_TITLE;
        tGlobalConfig.FolderSort = SORT_TITLE;
    }
    void TearDown() override
    {
        forget();
        // Module registrations and the Pending delete check are global too; RootFailurePaths
        // depends on starting with no module at all.
        Ucc_ClearWindowModules();
        Ucc_SetPendingDeleteCheck(nullptr);
        ScriptedTest::TearDown();
    }
    static void forget()
    {
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        // These shortcuts would otherwise point at records deleted above.
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
    }
    // A root as login builds it, without the server.
    WindowRecord* makeRoot()
    {
        // Builds what RootHasFourChildrenAndOpensPendingListWithoutWindow checks after login:
        // shown, RootMark 1, ListRef kRoot and four children.
        WindowRecord* root = Uwl_AddNewWin("", "", "", "", "");
        root->State = UWL_STATE_SHOWN;
        root->RootMark = 1;
        root->ListRef = kRoot;
        const ObjectType kinds[] = {OBJ_INTRAY, OBJ_OUTTRAY, OBJ_PENDING, OBJ_FILINGCABINET};
        for (int i = 0; i < 4; ++i) {
            ChildRecord* c = Uwl_AddChildToWin(root, "", "", "", "", "");
            // ItemRefs 1 to 4 equal the children's positions, so Ucc_OpenChild(root, 4) and
            // Uwl_FindOpenWindow(root, 4) name the same cabinet; elsewhere the first takes a
            // position and the second an ItemRef.
            c->Attr.ItemRef = static_cast<std::uint32_t>(i + 1);
            c->Attr.Type = kinds[i];
        }
        gptFolderWin = root;
        return root;
    }
    // A shown folder of count entries with ItemRefs step, 2*step, ...
    WindowRecord* makeShownFolder(int count, SortKey key, ObjectType type = OBJ_FOLDER)
    {
        // ItemRefs are 10, 20, 30 and so on; zero-padded titles make title order equal number
        // order, so sorting by title or ItemRef gives the same sequence.
        WindowRecord* win = Uwl_AddNewWin("big", "", "", "", "");
        win->Attr.Type = type;
        // A fixed list reference; tests that need another one overwrite it.
        win->ListRef = 90;
        win->SortOrder = key;
        char title[16];
        for (int i = 1; i <= count; ++i) {
            // "t" plus five digits and the terminator fits the buffer for every count used here,
            // up to 1200.
            std::snprintf(title, sizeof title, "t%05d", i);
            ChildRecord* c = Uwl_AddChildToWin(win, title, "", "", "", "");
            c->Attr.ItemRef = static_cast<std::uint32_t>(10 * i);
            c->Attr.Type = OBJ_MESSAGE;
        }
        EXPECT_EQ(0, Uwl_SortList(win));
        // Shown directly through the fake so the lines start in step with the registry before any
        // update.
        EXPECT_EQ(0, fakeShow(win, UCC_MODE_EDIT, nullptr));
        // Dropped so each test sees only the calls its own steps cause.
        gFake.calls.clear();
        return win;
    }
    std::vector<int> shownNumbers() const
    {
        std::vector<int> out;
        // gShown collects the messages put before the user; tests compare their user numbers.
        for (const Shown& s : gShown) out.push_back(s.userNumber);
        return out;
    }
};

// ---------------------------------------------------------------------------
// The root.

TEST_F(Ucc, RootHasFourChildrenAndOpensPendingListWithoutWindow)
{
    registerAll();
    int result = -1;
    // The server serves only the Pending list: list 40 with entries 5 and 6.
    session([](Server& s) { serveOpen(s, 40, {entry(5, "p1", -100), entry(6, "p2", -100, true)}); },
            [&] { result = Ucc_OpenFirstObject(kRoot); });
    ASSERT_EQ(0, result) << tGlobalError.lowText;
    ASSERT_NE(nullptr, gptFolderWin);
    EXPECT_EQ(1, gptFolderWin->RootMark);
    EXPECT_EQ(UWL_STATE_SHOWN, gptFolderWin->State);
    EXPECT_EQ(kRoot, gptFolderWin->ListRef);
    EXPECT_EQ(nullptr, gptFolderWin->Parent);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3, 4}), refs(gptFolderWin));
    std::vector<int> types;
    for (ChildRecord* c = gptFolderWin->FirstChild; c != nullptr; c = c->Next) types.push_back(c->Attr.Type);
    // The four children's types, in order, as the root gives them.
    EXPECT_EQ((std::vector<int>{-10, -20, -30, -40}), types);

    ASSERT_NE(nullptr, gptPendingWin);
    EXPECT_EQ(gptFolderWin, gptPendingWin->Parent);
    EXPECT_EQ(40, gptPendingWin->ListRef);
    EXPECT_EQ(OBJ_PENDING, gptPendingWin->Attr.Type);
    // Half open: the Pending list is listed and kept, but no window is shown for it.
    EXPECT_EQ(UWL_STATE_HALFOPEN, gptPendingWin->State);
    EXPECT_EQ((std::vector<std::uint32_t>{5, 6}), refs(gptPendingWin));
    // Only the control panel was shown; the Pending list was asked for at
    // the root's list as item 3.
    EXPECT_EQ((std::vector<std::string>{"show 0 0 mode 0"}), gFake.calls);
    // The opening command is followed by one listing command for the Pending list.
    ASSERT_EQ((std::vector<std::string>{"120", "121"}), codes(log));
    EXPECT_EQ(std::to_string(kRoot), log[0][3]);
    EXPECT_EQ("3", log[0][4]);
    // The root and the Pending list are the only records.
    EXPECT_EQ(2, gWindowCount);
}

TEST_F(Ucc, RootFailurePaths)
{
    // No control panel registered: 1299, no server command, nothing undone.
    int result = -1;
    // An empty script: the client must send nothing.
    session([](Server&) {}, [&] { result = Ucc_OpenFirstObject(kRoot); });
    EXPECT_EQ(1, result);
    EXPECT_EQ(1299, tGlobalError.lowNumber);
    EXPECT_TRUE(log.empty());
    // The root record is still there after the failure, which the next attempt has to deal with.
    EXPECT_EQ(1, gWindowCount);
    EXPECT_NE(nullptr, gptFolderWin);

    // A control panel that fails to show: its reason stays.
    Err_Clear();
    registerAll();
    // The next show fails with low-level error 2601.
    gFake.showResult = 1;
    session([](Server&) {}, [&] { result = Ucc_OpenFirstObject(kRoot); });
    EXPECT_EQ(1, result);
    EXPECT_EQ(2601, tGlobalError.lowNumber);
    EXPECT_EQ(1, gWindowCount) << "the earlier attempt's root is removed first";

    // A Pending list the server refuses: the login goes on without it.
    Err_Clear();
    gFake.showResult = 0;
    // The server refuses the Pending list's opening.
    session([](Server& s) { s.refuse(5); }, [&] { result = Ucc_OpenFirstObject(kRoot); });
    EXPECT_EQ(0, result);
    EXPECT_EQ(nullptr, gptPendingWin);
    // The refusal leaves no error behind, so the login reports success.
    EXPECT_EQ(0, tGlobalError.lowNumber);
    EXPECT_EQ(1, gWindowCount);
    EXPECT_EQ(4, Uwl_CountChildren(gptFolderWin));
}

// ---------------------------------------------------------------------------
// Opening.

TEST_F(Ucc, OpeningAChildListsSortsAndShowsIt)
{
    registerAll();
    WindowRecord* root = makeRoot();
    int first = -1, again = -1;
    // Titles c, a, b with ItemRefs 7, 8, 9; the cabinet sorts by title.
    session([](Server& s) { serveOpen(s, 50, {entry(7, "c", -101), entry(8, "a", -101), entry(9, "b", -101, true)}); },
            [&] {
                first = Ucc_OpenChild(root, 4, UCC_MODE_EDIT);
                // The same child opened while its window is already shown.
                again = Ucc_OpenChild(root, 4, UCC_MODE_EDIT);
            });
    ASSERT_EQ(0, first) << tGlobalError.lowText;
    EXPECT_EQ(0, again);
    WindowRecord* cabinet = Uwl_FindOpenWindow(root, 4);
    ASSERT_NE(nullptr, cabinet);
    EXPECT_EQ(root, cabinet->Parent);
    EXPECT_EQ(50, cabinet->ListRef);
    // The size matches the three entries served.
    EXPECT_EQ(3, cabinet->Attr.Size);
    EXPECT_EQ(SORT_TITLE, cabinet->SortOrder);
    EXPECT_EQ((std::vector<std::uint32_t>{8, 9, 7}), refs(cabinet));
    EXPECT_EQ(UWL_STATE_SHOWN, cabinet->State);
    expectInStep(cabinet);
    // The second open only raised the window: no second listing.
    EXPECT_EQ((std::vector<std::string>{"show -40 4 mode 0", "update -40 4 kind 3 at 0"}), gFake.calls);
    EXPECT_EQ((std::vector<std::string>{"120", "121"}), codes(log));
    // The opening command names the parent's list and the child's position.
    EXPECT_EQ(std::to_string(kRoot), log[0][3]);
    EXPECT_EQ("4", log[0][4]);
}

TEST_F(Ucc, OpeningByKindOutTrayInTrayAndRefusedTypes)
{
    registerAll();
    WindowRecord* root = makeRoot();
    // A Pending list record made by hand so the Out Tray's show can be passed it.
    WindowRecord* pending = Uwl_AddNewWin("", "", "", "", "");
    pending->Attr.Type = OBJ_PENDING;
    pending->Parent = root;
    pending->ListRef = 41;
    gptPendingWin = pending;
    WindowRecord* intray = nullptr;
    int outResult = -1, inResult = -1, msgResult = -1, refused = -1, missing = -1;
    int refusedNumber = 0, missingNumber = 0;
    session(
        [](Server& s) {
            serveOpen(s, 60, {entry(1, "held", -100, true)});  // Out Tray
            // Entry 21 is unread; entry 22 has a type that cannot be opened.
            serveOpen(s, 61, {entry(21, "new", -100, false, ITEM_STATUS_UNREAD), entry(22, "x", -102, true)});
            serveOpen(s, 62, {entry(1, "part", 1167, true)});  // the message
            // After the message opens, the client relists its In Tray entry, now served without
            // the unread flag.
            s.expect();                                         // its In Tray entry again
            series(s, "121", {entry(21, "new", -100, true, 0)});
        },
        [&] {
            outResult = Ucc_OpenChild(root, 2, UCC_MODE_EDIT);
            inResult = Ucc_OpenChild(root, 1, UCC_MODE_EDIT);
            intray = Uwl_FindOpenWindow(root, 1);
            // Position 1 is entry 21, opened read-only.
            msgResult = Ucc_OpenChild(intray, 1, UCC_MODE_READONLY);
            // Position 2 is entry 22, refused with 2203.
            refused = Ucc_OpenChild(intray, 2, UCC_MODE_EDIT);
            refusedNumber = tGlobalError.lowNumber;
            Err_Clear();
            // Position 3 does not exist in a two-entry In Tray: 2212.
            missing = Ucc_OpenChild(intray, 3, UCC_MODE_EDIT);
            missingNumber = tGlobalError.lowNumber;
        });
    EXPECT_EQ(0, outResult);
    EXPECT_EQ(0, inResult);
    EXPECT_EQ(0, msgResult);
    ASSERT_NE(nullptr, gptOutTrayWin);
    // The Out Tray's show is given the Pending list, identified by its ListRef 41.
    EXPECT_EQ("show -20 2 mode 0 pending 41", gFake.calls.at(0));
    ASSERT_NE(nullptr, intray);
    // The message's In Tray line was redrawn without its unread mark.
    ASSERT_NE(nullptr, intray->FirstChild);
    EXPECT_EQ(0u, intray->FirstChild->Attr.StatusFlags);
    EXPECT_NE(gFake.calls.end(), std::find(gFake.calls.begin(), gFake.calls.end(), "update -10 1 kind 2 at 1"));
    EXPECT_NE(gFake.calls.end(), std::find(gFake.calls.begin(), gFake.calls.end(), "show -100 21 mode 1"));
    expectInStep(intray);
    EXPECT_EQ(1, refused);
    EXPECT_EQ(2203, refusedNumber);
    EXPECT_EQ(1, missing);
    EXPECT_EQ(2212, missingNumber);
    // Hiding the Out Tray leaves the Pending list half open.
    pending->State = UWL_STATE_SHOWN;
    // Closing without delete through the internal call, with the Pending list marked shown just
    // before.
    lUcc_CloseWindow(gptOutTrayWin);
    EXPECT_EQ(UWL_STATE_HALFOPEN, pending->State);
}

TEST_F(Ucc, OpeningAsFolderHiddenFolderAndWasteBasket)
{
    registerAll();
    WindowRecord* root = makeRoot();
    // An empty cabinet shown with no lines; its entries are added afterwards only to be opened.
    WindowRecord* cabinet = makeShownFolder(0, SORT_TITLE, OBJ_FILINGCABINET);
    cabinet->Parent = root;
    cabinet->ListRef = 50;
    const struct {
        std::uint32_t ref;
        ObjectType type;
        unsigned status;
    } entries[] = {{1, OBJ_DISTLIST, ITEM_STATUS_OPENASFOLDER}, {2, OBJ_HIDDENFOLDER, 0},
                   {3, OBJ_FOLDER, ITEM_STATUS_WASTEBASKET}};
    for (const auto& e : entries) {
        ChildRecord* c = Uwl_AddChildToWin(cabinet, "e", "", "", "", "");
        c->Attr.ItemRef = e.ref;
        c->Attr.Type = e.type;
        c->Attr.StatusFlags = e.status;
    }
    int asFolder = -1, hidden = -1, waste = -1;
    session(
        [](Server& s) {
            // Entries 9 and 4, which the read-only folder sorts by ItemRef to 4, 9.
            serveOpen(s, 70, {entry(9, "b", 1167), entry(4, "a", 1167, true)});
            serveOpen(s, 71, {entry(1, "x", -100, true)});
            serveOpen(s, 72, {entry(1, "y", -100, true)});
        },
        [&] {
            asFolder = Ucc_OpenChild(cabinet, 1, UCC_MODE_EDIT);
            hidden = Ucc_OpenChild(cabinet, 2, UCC_MODE_EDIT);
            waste = Ucc_OpenChild(cabinet, 3, UCC_MODE_EDIT);
        });
    EXPECT_EQ(0, asFolder);
    EXPECT_EQ(0, hidden);
    EXPECT_EQ(0, waste);
    // The distribution list opened as a read-only folder sorted by ItemRef.
    WindowRecord* dl = Uwl_FindOpenWindow(cabinet, 1);
    ASSERT_NE(nullptr, dl);
    EXPECT_EQ(OBJ_FOLDER, dl->Attr.Type);
    EXPECT_EQ(SORT_ITEMREF, dl->SortOrder);
    EXPECT_EQ((std::vector<std::uint32_t>{4, 9}), refs(dl));
    // The folder-like container is listed but shown in no window.
    WindowRecord* h = Uwl_FindOpenWindow(cabinet, 2);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(UWL_STATE_HALFOPEN, h->State);
    EXPECT_EQ(1, Uwl_CountChildren(h));
    WindowRecord* w = Uwl_FindOpenWindow(cabinet, 3);
    EXPECT_EQ(w, gptWasteBasketWin);
    // Only two windows were shown: the distribution list read-only (mode 1) and the Waste Basket
    // (mode 0); the hidden folder got none.
    EXPECT_EQ((std::vector<std::string>{"show -101 1 mode 1", "show -101 3 mode 0"}), gFake.calls);
    // Closing the Waste Basket forgets it.
    session([](Server&) {}, [&] { EXPECT_EQ(0, Ucc_CloseObject(w, 0)); });
    EXPECT_EQ(nullptr, gptWasteBasketWin);
    EXPECT_EQ((std::vector<std::string>{"125"}), codes(log));
}

TEST_F(Ucc, NewEntriesAreListedSortedAndShown)
{
    registerAll();
    WindowRecord* win = makeShownFolder(3, -SORT_ITEMREF);  // 30, 20, 10
    win->ListRef = 12;
    // This folder stands in the Pending list's place, so Ucc_UpdatePending lists into it.
    gptPendingWin = win;
    int result = -1;
    session([](Server& s) {
        s.expect();
        // Entries 35 and 40 arrive; sorted descending they go in front of 30.
        series(s, "121", {entry(35, "n", -100), entry(40, "m", -100, true)});
    },
            [&] { result = Ucc_UpdatePending(); });
    EXPECT_EQ(0, result);
    ASSERT_EQ((std::vector<std::string>{"121"}), codes(log));
    EXPECT_EQ("31", log[0][5]) << "listed after the highest ItemRef";
    EXPECT_EQ((std::vector<std::uint32_t>{40, 35, 30, 20, 10}), refs(win));
    expectInStep(win);
    gptPendingWin = nullptr;
    // With no Pending list the call returns 0, and it runs outside any session.
    EXPECT_EQ(0, Ucc_UpdatePending());
}

TEST_F(Ucc, PendingDeleteCheckDecides)
{
    registerAll();
    WindowRecord* root = makeRoot();
    WindowRecord* pending = makeShownFolder(2, SORT_ITEMREF, OBJ_PENDING);
    pending->Parent = root;
    pending->ListRef = 41;
    pending->State = UWL_STATE_HALFOPEN;
    gptPendingWin = pending;
    // Static so the capture-free lambda below can be passed as a plain function.
    static int asked = 0;
    // The check records the position it is asked about and returns 0, which the asserts below read
    // as declined.
    Ucc_SetPendingDeleteCheck([](int position) { asked = position; return 0; });
    // Entry 2 of the Pending list opened as a basic item.
    WindowRecord* message = lUcc_OpenBasicItem(pending, Uwl_FindChildByNo(pending, 2));
    int result = -1;
    // Close with delete: the check is asked first.
    session([](Server&) {}, [&] { result = Ucc_CloseObject(message, 1); });
    EXPECT_EQ(0, result);
    EXPECT_EQ(2, asked);
    EXPECT_TRUE(log.empty()) << "declined: nothing deleted";
    EXPECT_EQ(2, Uwl_CountChildren(pending));
    EXPECT_EQ(pending, gptPendingWin) << "the Pending list stays open";
    // The root and the Pending list remain; the message's record is gone.
    EXPECT_EQ(2, gWindowCount);
}

TEST_F(Ucc, OpeningWithoutWindowModuleFailsAndReleasesTheList)
{
    // Only the control panel exists: a folder cannot be shown.
    Ucc_RegisterWindowModule(UCC_KIND_ROOT, kFakeModule);
    WindowRecord* root = makeRoot();
    int result = -1;
    // The listing succeeds; only the show then fails.
    session([](Server& s) { serveOpen(s, 50, {entry(7, "c", -101, true)}); },
            [&] { result = Ucc_OpenChild(root, 4, UCC_MODE_EDIT); });
    EXPECT_EQ(1, result);
    EXPECT_EQ(1298, tGlobalError.lowNumber);
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(root, 4));
    EXPECT_EQ(1, gWindowCount);
    // The failed open releases the list it had just obtained, naming list 50.
    ASSERT_EQ((std::vector<std::string>{"120", "121", "125"}), codes(log));
    EXPECT_EQ("50", log[2][3]);
}

// ---------------------------------------------------------------------------
// Closing.

TEST_F(Ucc, ClosingWithOpenChildrenHalfClosesAndCascades)
{
    registerAll();
    WindowRecord* root = makeRoot();
    WindowRecord* cabinet = nullptr;
    WindowRecord* folder = nullptr;
    int halfClose = -1, deleteRefused = -1, reshow = -1, last = -1;
    int deleteNumber = 0;
    std::vector<std::string> afterHalfClose;
    session(
        [](Server& s) {
            // The cabinet's list 50 holds folder 7; the folder's list 51 holds message 30.
            serveOpen(s, 50, {entry(7, "f", -101, true)});
            serveOpen(s, 51, {entry(30, "m", -100, true)});
        },
        [&] {
            ASSERT_EQ(0, Ucc_OpenChild(root, 4, UCC_MODE_EDIT));
            cabinet = Uwl_FindOpenWindow(root, 4);
            // Position 1 of the cabinet is its only entry, ItemRef 7.
            ASSERT_EQ(0, Ucc_OpenChild(cabinet, 1, UCC_MODE_EDIT));
            folder = Uwl_FindOpenWindow(cabinet, 7);
            gFake.calls.clear();
            // The cabinet has an open child, so closing only hides it and keeps it half open.
            halfClose = Ucc_CloseObject(cabinet, 0);
            afterHalfClose = gFake.calls;
            EXPECT_EQ(UWL_STATE_HALFOPEN, cabinet->State);
            // Delete is refused with 2207 while a child is still open.
            deleteRefused = Ucc_CloseObject(cabinet, 1);
            deleteNumber = tGlobalError.lowNumber;
            Err_Clear();
            // Opening the half-open cabinet shows it again without listing.
            reshow = Ucc_OpenChild(root, 4, UCC_MODE_EDIT);
            EXPECT_EQ(UWL_STATE_SHOWN, cabinet->State);
            // Closed again without delete while the folder is still open, so it goes half open
            // again.
            EXPECT_EQ(0, Ucc_CloseObject(cabinet, 0));
            // Closing the last open child releases its list and then its half-open parent's.
            last = Ucc_CloseObject(folder, 0);
        });
    EXPECT_EQ(0, halfClose);
    EXPECT_EQ((std::vector<std::string>{"hide -40 4"}), afterHalfClose);
    EXPECT_EQ(1, deleteRefused);
    EXPECT_EQ(2207, deleteNumber);
    EXPECT_EQ(0, reshow);
    EXPECT_EQ(0, last);
    // The folder's list, then the half-open cabinet's, were released.
    const std::vector<std::string> c = codes(log);
    ASSERT_EQ((std::vector<std::string>{"120", "121", "120", "121", "125", "125"}), c);
    EXPECT_EQ("51", log[4][3]);
    EXPECT_EQ("50", log[5][3]);
    // Only the root is left and it heads the window list.
    EXPECT_EQ(1, gWindowCount);
    EXPECT_EQ(root, gptFirstWindow);
}

TEST_F(Ucc, ClosingWithDeleteRemovesTheEntryAndItsLine)
{
    registerAll();
    WindowRecord* root = makeRoot();
    WindowRecord* pending = Uwl_AddNewWin("", "", "", "", "");
    pending->Attr.Type = OBJ_PENDING;
    pending->Parent = root;
    pending->ListRef = 41;
    gptPendingWin = pending;
    int result = -1;
    WindowRecord* cabinet = nullptr;
    // Entry 7 is a folder and entry 8 a text item.
    session([](Server& s) { serveOpen(s, 50, {entry(7, "a", -101), entry(8, "b", 1167, true)}); },
            [&] {
                ASSERT_EQ(0, Ucc_OpenChild(root, 4, UCC_MODE_EDIT));
                cabinet = Uwl_FindOpenWindow(root, 4);
                // Position 2 is ItemRef 8.
                ASSERT_EQ(0, Ucc_OpenChild(cabinet, 2, UCC_MODE_EDIT));
                result = Ucc_CloseObject(Uwl_FindOpenWindow(cabinet, 8), 1);
            });
    EXPECT_EQ(0, result);
    ASSERT_NE(nullptr, cabinet);
    EXPECT_EQ((std::vector<std::uint32_t>{7}), refs(cabinet));
    expectInStep(cabinet);
    // A text item holds no list: only the deletion went to the server.
    EXPECT_EQ((std::vector<std::string>{"120", "121", "165"}), codes(log));
    // The deletion names ItemRef 8 in field 4.
    EXPECT_EQ("8", log[2][4]);
    // The root, the Pending list and the cabinet remain.
    EXPECT_EQ(3, gWindowCount);
    EXPECT_EQ(pending, gptPendingWin);
}

// ---------------------------------------------------------------------------
// Updates and the display limits.

TEST_F(Ucc, AddedAndDeletedEntriesPastTheDisplayLimit)
{
    registerAll();
    // Exactly the 1000 entries the limit lets a folder show.
    WindowRecord* win = makeShownFolder(UCC_LONGLIMIT, SORT_ITEMREF);
    // Each call adds one registry entry and then reports it as added at position 0.
    auto add = [&](std::uint32_t ref) {
        ChildRecord* c = Uwl_AddChildToWin(win, "n", "", "", "", "");
        c->Attr.ItemRef = ref;
        lUcc_UpdateAWindow(win, c, 0, UCC_UPDATE_ADDED);
    };
    add(100000);  // the 1001st, sorted last: a warning, no line
    ASSERT_EQ(1u, gShown.size());
    EXPECT_TRUE(gShown[0].warning);
    EXPECT_EQ(2250, gShown[0].userNumber);
    EXPECT_NE(std::string::npos, gShown[0].userText.find("first 1000 will"));
    EXPECT_EQ(0, gShown[0].lowNumber);
    EXPECT_TRUE(gFake.calls.empty());
    add(5);  // the 1002nd, sorted first: no warning, the last line goes
    EXPECT_EQ(1u, gShown.size());
    EXPECT_EQ((std::vector<std::string>{"update -101 0 kind 1 at 1000", "update -101 0 kind 0 at 1"}), gFake.calls);
    expectInStep(win);

    // Deleting line 3 brings entry 1000 into view as the last line.
    gFake.calls.clear();
    // Taken out of the registry before the window is told, as every update here does.
    ChildRecord* third = Uwl_FindChildByNo(win, 3);
    Uwl_DeleteAChild(win, third);
    lUcc_UpdateAWindow(win, nullptr, 3, UCC_UPDATE_DELETED);
    EXPECT_EQ((std::vector<std::string>{"update -101 0 kind 1 at 3", "update -101 0 kind 0 at 1000"}), gFake.calls);
    expectInStep(win);
    // An entry beyond the limit goes without a call.
    gFake.calls.clear();
    // After the two adds and one delete there are 1001 entries, so position 1001 is just past the
    // limit.
    Uwl_DeleteAChild(win, Uwl_FindChildByNo(win, 1001));
    lUcc_UpdateAWindow(win, nullptr, 1001, UCC_UPDATE_DELETED);
    EXPECT_TRUE(gFake.calls.empty());
    expectInStep(win);

    // Messages' parts, the Out Tray and the Pending list show 500 lines.
    EXPECT_EQ(500, Ucc_DisplayLimit(OBJ_MESSAGE));
    EXPECT_EQ(500, Ucc_DisplayLimit(OBJ_REPORT));
    EXPECT_EQ(500, Ucc_DisplayLimit(OBJ_OUTTRAY));
    EXPECT_EQ(500, Ucc_DisplayLimit(OBJ_PENDING));
    EXPECT_EQ(1000, Ucc_DisplayLimit(OBJ_INTRAY));
    EXPECT_EQ(1000, Ucc_DisplayLimit(OBJ_FILINGCABINET));
}

// A changed entry of a container with more entries than its limit: the lines
// stay in step with the registry whatever place the entry sorts to, so that a
// command by line position acts on the right entry.
TEST_F(Ucc, ChangedEntryKeepsLinesAndRegistryInStep)
{
    registerAll();
    const struct {
        const char* name;
        int count;
        int position;
        const char* newTitle;
    } cases[] = {
        {"stays in place", 1200, 5, "t00005x"},
        {"moves up within the lines", 1200, 700, "t00001x"},
        {"moves down within the lines", 1200, 3, "t00900x"},
        {"moves beyond the last line", 1200, 2, "t01100x"},
        {"moves to the end of the list", 1200, 2, "zzz"},
        {"the last shown line moves to the end", 1001, 1000, "zzz"},
        {"moves to the end of a short list", 10, 2, "zzz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRecord* win = makeShownFolder(c.count, SORT_TITLE);
        ChildRecord* child = Uwl_FindChildByNo(win, c.position);
        const std::uint32_t ref = child->Attr.ItemRef;
        // Reassigned because the changed child is used through the returned pointer.
        child = Uwl_ModifyChild(win, child, c.newTitle, "", "", "", "");
        ASSERT_NE(nullptr, child);
        // Reported at the entry's old position; the new one follows from the sort.
        lUcc_UpdateAWindow(win, child, c.position, UCC_UPDATE_CHANGED);
        expectInStep(win);
        // The line the user picks by position names the registry's entry.
        const std::vector<std::uint32_t>& shown = gFake.lines[win];
        // The entry's new position after the change.
        const int at = Uwl_FindChildChildNo(win, Uwl_FindChildByItem(win, ref));
        if (at <= Ucc_DisplayLimit(win->Attr.Type)) {
            ASSERT_GE(at, 1);
            EXPECT_EQ(ref, shown[static_cast<size_t>(at - 1)]);
        } else {
            EXPECT_EQ(shown.end(), std::find(shown.begin(), shown.end(), ref));
        }
        EXPECT_TRUE(gShown.empty());
        // Removes the lines of the record about to be deleted.
        gFake.lines.erase(win);
        Uwl_DeleteWin(win);
    }
}

TEST_F(Ucc, NotifyChildChangeRelistsAndRedrawsPastTheLimit)
{
    registerAll();
    // 1100 entries sorted by title, so 100 are past the limit.
    WindowRecord* win = makeShownFolder(1100, SORT_TITLE);
    // The server's new title for entry 2 (ItemRef 20) sorts it last.
    session([](Server& s) {
        s.expect();
        // Entry 20 is served with title zzz, sorting it to position 1100.
        series(s, "121", {entry(20, "zzz", -100, true)});
    },
            [&] { Ucc_NotifyChildChange(win, 2); });
    EXPECT_EQ((std::vector<std::string>{"121"}), codes(log));
    EXPECT_EQ(20u, Uwl_FindLastChildNo(win)->Attr.ItemRef);
    expectInStep(win);
    // The second line names the entry now second, not the moved one.
    EXPECT_EQ(30u, gFake.lines[win][1]);
}

TEST_F(Ucc, NotifyChangeAndFailedWindowUpdates)
{
    registerAll();
    WindowRecord* folder = makeShownFolder(3, SORT_ITEMREF);
    ChildRecord* second = Uwl_FindChildByNo(folder, 2);
    // Entry 2 opened as a basic item; it holds no list, so its ListRef is -1.
    WindowRecord* text = lUcc_OpenBasicItem(folder, second);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(-1, text->ListRef);
    int position = -1;
    session([](Server& s) {
        s.expect();
        series(s, "121", {entry(20, "saved", -100, true)});
    },
            [&] { position = Ucc_NotifyChange(text); });
    EXPECT_EQ(2, position);
    EXPECT_STREQ("saved", Uwl_FindChildByNo(folder, 2)->Attr.Title);
    EXPECT_EQ((std::vector<std::string>{"update -101 0 kind 2 at 2"}), gFake.calls);
    // An object without an entry in its parent.
    WindowRecord* orphan = Uwl_AddNewWin("", "", "", "", "");
    orphan->Parent = folder;
    orphan->Attr.ItemRef = 999;
    // ItemRef 999 is not among 10, 20, 30, so no position is found and 0 is returned.
    EXPECT_EQ(0, Ucc_NotifyChange(orphan));

    // A failing update function gives warning 2220 and skips the second call.
    gFake.calls.clear();
    gFake.updateResult = 1;
    Uwl_DeleteAChild(folder, Uwl_FindChildByNo(folder, 1));
    // The first update call fails here.
    lUcc_UpdateAWindow(folder, nullptr, 1, UCC_UPDATE_DELETED);
    EXPECT_EQ((std::vector<int>{2220}), shownNumbers());
    EXPECT_EQ(1u, gFake.calls.size());

    // A half-open record is not updated.
    gFake.calls.clear();
    folder->State = UWL_STATE_HALFOPEN;
    // The state alone blocks the call, whatever the kind.
    lUcc_UpdateAWindow(folder, nullptr, 1, UCC_UPDATE_RAISE);
    EXPECT_TRUE(gFake.calls.empty());
}

}  // namespace
