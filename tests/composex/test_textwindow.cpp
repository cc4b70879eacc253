// The real text window on an X server: a text item opened through the
// object layer, edited, saved to the emulator and closed, with the
// containers shown by stand-in modules.
#include <gtest/gtest.h>

#include "emulator.h"
#include "xtoolkit.h"

#include "composexhelpers.h"

#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "serror.h"
#include "stext.h"
#include "ucontain.h"
#include "ucontain_move.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "verror.h"
#include "vstandrd.h"
#include "xenv.h"
#include "wtext.h"
#include "xmwrap.h"

#include <Xm/MessageB.h>
#include <Xm/ToggleBG.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace composextest;

// Reads the whole file as bytes. When the file cannot be opened, the stream yields nothing and the
// result is an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The store the emulator is prepared with holds three text items in the cabinet. Each has a
// tab-separated header line, and each body line carries a "| " prefix. The window shows the text
// without that prefix: Notes opens as "first line\nsecond line\n". Wide holds one line of more
// than 80 digits, used for the width cases.
const char* kStore =
    "text\tFiling Cabinet\tNotes\n"
    "| first line\n"
    "| second line\n"
    "text\tFiling Cabinet\tOther\n"
    "| other text\n"
    "text\tFiling Cabinet\tWide\n"
    "| 1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234\n";

class TextWindow : public ItemWindowTest {
protected:
    // The steps run in this order: prepare the temporary folder and store, register the text type,
    // zero every gTextsInUse slot, then log on.
    void SetUp() override
    {
        prepare("/tmp/amberlin-textx-XXXXXX", kStore);
        Stx_RegisterText();
        for (int& slot : gTextsInUse) slot = 0;
        logOn();
    }

    // The shared finish step gets the text object type and the hide function used for text
    // windows.
    void TearDown() override { finish(OBJ_TEXT, Stx_HideTextWindow); }

    // Edit mode is the default. The shell is found through Wtx_GetShell.
    WindowRecord* open(const std::string& title, int mode = UCC_MODE_EDIT)
    {
        return openItem(title, mode, Wtx_GetShell);
    }

    // Downloads the item found at the cabinet position of title into dir_/stored and returns its
    // bytes. Each call overwrites that same local file. A missing entry or a negative result from
    // Imi_DownloadItem gives "<download failed>", so the comparison fails with a readable value.
    std::string stored(const std::string& title)
    {
        const ChildRecord* entry = Uwl_FindChildByNo(cabinet_, position(title));
        const std::string local = dir_ + "/stored";
        if (entry == nullptr || Imi_DownloadItem(cabinet_->ListRef, entry->Attr.ItemRef, OBJ_TEXT, local.c_str()) < 0)
            return "<download failed>";
        return readFile(local);
    }

    // Counts the command events logged by the emulator whose second field is "164". The tests use
    // that count to see whether a save reached the emulator: it is 1 after one Save and 0 when
    // changes are dropped.
    size_t uploads() const
    {
        size_t n = 0;
        for (auto& c : sim_->events("command"))
            if (c.size() > 1 && c[1] == "164") ++n;
        return n;
    }
};

TEST_F(TextWindow, ShowsTheTextAndSavesItsEdits)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    const WindowHandle handle = win->Handle;
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    EXPECT_EQ("Text - Notes", titleOf(shell));
    EXPECT_EQ("first line\nsecond line\n", textOf(text));
    EXPECT_TRUE(XmTextGetEditable(text));
    EXPECT_EQ(0, Wtx_HasTextChanged(win->Handle));
    // A short text like Notes opens with word wrap on.
    EXPECT_EQ(1, Wtx_GetWordWrap(win->Handle));

    // Typing (an insert, as the keyboard does) marks the text changed.
    XmTextInsert(text, 0, "Hello ");
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle));
    // Save uploads the edited text once, and the stored item then begins with the inserted "Hello
    // ".
    testsupport::pressButton(child(shell, "txSave"));
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(1u, uploads());
    EXPECT_EQ("Hello first line\nsecond line\n", stored("Notes"));
    EXPECT_EQ(0, Wtx_HasTextChanged(win->Handle)) << "a saved text is no longer changed";

    // Closing the unchanged text asks nothing.
    testsupport::pressButton(child(shell, "txClose"));
    EXPECT_TRUE(gQuestions.empty());
    // Hiding the shell happens through event processing, so the check polls for it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
    // The edit count returns to 0 once the only edit window has closed.
    EXPECT_EQ(0, GlobalOpenEditCount);
}

