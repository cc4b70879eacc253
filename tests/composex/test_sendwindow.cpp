// The real send window on an X server: a message started from the control
// panel, written and mailed to the emulator, the Message Settings and Reply
// Options dialogs. The containers are shown by stand-in modules and the
// parts and recipient panes' logic by recording stand-ins; the text pane is
// the real text logic.
#include <gtest/gtest.h>

#include "emulator.h"
#include "xtoolkit.h"

#include "composexhelpers.h"
#include "textsamples.h"

#include "compose/sendpanes.h"

#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "sconfigauto.h"
#include "scontrl.h"
#include "sdrag.h"
#include "sdistl.h"
#include "ucontain_move.h"
#include "sdialogs.h"
#include "serror.h"
#include "dextadr.h"
#include "ssend.h"
#include "stext.h"
#include "ucontain.h"
#include "ucontain_outray.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "verror.h"
#include "xenv.h"
#include "wcontrl.h"
#include "wsend.h"
#include "xmwrap.h"

#include <Xm/MessageB.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace composextest;

int answerYes(const char*, const char*, const char*, const char*) { return 1; }

const char* kStore =
    "message\tIn Tray\tPlans\n"
    "creator\tSmith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n"
    "part\tdl\tDistribution\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| Hi there\n";

class SendWindow : public ::testing::Test {
protected:
    // The send window is built once per process, by the first test that
    // shows it, and keeps the resources and actions it was built with: this
    // tree's resource file is merged before any of them runs. The display's
    // database already holds the installed copy of the file (app-defaults)
    // when one is there, which may be another version: its binding of the
    // parts list is put out of play first, so that only the lines of this
    // tree's file can make the list a drag source.
    static void SetUpTestSuite()
    {
        builtBeforeResources_ = Wsd_GetShell() != nullptr;
        XrmDatabase database = XtDatabase(XtDisplay(testsupport::toolkit().topLevel));
        const std::string resources = std::string(AMBERLIN_SOURCE_DIR) + "/data/XAmberlinGUI";
        resourcesMerged_ = std::filesystem::exists(resources);
        if (!resourcesMerged_) return;
        XrmPutStringResource(&database, "*wsend*PartsList.translations", "#override <Key>F35: DragStop()");
        XrmCombineFileDatabase(resources.c_str(), &database, True);
        // The actions the file binds, known before the window is realized
        // (its translations are bound to them then), as the program's start
        // registers them.
        static XtActionsRec actions[] = {
            {const_cast<char*>("DragStart"), Vdd_DragStart},
            {const_cast<char*>("DragMove"), Vdd_DragMove},
            {const_cast<char*>("DragStop"), Vdd_DragStop},
        };
        XtAppAddActions(testsupport::toolkit().app, actions, XtNumber(actions));
    }
    static inline bool builtBeforeResources_ = false;
    static inline bool resourcesMerged_ = false;

    void SetUp() override
    {
        UxTopLevel = testsupport::toolkit().topLevel;
        GlobalCurrentWindow = UxTopLevel;
        char pattern[] = "/tmp/amberlin-sendx-XXXXXX";
        dir_ = mkdtemp(pattern);
        namespace fs = std::filesystem;
        fs::create_directories(dir_ + "/store");
        fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox/users", dir_ + "/users");
        std::ofstream(dir_ + "/store/demo") << kStore;

        tGlobalConfig = Sco_DefaultConfiguration();
        std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
        std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
        tGlobalConfig.SendWinPos = WindowPos{0, 0, 0, 0};
        Err_Clear();
        gErrorTitles.clear();
        sendtest::gPanes = sendtest::Panes{};
        Ser_InstallSessionServices();
        previousBox_ = Ser_SetErrorBoxHook(recordBox);
        previousQuestion_ = Sdg_SetQuestionHook(answerYes);
        Ucc_ClearWindowModules();
        UccWindowModule container{};
        container.Show = [](WindowRecord* win, int, WindowRecord*) {
            win->Handle = 9000;
            win->State = UWL_STATE_SHOWN;
            return 0;
        };
        container.Hide = [](WindowRecord* win) { win->State = UWL_STATE_HALFOPEN; };
        for (ObjectType kind : {OBJ_INTRAY, OBJ_OUTTRAY, OBJ_FILINGCABINET, OBJ_FOLDER, OBJ_MESSAGE})
            Ucc_RegisterWindowModule(kind, container);
        Scw_RegisterControlPanel();
        Stx_RegisterText();
        Ssd_RegisterSendWindow();
        Ssd_SetPaneLogic(sendtest::paneLogic());
        Ucc_SetReplyOptionsHook([](int* addressTo, int* include) {
            return Wdg_ShowReplyOpts(addressTo, include) == 1 ? 1 : 0;
        });
        for (int& slot : gTextsInUse) slot = 0;
        gptTextSendWin = nullptr;
        gSettingsIsUp = 0;
        GlobalOpenEditCount = 0;

        testsupport::EmulatorOptions options;
        options.mailbox = dir_;
        sim_ = std::make_unique<testsupport::Emulator>(options);
        ASSERT_TRUE(sim_->ok()) << sim_->output();
        int stamp = 0;
        ASSERT_GT(Imi_Login("amberlin", &stamp), 0) << tGlobalError.lowText;
        ASSERT_EQ(0, Ucc_OpenFirstObject(gUserFolderRef)) << tGlobalError.lowText;
        panel_ = Wcw_GetContrlWindow();
        ASSERT_NE(nullptr, panel_);
    }

