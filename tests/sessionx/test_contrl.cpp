// The control panel in the test process: a login against the emulator shows
// the "wcontrl" window with its buttons and the count of new messages, the
// tray buttons report that their windows are not available, the poll makes
// no server call while a command runs or a modal loop is open, and the Exit
// question's "No" leaves everything as it was.
#include <gtest/gtest.h>

#include "bellwatch.h"
#include "emulator.h"
#include "panelfixture.h"
#include "xenv.h"
#include "xtoolkit.h"

#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "sconfig.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "serror.h"
#include "slogin.h"
#include "ucontain.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "wcontrl.h"
#include "wlogin.h"
#include "xmwrap.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::child;
using testsupport::compoundText;
using testsupport::pressButton;
using testsupport::toolkit;

std::vector<std::string> gErrorTitles;
void recordingErrorBox(const char*, const char* title, int) { gErrorTitles.push_back(title); }

struct Question {
  std::string text, label1, label2, label3;
};
std::vector<Question> gQuestions;
int gAnswer = 1;
int answeringQuestion(const char* q, const char* l1, const char* l2, const char* l3) {
  gQuestions.push_back({q, l1, l2, l3});
  return gAnswer;
}

size_t pollsLogged(const testsupport::Emulator& sim) {
  size_t n = 0;
  for (const auto& line : sim.events("command")) n += (line.size() > 1 && line[1] == "110") ? 1 : 0;
  return n;
}

// A copy of the sample mailbox whose In Tray reports `count` new messages.
class MailboxCopy {
 public:
  explicit MailboxCopy(int count) {
    char pattern[] = "/tmp/amlin-contrl-XXXXXX";
    path_ = mkdtemp(pattern);
    std::filesystem::copy(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", path_,
                          std::filesystem::copy_options::recursive);
    std::ofstream(path_ + "/intray-new") << count << "\n";
  }
  ~MailboxCopy() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class ControlPanelTest : public testsupport::PanelFixture {
 protected:
  ControlPanelTest() : PanelFixture(recordingErrorBox, answeringQuestion) {}
  void SetUp() override {
    gErrorTitles.clear();
    gQuestions.clear();
    PanelFixture::SetUp();
  }
  void TearDown() override {
    PanelFixture::TearDown();
    GlobalOpenEditCount = 0;
  }
};

TEST_F(ControlPanelTest, LoginShowsThePanelWithItsButtonsAndTheCountOfTheFirstPoll) {
  MailboxCopy mailbox(4);
  testsupport::EmulatorOptions options;
  options.mailbox = mailbox.path();
  testsupport::Emulator sim(options);
  ASSERT_TRUE(sim.ok());

  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  // The login window went; the panel is the root's window.
  EXPECT_EQ(Wlo_GetLoginWindow(), nullptr);
  EXPECT_STREQ(XtName(panel), "wcontrl");
  ASSERT_NE(gptRootWin, nullptr);
  EXPECT_EQ(gptRootWin->Handle, WCW_HANDLE);
  EXPECT_EQ(gptRootWin->State, UWL_STATE_SHOWN);
  const char* title = nullptr;
  XtVaGetValues(panel, XmNtitle, &title, nullptr);
  EXPECT_STREQ(title, "Amberlin");
  EXPECT_EQ(compoundText(child(panel, "cmIntrayBtnGgt"), XmNlabelString), "In Tray");
  EXPECT_EQ(compoundText(child(panel, "cmOuttrayBtnGgt"), XmNlabelString), "Out Tray");
  EXPECT_EQ(compoundText(child(panel, "cmFileBtnGgt"), XmNlabelString), "Filing Cabinet");
  EXPECT_EQ(compoundText(child(panel, "menu1_p2_b4"), XmNlabelString), "Exit");
  // The first poll ran at login and its count is shown.
  EXPECT_EQ(pollsLogged(sim), 1u);
  EXPECT_EQ(compoundText(child(panel, "cmCountLabel"), XmNlabelString), "New : 4");
  EXPECT_EQ(Wcw_OldNewMessages(), 4);

  // Another poll from the timer's procedure asks again.
  lWcw_CallPoll(nullptr, nullptr);
  EXPECT_EQ(pollsLogged(sim), 2u);
  // A failed count shows the empty text.
  Scw_UpdateNewMsgCount(-1);
  EXPECT_EQ(compoundText(child(panel, "cmCountLabel"), XmNlabelString), "");
}

TEST_F(ControlPanelTest, TheTrayButtonsReportThatTheirWindowsAreNotAvailable) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  struct Case {
    const char* button;
    const char* title;
  };
  const Case cases[] = {{"cmIntrayBtnGgt", "Error No. 2850-1298"},
                        {"cmOuttrayBtnGgt", "Error No. 2851-1298"},
                        {"cmFileBtnGgt", "Error No. 2852-1298"},
                        {"menu1_p2_b1", "Error No. 2853-1298"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    gErrorTitles.clear();
    pressButton(child(panel, c.button));
    ASSERT_EQ(gErrorTitles.size(), 1u);
    EXPECT_EQ(gErrorTitles[0], c.title);
    EXPECT_EQ(GlobalInCallbackLoop, 0);
    EXPECT_EQ(Wcw_GetContrlWindow(), panel);
  }
  // A command arriving while another runs is dropped.
  gErrorTitles.clear();
  GlobalInCallbackLoop = 1;
  pressButton(child(panel, "cmIntrayBtnGgt"));
  EXPECT_TRUE(gErrorTitles.empty());
  EXPECT_EQ(GlobalInCallbackLoop, 1);
}

TEST_F(ControlPanelTest, ThePollMakesNoServerCallWhileACommandRunsOrAModalLoopIsOpen) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  const size_t before = pollsLogged(sim);
  ASSERT_EQ(before, 1u);