TEST_F(TextWindow, AFailedSaveLeavesTheTextChangedSoTheCloseStillAsks)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    XmTextInsert(Wtx_GetTextWidget(win->Handle), 0, "lost? ");
    // With the connection dropped, the following Save cannot upload and raises the error box.
    Imi_Disconnect();
    testsupport::pressButton(child(shell, "txSave"));
    ASSERT_EQ(1u, gErrorTitles.size());
    // find returns 0 only when the title starts with this prefix, so the number after the dash is
    // left open.
    EXPECT_EQ(0u, gErrorTitles[0].find("Error No. 2152-")) << gErrorTitles[0];
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle));
    // The error box leaves no callback loop running.
    EXPECT_EQ(0, GlobalInCallbackLoop);
    gAnswers = {3};  // Cancel Close
    testsupport::pressButton(child(shell, "txClose"));
    ASSERT_EQ(1u, gQuestions.size());
    // Cancelling the close keeps the edited text in the window.
    EXPECT_EQ("lost? first line\nsecond line\n", textOf(Wtx_GetTextWidget(win->Handle)));
    EXPECT_TRUE(isMapped(shell));
}

// Save To File over an existing file on a disk that fills (the files of this
// process cut at 4 KB): the error box, the old file as it was, the text still
// in the window; then, with room, the file replaced with its mode kept.
TEST_F(TextWindow, SaveToFileOnAFullDiskKeepsTheFileAndTheText)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    std::string lines;
    // The loop builds at least 12000 bytes, so the saved file must pass the 4096-byte limit set
    // below and the write fails partway.
    for (int i = 0; lines.size() < 12000; ++i) lines += "line " + std::to_string(i) + " of a long text\n";
    XmTextInsert(text, 0, const_cast<char*>(lines.c_str()));
    const std::string shown = textOf(text);
    // Inserting at position 0 leaves the original two lines after the new ones.
    ASSERT_EQ(lines + "first line\nsecond line\n", shown);

    const std::string file = dir_ + "/saved.txt";
    const std::string old = "the old content\n";
    std::ofstream(file, std::ios::binary) << old;
    // The mode 0640 is set so that its survival can be checked both after the failed save and
    // after the successful replace.
    ASSERT_EQ(0, chmod(file.c_str(), 0640));
    // The chooser hook is a lambda without captures, turned into a function pointer, so it can
    // reach the path only through a static variable.
    static std::string chosen;
    chosen = file;
    // The file and whatever was made beside it (named after it).
    const auto besideTheFile = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            const std::string name = e.path().filename();
            if (name.rfind("saved.txt", 0) == 0) names.push_back(name);
        }
        return names;
    };
    // The chooser gives that file; the question about it is answered from
    // the script. Both hooks go back at the end of the test.
    struct Hooks {
        SdgFileChooserHook chooser;
        SdgEscapeQuestionHook escape;
        // Restoring in the destructor puts both hooks back even when an ASSERT leaves the test
        // early.
        ~Hooks()
        {
            Sdg_SetFileChooserHook(chooser);
            Sdg_SetEscapeQuestionHook(escape);
        }
    } hooks{Sdg_SetFileChooserHook([](const char*, const char*, const char*, int) {
                // The chooser returns a fresh copy made with XtNewString, since the caller
                // receives an allocated string.
                return XtNewString(chosen.c_str());
            }),
            Sdg_SetEscapeQuestionHook([](const char* question, const char* l1, const char* l2, const char* l3, int) {
                return answer(question, l1, l2, l3);
            })};

    struct rlimit saved {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    // SIGXFSZ is ignored before the limit is lowered. A write past the limit then fails with an
    // error instead of ending the process.
    ASSERT_EQ(0, sigaction(SIGXFSZ, &ignore, &previous));
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    gAnswers = {2};  // "Yes", overwrite
    testsupport::pressButton(child(shell, "txSaveToFile"));
    // The limit and the signal handler are restored right after the press, so the later checks and
    // the second save have room.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    // The single question is the overwrite question, answered 2 from gAnswers.
    ASSERT_EQ(1u, gQuestions.size()) << "no question about the existing file";
    ASSERT_EQ(1u, gErrorTitles.size()) << "the failed save was not reported";
    EXPECT_EQ("Error No. 2155-2103", gErrorTitles[0]);
    EXPECT_EQ(old, readFile(file));
    struct stat info {};
    ASSERT_EQ(0, stat(file.c_str(), &info)) << "the old file is gone";
    EXPECT_EQ(0640u, info.st_mode & 07777);
    // The failed save leaves only the original file in the folder.
    EXPECT_EQ(std::vector<std::string>{"saved.txt"}, besideTheFile()) << "the unfinished file is left";
    EXPECT_EQ(shown, textOf(text));
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle));
    EXPECT_TRUE(isMapped(shell));
    EXPECT_EQ(0, GlobalInCallbackLoop);

    // With room: the file holds the text as Save writes it, with its mode.
    gErrorTitles.clear();
    gAnswers = {2};
    testsupport::pressButton(child(shell, "txSaveToFile"));
    EXPECT_TRUE(gErrorTitles.empty());
    int columns = 0;
    // The expected bytes are the window's text wrapped by lStx_WrapText at the window's current
    // column count.
    const std::string expected = lStx_WrapText(Wtx_GetText(win->Handle, &columns), columns);
    EXPECT_EQ(expected, readFile(file));
    ASSERT_EQ(0, stat(file.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle)) << "a copy in a file is not a save of the item";
    EXPECT_EQ(std::vector<std::string>{"saved.txt"}, besideTheFile());
}

