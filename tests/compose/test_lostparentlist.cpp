// Work kept open while its container lost its list at the server: a failed
// entry update released the container's list and the new listing that
// followed was refused too. The text, the distribution list or the message
// stays open; a later command on it that names the container's list (a
// save, a reply) lists the container anew first and then works against the
// new list. When that listing is refused as well, nothing is sent, the user
// is warned with the reason, the work stays as it was, and a later save
// (once the server lists again) succeeds. No command ever names the
// released list.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "composefixture.h"
#include "fakewdistl.h"
#include "fakewsend.h"
#include "fakewtext.h"
#include "sdistl.h"
#include "sendfixture.h"
#include "sendpanes.h"
#include "ssend.h"
#include "stext.h"
#include "ucontain.h"
#include "wtext.h"

namespace {

struct Box {
    int user = 0;
    int low = 0;
    bool warning = false;
    std::string text;
};
std::vector<Box> gShown;

void recordAny(const char* message, const char* title, int)
{
    Box b;
    b.text = message;
    if (std::sscanf(title, "Error No. %d-%d", &b.user, &b.low) != 2) {
        EXPECT_EQ(2, std::sscanf(title, "Warning No. %d-%d", &b.user, &b.low)) << title;
        b.warning = true;
    }
    gShown.push_back(b);
}

int answerYes(const char*, const char*, const char*, const char*) { return 1; }

const char* const kStore =
    "message\tIn Tray\tPlans\n"
    "creator\tSmith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| Hi there\n"
    "text\tFiling Cabinet\tNotes\n"
    "| some notes\n"
    "dl\tFiling Cabinet\tTeam\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "cc\tMiller\\x1dAnn\\x1d\\x1d\\x1d\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n";

class LostParentList;

struct Case {
    const char* name;
    // The root's entry of the container that loses its list (1 In Tray,
    // 4 Filing Cabinet) and the title of the work's entry in it.
    int rootEntry;
    const char* title;
    // Changes the opened work (nothing for a message).
    std::function<void(WindowRecord*)> change;
    // The command, as its window sends it.
    std::function<void(WindowRecord*)> act;
    // The command code that names the container's list.
    const char* sent;
    // The user-level number of the command's own failure box after the
    // warning (0: none, the command is called directly).
    int ownBox;
    // The work after the command: done (saved, reply made) or kept as it was.
    std::function<void(LostParentList&, WindowRecord*, bool done)> check;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LostParentList : public composetest::ComposeFixture, public ::testing::WithParamInterface<Case> {
public:
    WindowRecord* container() const { return Uwl_FindOpenWindow(gptFolderWin, GetParam().rootEntry); }
    std::string stored(const std::string& title, ObjectType type) { return storedIn(container(), title, type); }

protected:
    void SetUp() override
    {
        makeMailbox("/tmp/amberlin-lostparent-XXXXXX", kStore);
        configure();
        tGlobalConfig.TextWidth = 72;
        tGlobalConfig.AutoCheck = 0;
        tGlobalConfig.AddSelfToDLs = 0;
        tGlobalConfig.FileCabinetSort = SORT_TITLE;
        tGlobalConfig.SendWinPos = WindowPos{5, 6, 700, 500};
        for (auto& p : tGlobalConfig.TextPos) p = WindowPos{0, 0, 0, 0};
        for (auto& p : tGlobalConfig.DLPos) p = WindowPos{0, 0, 0, 0};
        Imi_Disconnect();
        Err_Clear();
        fakewtext::reset();
        fakewdistl::reset();
        fakewsend::reset();
        gShown.clear();
        sendtest::gPanes = sendtest::Panes{};
        sendtest::gReply = sendtest::ReplyScript{};
        installBoxes(recordAny, answerYes);
        resetLogic();
        registerContainers({UCC_KIND_ROOT, OBJ_INTRAY, OBJ_OUTTRAY, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_MESSAGE});
        Stx_RegisterText();
        Sdl_RegisterDistList();
        Ssd_RegisterSendWindow();
        Ssd_SetPaneLogic(sendtest::paneLogic());
        Ucc_SetReplyOptionsHook(sendtest::replyOptions);
        WindowRecord* inTray = nullptr;
        logOn(1, &inTray);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
    }

    void TearDown() override
    {
        if (Ssd_GetSendWin() != nullptr) Ssd_HideSendWindow();
        lSdl_AlternatesDone();
        deleteWindows();
        closeListSlots();
        resetLogic();
        sendtest::clearSendHooks();
        Ucc_SetOpenPrintHook(OBJ_DISTLIST, nullptr);
        Ucc_SetMergeHook(OBJ_TEXT, nullptr);
        Ucc_SetMergeHook(OBJ_DISTLIST, nullptr);
        Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{});
        finish();
    }

