/*
 * Runs one row of the fault sweep against a freshly seeded emulated server and gathers what the
 * client did into an Outcome. SetUp installs scripted hooks for dialogs, questions, the send
 * window and reply options, and makes a temporary files directory; TearDown removes them in turn.
 * run seeds the mailbox with kStore and the row's server files, starts the emulator with the given
 * faults, runs the row's setup and then its act, and records the result, boxes, store dump, log
 * and window faults. It then resets the fixture so the next run starts clean. sweepRow hands run
 * to sweepCommand, which picks the faults and judges each Outcome.
 */
#include "sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <iterator>
#include <tuple>

#include <unistd.h>

#include "itemdialogsfixture.h"
#include "sdialogs.h"
#include "ucontain.h"
#include "ucontain_move.h"
#include "ucontain_outray.h"
#include "sendwindowstandin.h"

namespace sweep {
namespace {

using testsupport::Emulator;

// The demo user's store of every row: small, so that a row's runs are quick.
const char* const kStore =
    "message\tIn Tray\tHello\n"
    "creator\tSmith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
    "status\t131072\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| first line\n| second line\n| last line\n"
    "message\tIn Tray\tSecond\n"
    "creator\tSmith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| other\n"
    "folder\tFiling Cabinet\tProjects\n"
    "text\tFiling Cabinet/Projects\tAlpha\n| alpha text\n"
    "dl\tFiling Cabinet/Projects\tTeam\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "folder\tFiling Cabinet\tOther\n"
    "text\tFiling Cabinet/Other\tCharlie\n| c\n"
    "message\tOut Tray\tHeld\npart\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n| h\n"
    "message\tPending\tLater\npart\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n| l\n"
    "deferred\t2000000000\ndeferral\tDEF-SWEEP-1\n";

}  // namespace

// Joins every item of the fake view's message for the handle; an unknown handle gives an empty
// string.
std::string Sweep::messageText(int handle)
{
    std::string all;
    if (const fakeview::Message* m = fakeview::message(handle))
        for (const auto& item : m->items) all += item;
    return all;
}

void Sweep::SetUp()
{
    ListWindows::SetUp();
    // The client is pointed at this process's own loopback address, the same host run gives the
    // emulator.
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "%s", ownHost().c_str());
    fakedialogs::reset();
    itemdialogs::gQuestions.clear();
    itemdialogs::gAnswer = 1;
    Sdg_SetFileChooserHook(Wdg_ShowExportDialog);
    Sdg_SetQuestionHook(itemdialogs::scriptedQuestion);
    Sdg_SetEscapeQuestionHook(itemdialogs::scriptedEscapeQuestion);
    Ucc_RegisterSendWindowOpen(viewstest::kTakingSendWindow);
    Ucc_SetSendWindowCheck([] { return true; });
    // Reply options are answered without a dialog and with fixed values, so every run of a row
    // takes the same path.
    Ucc_SetReplyOptionsHook([](int* addressTo, int* include) {
        *addressTo = 1;
        *include = 0;
        return 1;
    });
    // mkdtemp rewrites the X's in place, hence a writable array rather than a string literal.
    char pattern[] = "/tmp/amberlin-sweep-XXXXXX";
    filesDir = mkdtemp(pattern);
}

void Sweep::TearDown()
{
    Ucc_SetReplyOptionsHook(nullptr);
    Ucc_SetSendWindowCheck(nullptr);
    Ucc_RegisterSendWindowOpen(UccSendWindowOpen{});
    Sdg_SetFileChooserHook(nullptr);
    Sdg_SetQuestionHook(nullptr);
    Sdg_SetEscapeQuestionHook(nullptr);
    fakedialogs::reset();
    ListWindows::TearDown();
    // The error_code overload keeps a missing or half-removed directory from throwing during
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(filesDir, ignored);
}

void Sweep::login()
{
    int stamp = 0;
    // An ASSERT here only returns from login; run checks HasFatalFailure after the row's setup so
    // a failed login skips the act.
    ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowText;
    ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
}

// The In Tray opens read-only, the Out Tray and Filing Cabinet for edit, at positions 1, 2 and 4
// of the user folder window.
void Sweep::openIntray() { ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY)) << tGlobalError.lowText; }
void Sweep::openOutray() { ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT)) << tGlobalError.lowText; }
void Sweep::openCabinet() { ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT)) << tGlobalError.lowText; }

WindowRecord* Sweep::cabinet() const { return gptFolderWin != nullptr ? Uwl_FindOpenWindow(gptFolderWin, 4) : nullptr; }

