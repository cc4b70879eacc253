// Copy and move of entries (the drop of a drag) and the question before a
// deferred message of the Pending list is cancelled, with the real object
// layer against the mail-server emulator: what reaches the server (its
// command log), what the registry holds afterwards and what the windows are
// told, through recording window modules.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "sessionlink.h"
#include "ucontain.h"
#include "ucontain_move.h"
#include "uwinlist.h"

namespace {

using testsupport::Emulator;
using testsupport::EmulatorOptions;

// ---------------------------------------------------------------------------
// Recording window modules: every list window is "shown" with its own handle.

std::vector<std::string> gCalls;
int gNextHandle = 100;

std::string label(const WindowRecord* win) { return win->Attr.Title != nullptr ? win->Attr.Title : "?"; }

int recShow(WindowRecord* win, int, WindowRecord*)
{
    win->Handle = gNextHandle++;
    win->State = UWL_STATE_SHOWN;
    gCalls.push_back("show " + label(win));
    return 0;
}
void recHide(WindowRecord* win) { gCalls.push_back("hide " + label(win)); }
int recUpdate(WindowRecord* win, ChildRecord* child, int position, WindowUpdateKind kind)
{
    std::string what = "update " + label(win) + " kind " + std::to_string(kind) + " at " + std::to_string(position);
    if (child != nullptr && child->Attr.Title != nullptr) what += " " + std::string(child->Attr.Title);
    gCalls.push_back(what);
    return 0;
}
void recRaise(WindowRecord* win) { gCalls.push_back("raise " + label(win)); }

// The question box: records the question and gives the scripted answer.
std::vector<std::string> gQuestions;
int gAnswer = 1;
int recQuestion(const char* question, const char* label1, const char* label2, const char* label3)
{
    gQuestions.push_back(std::string(question) + "|" + label1 + "|" + label2 + "|" + label3);
    return gAnswer;
}

// A mailbox with the sample's users and a demo store given as text.
class Mailbox {
public:
    explicit Mailbox(const std::string& store)
    {
        char pattern[] = "/tmp/amberlin-move-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir_ = made != nullptr ? made : "/nonexistent";
        namespace fs = std::filesystem;
        fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/users", dir_ + "/users");
        fs::create_directory(dir_ + "/store");
        std::ofstream(dir_ + "/store/demo") << store;
    }
    ~Mailbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

const long kFuture = static_cast<long>(std::time(nullptr)) + 30L * 24 * 3600;

// Projects holds a subfolder, two messages, a text and a distribution list;
// the Out Tray one held message; the Pending list a message deferred to the
// future, one deferred to the past and one awaiting acknowledgement.
std::string store()
{
    return "folder\tFiling Cabinet\tProjects\n"
           "folder\tFiling Cabinet/Projects\tSub\n"
           "message\tFiling Cabinet/Projects\tAlpha\n"
           "part\ttext\tBody\n"
           "| alpha\n"
           "message\tFiling Cabinet/Projects\tBeta message with a title longer than thirty\n"
           "text\tFiling Cabinet/Projects\tNotes\n"
           "| a note\n"
           "dl\tFiling Cabinet/Projects\tTeam\n"
           "message\tOut Tray\tHeld\n"
           "message\tPending\tLater deferred message with a long title\n"
           "deferred\t" + std::to_string(kFuture) + "\n"
           "deferral\tDEF77\n"
           "message\tPending\tWas deferred\n"
           "deferred\t1000000000\n"
           "deferral\tDEF78\n"
           "message\tPending\tAwaiting\n";
}

class UccMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = tGlobalConfig;
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
        tGlobalConfig.HostTraceLevel = 0;
        tGlobalConfig.FileCabinetSort = SORT_TITLE;
        tGlobalConfig.FolderSort = SORT_TITLE;
        tGlobalConfig.OutraySort = SORT_ITEMREF;
        Imi_Disconnect();
        Err_Clear();
        gCalls.clear();
        gQuestions.clear();
        gAnswer = 1;
        oldServices_ = Csv_Install({nullptr, nullptr, recQuestion});
        const UccWindowModule module{recShow, recHide, recUpdate, recRaise, nullptr};
        for (ObjectType kind : {UCC_KIND_ROOT, OBJ_INTRAY, OBJ_OUTTRAY, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_MESSAGE,
                                OBJ_REPORT})
            Ucc_RegisterWindowModule(kind, module);
    }
    void TearDown() override
    {
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        Ucc_ClearWindowModules();
        Ucc_SetPendingDeleteCheck(nullptr);
        Ucc_SetMergeHook(OBJ_TEXT, nullptr);
        Imi_Disconnect();
        Csv_Install(oldServices_);
        tGlobalConfig = saved_;
        Err_Clear();
    }

