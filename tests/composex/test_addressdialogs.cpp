// The full, X.400 and foreign address dialogs on an X server, opened by
// "More>" of a real list window: fields filled from the entry's name, errors
// marked and shown in place of the heading while the field has the focus,
// Cancel of the X.400 dialog, OK writing the display form back into the
// entry field; the window manager's Close of the list while the dialog is
// up, or while the box of a refused OK is, is dropped, and that of a dialog
// does nothing; each dialog is hidden and brought back with the program's
// windows when the panel is iconified.
#include <gtest/gtest.h>

#include "emulator.h"
#include "panelicon.h"
#include "xtoolkit.h"

#include "composexhelpers.h"

#include "catalog.h"
#include "dextadr.h"
#include "sdistl.h"
#include "uparse.h"
#include "wdistl.h"
#include "xmwrap.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace composextest;

constexpr int kFull = 1;
constexpr int kX400 = 2;
constexpr int kForeign = 3;

// Runs step from a timer once ready() holds, polling inside whatever loop
// runs (the dialogs' own loops).
void when(std::function<bool()> ready, std::function<void()> step)
{
    testsupport::runFromTimer(
        [ready, step] {
            if (ready()) {
                step();
            } else {
                when(ready, step);
            }
        },
        20);
}

bool up(int kind)
{
    Widget dialog = Wex_GetDialog(kind);
    return dialog != nullptr && XtIsManaged(dialog) && isMapped(XtParent(dialog));
}

bool mapped(Widget w)
{
    if (w == nullptr || !XtIsRealized(w)) return false;
    XWindowAttributes attributes{};
    XSync(XtDisplay(w), False);
    if (XGetWindowAttributes(XtDisplay(w), XtWindow(w), &attributes) == 0) return false;
    return attributes.map_state != IsUnmapped;
}

// The width of the border the user sees: none while it has the colour of
// the form behind the field.
int border(Widget w)
{
    Dimension width = 0;
    Pixel colour = 0;
    Pixel behind = 0;
    XtVaGetValues(w, XmNborderWidth, &width, XmNborderColor, &colour, nullptr);
    XtVaGetValues(XtParent(w), XmNbackground, &behind, nullptr);
    return colour == behind ? 0 : width;
}

// Where every field of a dialog stands, and its outer size.
std::vector<std::array<int, 4>> layoutOf(int kind, int fields)
{
    std::vector<std::array<int, 4>> out;
    for (int k = 1; k <= fields; ++k) {
        Widget w = Wex_GetField(kind, k);
        Position x = 0;
        Position y = 0;
        Dimension width = 0;
        Dimension height = 0;
        Dimension edge = 0;
        XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, XmNborderWidth, &edge, nullptr);
        out.push_back({x, y, width + 2 * edge, height + 2 * edge});
    }
    return out;
}

std::string field(int kind, int dialogField)
{
    return textOf(Wex_GetField(kind, dialogField));
}

// The user types into a field and leaves it.
void typeAndLeave(int kind, int dialogField, const char* text)
{
    Widget w = Wex_GetField(kind, dialogField);
    XmTextSetString(w, const_cast<char*>(text));
    XmAnyCallbackStruct cb{XmCR_LOSING_FOCUS, nullptr};
    XtCallCallbacks(w, XmNlosingFocusCallback, &cb);
}

void enter(int kind, int dialogField)
{
    XmAnyCallbackStruct cb{XmCR_FOCUS, nullptr};
    XtCallCallbacks(Wex_GetField(kind, dialogField), XmNfocusCallback, &cb);
}

std::string fieldText(Widget w)
{
    char* value = XmTextFieldGetString(w);
    std::string out = value != nullptr ? value : "";
    XtFree(value);
    return out;
}

const char* kStore =
    "dl\tFiling Cabinet\tTeam\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n";

class AddressDialogs : public ItemWindowTest {
protected:
    void SetUp() override
    {
        prepare("/tmp/amberlin-adx-XXXXXX", kStore);
        tGlobalConfig.AutoCheck = 0;
        Sdl_RegisterDistList();
        for (int& slot : gDLsInUse) slot = 0;
        logOn();
    }

    void TearDown() override { finish(OBJ_DISTLIST, Sdl_HideDLWindow); }
};

