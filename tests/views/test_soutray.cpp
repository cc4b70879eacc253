// The Out Tray window's logic against the recording fake of its view and the
// emulator: one list of the held messages and the Pending list's entries
// below them, the translation between list lines and the two containers,
// the commands, sorting each part on its own, and the object layer's
// reopening of held messages in the send window.
#include "fakedialogs.h"
#include "fakeoutray.h"
#include "sdialogs.h"
#include "sdrag.h"
#include "soutray.h"
#include "ucontain_outray.h"
#include "viewsfixture.h"
#include "woutray.h"

#include <cstring>

namespace {

using testsupport::Emulator;
using namespace viewstest;

// ---------------------------------------------------------------------------
// Questions asked through the standard dialog, answered from a script.

struct Question {
    std::string text, label1, label2, label3;
};
std::vector<Question> gQuestions;
int gAnswer = 1;

int answerQuestion(const char* question, const char* label1, const char* label2, const char* label3)
{
    gQuestions.push_back({question, label1, label2, label3});
    return gAnswer;
}

// ---------------------------------------------------------------------------
// A send window that records what the object layer asks of it.

struct SendWindowCall {
    std::string what;  // "window", "parts", "recipients", "text", "hideparts", "hiderecipients", "hide", "update"
    std::string title;
    int a = 0, b = 0, c = 0;
};
std::vector<SendWindowCall> gSendCalls;
std::string gFailStep;  // the step that fails ("window", "parts", "recipients", "text")

int failOr(const char* step, WindowRecord* win)
{
    if (gFailStep == step) {
        Err_SetLowLevel(2601);
        return 1;
    }
    win->State = UWL_STATE_SHOWN;
    return 0;
}

const UccSendWindowOpen kRecordingSendWindow = {
    [](WindowRecord* message, int focus, int kind) {
        gSendCalls.push_back({"window", message->Attr.Title, focus, kind, message->SendMark});
        if (gFailStep == "window") {
            Err_SetLowLevel(2601);
            return 1;
        }
        message->Handle = SPH_SENDWINDOW;
        message->State = UWL_STATE_SHOWN;
        return 0;
    },
    [](WindowRecord* message, int mode) {
        gSendCalls.push_back({"parts", message->Attr.Title, mode});
        return gFailStep == "parts" ? (Err_SetLowLevel(2601), 1) : 0;
    },
    [](WindowRecord* message) { gSendCalls.push_back({"hideparts", message->Attr.Title}); },
    [](WindowRecord* list, int mode, int addSelf) {
        gSendCalls.push_back({"recipients", list->Attr.Title, mode, addSelf, list->SendMark});
        return failOr("recipients", list);
    },
    [](WindowRecord* list) {
        gSendCalls.push_back({"hiderecipients", list->Attr.Title});
        list->State = UWL_STATE_HALFOPEN;
    },
    [](WindowRecord* text, int mode) {
        gSendCalls.push_back({"text", text->Attr.Title, mode, text->SendMark});
        return failOr("text", text);
    },
};

// The send window's module in the object layer: its Hide when the message
// is closed, its Update (a raise) when the message is opened again.
const UccWindowModule kRecordingSendModule = {
    nullptr,
    [](WindowRecord* win) {
        gSendCalls.push_back({"hide", win->Attr.Title});
        win->State = UWL_STATE_HALFOPEN;
    },
    [](WindowRecord* win, ChildRecord*, int position, WindowUpdateKind kind) {
        gSendCalls.push_back({"update", win->Attr.Title, position, kind});
        return 0;
    },
    nullptr,
    nullptr,
};

std::vector<std::string> sendSteps()
{
    std::vector<std::string> out;
    for (const auto& c : gSendCalls) out.push_back(c.what);
    return out;
}

// ---------------------------------------------------------------------------
// Stores.

// A held message (with its two parts) or a Pending entry, with an optional
// deferred date and deferral reference.
std::string storeMessage(const std::string& container, const std::string& title, long deferred = 0,
                         const std::string& deferral = "")
{
    std::string s = "message\t" + container + "\t" + title + "\n";
    if (deferred != 0) s += "deferred\t" + std::to_string(deferred) + "\n";
    if (!deferral.empty()) s += "deferral\t" + deferral + "\n";
    s += "part\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\npart\ttext\tMessage text\n| " + title + "\n";
    return s;
}

std::string manyOf(const std::string& container, const char* prefix, int n)
{
    std::string s;
    char title[32];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(title, sizeof title, "%s %04d", prefix, i);
        s += "message\t" + container + "\t" + title + "\n";
    }
    return s;
}

// A deferred date far ahead (2033) and one in the past.
constexpr long kAhead = 2000000000;
constexpr long kPast = 1700000000;

// Three held messages and two Pending entries, the second deferred ahead.
std::string threeAndTwo(const std::string& deferral = "DEF77")
{
    return storeMessage("Out Tray", "H1") + storeMessage("Out Tray", "H2") + storeMessage("Out Tray", "H3") +
           storeMessage("Pending", "P1") + storeMessage("Pending", "P2", kAhead, deferral);
}

class OutrayLogic : public ViewLogic {
protected:
    void SetUp() override
    {
        ViewLogic::SetUp();
        tGlobalConfig.OutraySort = SORT_ITEMREF;
        const int layout[4] = {0, 40, 80, 120};
        std::memcpy(tGlobalConfig.OutrayLayout, layout, sizeof layout);
        tGlobalConfig.OutrayPos = WindowPos{1, 2, 3, 4};
        fakeoutray::reset();
        resetOutray();
        Sot_RegisterOutray();
        gQuestions.clear();
        gAnswer = 1;
        gSendCalls.clear();
        gFailStep.clear();
        oldQuestion_ = Sdg_SetQuestionHook(answerQuestion);
    }
    void TearDown() override
    {
        Sdg_SetQuestionHook(oldQuestion_);
        Ucc_RegisterSendWindowOpen(UccSendWindowOpen{});
        ViewLogic::TearDown();
        resetOutray();
    }
    static void resetOutray()
    {
        soutray::gptOutrayWin = nullptr;
        soutray::gptPendingWin = nullptr;
        soutray::gOutrayChildCount = 0;
    }

    // Logs on and builds the root (the Pending list is opened with it).
    void login()
    {
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowNumber << ": " << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        ASSERT_NE(nullptr, gptPendingWin);
    }
    // Logs on and opens the Out Tray as the control panel's button does.
    void openOutray()
    {
        login();
        ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
        ASSERT_NE(nullptr, soutray::gptOutrayWin);
        ASSERT_EQ(gptOutTrayWin, soutray::gptOutrayWin);
        ASSERT_EQ(gptPendingWin, soutray::gptPendingWin);
    }

