// The Configure Mail dialogs as real windows: the control panel's
// "Configure Mail ..." opens "dconfig1" with its five buttons, the password
// fields show only "*" while OK sends the clear text, Cancel forgets what was
// typed, and the preferences and printer dialogs show the server's values
// and store what OK gives them. Keys are typed through the text fields' own
// actions, as a key press would run them.
#include <gtest/gtest.h>

#include "emulator.h"
#include "panelfixture.h"
#include "xenv.h"
#include "xtoolkit.h"

#include "dconfig.h"
#include "errrec.h"
#include "gconfig.h"
#include "globals.h"
#include "iserver.h"
#include "sconfig.h"
#include "sconfigmail.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "serror.h"
#include "slogin.h"
#include "ucontain.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "wconfig.h"
#include "wcontrl.h"
#include "wlogin.h"
#include "xmwrap.h"

#include <X11/IntrinsicP.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::child;
using testsupport::compoundText;
using testsupport::DestroyWatch;
using testsupport::pressButton;
using testsupport::toolkit;
using testsupport::watchDestroy;

std::vector<std::string> gErrorTitles;
void recordingErrorBox(const char*, const char* title, int) { gErrorTitles.push_back(title); }

int gAnswer = 2;
int answeringQuestion(const char*, const char*, const char*, const char*) { return gAnswer; }

using Line = std::vector<std::string>;
std::string field(const Line& line, size_t k) { return k + 1 < line.size() ? line[k + 1] : "<missing>"; }

std::vector<Line> commands(const testsupport::Emulator& sim, const std::string& code) {
  std::vector<Line> out;
  for (auto& c : sim.events("command"))
    if (c.size() > 1 && c[1] == code) out.push_back(c);
  return out;
}

// The emulator's password scrambling undone (simserver/README.md).
std::string unscramble(const std::string& hex, const std::string& field11) {
  uint32_t h = 5381;
  for (unsigned char b : field11) h = h * 33 + b;
  int value[8];
  for (int i = 0; i < 8; ++i) {
    h = h * 1103515245u + 12345u;
    value[i] = static_cast<int>((h >> 16) % 26) + 1;
  }
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int c = std::stoi(hex.substr(i, 2), nullptr, 16);
    out += static_cast<char>(c ^ ((value[i / 2] * 7 + static_cast<int>(i / 2)) & 0xff));
  }
  return out;
}

// Runs a text field's action with a key press of the keysym, as the
// translation of that key would.
void keyAction(Widget w, const char* action, KeySym sym) {
  XKeyEvent key{};
  key.type = KeyPress;
  key.display = XtDisplay(w);
  key.window = XtWindow(w);
  key.root = DefaultRootWindow(XtDisplay(w));
  key.time = CurrentTime;
  key.keycode = XKeysymToKeycode(XtDisplay(w), sym);
  key.same_screen = True;
  XtCallActionProc(w, action, reinterpret_cast<XEvent*>(&key), nullptr, 0);
}

// Types the text (lowercase letters and digits) at the insertion point.
void type(Widget w, const std::string& text) {
  for (char c : text) {
    const char name[2] = {c, '\0'};
    keyAction(w, "self-insert", XStringToKeysym(name));
  }
}

std::string textOf(Widget w) {
  char* text = XmTextFieldGetString(w);
  std::string out = text != nullptr ? text : "";
  XtFree(text);
  return out;
}

class ConfigMailDialogs : public testsupport::PanelFixture {
 protected:
  ConfigMailDialogs() : PanelFixture(recordingErrorBox, answeringQuestion) {}
  void SetUp() override {
    gErrorTitles.clear();
    gAnswer = 2;
    gConfigWinCount = 0;
    PanelFixture::SetUp();
  }
  void TearDown() override {
    for (Widget (*get)() : {Wco_GetConfigPasswd, Wco_GetConfigPrefs, Wco_GetConfigPrinter, Wco_GetConfigMain}) {
      if (get() != nullptr) UxDestroyInterface(get());
    }
    testsupport::processPending();
    PanelFixture::TearDown();
    gConfigWinCount = 0;
  }

  // The panel's "Configure Mail ..." and the dialog it shows.
  Widget configureMail(Widget panel) {
    pressButton(child(panel, "menu1_p2_b2"));
    testsupport::processPending();
    return Wco_GetConfigMain();
  }

  // Logs in, opens Configure Mail and presses its button `option`: the
  // Configure Mail dialog in *main, the sub-dialog `shown` gives in *dialog.
  void openOption(const char* option, Widget (*shown)(), Widget* main, Widget* dialog) {
    Widget panel = login();
    ASSERT_NE(panel, nullptr);
    *main = configureMail(panel);
    ASSERT_NE(*main, nullptr);
    pressButton(child(*main, option));
    *dialog = shown();
    ASSERT_NE(*dialog, nullptr);
  }
};