    // Logs on and builds the root (with the Pending list open).
    void start()
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_NE(nullptr, gptPendingWin);
    }
    // Opens the entry with that title of the container (its window shown).
    static WindowRecord* open(WindowRecord* container, const std::string& title)
    {
        const int pos = positionOf(container, title);
        EXPECT_NE(0, pos) << title;
        if (pos == 0) return nullptr;
        EXPECT_EQ(0, Ucc_OpenChild(container, pos, UCC_MODE_EDIT)) << tGlobalError.lowText;
        ChildRecord* entry = Uwl_FindChildByNo(container, pos);
        return entry != nullptr ? Uwl_FindOpenWindow(container, entry->Attr.ItemRef) : nullptr;
    }
    // The Filing Cabinet (entry 4 of the root) and its folder Projects, both shown.
    WindowRecord* projects()
    {
        EXPECT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
        cabinet_ = Uwl_FindOpenWindow(gptFolderWin, 4);
        return cabinet_ != nullptr ? open(cabinet_, "Projects") : nullptr;
    }
    // The Out Tray (entry 2 of the root), shown.
    static WindowRecord* outTray()
    {
        EXPECT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
        EXPECT_NE(nullptr, gptOutTrayWin);
        return gptOutTrayWin;
    }
    static int positionOf(const WindowRecord* win, const std::string& title)
    {
        int n = 1;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++n)
            if (title == c->Attr.Title) return n;
        return 0;
    }
    static std::uint32_t refOf(const WindowRecord* win, const std::string& title)
    {
        const ChildRecord* c = Uwl_FindChildByNo(win, positionOf(win, title));
        return c != nullptr ? c->Attr.ItemRef : 0;
    }
    static std::vector<std::string> titles(const WindowRecord* win)
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
        return out;
    }
    static bool has(const std::vector<std::string>& list, const std::string& item)
    {
        for (const auto& s : list)
            if (s == item) return true;
        return false;
    }
    // The commands of one code in the emulator's log, fields from the code on.
    static std::vector<std::vector<std::string>> commands(const Emulator& sim, const std::string& code)
    {
        std::vector<std::vector<std::string>> out;
        for (auto& c : sim.events("command"))
            if (c.size() > 1 && c[1] == code) out.emplace_back(c.begin() + 1, c.end());
        return out;
    }
    // The codes of the commands from the first-th on, without the report
    // requests (180) by which the client fetches the text of a server error.
    static std::vector<std::string> codesSince(const Emulator& sim, std::size_t first)
    {
        std::vector<std::string> out;
        const auto all = sim.events("command");
        for (std::size_t i = first; i < all.size(); ++i) {
            const std::string code = all[i].size() > 1 ? all[i][1] : "";
            if (code != "180") out.push_back(code);
        }
        return out;
    }
    static std::string str(std::uint32_t v) { return std::to_string(v); }
    static std::string str(int v) { return std::to_string(v); }

    WindowRecord* cabinet_ = nullptr;
    GlobalConfigRecord saved_{};
    SessionServices oldServices_{};
};

// ---------------------------------------------------------------------------
// Where the drop goes.

TEST_F(UccMove, MoveOntoAFolderLineMovesIntoThatFolder)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    const int alpha = positionOf(folder, "Alpha");
    const int sub = positionOf(folder, "Sub");
    const std::uint32_t alphaRef = refOf(folder, "Alpha");
    const std::uint32_t subRef = refOf(folder, "Sub");
    const std::size_t before = sim.events("command").size();
    gCalls.clear();

    ASSERT_EQ(0, Ucc_CopyMove(folder, folder, &alpha, 1, sub, 0)) << tGlobalError.lowText;

    // Moved at the server into Sub; the destination folder is not listed again
    // (the item went into one of its entries, not into it).
    EXPECT_EQ((std::vector<std::string>{"162"}), codesSince(sim, before));
    const auto moves = commands(sim, "162");
    ASSERT_EQ(1u, moves.size());
    // Fields 3 to 6: source list and item, destination list and item.
    EXPECT_EQ((std::vector<std::string>{str(folder->ListRef), str(alphaRef), str(folder->ListRef), str(subRef)}),
              std::vector<std::string>(moves[0].begin() + 3, moves[0].begin() + 7));
    const auto logged = sim.events("move");
    ASSERT_EQ(1u, logged.size());
    EXPECT_EQ("Alpha", logged[0][1]);
    EXPECT_EQ("Sub", logged[0][2]);
    // The line leaves the folder window.
    EXPECT_FALSE(has(titles(folder), "Alpha"));
    EXPECT_EQ((std::vector<std::string>{"update Projects kind 1 at " + str(alpha)}), gCalls);
}