    static std::vector<std::string> linesOf(const WindowRecord* win, int kind, int limit = 500)
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = win != nullptr ? win->FirstChild : nullptr;
             c != nullptr && static_cast<int>(out.size()) < limit; c = c->Next) {
            out.emplace_back(Ula_FormatChildString(&c->Attr, tGlobalConfig.OutrayLayout, kind));
        }
        return out;
    }
    // The lines the window should show: the held ones, then the pending ones.
    static std::vector<std::string> expectedLines()
    {
        std::vector<std::string> out = linesOf(gptOutTrayWin, ULA_KIND_HELD);
        for (auto& l : linesOf(gptPendingWin, ULA_KIND_PENDING)) out.push_back(l);
        return out;
    }
    static std::vector<std::string> titlesOf(const WindowRecord* win)
    {
        std::vector<std::string> out;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) out.emplace_back(c->Attr.Title);
        return out;
    }
    static const ChildRecord* entry(const WindowRecord* win, const std::string& title)
    {
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next)
            if (title == c->Attr.Title) return c;
        return nullptr;
    }

    SdgQuestionHook oldQuestion_ = nullptr;
};

// ---------------------------------------------------------------------------
// Showing and refilling.

TEST_F(OutrayLogic, ShowsTheHeldMessagesThenThePendingEntries)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();

    const auto& out = fakeoutray::gOutray;
    EXPECT_EQ((std::vector<std::string>{"show", "sortmenu 1 0", "clear", "add 0 3", "add 0 2", "showchildren"}),
              out.calls);
    EXPECT_EQ(1, out.shownAt[0]);
    EXPECT_EQ(4, out.shownAt[3]);
    EXPECT_EQ((std::vector<std::string>{"H1", "H2", "H3"}), titlesOf(gptOutTrayWin));
    EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), titlesOf(gptPendingWin));
    EXPECT_EQ(expectedLines(), out.lines);
    ASSERT_EQ(5u, out.lines.size());
    // The held lines say HELD, the pending ones their state.
    EXPECT_NE(std::string::npos, out.lines[0].find("HELD"));
    EXPECT_NE(std::string::npos, out.lines[3].find("PENDING ACKNOWLEDGMENT"));
    EXPECT_NE(std::string::npos, out.lines[4].find("Deferred Until"));
    EXPECT_EQ(3, soutray::gOutrayChildCount);
    // Both records are shown; the handle is the Out Tray's only, so that a
    // drop on the window finds the Out Tray.
    EXPECT_EQ(UWL_STATE_SHOWN, gptOutTrayWin->State);
    EXPECT_EQ(UWL_STATE_SHOWN, gptPendingWin->State);
    EXPECT_EQ(WOT_HANDLE, gptOutTrayWin->Handle);
    EXPECT_EQ(0, gptPendingWin->Handle);
    EXPECT_EQ(gptOutTrayWin, Uwl_FindWinByWHandle(WOT_HANDLE));
    EXPECT_TRUE(boxes().empty());

    // A second Show while shown is refused.
    EXPECT_EQ(1, Sot_ShowOutrayWindow(gptOutTrayWin, gptPendingWin));
    EXPECT_EQ(3101, tGlobalError.lowNumber);
    Err_Clear();
}

struct LimitCase {
    const char* name;
    int held, pending;
    int warning;
};

class OutrayLimits : public OutrayLogic, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(OutrayLimits, EachPartShowsAtMostFiveHundredLines)
{
    const LimitCase& c = GetParam();
    Mailbox box(manyOf("Out Tray", "Held", c.held) + manyOf("Pending", "Pend", c.pending));
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    const auto& out = fakeoutray::gOutray;
    const int shownHeld = std::min(c.held, 500);
    const int shownPending = std::min(c.pending, 500);
    EXPECT_EQ(shownHeld, soutray::gOutrayChildCount);
    ASSERT_EQ(static_cast<std::size_t>(shownHeld + shownPending), out.lines.size());
    EXPECT_EQ(expectedLines(), out.lines);
    // Every batch within the view's limit of 100 lines (the fake refuses more).
    for (const auto& call : out.calls) {
        int pos = -1, n = -1;
        if (std::sscanf(call.c_str(), "add %d %d", &pos, &n) == 2) {
            EXPECT_EQ(0, pos);
            EXPECT_LE(n, 100);
        }
    }
    // The first pending line follows the last held line shown.
    EXPECT_EQ(std::string("Pend 0001"), out.lines[shownHeld].substr(0, 9));
    ASSERT_EQ(1u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(c.warning, boxes()[0].user);
    EXPECT_EQ(0, boxes()[0].low);
    EXPECT_NE(std::string::npos, boxes()[0].text.find("first 500 will"));
}

INSTANTIATE_TEST_SUITE_P(Parts, OutrayLimits,
                         ::testing::Values(LimitCase{"HeldOverTheLimit", 501, 10, 3161},
                                           LimitCase{"PendingOverTheLimit", 3, 501, 3160}),
                         [](const auto& info) { return std::string(info.param.name); });

// Long lines: the batches are cut by their size too (the fake refuses a
// batch of 4000 bytes or more), and every line reaches the window.
TEST_F(OutrayLogic, LongLinesReachTheViewInBatchesOfFewerThan4000Bytes)
{
    std::string store;
    for (int i = 1; i <= 30; ++i) {
        const std::string title = "Held " + std::to_string(100 + i) + " " + std::string(300, 'x');
        store += "message\tOut Tray\t" + title + "\n";
    }
    store += storeMessage("Pending", "P1");
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    const auto& out = fakeoutray::gOutray;
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(31u, out.lines.size());
    EXPECT_EQ(expectedLines(), out.lines);
    EXPECT_EQ(30, soutray::gOutrayChildCount);
    ASSERT_GT(out.lines[0].size(), 300u);
    // More than one batch for the held part: 30 lines of over 300 bytes.
    int heldBatches = 0;
    for (const auto& call : out.calls)
        if (call.rfind("add 0 ", 0) == 0) ++heldBatches;
    EXPECT_GE(heldBatches - 1, static_cast<int>((30 * (out.lines[0].size() + 1) + 3999) / 4000));
}

struct ShowFailure {
    const char* call;
    int viewResult;
    int lowNumber;
};

class OutrayShowFails : public OutrayLogic, public ::testing::WithParamInterface<ShowFailure> {};

TEST_P(OutrayShowFails, LeavesNoWindowBehind)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    login();
    fakeoutray::gOutray.fail[GetParam().call] = GetParam().viewResult;
    EXPECT_EQ(1, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT));
    EXPECT_EQ(GetParam().lowNumber, tGlobalError.lowNumber);
    EXPECT_EQ(nullptr, soutray::gptOutrayWin);
    EXPECT_EQ(nullptr, soutray::gptPendingWin);
    EXPECT_EQ(nullptr, gptOutTrayWin);
    EXPECT_FALSE(fakeoutray::gOutray.shown);
    // The Pending list stays open at the server, without a window.
    ASSERT_NE(nullptr, gptPendingWin);
    EXPECT_EQ(UWL_STATE_HALFOPEN, gptPendingWin->State);
    Err_Clear();
    fakeoutray::gOutray.calls.clear();
    const int one = 1;
    Sot_UserCommand(SOT_CMD_OPEN, &one, 1);
    EXPECT_TRUE(fakeoutray::gOutray.calls.empty());
    EXPECT_TRUE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(ViewResults, OutrayShowFails,
                         ::testing::Values(ShowFailure{"show", 0, 3103}, ShowFailure{"clear", -1, 3104},
                                           ShowFailure{"add", -2, 3104}, ShowFailure{"showchildren", -1, 3104}));

