// Lines and registry after a failed listing of new entries: every path
// that lists a container's new entries (copy, move, a new message, the
// Pending list's update, Create New) runs once with the server refusing
// that listing. The window must show what the registry holds (the entries
// listed before), the command must report only what failed, and the next
// listing must leave line k naming entry k without any entry twice.
#include <gtest/gtest.h>

#include "listfixture.h"
#include "screate.h"
#include "sdrag.h"
#include "ucontain_outray.h"
#include "sendwindowstandin.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace viewstest;
using testsupport::Emulator;

const char* const kStore =
    "folder\tFiling Cabinet\tProjects\n"
    "text\tFiling Cabinet/Projects\tAlpha\n| a\n"
    "text\tFiling Cabinet/Projects\tBravo\n| b\n"
    "folder\tFiling Cabinet\tOther\n"
    "text\tFiling Cabinet/Other\tCharlie\n| c\n"
    "message\tOut Tray\tHeld\npart\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\npart\ttext\tMessage text\n| h\n"
    "message\tPending\tSent\npart\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\npart\ttext\tMessage text\n| s\n";

class Relisting : public ListWindows {
public:
    Relisting() : ListWindows(SORT_ITEMREF) {}
    WindowRecord* projects() const { return projects_; }

protected:
    void SetUp() override
    {
        ListWindows::SetUp();
        Ucc_RegisterSendWindowOpen(viewstest::kTakingSendWindow);
        Ucc_SetSendWindowCheck([] { return true; });
    }
    void TearDown() override
    {
        Ucc_SetSendWindowCheck(nullptr);
        Ucc_RegisterSendWindowOpen(UccSendWindowOpen{});
        ListWindows::TearDown();
    }

    // Logs on and shows the Out Tray, the Filing Cabinet and its folders
    // Projects and Other.
    void openAll()
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
        cabinet_ = Uwl_FindOpenWindow(gptFolderWin, 4);
        ASSERT_NE(nullptr, cabinet_);
        projects_ = openFolder("Projects");
        other_ = openFolder("Other");
        ASSERT_NE(nullptr, projects_);
        ASSERT_NE(nullptr, other_);
        boxes().clear();
    }
    // Runs act once against a fresh mailbox and sets *listing to the number
    // of its first listing command (121) in the session (0: none); the
    // fixture is set up afresh afterwards.
    void findListing(const std::function<void()>& act, std::size_t* listing)
    {
        *listing = 0;
        {
            Mailbox box(kStore);
            Emulator sim({.mailbox = box.dir()});
            ASSERT_TRUE(sim.ok());
            openAll();
            const std::size_t before = sim.events("command").size();
            act();
            const auto all = sim.events("command");
            for (std::size_t i = before; i < all.size() && *listing == 0; ++i)
                if (all[i][1] == "121") *listing = i + 1;
        }
        TearDown();
        SetUp();
    }
    WindowRecord* openFolder(const std::string& title)
    {
        const int at = positionOf(cabinet_, title);
        EXPECT_NE(0, at) << title;
        if (at == 0) return nullptr;
        EXPECT_EQ(0, Ucc_OpenChild(cabinet_, at, UCC_MODE_EDIT)) << tGlobalError.lowText;
        return Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, at)->Attr.ItemRef);
    }

    static std::vector<std::string> titles(const WindowRecord* win)
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
        return out;
    }

    WindowRecord* cabinet_ = nullptr;
    WindowRecord* projects_ = nullptr;
    WindowRecord* other_ = nullptr;
};

struct Path {
    const char* name;
    // The command whose listing fails.
    std::function<void(Relisting&)> act;
    // The container whose new entries it lists.
    std::function<WindowRecord*(Relisting&)> listed;
    // The box it shows: warning or error and the user-level number; none
    // when number is 0.
    bool warning;
    int number;
    int lowNumber;  // -1: the listing's own reason, else this number
    // What the container holds at the server afterwards.
    std::vector<std::string> after;
};

class ListingFails : public Relisting, public ::testing::WithParamInterface<Path> {};