    static void resetLogic()
    {
        sendtest::resetSendLogic();
        gLastCheckAckCount = 0;
        for (int& open : gAAFilesOpen) open = 0;
        for (auto& name : gszAAFileNames) name[0] = '\0';
    }

    // Opens the work and changes it; its record.
    WindowRecord* openWork()
    {
        const Case& c = GetParam();
        WindowRecord* from = container();
        EXPECT_NE(nullptr, from);
        if (from == nullptr) return nullptr;
        const int mode = c.rootEntry == 1 ? UCC_MODE_READONLY : UCC_MODE_EDIT;
        WindowRecord* work = openEntry(from, c.title, mode);
        EXPECT_NE(nullptr, work) << tGlobalError.lowText;
        if (work != nullptr) c.change(work);
        return work;
    }

    // What a refused entry update does to the container (the server's list
    // released, the registry emptied), then the object layer's handling of
    // it, whose new listing the scripted fault refuses.
    static void loseTheList(WindowRecord* win)
    {
        Imi_CancelItem(win->ListRef);
        Uwl_DeleteAllChildren(win);
        (void)lUcc_AfterFailedUpdate(win);
    }

    // A run without faults up to the loss finds the number of the command
    // that lists the container anew (after the release) and how many lists
    // were asked for before.
    void countUpToTheLoss(std::size_t& relist, std::size_t& prepares)
    {
        ASSERT_NE(nullptr, openWork());
        const auto all = sim_->events("command");
        relist = all.size() + 2;
        prepares = 0;
        for (const auto& command : all)
            if (command.size() > 1 && command[1] == "120") ++prepares;
    }

    // Starts again with the container's new listing at the loss refused and,
    // when asked, the one after it too; opens and changes the work and loses
    // the list. The work's record, and the released list.
    WindowRecord* startLost(bool nextListingFails, std::string& released)
    {
        std::size_t relist = 0;
        std::size_t prepares = 0;
        countUpToTheLoss(relist, prepares);
        TearDown();
        // A command refused by server-error is not counted among those of
        // its code: the next list is the prepares + 1-th.
        faults_ = {"server-error=" + std::to_string(relist) + ":4002"};
        if (nextListingFails) faults_.push_back("command-error=120:4002:" + std::to_string(prepares + 1));
        SetUp();
        WindowRecord* work = openWork();
        WindowRecord* win = container();
        if (work == nullptr || win == nullptr) return nullptr;
        released = std::to_string(win->ListRef);
        loseTheList(win);
        EXPECT_EQ(1u, sim_->events("fault").size());
        EXPECT_EQ(1, win->ListLost);
        EXPECT_EQ(1u, gShown.size());
        if (!gShown.empty()) { EXPECT_EQ(2223, gShown[0].user); }
        gShown.clear();
        return work;
    }

    // The commands since the release of the list.
    std::vector<std::vector<std::string>> sinceTheRelease(const std::string& released) const
    {
        const auto all = sim_->events("command");
        std::size_t from = 0;
        for (std::size_t i = 0; i < all.size() && from == 0; ++i)
            if (all[i].size() > 4 && all[i][1] == "125" && all[i][4] == released) from = i + 1;
        EXPECT_NE(0u, from) << "the list was released";
        if (from == 0) return {};
        return {all.begin() + static_cast<long>(from), all.end()};
    }