TEST_F(UccMove, APositionGivenTwiceIsMovedOnce)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    const int alpha = positionOf(folder, "Alpha");
    const int twice[] = {alpha, alpha};
    const std::size_t count = titles(folder).size();
    const std::size_t before = sim.events("command").size();

    ASSERT_EQ(0, Ucc_CopyMove(folder, folder, twice, 2, positionOf(folder, "Sub"), 0)) << tGlobalError.lowText;

    EXPECT_EQ((std::vector<std::string>{"162"}), codesSince(sim, before));
    EXPECT_EQ(count - 1, titles(folder).size());
    EXPECT_FALSE(has(titles(folder), "Alpha"));
}

TEST_F(UccMove, CopyIntoAnOpenFolderListsTheCopiesThere)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    WindowRecord* sub = open(folder, "Sub");
    ASSERT_NE(nullptr, sub);
    const int positions[] = {positionOf(folder, "Alpha"), positionOf(folder, "Notes")};
    const std::size_t before = sim.events("command").size();
    gCalls.clear();

    // Dropped on the Sub window itself (no line).
    ASSERT_EQ(0, Ucc_CopyMove(folder, sub, positions, 2, 0, 1)) << tGlobalError.lowText;

    // Each copy is followed by a listing of the new entries of Sub.
    EXPECT_EQ((std::vector<std::string>{"161", "121", "161", "121"}), codesSince(sim, before));
    for (const auto& c : commands(sim, "161")) {
        EXPECT_EQ(str(sub->ListRef), c[5]);
        EXPECT_EQ("0", c[6]);
    }
    EXPECT_TRUE(has(titles(sub), "Alpha"));
    EXPECT_TRUE(has(titles(sub), "Notes"));
    // The source keeps both.
    EXPECT_TRUE(has(titles(folder), "Alpha"));
    EXPECT_TRUE(has(titles(folder), "Notes"));
    int added = 0;
    for (const auto& c : gCalls) {
        EXPECT_EQ(0u, c.rfind("update Sub kind 0", 0)) << c;
        ++added;
    }
    EXPECT_EQ(2, added);
}

TEST_F(UccMove, DropOnTheLineOfAnOpenFolderGoesIntoItsWindow)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    WindowRecord* sub = open(folder, "Sub");
    ASSERT_NE(nullptr, sub);
    const int alpha = positionOf(folder, "Alpha");
    const std::size_t before = sim.events("command").size();

    ASSERT_EQ(0, Ucc_CopyMove(folder, folder, &alpha, 1, positionOf(folder, "Sub"), 0)) << tGlobalError.lowText;

    // Moved into Sub's own list (item 0), which is then listed again.
    EXPECT_EQ((std::vector<std::string>{"162", "121"}), codesSince(sim, before));
    const auto moves = commands(sim, "162");
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(str(sub->ListRef), moves[0][5]);
    EXPECT_EQ("0", moves[0][6]);
    EXPECT_TRUE(has(titles(sub), "Alpha"));
    EXPECT_FALSE(has(titles(folder), "Alpha"));
}

TEST_F(UccMove, OwnContainerMoveDoesNothingAndCopyCopies)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    const int alpha = positionOf(folder, "Alpha");
    const std::vector<std::string> was = titles(folder);
    std::size_t before = sim.events("command").size();
    gCalls.clear();

    EXPECT_EQ(0, Ucc_CopyMove(folder, folder, &alpha, 1, 0, 0));
    EXPECT_TRUE(codesSince(sim, before).empty());
    EXPECT_EQ(was, titles(folder));
    EXPECT_TRUE(gCalls.empty());

    before = sim.events("command").size();
    ASSERT_EQ(0, Ucc_CopyMove(folder, folder, &alpha, 1, 0, 1)) << tGlobalError.lowText;
    EXPECT_EQ((std::vector<std::string>{"161", "121"}), codesSince(sim, before));
    EXPECT_EQ(was.size() + 1, titles(folder).size());
    int alphas = 0;
    for (const auto& t : titles(folder)) alphas += t == "Alpha";
    EXPECT_EQ(2, alphas);
}