    void TearDown() override
    {
        if (Ssd_GetSendWin() != nullptr) Ssd_HideSendWindow();
        // Each test's login shows a panel of its own: the panel goes with
        // the test, as at the end of a session.
        Wcw_CloseContrlWindow(nullptr, nullptr, nullptr, nullptr);
        testsupport::processPending();
        Imi_Disconnect();
        while (Uwl_GetFirstWindow() != nullptr) Uwl_DeleteWin(Uwl_GetFirstWindow());
        gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
        gptTextSendWin = nullptr;
        sendtest::clearSendHooks();
        Ser_SetErrorBoxHook(previousBox_);
        Sdg_SetQuestionHook(previousQuestion_);
        tGlobalConfig = Sco_DefaultConfiguration();
        GlobalInCallbackLoop = 0;
        GlobalOpenEditCount = 0;
        gSettingsIsUp = 0;
        Err_Clear();
        sim_.reset();
        std::filesystem::remove_all(dir_);
    }

    // Send a Message from the control panel's Action menu; the send window.
    Widget sendAMessage()
    {
        testsupport::pressButton(child(panel_, "menu1_p2_b1"));
        EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
        Widget shell = Wsd_GetShell();
        EXPECT_NE(nullptr, shell);
        if (shell != nullptr) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(shell); }));
        }
        return shell;
    }

    std::vector<std::pair<std::string, std::string>> deliveries() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : sim_->events("deliver"))
            if (e.size() >= 3) out.emplace_back(e[1], e[2]);
        return out;
    }

    std::string dir_;
    std::unique_ptr<testsupport::Emulator> sim_;
    Widget panel_ = nullptr;
    SerErrorBoxHook previousBox_ = nullptr;
    SdgQuestionHook previousQuestion_ = nullptr;
};

TEST_F(SendWindow, SendAMessageFromTheControlPanelAndMailIt)
{
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    EXPECT_EQ("Send Message", titleOf(shell));
    Widget subject = child(shell, "sdSubjectText");
    Widget text = child(shell, "sdMainText");
    EXPECT_EQ("Untitled", textOf(subject));
    EXPECT_EQ("", textOf(text));
    EXPECT_EQ(" Names :    0", testsupport::compoundText(child(shell, "sdNameCountLabel"), XmNlabelString));
    // The controls and their labels.
    EXPECT_EQ("Mail", testsupport::compoundText(child(shell, "sdMailButton"), XmNlabelString));
    EXPECT_EQ("Hold", testsupport::compoundText(child(shell, "pushButtonGadget2"), XmNlabelString));
    EXPECT_EQ("Cancel", testsupport::compoundText(child(shell, "sdCancelButton"), XmNlabelString));
    EXPECT_EQ(" FROM : ", testsupport::compoundText(child(shell, "sdCategoryButton"), XmNlabelString));
    EXPECT_EQ("Message Recipients", testsupport::compoundText(child(shell, "sdDLLabel"), XmNlabelString));
    EXPECT_EQ("Message Text", testsupport::compoundText(child(shell, "sdTextHeadingLabel"), XmNlabelString));
    EXPECT_EQ("Message Parts", testsupport::compoundText(child(shell, "foAttachmentsLabel"), XmNlabelString));
    EXPECT_EQ("CC:", testsupport::compoundText(child(shell, "sdCc"), XmNlabelString));
    const char* accelerator = nullptr;
    XtVaGetValues(child(shell, "sdCc"), XmNaccelerator, &accelerator, nullptr);
    EXPECT_STREQ("Ctrl<Key>c", accelerator);

    XmTextSetString(subject, const_cast<char*>("Lunch"));
    XmTextSetString(text, const_cast<char*>("Noon at the usual place?"));
    sendtest::gPanes.names = {"jsmith"};
    testsupport::pressButton(child(shell, "sdMailButton"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"jsmith", "Lunch"}}), deliveries());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    // Closed, its text is emptied for the next message; the window is kept.
    EXPECT_EQ("", textOf(text));
    EXPECT_EQ(shell, Wsd_GetShell());
    EXPECT_EQ(0, GlobalOpenEditCount);
}

TEST_F(SendWindow, TheWindowManagersCloseLeavesItAndCancelDeletes)
{
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    sendDeleteWindow(shell);
    testsupport::processFor();
    EXPECT_TRUE(isMapped(shell));
    EXPECT_NE(nullptr, Ssd_GetSendWin());
    testsupport::pressButton(child(shell, "sdCancelButton"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    bool deleted = false;
    for (const auto& e : sim_->events("delete"))
        if (e.size() > 1 && e[1] == "Untitled") deleted = true;
    EXPECT_TRUE(deleted);
    // The same window comes back for the next message.
    EXPECT_EQ(shell, sendAMessage());
    testsupport::pressButton(child(shell, "sdCancelButton"));
}

TEST_F(SendWindow, SearchAndReplaceInTheMessageTextBeforeMailing)
{
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    Widget text = child(shell, "sdMainText");
    XmTextSetString(text, "Noon at the usual place? noon it is.");
    testsupport::pressButton(child(shell, "sdSearch"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    Widget dialog = XtNameToWidget(shell, "*dtxtsrch");
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(XtParent(dialog)); }));
    for (const char* b : {"buttonReplace", "buttonRepFind", "buttonRepAll"}) EXPECT_TRUE(XtIsSensitive(child(dialog, b)));
    Widget find = child(dialog, "textFind");
    XmTextFieldSetString(find, "noon");
    XmTextFieldSetString(child(dialog, "textReplace"), "Midday");
    testsupport::pressButton(child(dialog, "buttonRepAll"));
    EXPECT_EQ("Midday at the usual place? Midday it is.", textOf(text));

    // Mailed, the window closes and so does its dialog.
    sendtest::gPanes.names = {"jsmith"};
    testsupport::pressButton(child(shell, "sdMailButton"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ(1u, deliveries().size());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(XtParent(dialog)); }));

    // The next message's Search / Replace is the same dialog, its Find text
    // kept and selected.
    EXPECT_EQ(shell, sendAMessage());
    testsupport::pressButton(child(shell, "sdSearch"));
    EXPECT_EQ(dialog, XtNameToWidget(shell, "*dtxtsrch"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(XtParent(dialog)); }));
    XmTextPosition left = 0, right = 0;
    EXPECT_TRUE(XmTextFieldGetSelectionPosition(find, &left, &right));
    EXPECT_EQ(0, left);
    EXPECT_EQ(4, right);
    testsupport::pressButton(child(shell, "sdCancelButton"));
}