// ---------------------------------------------------------------------------
// Updates from the object layer: list positions from container positions.

TEST_F(OutrayLogic, UpdatesOfEitherContainerReachTheirOwnLines)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    auto& out = fakeoutray::gOutray;

    struct Step {
        const char* what;
        bool held;
        const char* newTitle;  // an entry added at the end of its container; NULL: a deletion
        int position;          // deletion: the container position
        const char* call;
        int count;             // gOutrayChildCount after it
    };
    const Step steps[] = {
        // A new held message (the newest, so at the end of the held part)
        // lands above the first pending line.
        {"held added at the end", true, "H4", 0, "add 4 1", 4},
        // A new pending entry goes to the end of the list.
        {"pending added at the end", false, "P3", 0, "add 0 1", 4},
        {"held 2 deleted", true, nullptr, 2, "delete 2", 3},
        {"pending 1 deleted", false, nullptr, 1, "delete 4", 3},
    };
    std::uint32_t ref = 90;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        WindowRecord* win = s.held ? gptOutTrayWin : gptPendingWin;
        out.calls.clear();
        if (s.newTitle != nullptr) {
            ChildRecord* child = Uwl_AddChildToWin(win, s.newTitle, "", "", "", "");
            ASSERT_NE(nullptr, child);
            child->Attr.ItemRef = ++ref;
            child->Attr.Type = OBJ_MESSAGE;
            lUcc_UpdateAWindow(win, child, 0, UCC_UPDATE_ADDED);
        } else {
            Uwl_DeleteAChild(win, Uwl_FindChildByNo(win, s.position));
            lUcc_UpdateAWindow(win, nullptr, s.position, UCC_UPDATE_DELETED);
        }
        EXPECT_EQ(std::vector<std::string>{s.call}, out.calls);
        EXPECT_EQ(s.count, soutray::gOutrayChildCount);
        EXPECT_EQ(expectedLines(), out.lines);
    }
    EXPECT_EQ((std::vector<std::string>{"H1", "H3", "H4"}), titlesOf(gptOutTrayWin));
    EXPECT_EQ((std::vector<std::string>{"P2", "P3"}), titlesOf(gptPendingWin));

    // A changed pending entry redraws its own line; a raise raises.
    out.calls.clear();
    EXPECT_EQ(0, Sot_UpdateOutrayDisplay(gptPendingWin, gptPendingWin->FirstChild, 1, UCC_UPDATE_CHANGED));
    EXPECT_EQ(0, Sot_UpdateOutrayDisplay(gptOutTrayWin, nullptr, 0, UCC_UPDATE_RAISE));
    EXPECT_EQ((std::vector<std::string>{"update 4", "raise"}), out.calls);
    // Another record reaches nothing.
    out.calls.clear();
    EXPECT_EQ(0, Sot_UpdateOutrayDisplay(gptFolderWin, gptFolderWin->FirstChild, 1, UCC_UPDATE_ADDED));
    EXPECT_TRUE(out.calls.empty());
    // A failing view call gives 3102.
    out.fail["delete"] = -1;
    EXPECT_EQ(1, Sot_UpdateOutrayDisplay(gptOutTrayWin, nullptr, 1, UCC_UPDATE_DELETED));
    EXPECT_EQ(3102, tGlobalError.lowNumber);
    EXPECT_EQ(3, soutray::gOutrayChildCount);
    Err_Clear();
    EXPECT_TRUE(boxes().empty());
}

// ---------------------------------------------------------------------------
// Commands.

TEST_F(OutrayLogic, CommandsCheckTheSelection)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    struct Case {
        int command;
        std::vector<int> positions;
        int expectUser;
    };
    const Case cases[] = {
        {SOT_CMD_OPEN, {}, 3158},       {SOT_CMD_OPEN, {1, 4}, 3157},  {SOT_CMD_ATTRIBUTES, {}, 3158},
        {SOT_CMD_ATTRIBUTES, {2, 3}, 3157}, {SOT_CMD_PRINT, {}, 3158}, {SOT_CMD_DELETE, {}, 3158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << " with " << c.positions.size());
        boxes().clear();
        const auto before = sim.events("command").size();
        Sot_UserCommand(c.command, c.positions.data(), static_cast<int>(c.positions.size()));
        ASSERT_EQ(1u, boxes().size());
        EXPECT_EQ(c.expectUser, boxes()[0].user);
        EXPECT_EQ(0, boxes()[0].low);
        EXPECT_EQ(before, sim.events("command").size());
        EXPECT_EQ(0, GlobalInCallbackLoop);
    }
    EXPECT_TRUE(gQuestions.empty());
}