  // A command runs: skipped, 0, no server call.
  GlobalInCallbackLoop = 1;
  EXPECT_EQ(Scw_PollIntray(), 0);
  GlobalInCallbackLoop = 0;
  EXPECT_EQ(pollsLogged(sim), before);

  // A modal loop is open (a question box without the guard): skipped too.
  ModalLoop loop{};
  int inLoop = -1;
  testsupport::runFromTimer([&] {
    inLoop = Scw_PollIntray();
    Wgl_EndModalLoop(&loop, 1);
  });
  Wgl_RunModalLoop(panel, &loop);
  EXPECT_EQ(inLoop, 0);
  EXPECT_EQ(pollsLogged(sim), before);

  // The timer's procedure re-arms even after a skipped poll; once nothing
  // runs the server is asked again.
  GlobalInCallbackLoop = 1;
  lWcw_CallPoll(nullptr, nullptr);
  GlobalInCallbackLoop = 0;
  EXPECT_EQ(pollsLogged(sim), before);
  EXPECT_EQ(Scw_PollIntray(), 0);
  EXPECT_EQ(pollsLogged(sim), before + 1);
}

TEST_F(ControlPanelTest, ExitAsksWhenAnEditorIsOpenAndNoLeavesEverythingAsItWas) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  GlobalOpenEditCount = 1;
  gAnswer = 1;  // "No"
  const size_t commands = sim.events("command").size();
  pressButton(child(panel, "menu1_p2_b4"));
  ASSERT_EQ(gQuestions.size(), 1u);
  EXPECT_EQ(gQuestions[0].text,
            "Exiting the Amberlin Client will lose any unsaved changes.\n Do you still want to exit?");
  EXPECT_EQ(gQuestions[0].label1, "No");
  EXPECT_EQ(gQuestions[0].label2, "Yes");
  EXPECT_EQ(gQuestions[0].label3, "");
  EXPECT_EQ(Wcw_GetContrlWindow(), panel);
  EXPECT_EQ(sim.events("command").size(), commands);  // no logoff
  EXPECT_EQ(GlobalInCallbackLoop, 0);
  // Without an editor no question is asked.
  GlobalOpenEditCount = 0;
  EXPECT_EQ(lScw_QueryEndSession(), 1);
  EXPECT_EQ(gQuestions.size(), 1u);
  // Escape on the question means "No", never "Yes".
  static int escapeAsked = 0;
  const SdgEscapeQuestionHook previous = Sdg_SetEscapeQuestionHook(
      [](const char*, const char*, const char*, const char*, int escapeAnswer) {
        escapeAsked = escapeAnswer;
        return escapeAnswer;
      });
  GlobalOpenEditCount = 1;
  EXPECT_EQ(lScw_QueryEndSession(), 0);
  EXPECT_EQ(escapeAsked, 1);
  Sdg_SetEscapeQuestionHook(previous);
  GlobalOpenEditCount = 0;
}

}  // namespace

namespace {

TEST_F(ControlPanelTest, IconifyingThePanelHidesTheRegisteredWindowsAndDeiconifyingRestoresThem) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  // Another window of the program, registered as the list windows are.
  Widget other = XtCreatePopupShell("otherWindow", topLevelShellWidgetClass, UxTopLevel, nullptr, 0);
  Widget form = XmCreateForm(other, const_cast<char*>("otherForm"), nullptr, 0);
  XtManageChild(form);
  XtRealizeWidget(other);
  Vdd_RegisterWin(77, form, nullptr);
  XtPopup(other, XtGrabNone);
  Display* display = XtDisplay(panel);
  auto onScreen = [&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, XtWindow(other), &attributes) && attributes.map_state != IsUnmapped;
  };
  ASSERT_TRUE(testsupport::waitUntil(onScreen));

  // Iconifying: the window manager unmaps the panel's window; the other
  // window goes whole, its form still in it.
  testsupport::processFor();
  XUnmapWindow(display, XtWindow(panel));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !onScreen(); }));
  EXPECT_TRUE(XtIsManaged(form));
  // De-iconifying maps it again.
  XMapWindow(display, XtWindow(panel));
  EXPECT_TRUE(testsupport::waitUntil(onScreen));
  EXPECT_TRUE(XtIsManaged(form));

  // Closing the panel at the end of the session hides nothing.
  Wcw_CloseContrlWindow(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Wcw_GetContrlWindow(), nullptr);
  testsupport::processFor();
  EXPECT_TRUE(onScreen());
  EXPECT_TRUE(XtIsManaged(form));
  Vdd_UnRegisterWin(77);
  XtDestroyWidget(other);
}

}  // namespace

