// The menus of the In Tray, folder and message windows, row by row from
// their menu tables: each entry's label, mnemonic, accelerator and the
// command code it sends, the separators between them, the Help cascade at
// the right of the menu bar, and the help topic each Help entry shows.
#include <gtest/gtest.h>

#include "mailwindowsfixture.h"
#include "xenv.h"

#include "sdialogs.h"
#include "sfolder.h"
#include "shelp.h"
#include "utrace.h"
#include "wfolder.h"

#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/ToggleBG.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mailwindows;
using testsupport::compoundText;
using testsupport::pressButton;

// One row of a menu table. A row without a label is a separator; a help row
// names the topic it shows (5001: the About box).
struct MenuRow {
  // The widget name that child() looks up under the shell; the checks below are keyed by it, so
  // each name in a table must be unique in that window.
  const char* name;
  const char* label;  // NULL: separator
  // Compared as a KeySym made from this char, so 'A' must match the widget's mnemonic exactly; 0
  // on separator rows, which are never checked for it.
  char mnemonic;
  const char* accelerator;      // the translation, NULL: none
  const char* acceleratorText;  // what the entry shows beside its label
  // The integer each callback's closure must carry; checked only on push buttons and toggles,
  // since cascade and separator rows stop earlier.
  int code;
  int helpTopic;  // 0: not a help entry
  bool toggle;    // a View toggle: sends its code when its value changes
};

// The accelerator as Motif parses it: the translation without blanks.
std::string packed(const char* accelerator) {
  // Only spaces are dropped, so "Ctrl <Key> s" becomes "Ctrl<Key>s", which is what the widget's
  // XmNaccelerator is compared against.
  std::string out;
  for (const char* c = accelerator; *c != '\0'; ++c) {
    if (*c != ' ') out += *c;
  }
  return out;
}

// The codes that the entry's callbacks of that reason carry.
std::vector<int> callbackCodes(Widget w, const char* reason) {
  // The closures hold small integers cast to pointers, so they are read back through intptr_t; the
  // walk stops at the first entry with no callback, and a null list gives no codes.
  XtCallbackList callbacks = nullptr;
  XtVaGetValues(w, reason, &callbacks, nullptr);
  std::vector<int> codes;
  for (XtCallbackList c = callbacks; c != nullptr && c->callback != nullptr; ++c) {
    codes.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(c->closure)));
  }
  return codes;
}