// Deleting lines 2 and 5 of three held messages and two pending entries:
// line 5 (pending entry 2, deferred ahead) comes first, with the question;
// "No" ends the whole command without a message.
TEST_F(OutrayLogic, NoToTheDeferredQuestionEndsTheDeleteSilently)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    gAnswer = 2;
    const int lines[] = {2, 5};
    const auto before = sim.events("command").size();
    Sot_UserCommand(SOT_CMD_DELETE, lines, 2);
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("The deferred message 'P2'\nwill be cancelled. Continue?", gQuestions[0].text);
    EXPECT_EQ("Yes", gQuestions[0].label1);
    EXPECT_EQ("No", gQuestions[0].label2);
    EXPECT_EQ(before, sim.events("command").size());  // nothing cancelled, nothing deleted
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(3, soutray::gOutrayChildCount);
    EXPECT_EQ(5u, fakeoutray::gOutray.lines.size());
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// "Yes": the deferred delivery is cancelled (command 157 with the entry's
// deferral reference), then the entry is deleted; a cancellation that fails
// does not keep the entry from being deleted. The command then goes on with
// the held message on line 2.
struct CancelCase {
    const char* name;
    const char* storeDeferral;  // the deferral reference in the store
    bool cancelled;             // the server called the delivery off
};

class OutrayDeletePending : public OutrayLogic, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(OutrayDeletePending, CancelsThenDeletesThePendingEntryFirst)
{
    Mailbox box(threeAndTwo(GetParam().storeDeferral));
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    gAnswer = 1;
    const std::string pendingList = std::to_string(gptPendingWin->ListRef);
    const std::string outList = std::to_string(gptOutTrayWin->ListRef);
    const std::string p2 = std::to_string(entry(gptPendingWin, "P2")->Attr.ItemRef);
    const std::string h2 = std::to_string(entry(gptOutTrayWin, "H2")->Attr.ItemRef);
    const auto before = sim.events("command").size();
    const int lines[] = {2, 5};
    Sot_UserCommand(SOT_CMD_DELETE, lines, 2);
    ASSERT_EQ(1u, gQuestions.size());