// ---------------------------------------------------------------------------
// Refused drops: nothing reaches the server.

TEST_F(UccMove, RefusedDropsSendNothing)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    WindowRecord* outbox = outTray();
    ASSERT_NE(nullptr, outbox);
    const int outCount = Uwl_CountChildren(outbox);
    ASSERT_EQ(1, outCount);

    // An entry of another document type than text or list (no store line
    // makes one: the registry's type is changed, nothing goes to the server).
    Uwl_FindChildByNo(folder, positionOf(folder, "Team"))->Attr.Type = 1300;

    const int alpha = positionOf(folder, "Alpha");
    const int two[] = {positionOf(folder, "Alpha"), positionOf(folder, "Beta message with a title longer than thirty")};
    struct Case {
        const char* name;
        WindowRecord* destination;
        std::vector<int> positions;
        int destinationPosition;
        int copy;
        int error;
    };
    const Case cases[] = {
        {"on a Pending line of the Out Tray", outbox, {alpha}, outCount + 1, 0, 2222},
        {"on the last Pending line", outbox, {alpha}, outCount + 3, 1, 2222},
        {"several on the Out Tray", outbox, {two[0], two[1]}, 0, 1, 2216},
        {"one on the Out Tray: no send window", outbox, {alpha}, 0, 0, 1298},
        {"on a closed text", folder, {alpha}, positionOf(folder, "Notes"), 0, 2217},
        {"two on a closed text", folder, {two[0], two[1]}, positionOf(folder, "Notes"), 1, 2217},
        {"on another document type", folder, {alpha}, positionOf(folder, "Team"), 0, 2218},
        {"on a line that does not exist", folder, {alpha}, 99, 0, 2215},
        {"a source line that does not exist", cabinet_, {alpha, 99}, 0, 1, 2215},
    };
    for (const Case& c : cases) {
        Err_Clear();
        const std::size_t before = sim.events("command").size();
        EXPECT_EQ(1, Ucc_CopyMove(folder, c.destination, c.positions.data(), static_cast<int>(c.positions.size()),
                                  c.destinationPosition, c.copy))
            << c.name;
        EXPECT_EQ(c.error, tGlobalError.lowNumber) << c.name;
        EXPECT_TRUE(codesSince(sim, before).empty()) << c.name;
    }
    EXPECT_TRUE(has(titles(folder), "Alpha"));
}

// The merge installed for open texts: records its arguments.
struct MergeCall {
    WindowRecord* target;
    int list;
    unsigned long item;
    ObjectType type;
};
std::vector<MergeCall> gMerges;
int gMergeResult = 0;
int recMerge(WindowRecord* target, int list, unsigned long item, ObjectType type)
{
    gMerges.push_back({target, list, item, type});
    if (gMergeResult != 0) Err_SetLowLevel(2215);
    return gMergeResult;
}

TEST_F(UccMove, OneItemDroppedOnAnOpenTextIsMergedIntoIt)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    // An open record of the text, as its window holds it.
    const int notes = positionOf(folder, "Notes");
    WindowRecord* text = lUcc_OpenBasicItem(folder, Uwl_FindChildByNo(folder, notes));
    ASSERT_NE(nullptr, text);
    const int alpha = positionOf(folder, "Alpha");
    const int two[] = {alpha, positionOf(folder, "Sub")};
    const std::size_t before = sim.events("command").size();
    gMerges.clear();
    gMergeResult = 0;

    // No text window module: no merge.
    Ucc_SetMergeHook(OBJ_TEXT, nullptr);
    EXPECT_EQ(1, Ucc_CopyMove(folder, text, &alpha, 1, 0, 1));
    EXPECT_EQ(1298, tGlobalError.lowNumber);

    Ucc_SetMergeHook(OBJ_TEXT, recMerge);
    // Two items: refused, on the open text's line as on its window.
    EXPECT_EQ(1, Ucc_CopyMove(folder, folder, two, 2, notes, 0));
    EXPECT_EQ(2217, tGlobalError.lowNumber);
    EXPECT_EQ(1, Ucc_CopyMove(folder, text, two, 2, 0, 1));
    EXPECT_EQ(2217, tGlobalError.lowNumber);
    EXPECT_TRUE(gMerges.empty());
    // One item on the line of the open text, and on its window.
    EXPECT_EQ(0, Ucc_CopyMove(folder, folder, &alpha, 1, notes, 0)) << tGlobalError.lowText;
    EXPECT_EQ(0, Ucc_CopyMove(folder, text, &alpha, 1, 0, 1)) << tGlobalError.lowText;
    ASSERT_EQ(2u, gMerges.size());
    for (const MergeCall& m : gMerges) {
        EXPECT_EQ(text, m.target);
        EXPECT_EQ(folder->ListRef, m.list);
        EXPECT_EQ(refOf(folder, "Alpha"), m.item);
        EXPECT_EQ(OBJ_MESSAGE, m.type);
    }
    // The merge's failure is the drop's.
    gMergeResult = 1;
    Err_Clear();
    EXPECT_EQ(1, Ucc_CopyMove(folder, text, &alpha, 1, 0, 1));
    EXPECT_EQ(2215, tGlobalError.lowNumber);
    // A list has no merge installed.
    const int team = positionOf(folder, "Team");
    ASSERT_NE(nullptr, lUcc_OpenBasicItem(folder, Uwl_FindChildByNo(folder, team)));
    EXPECT_EQ(1, Ucc_CopyMove(folder, folder, &alpha, 1, team, 1));
    EXPECT_EQ(1298, tGlobalError.lowNumber);
    Ucc_SetMergeHook(OBJ_TEXT, nullptr);
    // Nothing of this went to the server (the merge itself is the window's).
    EXPECT_TRUE(codesSince(sim, before).empty());
    EXPECT_TRUE(has(titles(folder), "Alpha"));
}

