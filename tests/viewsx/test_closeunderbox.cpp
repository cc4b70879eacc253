// Windows closed by the window manager while a command's box is up: the
// box is a real one, the windows are real, mwm manages them. Each case
// closes the windows whose records the command holds while its box is up,
// then answers the box; the command must neither use a freed record nor
// show a result that is not true.
#include <gtest/gtest.h>

#include "mailwindowsfixture.h"
#include "xenv.h"

#include "sattrib.h"
#include "sdrag.h"
#include "sfolder.h"
#include "soutray.h"
#include "vstandrd.h"
#include "wfolder.h"
#include "woutray.h"

#include <Xm/MessageB.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mailwindows;
using testsupport::pressButton;

// What the window manager's Close sends.
void sendDeleteWindow(Widget shell) {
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
  XFlush(display);
}

// Lets the events sent so far be dispatched (inside whatever loop runs).
void dispatchSent() { testsupport::processFor(); }

class CloseUnderBox : public MailWindowsFixture {
 protected:
  void SetUp() override {
    MailWindowsFixture::SetUp();
    for (int& s : gFoldersInUse) s = 0;
    Sot_RegisterOutray();
    Sfo_RegisterFolders();
    // The object layer's questions and boxes go to the session's, and the
    // question box is the real one.
    Ser_InstallSessionServices();
    Sdg_SetQuestionHook(nullptr);
  }
  void TearDown() override {
    Sot_HideOutrayWindow();
    for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
      if ((w->Attr.Type == OBJ_FILINGCABINET || w->Attr.Type == OBJ_FOLDER) && w->State == UWL_STATE_SHOWN) {
        Sfo_HideFolderWindow(w);
      }
    }
    MailWindowsFixture::TearDown();
    for (int& s : gFoldersInUse) s = 0;
  }

  // Logs in, opens the Out Tray, the Filing Cabinet and its folder
  // "Company Notices", each as its window would.
  void openWindows() {
    ASSERT_TRUE(testsupport::startWindowManager());
    ASSERT_TRUE(sim_->ok());
    ASSERT_NE(login(), nullptr);
    ASSERT_EQ(Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT), 0) << tGlobalError.lowText;
    ASSERT_EQ(Ucc_OpenChild(gptFolderWin, 4, UCC_MODE_EDIT), 0) << tGlobalError.lowText;
    cabinet_ = Uwl_FindOpenWindow(gptFolderWin, 4);
    ASSERT_NE(cabinet_, nullptr);
    const int at = positionOfTitle(cabinet_, "Company Notices");
    ASSERT_GT(at, 0);
    ASSERT_EQ(Ucc_OpenChild(cabinet_, at, UCC_MODE_EDIT), 0) << tGlobalError.lowText;
    folder_ = Uwl_FindOpenWindow(cabinet_, Uwl_FindChildByNo(cabinet_, at)->Attr.ItemRef);
    ASSERT_NE(folder_, nullptr);
    folderHandle_ = folder_->Handle;
    folderShell_ = Wfo_GetShell(folderHandle_);
    outTrayShell_ = Wot_GetOutrayShell();
    ASSERT_NE(folderShell_, nullptr);
    ASSERT_NE(outTrayShell_, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return isMapped(folderShell_) && isMapped(outTrayShell_); }));
    ASSERT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  }

  static int positionOfTitle(const WindowRecord* win, const std::string& title) {
    int n = 1;
    for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++n) {
      if (title == c->Attr.Title) return n;
    }
    return 0;
  }

  static bool holds(const WindowRecord* win, const std::string& title) { return positionOfTitle(win, title) != 0; }

  static bool lineShown(Widget list, const std::string& title) {
    for (const std::string& item : listItems(list)) {
      if (item.rfind(title, 0) == 0) return true;
    }
    return false;
  }

  WindowRecord* cabinet_ = nullptr;
  WindowRecord* folder_ = nullptr;
  WindowHandle folderHandle_ = 0;
  Widget folderShell_ = nullptr;
  Widget outTrayShell_ = nullptr;
};