TEST_F(AddressDialogs, FieldsErrorsCancelAndOK)
{
    WindowRecord* win = openItem("Team", UCC_MODE_EDIT, Wdl_GetShell);
    ASSERT_NE(nullptr, win);
    const WindowHandle handle = win->Handle;
    Widget shell = Wdl_GetShell(handle);
    Widget entry = Wdl_GetEditText(handle);
    XmTextFieldSetString(entry, const_cast<char*>("John J. Smith Jr./Sales/Acme/US"));

    bool fullChecked = false;
    bool cancelled = false;
    bool reopened = false;
    when([] { return up(kFull); }, [&] {
        // Filled from the name, nothing marked, the heading shown.
        EXPECT_EQ("Full Amberlin Address", titleOf(XtParent(Wex_GetDialog(kFull))));
        EXPECT_EQ("Smith", field(kFull, 1));
        EXPECT_EQ("John", field(kFull, 2));
        EXPECT_EQ("J", field(kFull, 3));
        EXPECT_EQ("Jr", field(kFull, 4));
        EXPECT_EQ("Sales", field(kFull, 5));
        EXPECT_EQ("", field(kFull, 6));
        for (int k = 1; k <= 8; ++k) EXPECT_EQ(0, border(Wex_GetField(kFull, k))) << k;
        EXPECT_TRUE(mapped(Wex_GetHeading(kFull)));
        EXPECT_FALSE(mapped(Wex_GetErrorFrame(kFull)));
        // An error is marked; with the focus its text stands where the
        // heading was; a valid field brings the heading back.
        const auto layout = layoutOf(kFull, 8);
        typeAndLeave(kFull, 3, "J@K");
        EXPECT_EQ(2, border(Wex_GetField(kFull, 3)));
        // The mark moves nothing.
        XmUpdateDisplay(Wex_GetDialog(kFull));
        EXPECT_EQ(layout, layoutOf(kFull, 8));
        enter(kFull, 3);
        EXPECT_TRUE(mapped(Wex_GetErrorFrame(kFull)));
        EXPECT_FALSE(mapped(Wex_GetHeading(kFull)));
        EXPECT_EQ(std::string(Cat_Text(CAT_SET_ERRORS, 3801)),
                  testsupport::compoundText(Wex_GetErrorLabel(kFull), XmNlabelString));
        typeAndLeave(kFull, 1, "");
        enter(kFull, 1);
        EXPECT_EQ("You must enter a surname.", testsupport::compoundText(Wex_GetErrorLabel(kFull), XmNlabelString));
        enter(kFull, 2);
        EXPECT_TRUE(mapped(Wex_GetHeading(kFull)));
        EXPECT_FALSE(mapped(Wex_GetErrorFrame(kFull)));
        typeAndLeave(kFull, 1, "Smith");
        typeAndLeave(kFull, 3, "K");
        EXPECT_EQ(0, border(Wex_GetField(kFull, 3)));
        // The window manager's Close: of the dialog it does nothing, of the
        // list it is dropped while the dialog is up.
        sendDeleteWindow(XtParent(Wex_GetDialog(kFull)));
        sendDeleteWindow(shell);
        testsupport::processFor();
        EXPECT_TRUE(up(kFull));
        EXPECT_TRUE(isMapped(shell));
        fullChecked = true;

        // The X.400 dialog: edited and cancelled, opened again it shows the
        // name as it was.
        when([] { return up(kX400); }, [&] {
            EXPECT_EQ("Acme", field(kX400, 1));
            EXPECT_EQ("US", field(kX400, 2));
            typeAndLeave(kX400, 2, "U1X");
            EXPECT_EQ(2, border(Wex_GetField(kX400, 2)));
            typeAndLeave(kX400, 1, "Globex");
            typeAndLeave(kX400, 9, "x@y");
            EXPECT_EQ("FGNADR1", field(kX400, 8));
            testsupport::pressButton(Wex_GetButton(kX400, 2));
            cancelled = true;
        });
        testsupport::pressButton(Wex_GetButton(kFull, 4));
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(up(kX400));
        when([] { return up(kX400); }, [&] {
            EXPECT_EQ("Acme", field(kX400, 1));
            EXPECT_EQ("US", field(kX400, 2));
            EXPECT_EQ(0, border(Wex_GetField(kX400, 2)));
            EXPECT_EQ("", field(kX400, 8));
            EXPECT_EQ("", field(kX400, 9));
            // Typed and not left: OK takes it all the same.
            XmTextSetString(Wex_GetField(kX400, 3), const_cast<char*>("ADMD"));
            testsupport::pressButton(Wex_GetButton(kX400, 1));
            reopened = true;
        });
        testsupport::pressButton(Wex_GetButton(kFull, 4));
        EXPECT_TRUE(reopened);
        // The foreign dialog is refused while X.400 fields are there.
        gQuestions.clear();
        testsupport::pressButton(Wex_GetButton(kFull, 5));
        ASSERT_EQ(1u, gQuestions.size());
        EXPECT_EQ(std::string(Cat_Text(CAT_SET_UI, 2801)), gQuestions[0]);
        EXPECT_FALSE(up(kForeign));
        testsupport::pressButton(Wex_GetButton(kFull, 1));
    });
    testsupport::pressButton(child(shell, "dlMoreButton"));
    EXPECT_TRUE(fullChecked);
    EXPECT_TRUE(reopened);
    EXPECT_FALSE(up(kFull));
    EXPECT_EQ(0, GlobalInCallbackLoop);
    // The edited name in the entry field; nothing entered, no error.
    EXPECT_EQ("John K. Smith Jr. /Sales/Acme/US/ADMD", fieldText(entry));
    EXPECT_EQ(0, Wdl_CheckNameDirty(handle));
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(win, Uwl_FindWinByWHandle(handle));
    EXPECT_TRUE(isMapped(shell));
}

