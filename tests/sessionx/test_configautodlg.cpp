// The Autoforward and Autoreply Configuration dialogs as real windows: opened
// through the Configure Mail dialog's buttons against the emulator, their
// toggles show the server's rule, OK stores what they show, Cancel stores
// nothing and removes the local copies, and the Autoreply toggles keep one
// kind of mail chosen.
#include <gtest/gtest.h>

#include "emulator.h"
#include "session/rulefilefixture.h"
#include "xenv.h"
#include "xtoolkit.h"

#include "dconfig.h"
#include "dconfigauto.h"
#include "errrec.h"
#include "iserver.h"
#include "sconfigauto.h"
#include "sconfigmail.h"
#include "serror.h"
#include "uxruntime.h"
#include "xmwrap.h"

#include <string>
#include <vector>

namespace {

using namespace rulefile;
using testsupport::compoundText;
using testsupport::DestroyWatch;
using testsupport::pressButton;
using testsupport::toolkit;
using testsupport::watchDestroy;

// Error-box titles caught by the hook installed in SetUp. Tests read them to check which error
// numbers were raised, and SetUp clears them so each test starts with none.
std::vector<std::string> gErrorTitles;
// Stands in for the real error box. Only the title is kept, so no window opens and the test runs
// on past the error.
void recordingErrorBox(const char*, const char* title, int) { gErrorTitles.push_back(title); }

Widget child(Widget top, const char* name)
{
    // The leading "*" lets the name match at any depth below top, so callers need not know the
    // dialog's widget tree. A missing name records a non-fatal failure and returns null.
    Widget w = XtNameToWidget(top, (std::string("*") + name).c_str());
    EXPECT_NE(w, nullptr) << "no widget " << name;
    return w;
}

int state(Widget top, const char* name)
{
    // Reads the toggle as 0 or 1, so it compares directly with the int columns of the tables
    // below.
    return XmToggleButtonGetState(child(top, name)) ? 1 : 0;
}

// The user clicks the toggle: its state flips and its callbacks run.
void click(Widget top, const char* name)
{
    Widget w = child(top, name);
    // True as the notify argument runs the value-changed callbacks. That is what makes radio rows
    // and the Autoreply kinds react as they would to a real click.
    XmToggleButtonSetState(w, XmToggleButtonGetState(w) ? False : True, True);
}

std::string shellTitle(Widget dialog)
{
    const char* title = nullptr;
    // The title is a resource of the dialog's shell, its parent, not of the dialog widget. A null
    // title comes back as an empty string.
    XtVaGetValues(XtParent(dialog), XmNtitle, &title, nullptr);
    return title != nullptr ? title : "";
}

class AutoDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        UxTopLevel = toolkit().topLevel;
        GlobalCurrentWindow = UxTopLevel;
        gErrorTitles.clear();
        // gConfigWinCount counts open option dialogs, and a leftover from another test would make
        // the expected counts wrong.
        gConfigWinCount = 0;
        // The hook in place before is kept so TearDown can put it back.
        previousBox_ = Ser_SetErrorBoxHook(recordingErrorBox);
    }
    void TearDown() override
    {
        // Destroys whichever of the three dialogs a test left open, option dialogs before
        // Configure Mail. A getter returns null once its dialog is gone.
        for (Widget (*get)() : {Wco_GetAutoForwardDialog, Wco_GetAutoReplyDialog, Wco_GetConfigMain}) {
            if (get() != nullptr) UxDestroyInterface(get());
        }
        // Pending events are run first so the destroy callbacks finish before the local copies are
        // removed.
        testsupport::processPending();
        // Any local copy a test left behind is deleted and its name emptied, so the next test
        // starts with no copies.
        for (auto& name : gszAAFileNames) {
            if (name[0] != '\0') std::remove(name);
            name[0] = '\0';
        }
        Imi_Disconnect();
        Ser_SetErrorBoxHook(previousBox_);
        gConfigWinCount = 0;
        Err_Clear();
    }
    void start(const std::map<std::string, Bytes>& serverFiles)
    {
        // The map's keys name the server files, and their two numbers are the ones later given to
        // serverFile to read them back.
        box_ = std::make_unique<Mailbox>(serverFiles);
        testsupport::EmulatorOptions options;
        options.mailbox = box_->dir();
        sim_ = std::make_unique<testsupport::Emulator>(options);
        ASSERT_TRUE(sim_->ok());
        ASSERT_TRUE(logon());
    }
    // The Configure Mail dialog's button `name` and the dialog it opens.
    Widget openFromConfigureMail(const char* name, Widget (*get)())
    {
        // Configure Mail is opened only when it is not already up, so a test can call this twice
        // and press a second button on the same dialog.
        if (Wco_GetConfigMain() == nullptr) Wco_ShowConfigMain();
        Widget main = Wco_GetConfigMain();
        EXPECT_NE(main, nullptr);
        if (main == nullptr) return nullptr;
        pressButton(child(main, name));
        // The sub-dialog may appear only once pending events run, so they are processed before
        // get() looks for it.
        testsupport::processPending();
        return get();
    }

    ClientEnv env_;
    std::unique_ptr<Mailbox> box_;
    std::unique_ptr<testsupport::Emulator> sim_;
    SerErrorBoxHook previousBox_ = nullptr;
};

