// Dialogs that stay up while the user works on (Search / Replace) are hidden
// with the program's windows when the control panel is iconified and come
// back with them, still answering.
#include <gtest/gtest.h>

#include "emulator.h"
#include "panelicon.h"
#include "xtoolkit.h"

#include "composexhelpers.h"

#include "stext.h"
#include "uwinlist.h"
#include "wtext.h"
#include "xmwrap.h"

#include <string>

namespace {

using namespace composextest;

const char* kStore =
    "text\tFiling Cabinet\tNotes\n"
    "| alpha beta alpha\n";

class DialogsIconified : public ItemWindowTest {
protected:
    void SetUp() override
    {
        prepare("/tmp/amberlin-iconx-XXXXXX", kStore);
        Stx_RegisterText();
        for (int& slot : gTextsInUse) slot = 0;
        logOn();
    }
    void TearDown() override { finish(OBJ_TEXT, Stx_HideTextWindow); }
};

TEST_F(DialogsIconified, SearchReplaceGoesAndComesBackWithItsWindowAndStillFinds)
{
    WindowRecord* win = openItem("Notes", UCC_MODE_EDIT, Wtx_GetShell);
    ASSERT_NE(nullptr, win);
    Widget shell = Wtx_GetShell(win->Handle);
    Widget text = Wtx_GetTextWidget(win->Handle);
    testsupport::pressButton(child(shell, "txSearch"));
    Widget dialog = XtNameToWidget(shell, "*dtxtsrch");
    ASSERT_NE(nullptr, dialog);
    Widget dialogShell = XtParent(dialog);
    testsupport::expectHiddenAndBackWithThePanel({shell, dialogShell});

    // It answers: Find Next selects the first match (once its highlight
    // timer has run).
    XmTextFieldSetString(child(dialog, "textFind"), const_cast<char*>("beta"));
    testsupport::pressButton(child(dialog, "buttonFind"));
    XmTextPosition left = 0, right = 0;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return XmTextGetSelectionPosition(text, &left, &right) && left != right; }));
    EXPECT_EQ(6, left);
    EXPECT_EQ(10, right);
}

}  // namespace
