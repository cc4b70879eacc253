// The Search / Replace dialog on an X server, opened from real text windows
// (text items of the emulator's Filing Cabinet) and driven through its
// fields and buttons as a user would.
#include <gtest/gtest.h>

#include "bellwatch.h"
#include "emulator.h"
#include "xtoolkit.h"

#include "composexhelpers.h"
#include "textsamples.h"

#include "dtxtsrch.h"
#include "serror.h"
#include "stext.h"
#include "ucontain.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vtxtsrc2.h"
#include "whelp.h"
#include "wtext.h"
#include "xmwrap.h"

#include <X11/IntrinsicP.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

using namespace composextest;

const char* kStore =
    "text\tFiling Cabinet\tNotes\n"
    "| alpha beta alpha\n"
    "| Gamma alpha\n"
    "text\tFiling Cabinet\tOther\n"
    "| hello there\n";

std::pair<long, long> selectionOf(Widget text)
{
    XmTextPosition left = 0, right = 0;
    if (!XmTextGetSelectionPosition(text, &left, &right) || left == right) return {-1, -1};
    return {left, right};
}

std::pair<long, long> fieldSelectionOf(Widget field)
{
    XmTextPosition left = 0, right = 0;
    if (!XmTextFieldGetSelectionPosition(field, &left, &right) || left == right) return {-1, -1};
    return {left, right};
}

// Where the shell's window stands on the screen as it was placed: the place
// of the window manager's frame around it when one manages the display
// (its position is that of the frame), else the window's own.
std::pair<int, int> placed(Widget shell)
{
    Display* display = XtDisplay(shell);
    Window top = XtWindow(shell);
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count)) break;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, top, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

// Types into a text field at its insertion point, as the keyboard does.
void type(Widget field, const char* text)
{
    XmTextFieldInsert(field, XmTextFieldGetInsertionPosition(field), text);
}

void setField(Widget field, const char* text)
{
    XmTextFieldSetString(field, text);
}

class SearchDialog : public ItemWindowTest {
protected:
    void SetUp() override
    {
        prepare("/tmp/amberlin-searchx-XXXXXX", kStore);
        Stx_RegisterText();
        for (int& slot : gTextsInUse) slot = 0;
        clearKeptDialogs();
        logOn();
    }

    // The text windows, and with them their Search / Replace dialogs, live
    // on from the earlier tests of the process (a closed window is reused):
    // each test starts with empty fields and case-insensitive search, as in
    // a process of its own.
    static void clearKeptDialogs()
    {
        Widget top = testsupport::toolkit().topLevel;
        for (Cardinal i = 0; i < top->core.num_popups; ++i) {
            Widget dialog = XtNameToWidget(top->core.popup_list[i], "*dtxtsrch");
            if (dialog == nullptr) continue;
            setField(child(dialog, "textFind"), "");
            setField(child(dialog, "textReplace"), "");
            XmToggleButtonSetState(child(dialog, "toggleCase"), False, True);
        }
    }

    void TearDown() override { finish(OBJ_TEXT, Stx_HideTextWindow); }

    WindowRecord* open(const std::string& title, int mode = UCC_MODE_EDIT)
    {
        return openItem(title, mode, Wtx_GetShell);
    }

    // Edit > Search / Replace in the window; its dialog, once shown.
    Widget search(WindowRecord* win)
    {
        Widget shell = Wtx_GetShell(win->Handle);
        testsupport::pressButton(child(shell, "txSearch"));
        EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
        Widget dialog = XtNameToWidget(shell, "*dtxtsrch");
        EXPECT_NE(nullptr, dialog) << "no dialog";
        if (dialog != nullptr) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(XtParent(dialog)); }));
        }
        return dialog;
    }

    // Waits for the highlight timer to select something other than `before`.
    std::pair<long, long> selectionAfterTimer(Widget text, std::pair<long, long> before)
    {
        testsupport::waitUntil([&] { return selectionOf(text) != before; });
        return selectionOf(text);
    }
};