// A foreign address typed in its dialog comes back as the parenthesised
// display form; Cancel of the full dialog leaves the entry field alone.
TEST_F(AddressDialogs, ForeignAddressAndCancel)
{
    WindowRecord* win = openItem("Team", UCC_MODE_EDIT, Wdl_GetShell);
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget entry = Wdl_GetEditText(win->Handle);
    XmTextFieldSetString(entry, const_cast<char*>("Gateway"));
    const std::string address = std::string(150, 'p') + "@" + std::string(149, 'q');
    bool done = false;
    when([] { return up(kFull); }, [&] {
        when([] { return up(kForeign); }, [&] {
            int maxLength = 0;
            XtVaGetValues(Wex_GetField(kForeign, 1), XmNmaxLength, &maxLength, nullptr);
            EXPECT_EQ(512, maxLength);
            EXPECT_EQ("Foreign Address", titleOf(XtParent(Wex_GetDialog(kForeign))));
            XmTextSetString(Wex_GetField(kForeign, 1), const_cast<char*>(address.c_str()));
            testsupport::pressButton(Wex_GetButton(kForeign, 1));
        });
        testsupport::pressButton(Wex_GetButton(kFull, 5));
        // The values and their types in the X.400 dialog.
        EXPECT_EQ("FGNADR3", field(kX400, 12));
        EXPECT_EQ(44u, field(kX400, 13).size());
        done = true;
        testsupport::pressButton(Wex_GetButton(kFull, 1));
    });
    testsupport::pressButton(child(shell, "dlMoreButton"));
    ASSERT_TRUE(done);
    const std::string shown = fieldText(entry);
    EXPECT_EQ(0u, shown.find("Gateway "));
    EXPECT_NE(std::string::npos, shown.find(" (" + address + ")"));
    char parsed[UPA_NAMESIZE];
    Upa_ParseName(shown.c_str(), parsed);
    EXPECT_EQ(std::string("Gateway") + std::string(15, '\x1d') + "FGNADR1\x1d" + address.substr(0, 128) +
                  "\x1d" "FGNADR2\x1d" + address.substr(128, 128) + "\x1d" "FGNADR3\x1d" + address.substr(256),
              parsed);

    when([] { return up(kFull); }, [&] {
        typeAndLeave(kFull, 1, "Other");
        testsupport::pressButton(Wex_GetButton(kFull, 2));
    });
    testsupport::pressButton(child(shell, "dlMoreButton"));
    EXPECT_EQ(shown, fieldText(entry));
    EXPECT_TRUE(gErrorTitles.empty());
}

// The shells the user closes with the window manager while the next error
// box is up.
std::vector<Widget> gCloseWhileBoxUp;

void closeWindowsWhileBoxUp(const char* message, const char* title, int modal)
{
    recordBox(message, title, modal);
    for (Widget shell : gCloseWhileBoxUp) sendDeleteWindow(shell);
    testsupport::processPending();
}

