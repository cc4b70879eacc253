// The Autoforward and Autoreply dialogs' OK with a changed part window open,
// on a display with a window manager: while the real question about the
// unsaved changes is up, the part window is closed with the window manager,
// then the question is answered "No". The window's own close is held back
// while the OK runs, so the OK closes the window it asked about once, the
// record it holds stays alive, and what the server then holds is what the
// user chose.
#include <gtest/gtest.h>

#include "emulator.h"
#include "session/rulefilefixture.h"
#include "xenv.h"
#include "xtoolkit.h"

#include "dconfigauto.h"
#include "errrec.h"
#include "globals.h"
#include "iserver.h"
#include "sconfigauto.h"
#include "sconfigmail.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "sdistl.h"
#include "serror.h"
#include "stext.h"
#include "ucontain.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "vstandrd.h"
#include "wdistl.h"
#include "wtext.h"
#include "xmwrap.h"

#include <Xm/MessageB.h>

#include <string>
#include <vector>

namespace {

using namespace rulefile;
using testsupport::pressButton;
using testsupport::waitUntil;
using testsupport::toolkit;

std::vector<std::string> gErrorTitles;
void recordingErrorBox(const char*, const char* title, int) { gErrorTitles.push_back(title); }

const std::string kName = std::string("Miller\x1d" "Ann\x1d\x1d\x1d\x1d\x1d\x1d\x1d" "Acme\x1dUS");

Widget child(Widget top, const char* name)
{
    Widget w = XtNameToWidget(top, (std::string("*") + name).c_str());
    EXPECT_NE(w, nullptr) << "no widget " << name;
    return w;
}

bool isMapped(Widget shell)
{
    if (shell == nullptr || !XtIsRealized(shell)) return false;
    XSync(XtDisplay(shell), False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) == 0) return false;
    return attributes.map_state != IsUnmapped;
}

// The window manager's Close of a shell, and a flag that its handling has
// run: the test's own handler is called after the window's (handlers run in
// the order they were added).
bool gCloseDelivered = false;
void noteClose(Widget, XtPointer, XEvent* event, Boolean*)
{
    if (event->type == ClientMessage &&
        static_cast<Atom>(event->xclient.data.l[0]) == XInternAtom(event->xclient.display, "WM_DELETE_WINDOW", False))
        gCloseDelivered = true;
}

void sendDeleteWindow(Widget shell)
{
    Display* display = XtDisplay(shell);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = XtWindow(shell);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
    XSync(display, False);
}

Widget boxButton(Widget box, int number)
{
    static const unsigned char children[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON};
    return XmMessageBoxGetChild(box, children[number - 1]);
}

// A second question (the window's own close asking again) is answered
// "No" by this timer, so that a fault shows as a failure, not as a hang.
int gNestedQuestions = 0;
void answerNestedQuestion(XtPointer, XtIntervalId*)
{
    if (Wgl_ModalLoopsOpen() < 2) return;
    ++gNestedQuestions;
    pressButton(boxButton(W_GetStandardBox(), 2));
}

class AutoPartUnderABox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startWindowManager());
        UxTopLevel = toolkit().topLevel;
        GlobalCurrentWindow = UxTopLevel;
        gErrorTitles.clear();
        gConfigWinCount = 0;
        for (int& open : gAAFilesOpen) open = 0;
        for (int& slot : gTextsInUse) slot = 0;
        Ser_InstallSessionServices();
        previousBox_ = Ser_SetErrorBoxHook(recordingErrorBox);
        previousQuestion_ = Sdg_SetQuestionHook(nullptr);  // the real box
        Ucc_ClearWindowModules();
        // The editors of the parts, as the program's start installs them.
        Stx_RegisterText();
        Sco_SetPartEditor(SCO_EDITOR_TEXT,
                          ScoPartEditor{[](WindowRecord* win) { return Stx_ShowTextWindow(win, 0); },
                                        Stx_HideTextWindow, Stx_CloseTextCommand});
        Sdl_RegisterDistList();
        box_ = std::make_unique<Mailbox>(std::map<std::string, Bytes>{
            {"109-0", file({header()})},
            {"110-500", file({distributionListRecords({kName})})},
            {"111-500", "Forwarded by the robot.\n"},
            {"112-501", "Back on Monday.\n"}});
        testsupport::EmulatorOptions options;
        options.mailbox = box_->dir();
        sim_ = std::make_unique<testsupport::Emulator>(options);
        ASSERT_TRUE(sim_->ok());
        ASSERT_TRUE(logon());
    }
    void TearDown() override
    {
        for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = Uwl_GetFirstWindow()) {
            if (w->Special != 0) {
                Sco_CloseSpecialFile(w);
            } else {
                Uwl_DeleteWin(w);
            }
        }
        for (Widget (*get)() : {Wco_GetAutoForwardDialog, Wco_GetAutoReplyDialog}) {
            if (get() != nullptr) UxDestroyInterface(get());
        }
        testsupport::processPending();
        Sco_DeleteAutoFiles();
        Imi_Disconnect();
        Ucc_ClearWindowModules();
        Sco_SetPartEditor(SCO_EDITOR_TEXT, ScoPartEditor{});
        Sco_SetPartEditor(SCO_EDITOR_LIST, ScoPartEditor{});
        Ser_SetErrorBoxHook(previousBox_);
        Sdg_SetQuestionHook(previousQuestion_);
        gConfigWinCount = 0;
        GlobalInCallbackLoop = 0;
        GlobalOpenEditCount = 0;
        Err_Clear();
    }

    ClientEnv env_;
    std::unique_ptr<Mailbox> box_;
    std::unique_ptr<testsupport::Emulator> sim_;
    SerErrorBoxHook previousBox_ = nullptr;
    SdgQuestionHook previousQuestion_ = nullptr;
};

