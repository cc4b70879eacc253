// The login window, the login logic, the user and server dialog and the
// start-up sequence, in the test process: the password masking on a real
// "wlogin" instance, what a failed login leaves behind, the Config command,
// and what start-up does with errors it shows, errors it does not show, and
// a user the access file refuses.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "programrun.h"
#include "xtoolkit.h"

#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "isystem.h"
#include "sconfig.h"
#include "serror.h"
#include "slogin.h"
#include "sstartup.h"
#include "ucontain.h"
#include "utrace.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "wconfig.h"
#include "wlogin.h"
#include "xmwrap.h"

#include <X11/IntrinsicP.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using programtest::TempDir;
using testsupport::DestroyWatch;
using testsupport::pressButton;
using testsupport::runFromTimer;
using testsupport::toolkit;
using testsupport::watchDestroy;

// ---- The error box, scripted ----

struct ShownError {
  std::string title;
  std::string message;
  size_t commandsLogged;  // emulator commands logged when the box came up
};
std::vector<ShownError> gErrors;
const testsupport::Emulator* gSim = nullptr;

void recordingErrorBox(const char* message, const char* title, int) {
  gErrors.push_back({title, message, gSim != nullptr ? gSim->events("command").size() : 0});
}

// ---- Helpers ----

std::string fieldText(Widget field) {
  char* text = XmTextFieldGetString(field);
  std::string value = text != nullptr ? text : "";
  XtFree(text);
  return value;
}

std::string shellTitle(Widget shell) {
  const char* title = nullptr;
  XtVaGetValues(shell, XmNtitle, &title, nullptr);
  return title != nullptr ? title : "";
}

Widget child(Widget top, const char* name) {
  Widget w = XtNameToWidget(top, (std::string("*") + name).c_str());
  EXPECT_NE(w, nullptr) << "no widget " << name;
  return w;
}

// True when every byte of the password buffer from `from` on is zero.
bool storeZeroFrom(size_t from) {
  size_t size = 0;
  const char* store = Wlo_PasswordStorage(&size);
  for (size_t i = from; i < size; i++) {
    if (store[i] != '\0') return false;
  }
  return true;
}

// Types one character at a time at the end of the field, as the keyboard
// does.
void typeChars(Widget field, const std::string& text) {
  for (char c : text) {
    const char one[2] = {c, '\0'};
    XmTextInsert(field, XmTextFieldGetLastPosition(field), one);
  }
}

// The popup shells of the application shell.
Cardinal popupCount() { return UxTopLevel->core.num_popups; }

// What was traced while body ran, with message and function tracing on.
std::string traceOf(const std::function<void()>& body) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  Utr_SetStream(stream);
  Utr_InitTrace();
  const int level = GlobalTracingLevel;
  GlobalTracingLevel = TRACE_MSGS | TRACE_FUNCS;
  body();
  GlobalTracingLevel = level;
  Utr_TermTrace();
  Utr_SetStream(nullptr);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

void setNames(const char* user, const char* server) {
  std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "%s", user);
  std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "%s", server);
}

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
    tGlobalConfig = Sco_DefaultConfiguration();
    tGlobalConfig.NotConfigured = 0;
    // The local file-types table is as new as the server's: no download.
    tGlobalConfig.FileTypeVersion = 1;
    setNames("DEMO/ORG", "127.0.0.1");
    Err_Clear();
    gErrors.clear();
    gSim = nullptr;
    previousBox_ = Ser_SetErrorBoxHook(recordingErrorBox);
  }
  void TearDown() override {
    if (Wlo_GetLoginWindow() != nullptr) Wlo_CloseLoginWindow(nullptr, nullptr, nullptr, nullptr);
    testsupport::processPending();
    Ser_SetErrorBoxHook(previousBox_);
    Sco_ReleaseTypes();
    Sco_ReleaseLinkedApps();
    Ucc_ClearWindowModules();
    tGlobalConfig = Sco_DefaultConfiguration();
    Isy_SetSiteDirectory(nullptr);
    Err_Clear();
    gSim = nullptr;
    GlobalCurrentWindow = UxTopLevel;
  }
  SerErrorBoxHook previousBox_ = nullptr;
};

