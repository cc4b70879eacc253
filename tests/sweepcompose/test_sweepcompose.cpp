// The fault sweep (tests/sweep/sweepcore.h) of the send window's commands:
// the real send window and text logic on the recording view fake, the
// parts and recipient panes' logic stood in for (tests/compose).
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fakewsend.h"
#include "fakewdistl.h"
#include "fakewtext.h"
#include "stext.h"
#include "sendfixture.h"
#include "sweepcore.h"

namespace {

using sendtest::gBoxes;
using sendtest::gPanes;
using sendtest::gReply;

constexpr const char* kJohn = "Smith\x1dJohn\x1dJ\x1d\x1dSales\x1d\x1d\x1d\x1d" "Acme\x1dUS";

class ComposeSweep;

struct Row {
    Row(const char* n, std::function<void(ComposeSweep&)> s, std::function<int(ComposeSweep&)> a, unsigned sh = 0)
        : name(n), setup(std::move(s)), act(std::move(a)), shape(sh)
    {
    }
    Row(const char* n, std::function<void(ComposeSweep&)> s, std::function<int(ComposeSweep&)> a,
        std::function<bool(ComposeSweep&)> whole)
        : name(n), setup(std::move(s)), act(std::move(a)), localWhole(std::move(whole))
    {
    }
    const char* name;
    std::function<void(ComposeSweep&)> setup;  // after the logon, the In Tray open
    std::function<int(ComposeSweep&)> act;
    unsigned shape = 0;  // sweep::Shape
    // For a command whose effect is what the user sees (a window opened):
    // whether it is whole. Null when its effect is the server's store.
    std::function<bool(ComposeSweep&)> localWhole;
    // For a command whose effect is the server's store and a window it
    // opens: whether that window shows what the command made. Null: none.
    std::function<bool(ComposeSweep&)> shown;
};

Row showing(Row row, std::function<bool(ComposeSweep&)> shown)
{
    row.shown = std::move(shown);
    return row;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ComposeSweep : public sendtest::SendLogic {
public:
    ComposeSweep()
    {
        host_ = sweep::ownHost();
        dumpStore_ = true;
    }
    WindowRecord* inTray() const { return inTray_; }
    WindowRecord* newMessage() { return startNew(); }
    static int position(const WindowRecord* c, const std::string& title) { return positionOf(c, title); }

    // The demo user's store with a distribution list in the Filing Cabinet.
    std::string store() const override
    {
        return std::string(sendtest::kStore) + "dl\tFiling Cabinet\tTeam\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n";
    }

    sweep::Outcome run(const Row& row, const std::vector<std::string>& faults, bool act)
    {
        sweep::Outcome o;
        // A list window of the run before goes with its local files.
        lSdl_AlternatesDone();
        closeListSlots();
        restartWith(faults);
        // The text windows a run left shown went with its records: the view
        // stand-in starts empty too, or its ten windows fill up over the
        // runs of one process.
        fakewtext::reset();
        if (HasFatalFailure() || sim_ == nullptr) return o;
        row.setup(*this);
        if (HasFatalFailure()) return o;
        EXPECT_EQ(0u, sim_->events("fault").size()) << "the fault struck before the command";
        o.actStart = sim_->log().size();
        gBoxes.clear();
        const sweep::Snapshot shown = sweep::snapshot();
        if (act) o.result = row.act(*this);
        for (const auto& b : gBoxes)
            o.boxes.push_back({b.title.rfind("Warning", 0) == 0, b.user, b.low, b.title + ": " + b.text});
        // A command of the core that failed without a box of its own leaves
        // its reason in the error record, which the view that called it
        // shows: that is the box the user meets.
        if (o.result != 0 && gBoxes.empty() && (tGlobalError.userNumber != 0 || tGlobalError.lowNumber != 0))
            o.boxes.push_back({false, tGlobalError.userNumber, tGlobalError.lowNumber,
                               std::string(tGlobalError.userText) + "\n" + tGlobalError.lowText});
        EXPECT_EQ(0, GlobalInCallbackLoop) << "the command left its busy guard set";
        o.localWhole = row.localWhole ? row.localWhole(*this) : false;
        o.shownWhole = row.shown ? row.shown(*this) : true;
        sim_->stop();
        o.dump = sim_->storeDump();
        o.log = sim_->log();
        EXPECT_FALSE(o.dump.empty()) << "no store dump";
        // A window left behind may be told of by a warning too.
        const bool told = o.result != 0 || !o.boxes.empty();
        const bool unknown = std::any_of(o.boxes.begin(), o.boxes.end(),
                                         [](const sweep::Box& b) { return sweep::saysOutcomeUnknown(b); });
        // The containers are stand-ins that show no lines: their records
        // are checked against the server.
        o.windowFaults = sweep::windowFaults(o.dump, shown, told, unknown, nullptr);
        return o;
    }
};

// A new message with a subject, a text and John Smith as its recipient.
void compose(ComposeSweep& t, const char* subject)
{
    ASSERT_NE(nullptr, t.newMessage());
    fakewsend::gSend.subject = subject;
    fakewsend::gSend.text = "The words.";
    gPanes.names = {kJohn};
}

std::string dateNextYear()
{
    const time_t later = std::time(nullptr) + 366 * 24 * 3600;
    char text[16];
    std::strftime(text, sizeof text, "%d/%m/%y", std::localtime(&later));
    return text;
}

WindowRecord* gText = nullptr;
WindowRecord* gCabinet = nullptr;

// The Filing Cabinet open (gCabinet).
void openCabinet()
{
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
    gCabinet = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 4)->Attr.ItemRef);
    ASSERT_NE(nullptr, gCabinet);
}