// Which windows the window manager closes while the box is up.
struct Closing {
  const char* name;
  bool folder;
  bool outTray;
};

class DropUnderClose : public CloseUnderBox, public ::testing::WithParamInterface<Closing> {};

// The deferred Pending message dragged onto the folder's window: the drop
// asks whether its delivery is to be cancelled, and the windows of the
// drop are closed with the window manager while the question is up.
TEST_P(DropUnderClose, TheDropHoldsItsWindowsWhileItsQuestionIsUp) {
  const Closing c = GetParam();
  openWindows();
  if (HasFatalFailure()) return;
  Widget outList = child(outTrayShell_, "otScrolledList");
  const int line = positionOf(outList, "Happy new year");
  ASSERT_GT(line, soutray::gOutrayChildCount);

  std::string question;
  bool boxSeen = false;
  testsupport::runFromTimer([&] {
    Widget box = W_GetStandardBox();
    if (box == nullptr) return;
    boxSeen = true;
    question = testsupport::compoundText(box, XmNmessageString);
    if (c.folder) sendDeleteWindow(folderShell_);
    if (c.outTray) sendDeleteWindow(outTrayShell_);
    dispatchSent();
    pressButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));  // "Yes"
  }, 200);
  const size_t commandsBefore = sim_->events("command").size();
  int destinationPosition = 0;
  Sdd_UserDragCommand(soutray::gptOutrayWin->Handle, &line, 1, folderHandle_, &destinationPosition, 1, 0);

  ASSERT_TRUE(boxSeen);
  EXPECT_EQ(question, "The deferred message 'Happy new year'\nwill be cancelled. Continue?");
  // The delivery was called off as answered; the server keeps a message of
  // the Pending list where it is: the user is told that the cancellation
  // stands, then the drop's failure with the server's reason. Nothing else
  // is said.
  EXPECT_EQ(sim_->events("command").size() - commandsBefore, 2u);
  ASSERT_EQ(gErrorTitles.size(), 2u);
  EXPECT_EQ(gErrorTitles[0], "Warning No. 2225-0");
  EXPECT_EQ(gErrorTitles[1], "Error No. 3250-1026");
  EXPECT_EQ(GlobalInCallbackLoop, 0);
  ASSERT_NE(gptPendingWin, nullptr);
  const int kept = positionOfTitle(gptPendingWin, "Happy new year");
  ASSERT_GT(kept, 0);
  EXPECT_EQ(Uwl_FindChildByNo(gptPendingWin, kept)->Attr.Deferred, 0u);
  EXPECT_FALSE(holds(folder_, "Happy new year"));
  // Both windows are still shown and show what their records hold.
  ASSERT_EQ(Uwl_FindWinByWHandle(folderHandle_), folder_);
  ASSERT_NE(soutray::gptOutrayWin, nullptr);
  EXPECT_FALSE(lineShown(Wfo_GetList(folderHandle_), "Happy new year"));
  EXPECT_TRUE(lineShown(outList, "Happy new year"));
  for (const std::string& item : listItems(outList)) {
    if (item.rfind("Happy new year", 0) == 0) {
      EXPECT_EQ(item.find("Deferred Until"), std::string::npos) << item;
    }
  }
  EXPECT_EQ(listItems(outList).size(),
            static_cast<size_t>(Uwl_CountChildren(gptOutTrayWin) + Uwl_CountChildren(gptPendingWin)));

  // Once the drop is over the window manager's Close works again.
  sendDeleteWindow(folderShell_);
  EXPECT_TRUE(pumpUntil([&] { return Uwl_FindWinByWHandle(folderHandle_) == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Windows, DropUnderClose,
                         ::testing::Values(Closing{"Destination", true, false}, Closing{"Source", false, true},
                                           Closing{"Both", true, true}),
                         [](const ::testing::TestParamInfo<Closing>& info) { return std::string(info.param.name); });

}  // namespace
