// The Out Tray window in the test process, logged in against the emulator
// with the sample mailbox: its menus, its heading and lines (the held
// messages above the Pending list's entries), sorting from the View menu,
// and closing from the menu and the window manager.
#include <gtest/gtest.h>

#include "mailwindowsfixture.h"
#include "xenv.h"

#include "sdialogs.h"
#include "shelp.h"
#include "soutray.h"
#include "utrace.h"
#include "ulayout.h"
#include "vglobals.h"
#include "woutray.h"

#include <Xm/CascadeBG.h>
#include <Xm/LabelG.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace mailwindows;
using testsupport::compoundText;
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

class OutrayWindowTest : public MailWindowsFixture {
 protected:
  void SetUp() override {
    MailWindowsFixture::SetUp();
    Sot_RegisterOutray();
  }
  void TearDown() override {
    Sot_HideOutrayWindow();
    MailWindowsFixture::TearDown();
  }

  // Opens the Out Tray as the control panel's button does; its shell.
  Widget openOutray() {
    EXPECT_NE(gptFolderWin, nullptr);
    if (gptFolderWin == nullptr) return nullptr;
    EXPECT_EQ(Ucc_OpenChild(gptFolderWin, 2, UCC_MODE_EDIT), 0) << tGlobalError.lowText;
    EXPECT_NE(soutray::gptOutrayWin, nullptr);
    return Wot_GetOutrayShell();
  }

  // The lines the two records stand for, laid out as the window lays its
  // lines out: the held messages, then the pending entries.
  static std::vector<std::string> recordLines() {
    ColumnStops stops{};
    Ula_SortLayoutColumns(tGlobalConfig.OutrayLayout, stops);
    std::vector<std::string> out;
    const struct {
      const WindowRecord* win;
      int kind;
    } parts[] = {{gptOutTrayWin, ULA_KIND_HELD}, {gptPendingWin, ULA_KIND_PENDING}};
    for (const auto& part : parts) {
      for (const ChildRecord* c = part.win->FirstChild; c != nullptr; c = c->Next) {
        out.push_back(Vgl_FormatString(Ula_FormatChildString(&c->Attr, tGlobalConfig.OutrayLayout, part.kind),
                                       stops));
      }
    }
    return out;
  }

  static void expectTitles(Widget list, const std::vector<std::string>& titles) {
    const std::vector<std::string> items = listItems(list);
    ASSERT_EQ(items.size(), titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
      EXPECT_EQ(items[i].rfind(titles[i], 0), 0u) << i << ": " << items[i];
    }
  }
};

TEST_F(OutrayWindowTest, MenusCarryTheirLabelsMnemonicsAndAccelerators) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget shell = openOutray();
  ASSERT_NE(shell, nullptr);
  EXPECT_STREQ(XtName(shell), "woutray");
  EXPECT_EQ(shellTitle(shell), "Out Tray");

  struct Entry {
    const char* name;
    const char* label;
    char mnemonic;
    const char* acceleratorText;  // NULL: none
  };
  const Entry entries[] = {
      {"menu2_top_b7", "Action", 'A', nullptr},
      {"menu2_p1_b12", "Send a Message", 'S', "Ctrl+S"},
      {"menu2_p1_b9", "Close Out Tray", 'C', nullptr},
      {"menu2_top_b6", "Items", 'I', nullptr},
      {"menu2_p2_b23", "Open", 'O', nullptr},
      {"menu2_p2_b22", "Print", 'P', "Ctrl+P"},
      {"menu2_p2_b7", "Attributes ...", 'A', nullptr},
      {"menu2_p2_b16", "Delete", 'D', "Del"},
      {"menu2_top_b5", "View", 'V', nullptr},
      {"otSortDate", "Sort By Date", 'D', nullptr},
      {"otSortTitle", "Sort By Title", 'T', nullptr},
      {"otSortType", "sort By Status", 'S', nullptr},
      {"otSortReverse", "Reverse Sort", 'R', nullptr},
      {"itHelpMenu1", "Help", 'H', nullptr},
      {"menu2_p4_b5", "Index", 'I', nullptr},
      {"menu2_p4_b6", "Help On Out Tray", 'H', "F1"},
      {"menu2_p4_b7", "Using Help", 'U', nullptr},
      {"menu2_p4_b8", "About Amberlin Client ...", 'A', nullptr},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    Widget w = child(shell, e.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(compoundText(w, XmNlabelString), e.label);
    KeySym mnemonic = 0;
    XtVaGetValues(w, XmNmnemonic, &mnemonic, nullptr);
    EXPECT_EQ(mnemonic, static_cast<KeySym>(e.mnemonic));
    if (e.acceleratorText != nullptr) {
      EXPECT_EQ(compoundText(w, XmNacceleratorText), e.acceleratorText);
      const char* accelerator = nullptr;
      XtVaGetValues(w, XmNaccelerator, &accelerator, nullptr);
      EXPECT_NE(accelerator, nullptr);
    }
  }
  for (const char* separator : {"menu2_p1_b10", "menu2_p2_b6", "menu2_p3_b4"}) {
    EXPECT_NE(child(shell, separator), nullptr);
  }
  // The Help cascade sits at the right of the menu bar.
  Widget help = nullptr;
  XtVaGetValues(child(shell, "itMenuBar1"), XmNmenuHelpWidget, &help, nullptr);
  EXPECT_EQ(help, child(shell, "itHelpMenu1"));
}