WindowRecord* gList = nullptr;

// The list Team open in its window (the real list logic), Zed typed into
// it, checked at the server as it is entered when `check`.
void openTeam(int check)
{
    fakewdistl::reset();
    sendtest::gQuestions.clear();
    Sdl_RegisterDistList();
    openCabinet();
    tGlobalConfig.AutoCheck = check;
    const int at = ComposeSweep::position(gCabinet, "Team");
    ASSERT_NE(0, at);
    ASSERT_EQ(0, Ucc_OpenChild(gCabinet, at, UCC_MODE_EDIT)) << tGlobalError.lowText;
    gList = Uwl_FindOpenWindow(gCabinet, Uwl_FindChildByNo(gCabinet, at)->Attr.ItemRef);
    ASSERT_NE(nullptr, gList);
    ASSERT_NE(nullptr, fakewdistl::window(gList->Handle));
    ASSERT_EQ(1u, fakewdistl::window(gList->Handle)->lines.size());
}

void listCommand(int code, const char* text = "")
{
    Sdl_UserCommand(gList->Handle, code, nullptr, 0, text);
}

// The list window's lines, when it shows them.
std::vector<std::string> listLines()
{
    const fakewdistl::Window* w = gList != nullptr ? fakewdistl::window(gList->Handle) : nullptr;
    return w != nullptr ? w->lines : std::vector<std::string>{};
}

// A message held in the Out Tray, its window closed, the Out Tray open.
void holdOne(ComposeSweep& t)
{
    compose(t, "Held back");
    ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_HOLD));
    ASSERT_EQ(nullptr, Ssd_GetSendWin());
    fakewsend::reset();
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText;
    ASSERT_NE(nullptr, gptOutTrayWin);
}