TEST_F(SendWindow, MessageSettingsDialog)
{
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    testsupport::pressButton(child(shell, "sdSettings"));
    Widget dialog = Wsd_GetSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(XtParent(dialog)); }));
    // Normal, Normal, Not Sensitive, None, conversion Yes.
    for (const char* name : {"togNormal", "togNormal2", "togNotSensitive", "togNone", "togCYes"})
        EXPECT_TRUE(XmToggleButtonGadgetGetState(child(dialog, name))) << name;
    for (const char* name : {"togHigh", "togLow", "togUrgent", "togPersonal", "togReply", "togCNo"})
        EXPECT_FALSE(XmToggleButtonGadgetGetState(child(dialog, name))) << name;
    EXPECT_FALSE(textOf(child(dialog, "textDate")).empty());
    EXPECT_EQ(5u, textOf(child(dialog, "textTime")).size());

    // Mail is refused while it is open.
    testsupport::pressButton(child(shell, "sdMailButton"));
    ASSERT_EQ(1u, gErrorTitles.size());
    EXPECT_EQ("Error No. 2056-0", gErrorTitles[0]);
    gErrorTitles.clear();

    // A bad time is refused and the dialog stays.
    XmTextFieldSetString(child(dialog, "textTime"), const_cast<char*>("25:00"));
    testsupport::pressButton(child(dialog, "dlSettingOK"));
    ASSERT_EQ(1u, gErrorTitles.size());
    EXPECT_EQ("Error No. 2057-0", gErrorTitles[0]);
    EXPECT_EQ(dialog, Wsd_GetSettingsDialog());
    gErrorTitles.clear();

    // High and Personal, with the time put right: taken, the dialog goes.
    XmToggleButtonGadgetSetState(child(dialog, "togHigh"), True, True);
    XmToggleButtonGadgetSetState(child(dialog, "togPersonal"), True, True);
    XmTextFieldSetString(child(dialog, "textTime"), const_cast<char*>("00:00"));
    XmTextFieldSetString(child(dialog, "textDate"), const_cast<char*>("01/01/90"));
    testsupport::pressButton(child(dialog, "dlSettingOK"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ(nullptr, Wsd_GetSettingsDialog());
    EXPECT_EQ((2u << 6) | (1u << 3), glMsgFlags);
    EXPECT_EQ(0x40u, glMsgFlags1 & 0x40u);
    EXPECT_EQ(0u, glDefferDate);

    // Opened again, Cancel of the window closes it unapplied.
    testsupport::pressButton(child(shell, "sdSettings"));
    dialog = Wsd_GetSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(XmToggleButtonGadgetGetState(child(dialog, "togHigh")));
    EXPECT_TRUE(XmToggleButtonGadgetGetState(child(dialog, "togPersonal")));
    testsupport::DestroyWatch watch;
    testsupport::watchDestroy(dialog, &watch);
    testsupport::pressButton(child(shell, "sdCancelButton"));
    testsupport::processPending();
    EXPECT_TRUE(watch.destroyed);
    EXPECT_EQ(nullptr, Wsd_GetSettingsDialog());
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
}

// The settings' OK holds the busy guard while its error box is up: the
// control panel's Close (the session's end, which would close the message
// and this very dialog) and the window manager's Close of the send window
// and of the dialog are dropped; the dialog is still there, as the box said.
TEST_F(SendWindow, ClosesDuringTheSettingsErrorBoxAreDropped)
{
    ASSERT_TRUE(testsupport::startWindowManager());
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    testsupport::pressButton(child(shell, "sdSettings"));
    Widget dialog = Wsd_GetSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(testsupport::waitUntil([&] { return isMapped(XtParent(dialog)); }));
    Widget panelShell = panel_;
    while (panelShell != nullptr && !XtIsShell(panelShell)) panelShell = XtParent(panelShell);
    ASSERT_NE(nullptr, panelShell);
    Ser_SetErrorBoxHook(nullptr);  // the real box
    Sdg_SetQuestionHook(answer);   // the session's end would ask first
    gAnswers = {1};                // "No", should it ask
    gQuestions.clear();
    XmTextFieldSetString(child(dialog, "textTime"), const_cast<char*>("25:00"));
    std::string title;
    testsupport::runFromTimer([&] {
        Widget box = Wer_GetErrorBox();
        if (box == nullptr || !XtIsManaged(box)) return;
        title = titleOf(XtParent(box));
        for (Widget w : {panelShell, shell, XtParent(dialog)}) sendDeleteWindow(w);
        testsupport::processPending();
        testsupport::pressButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
    }, 50);
    testsupport::pressButton(child(dialog, "dlSettingOK"));
    EXPECT_EQ("Error No. 2057-0", title);
    testsupport::processFor();
    EXPECT_TRUE(gQuestions.empty()) << gQuestions[0];
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_EQ(dialog, Wsd_GetSettingsDialog());
    EXPECT_EQ(1, gSettingsIsUp);
    ASSERT_NE(nullptr, Ssd_GetSendWin());
    EXPECT_TRUE(isMapped(shell));
    // Cancel of the window then closes dialog and message as usual.
    testsupport::pressButton(child(shell, "sdCancelButton"));
    testsupport::processPending();
    EXPECT_EQ(nullptr, Wsd_GetSettingsDialog());
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
}

// Iconifying the control panel with the window manager takes the send window
// off the screen whole, with its Message Settings dialog; de-iconifying
// brings both back with their panes. Each step waits for the window manager
// (events, with a time bound), not for a number of rounds.
TEST_F(SendWindow, IconifyingThePanelHidesTheSendWindowAndItsSettingsWhole)
{
    ASSERT_TRUE(testsupport::startWindowManager());
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    testsupport::pressButton(child(shell, "sdSettings"));
    Widget dialog = Wsd_GetSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    Widget dialogShell = XtParent(dialog);
    ASSERT_TRUE(testsupport::waitUntil([&] { return isMapped(dialogShell); }));
    std::vector<Widget> panes;
    for (const char* name : {"formMessage", "formText", "formDL"}) {
        Widget pane = Wsd_GetWidget(name);
        ASSERT_NE(nullptr, pane) << name;
        panes.push_back(pane);
    }
    Widget panelShell = panel_;
    while (panelShell != nullptr && !XtIsShell(panelShell)) panelShell = XtParent(panelShell);
    ASSERT_NE(nullptr, panelShell);
    ASSERT_TRUE(testsupport::waitUntil([&] { return isMapped(panelShell); }));
    Display* display = XtDisplay(panelShell);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(0, XIconifyWindow(display, XtWindow(panelShell), DefaultScreen(display)));
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return !isMapped(panelShell) && !isMapped(shell) && !isMapped(dialogShell); }));
        for (Widget pane : panes) EXPECT_TRUE(XtIsManaged(pane)) << XtName(pane);

        XMapWindow(display, XtWindow(panelShell));  // de-iconify
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return isMapped(panelShell) && isMapped(shell) && isMapped(dialogShell); }));
        for (Widget pane : panes) EXPECT_TRUE(XtIsManaged(pane)) << XtName(pane);
    }
    EXPECT_EQ(dialog, Wsd_GetSettingsDialog());
    testsupport::pressButton(child(shell, "sdCancelButton"));
    testsupport::processPending();
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
}

