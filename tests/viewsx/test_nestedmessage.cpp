// A message carried inside a message (the sample's "Fwd: Delivery
// schedule"), in real windows logged in against the emulator: the outer
// message's window shows the nested message as a part; a double click on
// that part opens it in a second message window that reads its own heading
// block and parts; closing the outer window first leaves its record half
// open until the nested window closes, and then both lists are released at
// the server.
#include <gtest/gtest.h>

#include "emulator.h"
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
#include "sintray.h"
#include "slogin.h"
#include "smesage.h"
#include "ucontain.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "wcontrl.h"
#include "wintray.h"
#include "wlogin.h"
#include "wmesage.h"
#include "xmwrap.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::pressButton;
using testsupport::toolkit;

std::vector<std::string> gErrorTitles;
void recordingErrorBox(const char*, const char* title, int) { gErrorTitles.push_back(title); }
int answeringQuestion(const char*, const char*, const char*, const char*) { return 1; }

XtActionsRec gActions[] = {
    {const_cast<char*>("MsgMouseClick"), Wms_MsgMouseClick},
    {const_cast<char*>("MsgMouseDoubleClick"), Wms_MsgMouseDoubleClick},
    {const_cast<char*>("ShiftMsgMouseClick"), Wms_ShiftMsgMouseClick},
    {const_cast<char*>("CntrlMsgMouseClick"), Wms_CntrlMsgMouseClick},
    {const_cast<char*>("MsgDeslectAll"), Wms_MsgDeslectAll},
    {const_cast<char*>("MsgSelectPrev"), Wms_MsgSelectPrev},
    {const_cast<char*>("MsgSelectNext"), Wms_MsgSelectNext},
    {const_cast<char*>("MsgOpen"), Wms_MsgOpen},
};

Widget child(Widget top, const char* name) {
  Widget w = XtNameToWidget(top, (std::string("*") + name).c_str());
  EXPECT_NE(w, nullptr) << "no widget " << name;
  return w;
}

std::string shellTitle(Widget shell) {
  const char* title = nullptr;
  XtVaGetValues(shell, XmNtitle, &title, nullptr);
  return title != nullptr ? title : "";
}

// Dispatches events and timers until done() holds or 20 s have passed.
bool pumpUntil(const std::function<bool()>& done) {
  const testsupport::Toolkit& tk = toolkit();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  XSync(tk.display, False);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    if (XtAppPending(tk.app) != 0) {
      XtAppProcessEvent(tk.app, XtIMAll);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      XSync(tk.display, False);
    }
  }
  return true;
}

bool readEnded() { return GlobalInCallbackLoop == 0 && gptCurrentUpdateWin == nullptr; }

bool isMapped(Widget shell) {
  XSync(XtDisplay(shell), False);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) == 0) return false;
  return attributes.map_state != IsUnmapped;
}

std::vector<std::string> listItems(Widget list) {
  XmStringTable items = nullptr;
  int count = 0;
  XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    char* text = static_cast<char*>(
        XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    out.push_back(text != nullptr ? text : "");
    XtFree(text);
  }
  return out;
}

std::string textOf(Widget text) {
  char* value = XmTextGetString(text);
  std::string out = value != nullptr ? value : "";
  XtFree(value);
  return out;
}

// A text as the reader shows it: every line two blanks, the line, newline.
std::string shown(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

std::string utcDate(long created) {
  const std::time_t t = static_cast<std::time_t>(created);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&tm, "%d %b %Y %H:%M");
  return out.str();
}

// The sample's "Fwd: Delivery schedule" (data/mailbox/store/demo): from
// Carol Browning to Ann Miller, cc the demo user, a short text, and the
// nested message "Delivery schedule" by Hans Mueller with a list and a text.
const std::string kOuterTitle = "Fwd: Delivery schedule";
const std::string kNestedTitle = "Delivery schedule";
const std::string kCarol = "Browning / Carol / Legal / Globex / GB";
const std::string kHans = "Mueller / Hans / Einkauf / Initech / DE";
const std::vector<std::string> kOuterHeading = {"Subject: Fwd: Delivery schedule", "From: " + kCarol,
                                                "To: Miller / Ann / Acme / US", "Cc: DEMO / ORG",
                                                "Date: " + utcDate(1765440000)};
