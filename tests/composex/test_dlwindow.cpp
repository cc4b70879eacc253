// The real distribution-list window on an X server: a list item opened
// through the object layer, names entered, checked with the emulator's name
// directory, saved and reopened, with the containers shown by stand-in
// modules.
#include <gtest/gtest.h>

#include "emulator.h"
#include "heapuse.h"
#include "xtoolkit.h"

#include "composexhelpers.h"

#include "compose/composefixture.h"

#include "daltern.h"
#include "verror.h"
#include "vstandrd.h"
#include "xenv.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "sdistl.h"
#include "serror.h"
#include "ucontain.h"
#include "ucontain_move.h"
#include "uparse.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "wdistl.h"
#include "xmwrap.h"

#include <Xm/MessageB.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace composextest;

// The lines of a list widget.
std::vector<std::string> linesOf(Widget list)
{
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        char* text = static_cast<char*>(XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr,
                                                        0, XmOUTPUT_ALL));
        out.emplace_back(text != nullptr ? text : "");
        XtFree(text);
    }
    return out;
}

std::string fieldText(Widget field)
{
    char* value = XmTextFieldGetString(field);
    std::string out = value != nullptr ? value : "";
    XtFree(value);
    return out;
}

// Typing a name and pressing Return in the entry field.
void typeAndReturn(Widget field, const char* text)
{
    XmTextFieldSetString(field, const_cast<char*>(text));
    XmAnyCallbackStruct cb{XmCR_ACTIVATE, nullptr};
    XtCallCallbacks(field, XmNactivateCallback, &cb);
}

std::string display(const char* orName)
{
    char out[UPA_DISPLAYSIZE];
    Upa_FormatName(orName, out);
    return out;
}

const char* kCarol = "Browning\x1d" "Carol\x1d\x1d\x1dLegal\x1d\x1d\x1d\x1dGlobex\x1dGB";
const char* kAlice = "Brown\x1d" "Alice\x1d\x1d\x1dResearch\x1d\x1d\x1d\x1dGlobex\x1dGB";
const char* kDemo = "DEMO\x1d\x1d\x1d\x1dORG";

const char* kStore =
    "dl\tFiling Cabinet\tTeam\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "dl\tFiling Cabinet\tOther\n"
    "cc\tZed\n";

class DLWindow : public ItemWindowTest {
protected:
    void SetUp() override
    {
        prepare("/tmp/amberlin-dlx-XXXXXX", kStore);
        std::filesystem::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/names", dir_ + "/names");
        tGlobalConfig.AutoCheck = 0;
        Sdl_RegisterDistList();
        for (int& slot : gDLsInUse) slot = 0;
        logOn();
    }

    void TearDown() override { finish(OBJ_DISTLIST, Sdl_HideDLWindow); }

    WindowRecord* open(const std::string& title, int mode = UCC_MODE_EDIT)
    {
        return openItem(title, mode, Wdl_GetShell);
    }
};