namespace {

struct PartsDrop {
    int source;
    std::vector<int> positions;
    int destination;
    int position;
    int onLine;
    int copy;
};
std::vector<PartsDrop> gPartsDrops;

void recordPartsDrop(int source, const int* positions, int count, int destination, int* position, int onLine,
                     int copy)
{
    gPartsDrops.push_back({source, std::vector<int>(positions, positions + count), destination, *position, onLine,
                           copy});
}

// A button event of the middle button as the X server reports it to the
// list: at (x, y) of the list's window, with its root position.
void sendButton(Widget list, int type, int x, int y, unsigned int state)
{
    Display* display = XtDisplay(list);
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = XtWindow(list);
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    Window child = 0;
    XTranslateCoordinates(display, XtWindow(list), event.xbutton.root, x, y, &event.xbutton.x_root,
                          &event.xbutton.y_root, &child);
    event.xbutton.button = Button2;
    event.xbutton.state = state;
    event.xbutton.same_screen = True;
    event.xbutton.time = XtLastTimestampProcessed(display);
    XSendEvent(display, XtWindow(list), False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    testsupport::processPending();
}

}  // namespace

// The list of parts is a drag source as the folder windows' lists are: the
// site's resource file binds the middle button to the drag actions, so a
// press and release on a part drops that part (on itself here), with Ctrl
// as a copy. The window is built with the resources merged first (before
// the suite's first test).
TEST_F(SendWindow, ThePartsListIsADragSourceThroughTheResourceFile)
{
    Display* display = XtDisplay(UxTopLevel);
    ASSERT_TRUE(resourcesMerged_) << "the resource file is missing";
    const VddDropHandler previous = Vdd_SetDropHandler(recordPartsDrop);
    gPartsDrops.clear();

    ASSERT_FALSE(builtBeforeResources_) << "the window must be built with the resources merged";
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    static const char kLines[] = "Report\tText\0Budget\tText";
    ASSERT_EQ(0, Wsd_ClearFolderChildren());
    ASSERT_EQ(0, Wsd_AddChildrenToFolder(0, 2, kLines));
    ASSERT_EQ(0, Wsd_ShowFolderChildren());
    Widget list = Wsd_GetWidget("PartsList");
    ASSERT_NE(nullptr, list);
    XRaiseWindow(display, XtWindow(shell));
    testsupport::processPending();

    struct Case {
        const char* what;
        int line;
        unsigned int modifiers;
        int copy;
    };
    const Case cases[] = {
        {"the second part, moved", 2, 0, 0},
        {"the first part, with Ctrl a copy", 1, ControlMask, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPartsDrops.clear();
        Position x = 0, y = 0;
        Dimension width = 0, height = 0;
        ASSERT_TRUE(XmListPosToBounds(list, c.line, &x, &y, &width, &height));
        const int px = x + 5, py = y + height / 2;
        sendButton(list, ButtonPress, px, py, c.modifiers);
        sendButton(list, ButtonRelease, px, py, c.modifiers | Button2Mask);
        ASSERT_EQ(1u, gPartsDrops.size());
        const PartsDrop& d = gPartsDrops[0];
        EXPECT_EQ(SSD_PARTSPANE, d.source);
        EXPECT_EQ(std::vector<int>{c.line}, d.positions);
        EXPECT_EQ(SSD_PARTSPANE, d.destination);
        EXPECT_EQ(c.line, d.position);
        EXPECT_EQ(1, d.onLine);
        EXPECT_EQ(c.copy, d.copy);
    }
    Vdd_SetDropHandler(previous);
    // The window lives on for the next tests: its parts list is left empty,
    // nothing selected, as a new message's is.
    EXPECT_EQ(0, Wsd_ClearFolderChildren());
}

TEST_F(SendWindow, ReplyOptionsDialog)
{
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY));
    WindowRecord* inTray = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 1)->Attr.ItemRef);
    ASSERT_NE(nullptr, inTray);
    // Cancel: nothing is made.
    testsupport::runFromTimer([] {
        Widget dialog = Wdg_GetReplyDialog();
        ASSERT_NE(nullptr, dialog);
        EXPECT_TRUE(XmToggleButtonGadgetGetState(child(dialog, "togSender")));
        EXPECT_TRUE(XmToggleButtonGadgetGetState(child(dialog, "togNo")));
        EXPECT_EQ("Reply Options", testsupport::compoundText(dialog, XmNdialogTitle));
        testsupport::pressButton(child(dialog, "coCancelButtonGgt1"));
    }, 50);
    EXPECT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, inTray, 1));
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_TRUE(sim_->events("command").size() > 0);
    for (const auto& c : sim_->events("command")) EXPECT_NE("151", c.size() > 1 ? c[1] : "");

    // All Recipients with the original text quoted.
    testsupport::runFromTimer([] {
        Widget dialog = Wdg_GetReplyDialog();
        ASSERT_NE(nullptr, dialog);
        XmToggleButtonGadgetSetState(child(dialog, "togAll"), True, True);
        XmToggleButtonGadgetSetState(child(dialog, "togYes"), True, True);
        testsupport::pressButton(child(dialog, "coOKButtonGgt1"));
    }, 50);
    ASSERT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, inTray, 1)) << tGlobalError.lowText;
    Widget shell = Wsd_GetShell();
    ASSERT_NE(nullptr, shell);
    EXPECT_EQ("Reply", titleOf(shell));
    EXPECT_NE(std::string::npos, textOf(child(shell, "sdMainText")).find("Hi there"));
    std::string kind;
    for (const auto& c : sim_->events("command"))
        if (c.size() > 9 && c[1] == "151") kind = c[9];
    EXPECT_EQ("1", kind);  // all recipients
    testsupport::pressButton(child(shell, "sdCancelButton"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
}

TEST_F(SendWindow, WordWrapFollowsTheTextsLength)
{
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    Widget toggle = child(shell, "sdWordWrap");
    Wsd_PutText(std::string(4001, 'w').c_str(), 0);
    EXPECT_FALSE(XmToggleButtonGadgetGetState(toggle));
    int columns = -1;
    XtFree(Wsd_GetText(&columns));
    EXPECT_EQ(0, columns);
    Wsd_PutText(std::string(4000, 'x').c_str(), 1);
    EXPECT_TRUE(XmToggleButtonGadgetGetState(toggle));
    XtFree(Wsd_GetText(&columns));
    EXPECT_GT(columns, 0);
    testsupport::pressButton(child(shell, "sdCancelButton"));
}

// The send window the user closes with the window manager while the next
// error box is up.
Widget gSendCloseWhileBoxUp = nullptr;

void closeSendWhileBoxUp(const char* message, const char* title, int modal)
{
    recordBox(message, title, modal);
    sendDeleteWindow(gSendCloseWhileBoxUp);
    testsupport::processPending();
}

// The text pane holds what a text holds: a held message whose text fills
// the pane opens again from the Out Tray; one character more is not held
// (the window manager's Close while the error is up is dropped).
TEST_F(SendWindow, AHeldMessageWhoseTextFillsThePaneOpensAgainFromTheOutTray)
{
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    Widget text = child(shell, "sdMainText");
    int maxLength = 0;
    XtVaGetValues(text, XmNmaxLength, &maxLength, nullptr);
    ASSERT_EQ(static_cast<int>(STX_MAXTEXTSIZE), maxLength);
    // Lines of 59 characters with ISO 8859-1 letters, exactly the limit.
    std::string line = "Caf\xE9 cr\xE8me \xE0 la gare, n\xB0 12: ";
    while (line.size() < 59) line += static_cast<char>('a' + line.size() % 26);
    line += '\n';
    std::string full;
    while (full.size() + line.size() <= STX_MAXTEXTSIZE) full += line;
    full += line.substr(0, STX_MAXTEXTSIZE - full.size());
    XmTextSetString(child(shell, "sdSubjectText"), const_cast<char*>("Long"));
    XmTextSetString(text, const_cast<char*>(full.c_str()));
    testsupport::pressButton(child(shell, "pushButtonGadget2"));  // Hold
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    ASSERT_EQ(nullptr, Ssd_GetSendWin());

    auto openHeld = [&] {
        if (gptOutTrayWin == nullptr && Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT) != 0) return false;
        int position = 1;
        for (const ChildRecord* c = gptOutTrayWin->FirstChild; c != nullptr; c = c->Next, ++position)
            if (std::string("Long") == c->Attr.Title) break;
        if (Ucc_OpenOutrayMessage(gptOutTrayWin, position) != 0) return false;
        return testsupport::waitUntil([&] { return isMapped(shell); });
    };
    ASSERT_TRUE(openHeld()) << "held, it does not open again: " << tGlobalError.lowNumber << " "
                            << tGlobalError.lowText;
    EXPECT_TRUE(textOf(text) == full);

    // One character more: not held, the window and its text stay.
    std::size_t textUploads = 0;
    for (const auto& c : sim_->events("command"))
        if (c.size() > 1 && c[1] == "164") ++textUploads;
    const std::string over = full + "x";
    XmTextSetString(text, const_cast<char*>(over.c_str()));
    gSendCloseWhileBoxUp = shell;
    const SerErrorBoxHook previous = Ser_SetErrorBoxHook(closeSendWhileBoxUp);
    testsupport::pressButton(child(shell, "pushButtonGadget2"));
    Ser_SetErrorBoxHook(previous);
    testsupport::processPending();
    ASSERT_EQ(1u, gErrorTitles.size());
    EXPECT_EQ("Error No. 2059-2116", gErrorTitles[0]);
    EXPECT_EQ(0, GlobalInCallbackLoop);
    EXPECT_TRUE(isMapped(shell));
    EXPECT_NE(nullptr, Ssd_GetSendWin());
    EXPECT_TRUE(textOf(text) == over) << "the text changed";
    std::size_t after = 0;
    for (const auto& c : sim_->events("command"))
        if (c.size() > 1 && c[1] == "164") ++after;
    EXPECT_EQ(textUploads, after) << "something was saved";

    // Cancel keeps the held message as it was stored.
    gErrorTitles.clear();
    testsupport::pressButton(child(shell, "sdCancelButton"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    ASSERT_TRUE(openHeld());
    EXPECT_TRUE(textOf(text) == full);
    testsupport::pressButton(child(shell, "sdCancelButton"));
}

std::string gChosenPath;

char* chooseFile(const char*, const char*, const char*, int)
{
    return XtNewString(gChosenPath.c_str());
}

// The text pane takes a merged file or a dropped text item that ends at its
// limit, and refuses one character more with the reason, its text as it
// was: the widget's own insert keeps to no limit.
TEST_F(SendWindow, AMergeOrADropIntoTheTextPanePastItsLimitIsRefused)
{
    // The source of the drop: the text part of the message "Plans".
    ASSERT_EQ(0, Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY));
    WindowRecord* inTray = Uwl_FindOpenWindow(gptFolderWin, Uwl_FindChildByNo(gptFolderWin, 1)->Attr.ItemRef);
    ASSERT_NE(nullptr, inTray);
    ASSERT_EQ(0, Ucc_OpenChild(inTray, 1, UCC_MODE_READONLY));
    WindowRecord* plans = Uwl_FindOpenWindow(inTray, Uwl_FindChildByNo(inTray, 1)->Attr.ItemRef);
    ASSERT_NE(nullptr, plans);
    plans->Handle = 9002;  // the stand-in shows every container as 9000
    int part = 1;
    for (const ChildRecord* c = plans->FirstChild; c != nullptr && c->Attr.Type != OBJ_TEXT; c = c->Next) ++part;
    ASSERT_NE(nullptr, Uwl_FindChildByNo(plans, part));
    const std::string inserted = "Hi there\n";  // the part's text and the file's
    gChosenPath = dir_ + "/merge.txt";
    {
        std::ofstream(gChosenPath, std::ios::binary) << inserted;
    }
    const SdgFileChooserHook previousChooser = Sdg_SetFileChooserHook(chooseFile);

    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    Widget text = child(shell, "sdMainText");
    struct Case {
        const char* name;
        std::size_t held;
        bool fits;
    } cases[] = {
        {"one character past the limit", STX_MAXTEXTSIZE - inserted.size() + 1, false},
        {"ends at the limit", STX_MAXTEXTSIZE - inserted.size(), true},
    };
    struct Way {
        const char* name;
        const char* box;
        std::function<void()> merge;
    } ways[] = {
        {"Merge File", "Error No. 2156-2117", [&] { testsupport::pressButton(child(shell, "sdMergeFile")); }},
        {"a drop", "Error No. 3250-2117",
         [&] {
             int at = 0;
             Sdd_UserDragCommand(plans->Handle, &part, 1, SSD_TEXTPANE, &at, 0, 1);
         }},
    };
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            const std::string held = testsupport::linesOf(c.held, 60);
            XmTextSetString(text, const_cast<char*>(held.c_str()));
            XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
            gErrorTitles.clear();
            way.merge();
            EXPECT_EQ(0, GlobalInCallbackLoop);
            if (c.fits) {
                EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
                EXPECT_EQ(static_cast<XmTextPosition>(STX_MAXTEXTSIZE), XmTextGetLastPosition(text));
                EXPECT_TRUE(textOf(text) == held + inserted) << "not merged";
            } else {
                ASSERT_EQ(1u, gErrorTitles.size());
                EXPECT_EQ(way.box, gErrorTitles[0]);
                EXPECT_EQ(static_cast<XmTextPosition>(held.size()), XmTextGetLastPosition(text));
                EXPECT_TRUE(textOf(text) == held) << "the pane's text changed";
            }
        }
    }
    Sdg_SetFileChooserHook(previousChooser);
    gErrorTitles.clear();
    testsupport::pressButton(child(shell, "sdCancelButton"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
}

}  // namespace