// The names of the widget's managed children, in order.
std::vector<std::string> childNames(Widget parent) {
  // Unmanaged children are skipped, so only what the menu really shows takes part in the order
  // comparison.
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(parent, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  std::vector<std::string> names;
  for (Cardinal i = 0; i < count; ++i) {
    if (XtIsManaged(children[i])) names.push_back(XtName(children[i]));
  }
  return names;
}

// Checks every row of the table against the window's widgets.
void expectMenu(Widget shell, Widget menuBar, Widget helpCascade, const std::vector<MenuRow>& rows) {
  // The first pass checks each row's own widget; the second pass, further down, checks where the
  // widgets stand in the menu bar and pulldowns.
  for (const MenuRow& row : rows) {
    SCOPED_TRACE(row.name);
    Widget w = child(shell, row.name);
    ASSERT_NE(w, nullptr);
    // A separator row is only checked to be a separator gadget; it has no label, mnemonic,
    // accelerator or code.
    if (row.label == nullptr) {
      EXPECT_TRUE(XmIsSeparatorGadget(w));
      continue;
    }
    EXPECT_EQ(compoundText(w, XmNlabelString), row.label);
    KeySym mnemonic = 0;
    XtVaGetValues(w, XmNmnemonic, &mnemonic, nullptr);
    EXPECT_EQ(mnemonic, static_cast<KeySym>(row.mnemonic));
    // Cascade rows stop after their label and mnemonic: they carry no accelerator and no command
    // code in the tables.
    if (XmIsCascadeButton(w) || XmIsCascadeButtonGadget(w)) continue;
    const char* accelerator = nullptr;
    XtVaGetValues(w, XmNaccelerator, &accelerator, nullptr);
    if (row.accelerator != nullptr) {
      ASSERT_NE(accelerator, nullptr);
      EXPECT_EQ(std::string(accelerator), packed(row.accelerator));
      EXPECT_EQ(compoundText(w, XmNacceleratorText), row.acceleratorText);
    } else {
      EXPECT_EQ(accelerator, nullptr) << accelerator;
      EXPECT_EQ(compoundText(w, XmNacceleratorText), "");
    }
    if (row.toggle) {
      EXPECT_TRUE(XmIsToggleButtonGadget(w));
      EXPECT_EQ(callbackCodes(w, XmNvalueChangedCallback), std::vector<int>{row.code});
    } else {
      EXPECT_TRUE(XmIsPushButtonGadget(w));
      EXPECT_EQ(callbackCodes(w, XmNactivateCallback), std::vector<int>{row.code});
    }
  }
  // The table's help cascade must be the menu bar's XmNmenuHelpWidget, which is what places it at
  // the right end of the bar.
  Widget help = nullptr;
  XtVaGetValues(menuBar, XmNmenuHelpWidget, &help, nullptr);
  EXPECT_EQ(help, helpCascade);

  // The cascades stand in the menu bar, and the entries in their pulldown,
  // in the order of the table.
  std::vector<std::string> cascades;
  std::vector<std::string> entries;
  Widget pulldown = nullptr;
  // Compares the entries gathered since the last cascade with that cascade's pulldown, then starts
  // a new group. Before the first cascade the pulldown is still null, so nothing is compared. In
  // the In Tray table, the three rows after menu2_top_b4 are checked against its pulldown when
  // menu2_top_b2 is reached.
  auto expectPulldown = [&] {
    if (pulldown != nullptr) {
      EXPECT_EQ(childNames(pulldown), entries) << XtName(pulldown);
    }
    entries.clear();
  };
  for (const MenuRow& row : rows) {
    Widget w = child(shell, row.name);
    if (w != nullptr && (XmIsCascadeButton(w) || XmIsCascadeButtonGadget(w))) {
      expectPulldown();
      cascades.push_back(row.name);
      XtVaGetValues(w, XmNsubMenuId, &pulldown, nullptr);
      EXPECT_NE(pulldown, nullptr) << row.name;
    } else {
      entries.push_back(row.name);
    }
  }
  // The last group, the Help entries, has no cascade after it, so it is checked here.
  expectPulldown();
  // The menu bar must hold exactly the cascades in table order, so each table lists its Help
  // cascade last.
  EXPECT_EQ(childNames(menuBar), cascades);
}

// The key event of an accelerator ("Ctrl <Key> s", "Mod1 <Key> d",
// "<Key> Delete") sent to the widget's window: press and release.
void typeAccelerator(Widget w, const char* accelerator) {
  // Only a modifier at the very start is seen: "Mod1 <Key> d" gives Mod1Mask and the key name "d",
  // and "<Key> Delete" gives no modifier and "Delete".
  std::string text = accelerator;
  unsigned int state = 0;
  if (text.rfind("Ctrl", 0) == 0) state |= ControlMask;
  if (text.rfind("Mod1", 0) == 0) state |= Mod1Mask;
  const std::string key = text.substr(text.find("<Key>") + 5);
  // Leading blanks after "<Key>" are skipped so the name can go to XStringToKeysym.
  std::string name = key.substr(key.find_first_not_of(' '));
  Display* display = XtDisplay(w);
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display;
  event.xkey.window = XtWindow(w);
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.subwindow = 0;
  event.xkey.time = CurrentTime;
  event.xkey.same_screen = True;
  event.xkey.state = state;
  // The keycode comes from the display's keyboard mapping for the named keysym.
  event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
  XSendEvent(display, XtWindow(w), True, KeyPressMask, &event);
  event.xkey.type = KeyRelease;
  XSendEvent(display, XtWindow(w), True, KeyReleaseMask, &event);
  XFlush(display);
  // The sent events are dispatched before returning, so the caller can check their effect at once.
  testsupport::processPending();
}

// A help window that shows nothing.
const ShpView kQuietHelpView = {
    [](int, int, int, int, int) {},
    [](int*, int*, int*, int*) {},
    [](const char*, const char*) {},
    [](int, const char*) {},
};

// The entries that an activation reached.
std::vector<std::string> gActivated;
// An extra activate callback that only records which entry fired; the entry's own command callback
// still runs next to it.
void recordActivation(Widget w, XtPointer, XtPointer) { gActivated.push_back(XtName(w)); }

// Each accelerator typed in the window activates its own entry and no
// other. The busy guard is held meanwhile, so the commands themselves are
// dropped by the logic (the help topic of F1 is shown all the same).
void expectAcceleratorsActivate(Widget shell, const std::vector<MenuRow>& rows) {
  // Recorders go only on rows that have an accelerator and a widget, and they are removed again at
  // the end so that later presses are not recorded.
  std::vector<Widget> entries;
  for (const MenuRow& row : rows) {
    Widget w = child(shell, row.name);
    if (row.accelerator == nullptr || w == nullptr) continue;
    XtAddCallback(w, XmNactivateCallback, recordActivation, nullptr);
    entries.push_back(w);
  }
  // A help view that draws nothing, so F1 can show its topic without opening a help window during
  // the loop.
  const ShpView* oldView = Shp_SetView(&kQuietHelpView);
  // The guard is saved and set, so the logic drops the commands the accelerators reach; it is put
  // back to the saved value afterwards.
  const int guard = GlobalInCallbackLoop;
  GlobalInCallbackLoop = 1;
  for (const MenuRow& row : rows) {
    if (row.accelerator == nullptr) continue;
    SCOPED_TRACE(row.accelerator);
    gActivated.clear();
    typeAccelerator(shell, row.accelerator);
    // Exactly one activation, that of the row's own entry: an accelerator that reached two
    // entries, or none, fails here.
    EXPECT_EQ(gActivated, std::vector<std::string>{row.name});
  }
  GlobalInCallbackLoop = guard;
  Shp_SetView(oldView);
  for (Widget w : entries) XtRemoveCallback(w, XmNactivateCallback, recordActivation, nullptr);
}

// Help entries: the topics shown (read from the help logic's trace) and the
// About boxes.
int gAboutShown = 0;

// Presses each help row of the table in turn; the topics asked for, the
// About box counted as 5001.
std::vector<int> pressHelpRows(Widget shell, const std::vector<MenuRow>& rows) {
  // The trace goes to a temporary file. For each help row, the file offset before the press marks
  // where the new lines start. The last "Looking for help context" number found after that point
  // is the topic. A change in the About count overrides it with 5001, and a press that traces no
  // topic gives 0.
  gAboutShown = 0;
  const ShpView* oldView = Shp_SetView(&kQuietHelpView);
  // The hook's lambda captures nothing, so the count lives in the global gAboutShown.
  SdgAboutHook oldAbout = Sdg_SetAboutHook([](const char*, const char*) { ++gAboutShown; });
  std::FILE* trace = std::tmpfile();
  EXPECT_NE(trace, nullptr);
  if (trace == nullptr) return {};
  Utr_SetStream(trace);
  Utr_InitTrace();
  const int oldLevel = GlobalTracingLevel;
  // Tracing is set to TRACE_MSGS for the presses, so that the lines parsed below are written; the
  // old level is restored afterwards.
  GlobalTracingLevel = TRACE_MSGS;
  std::vector<int> shown;
  char line[512];
  for (const MenuRow& row : rows) {
    if (row.helpTopic == 0) continue;
    const int aboutBefore = gAboutShown;
    const long from = std::ftell(trace);
    pressButton(child(shell, row.name));
    // The stream was written to by the trace and is read next; flushing and seeking between the
    // two is what the C stream rules require.
    std::fflush(trace);
    std::fseek(trace, from, SEEK_SET);
    int topic = 0;
    while (std::fgets(line, sizeof line, trace) != nullptr) {
      const char* at = std::strstr(line, "Looking for help context ");
      // A line without a match leaves topic as it was, so a later match on a later line wins.
      if (at != nullptr) std::sscanf(at, "Looking for help context %d", &topic);
    }
    if (gAboutShown != aboutBefore) topic = 5001;
    shown.push_back(topic);
  }
  // Everything set up above is undone in reverse order, and the file is closed last.
  GlobalTracingLevel = oldLevel;
  Utr_TermTrace();
  Utr_SetStream(nullptr);
  Sdg_SetAboutHook(oldAbout);
  Shp_SetView(oldView);
  std::fclose(trace);
  return shown;
}

// The expected topics, in table order; they line up with pressHelpRows because both skip the rows
// whose topic is 0.
std::vector<int> helpTopics(const std::vector<MenuRow>& rows) {
  std::vector<int> topics;
  for (const MenuRow& row : rows) {
    if (row.helpTopic != 0) topics.push_back(row.helpTopic);
  }
  return topics;
}

class MenuWiringTest : public MailWindowsFixture {
 protected:
  // Every folder-in-use slot is cleared before the folders are registered, so each test starts
  // with no folder marked in use.
  void SetUp() override {
    MailWindowsFixture::SetUp();
    for (int& s : gFoldersInUse) s = 0;
    Sfo_RegisterFolders();
  }
  void TearDown() override {
    // Any cabinet or folder window still shown is hidden before the fixture tears down; the slots
    // are cleared again after it.
    for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
      if ((w->Attr.Type == OBJ_FILINGCABINET || w->Attr.Type == OBJ_FOLDER) && w->State == UWL_STATE_SHOWN) {
        Sfo_HideFolderWindow(w);
      }
    }
    MailWindowsFixture::TearDown();
    for (int& s : gFoldersInUse) s = 0;
  }

  // Every help entry shows its topic, without a command at the server and
  // leaving the busy guard free.
  void expectHelpRows(Widget shell, const std::vector<MenuRow>& rows) {
    // A help entry must not reach the server, so the command count is taken before and compared
    // after.
    const size_t before = sim_->events("command").size();
    EXPECT_EQ(pressHelpRows(shell, rows), helpTopics(rows));
    EXPECT_EQ(sim_->events("command").size(), before);
    EXPECT_EQ(GlobalInCallbackLoop, 0);
    EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  }
};