const std::vector<std::string> kOuterList = {"From: " + kCarol, "To: Miller / Ann / Acme / US",
                                             "Cc: DEMO / ORG"};
const std::vector<std::string> kOuterText = {"Ann, see the schedule below."};
const std::vector<std::string> kNestedText = {"Delivery schedule for December:", "Monday     pallets 1-4",
                                              "Wednesday  pallets 5-8", "Friday     the invoice"};
// The nested message's own heading block: its title, its creator, the TO
// names of its own list, its own date.
const std::vector<std::string> kNestedHeading = {"Subject: Delivery schedule", "From: " + kHans,
                                                 "To: " + kCarol, "Date: " + utcDate(1765353000)};
const std::vector<std::string> kNestedList = {"From: " + kHans, "To: " + kCarol};

struct ExpectedPart {
  std::string title;
  std::vector<std::string> lines;
};

// A copy of the sample mailbox (reading clears unread flags in the store).
class MailboxCopy {
 public:
  MailboxCopy() {
    char pattern[] = "/tmp/amlin-nested-XXXXXX";
    path_ = mkdtemp(pattern);
    std::filesystem::copy(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", path_,
                          std::filesystem::copy_options::recursive);
  }
  ~MailboxCopy() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

WindowRecord* shownMessage(const std::string& title) {
  for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
    if (w->Attr.Type == OBJ_MESSAGE && w->State == UWL_STATE_SHOWN && w->Attr.Title != nullptr &&
        title == w->Attr.Title) {
      return w;
    }
  }
  return nullptr;
}

bool recordExists(const WindowRecord* record) {
  for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
    if (w == record) return true;
  }
  return false;
}

// A button press on the text position, scrolled into view.
XEvent clickAt(Widget text, XmTextPosition position) {
  XmTextSetTopCharacter(text, position);
  Position x = 0, y = 0;
  const Boolean visible = XmTextPosToXY(text, position, &x, &y);
  EXPECT_TRUE(visible) << "position " << position << " not shown";
  XEvent event{};
  event.xbutton.type = ButtonPress;
  event.xbutton.display = XtDisplay(text);
  event.xbutton.window = XtWindow(text);
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.button = Button1;
  event.xbutton.time = CurrentTime;
  return event;
}

class NestedMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
    static bool actionsAdded = false;
    if (!actionsAdded) {
      XtAppAddActions(toolkit().app, gActions, XtNumber(gActions));
      actionsAdded = true;
    }
    tGlobalConfig = Sco_DefaultConfiguration();
    tGlobalConfig.NotConfigured = 0;
    tGlobalConfig.FileTypeVersion = 1;
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    Err_Clear();
    gErrorTitles.clear();
    previousBox_ = Ser_SetErrorBoxHook(recordingErrorBox);
    previousQuestion_ = Sdg_SetQuestionHook(answeringQuestion);
    Scw_RegisterControlPanel();
    Sin_RegisterIntray();
    Sms_RegisterMessage();
    testsupport::EmulatorOptions options;
    options.mailbox = mailbox_.path();
    sim_ = std::make_unique<testsupport::Emulator>(options);
  }
  void TearDown() override {
    for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
      if ((w->Attr.Type == OBJ_MESSAGE || w->Attr.Type == OBJ_REPORT) && w->State == UWL_STATE_SHOWN) {
        Sms_HideMesageWindow(w);
      }
    }
    Sin_HideIntrayWindow();
    if (Wcw_GetContrlWindow() != nullptr) Wcw_CloseContrlWindow(nullptr, nullptr, nullptr, nullptr);
    if (Wlo_GetLoginWindow() != nullptr) Wlo_CloseLoginWindow(nullptr, nullptr, nullptr, nullptr);
    Imi_Disconnect();
    while (Uwl_GetFirstWindow() != nullptr) Uwl_DeleteWin(Uwl_GetFirstWindow());
    gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
    gptRootWin = nullptr;
    Ucc_ClearWindowModules();
    testsupport::processPending();
    Ser_SetErrorBoxHook(previousBox_);
    Sdg_SetQuestionHook(previousQuestion_);
    tGlobalConfig = Sco_DefaultConfiguration();
    GlobalInCallbackLoop = 0;
    GlobalOpenEditCount = 0;
    Err_Clear();
    GlobalCurrentWindow = UxTopLevel;
    sim_.reset();
  }

  Widget login() {
    Slo_ShowLoginWindow();
    Widget shell = Wlo_GetLoginWindow();
    EXPECT_NE(shell, nullptr);
    if (shell == nullptr) return nullptr;
    Widget field = child(shell, "loPasswdText");
    for (char c : std::string("amberlin")) {
      const char one[2] = {c, '\0'};
      XmTextInsert(field, XmTextFieldGetLastPosition(field), const_cast<char*>(one));
    }
    pressButton(child(shell, "loLoginButtonGgt"));
    return Wcw_GetContrlWindow();
  }

  Widget openIntray() {
    EXPECT_NE(gptFolderWin, nullptr);
    if (gptFolderWin == nullptr) return nullptr;
    EXPECT_EQ(Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY), 0);
    EXPECT_NE(gptIntrayWin, nullptr);
    return Win_GetIntrayShell();
  }

  // Opens the message whose In Tray line starts with `linePrefix` by the
  // list's default action; its record.
  WindowRecord* openMessage(Widget list, const std::string& linePrefix, const std::string& title) {
    const std::vector<std::string> items = listItems(list);
    int position = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].rfind(linePrefix, 0) == 0) position = static_cast<int>(i) + 1;
    }
    EXPECT_GT(position, 0) << linePrefix;
    if (position == 0) return nullptr;
    XmListDeselectAllItems(list);
    XmListSelectPos(list, position, False);
    XmListCallbackStruct cbs{};
    cbs.reason = XmCR_DEFAULT_ACTION;
    cbs.item_position = position;
    XtCallCallbacks(list, XmNdefaultActionCallback, &cbs);
    WindowRecord* win = shownMessage(title);
    EXPECT_NE(win, nullptr) << "no message window shown for " << title;
    return win;
  }

  // The whole text of a message: its heading block, then every part under
  // its heading.
  static std::string expectedText(const WindowRecord* win, const std::vector<std::string>& body,
                                  const std::vector<ExpectedPart>& parts) {
    std::string out = shown(body);
    const ChildRecord* c = win->FirstChild;
    for (size_t i = 0; i < parts.size(); ++i, c = c->Next) {
      EXPECT_NE(c, nullptr);
      if (c == nullptr) break;
      EXPECT_STREQ(c->Attr.Title, parts[i].title.c_str());
      out += "Item " + std::to_string(i + 1) + " - " + parts[i].title + " (" + Sco_GetTypeText(c->Attr.Type) +
             ")\n\n" + shown(parts[i].lines);
    }
    EXPECT_EQ(c, nullptr) << "more parts than expected";
    return out;
  }

  // The commands `code` the emulator logged with field 3 = `list`.
  size_t commandsOn(const char* code, int list) const {
    size_t n = 0;
    for (const auto& line : sim_->events("command")) {
      n += line.size() > 4 && line[1] == code && line[4] == std::to_string(list) ? 1 : 0;
    }
    return n;
  }

  MailboxCopy mailbox_;
  std::unique_ptr<testsupport::Emulator> sim_;
  SerErrorBoxHook previousBox_ = nullptr;
  SdgQuestionHook previousQuestion_ = nullptr;
};

