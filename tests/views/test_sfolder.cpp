// The Filing Cabinet and folder windows' logic against the recording fake
// of their view and the emulator: slots and their geometry, the mode items
// open in, the two layouts, sorting, the selection rules, deletion, failed
// commands, dropped commands, the line limit and failing views.
#include "fakedialogs.h"
#include "fakefolder.h"
#include "sdialogs.h"
#include "sdrag.h"
#include "sfolder.h"
#include "viewsfixture.h"
#include "wcreate.h"
#include "wfolder.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <cstring>

namespace {

using testsupport::Emulator;
using namespace viewstest;

// The demo user's store: a Filing Cabinet with the Waste Basket, three
// folders used by the tests and six more (F3 to F8).
//  - Projects holds three entries whose ItemRef, title, creation date,
//    creator and type orders all differ; Charlie, a folder, holds a message.
//  - Notices is a read-only folder with a folder and a message in it.
//  - The Waste Basket holds a folder and a message.
const char* const kStore =
    "folder\tFiling Cabinet\tProjects\n"
    "text\tFiling Cabinet/Projects\tBravo\ncreator\tZulu\\x1dZed\ncreated\t1700000300\n"
    "dl\tFiling Cabinet/Projects\tAlpha\ncreator\tMike\\x1dMo\ncreated\t1700000100\n"
    "folder\tFiling Cabinet/Projects\tCharlie\ncreator\tAlfa\\x1dAl\ncreated\t1700000200\n"
    "message\tFiling Cabinet/Projects/Charlie\tMemo\npart\ttext\tMessage text\n| memo\n"
    "folder\tFiling Cabinet\tNotices\nreadonly\t1\n"
    "folder\tFiling Cabinet/Notices\tArchive\n"
    "message\tFiling Cabinet/Notices\tHoliday\npart\ttext\tMessage text\n| holiday\n"
    "folder\tFiling Cabinet/Waste Basket\tBinned\n"
    "message\tFiling Cabinet/Waste Basket\tOld memo\npart\ttext\tMessage text\n| old\n"
    "folder\tFiling Cabinet\tF3\nfolder\tFiling Cabinet\tF4\nfolder\tFiling Cabinet\tF5\n"
    "folder\tFiling Cabinet\tF6\nfolder\tFiling Cabinet\tF7\nfolder\tFiling Cabinet\tF8\n";

// The layout copied into tGlobalConfig.FilingLayout by SetUp; the tests format the Filing
// Cabinet's expected heading and lines from it. Its values differ from kFolderLayout, and the
// layout test checks that the two headings differ, so a window shown with the wrong layout fails
// the line comparisons.
const int kFilingLayout[4] = {0, -1, 50, 30};
// The layout copied into tGlobalConfig.FolderLayout; every folder window, and the send window's
// pane, is expected to show lines formatted with it.
const int kFolderLayout[4] = {10, 40, 0, -1};

// An error box that also marks its place among the view's calls.
void markingBox(const char* message, const char* title, int modal)
{
    // Records the box where boxes() finds it, then puts "box" into the same list as the view's
    // calls, so a test can check where the box fell among them: after the deletes, or between the
    // line batches.
    recordBox(message, title, modal);
    fakefolder::gFolders.calls.push_back("box");
}

// Each test starts from the same configuration: both sort keys at ItemRef order, the two layouts
// above, one distinct position per slot, the folder modules registered, no send-window pane
// operations, and every error box passing through markingBox.
class FolderLogic : public ViewLogic {
protected:
    void SetUp() override
    {
        ViewLogic::SetUp();
        fakefolder::reset();
        // gFoldersInUse and gOpeningFC are globals that outlive a test; a slot left marked would
        // make the next test's windows take later slots with other geometry.
        for (int& s : gFoldersInUse) s = 0;
        gOpeningFC = 0;
        // Both keys start at ItemRef order, which the sort tests take as the starting "Unsorted"
        // order (View menu item 5).
        tGlobalConfig.FileCabinetSort = SORT_ITEMREF;
        tGlobalConfig.FolderSort = SORT_ITEMREF;
        std::memcpy(tGlobalConfig.FilingLayout, kFilingLayout, sizeof kFilingLayout);
        std::memcpy(tGlobalConfig.FolderLayout, kFolderLayout, sizeof kFolderLayout);
        // Slot i gets {10+i, 20+i, 600+i, 150+i}, so the shown geometry tells which slot's place a
        // window took: slot 3 shows at {13, 23, 603, 153}.
        for (int i = 0; i < SCO_FOLDERPOS_SLOTS; ++i) tGlobalConfig.FolderPos[i] = WindowPos{10 + i, 20 + i, 600 + i, 150 + i};
        Sfo_RegisterFolders();
        // An empty pane view leaves the send window's pane without list operations; only the pane
        // tests install them, and the 1298 test depends on starting from none.
        Sfo_SetPaneView(SfoPaneView{});
        Ser_SetErrorBoxHook(markingBox);
    }
    void TearDown() override
    {
        // Resetting the pane view, the slots and gOpeningFC here as well as in SetUp lets
        // AFailedPrintShowsTheLowerLevelReasonAlone call TearDown and SetUp in the middle of a
        // test and start its second run clean.
        ViewLogic::TearDown();
        Sfo_SetPaneView(SfoPaneView{});
        for (int& s : gFoldersInUse) s = 0;
        gOpeningFC = 0;
    }

    // Logs on and opens the Filing Cabinet as the control panel's button
    // does (in the mode given); its record.
    WindowRecord* openCabinet(int mode = UCC_MODE_EDIT)
    {
        // Each step uses EXPECT rather than ASSERT so the helper can still return; callers ASSERT
        // on the record, and a null return stops the test there.
        int stamp = 0;
        EXPECT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        EXPECT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        // The Filing Cabinet is opened as child 4 of gptFolderWin, and looked up again below
        // through Uwl_FindOpenWindow with that same reference.
        EXPECT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, mode)) << tGlobalError.lowText;
        WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, 4);
        EXPECT_NE(nullptr, cabinet);
        if (cabinet != nullptr) {
            EXPECT_EQ(UWL_STATE_SHOWN, cabinet->State);
        }
        return cabinet;
    }

    // Positions are 1-based in record order, as the commands take them; 0 means no entry with that
    // title, which the callers treat as a failure.
    static int positionOf(const WindowRecord* win, const std::string& title)
    {
        int n = 1;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }
    // The titles in record order, which after a sort command is the new order the sort left.
    static std::vector<std::string> titles(const WindowRecord* win)
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
        return out;
    }
    // The lines a window should show: the record's entries in order, laid
    // out on the layout given.
    static std::vector<std::string> expectedLines(const WindowRecord* win, const int* layout, int limit = 1000)
    {
        // The limit caps the expected lines, so the line-limit test can compare only the first
        // 1000 entries with what the view shows.
        std::vector<std::string> out;
        for (const ChildRecord* c = win->FirstChild; c != nullptr && static_cast<int>(out.size()) < limit; c = c->Next)
            out.emplace_back(Ula_FormatChildString(&c->Attr, layout, ULA_KIND_FOLDER));
        return out;
    }
    static std::vector<std::string> shownLines(const WindowRecord* win)
    {
        // A missing window yields an empty list instead of a null dereference, so the comparison
        // that follows fails with the message above.
        const fakefolder::Window* w = fakefolder::window(win->Handle);
        EXPECT_NE(nullptr, w) << "no window for " << win->Attr.Title;
        return w != nullptr ? w->lines : std::vector<std::string>{};
    }
    // The view calls made for one handle.
    static std::vector<std::string> callsFor(int handle)
    {
        // View calls read "verb handle [arguments]"; a call belongs to this handle only when the
        // token after the first blank matches the handle exactly.
        std::vector<std::string> out;
        const std::string tag = " " + std::to_string(handle);
        for (const auto& c : fakefolder::gFolders.calls) {
            const auto blank = c.find(' ');
            // The match must end at the string's end or at a blank: for handle 12 the tag is "
            // 12", and "add 123 0 1" matches the tag but has '3' after it, so it is left out.
            if (blank != std::string::npos && c.compare(blank, tag.size(), tag) == 0 &&
                (c.size() == blank + tag.size() || c[blank + tag.size()] == ' '))
                out.push_back(c);
        }
        return out;
    }

    // Opens the container's entry with that title through its window's
    // Open command; the record opened (shown or not), NULL when none.
    static WindowRecord* open(WindowRecord* container, const std::string& title)
    {
        // Looks the entry up by title, because the tests know entries by title while the command
        // takes a position.
        const int position = positionOf(container, title);
        EXPECT_NE(0, position) << title;
        if (position == 0) return nullptr;
        // The ItemRef is read before the Open command, which finds the opened record through it
        // whether the window was shown or not.
        const std::uint32_t ref = Uwl_FindChildByNo(container, position)->Attr.ItemRef;
        Sfo_UserCommand(container->Handle, SFO_CMD_OPEN, &position, 1);
        // Null when opening left no record open below the container, as when no slot was free or
        // the view failed.
        return Uwl_FindOpenWindow(container, ref);
    }

    static std::string heading(const int* layout)
    {
        // The column heading the view should get, formatted on the same layout as the lines.
        return Ula_FormatStrings("Title", "Creator", "Type", "Created", layout);
    }
};