namespace {

// Runs a widget's callbacks of that kind with a plain callback structure.
void callCallbacks(Widget w, const char* kind)
{
    XmAnyCallbackStruct cbs{};
    cbs.reason = XmCR_ACTIVATE;
    XtCallCallbacks(w, kind, &cbs);
}

std::vector<std::string> paneCommands()
{
    std::vector<std::string> out;
    for (const auto& c : sendtest::gPanes.calls)
        if (c.rfind("partscmd", 0) == 0 || c.rfind("dlcmd", 0) == 0) out.push_back(c);
    return out;
}

TEST_F(SendWindow, CommandsFollowTheFieldLastWorkedIn)
{
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    Widget parts = child(shell, "PartsList");
    Widget names = child(shell, "sdNameList");
    Widget text = child(shell, "sdMainText");
    Widget entry = child(shell, "sdEditText");

    // The parts list focused: Cut is refused, Delete and Delete Item delete parts.
    callCallbacks(parts, XmNextendedSelectionCallback);
    testsupport::pressButton(child(shell, "sdCut"));
    ASSERT_EQ(1u, gErrorTitles.size());
    EXPECT_EQ("Error No. 2060-0", gErrorTitles[0]);
    gErrorTitles.clear();
    testsupport::pressButton(child(shell, "sdDelete"));
    testsupport::pressButton(child(shell, "sdDeleteItem"));
    testsupport::pressButton(child(shell, "sdOpen"));
    EXPECT_EQ((std::vector<std::string>{"partscmd -3 311 0", "partscmd -3 311 0", "partscmd -3 301 0"}),
              paneCommands());
    sendtest::gPanes.calls.clear();

    // The recipient list focused: its selection goes to the list logic,
    // Delete and Delete Item delete recipients.
    callCallbacks(names, XmNextendedSelectionCallback);
    testsupport::pressButton(child(shell, "sdDelete"));
    testsupport::pressButton(child(shell, "sdDeleteItem"));
    EXPECT_EQ((std::vector<std::string>{"dlcmd -1 511 0 ", "dlcmd -1 503 0 ", "dlcmd -1 503 0 "}), paneCommands());
    sendtest::gPanes.calls.clear();

    // The message text focused: Delete Item deletes text; the CC entry
    // (Ctrl+C) is a category, not a copy.
    callCallbacks(text, XmNfocusCallback);
    XmTextSetString(text, const_cast<char*>("abc"));
    XmTextSetInsertionPosition(text, 0);
    testsupport::pressButton(child(shell, "sdDeleteItem"));
    EXPECT_EQ("bc", textOf(text));
    testsupport::pressButton(child(shell, "sdCc"));
    EXPECT_EQ((std::vector<std::string>{"dlcmd -1 514 0 "}), paneCommands());
    sendtest::gPanes.calls.clear();

    // A typed name: Return enters it; the typed-name mark follows the field.
    EXPECT_EQ(0, Wsd_CheckNameDirty());
    XmTextSetString(entry, const_cast<char*>("Smith"));
    EXPECT_EQ(1, Wsd_CheckNameDirty());
    callCallbacks(entry, XmNactivateCallback);
    EXPECT_EQ((std::vector<std::string>{"dlcmd -1 502 0 Smith"}), paneCommands());
    EXPECT_EQ(0, Wsd_SetEditString(""));
    EXPECT_EQ(0, Wsd_CheckNameDirty());

    // The recipient pane's lines and count.
    const char lines[] = "To: A\0To: B\0Cc: C";
    EXPECT_EQ(0, Wsd_AddEntrys(lines, 3, 0, 0, 1));
    EXPECT_EQ("Names: 3", testsupport::compoundText(child(shell, "sdNameCountLabel"), XmNlabelString));
    EXPECT_EQ(0, Wsd_DeleteEntry(2));
    EXPECT_EQ("Names: 2", testsupport::compoundText(child(shell, "sdNameCountLabel"), XmNlabelString));
    EXPECT_EQ(0, Wsd_ClearDLNames());
    EXPECT_EQ("Names: 0", testsupport::compoundText(child(shell, "sdNameCountLabel"), XmNlabelString));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    testsupport::pressButton(child(shell, "sdCancelButton"));
}

}  // namespace

