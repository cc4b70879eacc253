// A container's window after a failed entry update: the server refuses the
// one-entry listing (121 for a single entry) that follows an open from the
// In Tray, a print from the In Tray or a change to an entry (a rename, a
// saved text), and the client releases the container's list at the server.
// Every later command on that window must still work on a list the server
// holds: the container is listed anew at once, its lines follow its
// entries, and nothing is sent for the released list again. When the new
// listing is refused too, the user is told, the list window is closed
// rather than left up without a list, and opening it again lists it anew.
#include <gtest/gtest.h>

#include "listfixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace viewstest;
using testsupport::Emulator;

const char* const kStore =
    "message\tIn Tray\tFirst\npart\ttext\tText\n| one\n"
    "message\tIn Tray\tSecond\npart\ttext\tText\n| two\n"
    "folder\tFiling Cabinet\tProjects\n"
    "folder\tFiling Cabinet\tOther\n"
    "text\tFiling Cabinet/Projects\tAlpha\n| a\n"
    "text\tFiling Cabinet/Projects\tBravo\n| b\n"
    "message\tOut Tray\tHeld\npart\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\npart\ttext\tMessage text\n| h\n"
    "message\tOut Tray\tDraft\npart\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\npart\ttext\tMessage text\n| d\n";

class LostList : public ListWindows {
public:
    LostList() : ListWindows(SORT_TITLE) {}
    WindowRecord* cabinet() const { return cabinet_; }
    WindowRecord* projects() const { return projects_; }
    // The message window's read, step by step to its end.
    static void finishRead() { (void)driveRead(); }

    static std::vector<std::string> sortedTitles(const WindowRecord* win)
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool shown(const WindowRecord* win)
    {
        switch (win->Attr.Type) {
        case OBJ_INTRAY: return fakeview::gIntray.shown && gptIntrayWin == win;
        case OBJ_OUTTRAY: return fakeoutray::gOutray.shown && soutray::gptOutrayWin == win;
        default: return fakefolder::window(win->Handle) != nullptr;
        }
    }
protected:
    // Logs on and shows the In Tray, the Out Tray, the Filing Cabinet and
    // its folder Projects.
    void openAll()
    {
        openIntray();
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
        cabinet_ = Uwl_FindOpenWindow(gptFolderWin, 4);
        ASSERT_NE(nullptr, cabinet_);
        const int at = positionOf(cabinet_, "Projects");
        ASSERT_NE(0, at);
        ASSERT_EQ(0, Ucc_OpenChild(cabinet_, at, UCC_MODE_EDIT)) << tGlobalError.lowText;
        projects_ = Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, at)->Attr.ItemRef);
        ASSERT_NE(nullptr, projects_);
        boxes().clear();
    }

    WindowRecord* cabinet_ = nullptr;
    WindowRecord* projects_ = nullptr;
};