// ---------------------------------------------------------------------------
// Slots.

TEST_F(FolderLogic, NineWindowsAtMostAndAFreedSlotIsTakenWithItsGeometry)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    // The Filing Cabinet always takes slot 0; opened in edit mode its slot holds 1 (the mode plus
    // one, as OpenModeCase notes).
    EXPECT_EQ(0, cabinet->Slot);
    EXPECT_EQ(1, gFoldersInUse[0]);
    const fakefolder::Window* fc = fakefolder::window(cabinet->Handle);
    ASSERT_NE(nullptr, fc);
    EXPECT_EQ("Filing Cabinet", fc->title);
    // Slot 0's place from SetUp: x 10, height 150.
    EXPECT_EQ(10, fc->shownAt[0]);
    EXPECT_EQ(150, fc->shownAt[3]);

    // Eight folders take slots 1 to 8, each with its own geometry.
    const char* const eight[] = {"Waste Basket", "Projects", "Notices", "F3", "F4", "F5", "F6", "F7"};
    std::vector<WindowRecord*> folders;
    // The eight folders take slots 1 to 8 in turn, and each window appears at its own slot's
    // position: Projects, the second, gets slot 2 at {12, 22, 602, 152}.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(eight[i]);
        WindowRecord* win = open(cabinet, eight[i]);
        ASSERT_NE(nullptr, win);
        EXPECT_EQ(UWL_STATE_SHOWN, win->State);
        EXPECT_EQ(i + 1, win->Slot);
        const fakefolder::Window* w = fakefolder::window(win->Handle);
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(std::string("Folder - ") + eight[i], w->title);
        EXPECT_EQ(10 + i + 1, w->shownAt[0]);
        EXPECT_EQ(20 + i + 1, w->shownAt[1]);
        EXPECT_EQ(600 + i + 1, w->shownAt[2]);
        EXPECT_EQ(150 + i + 1, w->shownAt[3]);
        folders.push_back(win);
    }
    // The read-only folder's slot says so.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 2, 1, 1, 1, 1, 1, 0}),
              std::vector<int>(gFoldersInUse, gFoldersInUse + SFO_SLOTS));
    EXPECT_TRUE(boxes().empty());

    // A ninth folder: no slot; nothing is shown and nothing stays open.
    const auto showsBefore = fakefolder::gFolders.calls.size();
    EXPECT_EQ(nullptr, open(cabinet, "F8"));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1550, boxes()[0].user);
    EXPECT_EQ(1501, boxes()[0].low);
    EXPECT_EQ("Unable to open the item.\nThe maximum number of folder windows are open.", boxes()[0].text);
    for (std::size_t i = showsBefore; i < fakefolder::gFolders.calls.size(); ++i)
        EXPECT_EQ("box", fakefolder::gFolders.calls[i]);
    // The failed open leaves the callback guard back at 0, so later commands are not dropped.
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // The folder in slot 3 closes from its window: its place is kept in
    // FolderPos[3] and the next folder takes slot 3 and that place.
    WindowRecord* third = folders[2];
    const int thirdHandle = third->Handle;
    // Slot 3 belongs to Notices, the third folder opened; closing it from its own window frees the
    // slot.
    Sfo_UserCommand(thirdHandle, SFO_CMD_CLOSE, nullptr, 0);
    EXPECT_EQ(nullptr, fakefolder::window(thirdHandle));
    EXPECT_EQ(0, gFoldersInUse[3]);
    int x = 0, y = 0, w = 0, h = 0;
    // The geometry the recording view reported for the window when it closed, which must be stored
    // in FolderPos[3] and nowhere else.
    fakefolder::closeGeometry(thirdHandle, &x, &y, &w, &h);
    EXPECT_EQ(x, tGlobalConfig.FolderPos[3].x);
    EXPECT_EQ(y, tGlobalConfig.FolderPos[3].y);
    EXPECT_EQ(w, tGlobalConfig.FolderPos[3].width);
    EXPECT_EQ(h, tGlobalConfig.FolderPos[3].height);
    // Nothing else moved.
    EXPECT_EQ(12, tGlobalConfig.FolderPos[2].x);
    EXPECT_EQ(14, tGlobalConfig.FolderPos[4].x);

    boxes().clear();
    // With slot 3 the only free one, F8 takes it and shows at the geometry saved from the closed
    // window.
    WindowRecord* next = open(cabinet, "F8");
    ASSERT_NE(nullptr, next);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(3, next->Slot);
    EXPECT_EQ(1, gFoldersInUse[3]);
    const fakefolder::Window* shown = fakefolder::window(next->Handle);
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(x, shown->shownAt[0]);
    EXPECT_EQ(y, shown->shownAt[1]);
    EXPECT_EQ(w, shown->shownAt[2]);
    EXPECT_EQ(h, shown->shownAt[3]);
    EXPECT_EQ("Folder - F8", shown->title);

    // Opening a folder that is shown raises its window.
    fakefolder::gFolders.calls.clear();
    EXPECT_EQ(next, open(cabinet, "F8"));
    EXPECT_EQ(std::vector<std::string>{"raise " + std::to_string(next->Handle)}, fakefolder::gFolders.calls);
    EXPECT_TRUE(boxes().empty());
}

// ---------------------------------------------------------------------------
// The mode items open in.

struct OpenModeCase {
    const char* name;
    int cabinetMode;                  // the mode the Filing Cabinet opens in
    std::vector<std::string> path;    // the folders opened from it in turn
    int containerInUse;               // gFoldersInUse of the last one
    const char* item;                 // the entry opened from it
    // Chooses which table holds the item's slot: gFoldersInUse for a folder, gMsgsInUse for a
    // message.
    bool itemIsFolder;
    int itemInUse;                    // its gFoldersInUse or gMsgsInUse (mode + 1)
};

// Runs the same test on the FolderLogic fixture once for each OpenModeCase below.
class FolderOpenMode : public FolderLogic, public ::testing::WithParamInterface<OpenModeCase> {};

TEST_P(FolderOpenMode, ItemsOpenReadOnlyFromReadOnlyFoldersAndTheWasteBasket)
{
    const OpenModeCase& c = GetParam();
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* container = openCabinet(c.cabinetMode);
    ASSERT_NE(nullptr, container);
    // Walks down the path, each folder opened from the window of the one before.
    for (const std::string& title : c.path) {
        container = open(container, title);
        ASSERT_NE(nullptr, container) << title;
    }
    // The mode the container itself was opened in, read from its slot.
    EXPECT_EQ(c.containerInUse, gFoldersInUse[container->Slot]);
    WindowRecord* item = open(container, c.item);
    ASSERT_NE(nullptr, item);
    if (c.itemIsFolder) {
        EXPECT_EQ(c.itemInUse, gFoldersInUse[item->Slot]);
    } else {
        // A message's slot is checked only after driveRead has run.
        driveRead();
        EXPECT_EQ(c.itemInUse, gMsgsInUse[item->Slot]);
    }
    EXPECT_EQ(UWL_STATE_SHOWN, item->State);
    // The streamed text is evaluated only when the check fails, and then boxes() is not empty, so
    // boxes()[0] exists.
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
}