TEST_F(TextWindow, WindowManagerCloseAsksAboutChanges)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    const WindowHandle handle = win->Handle;
    Widget shell = Wtx_GetShell(handle);
    XmTextInsert(Wtx_GetTextWidget(handle), 0, "changed ");

    gAnswers = {3};  // Cancel Close
    // The delete request reaches the window through the X event queue, so the question is awaited
    // by polling.
    sendDeleteWindow(shell);
    EXPECT_TRUE(testsupport::waitUntil([] { return !gQuestions.empty(); }));
    ASSERT_EQ(1u, gQuestions.size());
    EXPECT_EQ("Changes have been made to the text.\nSave changes before closing?", gQuestions[0]);
    EXPECT_TRUE(isMapped(shell));
    EXPECT_EQ(win, Uwl_FindWinByWHandle(handle));

    gAnswers = {2};  // No: the changes go
    sendDeleteWindow(shell);
    EXPECT_TRUE(testsupport::waitUntil([] { return gQuestions.size() == 2; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
    // Answering No sends no upload, and the stored item keeps its original text.
    EXPECT_EQ(0u, uploads());
    EXPECT_EQ("first line\nsecond line\n", stored("Notes"));
}

TEST_F(TextWindow, ASecondOpenReusesAHiddenWindow)
{
    // Windows built by earlier tests in this process may already exist. That is why the first open
    // is only required to add at most one.
    const int builtBefore = Wtx_BuiltCount();
    WindowRecord* first = open("Notes");
    ASSERT_NE(nullptr, first);
    Widget shell = Wtx_GetShell(first->Handle);
    const int builtWithOne = Wtx_BuiltCount();
    EXPECT_LE(builtWithOne, builtBefore + 1);
    XmTextInsert(Wtx_GetTextWidget(first->Handle), 0, "x");
    // Answer 2 drops the "x" edit, so the close hides the window without saving.
    gAnswers = {2};
    testsupport::pressButton(child(shell, "txClose"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));

    WindowRecord* second = open("Other");
    ASSERT_NE(nullptr, second);
    // Opening Other must reuse the hidden shell: the built count stays the same.
    EXPECT_EQ(builtWithOne, Wtx_BuiltCount()) << "a hidden window was not reused";
    EXPECT_EQ("Text - Other", titleOf(Wtx_GetShell(second->Handle)));
    EXPECT_EQ("other text\n", textOf(Wtx_GetTextWidget(second->Handle)));
    EXPECT_EQ(0, Wtx_HasTextChanged(second->Handle));

    // Two at once need two windows.
    WindowRecord* third = open("Notes");
    ASSERT_NE(nullptr, third);
    EXPECT_NE(Wtx_GetShell(second->Handle), Wtx_GetShell(third->Handle));
    // With two windows shown, the count must equal the larger of builtBefore and 2. For example,
    // from 0 the first open builds one and the third another, giving 2. From 3, nothing new is
    // built and the count stays 3.
    EXPECT_EQ(std::max(builtBefore, 2), Wtx_BuiltCount()) << "a window was built although a spare one was free";
    EXPECT_EQ("first line\nsecond line\n", textOf(Wtx_GetTextWidget(third->Handle)));
    EXPECT_EQ("other text\n", textOf(Wtx_GetTextWidget(second->Handle)));
}

TEST_F(TextWindow, ReadOnlyWindowDoesNotChangeItsText)
{
    WindowRecord* win = open("Notes", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    EXPECT_FALSE(XmTextGetEditable(text));
    // Characters 0 to 5 of the text, "first", are selected.
    XmTextSetSelection(text, 0, 5, CurrentTime);
    testsupport::pressButton(child(shell, "txCut"));
    testsupport::pressButton(child(shell, "txDelete"));
    // The events queued by the two presses run before the text is checked.
    testsupport::processFor();
    EXPECT_EQ("first line\nsecond line\n", textOf(text));
    testsupport::pressButton(child(shell, "txSave"));
    ASSERT_EQ(1u, gErrorTitles.size());
    // Saving a read-only window reports this error and uploads nothing.
    EXPECT_EQ("Error No. 2153-0", gErrorTitles[0]);
    EXPECT_EQ(0u, uploads());
}

TEST_F(TextWindow, CutInAReadOnlyWindowCopiesTheSelection)
{
    WindowRecord* reader = open("Notes", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, reader);
    WindowRecord* writer = open("Other");
    ASSERT_NE(nullptr, writer);
    Widget text = Wtx_GetTextWidget(reader->Handle);
    // The selection is given the last server timestamp the toolkit processed rather than
    // CurrentTime.
    XmTextSetSelection(text, 0, 5, XtLastTimestampProcessed(XtDisplay(text)));
    testsupport::pressButton(child(Wtx_GetShell(reader->Handle), "txCut"));
    testsupport::processFor();
    EXPECT_EQ("first line\nsecond line\n", textOf(Wtx_GetTextWidget(reader->Handle)));
    // What the cut took can be pasted into the other window.
    Widget target = Wtx_GetTextWidget(writer->Handle);
    XmTextSetInsertionPosition(target, 0);
    testsupport::pressButton(child(Wtx_GetShell(writer->Handle), "txPaste"));
    // The paste arrives through a selection transfer, so the check polls until the target changes.
    // It then holds the five cut characters followed by "other text\n".
    testsupport::waitUntil([&] { return textOf(target) != "other text\n"; });
    EXPECT_EQ("firstother text\n", textOf(target));
}

TEST_F(TextWindow, TheKeptPlaceOfASlotIsUsedAndWrittenBack)
{
    // Slot 0's kept place: applied at the show (its height is not 0), and
    // the window's place, columns and height written back at the close.
    tGlobalConfig.TextPos[0] = WindowPos{40, 50, 0, 300};
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Dimension height = 0;
    // The kept height is applied after the shell appears, so the check polls until it reports 300.
    testsupport::waitUntil([&] { XtVaGetValues(shell, XmNheight, &height, nullptr); return height == 300; });
    EXPECT_EQ(300, height);
    XtVaSetValues(shell, XmNheight, static_cast<Dimension>(260), nullptr);
    // The new height of 260 is processed before the hide, so the write-back reads it.
    testsupport::processPending();
    int columns = 0;
    (void)Wtx_GetText(win->Handle, &columns);
    // Hiding the window is what writes its place back into slot 0.
    Stx_HideTextWindow(win);
    const WindowPos& kept = tGlobalConfig.TextPos[0];
    // The place given is the place kept, with or without a window manager
    // (whose frame offsets the close takes back).
    EXPECT_EQ(40, kept.x);
    EXPECT_EQ(50, kept.y);
    EXPECT_EQ(columns, kept.width);
    EXPECT_EQ(260, kept.height);
}

TEST_F(TextWindow, DeleteRemovesTheCharacterAfterTheInsertionPoint)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget text = Wtx_GetTextWidget(win->Handle);
    XmTextSetInsertionPosition(text, 0);
    testsupport::pressButton(child(Wtx_GetShell(win->Handle), "txDelete"));
    // At position 0, Delete removes the "f".
    EXPECT_EQ("irst line\nsecond line\n", textOf(text));
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle));
    // This queues No for the question the changed text raises when the fixture finishes.
    gAnswers = {2};
}