TEST_F(OutrayWindowTest, ShowsHeldThenPendingLinesSortsFromTheViewMenuAndKeepsItsGeometry) {
  ASSERT_TRUE(testsupport::startWindowManager());
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  const WindowPos configured = tGlobalConfig.OutrayPos;
  Widget shell = openOutray();
  ASSERT_NE(shell, nullptr);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  ASSERT_TRUE(pumpUntil([&] { return isMapped(shell); }));

  // The heading: the four column names, each starting on its column.
  const std::string heading = compoundText(child(shell, "itHeadingLabel1"), XmNlabelString);
  const struct {
    const char* name;
    int layoutIndex;
  } columns[] = {{"Title", 0}, {"Sender", 1}, {"Status", 2}, {"Submitted", 3}};
  for (const auto& c : columns) {
    SCOPED_TRACE(c.name);
    const int start = tGlobalConfig.OutrayLayout[c.layoutIndex];
    if (start < 0) {
      EXPECT_EQ(heading.find(c.name), std::string::npos);
      continue;
    }
    ASSERT_GE(heading.size(), static_cast<size_t>(start) + std::strlen(c.name)) << heading;
    EXPECT_EQ(heading.substr(static_cast<size_t>(start), std::strlen(c.name)), c.name) << heading;
  }

  // The sample's two held messages, then its two Pending entries: one
  // awaiting acknowledgement, one deferred.
  Widget list = child(shell, "otScrolledList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(listItems(list), recordLines());
  expectTitles(list, {"Draft: team lunch", "Draft: budget request", "Order confirmation", "Happy new year"});
  const std::vector<std::string> items = listItems(list);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_NE(items[0].find("HELD"), std::string::npos) << items[0];
  EXPECT_NE(items[2].find("PENDING ACK"), std::string::npos) << items[2];
  EXPECT_NE(items[3].find("Deferred Until"), std::string::npos) << items[3];
  EXPECT_EQ(soutray::gOutrayChildCount, 2);
  EXPECT_TRUE(XmToggleButtonGadgetGetState(child(shell, "otSortDate")));

  // Sorting from the View menu sorts each part on its own; the menu shows
  // the one order in force.
  struct SortCase {
    const char* toggle;
    bool reverseAfter;
    std::vector<std::string> titles;
  };
  const SortCase cases[] = {
      {"otSortTitle", false, {"Draft: budget request", "Draft: team lunch", "Happy new year", "Order confirmation"}},
      {"otSortReverse", true, {"Draft: team lunch", "Draft: budget request", "Order confirmation", "Happy new year"}},
      {"otSortReverse", false, {"Draft: budget request", "Draft: team lunch", "Happy new year", "Order confirmation"}},
      // By status (deferred date): the deferred entry after the one that is not.
      {"otSortType", false, {"Draft: team lunch", "Draft: budget request", "Order confirmation", "Happy new year"}},
      {"otSortDate", false, {"Draft: team lunch", "Draft: budget request", "Order confirmation", "Happy new year"}},
  };
  const char* const sortToggles[] = {"otSortDate", "otSortTitle", "otSortType"};
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.toggle);
    Widget toggle = child(shell, c.toggle);
    ASSERT_NE(toggle, nullptr);
    XmToggleButtonGadgetSetState(toggle, !XmToggleButtonGadgetGetState(toggle), True);
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(GlobalInCallbackLoop, 0);
    EXPECT_EQ(listItems(list), recordLines());
    expectTitles(list, c.titles);
    EXPECT_EQ(XmToggleButtonGadgetGetState(child(shell, "otSortReverse")) == True, c.reverseAfter);
    if (std::string(c.toggle) != "otSortReverse") {
      for (const char* other : sortToggles) {
        EXPECT_EQ(XmToggleButtonGadgetGetState(child(shell, other)) == True, std::string(other) == c.toggle)
            << other;
      }
    }
  }

  // The window opened with the configured size.
  Dimension width = 0, height = 0;
  XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
  EXPECT_EQ(width, configured.width);
  EXPECT_EQ(height, configured.height);

  // Closing from the menu and from the window manager: the window goes, its
  // geometry is kept, and the next open shows the same window again with
  // that geometry and the same lines.
  struct CloseCase {
    const char* how;
    Dimension width, height;
  };
  const CloseCase closes[] = {{"Close Out Tray", 700, 260}, {"WM_DELETE_WINDOW", 640, 300}};
  for (const CloseCase& c : closes) {
    SCOPED_TRACE(c.how);
    XtVaSetValues(shell, XmNwidth, c.width, XmNheight, c.height, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
      Dimension w = 0, h = 0;
      XtVaGetValues(shell, XmNwidth, &w, XmNheight, &h, nullptr);
      return w == c.width && h == c.height;
    }));
    if (std::string(c.how) == "WM_DELETE_WINDOW") {
      sendDeleteWindow(shell);
      ASSERT_TRUE(pumpUntil([] { return soutray::gptOutrayWin == nullptr; }));
    } else {
      pressButton(child(shell, "menu2_p1_b9"));
    }
    EXPECT_EQ(soutray::gptOutrayWin, nullptr);
    EXPECT_EQ(gptOutTrayWin, nullptr);  // released at the server
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_TRUE(pumpUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(tGlobalConfig.OutrayPos.width, c.width);
    EXPECT_EQ(tGlobalConfig.OutrayPos.height, c.height);
    EXPECT_TRUE(listItems(list).empty());

    Widget again = openOutray();
    EXPECT_EQ(again, shell);
    EXPECT_TRUE(pumpUntil([&] { return isMapped(shell); }));
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(listItems(list), recordLines());
    EXPECT_EQ(listItems(list).size(), 4u);
  }
}