// ---- Password masking ----

struct Edit {
  enum Kind { Type, Insert, Replace } kind;
  long from;
  long to;
  std::string text;
};
Edit type(const std::string& text) { return {Edit::Type, 0, 0, text}; }
Edit insertAt(long at, const std::string& text) { return {Edit::Insert, at, at, text}; }
Edit replace(long from, long to, const std::string& text) {
  return {Edit::Replace, from, to, text};
}

TEST_F(LoginTest, ThePasswordFieldShowsStarsAndKeepsTheClearTextOnlyForTypingAtTheEnd) {
  struct Case {
    const char* what;
    std::vector<Edit> edits;
    std::string field;
    const char* clear;  // NULL: no password
  };
  const Case cases[] = {
      {"typing at the end", {type("abc")}, "***", "abc"},
      {"typing in the middle is refused", {type("abc"), insertAt(1, "x")}, "***", "abc"},
      {"typing at the start is refused", {type("abc"), insertAt(0, "x")}, "***", "abc"},
      {"a paste of several characters is refused", {type("ab"), insertAt(2, "xyz")}, "**", "ab"},
      {"a paste into the empty field is refused", {insertAt(0, "secret")}, "", nullptr},
      {"the ninth character is not accepted", {type("abcdefgh"), type("i")}, "********",
       "abcdefgh"},
      {"deleting in the middle cuts to the end", {type("abcdef"), replace(2, 3, "")}, "**", "ab"},
      {"deleting the last character", {type("abc"), replace(2, 3, "")}, "**", "ab"},
      {"deleting everything forgets the password", {type("abc"), replace(0, 3, "")}, "", nullptr},
      {"typing goes on after a deletion", {type("abcdef"), replace(3, 4, ""), type("z")}, "****",
       "abcz"},
      {"one character over a selection to the end", {type("abcd"), replace(1, 4, "x")}, "**",
       "ax"},
      {"one character over a selection in the middle is refused",
       {type("abcd"), replace(1, 2, "x")}, "****", "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Widget shell = Wlo_ShowLoginWindow(0, 0, 0, 0, "masking");
    Widget field = child(shell, "loPasswdText");
    ASSERT_NE(field, nullptr);
    for (const Edit& e : c.edits) {
      if (e.kind == Edit::Type) {
        typeChars(field, e.text);
      } else {
        XmTextReplace(field, e.from, e.to, e.text.c_str());
      }
    }
    EXPECT_EQ(fieldText(field), c.field);
    const char* clear = Wlo_TypedPassword();
    if (c.clear == nullptr) {
      EXPECT_EQ(clear, nullptr) << clear;
      EXPECT_TRUE(storeZeroFrom(0));
    } else {
      ASSERT_NE(clear, nullptr);
      EXPECT_EQ(std::string(clear), c.clear);
      // Nothing of a longer password is left after the end.
      EXPECT_TRUE(storeZeroFrom(std::strlen(c.clear)));
    }
    int x = -1, y = -1, width = -1, height = -1;
    Wlo_CloseLoginWindow(&x, &y, &width, &height);
    EXPECT_EQ(Wlo_TypedPassword(), nullptr);
    EXPECT_TRUE(storeZeroFrom(0)) << "closing the window left the password behind";
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
  }
}

TEST_F(LoginTest, TheLoginWindowIsBuiltAsNamedAndShowsTheTitleGiven) {
  tGlobalConfig.LoginPos = {120, 80, 300, 100};
  Slo_ShowLoginWindow();
  Widget shell = Wlo_GetLoginWindow();
  ASSERT_NE(shell, nullptr);
  EXPECT_STREQ(XtName(shell), "wlogin");
  EXPECT_EQ(XtParent(shell), UxTopLevel);
  EXPECT_FALSE(XtIsRealized(UxTopLevel)) << "the application shell was realised";
  EXPECT_EQ(shellTitle(shell), "Amberlin user 'DEMO/ORG' on server '127.0.0.1'");
  const char* iconName = nullptr;
  XtVaGetValues(shell, XmNiconName, &iconName, nullptr);
  EXPECT_STREQ(iconName, "Amberlin Login");
  Position x = 0, y = 0;
  XtVaGetValues(shell, XmNx, &x, XmNy, &y, nullptr);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 80);

  struct Label {
    const char* widget;
    const char* text;
  };
  for (const Label& l : {Label{"loPasswdLabelGgt", "Password : "}, Label{"loLoginButtonGgt", "Login"},
                         Label{"loCancelButtonGgt", "Cancel"}, Label{"loConfigButtonGgt", "Config"},
                         Label{"loHelpButtonGgt", "Help"}}) {
    EXPECT_EQ(testsupport::compoundText(child(shell, l.widget), XmNlabelString), l.text)
        << l.widget;
  }
  Widget form = child(shell, "loMainForm");
  Widget defaultButton = nullptr;
  XtVaGetValues(form, XmNdefaultButton, &defaultButton, nullptr);
  EXPECT_EQ(defaultButton, child(shell, "loLoginButtonGgt"));
  int maxLength = 0;
  XtVaGetValues(child(shell, "loPasswdText"), XmNmaxLength, &maxLength, nullptr);
  EXPECT_EQ(maxLength, 8);
  unsigned char deleteResponse = 0;
  XtVaGetValues(shell, XmNdeleteResponse, &deleteResponse, nullptr);
  EXPECT_EQ(deleteResponse, XmDO_NOTHING);
}