struct Case {
    const char* name;
    // The container whose entry is listed again.
    std::function<WindowRecord*(LostList&)> container;
    // The command that lists one of its entries again.
    std::function<void(LostList&)> act;
    // Its parent and its position there, to open it again.
    std::function<WindowRecord*(LostList&)> parent;
    // What the container holds at the server.
    std::vector<std::string> entries;
    // When its new listing fails too: the user-level number of the
    // command's own failure box after the warning (0: none).
    int ownBox = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

WindowRecord* intray(LostList&) { return gptIntrayWin; }
WindowRecord* outTray(LostList&) { return gptOutTrayWin; }
WindowRecord* root(LostList&) { return gptFolderWin; }

const std::vector<Case> kCases = {
    // Opening a message from the In Tray lists its entry again (the unread
    // mark goes).
    {"IntrayOpen", intray,
     [](LostList&) {
         const int at = LostList::positionOf(gptIntrayWin, "First");
         Sin_UserCommand(SIN_CMD_OPEN, &at, 1);
         LostList::finishRead();
     },
     // A message is read through the In Tray's list: without one it is
     // not opened.
     root, {"First", "Second"}, 1752},
    // So does a print from the In Tray.
    {"IntrayPrint", intray,
     [](LostList&) {
         const int at = LostList::positionOf(gptIntrayWin, "Second");
         Sin_UserCommand(SIN_CMD_PRINT, &at, 1);
     },
     root, {"First", "Second"}},
    // A renamed entry of a folder (what the attributes dialog does after
    // the rename).
    {"FolderRename", [](LostList& t) { return t.projects(); },
     [](LostList& t) { Ucc_NotifyChildChange(t.projects(), LostList::positionOf(t.projects(), "Bravo")); },
     [](LostList& t) { return t.cabinet(); }, {"Alpha", "Bravo"}},
    // A saved item of a folder (what a text window does after its save):
    // the folder has an open child then.
    {"FolderItemSaved", [](LostList& t) { return t.projects(); },
     [](LostList& t) {
         ChildRecord* entry = Uwl_FindChildByNo(t.projects(), LostList::positionOf(t.projects(), "Alpha"));
         WindowRecord* item = lUcc_OpenBasicItem(t.projects(), entry);
         ASSERT_NE(nullptr, item);
         EXPECT_NE(0, Ucc_NotifyChange(item));
     },
     [](LostList& t) { return t.cabinet(); }, {"Alpha", "Bravo"}},
    // An entry of the Filing Cabinet (its folder Projects is open).
    {"CabinetEntry", [](LostList& t) { return t.cabinet(); },
     [](LostList& t) { Ucc_NotifyChildChange(t.cabinet(), LostList::positionOf(t.cabinet(), "Projects")); }, root,
     {"Other", "Projects", "Waste Basket"}},
    // A held message of the Out Tray.
    {"OutTrayEntry", outTray,
     [](LostList&) { Ucc_NotifyChildChange(gptOutTrayWin, LostList::positionOf(gptOutTrayWin, "Held")); }, root,
     {"Draft", "Held"}},
};

// The 1-based number of the first command at or after `from` with that
// code (and, when given, field 6); 0 when none.
std::size_t findCommand(const std::vector<std::vector<std::string>>& all, std::size_t from, const std::string& code,
                        const char* field6 = nullptr)
{
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].size() > 1 && all[i][1] == code && (field6 == nullptr || (all[i].size() > 7 && all[i][7] == field6)))
            return i + 1;
    return 0;
}

std::size_t countCode(const std::vector<std::vector<std::string>>& all, std::size_t upTo, const std::string& code)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < upTo && i < all.size(); ++i)
        if (all[i].size() > 1 && all[i][1] == code) ++n;
    return n;
}

// Field 3 (the list) of a command line of the log.
std::string listOf(const std::vector<std::string>& command) { return command.size() > 4 ? command[4] : ""; }

class EntryUpdateFails : public LostList, public ::testing::WithParamInterface<Case> {
protected:
    // A first run without faults finds the entry listing of the command
    // (its number among all commands) and how many lists (120) were asked
    // for before it.
    void findTheListing(std::size_t& update, std::size_t& prepares)
    {
        Mailbox box(kStore);
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        openAll();
        const std::size_t before = sim.events("command").size();
        GetParam().act(*this);
        const auto all = sim.events("command");
        update = findCommand(all, before, "121", "1");
        ASSERT_NE(0u, update) << "the command lists one entry again";
        prepares = countCode(all, update, "120");
        TearDown();
        SetUp();
    }
};