// The Waste Basket opens in edit mode (1) but its entries open read-only (2); below a read-only or
// Pending-mode Filing Cabinet, folders open read-only as well.
INSTANTIATE_TEST_SUITE_P(
    Containers, FolderOpenMode,
    ::testing::Values(OpenModeCase{"EditableFolder", UCC_MODE_EDIT, {"Projects"}, 1, "Charlie", true, 1},
                      OpenModeCase{"EditableFolderMessage", UCC_MODE_EDIT, {"Projects", "Charlie"}, 1, "Memo", false, 1},
                      OpenModeCase{"ReadOnlyFolder", UCC_MODE_EDIT, {"Notices"}, 2, "Archive", true, 2},
                      OpenModeCase{"ReadOnlyFolderMessage", UCC_MODE_EDIT, {"Notices"}, 2, "Holiday", false, 2},
                      OpenModeCase{"WasteBasket", UCC_MODE_EDIT, {"Waste Basket"}, 1, "Binned", true, 2},
                      OpenModeCase{"WasteBasketMessage", UCC_MODE_EDIT, {"Waste Basket"}, 1, "Old memo", false, 2},
                      OpenModeCase{"ReadOnlyCabinet", UCC_MODE_READONLY, {}, 2, "Projects", true, 2},
                      OpenModeCase{"BelowReadOnlyCabinet", UCC_MODE_READONLY, {"Projects"}, 2, "Charlie", true, 2},
                      // Opened from the Pending list: read-only too.
                      OpenModeCase{"PendingModeCabinet", UCC_MODE_PENDING, {}, 3, "Projects", true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Layouts.

TEST_F(FolderLogic, TheCabinetAndTheFoldersFollowTheirOwnLayoutsInTheSameInstance)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    const int cabinetHandle = cabinet->Handle;
    // The column stops the view should receive for each layout, compared below as five ints.
    ColumnStops filingStops{}, folderStops{};
    Ula_SortLayoutColumns(kFilingLayout, filingStops);
    Ula_SortLayoutColumns(kFolderLayout, folderStops);

    const fakefolder::Window* fc = fakefolder::window(cabinetHandle);
    ASSERT_NE(nullptr, fc);
    EXPECT_EQ(heading(kFilingLayout), fc->heading);
    EXPECT_EQ(0, std::memcmp(filingStops, fc->stops, 5 * sizeof(int)));
    EXPECT_EQ(expectedLines(cabinet, kFilingLayout), fc->lines);
    // Nine lines: the Waste Basket, Projects, Notices and F3 to F8.
    EXPECT_EQ(9u, fc->lines.size());
    // gOpeningFC is back at 0 once the Filing Cabinet is shown.
    EXPECT_EQ(0, gOpeningFC);

    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    EXPECT_NE(cabinetHandle, projects->Handle);
    EXPECT_EQ(heading(kFolderLayout), fakefolder::window(projects->Handle)->heading);
    EXPECT_EQ(expectedLines(projects, kFolderLayout), shownLines(projects));

    // The Filing Cabinet closes (it stays open at the server below its open
    // folder); the next folder gets its instance with the folders' layout.
    Sfo_UserCommand(cabinetHandle, SFO_CMD_CLOSE, nullptr, 0);
    EXPECT_EQ(UWL_STATE_HALFOPEN, cabinet->State);
    EXPECT_EQ(0, gFoldersInUse[0]);
    // Charlie gets the handle the Filing Cabinet had; the view instance is reused, so its heading,
    // stops and lines must be switched to the folders' layout.
    WindowRecord* charlie = open(projects, "Charlie");
    ASSERT_NE(nullptr, charlie);
    EXPECT_EQ(cabinetHandle, charlie->Handle);
    const fakefolder::Window* reused = fakefolder::window(charlie->Handle);
    ASSERT_NE(nullptr, reused);
    EXPECT_EQ("Folder - Charlie", reused->title);
    EXPECT_EQ(heading(kFolderLayout), reused->heading);
    EXPECT_EQ(0, std::memcmp(folderStops, reused->stops, 5 * sizeof(int)));
    EXPECT_EQ(expectedLines(charlie, kFolderLayout), reused->lines);
    // Charlie holds one entry, Memo.
    EXPECT_EQ(1u, reused->lines.size());
    EXPECT_NE(heading(kFilingLayout), heading(kFolderLayout));

    // Shown again, the Filing Cabinet goes back to its own layout.
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
    EXPECT_EQ(UWL_STATE_SHOWN, cabinet->State);
    EXPECT_EQ(0, cabinet->Slot);
    const fakefolder::Window* again = fakefolder::window(cabinet->Handle);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(heading(kFilingLayout), again->heading);
    EXPECT_EQ(expectedLines(cabinet, kFilingLayout), again->lines);
    EXPECT_TRUE(boxes().empty());
}

// ---------------------------------------------------------------------------
// Sorting.

struct SortStep {
    // The sort command sent, the key the window and FolderSort should hold afterwards, the View
    // menu item and reverse flag the view should get, and the titles in the order expected.
    int command;
    SortKey key;
    int menuItem, menuReverse;
    std::vector<std::string> order;
};

TEST_F(FolderLogic, SortCommandsSetTheKeyTheMenuAndTheOrderOfOneWindow)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    WindowRecord* notices = open(cabinet, "Notices");
    ASSERT_NE(nullptr, projects);
    ASSERT_NE(nullptr, notices);
    ASSERT_EQ((std::vector<std::string>{"Bravo", "Alpha", "Charlie"}), titles(projects));
    // Item 5 is "Unsorted", the menu item for ItemRef order.
    EXPECT_EQ(5, fakefolder::window(projects->Handle)->sortItem);  // "Unsorted"
    const std::vector<std::string> noticesLines = shownLines(notices);
    const std::vector<std::string> noticesOrder = titles(notices);
    const std::vector<std::string> cabinetLines = shownLines(cabinet);

    // Each step starts from the key the one before left.
    const SortStep steps[] = {
        {SFO_CMD_SORTTITLE, SORT_TITLE, 3, 0, {"Alpha", "Bravo", "Charlie"}},
        {SFO_CMD_SORTREVERSE, -SORT_TITLE, 3, 1, {"Charlie", "Bravo", "Alpha"}},
        {SFO_CMD_SORTDATE, -SORT_CREATED, 1, 1, {"Bravo", "Charlie", "Alpha"}},
        {SFO_CMD_SORTCREATOR, -SORT_CREATOR, 2, 1, {"Bravo", "Alpha", "Charlie"}},
        {SFO_CMD_SORTREVERSE, SORT_CREATOR, 2, 0, {"Charlie", "Alpha", "Bravo"}},
        {SFO_CMD_SORTTYPE, SORT_TYPE, 4, 0, {"Charlie", "Alpha", "Bravo"}},
        {SFO_CMD_SORTREVERSE, -SORT_TYPE, 4, 1, {"Bravo", "Alpha", "Charlie"}},
        {SFO_CMD_UNSORTED, -SORT_ITEMREF, 5, 1, {"Charlie", "Alpha", "Bravo"}},
        {SFO_CMD_SORTREVERSE, SORT_ITEMREF, 5, 0, {"Bravo", "Alpha", "Charlie"}},
        {SFO_CMD_SORTDATE, SORT_CREATED, 1, 0, {"Alpha", "Charlie", "Bravo"}},
    };
    // Each step runs on Projects alone, checking the key, the shared folder key in the
    // configuration, the order and the lines after the refill.
    for (const SortStep& s : steps) {
        SCOPED_TRACE(::testing::Message() << "command " << s.command << " to key " << s.key);
        fakefolder::gFolders.calls.clear();
        Sfo_UserCommand(projects->Handle, s.command, nullptr, 0);
        EXPECT_EQ(s.key, projects->SortOrder);
        EXPECT_EQ(s.key, tGlobalConfig.FolderSort);
        EXPECT_EQ(s.order, titles(projects));
        EXPECT_EQ(expectedLines(projects, kFolderLayout), shownLines(projects));
        const auto calls = callsFor(projects->Handle);
        // The menu update comes first and the clear that starts the refill second.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ("sortmenu " + std::to_string(projects->Handle) + " " + std::to_string(s.menuItem) + " " +
                      std::to_string(s.menuReverse),
                  calls[0]);
        EXPECT_EQ("clear " + std::to_string(projects->Handle), calls[1]);
        // No other window is touched.
        EXPECT_EQ(calls.size(), fakefolder::gFolders.calls.size());
    }
    EXPECT_TRUE(boxes().empty());
    // The other windows keep their keys and lines; the Filing Cabinet's key
    // is its own.
    EXPECT_EQ(SORT_ITEMREF, notices->SortOrder);
    EXPECT_EQ(noticesOrder, titles(notices));
    EXPECT_EQ(noticesLines, shownLines(notices));
    EXPECT_EQ(SORT_ITEMREF, tGlobalConfig.FileCabinetSort);
    EXPECT_EQ(cabinetLines, shownLines(cabinet));

    // A folder opened later is sorted by the folders' key.
    WindowRecord* charlie = open(projects, "Charlie");
    ASSERT_NE(nullptr, charlie);
    EXPECT_EQ(SORT_CREATED, charlie->SortOrder);
    EXPECT_EQ(1, fakefolder::window(charlie->Handle)->sortItem);

    // Sorting the Filing Cabinet sets the Filing Cabinet's key only.
    Sfo_UserCommand(cabinet->Handle, SFO_CMD_SORTREVERSE, nullptr, 0);
    EXPECT_EQ(-SORT_ITEMREF, cabinet->SortOrder);
    EXPECT_EQ(-SORT_ITEMREF, tGlobalConfig.FileCabinetSort);
    EXPECT_EQ(SORT_CREATED, tGlobalConfig.FolderSort);
    EXPECT_EQ("Waste Basket", titles(cabinet).back());
    EXPECT_EQ(expectedLines(cabinet, kFilingLayout), shownLines(cabinet));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

TEST_F(FolderLogic, AKeyWithoutAnOrderReversesToTheDescendingItemRefOrder)
{
    // 99 matches no menu item: the folder is sorted by ItemRef and the View menu is left alone,
    // which sortItem 0 shows.
    tGlobalConfig.FolderSort = 99;  // from a configuration file: sorts by ItemRef
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    EXPECT_EQ(0, fakefolder::window(projects->Handle)->sortItem);  // the menu left alone
    // Reversing an unknown key gives -SORT_ITEMREF, the reverse of the store order Bravo, Alpha,
    // Charlie, and sets the menu to Unsorted with the reverse flag.
    Sfo_UserCommand(projects->Handle, SFO_CMD_SORTREVERSE, nullptr, 0);
    EXPECT_EQ(-SORT_ITEMREF, projects->SortOrder);
    EXPECT_EQ((std::vector<std::string>{"Charlie", "Alpha", "Bravo"}), titles(projects));
    EXPECT_EQ(5, fakefolder::window(projects->Handle)->sortItem);
    EXPECT_EQ(1, fakefolder::window(projects->Handle)->sortReverse);
}

// Allocators that always fail, installed around one sort so that it cannot get memory.
void* noMemory(std::size_t) { return nullptr; }
void* noMoreMemory(void*, std::size_t) { return nullptr; }

TEST_F(FolderLogic, ASortWithoutMemoryKeepsTheOrderTheKeyAndTheMenu)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    const auto lines = shownLines(projects);
    fakefolder::gFolders.calls.clear();
    // Restored straight after the command, so the checks below and the next tests allocate
    // normally.
    Uwl_SetAllocator(noMemory, noMoreMemory);
    Sfo_UserCommand(projects->Handle, SFO_CMD_SORTTITLE, nullptr, 0);
    Uwl_SetAllocator(nullptr, nullptr);
    // The failure shows under 1558 with a lower-level reason, and the key, the configuration, the
    // order and the lines all stay as they were.
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1558, boxes()[0].user);
    EXPECT_NE(0, boxes()[0].low);
    EXPECT_EQ(SORT_ITEMREF, projects->SortOrder);
    EXPECT_EQ(SORT_ITEMREF, tGlobalConfig.FolderSort);
    EXPECT_EQ((std::vector<std::string>{"Bravo", "Alpha", "Charlie"}), titles(projects));
    EXPECT_EQ(lines, shownLines(projects));
    // The View menu shows the order kept ("Unsorted"), not the one asked for.
    EXPECT_EQ(5, fakefolder::window(projects->Handle)->sortItem);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// ---------------------------------------------------------------------------
