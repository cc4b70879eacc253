// Shared set-up of the tests of the control panel and the dialogs it opens:
// the session's configuration, the error and question boxes replaced by the
// test's own hooks, the control panel registered, a login through the login
// window, and a tear-down that leaves no window, session or hook behind.
#pragma once

#include <gtest/gtest.h>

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
#include "wcontrl.h"
#include "wlogin.h"
#include "xmwrap.h"

#include <cstdio>
#include <string>

namespace testsupport {

// The descendant of `top` named `name` (a failure when there is none).
inline Widget child(Widget top, const char* name) {
  Widget w = XtNameToWidget(top, (std::string("*") + name).c_str());
  EXPECT_NE(w, nullptr) << "no widget " << name;
  return w;
}

class PanelFixture : public ::testing::Test {
 protected:
  PanelFixture(SerErrorBoxHook errorBox, SdgQuestionHook question) : errorBox_(errorBox), question_(question) {}

  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
    tGlobalConfig = Sco_DefaultConfiguration();
    tGlobalConfig.NotConfigured = 0;
    tGlobalConfig.FileTypeVersion = 1;  // as new as the server's: no download
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    Err_Clear();
    previousBox_ = Ser_SetErrorBoxHook(errorBox_);
    previousQuestion_ = Sdg_SetQuestionHook(question_);
    Scw_RegisterControlPanel();
  }

  void TearDown() override {
    if (Wcw_GetContrlWindow() != nullptr) Wcw_CloseContrlWindow(nullptr, nullptr, nullptr, nullptr);
    if (Wlo_GetLoginWindow() != nullptr) Wlo_CloseLoginWindow(nullptr, nullptr, nullptr, nullptr);
    Imi_Disconnect();
    while (Uwl_GetFirstWindow() != nullptr) Uwl_DeleteWin(Uwl_GetFirstWindow());
    gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
    gptRootWin = nullptr;
    Ucc_ClearWindowModules();
    processPending();
    Ser_SetErrorBoxHook(previousBox_);
    Sdg_SetQuestionHook(previousQuestion_);
    tGlobalConfig = Sco_DefaultConfiguration();
    GlobalInCallbackLoop = 0;
    Err_Clear();
    GlobalCurrentWindow = UxTopLevel;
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
    pressButton(child(shell, "loLoginButtonGgt"));
    return Wcw_GetContrlWindow();
  }

 private:
  SerErrorBoxHook errorBox_;
  SdgQuestionHook question_;
  SerErrorBoxHook previousBox_ = nullptr;
  SdgQuestionHook previousQuestion_ = nullptr;
};

}  // namespace testsupport