TEST_F(AutoDialogs, AutoforwardShowsTheRuleAndOkStoresWhatItShows)
{
    start({{"109-0", file({header(), block(0, 500), group(0, 0), test(1, 6, 1, 2), groupEnd(), forward(4),
                           block(1, 501), reply()})},
           {"110-500", file({distributionListRecords({std::string("Miller\x1d" "Ann\x1d\x1d\x1d\x1d\x1d\x1d\x1d" "Acme\x1dUS")})})}});
    Widget dialog = openFromConfigureMail("cfAutoFButton", Wco_GetAutoForwardDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_STREQ("dconfig5", XtName(dialog));
    EXPECT_EQ("Autoforward Configuration", shellTitle(dialog));
    EXPECT_TRUE(XtIsManaged(dialog));
    // One option dialog is now open.
    EXPECT_EQ(1, gConfigWinCount);

    // The rule: on, Private not forwarded, sender kept, original not deleted.
    struct Toggle {
        const char* name;
        const char* label;
        int set;
    };
    // Each row gives a widget name, its label and its expected state. On/Off and the two Yes/No
    // pairs are radio rows, so exactly one of each pair is set.
    const Toggle toggles[] = {{"coAFOnTogg", "On", 1},         {"button1", "Off", 0},
                              {"toggleConf", "Company Confidential", 1}, {"togglePri", "Private", 0},
                              {"togglePers", "Personal", 1},     {"toggleButton1", "Yes", 1},
                              {"toggleButton2", "No", 0},        {"toggleButton3", "Yes", 0},
                              {"toggleButton4", "No", 1}};
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.label, compoundText(child(dialog, t.name), XmNlabelString));
        EXPECT_EQ(t.set, state(dialog, t.name));
    }
    EXPECT_EQ("Create distribution list\nfor autoforwarded mail ...",
              compoundText(child(dialog, "pushButtonGadget1"), XmNlabelString));
    EXPECT_EQ("Create text to be sent\nwith autoforwarded mail ...",
              compoundText(child(dialog, "pushButtonGadget2"), XmNlabelString));

    // A second Configure Mail option while it is open: 1267, nothing opens.
    pressButton(child(Wco_GetConfigMain(), "cfAutoRButton"));
    // Only one option dialog may be open at a time. The second press raises 1267, and Autoreply
    // does not open.
    ASSERT_EQ(1u, gErrorTitles.size());
    EXPECT_EQ("Error No. 1267-0", gErrorTitles[0]);
    EXPECT_EQ(nullptr, Wco_GetAutoReplyDialog());
    gErrorTitles.clear();

    // The recipients button: the list editor is not in this version.
    pressButton(child(dialog, "pushButtonGadget1"));
    ASSERT_EQ(1u, gErrorTitles.size());
    EXPECT_EQ("Error No. 1259-1298", gErrorTitles[0]);
    gErrorTitles.clear();

    // The user forwards Private mail too, keeps no sender and deletes.
    click(dialog, "togglePri");
    click(dialog, "toggleButton2");
    click(dialog, "toggleButton3");
    // Clicking No in the sender row and Yes in the delete row cleared their partners.
    EXPECT_EQ(0, state(dialog, "toggleButton1")) << "radio rows keep one set";
    EXPECT_EQ(0, state(dialog, "toggleButton4"));
    DestroyWatch watch;
    watchDestroy(dialog, &watch);
    const std::string rulesCopy = gszAAFileNames[SCO_SPECIAL_RULES];
    pressButton(child(dialog, "coOKButtonGgt1"));
    testsupport::processPending();
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    // OK stores the rule and destroys the dialog in the same press.
    EXPECT_TRUE(watch.destroyed);
    EXPECT_EQ(0, gConfigWinCount);
    EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
    // With every sensitivity set, the expected file loses the group and its test. The forward
    // argument drops from 4 to 0 and deleteOriginal is added, while block 1 with its reply stays
    // as it was.
    EXPECT_EQ(hex(file({header(), block(0, 500), forward(0), deleteOriginal(), block(1, 501), reply()})),
              hex(serverFile(env_.tmpDir(), 109, 0)));
}