namespace {

// The recipient pane runs on the distribution-list logic itself.
void useTheListLogicForRecipients()
{
    Sdl_RegisterDistList();
    SsdPaneLogic panes = sendtest::paneLogic();
    panes.ShowRecipients = Sdl_ShowDLWindow;
    panes.HideRecipients = Sdl_HideDLWindow;
    panes.UploadAndCheckDL = Sdl_UploadAndCheckDL;
    panes.SaveDL = Sdl_SaveDL;
    panes.CloseDL = Sdl_CloseDL;
    panes.RecipientCommand = Sdl_UserCommand;
    Ssd_SetPaneLogic(panes);
}

TEST_F(SendWindow, ARecipientTypedIntoThePaneIsMailedTo)
{
    // The recipient pane run by the real list logic, as in the program.
    useTheListLogicForRecipients();

    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    EXPECT_EQ(lSdl_GetCategoryString(DL_TO), testsupport::compoundText(child(shell, "sdCategoryButton"), XmNlabelString));
    Widget entry = child(shell, "sdEditText");
    XmTextSetString(entry, const_cast<char*>("John J. Smith/Sales/Acme/US"));
    callCallbacks(entry, XmNactivateCallback);  // Return
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    int count = 0;
    XtVaGetValues(child(shell, "sdNameList"), XmNitemCount, &count, nullptr);
    EXPECT_EQ(1, count);
    EXPECT_EQ("Names: 1", testsupport::compoundText(child(shell, "sdNameCountLabel"), XmNlabelString));
    EXPECT_EQ("", textOf(entry));
    EXPECT_EQ(0, Wsd_CheckNameDirty());

    XmTextSetString(child(shell, "sdSubjectText"), const_cast<char*>("Typed"));
    XmTextSetString(child(shell, "sdMainText"), const_cast<char*>("Body"));
    testsupport::pressButton(child(shell, "sdMailButton"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"jsmith", "Typed"}}), deliveries());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(nullptr, gptCurrentSendWinDL);
    Ucc_SetOpenPrintHook(OBJ_DISTLIST, nullptr);
    Ucc_SetMergeHook(OBJ_DISTLIST, nullptr);
    Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{});
}