    // Field 3 (the list) of every command of that code in those commands.
    static std::vector<std::string> listsOf(const std::vector<std::vector<std::string>>& commands,
                                            const std::string& code)
    {
        std::vector<std::string> out;
        for (const auto& c : commands)
            if (c.size() > 4 && c[1] == code) out.push_back(c[4]);
        return out;
    }
    static void noneNames(const std::vector<std::vector<std::string>>& commands, const std::string& released)
    {
        for (const auto& c : commands)
            EXPECT_FALSE(c.size() > 4 && c[4] == released) << "command " << c[1] << " names the released list";
    }
};

fakewtext::Window& textWindow(const WindowRecord* win)
{
    static fakewtext::Window none;
    fakewtext::Window* w = fakewtext::window(win->Handle);
    EXPECT_NE(nullptr, w) << "the text window is open";
    return w != nullptr ? *w : none;
}
fakewdistl::Window* listWindow(const WindowRecord* win) { return fakewdistl::window(win->Handle); }

const std::vector<Case> kCases = {
    {"TextSave", 4, "Notes",
     [](WindowRecord* win) {
         textWindow(win).text = "edited notes\n";
         textWindow(win).modified = true;
     },
     [](WindowRecord* win) { Stx_UserCommand(win->Handle, STX_CMD_SAVE); }, "164", 2152,
     [](LostParentList& t, WindowRecord* win, bool done) {
         EXPECT_EQ("edited notes\n", textWindow(win).text) << "the window keeps the text";
         EXPECT_EQ(!done, textWindow(win).modified);
         if (done) { EXPECT_EQ("edited notes\n", t.stored("Notes", OBJ_TEXT)); }
     }},
    {"DistributionListSave", 4, "Team",
     [](WindowRecord* win) {
         const int first = 1;
         Sdl_UserCommand(win->Handle, SDL_CMD_DELETE, &first, 1, "");
         ASSERT_EQ(1, gtDLInfo[win->Slot].changed);
     },
     [](WindowRecord* win) { Sdl_UserCommand(win->Handle, SDL_CMD_SAVE, nullptr, 0, ""); }, "164", 1456,
     [](LostParentList& t, WindowRecord* win, bool done) {
         ASSERT_NE(nullptr, listWindow(win)) << "the list window is open";
         EXPECT_EQ(1u, listWindow(win)->lines.size()) << "the list keeps the change";
         EXPECT_EQ(done ? 0 : 1, gtDLInfo[win->Slot].changed);
         if (done) {
             const std::vector<std::string> names = composetest::namesIn(t.stored("Team", OBJ_DISTLIST));
             ASSERT_EQ(1u, names.size());
             EXPECT_NE(std::string::npos, names[0].find("Miller"));
         }
     }},
    // Reply from a message window (its command calls this with position 0).
    {"ReplyFromMessage", 1, "Plans", [](WindowRecord*) {},
     [](WindowRecord* win) {
         sendtest::gReply = sendtest::ReplyScript{1, 1, 0, 0};
         Ucc_MailMessage(UCC_MAIL_REPLY, win, 0);
     },
     "151", 0,
     [](LostParentList&, WindowRecord*, bool done) {
         EXPECT_EQ(done, Ssd_GetSendWin() != nullptr) << "the send window shows the reply";
         if (done) { EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL)); }
     }},
};

TEST_P(LostParentList, TheContainerIsListedAnewAndTheCommandUsesTheNewList)
{
    const Case& c = GetParam();
    std::string released;
    WindowRecord* work = startLost(false, released);
    ASSERT_NE(nullptr, work);

    c.act(work);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_TRUE(gShown.empty()) << gShown[0].user << ": " << gShown[0].text;
    WindowRecord* win = container();
    ASSERT_NE(nullptr, win);
    EXPECT_EQ(0, win->ListLost);
    EXPECT_NE(0, positionOf(win, c.title)) << "the container's entries are listed again";
    const auto since = sinceTheRelease(released);
    EXPECT_EQ(std::vector<std::string>{std::to_string(win->ListRef)}, listsOf(since, c.sent))
        << "the command is sent once, for the new list";
    noneNames(since, released);
    c.check(*this, work, true);
}

TEST_P(LostParentList, WhenNoNewListCanBeHadNothingIsSentAndTheWorkIsKept)
{
    const Case& c = GetParam();
    std::string released;
    WindowRecord* work = startLost(true, released);
    ASSERT_NE(nullptr, work);
    const std::uint32_t workRef = work->Attr.ItemRef;

    c.act(work);
    EXPECT_EQ(2u, sim_->events("fault").size()) << "the new listing was refused";
    EXPECT_EQ(0, GlobalInCallbackLoop);
    // The warning with the reason, then the command's own failure.
    ASSERT_EQ(c.ownBox != 0 ? 2u : 1u, gShown.size());
    EXPECT_TRUE(gShown[0].warning);
    EXPECT_EQ(2223, gShown[0].user);
    EXPECT_EQ(1009, gShown[0].low) << "the server's refusal: " << gShown[0].text;
    if (c.ownBox != 0) { EXPECT_EQ(c.ownBox, gShown[1].user); }
    EXPECT_TRUE(listsOf(sinceTheRelease(released), c.sent).empty()) << "nothing is sent";
    noneNames(sinceTheRelease(released), released);
    EXPECT_EQ(1, container()->ListLost);
    ASSERT_EQ(work, Uwl_FindOpenWindow(container(), workRef)) << "the work stays open";
    c.check(*this, work, false);

    // Once the server lists again, the same command works.
    gShown.clear();
    c.act(work);
    EXPECT_TRUE(gShown.empty()) << gShown[0].user << ": " << gShown[0].text;
    EXPECT_EQ(0, container()->ListLost);
    const auto since = sinceTheRelease(released);
    EXPECT_EQ(std::vector<std::string>{std::to_string(container()->ListRef)}, listsOf(since, c.sent));
    noneNames(since, released);
    c.check(*this, work, true);
}

INSTANTIATE_TEST_SUITE_P(Work, LostParentList, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