TEST_F(TextWindow, WordWrapFollowsTheToggleAndTheTextSize)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget text = Wtx_GetTextWidget(win->Handle);
    Widget toggle = Wtx_GetWrapToggle(win->Handle);
    EXPECT_TRUE(XmToggleButtonGadgetGetState(toggle));
    // The user switches it off: widget and entry follow, and the text counts
    // as changed (it was laid out anew).
    XmToggleButtonGadgetSetState(toggle, False, True);
    EXPECT_EQ(0, Wtx_GetWordWrap(win->Handle));
    Boolean wrap = True;
    XtVaGetValues(text, XmNwordWrap, &wrap, nullptr);
    EXPECT_FALSE(wrap);
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle));
    int columns = -1;
    EXPECT_STREQ("first line\nsecond line\n", Wtx_GetText(win->Handle, &columns));
    EXPECT_EQ(0, columns) << "no wrap column while word wrap is off";

    // Inserting more than 4000 characters switches it off, a short text on.
    Wtx_PutText(win->Handle, "short", 1);
    EXPECT_EQ(1, Wtx_GetWordWrap(win->Handle));
    EXPECT_TRUE(XmToggleButtonGadgetGetState(toggle));
    EXPECT_EQ(0, Wtx_HasTextChanged(win->Handle));
    // The first call switches wrap on and leaves the text unchanged. The 4001-character call
    // switches it off and marks the text changed.
    Wtx_PutText(win->Handle, std::string(4001, 'm').c_str(), 0);
    EXPECT_EQ(0, Wtx_GetWordWrap(win->Handle));
    EXPECT_FALSE(XmToggleButtonGadgetGetState(toggle));
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle));
    // The size is 4006 because 5 characters of "short" plus 4001 'm' remain, so the second call
    // kept the earlier text.
    EXPECT_EQ(4006u, textOf(text).size());
    gAnswers = {2};
}