// ---- A login that fails ----

TEST_F(LoginTest, FailedLoginsLeaveNoPasswordNoTraceOfItAndNothingHalfBuilt) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  gSim = &sim;
  Slo_ShowLoginWindow();
  Widget shell = Wlo_GetLoginWindow();
  ASSERT_NE(shell, nullptr);
  Widget field = child(shell, "loPasswdText");
  Widget login = child(shell, "loLoginButtonGgt");
  const Cardinal popups = popupCount();

  struct Attempt {
    const char* password;
    std::string titlePrefix;
    std::string outcome;  // the emulator's logon event
  };
  const Attempt attempts[] = {
      // Logged on, then the start fails: no control panel is registered in
      // this test (the program registers it at start-up), so 1802-1299 and
      // the connection closed.
      {"amberlin", "Error No. 1802-1299", "logon-ok"},
      // A second attempt starts clean: the server sees this password only.
      {"zq7Kx9Pw", "Error No. 1801-", "logon-failed"},
      {"amberlin", "Error No. 1802-1299", "logon-ok"},
  };
  const std::string trace = traceOf([&] {
    for (const Attempt& a : attempts) {
      SCOPED_TRACE(a.password);
      gErrors.clear();
      const size_t before = sim.events("command").size();
      typeChars(field, a.password);
      ASSERT_EQ(fieldText(field), std::string(std::strlen(a.password), '*'));
      pressButton(login);

      ASSERT_EQ(gErrors.size(), 1u);
      EXPECT_EQ(gErrors[0].title.rfind(a.titlePrefix, 0), 0u) << gErrors[0].title;
      const auto outcomes = sim.log();
      std::string outcome;
      for (const auto& line : outcomes) {
        if (line[0] == "logon-ok" || line[0] == "logon-failed") outcome = line[0];
      }
      EXPECT_EQ(outcome, a.outcome);
      // The connection was closed before the box came up (a failed logon
      // closes it itself; after a logon the client logs off: 103, 101).
      const auto commands = sim.events("command");
      EXPECT_EQ(gErrors[0].commandsLogged, commands.size());
      if (a.outcome == "logon-ok") {
        ASSERT_EQ(commands.size(), before + 4);
        EXPECT_EQ(commands[before + 2][1], "103");
        EXPECT_EQ(commands[before + 3][1], "101");
      }

      // The window stays as it was, empty; nothing else was built.
      EXPECT_EQ(Wlo_GetLoginWindow(), shell);
      EXPECT_EQ(fieldText(field), "");
      EXPECT_EQ(Wlo_TypedPassword(), nullptr);
      EXPECT_TRUE(storeZeroFrom(0));
      EXPECT_EQ(popupCount(), popups);
      EXPECT_EQ(tGlobalError.userNumber, 0);
      EXPECT_EQ(tGlobalError.lowNumber, 0);
    }
  });
  EXPECT_NE(trace.find("--> Slo_LoginCmd"), std::string::npos);
  EXPECT_EQ(trace.find("amberlin"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("zq7Kx9Pw"), std::string::npos) << trace;
  EXPECT_EQ(gErrors.back().message,
            "Startup of Amberlin Client failed.\n"
            "The control panel is not available in this version of the Amberlin Client.");
}