// The dialog shells named `name` that exist now.
int dialogsNamed(const char* name) {
  int count = 0;
  Widget top = UxTopLevel;
  for (Cardinal i = 0; i < top->core.num_popups; ++i) {
    Widget shell = top->core.popup_list[i];
    if (shell->core.being_destroyed) continue;
    if (XtNameToWidget(shell, name) != nullptr) ++count;
  }
  return count;
}

std::string shellTitle(Widget dialog) {
  const char* title = nullptr;
  XtVaGetValues(XtParent(dialog), XmNtitle, &title, nullptr);
  return title != nullptr ? title : "";
}

TEST_F(ConfigMailDialogs, ThePanelsConfigureMailOpensOneDialogWithItsFiveButtons) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  Widget panel = login();
  ASSERT_NE(panel, nullptr);

  Widget userDialogBefore = Wco_GetConfigDialog();
  Widget dialog = configureMail(panel);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_STREQ(XtName(dialog), "dconfig1");
  // Not the login's user and server dialog.
  EXPECT_EQ(Wco_GetConfigDialog(), userDialogBefore);
  EXPECT_EQ(shellTitle(dialog), "Configure Mail...");
  EXPECT_EQ(gIsUp, 1);
  EXPECT_TRUE(XtIsManaged(dialog));
  struct Button {
    const char* name;
    const char* label;
    int left, right;
  };
  const Button buttons[] = {{"cfAutoFButton", "  Autoforward Mail  ", 20, 80},
                            {"cfAutoRButton", "Autoreply To Mail", 20, 80},
                            {"cfPasswdButton", "Password", 20, 80},
                            {"cfPrefButton", "Preferences", 20, 80},
                            {"cfPrinterButton", "Printer", 20, 80},
                            {"pushButton1", "Done", 10, 45},
                            {"pushButton2", "Help", 55, 90}};
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.name);
    Widget w = child(dialog, b.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(compoundText(w, XmNlabelString), b.label);
    int left = -1, right = -1;
    XtVaGetValues(w, XmNleftPosition, &left, XmNrightPosition, &right, nullptr);
    EXPECT_EQ(left, b.left);
    EXPECT_EQ(right, b.right);
  }
  // The five option buttons stand one above the other.
  Position previous = -1;
  for (const char* name : {"cfAutoFButton", "cfAutoRButton", "cfPasswdButton", "cfPrefButton", "cfPrinterButton"}) {
    Position y = 0;
    XtVaGetValues(child(dialog, name), XmNy, &y, nullptr);
    EXPECT_GT(y, previous) << name;
    previous = y;
  }
  EXPECT_EQ(commands(sim, "105").size(), 1u);

  // A second "Configure Mail ..." fetches again but shows no second dialog.
  EXPECT_EQ(configureMail(panel), dialog);
  EXPECT_EQ(commands(sim, "105").size(), 2u);
  EXPECT_EQ(dialogsNamed("dconfig1"), 1);

  // Done destroys it; the next request builds a new one.
  DestroyWatch watch;
  watchDestroy(dialog, &watch);
  pressButton(child(dialog, "pushButton1"));
  testsupport::processPending();
  EXPECT_TRUE(watch.destroyed);
  EXPECT_EQ(gIsUp, 0);
  EXPECT_EQ(Wco_GetConfigMain(), nullptr);
  Widget again = configureMail(panel);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(dialogsNamed("dconfig1"), 1);
  EXPECT_EQ(gIsUp, 1);
}