// A list opened from the Filing Cabinet: a name entered, checked, saved;
// the window manager's Close closes it and the list reopens with the name.
TEST_F(DLWindow, EnterCheckSaveAndReopen)
{
    WindowRecord* win = open("Team");
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget list = Wdl_GetNameList(win->Handle);
    Widget field = Wdl_GetEditText(win->Handle);
    EXPECT_EQ("Distribution List - Team", titleOf(shell));
    EXPECT_EQ("TO:    ", testsupport::compoundText(Wdl_GetCategoryButton(win->Handle), XmNlabelString));
    EXPECT_EQ(std::vector<std::string>{"      TO:    " + display(kDemo)}, linesOf(list));
    EXPECT_EQ("Names: 1", testsupport::compoundText(Wdl_GetCountLabel(win->Handle), XmNlabelString));

    // The category menu, then a typed name entered with Return.
    testsupport::pressButton(child(shell, "dlCatCc"));
    EXPECT_EQ("CC:    ", testsupport::compoundText(Wdl_GetCategoryButton(win->Handle), XmNlabelString));
    typeAndReturn(field, "Browning");
    EXPECT_TRUE(gErrorTitles.empty());
    ASSERT_EQ(2u, linesOf(list).size());
    EXPECT_EQ("      CC:    " + display("Browning"), linesOf(list)[1]);
    EXPECT_EQ("", fieldText(field));
    EXPECT_EQ("Names: 2", testsupport::compoundText(Wdl_GetCountLabel(win->Handle), XmNlabelString));

    // Check DL: the server completes the unique name.
    testsupport::pressButton(child(shell, "dlCheck"));
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("The distribution list has 0 errors.", gQuestions[0]);
    EXPECT_EQ("      CC:    " + display(kCarol), linesOf(list)[1]);

    testsupport::pressButton(child(shell, "dlSave"));
    EXPECT_TRUE(gErrorTitles.empty());
    const WindowHandle handle = win->Handle;
    sendDeleteWindow(shell);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
    EXPECT_EQ(1u, gQuestions.size()) << "a saved list closes without a question";
    EXPECT_EQ(0, GlobalOpenEditCount);

    WindowRecord* again = open("Team");
    ASSERT_NE(nullptr, again);
    Widget listAgain = Wdl_GetNameList(again->Handle);
    EXPECT_EQ((std::vector<std::string>{"      TO:    " + display(kDemo), "      CC:    " + display(kCarol)}),
              linesOf(listAgain));
    // The closed window's widgets were used again, emptied.
    EXPECT_EQ(1, Wdl_BuiltCount());
    EXPECT_EQ("", fieldText(Wdl_GetEditText(again->Handle)));
}