TEST_F(SearchDialog, FindReplaceAndCloseAsAUserWould)
{
    WindowRecord* win = open("Notes");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    XtVaSetValues(shell, XmNx, static_cast<Position>(200), XmNy, static_cast<Position>(300), nullptr);
    testsupport::processPending();
    Widget dialog = search(win);
    ASSERT_NE(nullptr, dialog);

    // What it shows.
    EXPECT_EQ("Search / Replace", titleOf(XtParent(dialog)));
    const struct {
        const char* name;
        const char* label;
    } labels[] = {{"labelFind", "Find : "},       {"labelReplace", "Replace : "},
                  {"buttonFind", "Find Next"},    {"buttonRepFind", "Replace Then Find"},
                  {"buttonReplace", "Replace"},   {"buttonRepAll", "Replace All"},
                  {"toggleCase", "Case Sensitive"}, {"buttonClose", "Close"},
                  {"buttonHelp", "Help"}};
    for (const auto& l : labels) EXPECT_EQ(l.label, testsupport::compoundText(child(dialog, l.name), XmNlabelString));
    Widget find = child(dialog, "textFind");
    Widget replace = child(dialog, "textReplace");
    Widget caseToggle = child(dialog, "toggleCase");
    EXPECT_FALSE(XmToggleButtonGetState(caseToggle));
    for (const char* b : {"buttonReplace", "buttonRepFind", "buttonRepAll"}) EXPECT_TRUE(XtIsSensitive(child(dialog, b)));
    Widget defaultButton = nullptr, cancelButton = nullptr;
    XtVaGetValues(dialog, XmNdefaultButton, &defaultButton, XmNcancelButton, &cancelButton, nullptr);
    EXPECT_EQ(child(dialog, "buttonFind"), defaultButton);
    EXPECT_EQ(child(dialog, "buttonClose"), cancelButton);
    EXPECT_EQ(find, XmGetFocusWidget(dialog));
    // Placed 20 pixels right of the window and 130 above it (with a window
    // manager, its frame is).
    Position sx = 0, sy = 0;
    XtVaGetValues(shell, XmNx, &sx, XmNy, &sy, nullptr);
    std::pair<int, int> wanted(sx + 20, sy - 130);
    testsupport::waitUntil([&] { return placed(XtParent(dialog)) == wanted; });
    EXPECT_EQ(wanted, placed(XtParent(dialog)));

    // Find Next: the match is selected by the timer, after the press.
    type(find, "alpha");
    testsupport::pressButton(child(dialog, "buttonFind"));
    EXPECT_EQ(std::make_pair(-1L, -1L), selectionOf(text)) << "selected before the timer";
    EXPECT_EQ(std::make_pair(0L, 5L), selectionAfterTimer(text, {-1, -1}));
    // Again, from one after the selection; past "Gamma", and round.
    const std::pair<long, long> steps[] = {{11, 16}, {23, 28}, {0, 5}};
    for (const auto& step : steps) {
        const auto before = selectionOf(text);
        testsupport::pressButton(child(dialog, "buttonFind"));
        EXPECT_EQ(step, selectionAfterTimer(text, before));
    }

    // Case Sensitive: "gamma" is not found (the bell) and the selection
    // stays; off, it is.
    setField(find, "gamma");
    XmToggleButtonSetState(caseToggle, True, True);
    testsupport::BellWatch bells;
    ASSERT_TRUE(bells.ok());
    testsupport::pressButton(child(dialog, "buttonFind"));
    EXPECT_EQ(1, bells.rung(XtDisplay(UxTopLevel)));
    // Long enough for a highlight timer to have fired.
    bool later = false;
    testsupport::runFromTimer([&] { later = true; }, 3 * DTS_HIGHLIGHT_DELAY);
    testsupport::waitUntil([&] { return later; });
    EXPECT_EQ(std::make_pair(0L, 5L), selectionOf(text));
    XmToggleButtonSetState(caseToggle, False, True);
    testsupport::pressButton(child(dialog, "buttonFind"));
    EXPECT_EQ(std::make_pair(17L, 22L), selectionAfterTimer(text, {0, 5}));
    EXPECT_EQ(0, bells.rung(XtDisplay(UxTopLevel)));

    // Replace the selected "Gamma", then Replace Then Find on "alpha".
    type(replace, "delta");
    testsupport::pressButton(child(dialog, "buttonReplace"));
    EXPECT_EQ("alpha beta alpha\ndelta alpha\n", textOf(text));
    EXPECT_EQ(1, Wtx_HasTextChanged(win->Handle));
    setField(find, "alpha");
    setField(replace, "omega");
    XmTextSetSelection(text, 11, 16, XtLastTimestampProcessed(XtDisplay(text)));
    testsupport::pressButton(child(dialog, "buttonRepFind"));
    EXPECT_EQ("alpha beta omega\ndelta alpha\n", textOf(text));
    EXPECT_EQ(std::make_pair(23L, 28L), selectionAfterTimer(text, selectionOf(text)));

    // Replace All, the insertion point in "beta": kept beside the same
    // characters.
    setField(replace, "ALPHA!");
    XmTextClearSelection(text, XtLastTimestampProcessed(XtDisplay(text)));
    XmTextSetInsertionPosition(text, 8);
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    EXPECT_EQ("ALPHA! beta omega\ndelta ALPHA!\n", textOf(text));
    EXPECT_EQ(9, XmTextGetInsertionPosition(text));
    EXPECT_EQ(std::make_pair(-1L, -1L), selectionOf(text));
    EXPECT_EQ(0, bells.rung(XtDisplay(UxTopLevel)));
    // Case sensitive, nothing is left to replace: the bell, once; the text
    // and the insertion point stay.
    XmToggleButtonSetState(caseToggle, True, True);
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    EXPECT_EQ("ALPHA! beta omega\ndelta ALPHA!\n", textOf(text));
    EXPECT_EQ(9, XmTextGetInsertionPosition(text));
    EXPECT_EQ(1, bells.rung(XtDisplay(UxTopLevel)));
    // An empty Find text rings, for Find Next as for Replace All.
    setField(find, "");
    testsupport::pressButton(child(dialog, "buttonFind"));
    EXPECT_EQ(1, bells.rung(XtDisplay(UxTopLevel)));
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    EXPECT_EQ(1, bells.rung(XtDisplay(UxTopLevel)));
    EXPECT_EQ("ALPHA! beta omega\ndelta ALPHA!\n", textOf(text));
    setField(find, "alpha");

    // Close hides it; opened again it is the same dialog, placed again, with
    // its Find text selected and what was typed kept.
    testsupport::pressButton(child(dialog, "buttonClose"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(XtParent(dialog)); }));
    XtVaSetValues(shell, XmNx, static_cast<Position>(260), XmNy, static_cast<Position>(320), nullptr);
    testsupport::processPending();
    EXPECT_EQ(dialog, search(win));
    XtVaGetValues(shell, XmNx, &sx, XmNy, &sy, nullptr);
    wanted = {sx + 20, sy - 130};
    testsupport::waitUntil([&] { return placed(XtParent(dialog)) == wanted; });
    EXPECT_EQ(wanted, placed(XtParent(dialog)));
    EXPECT_EQ("alpha", textOf(find));
    EXPECT_EQ("ALPHA!", textOf(replace));
    EXPECT_EQ(std::make_pair(0L, 5L), fieldSelectionOf(find));
    gAnswers = {2};  // the close question of the changed text: No
}