// Selection rules and failed commands.

struct SelectionCase {
    // A command, the positions selected for it, and the user-level message expected.
    int command;
    std::vector<int> positions;
    int expectUser;
};

TEST_F(FolderLogic, CommandsCheckTheSelection)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    // None selected gives 1555 and more than one gives 1556; Print and Delete take several
    // entries, so only their empty case is refused.
    const SelectionCase cases[] = {
        {SFO_CMD_OPEN, {}, 1555},        {SFO_CMD_OPEN, {1, 2}, 1556},       {SFO_CMD_ATTRIBUTES, {}, 1555},
        {SFO_CMD_ATTRIBUTES, {1, 3}, 1556}, {SFO_CMD_COPYTOFILE, {}, 1555}, {SFO_CMD_COPYTOFILE, {2, 3}, 1556},
        {SFO_CMD_FORWARD, {}, 1555},     {SFO_CMD_FORWARD, {1, 2}, 1556},    {SFO_CMD_PRINT, {}, 1555},
        {SFO_CMD_DELETE, {}, 1555},
    };
    const char* const texts[] = {"You must select an item before using this command.",
                                 "You can only select one item when using this command."};
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << " with " << c.positions.size());
        boxes().clear();
        // A lower-level error left over from before; the box must show low 0 and none of its text.
        Err_SetLowLevel(1298);  // left over from before: not shown
        const auto before = sim.events("command").size();
        Sfo_UserCommand(projects->Handle, c.command, c.positions.data(), static_cast<int>(c.positions.size()));
        ASSERT_EQ(1u, boxes().size());
        EXPECT_FALSE(boxes()[0].warning);
        EXPECT_EQ(c.expectUser, boxes()[0].user);
        EXPECT_EQ(0, boxes()[0].low);
        // The box holds the user-level text over an empty lower-level one.
        EXPECT_EQ(texts[c.expectUser - 1555] + std::string("\n"), boxes()[0].text);
        // A refused command sends nothing: the emulator's command count is unchanged.
        EXPECT_EQ(before, sim.events("command").size());  // nothing reached the server
        EXPECT_EQ(0, GlobalInCallbackLoop);
    }
    EXPECT_EQ(3, Uwl_CountChildren(projects));
}

TEST_F(FolderLogic, FailedForwardSendAndOpenShowTheirReasons)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    const std::string noWindow = "This window is not available in this version of the Amberlin Client.";
    const auto before = sim.events("command").size();

    // Forward: the send window is not part of this version.
    const int one = 1;
    // Forward shows 1553 over the lower-level reason 1298, joined by a newline.
    Sfo_UserCommand(projects->Handle, SFO_CMD_FORWARD, &one, 1);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1553, boxes()[0].user);
    EXPECT_EQ(1298, boxes()[0].low);
    EXPECT_EQ("Unable to forward the message.\n" + noWindow, boxes()[0].text);

    // Send a Message, with or without a selection: the reason alone.
    for (int count : {0, 1}) {
        boxes().clear();
        Sfo_UserCommand(projects->Handle, SFO_CMD_SENDMESSAGE, &one, count);
        ASSERT_EQ(1u, boxes().size());
        EXPECT_EQ(0, boxes()[0].user);
        EXPECT_EQ(1298, boxes()[0].low);
        EXPECT_EQ("\n" + noWindow, boxes()[0].text);  // no user-level text
    }
    // Nothing was made at the server.
    EXPECT_EQ(before, sim.events("command").size());

    // A text has no window in this version: Open fails with 1550 and the
    // reason.
    boxes().clear();
    // No window module for texts is registered in this test, so opening Bravo fails with 1550 over
    // 1298.
    const int bravo = positionOf(projects, "Bravo");
    Sfo_UserCommand(projects->Handle, SFO_CMD_OPEN, &bravo, 1);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1550, boxes()[0].user);
    EXPECT_EQ(1298, boxes()[0].low);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// The item dialogs (recorded by their fake views): each command reaches its
// dialog with the container and the entry selected; a dialog that fails
// gives the command's own message.
TEST_F(FolderLogic, ItemDialogsOpenOnTheFolderAndItsSelectedEntry)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    fakedialogs::reset();
    // The file chooser as the program has it: the export dialog's view.
    const SdgFileChooserHook oldChooser = Sdg_SetFileChooserHook(Wdg_ShowExportDialog);

    // Create New and Copy From File do not look at the selection.
    const int two[] = {1, 2};
    // Create New is called with two entries selected and still shows its dialog once: it does not
    // check the selection.
    Sfo_UserCommand(projects->Handle, SFO_CMD_CREATENEW, two, 2);
    Sfo_UserCommand(projects->Handle, SFO_CMD_COPYFROMFILE, nullptr, 0);
    EXPECT_EQ(1u, fakedialogs::gCreateShown.size());
    EXPECT_EQ(1u, fakedialogs::gImportShown.size());
    // Attributes of the selected entry.
    const int alpha = positionOf(projects, "Alpha");
    Sfo_UserCommand(projects->Handle, SFO_CMD_ATTRIBUTES, &alpha, 1);
    ASSERT_EQ(1u, fakedialogs::gAttributesShown.size());
    EXPECT_EQ("Alpha", fakedialogs::gAttributesShown[0].title);
    // Copy To File of the selected entry, cancelled in the file chooser.
    const int bravo = positionOf(projects, "Bravo");
    Sfo_UserCommand(projects->Handle, SFO_CMD_COPYTOFILE, &bravo, 1);
    EXPECT_EQ(1u, fakedialogs::gFileRequests.size());
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;

    // An entry that is gone by the time the command runs.
    const int gone = 99;
    Sfo_UserCommand(projects->Handle, SFO_CMD_ATTRIBUTES, &gone, 1);
    Sfo_UserCommand(projects->Handle, SFO_CMD_COPYTOFILE, &gone, 1);
    ASSERT_EQ(2u, boxes().size());
    EXPECT_EQ(1554, boxes()[0].user);
    EXPECT_EQ(1557, boxes()[1].user);
    EXPECT_EQ(1u, fakedialogs::gAttributesShown.size());
    EXPECT_EQ(0, GlobalInCallbackLoop);
    Sdg_SetFileChooserHook(oldChooser);
    fakedialogs::reset();
}