TEST_F(MenuWiringTest, TheInTrayMenusSendTheirCommandsAndShowTheirHelp) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget shell = openIntray();
  ASSERT_NE(shell, nullptr);
  // The View toggles carry no accelerators. Their codes, 30 to 34, reach the logic through
  // valueChanged, not activate.
  const std::vector<MenuRow> rows = {
      {"menu2_top_b4", "Action", 'A', nullptr, nullptr, 0, 0, false},
      {"menu2_p1_b8", "Send a Message", 'S', "Ctrl <Key> s", "Ctrl+S", 16, 0, false},
      {"menu2_p1_b6", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"menu2_p1_b5", "Close In Tray", 'C', nullptr, nullptr, 2, 0, false},
      {"menu2_top_b2", "Items", 'I', nullptr, nullptr, 0, 0, false},
      {"menu2_p2_b2", "Open", 'O', nullptr, nullptr, 1, 0, false},
      {"menu2_p2_b3", "Print", 'P', "Ctrl <Key> p", "Ctrl+P", 5, 0, false},
      {"menu2_p2_b4", "Attributes ...", 'A', nullptr, nullptr, 6, 0, false},
      {"menu2_p2_b5", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"menu2_p2_b11", "Forward", 'F', "Ctrl <Key> f", "Ctrl+F", 12, 0, false},
      {"menu2_p2_b14", "Reply ...", 'R', "Ctrl <Key> r", "Ctrl+R", 13, 0, false},
      {"menu2_p2_b12", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"menu2_p2_b15", "Delete", 'D', "<Key> Delete", "Del", 11, 0, false},
      {"menu2_top_b3", "View", 'V', nullptr, nullptr, 0, 0, false},
      {"menuSortDate", "Sort By Date", 'D', nullptr, nullptr, 31, 0, true},
      {"menuSortSender", "sort By Sender", 'S', nullptr, nullptr, 32, 0, true},
      {"menuSortTitle", "Sort By Title", 'T', nullptr, nullptr, 30, 0, true},
      {"menuSortType", "Sort By tYpe", 'Y', nullptr, nullptr, 33, 0, true},
      {"menu2_p3_b4", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"menuSortReverse", "Reverse Sort", 'R', nullptr, nullptr, 34, 0, true},
      {"itHelpMenu", "Help", 'H', nullptr, nullptr, 0, 0, false},
      {"menu2_p4_b4", "Index", 'I', nullptr, nullptr, 20, 5002, false},
      {"menu2_p4_b3", "Help On In Tray", 'H', "<Key> F1", "F1", 19, 5100, false},
      {"menu2_p4_b2", "Using Help", 'U', nullptr, nullptr, 18, 5003, false},
      {"menu2_p4_b1", "About Amberlin Client ...", 'A', nullptr, nullptr, 17, 5001, false},
  };
  // The menu bar and Help cascade are passed by name, so a renamed help cascade fails the
  // XmNmenuHelpWidget check as well.
  expectMenu(shell, child(shell, "itMenuBar"), child(shell, "itHelpMenu"), rows);
  // The shell must be mapped before keys are sent: XSendEvent targets its window.
  ASSERT_TRUE(pumpUntil([&] { return isMapped(shell); }));
  expectAcceleratorsActivate(shell, rows);
  expectHelpRows(shell, rows);
}