    std::vector<std::vector<std::string>> after;
    const auto all = sim.events("command");
    // (180, the server's report on an unexpected error, left out.)
    for (std::size_t i = before; i < all.size(); ++i)
        if (all[i][1] != "180") after.push_back(all[i]);
    // The cancellation with the entry's own deferral reference, the deletion
    // of the pending entry (also when the cancellation failed), then the
    // held message of line 2.
    ASSERT_EQ(3u, after.size());
    EXPECT_EQ("157", after[0][1]);
    ASSERT_GT(after[0].size(), 5u);
    EXPECT_EQ(GetParam().storeDeferral, after[0][5]);
    EXPECT_EQ("165", after[1][1]);
    EXPECT_EQ(pendingList, after[1][4]);
    EXPECT_EQ(p2, after[1][5]);
    EXPECT_EQ("165", after[2][1]);
    EXPECT_EQ(outList, after[2][4]);
    EXPECT_EQ(h2, after[2][5]);
    // What the server did: the delivery called off only with a matching
    // reference; the entry withdrawn either way.
    const auto cancels = sim.events("cancel-deferred");
    if (GetParam().cancelled) {
        ASSERT_EQ(1u, cancels.size());
        EXPECT_EQ("P2", cancels[0][1]);
    } else {
        EXPECT_TRUE(cancels.empty());
    }
    const auto deletes = sim.events("delete");
    ASSERT_EQ(2u, deletes.size());
    EXPECT_EQ((std::vector<std::string>{"delete", "P2", "withdrawn"}), deletes[0]);
    EXPECT_EQ("H2", deletes[1][1]);

    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(2, soutray::gOutrayChildCount);
    EXPECT_EQ((std::vector<std::string>{"H1", "H3"}), titlesOf(gptOutTrayWin));
    EXPECT_EQ((std::vector<std::string>{"P1"}), titlesOf(gptPendingWin));
    EXPECT_EQ(expectedLines(), fakeoutray::gOutray.lines);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

INSTANTIATE_TEST_SUITE_P(Cancellation, OutrayDeletePending,
                         ::testing::Values(
                             // The deferred delivery is called off, then the
                             // entry is withdrawn from the Pending list.
                             CancelCase{"Cancelled", "DEF77", true},
                             // An entry without a deferral reference: the
                             // server cancels nothing; the entry is deleted
                             // all the same.
                             CancelCase{"CancellationFailed", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Yes" calls the deferred delivery off; when the delete or the move that
// follows fails, the cancellation stands: the line says at once what the
// entry now is (no longer deferred), and the user is told in a warning of
// its own before the failure is shown.
struct CalledOffCase {
    const char* name;
    std::vector<std::string> faults;
    bool drop;    // dragged into the In Tray, else deleted
    int warning;  // the warning that the cancellation stands
    int error;    // the failure's own box
};

class OutrayCalledOff : public OutrayLogic, public ::testing::WithParamInterface<CalledOffCase> {};

TEST_P(OutrayCalledOff, TheLineNoLongerSaysDeferredAndTheUserIsTold)
{
    const CalledOffCase& c = GetParam();
    Mailbox box(threeAndTwo());
    Emulator sim({.faults = c.faults, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText;
    ASSERT_NE(nullptr, gptIntrayWin);
    ASSERT_NE(std::string::npos, fakeoutray::gOutray.lines.at(4).find("Deferred Until"));
    boxes().clear();
    gAnswer = 1;

    const int five = 5;
    if (c.drop) {
        int onArea = 0;
        Sdd_UserDragCommand(gptOutTrayWin->Handle, &five, 1, gptIntrayWin->Handle, &onArea, 1, 0);
    } else {
        Sot_UserCommand(SOT_CMD_DELETE, &five, 1);
    }

    ASSERT_EQ(1u, gQuestions.size());
    const auto cancels = sim.events("cancel-deferred");
    ASSERT_EQ(1u, cancels.size());
    EXPECT_EQ("P2", cancels[0][1]);
    EXPECT_TRUE(sim.events("delete").empty());
    EXPECT_TRUE(sim.events("move").empty());
    // The entry stays, no longer deferred, and its line says so.
    ASSERT_EQ((std::vector<std::string>{"P1", "P2"}), titlesOf(gptPendingWin));
    EXPECT_EQ(0u, entry(gptPendingWin, "P2")->Attr.Deferred);
    EXPECT_EQ(expectedLines(), fakeoutray::gOutray.lines);
    ASSERT_EQ(5u, fakeoutray::gOutray.lines.size());
    EXPECT_EQ(std::string::npos, fakeoutray::gOutray.lines[4].find("Deferred Until")) << fakeoutray::gOutray.lines[4];
    EXPECT_NE(std::string::npos, fakeoutray::gOutray.lines[4].find("PENDING ACKNOWLEDGMENT"));
    // The warning that the cancellation stands, then the failure.
    ASSERT_EQ(2u, boxes().size());
    EXPECT_TRUE(boxes()[0].warning);
    EXPECT_EQ(c.warning, boxes()[0].user);
    EXPECT_EQ(0, boxes()[0].low);
    EXPECT_NE(std::string::npos, boxes()[0].text.find("'P2' has been cancelled")) << boxes()[0].text;
    EXPECT_FALSE(boxes()[1].warning);
    EXPECT_EQ(c.error, boxes()[1].user);
    EXPECT_NE(0, boxes()[1].low);
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // Deleted again, nothing is asked or cancelled again: it goes.
    boxes().clear();
    Sot_UserCommand(SOT_CMD_DELETE, &five, 1);
    EXPECT_EQ(1u, gQuestions.size());
    EXPECT_EQ(1u, commands(sim, "157").size());
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    EXPECT_EQ((std::vector<std::string>{"P1"}), titlesOf(gptPendingWin));
    EXPECT_EQ(expectedLines(), fakeoutray::gOutray.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OutrayCalledOff,
    ::testing::Values(
        // The server refuses the delete (165) that follows the cancellation.
        CalledOffCase{"DeleteRefused", {"command-error=165:4002"}, false, 2224, 3153},
        // A message of the Pending list dragged into the In Tray: the server
        // refuses to move it out of the Pending list.
        CalledOffCase{"MoveRefused", {}, true, 2225, 3250}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutrayLogic, DeletingHeldLinesKeepsThePendingLinesAddressed)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    const std::string h1 = std::to_string(entry(gptOutTrayWin, "H1")->Attr.ItemRef);
    const std::string h3 = std::to_string(entry(gptOutTrayWin, "H3")->Attr.ItemRef);
    const int lines[] = {1, 3};
    Sot_UserCommand(SOT_CMD_DELETE, lines, 2);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(gQuestions.empty());
    const auto deletes = commands(sim, "165");
    ASSERT_EQ(2u, deletes.size());
    EXPECT_EQ(h3, deletes[0][5]);  // the highest line first
    EXPECT_EQ(h1, deletes[1][5]);
    EXPECT_EQ(1, soutray::gOutrayChildCount);
    EXPECT_EQ((std::vector<std::string>{"H2"}), titlesOf(gptOutTrayWin));
    EXPECT_EQ(expectedLines(), fakeoutray::gOutray.lines);

    // Line 3 is now pending entry 2: printed from the Pending list.
    const int three = 3;
    Sot_UserCommand(SOT_CMD_PRINT, &three, 1);
    const auto prints = sim.events("print");
    ASSERT_EQ(1u, prints.size());
    EXPECT_EQ("P2", prints[0][2]);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(OutrayLogic, AttributesShowTheEntryOfEitherPart)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    fakedialogs::reset();
    const int five = 5;
    const int two = 2;
    Sot_UserCommand(SOT_CMD_ATTRIBUTES, &five, 1);
    Sot_UserCommand(SOT_CMD_ATTRIBUTES, &two, 1);
    ASSERT_EQ(2u, fakedialogs::gAttributesShown.size());
    EXPECT_EQ("P2", fakedialogs::gAttributesShown[0].title);
    EXPECT_EQ("H2", fakedialogs::gAttributesShown[1].title);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
    fakedialogs::reset();
}

TEST_F(OutrayLogic, PrintGoesOnAfterAFailureAndShowsItOnce)
{
    // A first run counts the commands up to the prints, so that the second
    // run can refuse exactly the second print (line 2).
    std::size_t before = 0;
    {
        Mailbox box(threeAndTwo());
        Emulator sim({.mailbox = box.dir()});
        ASSERT_TRUE(sim.ok());
        openOutray();
        before = sim.events("command").size();
        TearDown();
        SetUp();
    }
    Mailbox box(threeAndTwo());
    Emulator sim({.faults = {"server-error=" + std::to_string(before + 2) + ":4002"}, .mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    ASSERT_EQ(before, sim.events("command").size());
    const int lines[] = {1, 2, 3};
    Sot_UserCommand(SOT_CMD_PRINT, lines, 3);
    EXPECT_EQ(3u, commands(sim, "132").size());
    const auto prints = sim.events("print");
    ASSERT_EQ(2u, prints.size());
    EXPECT_EQ("H3", prints[0][2]);
    EXPECT_EQ("H1", prints[1][2]);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(0, boxes()[0].user);  // the lower-level text alone
    EXPECT_EQ(1009, boxes()[0].low);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// ---------------------------------------------------------------------------
// Opening.

std::vector<int> gOpenModes;

TEST_F(OutrayLogic, APendingEntryOpensInPendingMode)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    gOpenModes.clear();
    UccWindowModule message{};
    message.Show = [](WindowRecord* win, int mode, WindowRecord*) {
        gOpenModes.push_back(mode);
        win->Handle = 150;
        win->State = UWL_STATE_SHOWN;
        return 0;
    };
    Ucc_RegisterWindowModule(OBJ_MESSAGE, message);
    const int four = 4;
    Sot_UserCommand(SOT_CMD_OPEN, &four, 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(std::vector<int>{UCC_MODE_PENDING}, gOpenModes);
    WindowRecord* open = Uwl_FindOpenWindow(gptPendingWin, entry(gptPendingWin, "P1")->Attr.ItemRef);
    ASSERT_NE(nullptr, open);
    EXPECT_EQ(UWL_STATE_SHOWN, open->State);
}

TEST_F(OutrayLogic, AHeldMessageWithoutASendWindowOpensNothingAtTheServer)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    const auto before = sim.events("command").size();
    const int records = gWindowCount;
    const int two = 2;
    Sot_UserCommand(SOT_CMD_OPEN, &two, 1);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3152, boxes()[0].user);
    EXPECT_EQ(1298, boxes()[0].low);
    EXPECT_EQ(before, sim.events("command").size());
    EXPECT_EQ(records, gWindowCount);

    // Also with the Out Tray closed: it is not opened for nothing.
    Sot_UserCommand(SOT_CMD_CLOSE, nullptr, 0);
    ASSERT_EQ(nullptr, gptOutTrayWin);
    const auto closed = sim.events("command").size();
    EXPECT_EQ(1, Ucc_OpenSendWin(1, 0, 3, 4, 0));
    EXPECT_EQ(1298, tGlobalError.lowNumber);
    EXPECT_EQ(closed, sim.events("command").size());
    EXPECT_EQ(nullptr, gptOutTrayWin);
    Err_Clear();
    // "Send a Message" fails the same way, with the Out Tray's own text.
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT));
    boxes().clear();
    Sot_UserCommand(SOT_CMD_SENDMESSAGE, nullptr, 0);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3152, boxes()[0].user);
    EXPECT_EQ(1298, boxes()[0].low);
}

TEST_F(OutrayLogic, AHeldMessageReopensInTheSendWindowAndIsRaisedWhenOpen)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Ucc_RegisterSendWindowOpen(kRecordingSendWindow);
    Ucc_RegisterWindowModule(UCC_KIND_SENDWINDOW, kRecordingSendModule);
    openOutray();
    const int two = 2;
    Sot_UserCommand(SOT_CMD_OPEN, &two, 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ((std::vector<std::string>{"window", "parts", "recipients", "text"}), sendSteps());
    ASSERT_EQ(4u, gSendCalls.size());
    // First focus 3, kind 4 (a held message), send mark 2; the parts are
    // editable and carry send mark 1; the user is not added.
    EXPECT_EQ("H2", gSendCalls[0].title);
    EXPECT_EQ(3, gSendCalls[0].a);
    EXPECT_EQ(4, gSendCalls[0].b);
    EXPECT_EQ(2, gSendCalls[0].c);
    EXPECT_EQ(UCC_MODE_EDIT, gSendCalls[1].a);
    EXPECT_EQ("Distribution", gSendCalls[2].title);
    EXPECT_EQ(0, gSendCalls[2].b);
    EXPECT_EQ(1, gSendCalls[2].c);
    EXPECT_EQ("Message text", gSendCalls[3].title);
    EXPECT_EQ(1, gSendCalls[3].b);
    WindowRecord* message = Uwl_FindOpenWindow(gptOutTrayWin, entry(gptOutTrayWin, "H2")->Attr.ItemRef);
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(2, message->SendMark);

    // Open again: the send window is raised, nothing else happens.
    gSendCalls.clear();
    const auto before = sim.events("command").size();
    Sot_UserCommand(SOT_CMD_OPEN, &two, 1);
    ASSERT_EQ(1u, gSendCalls.size());
    EXPECT_EQ("update", gSendCalls[0].what);
    EXPECT_EQ(UCC_UPDATE_RAISE, gSendCalls[0].b);
    EXPECT_EQ(before, sim.events("command").size());
    // An open held message cannot be deleted.
    Sot_UserCommand(SOT_CMD_DELETE, &two, 1);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3153, boxes()[0].user);
    EXPECT_EQ(2204, boxes()[0].low);
}

TEST_F(OutrayLogic, TheSendWindowOpensTheOutTrayWithoutAWindowWhenNeeded)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Ucc_RegisterSendWindowOpen(kRecordingSendWindow);
    Ucc_RegisterWindowModule(UCC_KIND_SENDWINDOW, kRecordingSendModule);
    login();
    ASSERT_EQ(nullptr, gptOutTrayWin);
    // The emulator numbers the Out Tray's entries from 1 in store order.
    ASSERT_EQ(0, Ucc_OpenSendWin(3, 1, 1, 1, 1)) << tGlobalError.lowText;
    ASSERT_NE(nullptr, gptOutTrayWin);
    EXPECT_EQ(UWL_STATE_HALFOPEN, gptOutTrayWin->State);
    EXPECT_EQ(0, gptOutTrayWin->SortOrder);
    EXPECT_EQ(nullptr, soutray::gptOutrayWin);  // no Out Tray window
    ASSERT_EQ((std::vector<std::string>{"window", "parts", "recipients", "text"}), sendSteps());
    EXPECT_EQ("H3", gSendCalls[0].title);
    EXPECT_EQ(1, gSendCalls[0].a);
    EXPECT_EQ(1, gSendCalls[0].b);
    EXPECT_EQ(1, gSendCalls[0].c);  // send mark 1: a new message
    EXPECT_EQ(1, gSendCalls[2].b);  // the user added to the recipients
    EXPECT_TRUE(fakeoutray::gOutray.calls.empty());
}

// Every failing step of the opening closes what it opened, the Out Tray that
// it opened for the message included, and leaves the step's reason.
struct OpenFailure {
    const char* step;
    std::string store;  // the held message
    std::vector<std::string> calls;
    int lowNumber;
};

class SendWindowFails : public OutrayLogic, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(SendWindowFails, ClosesEverythingItOpened)
{
    const OpenFailure& f = GetParam();
    Mailbox box(f.store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Ucc_RegisterSendWindowOpen(kRecordingSendWindow);
    Ucc_RegisterWindowModule(UCC_KIND_SENDWINDOW, kRecordingSendModule);
    login();
    gFailStep = f.step;
    const int records = gWindowCount;
    EXPECT_EQ(1, Ucc_OpenSendWin(1, 0, 3, 4, 0));
    EXPECT_EQ(f.lowNumber, tGlobalError.lowNumber);
    EXPECT_EQ(f.calls, sendSteps());
    EXPECT_EQ(records, gWindowCount);
    EXPECT_EQ(nullptr, gptOutTrayWin);
    // Every list opened at the server was released again.
    const auto opened = commands(sim, "120");
    const auto released = commands(sim, "125");
    EXPECT_EQ(opened.size(), released.size() + 1);  // the Pending list stays open
    Err_Clear();
}

const std::string kHeld = storeMessage("Out Tray", "Held");

INSTANTIATE_TEST_SUITE_P(
    Steps, SendWindowFails,
    ::testing::Values(
        OpenFailure{"window", kHeld, {"window"}, 2601},
        OpenFailure{"parts", kHeld, {"window", "parts", "hide"}, 2601},
        OpenFailure{"recipients", kHeld, {"window", "parts", "recipients", "hideparts", "hide"}, 2601},
        OpenFailure{"text", kHeld,
                    {"window", "parts", "recipients", "text", "hiderecipients", "hideparts", "hide"}, 2601},
        OpenFailure{"none", "message\tOut Tray\tNo parts\n", {"window", "hide"}, 2210},
        OpenFailure{"none", "message\tOut Tray\tList only\npart\tdl\tDistribution\n", {"window", "hide"}, 2211},
        OpenFailure{"none", "message\tOut Tray\tText first\npart\ttext\tMessage text\n| x\n", {"window", "hide"},
                    2210}),
    [](const auto& info) { return std::to_string(info.index) + "_" + info.param.step; });

// ---------------------------------------------------------------------------
// Sorting.

TEST_F(OutrayLogic, SortingByStatusSortsEachPartOnItsOwn)
{
    const std::string store = storeMessage("Out Tray", "Hb", kAhead + 200) + storeMessage("Out Tray", "Hc") +
                              storeMessage("Out Tray", "Ha", kAhead + 100) +
                              storeMessage("Pending", "Pz", kAhead + 300, "D1") +
                              storeMessage("Pending", "Py", kPast) + storeMessage("Pending", "Px", kAhead + 50, "D2");
    Mailbox box(store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    // Until a sort command the Pending list keeps the server's order.
    EXPECT_EQ(0, gptPendingWin->SortOrder);
    EXPECT_EQ((std::vector<std::string>{"Pz", "Py", "Px"}), titlesOf(gptPendingWin));

    struct SortStep {
        int command;
        SortKey key;
        const char* menu;
        std::vector<std::string> held, pending;
    };
    const SortStep steps[] = {
        {SOT_CMD_SORTSTATUS, SORT_DEFERRED, "sortmenu 3 0", {"Hc", "Ha", "Hb"}, {"Py", "Px", "Pz"}},
        {SOT_CMD_SORTREVERSE, -SORT_DEFERRED, "sortmenu 3 1", {"Hb", "Ha", "Hc"}, {"Pz", "Px", "Py"}},
        {SOT_CMD_SORTTITLE, -SORT_TITLE, "sortmenu 2 1", {"Hc", "Hb", "Ha"}, {"Pz", "Py", "Px"}},
        {SOT_CMD_SORTREVERSE, SORT_TITLE, "sortmenu 2 0", {"Ha", "Hb", "Hc"}, {"Px", "Py", "Pz"}},
        {SOT_CMD_SORTDATE, SORT_ITEMREF, "sortmenu 1 0", {"Hb", "Hc", "Ha"}, {"Pz", "Py", "Px"}},
    };
    for (const SortStep& s : steps) {
        SCOPED_TRACE(s.menu);
        fakeoutray::gOutray.calls.clear();
        Sot_UserCommand(s.command, nullptr, 0);
        EXPECT_EQ(s.key, gptOutTrayWin->SortOrder);
        EXPECT_EQ(s.key, gptPendingWin->SortOrder);
        EXPECT_EQ(s.key, tGlobalConfig.OutraySort);
        ASSERT_GE(fakeoutray::gOutray.calls.size(), 2u);
        EXPECT_EQ(s.menu, fakeoutray::gOutray.calls[0]);
        EXPECT_EQ("clear", fakeoutray::gOutray.calls[1]);
        EXPECT_EQ(s.held, titlesOf(gptOutTrayWin));
        EXPECT_EQ(s.pending, titlesOf(gptPendingWin));
        EXPECT_EQ(expectedLines(), fakeoutray::gOutray.lines);
        EXPECT_EQ(3, soutray::gOutrayChildCount);
    }
    EXPECT_TRUE(boxes().empty());

    // A refill that fails after a sort shows 3159 over its reason.
    fakeoutray::gOutray.fail["add"] = -1;
    Sot_UserCommand(SOT_CMD_SORTTITLE, nullptr, 0);
    ASSERT_EQ(1u, boxes().size());
    EXPECT_EQ(3159, boxes()[0].user);
    EXPECT_EQ(3104, boxes()[0].low);
    EXPECT_EQ("showchildren", fakeoutray::gOutray.calls.back());
}

// An Out Tray without an order of its own (opened for the send window
// first, or no OutraySort saved) lists both parts in the server's order,
// which is ItemRef order: "Reverse Sort" reverses that order instead of
// negating a key of 0 into 0 again and leaving the toggle set over an
// unchanged list.
TEST_F(OutrayLogic, ReversingAListWithoutAnOrderReversesTheServersOrder)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    tGlobalConfig.OutraySort = 0;
    openOutray();
    ASSERT_EQ(0, gptOutTrayWin->SortOrder);
    EXPECT_EQ((std::vector<std::string>{"show", "clear", "add 0 3", "add 0 2", "showchildren"}),
              fakeoutray::gOutray.calls);  // no order: the View menu is left alone
    fakeoutray::gOutray.calls.clear();
    Sot_UserCommand(SOT_CMD_SORTREVERSE, nullptr, 0);
    EXPECT_EQ(-SORT_ITEMREF, gptOutTrayWin->SortOrder);
    EXPECT_EQ(-SORT_ITEMREF, gptPendingWin->SortOrder);
    EXPECT_EQ(-SORT_ITEMREF, tGlobalConfig.OutraySort);
    ASSERT_FALSE(fakeoutray::gOutray.calls.empty());
    EXPECT_EQ("sortmenu 1 1", fakeoutray::gOutray.calls[0]);
    EXPECT_EQ((std::vector<std::string>{"H3", "H2", "H1"}), titlesOf(gptOutTrayWin));
    EXPECT_EQ((std::vector<std::string>{"P2", "P1"}), titlesOf(gptPendingWin));
    EXPECT_EQ(expectedLines(), fakeoutray::gOutray.lines);
    EXPECT_TRUE(boxes().empty());
}

// ---------------------------------------------------------------------------
// Dropped commands, closing and showing again.

TEST_F(OutrayLogic, CommandsAreDroppedWhileBusyAndAfterClose)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    const int one = 1;
    GlobalInCallbackLoop = 1;
    fakeoutray::gOutray.calls.clear();
    Sot_UserCommand(SOT_CMD_SORTTITLE, nullptr, 0);
    Sot_UserCommand(SOT_CMD_DELETE, &one, 1);
    // The dropped sort only puts the View toggles back to the order kept.
    EXPECT_EQ(std::vector<std::string>{"sortmenu 1 0"}, fakeoutray::gOutray.calls);
    EXPECT_EQ(1, GlobalInCallbackLoop);
    GlobalInCallbackLoop = 0;

    const std::string outList = std::to_string(gptOutTrayWin->ListRef);
    WindowRecord* pending = gptPendingWin;
    Sot_UserCommand(SOT_CMD_CLOSE, nullptr, 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(nullptr, soutray::gptOutrayWin);
    EXPECT_EQ(nullptr, soutray::gptPendingWin);
    EXPECT_EQ(nullptr, gptOutTrayWin);
    EXPECT_FALSE(fakeoutray::gOutray.shown);
    EXPECT_TRUE(fakeoutray::gOutray.lines.empty());  // emptied when hidden
    // The geometry is kept; the Out Tray is released, the Pending list stays
    // open without a window.
    EXPECT_EQ(12, tGlobalConfig.OutrayPos.x);
    EXPECT_EQ(34, tGlobalConfig.OutrayPos.y);
    EXPECT_EQ(567, tGlobalConfig.OutrayPos.width);
    EXPECT_EQ(432, tGlobalConfig.OutrayPos.height);
    bool released = false;
    for (const auto& c : commands(sim, "125")) released = released || c[4] == outList;
    EXPECT_TRUE(released);
    EXPECT_EQ(pending, gptPendingWin);
    EXPECT_EQ(UWL_STATE_HALFOPEN, gptPendingWin->State);

    // Commands for the closed window do nothing at all.
    fakeoutray::gOutray.calls.clear();
    const auto before = sim.events("command").size();
    Sot_UserCommand(SOT_CMD_OPEN, &one, 1);
    Sot_UserCommand(SOT_CMD_DELETE, &one, 1);
    Sot_UserCommand(SOT_CMD_SORTTITLE, nullptr, 0);
    EXPECT_TRUE(fakeoutray::gOutray.calls.empty());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(before, sim.events("command").size());
    EXPECT_EQ(0, GlobalInCallbackLoop);
    // Updates of the Pending list no longer reach the window.
    Ucc_NotifyChildChange(gptPendingWin, 1);
    EXPECT_TRUE(fakeoutray::gOutray.calls.empty());

    // Shown again where it was, with both parts.
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
    EXPECT_EQ(12, fakeoutray::gOutray.shownAt[0]);
    EXPECT_EQ(432, fakeoutray::gOutray.shownAt[3]);
    EXPECT_EQ(expectedLines(), fakeoutray::gOutray.lines);
    EXPECT_EQ(5u, fakeoutray::gOutray.lines.size());
}

// The end of the session closes every record in the order they were opened:
// the Pending list (opened at login) before the Out Tray whose window shows
// it. The window then no longer reaches the Pending list's freed record: a
// refill lists the held messages only, a line below them addresses nothing,
// and hiding the window leaves the freed record alone (the sanitizer build
// reports any use of it).
TEST_F(OutrayLogic, ThePendingListClosedUnderTheWindowIsNotUsedAgain)
{
    Mailbox box(threeAndTwo());
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    openOutray();
    ASSERT_EQ(5u, fakeoutray::gOutray.lines.size());
    ASSERT_EQ(0, Ucc_CloseObject(gptPendingWin, 0)) << tGlobalError.lowText;
    ASSERT_EQ(nullptr, gptPendingWin);

    Sot_UserCommand(SOT_CMD_SORTTITLE, nullptr, 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(expectedLines(), fakeoutray::gOutray.lines);
    EXPECT_EQ(3u, fakeoutray::gOutray.lines.size());
    EXPECT_EQ(nullptr, soutray::gptPendingWin);

    const auto before = sim.events("command").size();
    const int four = 4;
    Sot_UserCommand(SOT_CMD_DELETE, &four, 1);
    Sot_UserCommand(SOT_CMD_PRINT, &four, 1);
    EXPECT_EQ(before, sim.events("command").size());
    EXPECT_TRUE(gQuestions.empty());

    ASSERT_EQ(0, Ucc_CloseObject(gptOutTrayWin, 0)) << tGlobalError.lowText;
    EXPECT_EQ(nullptr, soutray::gptOutrayWin);
    EXPECT_FALSE(fakeoutray::gOutray.shown);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

// A Ctrl-drop of an Out Tray window's line onto the window's empty area
// forwards the message of that line: a held message from the Out Tray, a
// line below the held ones from the Pending list.
struct ForwardDrop {
    const char* name;
    std::string store;
    int line;
    const char* container;  // "held" or "pending"
    const char* title;
};

class ForwardByDrop : public OutrayLogic, public ::testing::WithParamInterface<ForwardDrop> {};

TEST_P(ForwardByDrop, ForwardsTheMessageOfTheLineDropped)
{
    const ForwardDrop& d = GetParam();
    Mailbox box(d.store);
    Emulator sim({.mailbox = box.dir()});
    ASSERT_TRUE(sim.ok());
    Ucc_RegisterSendWindowOpen(kRecordingSendWindow);
    Ucc_RegisterWindowModule(UCC_KIND_SENDWINDOW, kRecordingSendModule);
    Ucc_SetSendWindowCheck([] { return true; });
    openOutray();
    boxes().clear();
    const WindowRecord* from = std::string(d.container) == "pending" ? gptPendingWin : gptOutTrayWin;
    const ChildRecord* dropped = entry(from, d.title);
    ASSERT_NE(nullptr, dropped);
    const std::string list = std::to_string(from->ListRef);
    const std::string item = std::to_string(dropped->Attr.ItemRef);
    int onArea = 0;
    Sdd_UserDragCommand(gptOutTrayWin->Handle, &d.line, 1, gptOutTrayWin->Handle, &onArea, 1, 1);
    Ucc_SetSendWindowCheck(nullptr);
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    const auto forwards = commands(sim, "152");
    ASSERT_EQ(1u, forwards.size());
    EXPECT_EQ(list, forwards[0][4]);
    EXPECT_EQ(item, forwards[0][5]);
    ASSERT_FALSE(gSendCalls.empty());
    EXPECT_EQ("window", gSendCalls[0].what);
    EXPECT_EQ(0, GlobalInCallbackLoop);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ForwardByDrop,
    ::testing::Values(ForwardDrop{"HeldLine", threeAndTwo(), 2, "held", "H2"},
                      ForwardDrop{"PendingLine", threeAndTwo(), 5, "pending", "P2"},
                      // The window shows 500 of 502 held messages: line 501
                      // is the Pending list's first entry.
                      ForwardDrop{"PendingLineBelowTheDisplayLimit",
                                  manyOf("Out Tray", "M", 502) + storeMessage("Pending", "P1"), 501, "pending",
                                  "P1"}),
    [](const ::testing::TestParamInfo<ForwardDrop>& info) { return std::string(info.param.name); });

TEST_F(OutrayLogic, TheHeadingUsesTheOutTrayTextsAndLayout)
{
    const int layout[4] = {40, 0, -1, 80};  // sender first, no status column
    std::memcpy(tGlobalConfig.OutrayLayout, layout, sizeof layout);
    ColumnStops stops{};
    const std::string heading = Sot_GetOutrayHeadings(stops);
    EXPECT_EQ("Sender\tTitle\tSubmitted", heading);
    EXPECT_EQ(0, stops[0]);
    EXPECT_EQ(40, stops[1]);
    EXPECT_EQ(80, stops[2]);
    EXPECT_EQ(-1, stops[3]);
}

}  // namespace