TEST_F(AutoPartUnderABox, ClosingThePartWindowWhileOkAsksLeavesTheCloseToTheOk)
{
    struct Case {
        const char* name;
        ConfigOption option;
        Widget (*dialog)();
        const char* partButton;
        SpecialFileNumber part;
        int serverFile, action;
        Bytes fetched;  // what the server held, kept by the answer "No"
    };
    const Case cases[] = {
        {"autoforward comments", SCO_OPT_AUTOFORWARD, Wco_GetAutoForwardDialog, "pushButtonGadget2",
         SCO_SPECIAL_FWDCOMMENTS, 111, 500, "Forwarded by the robot.\n"},
        {"autoforward recipients", SCO_OPT_AUTOFORWARD, Wco_GetAutoForwardDialog, "pushButtonGadget1",
         SCO_SPECIAL_FWDLIST, 110, 500, file({distributionListRecords({kName})})},
        {"autoreply text", SCO_OPT_AUTOREPLY, Wco_GetAutoReplyDialog, "AddTextButton", SCO_SPECIAL_REPLYTEXT, 112,
         501, "Back on Monday.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gErrorTitles.clear();
        Sco_UserConfigButton(c.option);
        Widget dialog = c.dialog();
        ASSERT_NE(dialog, nullptr) << ::testing::PrintToString(gErrorTitles);

        // The part window, shown and changed.
        pressButton(child(dialog, c.partButton));
        WindowRecord* win = Uwl_FindWinBySpecial(c.part);
        ASSERT_NE(win, nullptr) << ::testing::PrintToString(gErrorTitles);
        const bool list = c.part == SCO_SPECIAL_FWDLIST;
        Widget shell = list ? Wdl_GetShell(win->Handle) : Wtx_GetShell(win->Handle);
        ASSERT_TRUE(waitUntil([&] { return isMapped(shell); }));
        if (list) {
            const int first = 1;
            Sdl_UserCommand(win->Handle, SDL_CMD_DELETE, &first, 1, "");
        } else {
            Widget text = Wtx_GetTextWidget(win->Handle);
            XmTextInsert(text, 0, const_cast<char*>("Changed. "));
        }
        XtAddEventHandler(shell, NoEventMask, True, noteClose, nullptr);

        // OK asks about the changes; while it asks, the window manager's
        // Close reaches the part window; then "No".
        std::vector<std::string> questions;
        int loopsAfterClose = -1;
        gNestedQuestions = 0;
        gCloseDelivered = false;
        testsupport::runFromTimer([&] {
            Widget box = W_GetStandardBox();
            questions.push_back(testsupport::compoundText(box, XmNmessageString));
            const XtIntervalId fallback = XtAppAddTimeOut(toolkit().app, 500, answerNestedQuestion, nullptr);
            sendDeleteWindow(shell);
            waitUntil([] { return gCloseDelivered; });
            loopsAfterClose = Wgl_ModalLoopsOpen();
            if (gNestedQuestions == 0) XtRemoveTimeOut(fallback);
            pressButton(boxButton(box, 2));  // "No"
        });
        pressButton(child(dialog, "coOKButtonGgt1"));
        testsupport::processPending();

        EXPECT_TRUE(gCloseDelivered);
        EXPECT_EQ(1u, questions.size());
        EXPECT_NE(std::string::npos, questions.empty() ? std::string::npos : questions[0].find("Save changes"))
            << ::testing::PrintToString(questions);
        EXPECT_EQ(1, loopsAfterClose) << "the window's own close asked again";
        EXPECT_EQ(0, gNestedQuestions);
        // The OK went through: the window closed once, the dialog gone,
        // the server holding the part as it was fetched.
        EXPECT_TRUE(gErrorTitles.empty()) << ::testing::PrintToString(gErrorTitles);
        EXPECT_EQ(nullptr, c.dialog());
        EXPECT_FALSE(isMapped(shell));
        EXPECT_EQ(nullptr, Uwl_FindWinBySpecial(c.part));
        EXPECT_EQ(0, gAAFilesOpen[c.part]);
        EXPECT_EQ(0, gConfigWinCount);
        EXPECT_EQ(0, GlobalInCallbackLoop);
        EXPECT_EQ(0, GlobalOpenEditCount);
        EXPECT_EQ(hex(c.fetched), hex(serverFile(env_.tmpDir(), c.serverFile, c.action)));
        XtRemoveEventHandler(shell, NoEventMask, True, noteClose, nullptr);
    }
}

}  // namespace