TEST_F(FolderLogic, AFailedPrintShowsTheLowerLevelReasonAlone)
{
    // A first run counts the commands before the print, so that the second
    // run can refuse the print itself.
    std::size_t before = 0;
    {
        Mailbox box(kStore);
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        WindowRecord* cabinet = openCabinet();
        ASSERT_NE(nullptr, cabinet);
        ASSERT_NE(nullptr, open(cabinet, "Projects"));
        before = sim.events("command").size();
        TearDown();
        SetUp();
    }
    Mailbox box(kStore);
    // The fault makes the server fail command number before + 1, the first command after the
    // windows are open, that is the first print.
    Emulator sim({.faults = {"server-error=" + std::to_string(before + 1) + ":4002"}, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    // The same number of commands so far shows the second run reached the print along the same
    // path.
    ASSERT_EQ(before, sim.events("command").size());
    const int both[] = {1, 2};
    Sfo_UserCommand(projects->Handle, SFO_CMD_PRINT, both, 2);
    // One print command only: the first failure stopped the second selected entry from being
    // tried.
    ASSERT_EQ(1u, commands(sim, "132").size());  // stopped at the first failure
    ASSERT_EQ(1u, boxes().size());
    EXPECT_FALSE(boxes()[0].warning);
    EXPECT_EQ(0, boxes()[0].user);
    EXPECT_NE(0, boxes()[0].low);
    // User number 0: the box shows the lower-level reason without an "Unable to" line.
    EXPECT_EQ(std::string::npos, boxes()[0].text.find("Unable to"));

    // Without the fault both are printed, in the order selected.
    boxes().clear();
    // The fault applies to that one command number, so this run prints both, in the order
    // selected: positions 1 and 2, Bravo then Alpha.
    Sfo_UserCommand(projects->Handle, SFO_CMD_PRINT, both, 2);
    EXPECT_TRUE(boxes().empty());
    const auto prints = sim.events("print");
    ASSERT_EQ(2u, prints.size());
    EXPECT_EQ("Bravo", prints[0][2]);
    EXPECT_EQ("Alpha", prints[1][2]);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// ---------------------------------------------------------------------------
// Deleting.

TEST_F(FolderLogic, DeleteGoesFromTheLastPositionAndAFailureStopsNoOther)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    // The server refuses to delete the Waste Basket; the others go there.
    const int positions[] = {positionOf(cabinet, "Waste Basket"), positionOf(cabinet, "F4"),
                             positionOf(cabinet, "F6")};
    // In ItemRef order the Waste Basket is first, F4 fifth and F6 seventh.
    ASSERT_EQ(1, positions[0]);
    std::vector<std::string> refs;
    // The expected refs are listed from the last position back, matching the order of the delete
    // commands.
    for (int i = 2; i >= 0; --i)
        refs.push_back(std::to_string(Uwl_FindChildByNo(cabinet, positions[i])->Attr.ItemRef));
    fakefolder::gFolders.calls.clear();
    Sfo_UserCommand(cabinet->Handle, SFO_CMD_DELETE, positions, 3);

    const auto deletes = commands(sim, "165");
    ASSERT_EQ(3u, deletes.size());
    // Field 5 of each delete command is the item's ref.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(refs[i], deletes[i][5]) << i;
    EXPECT_EQ((std::vector<std::string>{"Waste Basket", "Projects", "Notices", "F3", "F5", "F7", "F8"}),
              titles(cabinet));
    EXPECT_EQ(expectedLines(cabinet, kFilingLayout), shownLines(cabinet));
    const std::string h = std::to_string(cabinet->Handle);
    // Deleting from the back keeps the earlier positions valid: removing F6 at 7 leaves F4 at 5.
    // The Waste Basket, tried last, fails after both lines are gone, and its single box comes
    // after them.
    EXPECT_EQ((std::vector<std::string>{"delete " + h + " " + std::to_string(positions[2]),
                                        "delete " + h + " " + std::to_string(positions[1]), "box"}),
              fakefolder::gFolders.calls);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1551, boxes()[0].user);
    EXPECT_NE(0, boxes()[0].low);
    // rfind with position 0 checks that the text starts with the user-level message.
    EXPECT_EQ(0u, boxes()[0].text.rfind("Unable to delete the item.\n", 0));
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

TEST_F(FolderLogic, DeletedItemsReachTheOpenWasteBasketAndFailingLineUpdatesWarn)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* basket = open(cabinet, "Waste Basket");
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, basket);
    ASSERT_NE(nullptr, projects);
    // The Waste Basket starts with its two entries, Binned and Old memo.
    ASSERT_EQ(2u, shownLines(basket).size());

    fakefolder::gFolders.calls.clear();
    const int alpha = positionOf(projects, "Alpha");
    Sfo_UserCommand(projects->Handle, SFO_CMD_DELETE, &alpha, 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ((std::vector<std::string>{"Bravo", "Charlie"}), titles(projects));
    EXPECT_EQ(expectedLines(projects, kFolderLayout), shownLines(projects));
    // The item arrived in the Waste Basket: one line added at its place.
    EXPECT_EQ(3, Uwl_CountChildren(basket));
    EXPECT_EQ(expectedLines(basket, kFolderLayout), shownLines(basket));
    EXPECT_EQ((std::vector<std::string>{"add " + std::to_string(basket->Handle) + " 0 1"}), callsFor(basket->Handle));

    // A view that cannot delete the line: the object layer warns.
    fakefolder::gFolders.fail["delete"] = -1;
    const int bravo = positionOf(projects, "Bravo");
    Sfo_UserCommand(projects->Handle, SFO_CMD_DELETE, &bravo, 1);
    EXPECT_EQ((std::vector<std::string>{"Charlie"}), titles(projects));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(2220, boxes()[0].user);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// Open items and items of a read-only folder are not changed: a rename
// (Attributes), a delete and a move out by dragging are each refused with a
// box before anything is sent.
struct Refusal {
    const char* name;
    // Runs the command on the open windows; Projects (with the text Bravo
    // open in a window) and Notices (read-only) are shown.
    std::function<void(WindowRecord* cabinet, WindowRecord* projects, WindowRecord* notices)> act;
    // The user-level message the refusal must show.
    int user;  // the box's message
};

class ChangesRefused : public FolderLogic, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ChangesRefused, WithABoxAndNothingSent)
{
    const Refusal& r = GetParam();
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    // A text window module whose Show hands out handle 700 and marks the record shown, so Bravo
    // counts as an open item.
    UccWindowModule text{};
    text.Show = [](WindowRecord* win, int, WindowRecord*) {
        win->Handle = 700;
        win->State = UWL_STATE_SHOWN;
        return 0;
    };
    text.Hide = [](WindowRecord* win) { win->State = UWL_STATE_HALFOPEN; };
    Ucc_RegisterWindowModule(OBJ_TEXT, text);
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    WindowRecord* notices = open(cabinet, "Notices");
    ASSERT_NE(nullptr, projects);
    ASSERT_NE(nullptr, notices);
    ASSERT_NE(nullptr, open(projects, "Bravo"));
    fakedialogs::reset();
    // The attributes dialog would answer with a new title, so a rename that was not refused would
    // reach the server.
    fakedialogs::gAttributesAnswer = [](const fakedialogs::Attributes&) { return std::optional<std::string>("New"); };
    const auto before = sim.events("command").size();
    const auto cabinetTitles = titles(cabinet);
    const auto projectsTitles = titles(projects);
    const auto noticesTitles = titles(notices);
    boxes().clear();

    // Any command sent, title changed or second box fails the checks below.
    r.act(cabinet, projects, notices);
    fakedialogs::reset();
    EXPECT_EQ(before, sim.events("command").size()) << "a command was sent";
    ASSERT_EQ(1u, boxes().size());
    EXPECT_FALSE(boxes()[0].warning);
    EXPECT_EQ(r.user, boxes()[0].user);
    EXPECT_EQ(0, boxes()[0].low);
    EXPECT_EQ(cabinetTitles, titles(cabinet));
    EXPECT_EQ(projectsTitles, titles(projects));
    EXPECT_EQ(noticesTitles, titles(notices));
    // The folder's own title is unchanged by the refused rename.
    EXPECT_STREQ("Projects", projects->Attr.Title);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// Like positionOf but usable from the case lambdas, which cannot reach the fixture's protected
// helpers; a missing title fails the test.
int at(const WindowRecord* win, const std::string& title)
{
    int n = 1;
    for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++n)
        if (title == c->Attr.Title) return n;
    ADD_FAILURE() << "no " << title;
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ChangesRefused,
    ::testing::Values(
        Refusal{"RenameAnOpenFolder",
                [](WindowRecord* cabinet, WindowRecord*, WindowRecord*) {
                    const int p = at(cabinet, "Projects");
                    Sfo_UserCommand(cabinet->Handle, SFO_CMD_ATTRIBUTES, &p, 1);
                },
                3701},
        Refusal{"RenameAnOpenText",
                [](WindowRecord*, WindowRecord* projects, WindowRecord*) {
                    const int p = at(projects, "Bravo");
                    Sfo_UserCommand(projects->Handle, SFO_CMD_ATTRIBUTES, &p, 1);
                },
                3701},
        Refusal{"RenameInAReadOnlyFolder",
                [](WindowRecord*, WindowRecord*, WindowRecord* notices) {
                    const int p = at(notices, "Holiday");
                    Sfo_UserCommand(notices->Handle, SFO_CMD_ATTRIBUTES, &p, 1);
                },
                SFO_ERR_READONLY},
        Refusal{"DeleteInAReadOnlyFolder",
                [](WindowRecord*, WindowRecord*, WindowRecord* notices) {
                    const int p[] = {at(notices, "Archive"), at(notices, "Holiday")};
                    Sfo_UserCommand(notices->Handle, SFO_CMD_DELETE, p, 2);
                },
                SFO_ERR_READONLY},
        Refusal{"MoveOutOfAReadOnlyFolder",
                [](WindowRecord*, WindowRecord* projects, WindowRecord* notices) {
                    const int p = at(notices, "Holiday");
                    int none = 0;
                    Sdd_UserDragCommand(notices->Handle, &p, 1, projects->Handle, &none, 0, 0);
                },
                SFO_ERR_READONLY},
        Refusal{"MoveIntoAFolderOfAReadOnlyFolder",
                [](WindowRecord*, WindowRecord*, WindowRecord* notices) {
                    const int p = at(notices, "Holiday");
                    int archive = at(notices, "Archive");
                    Sdd_UserDragCommand(notices->Handle, &p, 1, notices->Handle, &archive, 1, 0);
                },
                SFO_ERR_READONLY}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Every path that deletes an item shows it in the open Waste Basket: Items >
// Delete in the In Tray and in a folder, and Close And Delete in the window
// of a message opened from either.
struct DeletePath {
    const char* name;
    // The title the deleted item is looked for by in the Waste Basket.
    const char* title;  // the item deleted
    // Deletes it; the Waste Basket is open.
    std::function<void(WindowRecord* cabinet)> act;
};

class DeletedReachTheWasteBasket : public FolderLogic, public ::testing::WithParamInterface<DeletePath> {};

TEST_P(DeletedReachTheWasteBasket, OneLineAddedAtItsPlace)
{
    const DeletePath& p = GetParam();
    // The store gains one In Tray message for the In Tray paths.
    Mailbox box(std::string(kStore) + "message\tIn Tray\tInbox note\npart\ttext\tT\n| x\n");
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    // Child 1 of gptFolderWin opens the In Tray, which sets gptIntrayWin.
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
    ASSERT_NE(nullptr, gptIntrayWin);
    WindowRecord* basket = open(cabinet, "Waste Basket");
    ASSERT_NE(nullptr, basket);
    // The item must not be in the Waste Basket before the delete.
    ASSERT_EQ(0, positionOf(basket, p.title));
    fakefolder::gFolders.calls.clear();

    p.act(cabinet);
    // One delete reaches the server, and its last field names the Waste Basket.
    ASSERT_EQ(1u, sim.events("delete").size());
    EXPECT_EQ("waste-basket", sim.events("delete")[0].back());
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_NE(0, positionOf(basket, p.title)) << "the record";
    // The Waste Basket's two entries plus the deleted item.
    EXPECT_EQ(3, Uwl_CountChildren(basket));
    EXPECT_EQ(expectedLines(basket, kFolderLayout), shownLines(basket)) << "the lines";
    EXPECT_EQ((std::vector<std::string>{"add " + std::to_string(basket->Handle) + " 0 1"}), callsFor(basket->Handle));
}

// Opens the message through its container's Open command and reads it
// whole; the message window's handle.
int openAndRead(WindowRecord* container, const std::string& title)
{
    int position = 0;
    int n = 1;
    for (const ChildRecord* c = container->FirstChild; c != nullptr; c = c->Next, ++n)
        if (title == c->Attr.Title) position = n;
    EXPECT_NE(0, position) << title;
    // The In Tray's command takes no window handle; folders take their own.
    if (container == gptIntrayWin) {
        Sin_UserCommand(SIN_CMD_OPEN, &position, 1);
    } else {
        Sfo_UserCommand(container->Handle, SFO_CMD_OPEN, &position, 1);
    }
    // The message window the Open command left in gptCurrentUpdateWin.
    WindowRecord* message = gptCurrentUpdateWin;
    EXPECT_NE(nullptr, message);
    const int handle = message != nullptr ? message->Handle : 0;
    // Reads until Sms_ReadChildren returns nonzero; the 1000-step cap keeps a read that never
    // completes from hanging the test.
    for (int steps = 0; steps < 1000 && Sms_ReadChildren(0, -1) == 0; ++steps) {
    }
    return handle;
}

// The free-function form of FolderLogic::open, for the case lambdas that cannot reach the
// fixture's protected members.
WindowRecord* openedFolder(WindowRecord* container, const std::string& title)
{
    int position = 0;
    int n = 1;
    for (const ChildRecord* c = container->FirstChild; c != nullptr; c = c->Next, ++n)
        if (title == c->Attr.Title) position = n;
    EXPECT_NE(0, position) << title;
    const std::uint32_t ref = Uwl_FindChildByNo(container, position)->Attr.ItemRef;
    Sfo_UserCommand(container->Handle, SFO_CMD_OPEN, &position, 1);
    return Uwl_FindOpenWindow(container, ref);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeletedReachTheWasteBasket,
    ::testing::Values(
        DeletePath{"InTrayDelete", "Inbox note",
                   [](WindowRecord*) {
                       const int one = 1;
                       Sin_UserCommand(SIN_CMD_DELETE, &one, 1);
                   }},
        DeletePath{"InTrayMessageCloseAndDelete", "Inbox note",
                   [](WindowRecord*) {
                       const int handle = openAndRead(gptIntrayWin, "Inbox note");
                       Sms_UserCommand(handle, SMS_CMD_CLOSEDELETE, nullptr, 0);
                       EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
                   }},
        DeletePath{"FolderDelete", "Alpha",
                   [](WindowRecord* cabinet) {
                       WindowRecord* projects = openedFolder(cabinet, "Projects");
                       ASSERT_NE(nullptr, projects);
                       int position = 0;
                       int n = 1;
                       for (const ChildRecord* c = projects->FirstChild; c != nullptr; c = c->Next, ++n)
                           if (std::string(c->Attr.Title) == "Alpha") position = n;
                       Sfo_UserCommand(projects->Handle, SFO_CMD_DELETE, &position, 1);
                   }},
        DeletePath{"FolderMessageCloseAndDelete", "Memo",
                   [](WindowRecord* cabinet) {
                       WindowRecord* projects = openedFolder(cabinet, "Projects");
                       ASSERT_NE(nullptr, projects);
                       WindowRecord* charlie = openedFolder(projects, "Charlie");
                       ASSERT_NE(nullptr, charlie);
                       const int handle = openAndRead(charlie, "Memo");
                       Sms_UserCommand(handle, SMS_CMD_CLOSEDELETE, nullptr, 0);
                       EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
                   }}),
    [](const ::testing::TestParamInfo<DeletePath>& info) { return std::string(info.param.name); });

// One line changed by the object layer: each kind reaches its view call on
// the folder's own window; a failing call gives 1502; unknown kinds do
// nothing.
TEST_F(FolderLogic, LineUpdatesReachTheirViewCallAndAFailureGives1502)
{
    // Sfo_UpdateFolderDisplay is called directly with one line change at a time, against the
    // recording view's calls for Projects.
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    ChildRecord* alpha = Uwl_FindChildByNo(projects, positionOf(projects, "Alpha"));
    ASSERT_NE(nullptr, alpha);
    const std::string alphaLine = Ula_FormatChildString(&alpha->Attr, kFolderLayout, ULA_KIND_FOLDER);
    const std::string h = std::to_string(projects->Handle);

    // The kind and position passed, whether Alpha's record goes with them, the view call made to
    // fail, the single call expected, and the result expected.
    struct UpdateCase {
        WindowUpdateKind kind;
        int position;
        bool withChild;
        const char* failing;  // the view call told to fail, or ""
        std::string call;     // the view call expected, "" none
        int result;
    };
    // Kinds past UCC_UPDATE_REFILL and negative ones return 0 with no call; each failing call
    // returns 1 and leaves 1502.
    const UpdateCase cases[] = {
        {UCC_UPDATE_ADDED, 2, true, "", "add " + h + " 2 1", 0},
        {UCC_UPDATE_CHANGED, 3, true, "", "update " + h + " 3", 0},
        {UCC_UPDATE_DELETED, 1, false, "", "delete " + h + " 1", 0},
        {UCC_UPDATE_RAISE, 0, false, "", "raise " + h, 0},
        {UCC_UPDATE_REFILL + 1, 1, true, "", "", 0},
        {-1, 1, true, "", "", 0},
        {UCC_UPDATE_ADDED, 1, true, "add", "add " + h + " 1 1", 1},
        {UCC_UPDATE_CHANGED, 1, true, "update", "update " + h + " 1", 1},
        {UCC_UPDATE_DELETED, 1, false, "delete", "delete " + h + " 1", 1},
        {UCC_UPDATE_RAISE, 0, false, "raise", "raise " + h, 1},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " failing '" << c.failing << "'");
        fakefolder::gFolders.calls.clear();
        fakefolder::gFolders.fail.clear();
        // An empty name means no call is made to fail.
        if (*c.failing != '\0') fakefolder::gFolders.fail[c.failing] = -1;
        // Clears the error so lowNumber shows only what this call set.
        Err_Clear();
        const std::vector<std::string> before = shownLines(projects);
        // The cases run in turn on the same view lines, so those lines drift from the record; the
        // refill below starts from stale lines for that reason.
        EXPECT_EQ(c.result, Sfo_UpdateFolderDisplay(projects, c.withChild ? alpha : nullptr, c.position, c.kind));
        EXPECT_EQ(c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call},
                  fakefolder::gFolders.calls);
        EXPECT_EQ(c.result != 0 ? 1502 : 0, tGlobalError.lowNumber);
        if (c.result != 0 || c.call.empty()) {
            EXPECT_EQ(before, shownLines(projects));
        } else if (c.kind == UCC_UPDATE_ADDED) {
            ASSERT_EQ(before.size() + 1, shownLines(projects).size());
            // The added line lands at index position - 1: position 2 goes to index 1.
            EXPECT_EQ(alphaLine, shownLines(projects)[c.position - 1]);
        } else if (c.kind == UCC_UPDATE_CHANGED) {
            EXPECT_EQ(alphaLine, shownLines(projects)[c.position - 1]);
        } else if (c.kind == UCC_UPDATE_DELETED) {
            EXPECT_EQ(before.size() - 1, shownLines(projects).size());
        }
    }
    fakefolder::gFolders.fail.clear();
    Err_Clear();
    EXPECT_TRUE(boxes().empty());

    // A refill makes every line again from the record, whatever the lines
    // were; a failing view call gives 1503.
    fakefolder::gFolders.calls.clear();
    // Whatever the view held, a refill must clear it, add every entry in one batch of three, and
    // show the list.
    fakefolder::window(projects->Handle)->lines = {"stale"};
    EXPECT_EQ(0, Sfo_UpdateFolderDisplay(projects, nullptr, 0, UCC_UPDATE_REFILL));
    EXPECT_EQ((std::vector<std::string>{"clear " + h, "add " + h + " 0 3", "showchildren " + h}),
              fakefolder::gFolders.calls);
    EXPECT_EQ(expectedLines(projects, kFolderLayout), shownLines(projects));
    // A failed add during a refill returns 1 and leaves 1503 rather than 1502.
    fakefolder::gFolders.fail["add"] = -1;
    EXPECT_EQ(1, Sfo_UpdateFolderDisplay(projects, nullptr, 0, UCC_UPDATE_REFILL));
    EXPECT_EQ(1503, tGlobalError.lowNumber);
    fakefolder::gFolders.fail.clear();
    Err_Clear();
}

// ---------------------------------------------------------------------------
// Dropped commands.

TEST_F(FolderLogic, CommandsAreDroppedWhileBusyAndAfterClose)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    const int handle = projects->Handle;
    const std::uint32_t ref = Uwl_FindChildByNo(cabinet, positionOf(cabinet, "Projects"))->Attr.ItemRef;
    const int one = 1;
    // Both nonzero guard values make commands be dropped.
    for (int busy : {1, 2}) {
        GlobalInCallbackLoop = busy;
        fakefolder::gFolders.calls.clear();
        const auto before = sim.events("command").size();
        Sfo_UserCommand(handle, SFO_CMD_SORTTITLE, nullptr, 0);
        Sfo_UserCommand(handle, SFO_CMD_DELETE, &one, 1);
        // The dropped sort only puts the View toggles back to the order kept.
        EXPECT_EQ(std::vector<std::string>{"sortmenu " + std::to_string(handle) + " 5 0"}, fakefolder::gFolders.calls);
        EXPECT_EQ(before, sim.events("command").size());
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(SORT_ITEMREF, projects->SortOrder);
        // A dropped command leaves the guard as it found it.
        EXPECT_EQ(busy, GlobalInCallbackLoop);
    }
    GlobalInCallbackLoop = 0;

    Sfo_UserCommand(handle, SFO_CMD_CLOSE, nullptr, 0);
    // After Close no open record for Projects remains, its window is gone and slot 1 is free.
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(cabinet, ref));
    EXPECT_EQ(nullptr, fakefolder::window(handle));
    EXPECT_EQ(0, gFoldersInUse[1]);
    fakefolder::gFolders.calls.clear();
    const auto before = sim.events("command").size();
    // The handle no longer belongs to any shown record, so every command, Close included, is
    // dropped without a view call, box or server command.
    for (int code : {SFO_CMD_OPEN, SFO_CMD_DELETE, SFO_CMD_PRINT, SFO_CMD_SORTTITLE, SFO_CMD_CLOSE})
        Sfo_UserCommand(handle, code, &one, 1);
    EXPECT_TRUE(fakefolder::gFolders.calls.empty());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(before, sim.events("command").size());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// ---------------------------------------------------------------------------