namespace {

using testsupport::BellWatch;

TEST_F(ControlPanelTest, MailDeliveredWhileRunningIsCountedByTheNextPollWhichRingsTheBellOnce) {
  MailboxCopy mailbox(0);
  testsupport::EmulatorOptions options;
  options.mailbox = mailbox.path();
  testsupport::Emulator sim(options);
  ASSERT_TRUE(sim.ok());
  tGlobalConfig.NewMessageBeep = 50;
  BellWatch bells;
  ASSERT_TRUE(bells.ok());

  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  Widget count = child(panel, "cmCountLabel");
  EXPECT_EQ(compoundText(count, XmNlabelString), "New : 0");
  XSync(XtDisplay(panel), False);
  EXPECT_EQ(bells.rung(), 0);  // the first poll never rings

  ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tFresh news\npart\ttext\tMessage text\n| Hello\n"));
  ASSERT_TRUE(sim.deliver("demo", "message\tIn Tray\tMore news\n"));
  lWcw_CallPoll(nullptr, nullptr);
  XSync(XtDisplay(panel), False);
  EXPECT_EQ(compoundText(count, XmNlabelString), "New : 2");
  EXPECT_EQ(Wcw_OldNewMessages(), 2);
  EXPECT_EQ(bells.rung(), 1);
  EXPECT_EQ(sim.events("deliver").size(), 2u);

  // The same count at the next poll does not ring again.
  lWcw_CallPoll(nullptr, nullptr);
  XSync(XtDisplay(panel), False);
  EXPECT_EQ(compoundText(count, XmNlabelString), "New : 2");
  EXPECT_EQ(bells.rung(), 0);
}

}  // namespace

namespace {

TEST_F(ControlPanelTest, TheWindowManagersFrameOffsetsAreKeptAndGivenBackWithThePanelsPlace) {
  ASSERT_TRUE(testsupport::startWindowManager());
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  GlobalOffX = 0;
  GlobalOffY = 0;
  tGlobalConfig.ControlPos = WindowPos{40, 60, 0, 0};
  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  // mwm tells the frame's offsets with _MOTIF_WM_OFFSET once it manages the
  // panel: the program keeps them negated.
  EXPECT_TRUE(testsupport::waitUntil([] { return GlobalOffX != 0 || GlobalOffY != 0; }));
  EXPECT_LT(GlobalOffX, 0);
  EXPECT_LT(GlobalOffY, 0);
  // Closing gives back the shell's place plus the offsets, so that the next
  // start puts the frame where it was.
  Position x = 0, y = 0;
  XtVaGetValues(panel, XmNx, &x, XmNy, &y, nullptr);
  int cx = 0, cy = 0, cw = 0, ch = 0;
  Wcw_CloseContrlWindow(&cx, &cy, &cw, &ch);
  EXPECT_EQ(cx, x + GlobalOffX);
  EXPECT_EQ(cy, y + GlobalOffY);
  EXPECT_GT(cw, 0);
  EXPECT_GT(ch, 0);
  GlobalOffX = 0;
  GlobalOffY = 0;
}

}  // namespace

namespace {

// The poll interval in milliseconds holds for every number of seconds,
// also those whose milliseconds do not fit an int.
TEST(ControlPanelPollInterval, MillisecondsOfEverySecondCount) {
  struct Case {
    int seconds;
    unsigned long long ms;
  };
  const Case cases[] = {
      {30, 30000ULL},
      {120, 120000ULL},
      {1, 1000ULL},
      {0, 0ULL},
      {-1, 0ULL},
      {INT_MIN, 0ULL},
      {INT_MAX / 1000, (INT_MAX / 1000) * 1000ULL},
      {INT_MAX / 1000 + 1, (INT_MAX / 1000 + 1) * 1000ULL},
      {INT_MAX, std::min<unsigned long long>(INT_MAX * 1000ULL, ULONG_MAX)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ms, static_cast<unsigned long long>(Wcw_PollMilliseconds(c.seconds))) << c.seconds;
  }
}

}  // namespace