TEST_F(SearchDialog, TheReturnKeyInTheFindFieldIsFindNext)
{
    WindowRecord* win = open("Other");
    ASSERT_NE(nullptr, win);
    Widget dialog = search(win);
    ASSERT_NE(nullptr, dialog);
    Widget find = child(dialog, "textFind");
    type(find, "there");
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = XtDisplay(find);
    event.xkey.window = XtWindow(find);
    event.xkey.time = XtLastTimestampProcessed(XtDisplay(find));
    XtCallActionProc(find, "activate", &event, nullptr, 0);
    Widget text = Wtx_GetTextWidget(win->Handle);
    EXPECT_EQ(std::make_pair(6L, 11L), selectionAfterTimer(text, {-1, -1}));
}

TEST_F(SearchDialog, ReplaceTakesOnlyASelectionThatAgreesWithTheFindText)
{
    WindowRecord* win = open("Other");
    ASSERT_NE(nullptr, win);
    Widget dialog = search(win);
    ASSERT_NE(nullptr, dialog);
    Widget text = Wtx_GetTextWidget(win->Handle);
    setField(child(dialog, "textFind"), "hello");
    setField(child(dialog, "textReplace"), "J");
    struct Case {
        const char* name;
        long left, right;
        const char* result;
        int bells;  // a refused Replace rings
    } cases[] = {
        {"the first part of the Find text", 0, 2, "Jllo there\n", 0},
        {"longer than the Find text", 0, 7, "hello there\n", 1},
        {"other text", 6, 8, "hello there\n", 1},
        {"no selection", 0, 0, "hello there\n", 1},
    };
    testsupport::BellWatch bells;
    ASSERT_TRUE(bells.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmTextSetString(text, "hello there\n");
        if (c.right > c.left) {
            XmTextSetSelection(text, c.left, c.right, XtLastTimestampProcessed(XtDisplay(text)));
        } else {
            XmTextClearSelection(text, XtLastTimestampProcessed(XtDisplay(text)));
        }
        testsupport::pressButton(child(dialog, "buttonReplace"));
        EXPECT_EQ(c.result, textOf(text));
        EXPECT_EQ(c.bells, bells.rung(XtDisplay(UxTopLevel)));
    }
    gAnswers = {2};
}