// Selecting a name shows it in the entry field; Delete from the Edit menu
// after the click deletes the selected names; the close then asks about
// the unsaved change.
TEST_F(DLWindow, SelectDeleteAndCloseQuestion)
{
    WindowRecord* win = open("Team");
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget list = Wdl_GetNameList(win->Handle);
    Widget field = Wdl_GetEditText(win->Handle);
    XmListSelectPos(list, 1, True);
    EXPECT_EQ(display(kDemo), fieldText(field));
    testsupport::pressButton(child(shell, "dlDelete"));
    EXPECT_TRUE(linesOf(list).empty());
    EXPECT_EQ("Names: 0", testsupport::compoundText(Wdl_GetCountLabel(win->Handle), XmNlabelString));
    gAnswers = {3};
    testsupport::pressButton(child(shell, "dlClose"));
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("Changes have been made to this distribution list.\nSave changes before closing?", gQuestions[0]);
    EXPECT_TRUE(isMapped(shell));
    gAnswers = {2};
    testsupport::pressButton(child(shell, "dlClose"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
}

// The entry field stops typing at the logic's limit, but a text set by
// program (or pasted) goes past it: Return and "More>" then refuse the name
// whole with a box, and nothing reaches the list or the server; a name of
// the limit's length is entered whole.
TEST_F(DLWindow, ANameSetPastTheFieldsLimitIsRefusedWhole)
{
    WindowRecord* win = open("Team");
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget list = Wdl_GetNameList(win->Handle);
    Widget field = Wdl_GetEditText(win->Handle);
    int maxLength = 0;
    XtVaGetValues(field, XmNmaxLength, &maxLength, nullptr);
    EXPECT_EQ(SDL_MAXENTRY, maxLength);

    std::string foreign;
    for (int i = 0; i < 512; ++i) foreign += static_cast<char>('a' + i % 26);
    const auto padded = [&](std::size_t length) {
        return "Jo" + std::string(length - 2 - 5 - foreign.size() - 1, ' ') + "Lee (" + foreign + ")";
    };
    const std::vector<std::string> before = linesOf(list);
    for (const std::size_t length : {static_cast<std::size_t>(SDL_MAXENTRY) + 1, std::size_t{950}}) {
        SCOPED_TRACE(length);
        const std::string name = padded(length);
        gErrorTitles.clear();
        XmTextFieldSetString(field, const_cast<char*>(name.c_str()));
        ASSERT_EQ(name, fieldText(field)) << "the field took the whole text";
        XmAnyCallbackStruct cb{XmCR_ACTIVATE, nullptr};
        XtCallCallbacks(field, XmNactivateCallback, &cb);  // Return
        EXPECT_EQ(std::vector<std::string>{"Error No. 1453-3813"}, gErrorTitles);
        EXPECT_EQ(name, fieldText(field));
        EXPECT_EQ(before, linesOf(list));
        EXPECT_EQ("Names: 1", testsupport::compoundText(Wdl_GetCountLabel(win->Handle), XmNlabelString));
        gErrorTitles.clear();
        testsupport::pressButton(child(shell, "dlMoreButton"));
        EXPECT_EQ(std::vector<std::string>{"Error No. 1462-3813"}, gErrorTitles);
        EXPECT_EQ(name, fieldText(field));
    }
    // Saved, closed and opened again: the server holds the list as it was.
    gErrorTitles.clear();
    testsupport::pressButton(child(shell, "dlSave"));
    EXPECT_TRUE(gErrorTitles.empty());
    const WindowHandle handle = win->Handle;
    gAnswers = {1};  // close with the name not entered
    testsupport::pressButton(child(shell, "dlClose"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
    WindowRecord* again = open("Team");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(before, linesOf(Wdl_GetNameList(again->Handle)));

    // At the limit: entered whole, its foreign address with it.
    const std::string atLimit = padded(SDL_MAXENTRY);
    typeAndReturn(Wdl_GetEditText(again->Handle), atLimit.c_str());
    EXPECT_TRUE(gErrorTitles.empty());
    char orName[UPA_NAMESIZE];
    Upa_ParseName(atLimit.c_str(), orName);
    const std::vector<std::string> lines = linesOf(Wdl_GetNameList(again->Handle));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("      TO:    " + display(orName), lines[1]);
    for (std::size_t piece = 0; piece < foreign.size(); piece += 128)
        EXPECT_NE(std::string::npos, std::string(orName).find(foreign.substr(piece, 128))) << piece;
}

// With Auto Name Check on, an ambiguous name brings up the Alternative Names
// dialog with the matches, the first selected; OK adds it.
TEST_F(DLWindow, AlternativeNamesDialog)
{
    WindowRecord* win = open("Team");
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget toggle = Wdl_GetAutoCheckToggle(win->Handle);
    XmToggleButtonGadgetSetState(toggle, True, True);
    EXPECT_EQ(1, tGlobalConfig.AutoCheck);
    typeAndReturn(Wdl_GetEditText(win->Handle), "Brown");
    Widget dialog = Wat_GetDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ((std::vector<std::string>{display(kAlice),
                                        display("Brown\x1d" "Bob\x1d\x1d\x1dSales\x1d\x1d\x1d\x1dGlobex\x1dGB")}),
              linesOf(Wat_GetList()));
    int* selected = nullptr;
    int count = 0;
    ASSERT_TRUE(XmListGetSelectedPos(Wat_GetList(), &selected, &count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(1, selected[0]);
    XtFree(reinterpret_cast<char*>(selected));
    testsupport::pressButton(child(dialog, "coOKButtonGgt1"));
    EXPECT_EQ(nullptr, Wat_GetDialog());
    EXPECT_TRUE(gErrorTitles.empty());
    const std::vector<std::string> lines = linesOf(Wdl_GetNameList(win->Handle));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("      TO:    " + display(kAlice), lines[1]);
    EXPECT_EQ(0, gAlternativesFileHandle);
    (void)shell;
}

// The server offers "Longalt/Al" and a "Longalt/Bo" longer than a name
// holds: the dialog offers Al alone and says under its heading that one
// name was left out; OK adds Al.
TEST_F(DLWindow, AnAlternativeLongerThanANameHoldsIsLeftOutWithAWord)
{
    std::ofstream(dir_ + "/names", std::ios::app)
        << "Longalt\\x1dAl\\x1d\\x1d\\x1dResearch\\x1d\\x1d\\x1d\\x1dGlobex\\x1dGB\n"
        << "Longalt\\x1dBo\\x1d\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dGlobex\\x1dGB\\x1d\\x1d\\x1d\\x1d\\x1d\\x1dRFC-822\\x1d"
        << std::string(1100, 'o') << "\n";
    const std::string al = "Longalt\x1d" "Al\x1d\x1d\x1dResearch\x1d\x1d\x1d\x1dGlobex\x1dGB";
    WindowRecord* win = open("Team");
    ASSERT_NE(nullptr, win);
    XmToggleButtonGadgetSetState(Wdl_GetAutoCheckToggle(win->Handle), True, True);
    typeAndReturn(Wdl_GetEditText(win->Handle), "Longalt");
    EXPECT_TRUE(gErrorTitles.empty());
    Widget dialog = Wat_GetDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(std::vector<std::string>{display(al.c_str())}, linesOf(Wat_GetList()));
    const std::string heading = testsupport::compoundText(child(dialog, "dlAttributesLabel"), XmNlabelString);
    EXPECT_NE(std::string::npos, heading.find("not shown: 1.")) << heading;
    testsupport::pressButton(child(dialog, "coOKButtonGgt1"));
    EXPECT_EQ(nullptr, Wat_GetDialog());
    EXPECT_TRUE(gErrorTitles.empty());
    const std::vector<std::string> lines = linesOf(Wdl_GetNameList(win->Handle));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("      TO:    " + display(al.c_str()), lines[1]);
}

// The Individual Acknowledgment Level dialog answers from its own loop,
// which counts as a modal loop like every other (the In Tray poll waits,
// Motif's own drags are refused meanwhile).
TEST_F(DLWindow, IndividualAckDialog)
{
    WindowRecord* win = open("Team");
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget list = Wdl_GetNameList(win->Handle);
    XmListSelectPos(list, 1, True);
    bool presetNone = false;
    int loopsOpen = -1;
    testsupport::runFromTimer([&] {
        Widget dialog = Wdl_GetIndividualAcksDialog();
        if (dialog == nullptr) return;
        loopsOpen = Wgl_ModalLoopsOpen();
        presetNone = XmToggleButtonGetState(child(dialog, "togNone")) != 0;
        XmToggleButtonSetState(child(dialog, "togNone"), False, False);
        XmToggleButtonSetState(child(dialog, "togReply"), True, False);
        testsupport::pressButton(child(dialog, "coOKButtonGgt1"));
    }, 50);
    testsupport::pressButton(child(shell, "dlIndividualAck"));
    EXPECT_EQ(1, loopsOpen);
    EXPECT_EQ(0, Wgl_ModalLoopsOpen());
    EXPECT_TRUE(presetNone);
    EXPECT_EQ(std::vector<std::string>{"      TO:    " + display(kDemo) + "    { Reply Ack Requested }"},
              linesOf(list));
}

// A box is an event loop: while the box of a list command is up, the window
// manager's Close of that list window comes in and is dropped (the command
// holds the busy guard); the answer then acts on the list as it was, and the
// lines still name their records. Real boxes and dialogs; run under ASan to
// see that nothing freed is used.
TEST_F(DLWindow, TheWindowManagersCloseDuringABoxIsDropped)
{
    ASSERT_TRUE(testsupport::startWindowManager());
    enum Kind { Question, ErrorBox, IndividualAcks, Alternatives };
    struct Case {
        const char* what;
        Kind kind;
        std::vector<std::string> faults;
        int answer;  // the question's button
        bool closed;  // the list closed by the answer
    };
    const Case cases[] = {
        {"close question, Cancel Close", Question, {}, 3, false},
        {"close question, No", Question, {}, 2, true},
        {"error box of a refused save", ErrorBox, {"command-error=164:9999"}, 0, false},
        {"individual acknowledgement dialog", IndividualAcks, {}, 0, false},
        {"alternative names dialog", Alternatives, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        faults_ = c.faults;
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Ser_SetErrorBoxHook(nullptr);  // the real boxes
        Sdg_SetQuestionHook(nullptr);
        WindowRecord* win = open("Team");
        ASSERT_NE(nullptr, win);
        const WindowHandle handle = win->Handle;
        Widget shell = Wdl_GetShell(handle);
        Widget list = Wdl_GetNameList(handle);
        typeAndReturn(Wdl_GetEditText(handle), "Zed");
        ASSERT_EQ(2u, linesOf(list).size());

        // While the box is up: the window manager's Close, then the answer.
        std::string shownTitle;
        bool answered = false;
        auto closeThen = [&](std::function<void()> answer) {
            sendDeleteWindow(shell);
            testsupport::processPending();
            answer();
            answered = true;
        };
        switch (c.kind) {
        case Question:
            testsupport::runFromTimer([&] {
                Widget box = W_GetStandardBox();
                if (box == nullptr || !XtIsManaged(box)) return;
                closeThen([&] {
                    const unsigned char buttons[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON};
                    testsupport::pressButton(XmMessageBoxGetChild(box, buttons[c.answer - 1]));
                });
            }, 50);
            testsupport::pressButton(child(shell, "dlClose"));
            break;
        case ErrorBox:
            testsupport::runFromTimer([&] {
                Widget box = Wer_GetErrorBox();
                if (box == nullptr || !XtIsManaged(box)) return;
                shownTitle = titleOf(XtParent(box));
                closeThen([&] { testsupport::pressButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON)); });
            }, 50);
            testsupport::pressButton(child(shell, "dlSave"));
            EXPECT_EQ("Error No. 1456-1009", shownTitle);
            break;
        case IndividualAcks:
            XmListSelectPos(list, 2, True);
            testsupport::runFromTimer([&] {
                Widget dialog = Wdl_GetIndividualAcksDialog();
                if (dialog == nullptr) return;
                closeThen([&] {
                    XmToggleButtonSetState(child(dialog, "togNone"), False, False);
                    XmToggleButtonSetState(child(dialog, "togRead"), True, False);
                    testsupport::pressButton(child(dialog, "coOKButtonGgt1"));
                });
            }, 50);
            testsupport::pressButton(child(shell, "dlIndividualAck"));
            break;
        case Alternatives: {
            XmToggleButtonGadgetSetState(Wdl_GetAutoCheckToggle(handle), True, True);
            typeAndReturn(Wdl_GetEditText(handle), "Brown");
            Widget dialog = Wat_GetDialog();
            ASSERT_NE(nullptr, dialog);
            closeThen([&] { testsupport::pressButton(child(dialog, "coOKButtonGgt1")); });
            EXPECT_EQ(nullptr, Wat_GetDialog());
            break;
        }
        }
        EXPECT_TRUE(answered);
        EXPECT_EQ(0, GlobalInCallbackLoop);
        if (c.closed) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
            EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
            for (int slot : gDLsInUse) EXPECT_EQ(0, slot);
            continue;
        }
        // Still open, as the answer left it, every line naming its record.
        testsupport::processFor();
        EXPECT_TRUE(isMapped(shell));
        ASSERT_EQ(win, Uwl_FindWinByWHandle(handle));
        const std::vector<std::string> lines = linesOf(list);
        EXPECT_EQ(composetest::recordLines(win), lines);
        if (c.kind == IndividualAcks) {
            ASSERT_EQ(2u, lines.size());
            EXPECT_NE(std::string::npos, lines[1].find("{ Read Ack Requested }")) << lines[1];
        }
        if (c.kind == Alternatives) {
            ASSERT_EQ(3u, lines.size());
            EXPECT_EQ("      TO:    " + display(kAlice), lines[2]);
        }
    }
}

// A name's line rewritten while the user has it selected (the individual
// acknowledgements set on it, or any other rewrite of the line): the line
// shows its new text and stays selected, and rewriting it again and again
// keeps no heap.
TEST_F(DLWindow, ANameRewrittenWhileSelectedStaysSelectedAndKeepsNoHeap)
{
    WindowRecord* win = open("Team");
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget list = Wdl_GetNameList(win->Handle);
    XmListSelectPos(list, 1, True);
    testsupport::runFromTimer([&] {
        Widget dialog = Wdl_GetIndividualAcksDialog();
        if (dialog == nullptr) return;
        XmToggleButtonSetState(child(dialog, "togNone"), False, False);
        XmToggleButtonSetState(child(dialog, "togReply"), True, False);
        testsupport::pressButton(child(dialog, "coOKButtonGgt1"));
    }, 50);
    testsupport::pressButton(child(shell, "dlIndividualAck"));
    const std::string acked = "      TO:    " + display(kDemo) + "    { Reply Ack Requested }";
    ASSERT_EQ(std::vector<std::string>{acked}, linesOf(list));
    EXPECT_TRUE(XmListPosSelected(list, 1));

    // The first rounds make what Motif makes once; the next hundred may keep
    // nothing (one lost 8-byte block a round would grow the heap by 800
    // bytes at least).
    int failed = 0;
    auto rewrite = [&](int round) {
        const std::string line = acked + " " + std::to_string(round);
        if (Wdl_AddEntrys(win->Handle, line.c_str(), 1, 1, 1, 0) != 0) ++failed;
    };
    constexpr int kWarmUp = 20;
    constexpr int kRounds = 100;
    for (int round = 1; round <= kWarmUp; ++round) rewrite(round);
    const std::size_t before = testsupport::heapInUse();
    for (int round = kWarmUp + 1; round <= kWarmUp + kRounds; ++round) rewrite(round);
    const std::size_t after = testsupport::heapInUse();
    EXPECT_EQ(0, failed);
    EXPECT_LT(after, before + kRounds * 8) << "grew by " << (after - before) << " bytes";
    EXPECT_EQ(std::vector<std::string>{acked + " " + std::to_string(kWarmUp + kRounds)}, linesOf(list));
    EXPECT_TRUE(XmListPosSelected(list, 1));
    // The line names its record again.
    ASSERT_EQ(0, Wdl_AddEntrys(win->Handle, acked.c_str(), 1, 1, 1, 0));
    EXPECT_EQ(composetest::recordLines(win), linesOf(list));
}

// A press and release of button 1 on a shown line, as the list's
// translations pass them to its actions (Ctrl: the line is added to the
// selection); far enough apart in time that no two make a double click.
void clickLine(Widget list, int position, bool ctrl)
{
    static Time time = 1000000;
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    ASSERT_TRUE(XmListPosToBounds(list, position, &x, &y, &width, &height)) << "line " << position << " is not shown";
    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = XtDisplay(list);
    event.xbutton.window = XtWindow(list);
    event.xbutton.x = x + 2;
    event.xbutton.y = y + height / 2;
    event.xbutton.button = Button1;
    event.xbutton.state = ctrl ? ControlMask : 0;
    event.xbutton.same_screen = True;
    event.xbutton.time = time += 10000;
    XtCallActionProc(list, ctrl ? "ListBeginToggle" : "ListBeginSelect", &event, nullptr, 0);
    event.xbutton.type = ButtonRelease;
    event.xbutton.time = time += 10;
    XtCallActionProc(list, ctrl ? "ListEndToggle" : "ListEndSelect", &event, nullptr, 0);
}

// A name entered while lines are selected, with the text of one of them:
// the added line comes up unselected, so Delete removes the two lines the
// user chose and nothing else.
TEST_F(DLWindow, ANameEnteredWithTheTextOfASelectedLineComesUpUnselected)
{
    WindowRecord* win = open("Team");
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget list = Wdl_GetNameList(win->Handle);
    Widget field = Wdl_GetEditText(win->Handle);
    ASSERT_TRUE(testsupport::waitUntil([&] { return isMapped(shell); }));
    typeAndReturn(field, "Zed");
    typeAndReturn(field, "Amy");
    ASSERT_EQ(3u, linesOf(list).size());
    // A window of the size a user gives it: every line shown.
    XtVaSetValues(shell, XmNwidth, 600, XmNheight, 500, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        int visible = 0;
        XtVaGetValues(list, XmNvisibleItemCount, &visible, nullptr);
        return visible >= 3;
    }));
    XmListSetPos(list, 1);
    clickLine(list, 2, false);
    clickLine(list, 3, true);
    int* selected = nullptr;
    int count = 0;
    ASSERT_TRUE(XmListGetSelectedPos(list, &selected, &count));
    const std::vector<int> chosen(selected, selected + count);
    XtFree(reinterpret_cast<char*>(selected));
    ASSERT_EQ((std::vector<int>{2, 3}), chosen);

    typeAndReturn(field, "Zed");
    EXPECT_TRUE(gErrorTitles.empty());
    const std::vector<std::string> lines = linesOf(list);
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(lines[1], lines[3]);
    EXPECT_FALSE(XmListPosSelected(list, 4));
    EXPECT_EQ(composetest::recordLines(win), lines);

    testsupport::pressButton(child(shell, "dlDelete"));
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ((std::vector<std::string>{lines[0], lines[3]}), linesOf(list));
    EXPECT_EQ(composetest::recordLines(win), linesOf(list));
    EXPECT_EQ("Names: 2", testsupport::compoundText(Wdl_GetCountLabel(win->Handle), XmNlabelString));
}

}  // namespace