const Row kRows[] = {
    {"SaveText",
     [](ComposeSweep&) {
         ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText;
         WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 4)->Attr.ItemRef);
         ASSERT_NE(nullptr, cabinet);
         const int at = ComposeSweep::position(cabinet, "Notes");
         ASSERT_EQ(0, Ucc_OpenChild(cabinet, at, UCC_MODE_EDIT)) << tGlobalError.lowText;
         gText = Uwl_FindOpenWindow(cabinet, Uwl_FindChildByNo(cabinet, at)->Attr.ItemRef);
         ASSERT_NE(nullptr, gText);
         fakewtext::Window* w = fakewtext::window(gText->Handle);
         ASSERT_NE(nullptr, w);
         w->text = "edited notes\nsecond line";
         w->modified = true;
     },
     [](ComposeSweep&) { return Stx_UserCommand(gText->Handle, STX_CMD_SAVE); }},
    {"Hold", [](ComposeSweep& t) { compose(t, "Held back"); }, [](ComposeSweep&) { return Ssd_UserCommand(SSD_CMD_HOLD); },
     sweep::kEditsDraft},
    {"Mail", [](ComposeSweep& t) { compose(t, "Budget"); }, [](ComposeSweep&) { return Ssd_UserCommand(SSD_CMD_MAIL); },
     sweep::kEditsDraft | sweep::kMailsDraft},
    {"MailDeferred",
     [](ComposeSweep& t) {
         compose(t, "Later on");
         ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_SETTINGS));
         ASSERT_EQ(1, Ssd_UserOKSettings(2, 2, 4, 1, 2, dateNextYear().c_str(), "08:15"));
     },
     [](ComposeSweep&) { return Ssd_UserCommand(SSD_CMD_MAIL); }, sweep::kEditsDraft | sweep::kMailsDraft},
    // Whole: made at the server, and shown in the send window with the
    // message quoted.
    showing({"ReplyQuoted", [](ComposeSweep&) { gReply = sendtest::ReplyScript{1, 1, 1, 0}; },
             [](ComposeSweep& t) {
                 return Ucc_MailMessage(UCC_MAIL_REPLY, t.inTray(), ComposeSweep::position(t.inTray(), "Plans"));
             }},
            [](ComposeSweep&) {
                return Ssd_GetSendWin() != nullptr && fakewsend::gSend.subject.find("Plans") != std::string::npos &&
                       fakewsend::gSend.text.find("> ") != std::string::npos;
            }),
    // Reopened from the Out Tray by the send window's logic: whole when the
    // window shows the message as it was held.
    {"ReopenHeldSendWindow", holdOne,
     [](ComposeSweep&) {
         return Ucc_OpenOutrayMessage(gptOutTrayWin, ComposeSweep::position(gptOutTrayWin, "Held back"));
     },
     [](ComposeSweep&) {
         return Ssd_GetSendWin() != nullptr && fakewsend::gSend.subject == "Held back" &&
                fakewsend::gSend.text.find("The words.") != std::string::npos;
     }},
    // A document dropped onto the parts of the message being composed (as
    // the drop check hands on a drop on the parts pane's empty area).
    {"DropIntoMessage",
     [](ComposeSweep& t) {
         openCabinet();
         compose(t, "With notes");
     },
     [](ComposeSweep&) {
         const int notes = ComposeSweep::position(gCabinet, "Notes");
         return Ucc_CopyMove(gCabinet, Ssd_GetSendWin(), &notes, 1, 0, 0);
     }},
    // Save of a distribution list with a name added.
    {"SaveList",
     [](ComposeSweep&) {
         openTeam(0);
         listCommand(SDL_CMD_ENTER, "Zed");
         ASSERT_EQ(2u, listLines().size());
         ASSERT_TRUE(sendtest::gBoxes.empty()) << sendtest::gBoxes[0].text;
     },
     [](ComposeSweep&) {
         listCommand(SDL_CMD_SAVE);
         return 0;
     }},
    // Check of a list: whole when its verdict is told (no name in error)
    // and the lines carry no mark.
    {"CheckList",
     [](ComposeSweep&) {
         openTeam(0);
         listCommand(SDL_CMD_ENTER, "Zed");
         ASSERT_EQ(2u, listLines().size());
     },
     [](ComposeSweep&) {
         listCommand(SDL_CMD_CHECK);
         return 0;
     },
     [](ComposeSweep&) {
         const auto lines = listLines();
         return sendtest::gQuestions == std::vector<std::string>{"The distribution list has 0 errors."} &&
                lines.size() == 2 && std::all_of(lines.begin(), lines.end(), [](const std::string& l) {
                    return l.compare(0, 6, "      ") == 0;
                });
     }},
    // The name check: a name entered is checked at the server and added
    // in the server's form.
    {"NameCheck", [](ComposeSweep&) { openTeam(1); },
     [](ComposeSweep&) {
         listCommand(SDL_CMD_ENTER, "Zed");
         return 0;
     },
     [](ComposeSweep&) {
         const auto lines = listLines();
         return lines.size() == 2 && lines[1].find("Zed") != std::string::npos &&
                lines[1].compare(0, 6, "      ") == 0;
     }},
};

// One test per row and kind of fault.
class Rows : public ComposeSweep, public ::testing::WithParamInterface<std::tuple<Row, sweep::FaultKind>> {};

TEST_P(Rows, EachServerCommandRefusedOrDroppedLeavesTheTruth)
{
    const Row& row = std::get<0>(GetParam());
    sweep::sweepCommand(
        row.name, static_cast<bool>(row.localWhole),
        [&](const std::vector<std::string>& faults, bool act) { return run(row, faults, act); },
        std::get<1>(GetParam()).spec, row.shape);
}

INSTANTIATE_TEST_SUITE_P(Sweep, Rows, ::testing::Combine(::testing::ValuesIn(kRows), ::testing::ValuesIn(sweep::kFaultKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<Row, sweep::FaultKind>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