// OK refused with an error box (a character the name cannot carry): the
// window manager's Close of the list and of the dialog while the box is up
// is dropped; the dialog comes back, and Cancel leaves the list and its
// entry field as they were.
TEST_F(AddressDialogs, ClosingTheListWhileOKIsRefusedIsDropped)
{
    WindowRecord* win = openItem("Team", UCC_MODE_EDIT, Wdl_GetShell);
    ASSERT_NE(nullptr, win);
    const WindowHandle handle = win->Handle;
    Widget shell = Wdl_GetShell(handle);
    Widget entry = Wdl_GetEditText(handle);
    XmTextFieldSetString(entry, const_cast<char*>("Smith/Sales/Acme/US"));
    bool refused = false;
    bool cancelled = false;
    when([] { return up(kFull); }, [&] {
        typeAndLeave(kFull, 1, "a_b");
        gCloseWhileBoxUp = {shell, XtParent(Wex_GetDialog(kFull))};
        const SerErrorBoxHook previous = Ser_SetErrorBoxHook(closeWindowsWhileBoxUp);
        testsupport::pressButton(Wex_GetButton(kFull, 1));
        // The dialog again, once the refusal has been answered.
        when([] { return !gErrorTitles.empty() && up(kFull); }, [&, previous] {
            Ser_SetErrorBoxHook(previous);
            gCloseWhileBoxUp.clear();
            refused = gErrorTitles.size() == 1;
            EXPECT_TRUE(isMapped(shell));
            EXPECT_EQ("a_b", field(kFull, 1));
            cancelled = true;
            testsupport::pressButton(Wex_GetButton(kFull, 2));
        });
    });
    testsupport::pressButton(child(shell, "dlMoreButton"));
    EXPECT_TRUE(refused) << gErrorTitles.size() << " boxes";
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(up(kFull));
    EXPECT_EQ(0, GlobalInCallbackLoop);
    testsupport::processFor();
    EXPECT_EQ(win, Uwl_FindWinByWHandle(handle));
    EXPECT_TRUE(isMapped(shell));
    EXPECT_EQ("Smith/Sales/Acme/US", fieldText(entry));
}

// Iconifying the control panel hides the program's windows; the address
// dialogs go with them and come back with them, and answer: their loops
// never run where nobody can see them.
TEST_F(AddressDialogs, EachDialogIsHiddenAndBroughtBackWithThePanelAndAnswers)
{
    WindowRecord* win = openItem("Team", UCC_MODE_EDIT, Wdl_GetShell);
    ASSERT_NE(nullptr, win);
    Widget shell = Wdl_GetShell(win->Handle);
    Widget entry = Wdl_GetEditText(win->Handle);
    XmTextFieldSetString(entry, const_cast<char*>("Gateway"));
    bool x400 = false;
    bool foreign = false;
    bool full = false;
    when([] { return up(kFull); }, [&] {
        when([] { return up(kX400); }, [&] {
            testsupport::expectHiddenAndBackWithThePanel({shell, XtParent(Wex_GetDialog(kX400))});
            EXPECT_TRUE(up(kX400));
            EXPECT_TRUE(up(kFull));
            x400 = true;
            testsupport::pressButton(Wex_GetButton(kX400, 2));
        });
        testsupport::pressButton(Wex_GetButton(kFull, 4));
        when([] { return up(kForeign); }, [&] {
            testsupport::expectHiddenAndBackWithThePanel({shell, XtParent(Wex_GetDialog(kForeign))});
            EXPECT_TRUE(up(kForeign));
            XmTextSetString(Wex_GetField(kForeign, 1), const_cast<char*>("a@b"));
            foreign = true;
            testsupport::pressButton(Wex_GetButton(kForeign, 1));
        });
        testsupport::pressButton(Wex_GetButton(kFull, 5));
        testsupport::expectHiddenAndBackWithThePanel({shell, XtParent(Wex_GetDialog(kFull))});
        EXPECT_TRUE(up(kFull));
        full = true;
        testsupport::pressButton(Wex_GetButton(kFull, 1));
    });
    testsupport::pressButton(child(shell, "dlMoreButton"));
    EXPECT_TRUE(x400);
    EXPECT_TRUE(foreign);
    EXPECT_TRUE(full);
    EXPECT_FALSE(up(kFull));
    EXPECT_NE(std::string::npos, fieldText(entry).find("(a@b)"));
    EXPECT_TRUE(mapped(shell));
}

}  // namespace