TEST_F(UccMove, MoveOfAnOpenEntryStopsTheDropAfterTheEntriesBeforeIt)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    const std::string longTitle = "Beta message with a title longer than thirty";
    ASSERT_NE(nullptr, open(folder, longTitle));
    const int positions[] = {positionOf(folder, "Alpha"), positionOf(folder, longTitle), positionOf(folder, "Notes")};
    const int sub = positionOf(folder, "Sub");
    const std::size_t before = sim.events("command").size();

    EXPECT_EQ(1, Ucc_CopyMove(folder, folder, positions, 3, sub, 0));
    EXPECT_EQ(2214, tGlobalError.lowNumber);
    // The open record's title, cut to 29 characters.
    EXPECT_NE(std::string::npos, std::string(tGlobalError.lowText).find("'" + longTitle.substr(0, 29) + "'"))
        << tGlobalError.lowText;
    EXPECT_EQ(std::string::npos, std::string(tGlobalError.lowText).find(longTitle.substr(0, 30)));
    // Alpha went before; Notes after it stays.
    EXPECT_EQ((std::vector<std::string>{"162"}), codesSince(sim, before));
    EXPECT_FALSE(has(titles(folder), "Alpha"));
    EXPECT_TRUE(has(titles(folder), "Notes"));
    EXPECT_TRUE(has(titles(folder), longTitle));
}

TEST_F(UccMove, AServerRefusalStopsTheDropWithItsMessage)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    // A message into the Filing Cabinet itself: the server takes only folders.
    const int positions[] = {positionOf(folder, "Sub"), positionOf(folder, "Alpha"), positionOf(folder, "Notes")};
    const std::size_t before = sim.events("command").size();
    EXPECT_EQ(1, Ucc_CopyMove(folder, cabinet_, positions, 3, 0, 0));
    EXPECT_NE(0, tGlobalError.lowNumber);
    // Sub moved and was listed in the cabinet; Alpha was refused; Notes not tried.
    EXPECT_EQ((std::vector<std::string>{"162", "121", "162"}), codesSince(sim, before));
    EXPECT_TRUE(has(titles(cabinet_), "Sub"));
    EXPECT_FALSE(has(titles(folder), "Sub"));
    EXPECT_TRUE(has(titles(folder), "Alpha"));
}

// ---------------------------------------------------------------------------
// The Pending list.

TEST_F(UccMove, CheckIfPendingAddressesTheLinesBelowTheOutTrayEntries)
{
    WindowRecord* tray = Uwl_AddNewWin("Out Tray", "", "", "", "");
    tray->Attr.Type = OBJ_OUTTRAY;
    WindowRecord* folder = Uwl_AddNewWin("Folder", "", "", "", "");
    folder->Attr.Type = OBJ_FOLDER;
    for (WindowRecord* w : {tray, folder})
        for (int i = 0; i < 2; ++i) Uwl_AddChildToWin(w, "x", "", "", "", "");
    struct Case {
        WindowRecord* win;
        int position;
        int expected;
    };
    // The window shows at most 500 held messages; the Pending list's lines
    // follow the last one shown.
    WindowRecord* full = Uwl_AddNewWin("Out Tray", "", "", "", "");
    full->Attr.Type = OBJ_OUTTRAY;
    for (int i = 0; i < 502; ++i) Uwl_AddChildToWin(full, "x", "", "", "", "");
    const Case cases[] = {{tray, 1, -1},   {tray, 2, -1},   {tray, 3, 2},   {tray, 7, 2},
                          {folder, 3, -1}, {nullptr, 3, -1}, {full, 500, -1}, {full, 501, 500},
                          {full, 502, 500}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, lUcc_CheckIfPending(c.win, c.position)) << c.position;
}