// The line limit and failing views.

TEST_F(FolderLogic, MoreThanAThousandItemsWarnBeforeTheLastBatch)
{
    // 1001 texts titled T0001 to T1001, one more than the line limit.
    std::string store = "folder\tFiling Cabinet\tBig\n";
    char title[32];
    for (int i = 1; i <= 1001; ++i) {
        std::snprintf(title, sizeof title, "T%04d", i);
        store += std::string("text\tFiling Cabinet/Big\t") + title + "\n";
    }
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    fakefolder::gFolders.calls.clear();
    WindowRecord* big = open(cabinet, "Big");
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(1001, Uwl_CountChildren(big));
    // The record holds all 1001 entries, but the view shows only the first 1000.
    EXPECT_EQ(expectedLines(big, kFolderLayout, 1000), shownLines(big));

    // One warning under 1559, with no lower-level number.
    ASSERT_EQ(1u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(1559, boxes()[0].user);
    EXPECT_EQ(0, boxes()[0].low);
    EXPECT_NE(std::string::npos, boxes()[0].text.find("Only the first 1000 will be shown"));

    // The warning came between the batches and the last one.
    const auto& calls = fakefolder::gFolders.calls;
    // The box's place among the view calls splits the add batches into those before it and those
    // after it.
    const auto boxAt = std::find(calls.begin(), calls.end(), "box");
    ASSERT_NE(calls.end(), boxAt);
    const std::string add = "add " + std::to_string(big->Handle) + " 0 ";
    int addsBefore = 0, addsAfter = 0, linesAdded = 0;
    // Only batch adds for this handle, whose call starts with the handle and position 0, are
    // counted; each adds at most 100 lines, and together they add 1000.
    for (auto it = calls.begin(); it != calls.end(); ++it) {
        if (it->rfind(add, 0) != 0) continue;
        (it < boxAt ? addsBefore : addsAfter) += 1;
        const int n = std::stoi(it->substr(add.size()));
        EXPECT_LE(n, 100);
        linesAdded += n;
    }
    EXPECT_GE(addsBefore, 1);
    // Exactly one batch comes after the warning, straight after it, and the list is shown last.
    EXPECT_EQ(1, addsAfter);
    EXPECT_EQ(add, (boxAt + 1)->substr(0, add.size()));
    EXPECT_EQ("showchildren " + std::to_string(big->Handle), calls.back());
    EXPECT_EQ(1000, linesAdded);
}

TEST_F(FolderLogic, LongLinesReachTheViewInBatchesOfFewerThan4000Bytes)
{
    // 60 entries with 200-character titles: about 16 lines a batch.
    std::string store = "folder\tFiling Cabinet\tLong\n";
    for (int i = 1; i <= 60; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i);
        store += "text\tFiling Cabinet/Long\t" + std::string(number) + std::string(197, 'x') + "\n";
    }
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    // addBytes is cleared so only the folder's own batches are counted.
    fakefolder::gFolders.addBytes.clear();
    WindowRecord* longFolder = open(cabinet, "Long");
    ASSERT_NE(nullptr, longFolder);
    ASSERT_EQ(60, Uwl_CountChildren(longFolder));
    EXPECT_EQ(expectedLines(longFolder, kFolderLayout), shownLines(longFolder));
    const auto& sizes = fakefolder::gFolders.addBytes;
    std::size_t total = 0;
    for (std::size_t bytes : sizes) {
        EXPECT_LT(bytes, 4000u);
        total += bytes;
    }
    std::size_t expected = 0;
    // Each line counts with one extra byte, the size the recorded batches add up to.
    for (const std::string& line : expectedLines(longFolder, kFolderLayout)) expected += line.size() + 1;
    EXPECT_EQ(expected, total);
    // As few batches as the limit allows: each but the last was full.
    EXPECT_GE(sizes.size(), (expected + 3999) / 4000);
    // Each batch but the last is within 300 bytes of the limit, so no batch was sent much short of
    // full.
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_GT(sizes[i] + 300, 4000u) << i;
    EXPECT_TRUE(boxes().empty());
}