// ---- The Config command and the user and server dialog ----

struct DialogSeen {
  bool shown = false;
  std::string title;
  std::string user;
  std::string server;
  unsigned char style = 0;
  unsigned char deleteResponse = 0;
  Widget loginBehind = nullptr;
  DestroyWatch behind;  // the login window behind the dialog went away
};

// Answers the dialog from a timer: reads it, then fills the fields and
// presses the button.
void answerDialog(DialogSeen* seen, const char* user, const char* server, const char* button) {
  runFromTimer([=] {
    Widget dialog = Wco_GetConfigDialog();
    ASSERT_NE(dialog, nullptr);
    seen->shown = XtIsManaged(dialog);
    seen->title = testsupport::compoundText(dialog, XmNdialogTitle);
    seen->user = fieldText(child(dialog, "coUserText"));
    seen->server = fieldText(child(dialog, "coServerText"));
    XtVaGetValues(dialog, XmNdialogStyle, &seen->style, nullptr);
    XtVaGetValues(XtParent(dialog), XmNdeleteResponse, &seen->deleteResponse, nullptr);
    seen->loginBehind = Wlo_GetLoginWindow();
    if (seen->loginBehind != nullptr) watchDestroy(seen->loginBehind, &seen->behind);
    XmTextFieldSetString(child(dialog, "coUserText"), user);
    XmTextFieldSetString(child(dialog, "coServerText"), server);
    pressButton(child(dialog, button));
  });
}

TEST_F(LoginTest, FirstStartRunsTheDialogOverTheLoginWindowThenBuildsANewOne) {
  struct Case {
    const char* button;
    std::string title;  // of the new login window
    std::string user;
    std::string server;
  };
  const Case cases[] = {
      {"coOKButtonGgt", "Amberlin user 'JOE/ORG' on server 'mail.example'", "JOE/ORG",
       "mail.example"},
      {"coCancelButtonGgt", "Amberlin user '' on server '127.0.0.1'", "", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    tGlobalConfig.NotConfigured = 1;
    setNames("", "127.0.0.1");
    DialogSeen seen;
    answerDialog(&seen, "JOE/ORG", "mail.example", c.button);
    Slo_ShowLoginWindow();

    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "User Configuration");
    EXPECT_EQ(seen.user, "");
    EXPECT_EQ(seen.server, "127.0.0.1");
    EXPECT_EQ(seen.style, XmDIALOG_FULL_APPLICATION_MODAL);
    EXPECT_EQ(seen.deleteResponse, XmDO_NOTHING);
    ASSERT_NE(seen.loginBehind, nullptr) << "the login window was not up behind the dialog";
    Widget now = Wlo_GetLoginWindow();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(seen.behind.destroyed) << "the old login window is still there";
    EXPECT_EQ(shellTitle(now), c.title);
    EXPECT_EQ(tGlobalConfig.NotConfigured, 0);
    EXPECT_EQ(tGlobalConfig.UserName, c.user);
    EXPECT_EQ(tGlobalConfig.ServerName, c.server);
    EXPECT_FALSE(XtIsManaged(Wco_GetConfigDialog()));
    EXPECT_TRUE(gErrors.empty());
    Wlo_CloseLoginWindow(nullptr, nullptr, nullptr, nullptr);
  }
}