TEST_F(UccMove, BelowFiveHundredHeldMessagesTheNextLineIsThePendingListsFirst)
{
    std::string many = store();
    for (int i = 0; i < 501; ++i) many += "message\tOut Tray\tHeld " + std::to_string(i) + "\n";
    Mailbox box(many);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    WindowRecord* outbox = outTray();
    ASSERT_NE(nullptr, outbox);
    ASSERT_EQ(502, Uwl_CountChildren(outbox));
    // Line 501 of the window is the Pending list's first entry, not the
    // 501st held message, which the window does not show.
    const int line = 501;
    const std::string first = Uwl_FindChildByNo(gptPendingWin, 1)->Attr.Title;
    ASSERT_EQ(0, Ucc_CopyMove(outbox, folder, &line, 1, 0, 1)) << tGlobalError.lowText;
    const auto copies = commands(sim, "161");
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(str(gptPendingWin->ListRef), copies[0][3]);
    EXPECT_TRUE(has(titles(folder), first));
}

TEST_F(UccMove, CheckPendingDeleteAsksOnlyForADeferralStillAhead)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    const int later = positionOf(gptPendingWin, "Later deferred message with a long title");
    const int past = positionOf(gptPendingWin, "Was deferred");
    const int awaiting = positionOf(gptPendingWin, "Awaiting");
    ASSERT_NE(0, later * past * awaiting);

    // Past or no deferred date, or no entry: go on without a question.
    for (int position : {past, awaiting, 99}) {
        const std::size_t before = sim.events("command").size();
        EXPECT_EQ(1, Ucc_CheckPendingDelete(position)) << position;
        EXPECT_TRUE(codesSince(sim, before).empty());
    }
    EXPECT_TRUE(gQuestions.empty());

    // No: nothing is cancelled.
    gAnswer = 2;
    std::size_t before = sim.events("command").size();
    EXPECT_EQ(0, Ucc_CheckPendingDelete(later));
    EXPECT_TRUE(codesSince(sim, before).empty());
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("The deferred message 'Later deferred message with a'\nwill be cancelled. Continue?|Yes|No|",
              gQuestions[0]);

    // Yes: the deferral is cancelled by its reference.
    gAnswer = 1;
    before = sim.events("command").size();
    EXPECT_EQ(1, Ucc_CheckPendingDelete(later)) << tGlobalError.lowText;
    const auto cancels = commands(sim, "157");
    ASSERT_EQ(1u, cancels.size());
    EXPECT_EQ("DEF77", cancels[0][4]);
    // Only the delivery is called off: the message stays in the Pending list.
    const auto cancelled = sim.events("cancel-deferred");
    ASSERT_EQ(1u, cancelled.size());
    EXPECT_EQ("Later deferred message with a long title", cancelled[0][1]);
    EXPECT_TRUE(sim.events("delete").empty());
    EXPECT_TRUE(has(titles(gptPendingWin), "Later deferred message with a long title"));

    // The entry is no longer deferred: no second question, no second 157.
    gQuestions.clear();
    EXPECT_EQ(1, Ucc_CheckPendingDelete(later));
    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ(1u, commands(sim, "157").size());

    // Yes, but the server does not know the deferral: -1 with its message.
    ChildRecord* entry = Uwl_FindChildByNo(gptPendingWin, later);
    ASSERT_NE(nullptr, entry);
    entry->Attr.Deferred = 0x7fffffff;
    Err_Clear();
    EXPECT_EQ(-1, Ucc_CheckPendingDelete(later));
    EXPECT_NE(0, tGlobalError.lowNumber);
    EXPECT_EQ(2u, commands(sim, "157").size());
}