struct RefillFailure {
    // The view call made to fail, the result it returns, and the lower-level number expected.
    const char* call;
    int viewResult;
    int lowNumber;
};

class FolderShowFails : public FolderLogic, public ::testing::WithParamInterface<RefillFailure> {};

TEST_P(FolderShowFails, LeavesNoWindowNoSlotAndNoRecordBehind)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    const std::uint32_t ref = Uwl_FindChildByNo(cabinet, positionOf(cabinet, "Projects"))->Attr.ItemRef;
    // The named view call returns the given result while Projects opens.
    fakefolder::gFolders.fail[GetParam().call] = GetParam().viewResult;
    fakefolder::gFolders.calls.clear();
    EXPECT_EQ(nullptr, open(cabinet, "Projects"));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1550, boxes()[0].user);
    EXPECT_EQ(GetParam().lowNumber, boxes()[0].low);
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(cabinet, ref));
    EXPECT_EQ(0, gFoldersInUse[1]);
    const auto& calls = fakefolder::gFolders.calls;
    ASSERT_FALSE(calls.empty());
    // The first folder window opened after the Filing Cabinet gets WFO_HANDLEBASE + 1; when show
    // fails with 0, the call is recorded with handle 0.
    const int handle = WFO_HANDLEBASE + 1;
    if (std::string(GetParam().call) == "show") {
        EXPECT_EQ("show 0", calls[0]);
    } else {
        // Shown, then closed again once.
        EXPECT_EQ("show " + std::to_string(handle), calls[0]);
        const auto closes = std::count(calls.begin(), calls.end(), "close " + std::to_string(handle));
        EXPECT_EQ(1, closes);
    }
    EXPECT_EQ(nullptr, fakefolder::window(handle));
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // The view recovers: the same folder opens into the freed slot.
    fakefolder::gFolders.fail.clear();
    boxes().clear();
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    EXPECT_EQ(1, projects->Slot);
    EXPECT_EQ(expectedLines(projects, kFolderLayout), shownLines(projects));
    EXPECT_TRUE(boxes().empty());
}