TEST_F(ConfigMailDialogs, PasswordFieldsShowOnlyStarsAndOKSendsTheClearText) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  Widget main = nullptr;
  Widget dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(openOption("cfPasswdButton", Wco_GetConfigPasswd, &main, &dialog));
  EXPECT_STREQ(XtName(dialog), "dconfig2");
  EXPECT_EQ(shellTitle(dialog), "Password Configuration");
  EXPECT_EQ(gConfigWinCount, 1);
  EXPECT_EQ(compoundText(child(dialog, "coOKButtonGgt1"), XmNlabelString), "OK");
  EXPECT_EQ(compoundText(child(dialog, "coCancelButtonGgt1"), XmNlabelString), "Cancel");
  EXPECT_EQ(compoundText(child(dialog, "coHelpButtonGgt1"), XmNlabelString), "Help");

  Widget oldField = child(dialog, "coOldPasswdTxt");
  Widget newField = child(dialog, "coNewPasswdTxt1");
  Widget againField = child(dialog, "coNewPasswdTxt2");
  type(oldField, "amberlin");
  // A ninth character is not taken.
  type(oldField, "x");
  EXPECT_EQ(textOf(oldField), "********");
  ASSERT_NE(Wco_TypedPasswd(1), nullptr);
  EXPECT_STREQ(Wco_TypedPasswd(1), "amberlin");

  type(newField, "s3cret");
  // A paste and an insertion before the end are refused.
  XmTextFieldInsert(newField, XmTextFieldGetLastPosition(newField), "zz");
  XmTextFieldInsert(newField, 0, "q");
  EXPECT_EQ(textOf(newField), "******");
  // Backspace takes the last character away, from the field and the text.
  XmTextFieldSetInsertionPosition(newField, XmTextFieldGetLastPosition(newField));
  keyAction(newField, "delete-previous-character", XK_BackSpace);
  type(newField, "t");
  EXPECT_EQ(textOf(newField), "******");
  EXPECT_STREQ(Wco_TypedPasswd(2), "s3cret");
  type(againField, "s3cret");
  EXPECT_EQ(textOf(againField), "******");

  pressButton(child(dialog, "coOKButtonGgt1"));
  testsupport::processPending();
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_EQ(Wco_GetConfigPasswd(), nullptr) << "closed after the change";
  EXPECT_EQ(gConfigWinCount, 0);
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(Wco_TypedPasswd(f), nullptr) << f;
  const auto changes = commands(sim, "104");
  ASSERT_EQ(changes.size(), 1u);
  const std::string key = field(sim.events("reply")[0], 11);
  EXPECT_EQ(unscramble(field(changes[0], 4), key), "amberlin");
  EXPECT_EQ(unscramble(field(changes[0], 5), key), "s3cret");
}

TEST_F(ConfigMailDialogs, AFailedOKEmptiesTheFieldsAndCancelThenReopenStartsFromEmpty) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  Widget main = nullptr;
  Widget dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(openOption("cfPasswdButton", Wco_GetConfigPasswd, &main, &dialog));

  // Two new passwords that differ: 1254-1208, the dialog stays, emptied.
  type(child(dialog, "coOldPasswdTxt"), "amberlin");
  type(child(dialog, "coNewPasswdTxt1"), "abc");
  type(child(dialog, "coNewPasswdTxt2"), "abd");
  pressButton(child(dialog, "coOKButtonGgt1"));
  ASSERT_EQ(gErrorTitles.size(), 1u);
  EXPECT_EQ(gErrorTitles[0], "Error No. 1254-1208");
  EXPECT_EQ(Wco_GetConfigPasswd(), dialog);
  EXPECT_EQ(gConfigWinCount, 1);
  for (const char* name : {"coOldPasswdTxt", "coNewPasswdTxt1", "coNewPasswdTxt2"})
    EXPECT_EQ(textOf(child(dialog, name)), "") << name;
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(Wco_TypedPasswd(f), nullptr) << f;
  EXPECT_TRUE(commands(sim, "104").empty());

  // Typing again, then Cancel: nothing kept, nothing sent.
  type(child(dialog, "coOldPasswdTxt"), "abc");
  type(child(dialog, "coNewPasswdTxt1"), "def");
  type(child(dialog, "coNewPasswdTxt2"), "ghi");
  DestroyWatch watch;
  watchDestroy(dialog, &watch);
  pressButton(child(dialog, "coCancelButtonGgt1"));
  testsupport::processPending();
  EXPECT_TRUE(watch.destroyed);
  EXPECT_EQ(gConfigWinCount, 0);
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(Wco_TypedPasswd(f), nullptr) << f;

  // Opened again, every field takes typing from empty.
  pressButton(child(main, "cfPasswdButton"));
  Widget reopened = Wco_GetConfigPasswd();
  ASSERT_NE(reopened, nullptr);
  const char* names[] = {"coOldPasswdTxt", "coNewPasswdTxt1", "coNewPasswdTxt2"};
  for (int f = 1; f <= 3; ++f) {
    Widget w = child(reopened, names[f - 1]);
    EXPECT_EQ(textOf(w), "");
    type(w, "xy");
    EXPECT_EQ(textOf(w), "**");
    EXPECT_STREQ(Wco_TypedPasswd(f), "xy");
  }
  EXPECT_TRUE(commands(sim, "104").empty());
}