TEST_P(ListingFails, LinesFollowTheRegistryAndTheNextListingAddsNothingTwice)
{
    const Path& p = GetParam();
    // A first run finds which command of the path is the listing (121).
    std::size_t listing = 0;
    findListing([&] { p.act(*this); }, &listing);
    ASSERT_NE(0u, listing);
    Mailbox box(kStore);
    Emulator sim({.faults = {"server-error=" + std::to_string(listing) + ":4002"}, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openAll();
    WindowRecord* listed = p.listed(*this);
    ASSERT_NE(nullptr, listed);
    p.act(*this);
    ASSERT_EQ(1u, sim.events("fault").size()) << "the listing was refused";

    // The window shows what the record holds.
    EXPECT_EQ(registryLines(listed), shownLines(listed));
    if (p.number == 0) {
        EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    } else {
        ASSERT_EQ(1u, boxes().size());
        EXPECT_EQ(p.warning, boxes()[0].warning) << boxes()[0].text;
        EXPECT_EQ(p.number, boxes()[0].user) << boxes()[0].text;
        if (p.lowNumber >= 0) {
            EXPECT_EQ(p.lowNumber, boxes()[0].low);
        } else {
            EXPECT_NE(0, boxes()[0].low);
        }
    }
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // The next listing lists every entry again: each once, each on its line.
    boxes().clear();
    EXPECT_EQ(0, Ucc_UpdateWinNewItems(listed)) << tGlobalError.lowText;
    std::vector<std::string> now = titles(listed);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(p.after, now);
    EXPECT_TRUE(refsUnique(listed));
    EXPECT_EQ(registryLines(listed), shownLines(listed));
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
}

// The new message that its listing failed to bring into the Out Tray is
// deleted only through a listing that holds it: the Out Tray is listed
// again before the delete (165 names an entry the client has listed). When
// that listing fails too, nothing is deleted and the user is told that the
// message stays in the Out Tray.
TEST_F(Relisting, AnUnlistedNewMessageIsDeletedOnlyThroughAListingThatHoldsIt)
{
    // A first run finds the commands: the listing of the new message and
    // the next listing after it.
    std::size_t listing = 0;
    std::size_t relisting = 0;
    std::size_t relistingNth = 0;  // which listing command it is
    findListing([] { Sot_UserCommand(SOT_CMD_SENDMESSAGE, nullptr, 0); }, &listing);
    ASSERT_NE(0u, listing);
    for (const bool relistingFails : {false, true}) {
        SCOPED_TRACE(relistingFails ? "the second listing fails too" : "the second listing works");
        std::vector<std::string> faults = {"server-error=" + std::to_string(listing) + ":4002"};
        // (The emulator counts the commands of a code after the one refused
        // by server-error, which it does not count.)
        if (relistingFails) faults.push_back("command-error=121:4002:" + std::to_string(relistingNth - 1));
        Mailbox box(kStore);
        Emulator sim({.faults = faults, .mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        openAll();
        Sot_UserCommand(SOT_CMD_SENDMESSAGE, nullptr, 0);
        const auto all = sim.events("command");
        ASSERT_GE(all.size(), listing);
        // After the failed listing: a listing of the Out Tray, then (only
        // when it worked) the delete.
        std::size_t nextListing = 0;
        std::size_t deleteAt = 0;
        for (std::size_t i = listing; i < all.size(); ++i) {
            if (all[i][1] == "121" && nextListing == 0) nextListing = i + 1;
            if (all[i][1] == "165" && deleteAt == 0) deleteAt = i + 1;
        }
        ASSERT_NE(0u, nextListing);
        if (!relistingFails) {
            relisting = nextListing;
            relistingNth = static_cast<std::size_t>(std::count_if(
                all.begin(), all.begin() + static_cast<long>(nextListing), [](const auto& c) { return c[1] == "121"; }));
            ASSERT_NE(0u, deleteAt);
            EXPECT_LT(nextListing, deleteAt);
            ASSERT_EQ(1u, boxes().size());
            EXPECT_EQ(2208, boxes()[0].low);
            EXPECT_EQ(std::vector<std::string>{"Held"}, titles(gptOutTrayWin));
        } else {
            EXPECT_EQ(relisting, nextListing);
            EXPECT_EQ(0u, deleteAt);
            ASSERT_EQ(1u, boxes().size());
            EXPECT_EQ(2251, boxes()[0].low);
            EXPECT_NE(std::string::npos, boxes()[0].text.find("left in the Out Tray")) << boxes()[0].text;
            // It is there, and listed with the next listing.
            EXPECT_EQ(0, Ucc_UpdateWinNewItems(gptOutTrayWin)) << tGlobalError.lowText;
            EXPECT_EQ(2u, titles(gptOutTrayWin).size());
        }
        EXPECT_EQ(registryLines(gptOutTrayWin), shownLines(gptOutTrayWin));
        boxes().clear();
        TearDown();
        SetUp();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ListingFails,
    ::testing::Values(
        // The copy and the move are made: only the destination window is
        // behind, which a warning says.
        Path{"Copy",
             [](Relisting&) {
                 WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, 4);
                 WindowRecord* other = nullptr;
                 WindowRecord* projects = nullptr;
                 for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
                     if (w->Parent == cabinet && std::string(w->Attr.Title) == "Other") other = w;
                     if (w->Parent == cabinet && std::string(w->Attr.Title) == "Projects") projects = w;
                 }
                 const int one = 1;
                 int area = 0;
                 Sdd_UserDragCommand(other->Handle, &one, 1, projects->Handle, &area, 1, 1);
             },
             [](Relisting& t) { return t.projects(); }, true, 2220, -1,
             {"Alpha", "Bravo", "Charlie"}},
        Path{"Move",
             [](Relisting&) {
                 WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, 4);
                 WindowRecord* other = nullptr;
                 WindowRecord* projects = nullptr;
                 for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
                     if (w->Parent == cabinet && std::string(w->Attr.Title) == "Other") other = w;
                     if (w->Parent == cabinet && std::string(w->Attr.Title) == "Projects") projects = w;
                 }
                 const int one = 1;
                 int area = 0;
                 Sdd_UserDragCommand(other->Handle, &one, 1, projects->Handle, &area, 1, 0);
             },
             [](Relisting& t) { return t.projects(); }, true, 2220, -1,
             {"Alpha", "Bravo", "Charlie"}},
        // The new message cannot be found to be shown: it fails, and the
        // message is not left behind in the Out Tray.
        Path{"NewMessage", [](Relisting&) { Sot_UserCommand(SOT_CMD_SENDMESSAGE, nullptr, 0); },
             [](Relisting&) { return gptOutTrayWin; }, false, 3152, 2208, {"Held"}},
        Path{"PendingUpdate", [](Relisting&) { (void)Ucc_UpdatePending(); }, [](Relisting&) { return gptPendingWin; },
             false, 0, 0, {"Sent"}},
        // The item is made: the failed listing is a warning, not a failure.
        Path{"CreateNew",
             [](Relisting&) {
                 WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, 4);
                 for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next)
                     if (w->Parent == cabinet && std::string(w->Attr.Title) == "Projects") gptCurrentWin = w;
                 Scr_UserCreate(2, "Delta");
             },
             [](Relisting& t) { return t.projects(); }, true, 3357, -1,
             {"Alpha", "Bravo", "Delta"}}),
    [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

}  // namespace
