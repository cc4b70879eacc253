// The one limit of a text on an X server: what the real text window takes
// (typed, replaced by Replace All, laid out by word wrap) is what Save writes
// and what opening reads back, so that every text saved opens again; a save
// whose word wrap would pass the limit is refused before anything is written.
#include <gtest/gtest.h>

#include "emulator.h"
#include "xtoolkit.h"

#include "composexhelpers.h"
#include "textsamples.h"

#include "errrec.h"
#include "serror.h"
#include "globals.h"
#include "iserver.h"
#include "stext.h"
#include "ucontain.h"
#include "sdrag.h"
#include "uwinlist.h"
#include "wtext.h"
#include "xmwrap.h"

#include <X11/keysym.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace composextest;

constexpr std::size_t kLimit = STX_MAXTEXTSIZE;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using testsupport::linesOf;

// 999,900 characters in lines of 99: over 4,000, so it opens with word wrap
// off; a wrap at 80 columns breaks every line once.
const std::string kLongLine = std::string(99, 'L') + "\n";
constexpr int kLongLines = 9999;

// "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e" and a newline in UTF-8: 22 bytes,
// 22 characters of the single-byte set the program holds text in.
const std::string kAccents = "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\n";

std::string store()
{
    std::string s =
        "text\tFiling Cabinet\tNotes\n"
        "| first line\n"
        "text\tFiling Cabinet\tAccents\n"
        "| " + kAccents +
        "text\tFiling Cabinet\tLong lines\n";
    for (int i = 0; i < kLongLines; ++i) s += "| " + kLongLine;
    return s;
}

class TextLimit : public ItemWindowTest {
protected:
    void SetUp() override
    {
        const std::string content = store();
        prepare("/tmp/amberlin-limitx-XXXXXX", content.c_str());
        // Temporary files go to a folder of the test, so that one left
        // behind is seen.
        const char* oldTmp = std::getenv("TMPDIR");
        hadTmp_ = oldTmp != nullptr;
        if (hadTmp_) oldTmp_ = oldTmp;
        std::filesystem::create_directory(dir_ + "/tmp");
        setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
        Stx_RegisterText();
        for (int& slot : gTextsInUse) slot = 0;
        logOn();
    }

    void TearDown() override
    {
        if (hadTmp_) {
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        finish(OBJ_TEXT, Stx_HideTextWindow);
    }

    WindowRecord* open(const std::string& title) { return openItem(title, UCC_MODE_EDIT, Wtx_GetShell); }

    std::string stored(const std::string& title)
    {
        const ChildRecord* entry = Uwl_FindChildByNo(cabinet_, position(title));
        const std::string local = dir_ + "/stored";
        if (entry == nullptr || Imi_DownloadItem(cabinet_->ListRef, entry->Attr.ItemRef, OBJ_TEXT, local.c_str()) < 0)
            return "<download failed>";
        return readFile(local);
    }

    size_t uploads() const
    {
        size_t n = 0;
        for (auto& c : sim_->events("command"))
            if (c.size() > 1 && c[1] == "164") ++n;
        return n;
    }

    std::vector<std::string> tmpFiles() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_ + "/tmp")) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The column count the window's save wraps at (0: word wrap off).
    static int saveColumns(const WindowRecord* win)
    {
        int columns = -1;
        (void)Wtx_GetText(win->Handle, &columns);
        return columns;
    }

    // Action > Close of an unchanged text, then the text opened again: its
    // window's text, or "<not opened>".
    std::string closeAndOpenAgain(WindowRecord* win, const std::string& title)
    {
        // The record is freed by the close: only its handle is used after it.
        const auto handle = win->Handle;
        Widget shell = Wtx_GetShell(handle);
        EXPECT_EQ(0, Wtx_HasTextChanged(handle));
        testsupport::pressButton(child(shell, "txClose"));
        EXPECT_TRUE(gQuestions.empty());
        EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
        EXPECT_EQ(nullptr, Uwl_FindWinByWHandle(handle));
        gErrorTitles.clear();
        const int pos = position(title);
        if (Ucc_OpenChild(cabinet_, pos, UCC_MODE_EDIT) != 0) {
            ADD_FAILURE() << "saved, it does not open again: " << tGlobalError.lowNumber << " "
                          << tGlobalError.lowText;
            return "<not opened>";
        }
        WindowRecord* again = Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, pos)->Attr.ItemRef);
        if (again == nullptr) return "<not opened>";
        EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(Wtx_GetShell(again->Handle)); }));
        return textOf(Wtx_GetTextWidget(again->Handle));
    }

    bool hadTmp_ = false;
    std::string oldTmp_;
};

// The shell whose window the user closes with the window manager while the
// next error box is up.
Widget gCloseWhileBoxUp = nullptr;

void closeWindowWhileBoxUp(const char* message, const char* title, int modal)
{
    recordBox(message, title, modal);
    sendDeleteWindow(gCloseWhileBoxUp);
    testsupport::processPending();
}