// The Help menu asks for the Out Tray's topics; About shows the About box.
std::vector<std::string> gHelpShown;
int gAboutShown = 0;
const ShpView kRecordingHelpView = {
    [](int, int, int, int, int) { gHelpShown.push_back("show"); },
    [](int*, int*, int*, int*) {},
    [](const char*, const char*) {},
    [](int, const char*) {},
};

TEST_F(OutrayWindowTest, TheHelpMenuAsksForTheOutTraysTopics) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget shell = openOutray();
  ASSERT_NE(shell, nullptr);
  gHelpShown.clear();
  gAboutShown = 0;
  const ShpView* oldView = Shp_SetView(&kRecordingHelpView);
  SdgAboutHook oldAbout = Sdg_SetAboutHook([](const char*, const char*) { ++gAboutShown; });
  std::FILE* trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  Utr_SetStream(trace);
  Utr_InitTrace();
  const int oldLevel = GlobalTracingLevel;
  GlobalTracingLevel = TRACE_MSGS;
  const size_t before = sim_->events("command").size();
  for (const char* entry : {"menu2_p4_b5", "menu2_p4_b6", "menu2_p4_b7", "menu2_p4_b8"}) {
    pressButton(child(shell, entry));
  }
  GlobalTracingLevel = oldLevel;
  Utr_TermTrace();
  Utr_SetStream(nullptr);
  Sdg_SetAboutHook(oldAbout);
  Shp_SetView(oldView);
  std::rewind(trace);
  std::vector<std::string> contexts;
  char line[512];
  while (std::fgets(line, sizeof line, trace) != nullptr) {
    int context = 0;
    const char* at = std::strstr(line, "Looking for help context ");
    if (at != nullptr && std::sscanf(at, "Looking for help context %d", &context) == 1) {
      contexts.push_back(std::to_string(context));
    }
  }
  std::fclose(trace);
  // Index, Help On Out Tray, Using Help; About is the About box.
  EXPECT_EQ(contexts, (std::vector<std::string>{"5002", "5101", "5003"}));
  EXPECT_EQ(gAboutShown, 1);
  EXPECT_EQ(sim_->events("command").size(), before);  // no command reached the server
  EXPECT_EQ(GlobalInCallbackLoop, 0);
}

// Opening a held message from the list: there is no send window in this
// version, so the command says so and nothing is opened at the server.
TEST_F(OutrayWindowTest, OpeningAHeldMessageSaysTheSendWindowIsMissing) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget shell = openOutray();
  ASSERT_NE(shell, nullptr);
  Widget list = child(shell, "otScrolledList");
  const size_t before = sim_->events("command").size();
  XmListSelectPos(list, 1, False);
  XmListCallbackStruct cbs{};
  cbs.reason = XmCR_DEFAULT_ACTION;
  cbs.item_position = 1;
  XtCallCallbacks(list, XmNdefaultActionCallback, &cbs);
  ASSERT_EQ(gErrorTitles.size(), 1u);
  EXPECT_EQ(gErrorTitles[0], "Error No. 3152-1298");
  EXPECT_EQ(sim_->events("command").size(), before);
  EXPECT_EQ(GlobalInCallbackLoop, 0);
}

}  // namespace