// The recipient entry field stops typing at the list logic's limit; a name
// set past it by program (or pasted) is refused whole with a box when
// entered: the pane stays empty and the message goes to the names entered
// after it only.
TEST_F(SendWindow, ARecipientSetPastTheFieldsLimitIsRefusedWhole)
{
    useTheListLogicForRecipients();

    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    Widget entry = child(shell, "sdEditText");
    int maxLength = 0;
    XtVaGetValues(entry, XmNmaxLength, &maxLength, nullptr);
    EXPECT_EQ(SDL_MAXENTRY, maxLength);
    // "Jo", blanks, "Lee (", a foreign address of 512 characters, ")".
    std::string foreign;
    for (int i = 0; i < 512; ++i) foreign += static_cast<char>('a' + i % 26);
    for (const std::size_t length : {static_cast<std::size_t>(SDL_MAXENTRY) + 1, std::size_t{950}}) {
        SCOPED_TRACE(length);
        const std::string name = "Jo" + std::string(length - 2 - 5 - foreign.size() - 1, ' ') + "Lee (" + foreign + ")";
        gErrorTitles.clear();
        XmTextSetString(entry, const_cast<char*>(name.c_str()));
        ASSERT_EQ(name, textOf(entry)) << "the field took the whole text";
        callCallbacks(entry, XmNactivateCallback);  // Return
        EXPECT_EQ(std::vector<std::string>{"Error No. 1453-3813"}, gErrorTitles);
        int count = -1;
        XtVaGetValues(child(shell, "sdNameList"), XmNitemCount, &count, nullptr);
        EXPECT_EQ(0, count);
        EXPECT_EQ("Names: 0", testsupport::compoundText(child(shell, "sdNameCountLabel"), XmNlabelString));
        EXPECT_EQ(name, textOf(entry));
    }
    // Pasted from the Edit menu (another client's text in cut buffer 0): the
    // field takes all of it or none, and Return enters nothing.
    {
        const std::string name = "Jo" + std::string(950 - 2 - 5 - foreign.size() - 1, ' ') + "Lee (" + foreign + ")";
        Display* other = XOpenDisplay(DisplayString(XtDisplay(shell)));
        ASSERT_NE(nullptr, other);
        XSync(XtDisplay(shell), False);
        XStoreBytes(other, name.data(), static_cast<int>(name.size()));
        XSync(other, False);
        XCloseDisplay(other);
        XmTextSetString(entry, const_cast<char*>(""));
        callCallbacks(entry, XmNfocusCallback);
        gErrorTitles.clear();
        testsupport::pressButton(child(shell, "sdPaste"));
        testsupport::processPending();
        const std::string held = textOf(entry);
        EXPECT_TRUE(held.empty() || held == name) << held.size() << " characters of " << name.size();
        callCallbacks(entry, XmNactivateCallback);  // Return
        if (held == name) {
            EXPECT_EQ(std::vector<std::string>{"Error No. 1453-3813"}, gErrorTitles);
        } else {
            EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
        }
        EXPECT_EQ("Names: 0", testsupport::compoundText(child(shell, "sdNameCountLabel"), XmNlabelString));
        XmTextSetString(entry, const_cast<char*>(""));
    }
    gErrorTitles.clear();
    XmTextSetString(entry, const_cast<char*>("John J. Smith/Sales/Acme/US"));
    callCallbacks(entry, XmNactivateCallback);
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ("Names: 1", testsupport::compoundText(child(shell, "sdNameCountLabel"), XmNlabelString));
    XmTextSetString(child(shell, "sdSubjectText"), const_cast<char*>("Limit"));
    XmTextSetString(child(shell, "sdMainText"), const_cast<char*>("Body"));
    testsupport::pressButton(child(shell, "sdMailButton"));
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"jsmith", "Limit"}}), deliveries());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isMapped(shell); }));
    Ucc_SetOpenPrintHook(OBJ_DISTLIST, nullptr);
    Ucc_SetMergeHook(OBJ_DISTLIST, nullptr);
    Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{});
}