TEST_F(AutoDialogs, AutoforwardOnWithAnEmptyListStaysOpenAndCancelStoresNothing)
{
    // With no server files, the dialog starts from defaults: off, with every sensitivity
    // forwarded.
    start({});
    Widget dialog = openFromConfigureMail("cfAutoFButton", Wco_GetAutoForwardDialog);
    ASSERT_NE(dialog, nullptr);
    // No rule on the server: off, every sensitivity forwarded.
    EXPECT_EQ(0, state(dialog, "coAFOnTogg"));
    EXPECT_EQ(1, state(dialog, "button1"));
    for (const char* name : {"toggleConf", "togglePri", "togglePers", "toggleButton2", "toggleButton4"})
        EXPECT_EQ(1, state(dialog, name)) << name;

    // Turning On clears Off, since they are one radio row.
    click(dialog, "coAFOnTogg");
    EXPECT_EQ(0, state(dialog, "button1"));
    pressButton(child(dialog, "coOKButtonGgt1"));
    testsupport::processPending();
    ASSERT_EQ(1u, gErrorTitles.size());
    // On with no distribution list is refused with 1266. The dialog stays and still counts as
    // open.
    EXPECT_EQ("Error No. 1266-0", gErrorTitles[0]);
    EXPECT_EQ(dialog, Wco_GetAutoForwardDialog()) << "the dialog stays";
    EXPECT_EQ(1, gConfigWinCount);

    DestroyWatch watch;
    watchDestroy(dialog, &watch);
    pressButton(child(dialog, "coCancelButtonGgt1"));
    testsupport::processPending();
    EXPECT_TRUE(watch.destroyed);
    EXPECT_EQ(0, gConfigWinCount);
    EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
    // Neither the rule file nor the list file was written by Cancel.
    EXPECT_EQ("<none>", serverFile(env_.tmpDir(), 109, 0));
    EXPECT_EQ("<none>", serverFile(env_.tmpDir(), 110, 500));

    // The other options open again afterwards.
    Widget reply = openFromConfigureMail("cfAutoRButton", Wco_GetAutoReplyDialog);
    EXPECT_NE(reply, nullptr);
}

TEST_F(AutoDialogs, AutoreplyTogglesKeepOneKindOfMailAndOkStoresThem)
{
    // The rule has one autoreply block, and 112-501 holds its text.
    start({{"109-0", file({header(), block(0, 501), reply()})}, {"112-501", "Back on Monday.\n"}});
    Widget dialog = openFromConfigureMail("cfAutoRButton", Wco_GetAutoReplyDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ("dconfig6", XtName(dialog));
    EXPECT_EQ("Autoreply Configuration", shellTitle(dialog));
    EXPECT_EQ("Create text for\nautoreplies ...", compoundText(child(dialog, "AddTextButton"), XmNlabelString));
    // On, to all mail: all three kinds set.
    EXPECT_EQ(1, state(dialog, "coAFOnTogg"));
    EXPECT_EQ(0, state(dialog, "button1"));
    for (const char* name : {"toggleAll", "toggleUrg", "toggleAck"}) EXPECT_EQ(1, state(dialog, name)) << name;

    struct Step {
        const char* clicked;
        int all, urgent, acks;
    };
    // A worked trace: all three kinds start set. Clearing urgent also clears all. Clearing acks
    // then leaves nothing, so acks is set back. All sets every kind, and clearing acks leaves only
    // urgent.
    const Step steps[] = {
        {"toggleUrg", 0, 0, 1},  // urgent off while all is on: all off, acks stay
        {"toggleAck", 0, 0, 1},  // the only kind left goes straight back on
        {"toggleAll", 1, 1, 1},  // all on sets the others
        {"toggleAck", 0, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.clicked);
        click(dialog, s.clicked);
        EXPECT_EQ(s.all, state(dialog, "toggleAll"));
        EXPECT_EQ(s.urgent, state(dialog, "toggleUrg"));
        EXPECT_EQ(s.acks, state(dialog, "toggleAck"));
    }
    // Chooses Off before OK, so the stored rule is both off and narrowed to urgent mail.
    click(dialog, "button1");
    pressButton(child(dialog, "coOKButtonGgt1"));
    testsupport::processPending();
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ(nullptr, Wco_GetAutoReplyDialog());
    EXPECT_EQ(0, gConfigWinCount);
    // The stored file differs from the starting one only in the block's first argument, 0 to 1,
    // and an added test. These match Off and the narrowed kinds.
    EXPECT_EQ(hex(file({header(), block(1, 501), test(0, 4, 5, 2), reply()})), hex(serverFile(env_.tmpDir(), 109, 0)));
    // The reply text file is left unchanged by OK.
    EXPECT_EQ("Back on Monday.\n", serverFile(env_.tmpDir(), 112, 501));
    EXPECT_TRUE(env_.tmpFiles().empty()) << ::testing::PrintToString(env_.tmpFiles());
}

}  // namespace