TEST_F(ConfigMailDialogs, PreferencesShowTheFetchedValuesAndOKStoresThem) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  tGlobalConfig.TextWidth = 72;
  tGlobalConfig.AddSelfToDLs = 1;
  Widget main = configureMail(panel);
  ASSERT_NE(main, nullptr);
  pressButton(child(main, "cfPrefButton"));
  Widget dialog = Wco_GetConfigPrefs();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(XtName(dialog), "dconfig4");
  EXPECT_EQ(shellTitle(dialog), "Preferences Configuration");
  // The demo user's server settings and the client's own.
  Widget listSize = child(dialog, "coDLNamesTxt");
  Widget days = child(dialog, "text1");
  Widget width = child(dialog, "text3");
  EXPECT_EQ(textOf(listSize), "100");
  EXPECT_EQ(textOf(days), "7");
  EXPECT_EQ(textOf(width), "72");
  EXPECT_TRUE(XmToggleButtonGetState(child(dialog, "coAlwaysFromTogg")));
  EXPECT_FALSE(XmToggleButtonGetState(child(dialog, "coNeverFromTogg")));
  EXPECT_EQ(compoundText(child(dialog, "coAlwaysFromTogg"), XmNlabelString), "Yes");
  EXPECT_EQ(compoundText(child(dialog, "coNeverFromTogg"), XmNlabelString), "No");

  // Another option while it is open: 1267, nothing opens.
  pressButton(child(main, "cfPrinterButton"));
  ASSERT_EQ(gErrorTitles.size(), 1u);
  EXPECT_EQ(gErrorTitles[0], "Error No. 1267-0");
  EXPECT_EQ(Wco_GetConfigPrinter(), nullptr);
  gErrorTitles.clear();

  // While another command runs, OK is dropped: nothing checked or sent.
  const size_t before = commands(sim, "105").size();
  XmTextFieldSetString(width, "81");
  GlobalInCallbackLoop = 1;
  pressButton(child(dialog, "coOKButtonGgt"));
  EXPECT_EQ(GlobalInCallbackLoop, 1);
  GlobalInCallbackLoop = 0;
  EXPECT_TRUE(gErrorTitles.empty());
  EXPECT_EQ(Wco_GetConfigPrefs(), dialog);
  EXPECT_EQ(commands(sim, "105").size(), before);

  // A bad line length keeps the dialog open with what was typed.
  XmTextFieldSetString(width, "81");
  pressButton(child(dialog, "coOKButtonGgt"));
  ASSERT_EQ(gErrorTitles.size(), 1u);
  EXPECT_EQ(gErrorTitles[0], "Error No. 1255-1211");
  EXPECT_EQ(Wco_GetConfigPrefs(), dialog);
  EXPECT_EQ(tGlobalConfig.TextWidth, 72);
  gErrorTitles.clear();

  XmTextFieldSetString(listSize, "250");
  XmTextFieldSetString(days, "14");
  XmTextFieldSetString(width, "64");
  XmToggleButtonSetState(child(dialog, "coNeverFromTogg"), True, True);
  EXPECT_FALSE(XmToggleButtonGetState(child(dialog, "coAlwaysFromTogg"))) << "a radio box";
  pressButton(child(dialog, "coOKButtonGgt"));
  testsupport::processPending();
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_EQ(Wco_GetConfigPrefs(), nullptr);
  EXPECT_EQ(gConfigWinCount, 0);
  EXPECT_EQ(tGlobalConfig.TextWidth, 64);
  EXPECT_EQ(tGlobalConfig.AddSelfToDLs, 0);
  const Line set = commands(sim, "105").back();
  EXPECT_EQ(field(set, 4), "59");
  EXPECT_EQ(field(set, 6), "14");
  EXPECT_EQ(field(set, 9), "250");

  // The printer dialog opens now, with the server's command; OK sends it.
  pressButton(child(main, "cfPrinterButton"));
  Widget printer = Wco_GetConfigPrinter();
  ASSERT_NE(printer, nullptr);
  EXPECT_STREQ(XtName(printer), "dconfig3");
  EXPECT_EQ(shellTitle(printer), "Printer Configuration");
  Widget command = child(printer, "coPrintCmdTxt");
  EXPECT_EQ(textOf(command), "lpr -P office");
  XmTextFieldSetString(command, "lp -d hall");
  pressButton(child(printer, "coOKButtonGgt"));
  testsupport::processPending();
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_EQ(Wco_GetConfigPrinter(), nullptr);
  EXPECT_EQ(gConfigWinCount, 0);
  const Line printSet = commands(sim, "105").back();
  EXPECT_EQ(field(printSet, 7), "lp -d hall");
  EXPECT_EQ(field(printSet, 6), "14");
  EXPECT_EQ(field(printSet, 9), "250");
}

}  // namespace