TEST_F(MenuWiringTest, TheFolderMenusSendTheirCommandsAndShowTheirHelp) {
  ASSERT_TRUE(sim_->ok());
  Widget panel = login();
  ASSERT_NE(panel, nullptr);
  // The panel's button opens the filing cabinet window, whose record is then looked up to reach
  // its shell.
  pressButton(child(panel, "cmFileBtnGgt"));
  WindowRecord* cabinet = Uwl_FindOpenWindow(gptFolderWin, 4);
  ASSERT_NE(cabinet, nullptr);
  Widget shell = Wfo_GetShell(cabinet->Handle);
  ASSERT_NE(shell, nullptr);
  // The folder View menu adds an Unsorted toggle among the sort toggles, with code 345, before the
  // separator and Reverse Sort.
  const std::vector<MenuRow> rows = {
      {"menu2_top_b1", "Action", 'A', nullptr, nullptr, 0, 0, false},
      {"menu2_p1_b4", "Send a Message", 'S', "Ctrl <Key> s", "Ctrl+S", 318, 0, false},
      {"menu2_p1_b9", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"menu2_p1_b2", "Close", 'C', nullptr, nullptr, 302, 0, false},
      {"menu2_top_b6", "Items", 'I', nullptr, nullptr, 0, 0, false},
      {"menu2_p2_b1", "Create New ...", 'N', "Ctrl <Key> n", "Ctrl+N", 303, 0, false},
      {"menu2_p2_b24", "Open", 'O', nullptr, nullptr, 301, 0, false},
      {"menu2_p2_b23", "Print", 'P', "Ctrl <Key> p", "Ctrl+P", 305, 0, false},
      {"menu2_p2_b7", "Attributes ...", 'A', nullptr, nullptr, 306, 0, false},
      {"menu2_p2_b6", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"menu2_p2_b21", "Copy From File ...", 'C', nullptr, nullptr, 308, 0, false},
      {"menu2_p2_b20", "Copy To File ...", 'T', nullptr, nullptr, 309, 0, false},
      {"menu2_p2_b18", "Forward", 'F', "Ctrl <Key> f", "Ctrl+F", 312, 0, false},
      {"menu2_p2_b16", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"menu2_p2_b13", "Delete", 'D', "<Key> Delete", "Del", 311, 0, false},
      {"menu2_top_b5", "View", 'V', nullptr, nullptr, 0, 0, false},
      {"foSortDate", "Sort By Date", 'D', nullptr, nullptr, 341, 0, true},
      {"foSortCreator", "Sort By Creator", 'C', nullptr, nullptr, 342, 0, true},
      {"foSortTitle", "Sort By Title", 'T', nullptr, nullptr, 340, 0, true},
      {"foSortType", "Sort By tYpe", 'Y', nullptr, nullptr, 343, 0, true},
      {"foUnsorted", "Unsorted", 'U', nullptr, nullptr, 345, 0, true},
      {"menu2_p3_b4", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"foSortReverse", "Reverse Sort", 'R', nullptr, nullptr, 344, 0, true},
      {"foHelpMenu", "Help", 'H', nullptr, nullptr, 0, 0, false},
      {"menu2_p4_b4", "Index", 'I', nullptr, nullptr, 333, 5002, false},
      {"menu2_p4_b3", "Help On Folders", 'H', "<Key> F1", "F1", 332, 5102, false},
      {"menu2_p4_b2", "Using Help", 'U', nullptr, nullptr, 331, 5003, false},
      {"menu2_p4_b1", "About Amberlin Client ...", 'A', nullptr, nullptr, 330, 5001, false},
  };
  expectMenu(shell, child(shell, "foMenuBar"), child(shell, "foHelpMenu"), rows);
  ASSERT_TRUE(pumpUntil([&] { return isMapped(shell); }));
  expectAcceleratorsActivate(shell, rows);
  expectHelpRows(shell, rows);
}