// Types a character into the text at its insertion point through the
// widget's own key action, as a key press does.
void typeKey(Widget text, KeySym key)
{
    Display* display = XtDisplay(text);
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = XtWindow(text);
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = XtLastTimestampProcessed(display);
    event.xkey.keycode = XKeysymToKeycode(display, key);
    event.xkey.same_screen = True;
    XtCallActionProc(text, "self-insert", &event, nullptr, 0);
}

TEST_F(TextLimit, TextTypedUpToTheWindowsLimitIsSavedAndOpensAgain)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    int maxLength = 0;
    XtVaGetValues(text, XmNmaxLength, &maxLength, nullptr);
    ASSERT_EQ(static_cast<int>(kLimit), maxLength);

    // Two characters short of the limit, then three typed at its end: the
    // window takes two and refuses the third.
    const std::string start = linesOf(kLimit - 2, 60);
    XmTextSetString(text, const_cast<char*>(start.c_str()));
    XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
    for (KeySym key : {XK_a, XK_b, XK_c}) typeKey(text, key);
    ASSERT_EQ(static_cast<XmTextPosition>(kLimit), XmTextGetLastPosition(text));
    const std::string typed = textOf(text);
    ASSERT_TRUE(typed == start + "ab");
    ASSERT_EQ(1, Wtx_HasTextChanged(win->Handle));
    ASSERT_GT(saveColumns(win), 60) << "the save would break the lines";

    testsupport::pressButton(child(shell, "txSave"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ(1u, uploads());
    const std::string saved = stored("Notes");
    EXPECT_EQ(kLimit, saved.size());
    EXPECT_TRUE(saved == typed);
    EXPECT_TRUE(closeAndOpenAgain(win, "Notes") == typed);
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
}

TEST_F(TextLimit, ReplaceAllThatEndsAtTheLimitIsSavedAndOpensAgain)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    // 30 "cat" after lines of filler: "tiger" adds 60 characters and ends
    // the text exactly at the limit.
    std::string before = linesOf(kLimit - 30 * 6, 50);
    for (int i = 0; i < 30; ++i) before += " cat";
    XmTextSetString(text, const_cast<char*>(before.c_str()));
    testsupport::pressButton(child(shell, "txSearch"));
    Widget dialog = XtNameToWidget(shell, "*dtxtsrch");
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(XtParent(dialog)); }));
    XmTextFieldSetString(child(dialog, "textFind"), const_cast<char*>("cat"));
    XmTextFieldSetString(child(dialog, "textReplace"), const_cast<char*>("tiger"));
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    ASSERT_EQ(static_cast<XmTextPosition>(kLimit), XmTextGetLastPosition(text));
    const std::string replaced = textOf(text);
    ASSERT_EQ(" tiger", replaced.substr(kLimit - 6));
    // The save breaks the last line at its blanks, which adds nothing.
    const std::string wrapped = lStx_WrapText(replaced.c_str(), saveColumns(win));
    ASSERT_EQ(kLimit, wrapped.size());

    testsupport::pressButton(child(shell, "txSave"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    const std::string saved = stored("Notes");
    EXPECT_EQ(kLimit, saved.size());
    EXPECT_TRUE(saved == wrapped);
    EXPECT_TRUE(closeAndOpenAgain(win, "Notes") == wrapped);
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
}

TEST_F(TextLimit, ASaveWhoseWordWrapPassesTheLimitIsRefusedAndOneThatLandsOnItOpensAgain)
{
    WindowRecord* win = open("Long lines");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    std::string original;
    for (int i = 0; i < kLongLines; ++i) original += kLongLine;
    ASSERT_TRUE(textOf(text) == original);
    ASSERT_EQ(0, Wtx_GetWordWrap(win->Handle)) << "a text of over 4,000 characters opens without word wrap";

    // The user switches word wrap on and saves: broken at the window's
    // width, the text would pass the limit. Refused, nothing written.
    XmToggleButtonGadgetSetState(Wtx_GetWrapToggle(win->Handle), True, True);
    ASSERT_EQ(1, Wtx_GetWordWrap(win->Handle));
    const int columns = saveColumns(win);
    ASSERT_GT(columns, 0);
    ASSERT_LT(columns, 98);
    const std::size_t uploadsBefore = uploads();
    const std::vector<std::string> filesBefore = tmpFiles();
    // The window manager's Close of the text window while the error is up
    // waits for the save: the window and its changed text stay.
    gCloseWhileBoxUp = shell;
    const SerErrorBoxHook previous = Ser_SetErrorBoxHook(closeWindowWhileBoxUp);
    testsupport::pressButton(child(shell, "txSave"));
    Ser_SetErrorBoxHook(previous);
    ASSERT_EQ(1u, gErrorTitles.size());
    EXPECT_EQ("Error No. 2152-2116", gErrorTitles[0]);
    EXPECT_TRUE(gQuestions.empty()) << "the close ran while the box was up";
    EXPECT_TRUE(isMapped(shell));
    EXPECT_EQ(win, Uwl_FindWinByWHandle(win->Handle));
    EXPECT_EQ(uploadsBefore, uploads()) << "uploaded";
    EXPECT_EQ(filesBefore, tmpFiles()) << "a temporary file was left";
    EXPECT_TRUE(textOf(text) == original) << "the window's text changed";
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle)) << "a refused save must leave the text changed";
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_TRUE(stored("Long lines") == original) << "the item changed";

    // Long lines that the wrap breaks once each and short lines after them,
    // so that the saved form holds exactly the limit: saved, opens again.
    gErrorTitles.clear();
    const std::size_t broken = lStx_WrapText(kLongLine.c_str(), columns).size();
    ASSERT_EQ(kLongLine.size() + 1, broken);
    std::string fits;
    for (int i = 0; i < 9000; ++i) fits += kLongLine;
    fits += linesOf(kLimit - 9000 * broken, 40);
    const std::string wrapped = lStx_WrapText(fits.c_str(), columns);
    ASSERT_EQ(kLimit, wrapped.size());
    XmTextSetString(text, const_cast<char*>(fits.c_str()));
    testsupport::pressButton(child(shell, "txSave"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    const std::string saved = stored("Long lines");
    EXPECT_EQ(kLimit, saved.size());
    EXPECT_TRUE(saved == wrapped);
    EXPECT_TRUE(closeAndOpenAgain(win, "Long lines") == wrapped);
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
}

std::string gChosenPath;

char* chooseFile(const char*, const char*, const char*, int)
{
    return XtNewString(gChosenPath.c_str());
}

// Merge File and a text item dropped on the window insert with the widget's
// own insert, which keeps to no limit: the window takes a text that ends at
// its limit, and refuses one character more with the reason, its text and
// its changed mark as they were.
TEST_F(TextLimit, AMergeOrADropThatWouldPassTheLimitIsRefusedAndOneThatEndsAtItIsTaken)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    const WindowHandle handle = win->Handle;
    Widget shell = Wtx_GetShell(handle);
    Widget text = Wtx_GetTextWidget(handle);
    // The stand-in shows the root with the same handle: the cabinet, the
    // source of the drop, gets one of its own.
    cabinet_->Handle = 9001;
    const std::string file = dir_ + "/accents.txt";
    {
        std::ofstream(file, std::ios::binary) << kAccents;
    }
    gChosenPath = file;
    const SdgFileChooserHook previousChooser = Sdg_SetFileChooserHook(chooseFile);
    const int accents = position("Accents");
    ASSERT_NE(0, accents);
    struct Case {
        const char* name;
        std::size_t held;
        bool fits;
    } cases[] = {
        {"one character past the limit", kLimit - kAccents.size() + 1, false},
        {"ends at the limit", kLimit - kAccents.size(), true},
    };
    struct Way {
        const char* name;
        const char* box;
        std::function<void()> merge;
    } ways[] = {
        {"Merge File", "Error No. 2156-2117", [&] { testsupport::pressButton(child(shell, "txMergeFile")); }},
        {"a drop", "Error No. 3250-2117",
         [&] {
             int at = 0;
             Sdd_UserDragCommand(cabinet_->Handle, &accents, 1, handle, &at, 0, 1);
         }},
    };
    const std::vector<std::string> filesBefore = tmpFiles();
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            const std::string held = linesOf(c.held, 60);
            XmTextSetString(text, const_cast<char*>(held.c_str()));
            XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
            Wtx_ClearModifyFlag(handle);
            gErrorTitles.clear();
            way.merge();
            EXPECT_EQ(0, GlobalInCallbackLoop);
            EXPECT_EQ(filesBefore, tmpFiles()) << "a temporary file was left";
            if (c.fits) {
                EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
                EXPECT_EQ(static_cast<XmTextPosition>(kLimit), XmTextGetLastPosition(text));
                EXPECT_TRUE(textOf(text) == held + kAccents) << "not merged";
                EXPECT_EQ(1, Wtx_HasTextChanged(handle));
            } else {
                ASSERT_EQ(1u, gErrorTitles.size());
                EXPECT_EQ(way.box, gErrorTitles[0]);
                EXPECT_EQ(static_cast<XmTextPosition>(held.size()), XmTextGetLastPosition(text));
                EXPECT_TRUE(textOf(text) == held) << "the window's text changed";
                EXPECT_EQ(0, Wtx_HasTextChanged(handle)) << "a refused merge marked the text changed";
            }
        }
    }
    // What the drop merged up to the limit is saved and opens again.
    const std::string merged = linesOf(kLimit - kAccents.size(), 60) + kAccents;
    ASSERT_TRUE(textOf(text) == merged);
    gErrorTitles.clear();
    testsupport::pressButton(child(shell, "txSave"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_TRUE(stored("Notes") == merged);
    EXPECT_TRUE(closeAndOpenAgain(win, "Notes") == merged);
    Sdg_SetFileChooserHook(previousChooser);
}

}  // namespace