TEST_F(SearchDialog, AReadOnlyTextCanOnlyBeSearchedUntilTheWindowIsReusedForAnEditableOne)
{
    WindowRecord* reader = open("Notes", UCC_MODE_READONLY);
    ASSERT_NE(nullptr, reader);
    Widget shell = Wtx_GetShell(reader->Handle);
    Widget dialog = search(reader);
    ASSERT_NE(nullptr, dialog);
    for (const char* b : {"buttonReplace", "buttonRepFind", "buttonRepAll"}) EXPECT_FALSE(XtIsSensitive(child(dialog, b)));
    EXPECT_TRUE(XtIsSensitive(child(dialog, "buttonFind")));
    type(child(dialog, "textFind"), "beta");
    testsupport::pressButton(child(dialog, "buttonFind"));
    EXPECT_EQ(std::make_pair(6L, 10L), selectionAfterTimer(Wtx_GetTextWidget(reader->Handle), {-1, -1}));

    // Closing the window hides its dialog.
    Stx_HideTextWindow(reader);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(XtParent(dialog)); }));

    // The same window, now editable: the same dialog, the buttons sensitive.
    WindowRecord* writer = open("Notes");
    ASSERT_NE(nullptr, writer);
    ASSERT_EQ(shell, Wtx_GetShell(writer->Handle)) << "the window was not reused";
    EXPECT_EQ(dialog, search(writer));
    for (const char* b : {"buttonReplace", "buttonRepFind", "buttonRepAll"}) EXPECT_TRUE(XtIsSensitive(child(dialog, b)));
}

TEST_F(SearchDialog, EachWindowHasItsOwnDialogAndItsCloseHidesOnlyThatOne)
{
    WindowRecord* first = open("Notes");
    WindowRecord* second = open("Other");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    Widget one = search(first);
    Widget two = search(second);
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    EXPECT_NE(one, two);
    // Each searches its own window's text.
    type(child(two, "textFind"), "there");
    testsupport::pressButton(child(two, "buttonFind"));
    EXPECT_EQ(std::make_pair(6L, 11L), selectionAfterTimer(Wtx_GetTextWidget(second->Handle), {-1, -1}));
    EXPECT_EQ("", textOf(child(one, "textFind")));

    Stx_HideTextWindow(first);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(XtParent(one)); }));
    EXPECT_TRUE(isMapped(XtParent(two)));
    // Its own Close from the window manager does nothing.
    sendDeleteWindow(XtParent(two));
    testsupport::processFor();
    EXPECT_TRUE(isMapped(XtParent(two)));
}