int Sweep::position(const WindowRecord* win, const std::string& title)
{
    // 0 stands for "not found", both for a null window and for an absent title.
    return win != nullptr ? positionOf(win, title) : 0;
}

WindowRecord* Sweep::openFolder(const std::string& title)
{
    WindowRecord* fc = cabinet();
    const int at = position(fc, title);
    EXPECT_NE(0, at) << title;
    // A missing folder fails the expectation and returns null without opening anything.
    if (at == 0) return nullptr;
    EXPECT_EQ(0, Ucc_OpenChild(fc, at, UCC_MODE_EDIT)) << tGlobalError.lowText;
    return Uwl_FindOpenWindow(fc, Uwl_FindChildByNo(fc, at)->Attr.ItemRef);
}

WindowRecord* Sweep::folder(const std::string& title) const
{
    const WindowRecord* fc = cabinet();
    // Null whenever the cabinet is not open, since a match needs the cabinet as its parent.
    for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next)
        if (w->Parent == fc && fc != nullptr && w->Attr.Title != nullptr && title == w->Attr.Title) return w;
    return nullptr;
}

Outcome Sweep::run(const Row& row, const std::vector<std::string>& faults, bool act)
{
    Outcome o;
    // Taken after setup and before act, this is the "before" that checkWindows compares the
    // windows against.
    Snapshot shown;
    {
        // The inner scope destroys the emulator and mailbox before the fixture is reset at the
        // end.
        viewstest::Mailbox box(kStore);
        for (const auto& [file, content] : row.serverFiles)
            std::ofstream(box.dir() + "/store/demo." + file, std::ios::binary) << content;
        Emulator emulator({.faults = faults, .mailbox = box.dir(), .host = ownHost(), .dumpStore = true});
        EXPECT_TRUE(emulator.ok());
        if (!emulator.ok()) return o;
        sim = &emulator;
        row.setup(*this);
        if (!HasFatalFailure()) {
            // A fault that struck during setup would judge the setup, not the command.
            EXPECT_EQ(0u, emulator.events("fault").size()) << "the fault struck before the command";
            // Log entries from actStart on belong to the command; sweepCommand counts and faults
            // only those commands.
            o.actStart = emulator.log().size();
            viewstest::boxes().clear();
            shown = snapshot();
            // With act false the run yields the store as it was before the command, the baseline
            // sweepCommand compares against.
            if (act) o.result = row.act(*this);
            for (const viewstest::Box& b : viewstest::boxes()) o.boxes.push_back({b.warning, b.user, b.low, b.text});
            EXPECT_EQ(0, GlobalInCallbackLoop) << "the command left its busy guard set";
            // With no localWhole check the result is false; with no shown check it is true.
            o.localWhole = row.localWhole ? row.localWhole(*this) : false;
            o.shownWhole = row.shown ? row.shown(*this) : true;
            if (row.settings) o.local = row.settings();
        }
        // The emulator is stopped before the dump is taken so the store is final.
        emulator.stop();
        o.dump = emulator.storeDump();
        o.log = emulator.log();
        EXPECT_FALSE(o.dump.empty()) << "no store dump";
        // A window left behind may be told of by a warning too.
        const bool told = o.result != 0 || !o.boxes.empty();
        const bool unknown = std::any_of(o.boxes.begin(), o.boxes.end(),
                                         [](const Box& b) { return saysOutcomeUnknown(b); });
        // For example, 3 shown lines against 2 records reports "(3 lines, 2 records)".
        o.windowFaults = windowFaults(o.dump, shown, told, unknown, [](const WindowRecord* w) {
            const auto shownLines = viewstest::ListWindows::shownLines(w);
            const auto records = viewstest::ListWindows::registryLines(w);
            if (shownLines == records) return std::string();
            return "its lines are not its records (" + std::to_string(shownLines.size()) + " lines, " +
                   std::to_string(records.size()) + " records)";
        });
        sim = nullptr;
    }
    // Resetting here gives every run, including the next in sweepCommand, fresh hooks, windows and
    // a new files directory.
    TearDown();
    SetUp();
    return o;
}

void Sweep::sweepRow(const Row& row, const std::string& kind)
{
    // A row with a localWhole check is judged by its local result; any other row is judged by the
    // server's store.
    sweepCommand(
        row.name, static_cast<bool>(row.localWhole),
        [&](const std::vector<std::string>& faults, bool act) { return run(row, faults, act); }, kind, row.shape);
}

}  // namespace sweep