// "More>" of the recipient pane opens the full address dialog on the entry
// field's name; OK puts the edited name back into the entry field.
TEST_F(SendWindow, MoreOpensTheFullAddressDialogOnTheEntry)
{
    useTheListLogicForRecipients();
    Widget shell = sendAMessage();
    ASSERT_NE(nullptr, shell);
    Widget entry = child(shell, "sdEditText");
    XmTextSetString(entry, const_cast<char*>("John Smith/Sales"));
    bool seen = false;
    std::function<void()> poll = [&] {
        Widget dialog = Wex_GetDialog(1);
        if (dialog == nullptr || !XtIsManaged(dialog)) {
            testsupport::runFromTimer(poll, 20);
            return;
        }
        EXPECT_EQ("Smith", textOf(Wex_GetField(1, 1)));
        EXPECT_EQ("Sales", textOf(Wex_GetField(1, 5)));
        XmTextSetString(Wex_GetField(1, 6), const_cast<char*>("Export"));
        seen = true;
        testsupport::pressButton(Wex_GetButton(1, 1));
    };
    testsupport::runFromTimer(poll, 20);
    testsupport::pressButton(child(shell, "sdMoreButton"));
    EXPECT_TRUE(seen);
    EXPECT_EQ("John Smith /Sales,Export", textOf(entry));
    EXPECT_EQ(0, Wsd_CheckNameDirty());
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(0, GlobalInCallbackLoop);
    Ucc_SetOpenPrintHook(OBJ_DISTLIST, nullptr);
    Ucc_SetMergeHook(OBJ_DISTLIST, nullptr);
    Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{});
}

}  // namespace