TEST_F(SearchDialog, AccentedLettersDoNotShiftWhatIsFoundAndReplaced)
{
    // ISO 8859-1 text, as the server sends it: every position after the
    // accented letters is the one the search means.
    WindowRecord* win = open("Other");
    ASSERT_NE(nullptr, win);
    Widget text = Wtx_GetTextWidget(win->Handle);
    const std::string original = "Gr\xFC\xDF" "e caf\xE9 Stra\xDF" "e: the cat sat, the dog ran\n";
    XmTextSetString(text, const_cast<char*>(original.c_str()));
    ASSERT_EQ(original, textOf(text)) << "the text widget did not keep the text";
    Widget dialog = search(win);
    ASSERT_NE(nullptr, dialog);
    setField(child(dialog, "textFind"), "cat");
    XmTextSetInsertionPosition(text, 0);
    testsupport::pressButton(child(dialog, "buttonFind"));
    EXPECT_EQ(std::make_pair(23L, 26L), selectionAfterTimer(text, {-1, -1}));
    setField(child(dialog, "textReplace"), "c\xE4t");
    testsupport::pressButton(child(dialog, "buttonReplace"));
    EXPECT_EQ("Gr\xFC\xDF" "e caf\xE9 Stra\xDF" "e: the c\xE4t sat, the dog ran\n", textOf(text));
    // Case off: "STRASSE" is no match, "CAF\xC9" is.
    setField(child(dialog, "textFind"), "CAF\xC9");
    setField(child(dialog, "textReplace"), "Bistro");
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    EXPECT_EQ("Gr\xFC\xDF" "e Bistro Stra\xDF" "e: the c\xE4t sat, the dog ran\n", textOf(text));
    gAnswers = {2};
}

TEST_F(SearchDialog, ReplaceAllNeverTakesTheTextPastWhatTheWindowHolds)
{
    WindowRecord* win = open("Other");
    ASSERT_NE(nullptr, win);
    Widget text = Wtx_GetTextWidget(win->Handle);
    int limit = 0;
    XtVaGetValues(text, XmNmaxLength, &limit, nullptr);
    ASSERT_EQ(1000000, limit);
    // 30 "cat" after lines of filler: "tiger" adds 60 characters.
    std::string full;
    const size_t fill = static_cast<size_t>(limit) - 30 * 4 - 59;
    while (full.size() + 80 <= fill) full += std::string(79, 'x') + "\n";
    full += std::string(fill - full.size(), 'y');
    for (int i = 0; i < 30; ++i) full += " cat";
    XmTextSetString(text, const_cast<char*>(full.c_str()));
    Widget dialog = search(win);
    ASSERT_NE(nullptr, dialog);
    setField(child(dialog, "textFind"), "cat");
    setField(child(dialog, "textReplace"), "tiger");
    testsupport::BellWatch bells;
    ASSERT_TRUE(bells.ok());
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    EXPECT_EQ(1, bells.rung(XtDisplay(UxTopLevel)));
    ASSERT_EQ(1u, gErrorTitles.size()) << "no warning";
    EXPECT_EQ(full, textOf(text)) << "the text changed";
    gErrorTitles.clear();
    // One character less: exactly the limit, replaced.
    full.erase(0, 1);
    XmTextSetString(text, const_cast<char*>(full.c_str()));
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    EXPECT_EQ(0, bells.rung(XtDisplay(UxTopLevel)));
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(limit, XmTextGetLastPosition(text));
    EXPECT_EQ(" tiger", textOf(text).substr(static_cast<size_t>(limit) - 6));
    gAnswers = {2};
}