TEST_F(LoginTest, LockedNamesGiveMessage1805InsteadOfTheDialogAtStartAndOnConfig) {
  tGlobalConfig.NotConfigured = 1;
  tGlobalConfig.NamesLocked = 1;
  Widget dialogBefore = Wco_GetConfigDialog();
  Slo_ShowLoginWindow();
  Widget shell = Wlo_GetLoginWindow();
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0].title, "Error No. 1805-0");
  EXPECT_EQ(gErrors[0].message,
            "Configuration options are not available.\n\nContact your system administrator\n"
            "to change your user or server name.\n");

  pressButton(child(shell, "loConfigButtonGgt"));
  ASSERT_EQ(gErrors.size(), 2u);
  EXPECT_EQ(gErrors[1].title, "Error No. 1805-0");
  EXPECT_EQ(Wlo_GetLoginWindow(), shell);
  EXPECT_EQ(Wco_GetConfigDialog(), dialogBefore) << "a dialog was built";
}

TEST_F(LoginTest, UserOKKeepsAtMostOneHundredCharactersOfEachName) {
  struct Case {
    std::string user;
    const char* server;  // NULL stands for no name
    std::string userKept;
    std::string serverKept;
  };
  const std::string hundred(100, 'u');
  const std::string longServer(150, 's');
  const Case cases[] = {
      {"DEMO/ORG", "127.0.0.1", "DEMO/ORG", "127.0.0.1"},
      {hundred, "s", hundred, "s"},
      {hundred + "xyz", longServer.c_str(), hundred, std::string(100, 's')},
      {"", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    setNames("old", "old");
    Sco_UserOK(c.user.c_str(), c.server);
    EXPECT_EQ(tGlobalConfig.UserName, c.userKept);
    EXPECT_EQ(tGlobalConfig.ServerName, c.serverKept);
  }
}

// ---- Start-up ----

std::string loginName() {
  char login[ISY_LOGINMAX];
  Isy_GetUserLogin(login);
  return login;
}

TEST_F(LoginTest, StartUpShowsWhatFailedWithItsReasonButNeverAReasonItDidNotShow) {
  struct Case {
    const char* what;
    bool userConfigFile;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      // No file-types file: reading goes on and leaves its reason (1201)
      // unshown; the later 1805 must not carry it.
      {"a reason that was not shown", true, {"Error No. 1805-0"}},
      // No configuration file: 3001 with its reason, then 1805 on its own.
      {"a reason that was shown", false, {"Error No. 3001-1207", "Error No. 1805-0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gErrors.clear();
    tGlobalConfig = Sco_DefaultConfiguration();
    TempDir home;
    TempDir site;
    home.write(".amlinsave", "ServerName:\t\t127.0.0.1\n");  // no user name yet
    if (c.userConfigFile) home.write(".amlinconfig", "NewMessageBeep:\t0\n");
    // The names of this user are preset and locked.
    site.write("access", "AccessLevel: 1\nUser: " + loginName() + " 127.0.0.1 \"DEMO/ORG\"\n");
    Isy_SetSiteDirectory(site.path().c_str());
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.path().c_str(), 1);

    Sst_Startup();

    if (oldHome != nullptr) {
      setenv("HOME", savedHome.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    std::vector<std::string> titles;
    for (const ShownError& e : gErrors) titles.push_back(e.title);
    EXPECT_EQ(titles, c.titles);
    ASSERT_FALSE(gErrors.empty());
    EXPECT_EQ(gErrors.back().message.find("amlintypes"), std::string::npos)
        << gErrors.back().message;
    EXPECT_EQ(tGlobalError.lowNumber, 0);
    EXPECT_EQ(tGlobalError.userNumber, 0);
    Widget shell = Wlo_GetLoginWindow();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shellTitle(shell), "Amberlin user 'DEMO/ORG' on server '127.0.0.1'");
    Wlo_CloseLoginWindow(nullptr, nullptr, nullptr, nullptr);
    Isy_SetSiteDirectory(nullptr);
  }
}

// ---- The file-type table at login, with and without a home folder ----

// Sets an environment variable for one scope (NULL unsets it) and puts back
// what was there before.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The names in a folder, sorted.
std::vector<std::string> folderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Stands in for the control panel, so that a logon completes in this
// process without the panel's windows and poll.
int fakePanelShow(WindowRecord* win, int, WindowRecord*) {
  win->Handle = 1;
  win->State = UWL_STATE_SHOWN;
  return 0;
}

// What a completed logon built, forgotten again.
void forgetSession() {
  while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
  gptFolderWin = gptOutTrayWin = gptPendingWin = gptWasteBasketWin = nullptr;
  Imi_Disconnect();
}

TEST_F(LoginTest, WithoutAHomeFolderTheTypesTableIsReadFromAPrivateFileThatIsRemovedAgain) {
  struct Case {
    const char* what;
    bool home;
    std::vector<std::string> faults;
    const char* serverTable;  // NULL: the sample mailbox's table
    std::string errorTitle;   // empty: the login completes
    bool noTmpFolder = false;  // the temporary folder does not exist
  };
  const Case cases[] = {
      {"no home folder", false, {}, nullptr, ""},
      {"a home folder keeps the table there", true, {}, nullptr, ""},
      // The server breaks off in the middle of the table.
      {"no home folder, the download fails", false, {"transfer-close=1"}, nullptr,
       "Error No. 1803-"},
      {"no home folder, the table is malformed", false, {}, "0\n1167 Text\n", "Error No. 1804-"},
      // No private file can be made: nothing is fetched.
      {"no home folder, no temporary folder", false, {}, nullptr, "Error No. 1803-1102", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gErrors.clear();
    tGlobalConfig = Sco_DefaultConfiguration();
    TempDir home;
    TempDir tmp;
    TempDir site;
    TempDir mailbox;
    // Without a home folder the names and settings come from the site files.
    site.write("access", "AccessLevel: 0\n");
    site.write("amlinsave", "UserName:\t\tDEMO/ORG\nServerName:\t\t127.0.0.1\n");
    site.write("amlinconfig", "NewMessageBeep:\t0\n");
    Isy_SetSiteDirectory(site.path().c_str());
    ScopedEnv homeEnv("HOME", c.home ? home.path().c_str() : nullptr);

    Sst_Startup();
    ASSERT_TRUE(gErrors.empty()) << gErrors[0].title << "\n" << gErrors[0].message;
    ASSERT_NE(Wlo_GetLoginWindow(), nullptr);
    ASSERT_EQ(tGlobalConfig.FileTypeVersion, -1);  // so the login downloads it

    testsupport::EmulatorOptions options;
    options.faults = c.faults;
    if (c.serverTable != nullptr) {
      std::filesystem::copy(options.mailbox, mailbox.path(),
                            std::filesystem::copy_options::recursive);
      mailbox.write("store/file-104-0", c.serverTable);
      options.mailbox = mailbox.path();
    }
    testsupport::Emulator sim(options);
    ASSERT_TRUE(sim.ok());
    gSim = &sim;
    // The program's temporary files go to a folder of this test's own.
    const std::string tmpFolder = tmp.path() + (c.noTmpFolder ? "/missing" : "");
    ScopedEnv tmpEnv("TMPDIR", tmpFolder.c_str());
    UccWindowModule panel{};
    panel.Show = fakePanelShow;
    Ucc_RegisterWindowModule(UCC_KIND_ROOT, panel);
    const std::vector<std::string> siteBefore = folderEntries(site.path());
    ASSERT_EQ(folderEntries(tmp.path()), std::vector<std::string>{});

    Slo_LoginCmd("amberlin");

    EXPECT_EQ(sim.events("get").size(), c.noTmpFolder ? 0u : 1u);
    if (c.errorTitle.empty()) {
      EXPECT_TRUE(gErrors.empty()) << gErrors[0].title << "\n" << gErrors[0].message;
      EXPECT_EQ(Wlo_GetLoginWindow(), nullptr);
      EXPECT_NE(gptFolderWin, nullptr);
      EXPECT_EQ(tGlobalConfig.FileTypeVersion, 1);
      EXPECT_STREQ(Sco_GetTypeText(1167), "Text");
      EXPECT_STREQ(Sco_GetTypeText(-101), "Folder");
      EXPECT_STREQ(Sco_GetTypeText(4242), "(Unknown Type)");
    } else {
      ASSERT_EQ(gErrors.size(), 1u);
      EXPECT_EQ(gErrors[0].title.rfind(c.errorTitle, 0), 0u) << gErrors[0].title;
      EXPECT_NE(Wlo_GetLoginWindow(), nullptr);
      EXPECT_EQ(gptFolderWin, nullptr);
      EXPECT_EQ(tGlobalConfig.FileTypeVersion, -1);
      EXPECT_STREQ(Sco_GetTypeText(1167), "(Unknown Type)");
    }
    // Nothing is left in the temporary folder, nothing lands among the site
    // files; only a home folder keeps the table.
    EXPECT_EQ(folderEntries(tmp.path()), std::vector<std::string>{});
    EXPECT_EQ(folderEntries(site.path()), siteBefore);
    if (c.home) {
      EXPECT_EQ(home.read(".amlintypes").substr(0, 2), "1\n");
    } else {
      EXPECT_EQ(folderEntries(home.path()), std::vector<std::string>{});
    }

    forgetSession();
    Ucc_ClearWindowModules();
    if (Wlo_GetLoginWindow() != nullptr) Wlo_CloseLoginWindow(nullptr, nullptr, nullptr, nullptr);
    Sco_ReleaseTypes();
    Sco_ReleaseLinkedApps();
    Isy_SetSiteDirectory(nullptr);
    gSim = nullptr;
  }
}

// The toolkit must not end a child that went wrong with the status under
// test.
__attribute__((noreturn)) void childXtError(String message) {
  std::fprintf(stderr, "toolkit error in the child: %s\n", message);
  _exit(3);
}

int gChildPipe = -1;
void childErrorBox(const char* message, const char* title, int) {
  const std::string line = std::string(title) + "|" + message + "\n";
  ssize_t written = write(gChildPipe, line.data(), line.size());
  (void)written;
}

TEST_F(LoginTest, AUserTheAccessFileRefusesIsToldSoAndTheProgramEndsWithStatusOne) {
  struct Case {
    const char* what;
    const char* access;  // NULL: no access file
    std::string firstTitle;
  };
  const std::string refused =
      "You are not configured as an Amberlin Client user on\nthis system. Contact your system "
      "administrator.\n";
  const Case cases[] = {
      {"only listed users, and this one is not", "AccessLevel: 2\nUser: nobody-else 127.0.0.1 \"X/Y\"\n",
       "Error No. 3002-0"},
      {"no access file", nullptr, "Error No. 3904-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    TempDir site;
    home.write(".amlinsave", "UserName:\t\tDEMO/ORG\nServerName:\t\t127.0.0.1\n");
    home.write(".amlinconfig", "NewMessageBeep:\t1\n");
    if (c.access != nullptr) site.write("access", c.access);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      alarm(0);
      gChildPipe = fds[1];
      XtAppSetErrorHandler(toolkit().app, childXtError);
      UxTopLevel = nullptr;  // the parent's display is not the child's to use
      GlobalCurrentWindow = nullptr;
      Ser_SetErrorBoxHook(childErrorBox);
      setenv("HOME", home.path().c_str(), 1);
      Isy_SetSiteDirectory(site.path().c_str());
      Sst_Startup();
      _exit(0);  // admitted: the test fails on this status
    }
    close(fds[1]);
    std::string shown;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    close(fds[0]);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << testsupport::describeStatus(status) << "\n" << shown;
    EXPECT_EQ(shown.rfind(c.firstTitle + "|", 0), 0u) << shown;
    // The refusal is the last thing shown.
    const std::string last = "Error No. 3002-0|" + refused;
    ASSERT_GE(shown.size(), last.size() + 1) << shown;
    EXPECT_EQ(shown.substr(shown.size() - last.size() - 1), last + "\n") << shown;
  }
}

}  // namespace