// A show that returns 0 gives 1504; a failing clear, add or showchildren gives 1503.
INSTANTIATE_TEST_SUITE_P(ViewResults, FolderShowFails,
                         ::testing::Values(RefillFailure{"show", 0, 1504}, RefillFailure{"clear", -1, 1503},
                                           RefillFailure{"add", -2, 1503}, RefillFailure{"showchildren", -1, 1503}));

TEST_F(FolderLogic, AFailedRefillAfterASortShowsItsMessage)
{
    Mailbox box(kStore);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    WindowRecord* cabinet = openCabinet();
    ASSERT_NE(nullptr, cabinet);
    WindowRecord* projects = open(cabinet, "Projects");
    ASSERT_NE(nullptr, projects);
    // The sort succeeds, but the refill after it fails on add.
    fakefolder::gFolders.fail["add"] = -1;
    Sfo_UserCommand(projects->Handle, SFO_CMD_SORTTITLE, nullptr, 0);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(1558, boxes()[0].user);
    // The sort's own message, 1558, over the refill's 1503; the window stays shown and its list is
    // shown again last.
    EXPECT_EQ(1503, boxes()[0].low);
    // The window stays, its list shown again.
    EXPECT_EQ(UWL_STATE_SHOWN, projects->State);
    EXPECT_EQ("showchildren " + std::to_string(projects->Handle), callsFor(projects->Handle).back());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// ---------------------------------------------------------------------------
// The send window's parts pane.

TEST_F(FolderLogic, WithoutTheSendWindowsListOperationsThePaneIsRefusedWith1298)
{
    // A message record with SendMark set; Sfo_ShowFolderWindow lists such a record in the send
    // window's pane instead of opening a folder window.
    WindowRecord* composed = Uwl_AddNewWin("Draft", "", "", "", "");
    ASSERT_NE(nullptr, composed);
    composed->Attr.Type = OBJ_MESSAGE;
    composed->SendMark = 1;
    // One operation missing is as good as none.
    SfoPaneView partial = fakefolder::paneView();
    partial.Raise = nullptr;
    Sfo_SetPaneView(partial);
    EXPECT_EQ(1, Sfo_ShowFolderWindow(composed, UCC_MODE_EDIT));
    EXPECT_EQ(1298, tGlobalError.lowNumber);
    // The refused pane takes no handle and no slot, and makes no view call.
    EXPECT_EQ(0, composed->Handle);
    EXPECT_NE(UWL_STATE_SHOWN, composed->State);
    EXPECT_TRUE(fakefolder::gFolders.calls.empty());
    EXPECT_EQ((std::vector<int>(SFO_SLOTS, 0)), std::vector<int>(gFoldersInUse, gFoldersInUse + SFO_SLOTS));
    Err_Clear();
    // A line update on the refused pane fails the same way.
    EXPECT_EQ(1, Sfo_UpdateFolderDisplay(composed, nullptr, 1, UCC_UPDATE_DELETED));
    EXPECT_EQ(1298, tGlobalError.lowNumber);
    Err_Clear();
    // Commands for the pane find no shown record and are dropped.
    const int one = 1;
    // SPH_SENDWINDOW has no shown record, so the command is dropped without a box.
    Sfo_UserCommand(SPH_SENDWINDOW, SFO_CMD_OPEN, &one, 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(fakefolder::gFolders.calls.empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// The open mode a part reaches its window with.
int gPartOpenMode = -1;
// Records the mode the part's window was asked for and marks the record shown.
int recordPartShow(WindowRecord* win, int openMode, WindowRecord*)
{
    gPartOpenMode = openMode;
    win->State = UWL_STATE_SHOWN;
    return 0;
}

TEST_F(FolderLogic, ThePartsPaneListsTheMessageThroughTheSendWindowInSlot9)
{
    Sfo_SetPaneView(fakefolder::paneView());
    WindowRecord* composed = Uwl_AddNewWin("Draft", "", "", "", "");
    ASSERT_NE(nullptr, composed);
    composed->Attr.Type = OBJ_MESSAGE;
    composed->SendMark = 1;
    // ListRef is -1 for the composed message.
    composed->ListRef = -1;
    const char* const parts[] = {"Recipients", "Message text", "Notes"};
    const ObjectType types[] = {OBJ_DISTLIST, OBJ_TEXT, OBJ_TEXT};
    for (int i = 0; i < 3; ++i) {
        ChildRecord* c = Uwl_AddChildToWin(composed, parts[i], "", "", "", "");
        ASSERT_NE(nullptr, c);
        c->Attr.Type = types[i];
        // ItemRefs 1 to 3 in list order.
        c->Attr.ItemRef = static_cast<std::uint32_t>(i + 1);
    }
    const std::string pane = std::to_string(SPH_SENDWINDOW);

    // Shown: slot 9 and handle -3, no folder window, no slot taken, no View
    // menu; the lines in the folders' layout.
    gOpeningFC = 0;
    ASSERT_EQ(0, Sfo_ShowFolderWindow(composed, UCC_MODE_EDIT)) << tGlobalError.lowText;
    // Pane records take SPH_SENDWINDOW as their handle and SFO_PANESLOT as their slot, and
    // gFoldersInUse stays all zero.
    EXPECT_EQ(SPH_SENDWINDOW, composed->Handle);
    EXPECT_EQ(SFO_PANESLOT, composed->Slot);
    EXPECT_EQ(UWL_STATE_SHOWN, composed->State);
    EXPECT_EQ((std::vector<int>(SFO_SLOTS, 0)), std::vector<int>(gFoldersInUse, gFoldersInUse + SFO_SLOTS));
    // The fill is a clear, one add of three lines and showchildren, with no sort-menu call.
    EXPECT_EQ((std::vector<std::string>{"clear " + pane, "add " + pane + " 0 3", "showchildren " + pane}),
              fakefolder::gFolders.calls);
    EXPECT_EQ(expectedLines(composed, kFolderLayout), fakefolder::gFolders.pane.lines);

    // Line updates go to the send window's operations.
    ChildRecord* notes = Uwl_FindChildByNo(composed, 3);
    const struct {
        WindowUpdateKind kind;
        int position;
        ChildRecord* child;
        std::string call;
    } updates[] = {
        {UCC_UPDATE_CHANGED, 1, notes, "update " + pane + " 1"},
        {UCC_UPDATE_ADDED, 2, notes, "add " + pane + " 2 1"},
        {UCC_UPDATE_DELETED, 1, nullptr, "delete " + pane + " 1"},
        {UCC_UPDATE_RAISE, 0, nullptr, "raise " + pane},
    };
    for (const auto& u : updates) {
        SCOPED_TRACE(u.call);
        fakefolder::gFolders.calls.clear();
        EXPECT_EQ(0, Sfo_UpdateFolderDisplay(composed, u.child, u.position, u.kind));
        EXPECT_EQ(std::vector<std::string>{u.call}, fakefolder::gFolders.calls);
    }
    const std::string notesLine = Ula_FormatChildString(&notes->Attr, kFolderLayout, ULA_KIND_FOLDER);
    const std::string textLine =
        Ula_FormatChildString(&Uwl_FindChildByNo(composed, 2)->Attr, kFolderLayout, ULA_KIND_FOLDER);
    EXPECT_EQ((std::vector<std::string>{notesLine, textLine, notesLine}),
              fakefolder::gFolders.pane.lines);
    // A failing pane update returns 1 and leaves 1502, as for a folder window.
    fakefolder::gFolders.fail["update"] = -1;
    EXPECT_EQ(1, Sfo_UpdateFolderDisplay(composed, notes, 1, UCC_UPDATE_CHANGED));
    EXPECT_EQ(1502, tGlobalError.lowNumber);
    fakefolder::gFolders.fail.clear();
    Err_Clear();

    // Open on a part, from the send window's pane: editable.
    UccWindowModule partWindow{};
    // Position 2 is "Message text", an OBJ_TEXT, so Open reaches recordPartShow.
    partWindow.Show = recordPartShow;
    Ucc_RegisterWindowModule(OBJ_TEXT, partWindow);
    const int second = 2;
    Sfo_UserCommand(SPH_SENDWINDOW, SFO_CMD_OPEN, &second, 1);
    // The empty module goes back in straight after, so no later open in this test reaches
    // recordPartShow.
    Ucc_RegisterWindowModule(OBJ_TEXT, UccWindowModule{});
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    // Opened from the send window's pane, the part's window gets edit mode.
    EXPECT_EQ(UCC_MODE_EDIT, gPartOpenMode);

    // Hiding the pane leaves the send window's record and the slots alone.
    fakefolder::gFolders.calls.clear();
    // Hiding the pane makes no view call and leaves every slot free.
    Sfo_HideFolderWindow(composed);
    EXPECT_TRUE(fakefolder::gFolders.calls.empty());
    EXPECT_EQ((std::vector<int>(SFO_SLOTS, 0)), std::vector<int>(gFoldersInUse, gFoldersInUse + SFO_SLOTS));

    // A pane that cannot be filled fails with 1503.
    composed->State = UWL_STATE_HALFOPEN;
    fakefolder::gFolders.fail["add"] = -1;
    EXPECT_EQ(1, Sfo_ShowFolderWindow(composed, UCC_MODE_EDIT));
    EXPECT_EQ(1503, tGlobalError.lowNumber);
    fakefolder::gFolders.fail.clear();
    Err_Clear();
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

}  // namespace