// Replace, and Replace & Find Next, of a selection by a longer text take the
// text up to what the window holds and refuse one character more with a
// warning, the text as it was: the widget's replace keeps to no limit.
TEST_F(SearchDialog, ReplaceNeverTakesTheTextPastWhatTheWindowHolds)
{
    WindowRecord* win = open("Other");
    ASSERT_NE(nullptr, win);
    Widget text = Wtx_GetTextWidget(win->Handle);
    int limit = 0;
    XtVaGetValues(text, XmNmaxLength, &limit, nullptr);
    ASSERT_EQ(1000000, limit);
    Widget dialog = search(win);
    ASSERT_NE(nullptr, dialog);
    setField(child(dialog, "textFind"), "cat");
    setField(child(dialog, "textReplace"), "tiger");
    // Lines of filler, then " cat": "tiger" adds two characters.
    auto ending = [](std::size_t length) {
        std::string out = testsupport::linesOf(length - 4, 79);
        return out + " cat";
    };
    struct Case {
        const char* name;
        std::size_t length;
        bool fits;
    } cases[] = {
        {"one character past the limit", static_cast<std::size_t>(limit) - 1, false},
        {"ends at the limit", static_cast<std::size_t>(limit) - 2, true},
    };
    testsupport::BellWatch bells;
    ASSERT_TRUE(bells.ok());
    for (const char* button : {"buttonReplace", "buttonRepFind"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(button) + ": " + c.name);
            const std::string full = ending(c.length);
            XmTextSetString(text, const_cast<char*>(full.c_str()));
            const XmTextPosition end = XmTextGetLastPosition(text);
            XmTextSetSelection(text, end - 3, end, XtLastTimestampProcessed(XtDisplay(text)));
            gErrorTitles.clear();
            testsupport::pressButton(child(dialog, button));
            if (c.fits) {
                EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
                EXPECT_EQ(limit, XmTextGetLastPosition(text));
                EXPECT_TRUE(textOf(text) == full.substr(0, full.size() - 3) + "tiger") << "not replaced";
            } else {
                EXPECT_EQ(1, bells.rung(XtDisplay(UxTopLevel)));
                ASSERT_EQ(1u, gErrorTitles.size()) << "no warning";
                EXPECT_EQ("Warning No. 2119-0", gErrorTitles[0]);
                EXPECT_TRUE(textOf(text) == full) << "the text changed";
            }
            // Find Next after a Replace rings at the end of the text.
            (void)bells.rung(XtDisplay(UxTopLevel));
        }
    }
    gAnswers = {2};
}

// The shell whose window the user closes while the next error box is up.
Widget gCloseWhileBoxUp = nullptr;

void closeWindowWhileBoxUp(const char* message, const char* title, int modal)
{
    recordBox(message, title, modal);
    sendDeleteWindow(gCloseWhileBoxUp);
    testsupport::processPending();
}

TEST_F(SearchDialog, TheTextWindowClosedWhileTheRefusalIsUpLeavesNothingBehind)
{
    WindowRecord* win = open("Other");
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    std::string full;
    while (full.size() + 80 <= 999920) full += std::string(79, 'x') + "\n";
    full += std::string(999920 - full.size(), 'y');
    for (int i = 0; i < 20; ++i) full += " cat";  // "tiger" takes it past the limit
    XmTextSetString(text, const_cast<char*>(full.c_str()));
    Widget dialog = search(win);
    ASSERT_NE(nullptr, dialog);
    setField(child(dialog, "textFind"), "cat");
    setField(child(dialog, "textReplace"), "tiger");
    // The window manager's Close of the text window while the warning is
    // up: No to its save question; Replace All then ends without touching it.
    gCloseWhileBoxUp = shell;
    gAnswers = {2};
    const SerErrorBoxHook previous = Ser_SetErrorBoxHook(closeWindowWhileBoxUp);
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    Ser_SetErrorBoxHook(previous);
    EXPECT_EQ(1u, gErrorTitles.size());
    EXPECT_EQ(1u, gQuestions.size()) << "the close did not ask about the changed text";
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); })) << "the window stayed open";
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(XtParent(dialog)); })) << "its dialog stayed";
}