TEST_F(UccMove, ClosingAPendingEntryWithDeleteAsksTheQuestionByDefault)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    const int later = positionOf(gptPendingWin, "Later deferred message with a long title");
    ChildRecord* entry = Uwl_FindChildByNo(gptPendingWin, later);
    WindowRecord* open = lUcc_OpenContainer(gptPendingWin, entry);
    ASSERT_NE(nullptr, open) << tGlobalError.lowText;
    gAnswer = 2;
    EXPECT_EQ(0, Ucc_CloseObject(open, 1));
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_TRUE(commands(sim, "157").empty());
    EXPECT_TRUE(commands(sim, "165").empty());
    EXPECT_TRUE(has(titles(gptPendingWin), "Later deferred message with a long title"));

    // Yes: the deferral is cancelled, which leaves the message in the Pending
    // list at the server; the delete (165) then withdraws it from there.
    const std::string title = "Later deferred message with a long title";
    open = lUcc_OpenContainer(gptPendingWin, Uwl_FindChildByNo(gptPendingWin, positionOf(gptPendingWin, title)));
    ASSERT_NE(nullptr, open) << tGlobalError.lowText;
    gAnswer = 1;
    const std::size_t before = sim.events("command").size();
    EXPECT_EQ(0, Ucc_CloseObject(open, 1)) << tGlobalError.lowText;
    EXPECT_EQ(2u, gQuestions.size());
    // The message's own list is released (125) before the question.
    EXPECT_EQ((std::vector<std::string>{"125", "157", "165"}), codesSince(sim, before));
    const auto deleted = sim.events("delete");
    ASSERT_EQ(1u, deleted.size());
    EXPECT_EQ(title, deleted[0][1]);
    EXPECT_EQ("withdrawn", deleted[0][2]);
    EXPECT_FALSE(has(titles(gptPendingWin), title));
}

TEST_F(UccMove, ClosingWithDeleteKeepsADeferredEntryWhoseCancellationFailed)
{
    // The deferred message's reference is unknown to the server.
    std::string s = store();
    s.replace(s.find("DEF77"), 5, "");
    s.replace(s.find("deferral\t\n"), 10, "");
    Mailbox box(s);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    const std::string title = "Later deferred message with a long title";
    WindowRecord* open =
        lUcc_OpenContainer(gptPendingWin, Uwl_FindChildByNo(gptPendingWin, positionOf(gptPendingWin, title)));
    ASSERT_NE(nullptr, open) << tGlobalError.lowText;
    const int records = gWindowCount;
    gAnswer = 1;
    const std::size_t before = sim.events("command").size();

    // The close goes on; the deletion does not, and the close fails with
    // the cancellation's reason.
    EXPECT_EQ(1, Ucc_CloseObject(open, 1));
    EXPECT_NE(0, tGlobalError.lowNumber);
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ((std::vector<std::string>{"125", "157"}), codesSince(sim, before));
    EXPECT_TRUE(sim.events("delete").empty());
    EXPECT_TRUE(has(titles(gptPendingWin), title));
    EXPECT_EQ(records - 1, gWindowCount);
    EXPECT_EQ(nullptr, Uwl_FindOpenWindow(gptPendingWin, refOf(gptPendingWin, title)));
}

TEST_F(UccMove, MovingOutOfThePendingListAsksFirstAndNoEndsTheDrop)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    WindowRecord* outbox = outTray();
    ASSERT_NE(nullptr, outbox);
    const int k = Uwl_CountChildren(outbox);
    const int later = k + positionOf(gptPendingWin, "Later deferred message with a long title");
    const int held = positionOf(outbox, "Held");
    const int positions[] = {held, later};
    gAnswer = 2;
    const std::size_t before = sim.events("command").size();

    EXPECT_EQ(0, Ucc_CopyMove(outbox, folder, positions, 2, 0, 0)) << tGlobalError.lowText;

    // Held moved (and Projects was listed); the question for the deferred
    // message was answered No: nothing more happened, and no error.
    EXPECT_EQ((std::vector<std::string>{"162", "121"}), codesSince(sim, before));
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ(0, tGlobalError.lowNumber);
    EXPECT_TRUE(has(titles(folder), "Held"));
    EXPECT_FALSE(has(titles(outbox), "Held"));
    EXPECT_TRUE(has(titles(gptPendingWin), "Later deferred message with a long title"));
}

