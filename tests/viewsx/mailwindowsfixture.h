// Shared set-up of the tests of the real mail windows: the toolkit with the
// message text's actions, a copy of the sample mailbox served by the
// emulator, a login through the login window, the In Tray opened as its
// panel button does and a message opened by the list's default action; and
// the helpers that read back what the windows show.
#pragma once

#include <gtest/gtest.h>

#include "emulator.h"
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

namespace mailwindows {

// The titles of the error boxes shown (through the error-box hook).
inline std::vector<std::string> gErrorTitles;
inline void recordingErrorBox(const char*, const char* title, int) { gErrorTitles.push_back(title); }
inline int answeringQuestion(const char*, const char*, const char*, const char*) { return 1; }

// The message text's actions, registered as the program registers them.
inline XtActionsRec gActions[] = {
    {const_cast<char*>("MsgMouseClick"), Wms_MsgMouseClick},
    {const_cast<char*>("MsgMouseDoubleClick"), Wms_MsgMouseDoubleClick},
    {const_cast<char*>("ShiftMsgMouseClick"), Wms_ShiftMsgMouseClick},
    {const_cast<char*>("CntrlMsgMouseClick"), Wms_CntrlMsgMouseClick},
    {const_cast<char*>("MsgDeslectAll"), Wms_MsgDeslectAll},
    {const_cast<char*>("MsgSelectPrev"), Wms_MsgSelectPrev},
    {const_cast<char*>("MsgSelectNext"), Wms_MsgSelectNext},
    {const_cast<char*>("MsgOpen"), Wms_MsgOpen},
};

inline Widget child(Widget top, const char* name) {
  Widget w = XtNameToWidget(top, (std::string("*") + name).c_str());
  EXPECT_NE(w, nullptr) << "no widget " << name;
  return w;
}

inline std::string shellTitle(Widget shell) {
  const char* title = nullptr;
  XtVaGetValues(shell, XmNtitle, &title, nullptr);
  return title != nullptr ? title : "";
}

// Dispatches events and timers until done() holds or 20 s have passed.
inline bool pumpUntil(const std::function<bool()>& done) {
  const testsupport::Toolkit& tk = testsupport::toolkit();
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

inline bool readEnded() { return GlobalInCallbackLoop == 0 && gptCurrentUpdateWin == nullptr; }

inline bool isMapped(Widget shell) {
  XSync(XtDisplay(shell), False);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) == 0) return false;
  return attributes.map_state != IsUnmapped;
}

inline std::vector<std::string> listItems(Widget list) {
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

inline std::string textOf(Widget text) {
  char* value = XmTextGetString(text);
  std::string out = value != nullptr ? value : "";
  XtFree(value);
  return out;
}

// A text as the reader shows it: every line two blanks, the line, newline.
inline std::string shown(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

// A creation date as a message's heading block shows it: UTC, in the C
// locale.
inline std::string utcDate(long created) {
  const std::time_t t = static_cast<std::time_t>(created);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&tm, "%d %b %Y %H:%M");
  return out.str();
}

// One part of a message as the window should show it.
struct ExpectedPart {
  std::string title;
  std::vector<std::string> lines;
};

// A button press on the line of the text position, scrolled into view: the
// event the translation would pass to the action.
inline XEvent clickAt(Widget text, XmTextPosition position) {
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

// The shown message window of the message with that title, NULL when none.
inline WindowRecord* shownMessage(const std::string& title) {
  for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
    if (w->Attr.Type == OBJ_MESSAGE && w->State == UWL_STATE_SHOWN && w->Attr.Title != nullptr &&
        title == w->Attr.Title) {
      return w;
    }
  }
  return nullptr;
}

// A copy of the sample mailbox (reading clears unread flags in the store).
class MailboxCopy {
 public:
  MailboxCopy() {
    char pattern[] = "/tmp/amlin-views-XXXXXX";
    path_ = mkdtemp(pattern);
    std::filesystem::copy(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", path_,
                          std::filesystem::copy_options::recursive);
  }
  ~MailboxCopy() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class MailWindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UxTopLevel = testsupport::toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
    static bool actionsAdded = false;
    if (!actionsAdded) {
      XtAppAddActions(testsupport::toolkit().app, gActions, XtNumber(gActions));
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

  // Logs in through the login window; the panel's shell.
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
    testsupport::pressButton(child(shell, "loLoginButtonGgt"));
    return Wcw_GetContrlWindow();
  }

  // Opens the In Tray as its panel button does; its shell.
  Widget openIntray() {
    EXPECT_NE(gptFolderWin, nullptr);
    if (gptFolderWin == nullptr) return nullptr;
    EXPECT_EQ(Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY), 0);
    EXPECT_NE(gptIntrayWin, nullptr);
    return Win_GetIntrayShell();
  }

  // The list position of the first line that starts with `prefix`, 0 when
  // none.
  static int positionOf(Widget list, const std::string& prefix) {
    const std::vector<std::string> items = listItems(list);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].rfind(prefix, 0) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
  }

  // Opens the message whose In Tray line starts with `linePrefix` by the
  // list's default action; the record of its shown window, NULL when none.
  static WindowRecord* openMessageByLine(Widget list, const std::string& linePrefix, const std::string& title) {
    const int position = positionOf(list, linePrefix);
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

  MailboxCopy mailbox_;
  std::unique_ptr<testsupport::Emulator> sim_;
  SerErrorBoxHook previousBox_ = nullptr;
  SdgQuestionHook previousQuestion_ = nullptr;
};

}  // namespace mailwindows