TEST_F(NestedMessageTest, ADoubleClickOnTheNestedPartOpensItInASecondWindowThatOutlivesTheOuterOne) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget intray = openIntray();
  ASSERT_NE(intray, nullptr);
  Widget list = child(intray, "itScrolledList");

  // The In Tray line shows the title cut to its column.
  WindowRecord* outer = openMessage(list, kOuterTitle.substr(0, 15), kOuterTitle);
  ASSERT_NE(outer, nullptr);
  const WindowHandle outerHandle = outer->Handle;
  Widget outerShell = Wms_GetShell(outerHandle);
  ASSERT_NE(outerShell, nullptr);
  EXPECT_EQ(shellTitle(outerShell), "Message - " + kOuterTitle);
  ASSERT_TRUE(pumpUntil(readEnded));
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];

  // The outer message: its own heading block, its list and text, and the
  // nested message as its third part, read as the nested message's texts.
  Widget outerText = Wms_GetText(outerHandle);
  ASSERT_NE(outerText, nullptr);
  const std::string expected = expectedText(
      outer, kOuterHeading,
      {{"Distribution", kOuterList}, {"Message text", kOuterText}, {kNestedTitle, kNestedText}});
  ASSERT_EQ(textOf(outerText), expected);
  ASSERT_EQ(Wms_GetItemCount(outerHandle), 4);

  // The nested part: where its heading starts in the text.
  const std::string heading = "Item 3 - " + kNestedTitle + " (";
  const size_t at = expected.find(heading);
  ASSERT_NE(at, std::string::npos);
  XmTextPosition start = 0;
  for (int i = 0; i < 3; ++i) start += Wms_GetItemLength(outerHandle, i);
  ASSERT_EQ(static_cast<size_t>(start), at) << "part 3 starts at its heading";

  // A double click on the first line of the part's own text.
  XEvent event = clickAt(outerText, static_cast<XmTextPosition>(expected.find("\n\n", at) + 4));
  XtCallActionProc(outerText, "MsgMouseDoubleClick", &event, nullptr, 0);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];

  WindowRecord* nested = shownMessage(kNestedTitle);
  ASSERT_NE(nested, nullptr) << "no second message window";
  EXPECT_EQ(nested->Parent, outer);
  const WindowHandle nestedHandle = nested->Handle;
  Widget nestedShell = Wms_GetShell(nestedHandle);
  ASSERT_NE(nestedShell, nullptr);
  EXPECT_NE(nestedShell, outerShell);
  EXPECT_EQ(shellTitle(nestedShell), "Message - " + kNestedTitle);
  ASSERT_TRUE(pumpUntil(readEnded));
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_EQ(textOf(Wms_GetText(nestedHandle)),
            expectedText(nested, kNestedHeading, {{"Distribution", kNestedList}, {"Message text", kNestedText}}));
  EXPECT_EQ(Wms_GetItemCount(nestedHandle), 3);
  EXPECT_EQ(textOf(outerText), expected) << "the outer window is left as it was";

  // The nested message's list came from the outer message's list and the
  // part's ItemRef (3).
  const int outerList = outer->ListRef;
  const int nestedList = nested->ListRef;
  ASSERT_NE(outerList, -1);
  ASSERT_NE(nestedList, -1);
  EXPECT_NE(outerList, nestedList);
  size_t opened = 0;
  for (const auto& line : sim_->events("command")) {
    opened += line.size() > 5 && line[1] == "120" && line[4] == std::to_string(outerList) && line[5] == "3" ? 1 : 0;
  }
  EXPECT_EQ(opened, 1u);

  // Closing the outer window while the nested one is open: the window goes,
  // its record stays half open and its list held; the nested window stays.
  ASSERT_TRUE(pumpUntil([&] { return isMapped(outerShell) && isMapped(nestedShell); }));
  pressButton(child(outerShell, "msCloseMessage"));
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  ASSERT_TRUE(recordExists(outer));
  EXPECT_EQ(outer->State, UWL_STATE_HALFOPEN);
  EXPECT_TRUE(pumpUntil([&] { return !isMapped(outerShell); }));
  EXPECT_TRUE(isMapped(nestedShell));
  EXPECT_EQ(shownMessage(kNestedTitle), nested);
  EXPECT_EQ(commandsOn("125", outerList), 0u);
  EXPECT_EQ(commandsOn("125", nestedList), 0u);

  // Closing the nested window closes both at the server.
  pressButton(child(nestedShell, "msCloseMessage"));
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_FALSE(recordExists(nested));
  EXPECT_FALSE(recordExists(outer));
  EXPECT_TRUE(pumpUntil([&] { return !isMapped(nestedShell); }));
  EXPECT_EQ(commandsOn("125", nestedList), 1u);
  EXPECT_EQ(commandsOn("125", outerList), 1u);
  // The In Tray stays open.
  EXPECT_NE(gptIntrayWin, nullptr);
}

}  // namespace