TEST_F(UccMove, YesWithAFailedCancellationStillTriesTheMove)
{
    // The deferred message's reference is unknown to the server.
    std::string s = store();
    s.replace(s.find("DEF77"), 5, "");
    s.replace(s.find("deferral\t\n"), 10, "");
    Mailbox box(s);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    WindowRecord* outbox = outTray();
    ASSERT_NE(nullptr, outbox);
    const int later = Uwl_CountChildren(outbox) + positionOf(gptPendingWin, "Later deferred message with a long title");
    gAnswer = 1;
    const std::size_t before = sim.events("command").size();

    const int result = Ucc_CopyMove(outbox, folder, &later, 1, 0, 0);

    // The cancellation failed and the move was still asked for; the server
    // refuses moves out of the Pending list (its error 2501, which the client
    // reports as 1026), and that refusal, not the failed cancellation, is the
    // reason left for the drop.
    EXPECT_EQ((std::vector<std::string>{"157", "162"}), codesSince(sim, before));
    const auto moves = commands(sim, "162");
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(str(gptPendingWin->ListRef), moves[0][3]);
    EXPECT_EQ(1, result);
    EXPECT_EQ(1026, tGlobalError.lowNumber) << tGlobalError.lowText;
    EXPECT_TRUE(sim.events("cancel-deferred").empty());
    EXPECT_TRUE(sim.events("move").empty());
    EXPECT_TRUE(has(titles(gptPendingWin), "Later deferred message with a long title"));
    EXPECT_FALSE(has(titles(folder), "Later deferred message with a long title"));
}

TEST_F(UccMove, YesCancelsTheDeferralButTheMessageStaysInThePendingList)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    WindowRecord* outbox = outTray();
    ASSERT_NE(nullptr, outbox);
    const int k = Uwl_CountChildren(outbox);
    const std::string later = "Later deferred message with a long title";
    const int positions[] = {positionOf(outbox, "Held"), k + positionOf(gptPendingWin, later)};
    gAnswer = 1;
    const std::size_t before = sim.events("command").size();

    EXPECT_EQ(1, Ucc_CopyMove(outbox, folder, positions, 2, 0, 0));

    // Held is moved and listed in Projects; the deferred message's delivery is
    // called off (157 with its deferral reference), but the server keeps it in
    // the Pending list and refuses to move it (2501, reported as 1026).
    EXPECT_EQ((std::vector<std::string>{"162", "121", "157", "162"}), codesSince(sim, before));
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ(1026, tGlobalError.lowNumber) << tGlobalError.lowText;
    const auto cancelled = sim.events("cancel-deferred");
    ASSERT_EQ(1u, cancelled.size());
    EXPECT_EQ(later, cancelled[0][1]);
    const auto moved = sim.events("move");
    ASSERT_EQ(1u, moved.size());
    EXPECT_EQ("Held", moved[0][1]);
    // The Held move stays done; the deferred message stays where it was.
    EXPECT_TRUE(has(titles(folder), "Held"));
    EXPECT_FALSE(has(titles(outbox), "Held"));
    EXPECT_TRUE(has(titles(gptPendingWin), later));
    EXPECT_FALSE(has(titles(folder), later));

    // A message awaiting acknowledgement (never deferred) is not asked about,
    // and the server refuses its move the same way.
    Err_Clear();
    const int awaiting = Uwl_CountChildren(outbox) + positionOf(gptPendingWin, "Awaiting");
    const std::size_t again = sim.events("command").size();
    EXPECT_EQ(1, Ucc_CopyMove(outbox, folder, &awaiting, 1, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"162"}), codesSince(sim, again));
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ(1026, tGlobalError.lowNumber) << tGlobalError.lowText;
    EXPECT_TRUE(has(titles(gptPendingWin), "Awaiting"));
}

TEST_F(UccMove, CopyOutOfThePendingListAsksNothing)
{
    Mailbox box(store());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    start();
    WindowRecord* folder = projects();
    ASSERT_NE(nullptr, folder);
    WindowRecord* outbox = outTray();
    ASSERT_NE(nullptr, outbox);
    const int later = Uwl_CountChildren(outbox) + positionOf(gptPendingWin, "Later deferred message with a long title");
    const std::size_t before = sim.events("command").size();

    ASSERT_EQ(0, Ucc_CopyMove(outbox, folder, &later, 1, 0, 1)) << tGlobalError.lowText;

    EXPECT_TRUE(gQuestions.empty());
    EXPECT_EQ((std::vector<std::string>{"161", "121"}), codesSince(sim, before));
    const auto copies = commands(sim, "161");
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(str(gptPendingWin->ListRef), copies[0][3]);
    EXPECT_TRUE(has(titles(folder), "Later deferred message with a long title"));
    EXPECT_TRUE(has(titles(gptPendingWin), "Later deferred message with a long title"));
}

}  // namespace