// The same for Replace and Replace Then Find: closed while their warning is
// up, the window goes and the command touches nothing of it afterwards.
TEST_F(SearchDialog, TheTextWindowClosedWhileASingleReplaceIsRefusedLeavesNothingBehind)
{
    for (const char* button : {"buttonReplace", "buttonRepFind"}) {
        SCOPED_TRACE(button);
        gErrorTitles.clear();
        gQuestions.clear();
        WindowRecord* win = open("Other");
        ASSERT_NE(nullptr, win);
        Widget shell = Wtx_GetShell(win->Handle);
        Widget text = Wtx_GetTextWidget(win->Handle);
        const std::string full = testsupport::linesOf(999995, 79) + " cat";  // "tiger" passes the limit
        XmTextSetString(text, const_cast<char*>(full.c_str()));
        Widget dialog = search(win);
        ASSERT_NE(nullptr, dialog);
        setField(child(dialog, "textFind"), "cat");
        setField(child(dialog, "textReplace"), "tiger");
        const XmTextPosition end = XmTextGetLastPosition(text);
        XmTextSetSelection(text, end - 3, end, XtLastTimestampProcessed(XtDisplay(text)));
        gCloseWhileBoxUp = shell;
        gAnswers = {2};
        const SerErrorBoxHook previous = Ser_SetErrorBoxHook(closeWindowWhileBoxUp);
        testsupport::pressButton(child(dialog, button));
        Ser_SetErrorBoxHook(previous);
        EXPECT_EQ(std::vector<std::string>{"Warning No. 2119-0"}, gErrorTitles);
        EXPECT_EQ(1u, gQuestions.size()) << "the close did not ask about the changed text";
        EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); })) << "the window stayed open";
        EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(XtParent(dialog)); })) << "its dialog stayed";
    }
}

TEST_F(SearchDialog, HelpShowsTheDialogsTopic)
{
    setenv("NLSPATH", AMBERLIN_HELP_DIR "/%N", 1);
    WindowRecord* win = open("Other");
    ASSERT_NE(nullptr, win);
    Widget dialog = search(win);
    ASSERT_NE(nullptr, dialog);
    testsupport::pressButton(child(dialog, "buttonHelp"));
    Widget help = Whp_GetHelpWindow();
    ASSERT_NE(nullptr, help);
    EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(help); }));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ("Search and Replace Dialog", testsupport::compoundText(child(help, "hpTextLabel"), XmNlabelString));
    const std::string topic = textOf(child(help, "hpMainHelpText"));
    for (const char* control : {"\"Find Next\"", "\"Replace Then Find\"", "\"Replace All\"", "\"Case Sensitive\""})
        EXPECT_NE(std::string::npos, topic.find(control)) << control;
    unsetenv("NLSPATH");
}

TEST_F(SearchDialog, NoMemoryForANewDialogRingsAndOpensNone)
{
    Widget shell = XtCreatePopupShell("searchless", topLevelShellWidgetClass, UxTopLevel, nullptr, 0);
    Widget text = XmCreateText(shell, "text", nullptr, 0);
    XtManageChild(text);
    XtRealizeWidget(shell);
    CloseSearchDialog(shell);  // the table exists; this shell has no dialog
    const vtxtsrc2::Allocator previous = vtxtsrc2::SetAllocator([](std::size_t) -> void* { return nullptr; });
    GlobalCurrentWindow = shell;
    Widget dialog = OpenSearchDialog(shell, text);
    vtxtsrc2::SetAllocator(previous);
    EXPECT_EQ(nullptr, dialog);
    EXPECT_EQ(nullptr, XtNameToWidget(shell, "*dtxtsrch"));
    // With memory it opens.
    dialog = OpenSearchDialog(shell, text);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(dialog, XtNameToWidget(shell, "*dtxtsrch"));
    GlobalCurrentWindow = UxTopLevel;
}

}  // namespace