TEST_F(TextWindow, SearchOpensTheWindowsOwnSearchDialog)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    testsupport::pressButton(child(shell, "txSearch"));
    // The streamed gErrorTitles[0] is evaluated only when the check fails, which is when the list
    // is not empty.
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    // The leading "*" finds the dialog at any depth under the shell.
    Widget dialog = XtNameToWidget(shell, "*dtxtsrch");
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(XtIsManaged(dialog));
    // Mapping happens on the dialog's parent shell, and only after events run.
    EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(XtParent(dialog)); }));
}

TEST_F(TextWindow, WidthFollowsTheColumns)
{
    struct Case {
        const char* title;
        int columns;
    } cases[] = {{"Notes", 72}, {"Wide", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        WindowRecord* win = open(c.title);
        ASSERT_NE(nullptr, win);
        Widget shell = Wtx_GetShell(win->Handle);
        testsupport::processPending();
        Dimension width = 0;
        int maxWidth = 0;  // a WMShell resource of type int
        // The check requires the shell's width never to exceed its maxWidth.
        XtVaGetValues(shell, XmNwidth, &width, XmNmaxWidth, &maxWidth, nullptr);
        EXPECT_GE(maxWidth, width);
        int columns = 0;
        (void)Wtx_GetText(win->Handle, &columns);
        EXPECT_GE(columns, c.columns - 1);
        EXPECT_LE(columns, c.columns + 1);
        // A narrower window wraps at fewer columns.
        XtVaSetValues(shell, XmNwidth, static_cast<Dimension>(width / 2), nullptr);
        // Each poll reads the column count again, since the resize is handled through events.
        testsupport::waitUntil([&] { (void)Wtx_GetText(win->Handle, &columns); return columns < c.columns - 10; });
        EXPECT_LT(columns, c.columns - 10);
        // The window is hidden so the next case opens it anew.
        Stx_HideTextWindow(win);
    }
}

// While the close question of a changed text is up (a real box), a second
// Close from the window manager is dropped; the answer closes the window
// once, or keeps it with its text. Run under ASan to see that nothing freed
// is used.
TEST_F(TextWindow, TheWindowManagersCloseDuringTheCloseQuestionIsDropped)
{
    // A running window manager is required for this case.
    ASSERT_TRUE(testsupport::startWindowManager());
    const struct {
        int answer;  // 2 No, 3 Cancel Close
        bool closed;
    } cases[] = {{3, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Clearing the hook makes the question use the real message box, so the timer can find and
        // press its buttons.
        Sdg_SetQuestionHook(nullptr);  // the real box
        WindowRecord* win = open("Notes");
        ASSERT_NE(nullptr, win);
        const WindowHandle handle = win->Handle;
        Widget shell = Wtx_GetShell(handle);
        XmTextInsert(Wtx_GetTextWidget(handle), 0, const_cast<char*>("changed "));
        int boxes = 0;
        // The timer runs while the question's loop waits. It sends the second delete, lets it be
        // handled, then presses the answer. Answer 2 picks index 1, the cancel button, and answer
        // 3 picks index 2, the help button.
        testsupport::runFromTimer([&] {
            Widget box = W_GetStandardBox();
            // Until the box is managed, the timer does nothing.
            if (box == nullptr || !XtIsManaged(box)) return;
            ++boxes;
            sendDeleteWindow(shell);
            testsupport::processPending();
            const unsigned char buttons[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON};
            testsupport::pressButton(XmMessageBoxGetChild(box, buttons[c.answer - 1]));
        }, 50);
        sendDeleteWindow(shell);
        // Both conditions are needed: the box was seen, and its loop has ended.
        EXPECT_TRUE(testsupport::waitUntil([&] { return boxes > 0 && GlobalInCallbackLoop == 0; }));
        testsupport::processFor();
        // Exactly one box means the second delete raised no second question.
        EXPECT_EQ(1, boxes);
        EXPECT_EQ(0, GlobalInCallbackLoop);
        if (c.closed) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
            EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
            // After closing with No, the stored item still holds the original text.
            EXPECT_EQ("first line\nsecond line\n", stored("Notes"));
        } else {
            EXPECT_TRUE(isMapped(shell));
            EXPECT_EQ(win, Uwl_FindWinByWHandle(handle));
            // The rfind call is a prefix test: the kept window still begins with the inserted
            // "changed ".
            EXPECT_EQ(0, textOf(Wtx_GetTextWidget(handle)).rfind("changed first line", 0));
        }
    }
    // Neither answer uploads anything.
    EXPECT_EQ(0u, uploads());
}

}  // namespace