TEST_F(MenuWiringTest, TheMessageMenusSendTheirCommandsAndShowTheirHelp) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget intray = openIntray();
  ASSERT_NE(intray, nullptr);
  // The message is opened from its In Tray line, and the menus are checked only after its read has
  // ended.
  WindowRecord* message = openMessageByLine(child(intray, "itScrolledList"), "Quarterly figures",
                                            "Quarterly figures");
  ASSERT_NE(message, nullptr);
  ASSERT_TRUE(pumpUntil(readEnded));
  Widget shell = Wms_GetShell(message->Handle);
  ASSERT_NE(shell, nullptr);
  // The message window's rows have readable names, and the separators are named too, so their
  // places in the pulldowns are checked like the entries'.
  const std::vector<MenuRow> rows = {
      {"msActionCascade", "Action", 'A', nullptr, nullptr, 0, 0, false},
      {"msPrintMessage", "Print Message", 'P', "Ctrl <Key> p", "Ctrl+P", 601, 0, false},
      {"msReply", "Reply To Message ...", 'R', "Ctrl <Key> r", "Ctrl+R", 603, 0, false},
      {"msForwardMessage", "Forward Message", 'F', "Ctrl <Key> f", "Ctrl+F", 604, 0, false},
      {"msActionSep1", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"msCloseMessage", "Close Message", 'C', nullptr, nullptr, 602, 0, false},
      {"msActionSep2", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"msCloseDelete", "Close And Delete", 'D', "Mod1 <Key> d", "Alt+D", 605, 0, false},
      {"msItemsCascade", "Items", 'I', nullptr, nullptr, 0, 0, false},
      {"msCreateNew", "Create New ...", 'N', "Ctrl <Key> n", "Ctrl+N", 608, 0, false},
      {"msOpen", "Open", 'O', nullptr, nullptr, 616, 0, false},
      {"msPrint", "Print", 'P', nullptr, nullptr, 609, 0, false},
      {"msAttributes", "Attributes ...", 'A', nullptr, nullptr, 610, 0, false},
      {"msItemsSep1", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"msCopyFromFile", "Copy From File ...", 'C', nullptr, nullptr, 612, 0, false},
      {"msCopyToFile", "Copy To File ...", 'T', nullptr, nullptr, 613, 0, false},
      {"msForward", "Forward", 'F', nullptr, nullptr, 614, 0, false},
      {"msItemsSep2", nullptr, 0, nullptr, nullptr, 0, 0, false},
      {"msDelete", "Delete", 'D', "<Key> Delete", "Del", 615, 0, false},
      {"msHelpCascade", "Help", 'H', nullptr, nullptr, 0, 0, false},
      {"msIndex", "Index", 'I', nullptr, nullptr, 633, 5002, false},
      {"msHelpOnMessage", "Help On Message", 'H', "<Key> F1", "F1", 632, 5103, false},
      {"msUsingHelp", "Using Help", 'U', nullptr, nullptr, 631, 5003, false},
      {"msAbout", "About Amberlin Client ...", 'A', nullptr, nullptr, 630, 5001, false},
  };
  // The same checks as for the other windows, run against the message window's own bar and Help
  // cascade.
  expectMenu(shell, child(shell, "msMenuBar"), child(shell, "msHelpCascade"), rows);
  ASSERT_TRUE(pumpUntil([&] { return isMapped(shell); }));
  expectAcceleratorsActivate(shell, rows);
  expectHelpRows(shell, rows);
}

}  // namespace