TEST_P(EntryUpdateFails, TheContainerIsListedAnewAndLaterCommandsWork)
{
    const Case& c = GetParam();
    std::size_t update = 0;
    std::size_t prepares = 0;
    ASSERT_NO_FATAL_FAILURE(findTheListing(update, prepares));

    Mailbox box(kStore);
    Emulator sim({.faults = {"server-error=" + std::to_string(update) + ":4002"}, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    ASSERT_NO_FATAL_FAILURE(openAll());
    WindowRecord* win = c.container(*this);
    ASSERT_NE(nullptr, win);
    const std::string released = std::to_string(win->ListRef);
    c.act(*this);
    ASSERT_EQ(1u, sim.events("fault").size()) << "the entry listing was refused";
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // The list was released at the server, and a new one asked for.
    const auto all = sim.events("command");
    const std::size_t release = findCommand(all, update, "125");
    ASSERT_NE(0u, release);
    EXPECT_EQ(released, listOf(all[release - 1]));
    EXPECT_NE(0u, findCommand(all, release, "120")) << "the container is listed anew";
    EXPECT_NE(released, std::to_string(win->ListRef));

    // The window is up and shows every entry, each once, line k entry k.
    EXPECT_TRUE(shown(win));
    EXPECT_EQ(c.entries, sortedTitles(win));
    EXPECT_TRUE(refsUnique(win));
    EXPECT_EQ(registryLines(win), shownLines(win));

    // Later commands on the window work: a listing (the poll, a new item)
    // and a delete of an entry that is not open.
    boxes().clear();
    EXPECT_EQ(0, Ucc_UpdateWinNewItems(win)) << tGlobalError.lowText;
    EXPECT_EQ(c.entries, sortedTitles(win));
    int deletable = 0;
    for (int p = 1; p <= Uwl_CountChildren(win) && deletable == 0; ++p) {
        const ChildRecord* e = Uwl_FindChildByNo(win, p);
        if (Uwl_FindOpenWindow(win, e->Attr.ItemRef) == nullptr && std::string(e->Attr.Title) != "Waste Basket")
            deletable = p;
    }
    ASSERT_NE(0, deletable);
    EXPECT_EQ(0, Ucc_DeleteChild(win, deletable)) << tGlobalError.lowText;
    EXPECT_EQ(c.entries.size() - 1, static_cast<std::size_t>(Uwl_CountChildren(win)));
    EXPECT_EQ(registryLines(win), shownLines(win));
    // The In Tray's poll shows new mail.
    if (win->Attr.Type == OBJ_INTRAY) {
        ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tThird\n"));
        EXPECT_EQ(0, Sin_ShowNewMessages(1));
        EXPECT_NE(0, positionOf(win, "Third"));
        EXPECT_EQ(registryLines(win), shownLines(win));
    }
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;

    // Nothing after the release names the released list.
    const auto now = sim.events("command");
    for (std::size_t i = release; i < now.size(); ++i)
        EXPECT_NE(released, listOf(now[i])) << "command " << i + 1 << " (" << now[i][1] << ")";
}

TEST_P(EntryUpdateFails, WhenTheNewListingFailsTooTheWindowIsClosedAndOpensAgain)
{
    const Case& c = GetParam();
    std::size_t update = 0;
    std::size_t prepares = 0;
    ASSERT_NO_FATAL_FAILURE(findTheListing(update, prepares));

    Mailbox box(kStore);
    Emulator sim({.faults = {"server-error=" + std::to_string(update) + ":4002",
                             "command-error=120:4002:" + std::to_string(prepares + 1)},
                  .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    ASSERT_NO_FATAL_FAILURE(openAll());
    WindowRecord* win = c.container(*this);
    ASSERT_NE(nullptr, win);
    const std::string released = std::to_string(win->ListRef);
    const std::uint32_t itemRef = win->Attr.ItemRef;
    const WindowHandle handle = win->Handle;
    const ObjectType type = win->Attr.Type;
    c.act(*this);
    win = nullptr;
    ASSERT_EQ(2u, sim.events("fault").size()) << "the entry listing and the new list were refused";
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // The user is told, with the reason; the window is not left up without
    // a list (its record may be gone with the item the command opened).
    ASSERT_EQ(c.ownBox != 0 ? 2u : 1u, boxes().size()) << (boxes().empty() ? std::string("no box") : std::string(boxes()[0].text));
    EXPECT_TRUE(boxes()[0].warning) << boxes()[0].text;
    EXPECT_EQ(2223, boxes()[0].user) << boxes()[0].text;
    EXPECT_EQ(1009, boxes()[0].low) << "the server's refusal: " << boxes()[0].text;
    if (c.ownBox != 0) {
        EXPECT_FALSE(boxes()[1].warning);
        EXPECT_EQ(c.ownBox, boxes()[1].user) << boxes()[1].text;
    }
    WindowRecord* parent = c.parent(*this);
    if (WindowRecord* kept = Uwl_FindOpenWindow(parent, itemRef); kept != nullptr) {
        EXPECT_NE(UWL_STATE_SHOWN, kept->State);
        EXPECT_EQ(nullptr, kept->FirstChild);
    }
    switch (type) {
    case OBJ_INTRAY: EXPECT_FALSE(fakeview::gIntray.shown); break;
    case OBJ_OUTTRAY: EXPECT_FALSE(fakeoutray::gOutray.shown); break;
    default: EXPECT_EQ(nullptr, fakefolder::window(handle)); break;
    }
    EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle)) << "no command reaches it";

    // Opening it again lists it anew and shows every entry.
    boxes().clear();
    int at = 0;
    for (int p = 1; p <= Uwl_CountChildren(parent) && at == 0; ++p)
        if (Uwl_FindChildByNo(parent, p)->Attr.ItemRef == itemRef) at = p;
    ASSERT_NE(0, at);
    const std::size_t before = sim.events("command").size();
    ASSERT_EQ(0, Ucc_OpenChild(parent, at, UCC_MODE_EDIT)) << tGlobalError.lowText;
    WindowRecord* again = Uwl_FindOpenWindow(parent, itemRef);
    ASSERT_NE(nullptr, again);
    EXPECT_NE(0u, findCommand(sim.events("command"), before, "120"));
    EXPECT_TRUE(shown(again));
    EXPECT_EQ(c.entries, sortedTitles(again));
    EXPECT_EQ(registryLines(again), shownLines(again));
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;

    // Closed, it releases the list it holds now; nothing after the first
    // release names the released list.
    const std::string held = std::to_string(again->ListRef);
    const std::size_t release = findCommand(sim.events("command"), update, "125");
    ASSERT_NE(0u, release);
    ASSERT_EQ(0, Ucc_CloseObject(again, 0)) << tGlobalError.lowText;
    const auto now = sim.events("command");
    for (std::size_t i = release; i < now.size(); ++i)
        EXPECT_NE(released, listOf(now[i])) << "command " << i + 1 << " (" << now[i][1] << ")";
    if (Uwl_FindOpenWindow(parent, itemRef) == nullptr) {
        EXPECT_EQ(held, listOf(now.back())) << "the held list is released";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EntryUpdateFails, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A print of several In Tray entries whose entry listing is refused after
// the first print. The rest of the selection is printed by what the user
// selected, not by line number: the new list holds mail that came meanwhile
// and sorts before the selection. When no new list can be had the entries
// not yet printed make the print fail; it is not reported as done.
struct PrintCase {
    const char* name;
    bool newListFails;
    std::vector<std::string> printed;
    // The boxes after the command: the user-level and low-level numbers.
    std::vector<std::pair<int, int>> shown;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintAfterFailedUpdate : public LostList, public ::testing::WithParamInterface<PrintCase> {
protected:
    void openSorted()
    {
        tGlobalConfig.IntraySort = SORT_TITLE;
        openIntray();
        boxes().clear();
    }
    std::vector<int> selection() const
    {
        return {positionOf(gptIntrayWin, "First"), positionOf(gptIntrayWin, "Second")};
    }
};

TEST_P(PrintAfterFailedUpdate, TheSelectedEntriesArePrintedOrTheFailureIsReported)
{
    const PrintCase& c = GetParam();
    // A run without faults finds the entry listing after the first print
    // and the number of lists asked for before it.
    std::size_t update = 0;
    std::size_t prepares = 0;
    {
        Mailbox box(kStore);
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        ASSERT_NO_FATAL_FAILURE(openSorted());
        const std::size_t before = sim.events("command").size();
        const std::vector<int> at = selection();
        Sin_UserCommand(SIN_CMD_PRINT, at.data(), 2);
        const auto all = sim.events("command");
        update = findCommand(all, before, "121", "1");
        ASSERT_NE(0u, update);
        prepares = countCode(all, update, "120");
        TearDown();
        SetUp();
    }

    Mailbox box(kStore);
    std::vector<std::string> faults = {"server-error=" + std::to_string(update) + ":4002"};
    if (c.newListFails) faults.push_back("command-error=120:4002:" + std::to_string(prepares + 1));
    Emulator sim({.faults = faults, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    ASSERT_NO_FATAL_FAILURE(openSorted());
    std::map<std::string, std::string> refOf;
    for (const ChildRecord* e = gptIntrayWin->FirstChild; e != nullptr; e = e->Next)
        refOf[e->Attr.Title] = std::to_string(e->Attr.ItemRef);
    const std::vector<int> at = selection();
    ASSERT_EQ((std::vector<int>{1, 2}), at);
    // Mail that sorts before the selection arrives before the command.
    ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tAlpha\npart\ttext\tText\n| new\n"));
    const std::size_t before = sim.events("command").size();
    Sin_UserCommand(SIN_CMD_PRINT, at.data(), 2);
    ASSERT_EQ(c.newListFails ? 2u : 1u, sim.events("fault").size());
    EXPECT_EQ(0, GlobalInCallbackLoop);

    std::vector<std::string> printed;
    const auto all = sim.events("command");
    for (std::size_t i = before; i < all.size(); ++i)
        if (all[i].size() > 5 && all[i][1] == "132") printed.push_back(all[i][5]);
    std::vector<std::string> expected;
    for (const std::string& title : c.printed) expected.push_back(refOf[title]);
    EXPECT_EQ(expected, printed);

    std::vector<std::pair<int, int>> shownBoxes;
    for (const Box& b : boxes()) shownBoxes.emplace_back(b.user, b.low);
    EXPECT_EQ(c.shown, shownBoxes);
    if (!c.newListFails) {
        EXPECT_NE(0, positionOf(gptIntrayWin, "Alpha")) << "the new list holds the new mail";
        EXPECT_EQ(registryLines(gptIntrayWin), shownLines(gptIntrayWin));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Intray, PrintAfterFailedUpdate,
    ::testing::Values(PrintCase{"NewList", false, {"First", "Second"}, {}},
                      // The warning with the refusal of the new list, then
                      // the print's own failure: the second entry is gone.
                      PrintCase{"NoNewList", true, {"First"}, {{2223, 1009}, {0, 2221}}}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

// A message window kept open while the In Tray lost its list (a failed
// entry update released it and the new listing was refused too). Printing
// the message, or closing it with delete, names the In Tray's list: the In
// Tray is listed anew first and the command goes to the new list. When that
// listing is refused as well, nothing is sent, the warning gives the reason
// and the command's own failure follows; a print works once the server lists
// again, and a message not deleted stays in the In Tray.
struct MessageCase {
    const char* name;
    bool newListingFails;
    int code;
    // The command code that names the In Tray's list, and the user-level
    // number of the command's own failure.
    const char* sent;
    int ownBox;
    // The user closes the message window (and asks to close and delete it)
    // while the warning about the In Tray's list is up.
    bool closeUnderTheWarning = false;
};

// While a box is up the user's commands to the message window go through
// its dispatcher, as they do from the window.
WindowHandle gUnderBoxHandle = 0;
int gClosedUnderBox = 0;
void closeUnderTheBox(const char* message, const char* title, int modal)
{
    recordBox(message, title, modal);
    if (gUnderBoxHandle == 0 || boxes().back().user != 2223) return;
    ++gClosedUnderBox;
    Sms_UserCommand(gUnderBoxHandle, SMS_CMD_CLOSE, nullptr, 0);
    Sms_UserCommand(gUnderBoxHandle, SMS_CMD_CLOSEDELETE, nullptr, 0);
}

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageAfterLostList : public LostList, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageAfterLostList, TheInTrayIsListedAnewOrNothingIsSent)
{
    const MessageCase& c = GetParam();
    // A run without faults finds the command that lists the In Tray anew
    // after the release, and how many lists were asked for before.
    std::size_t relist = 0;
    std::size_t prepares = 0;
    {
        Mailbox box(kStore);
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        openIntray();
        ASSERT_NE(0, openMessage("First"));
        finishRead();
        const auto all = sim.events("command");
        relist = all.size() + 2;
        prepares = countCode(all, all.size(), "120");
        TearDown();
        SetUp();
    }
    // (A command refused by server-error is not counted among its code.)
    std::vector<std::string> faults = {"server-error=" + std::to_string(relist) + ":4002"};
    if (c.newListingFails) faults.push_back("command-error=120:4002:" + std::to_string(prepares + 1));
    Mailbox box(kStore);
    Emulator sim({.faults = faults, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openIntray();
    const WindowHandle handle = openMessage("First");
    ASSERT_NE(0, handle);
    finishRead();
    WindowRecord* intrayRecord = Uwl_FindOpenWindow(gptFolderWin, 1);
    ASSERT_NE(nullptr, intrayRecord);
    const std::string released = std::to_string(intrayRecord->ListRef);
    Imi_CancelItem(intrayRecord->ListRef);
    Uwl_DeleteAllChildren(intrayRecord);
    (void)lUcc_AfterFailedUpdate(intrayRecord);
    ASSERT_EQ(1, intrayRecord->ListLost);
    ASSERT_EQ(1u, boxes().size());
    boxes().clear();

    // The lists named by the command since the release; the lists asked
    // for (120) after it come back as the In Tray's new lists.
    const auto sentSinceTheRelease = [&](std::set<std::string>* newLists) {
        const auto all = sim.events("command");
        std::size_t release = 0;
        for (std::size_t i = 0; i < all.size() && release == 0; ++i)
            if (all[i].size() > 1 && all[i][1] == "125" && listOf(all[i]) == released) release = i + 1;
        EXPECT_NE(0u, release) << "the list was released";
        std::vector<std::string> lists;
        for (std::size_t i = release; i < all.size(); ++i) {
            EXPECT_NE(released, listOf(all[i])) << "command " << i + 1 << " (" << all[i][1] << ")";
            if (all[i].size() > 1 && all[i][1] == c.sent) lists.push_back(listOf(all[i]));
        }
        // A list reference the In Tray held after the release: named by a
        // later command on its entries or released when it closed.
        if (newLists != nullptr)
            for (std::size_t i = release; i < all.size(); ++i)
                if (all[i].size() > 1 && (all[i][1] == "121" || all[i][1] == "125")) newLists->insert(listOf(all[i]));
        return lists;
    };
    SerErrorBoxHook recorder = nullptr;
    if (c.closeUnderTheWarning) {
        gUnderBoxHandle = handle;
        gClosedUnderBox = 0;
        recorder = Ser_SetErrorBoxHook(closeUnderTheBox);
    }
    Sms_UserCommand(handle, c.code, nullptr, 0);
    if (c.closeUnderTheWarning) {
        Ser_SetErrorBoxHook(recorder);
        gUnderBoxHandle = 0;
        EXPECT_EQ(1, gClosedUnderBox) << "the window was closed while the warning was up";
    }
    EXPECT_EQ(0, GlobalInCallbackLoop);
    if (c.newListingFails) {
        EXPECT_EQ(2u, sim.events("fault").size());
        std::vector<std::pair<int, int>> shownBoxes;
        for (const Box& b : boxes()) shownBoxes.emplace_back(b.user, b.low);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{2223, 1009}, {c.ownBox, 0}}), shownBoxes);
        ASSERT_FALSE(boxes().empty());
        EXPECT_TRUE(boxes()[0].warning);
        EXPECT_TRUE(sentSinceTheRelease(nullptr).empty()) << "nothing is sent";
        boxes().clear();
        if (c.code == SMS_CMD_PRINTMESSAGE) {
            EXPECT_EQ(1, intrayRecord->ListLost);
            ASSERT_NE(nullptr, Uwl_FindWinByWHandle(handle)) << "the message window stays";
            // Once the server lists again, the print works.
            Sms_UserCommand(handle, c.code, nullptr, 0);
        } else {
            // Closed, and not deleted: the In Tray opens again with it.
            EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
            ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
            EXPECT_NE(0, positionOf(gptIntrayWin, "First"));
            EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
            return;
        }
    }
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    std::set<std::string> newLists;
    const std::vector<std::string> sent = sentSinceTheRelease(&newLists);
    ASSERT_EQ(1u, sent.size()) << "the command is sent once";
    EXPECT_EQ(1u, newLists.count(sent[0])) << "for the In Tray's new list";
    if (c.code == SMS_CMD_CLOSEDELETE) {
        EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
        EXPECT_EQ(0, positionOf(gptIntrayWin, "First")) << "deleted";
        EXPECT_NE(0, positionOf(gptIntrayWin, "Second"));
    } else {
        EXPECT_EQ(0, intrayRecord->ListLost);
        EXPECT_EQ(std::to_string(intrayRecord->ListRef), sent[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Intray, MessageAfterLostList,
                         ::testing::Values(MessageCase{"PrintNewList", false, SMS_CMD_PRINTMESSAGE, "132", 1967},
                                           MessageCase{"PrintNoNewList", true, SMS_CMD_PRINTMESSAGE, "132", 1967},
                                           MessageCase{"CloseDeleteNewList", false, SMS_CMD_CLOSEDELETE, "165", 1968},
                                           MessageCase{"CloseDeleteNoNewList", true, SMS_CMD_CLOSEDELETE, "165",
                                                       1968},
                                           MessageCase{"PrintNoNewListClosedUnderTheWarning", true,
                                                       SMS_CMD_PRINTMESSAGE, "132", 1967, true},
                                           MessageCase{"CloseDeleteNoNewListClosedUnderTheWarning", true,
                                                       SMS_CMD_CLOSEDELETE, "165", 1968, true}),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
