// Replacing lines of a list (Wgl_ReplaceListItems) on a real XmList of each
// selection policy, with lines selected as a user selects them: the new text
// is shown, the selection, the top line, the location cursor and an extended
// selection's anchor stay as they were, no selection callback runs, and a
// hundred replacements keep no heap.
//
// Twins: two lists of the same policy and lines get the same random clicks
// and keys through the X server; one of them has lines rewritten between the
// steps, the other never. Both get lines added at the same places: the
// rewritten one through Wgl_AddListItems, often with the texts of its
// selected lines, the other through Motif with texts it holds nowhere else.
// After every step both must be alike: selection, location cursor, top line,
// selection mode, the selection callbacks the step ran, and so what the next
// Shift-click or Shift-arrow extends from.
#include <gtest/gtest.h>

#include "heapuse.h"
#include "xtoolkit.h"

#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <X11/Shell.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testsupport::heapInUse;
using testsupport::toolkit;

constexpr int kLines = 40;
constexpr int kVisible = 15;

// How a line is clicked: a plain click, with Shift (extends the selection
// from its anchor) or with Ctrl (adds the line).
enum class Click { Plain, Shift, Ctrl };

struct LineClick {
  int position;
  Click how;
};

struct ReplaceCase {
  const char* name;
  unsigned char policy;
  std::vector<LineClick> clicks;  // the selection, made with the mouse
  int top;                        // the top line then (1: as it is)
  int at;                         // first line replaced
  int count;                      // lines replaced at once
  int extendTo;                   // 0, or a line shift-clicked afterwards
  std::vector<int> extended;      // what is selected after that click
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

std::string itemText(XmString item) {
  char* text = static_cast<char*>(
      XmStringUnparse(item, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
  std::string out = text != nullptr ? text : "";
  XtFree(text);
  return out;
}

std::vector<std::string> items(Widget list, const char* resource, const char* countResource) {
  XmStringTable table = nullptr;
  int count = 0;
  XtVaGetValues(list, resource, &table, countResource, &count, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(itemText(table[i]));
  return out;
}

std::vector<int> selectedPositions(Widget list) {
  int* positions = nullptr;
  int count = 0;
  std::vector<int> out;
  if (XmListGetSelectedPos(list, &positions, &count)) {
    out.assign(positions, positions + count);
    XtFree(reinterpret_cast<char*>(positions));
  }
  return out;
}

int topLine(Widget list) {
  int top = 0;
  XtVaGetValues(list, XmNtopItemPosition, &top, nullptr);
  return top;
}

// A press and release of button 1 on the line (which must be shown), as the
// list's translations pass them to its actions; far enough apart in time
// that no two clicks make a double click.
void click(Widget list, const LineClick& line) {
  static Time time = 1000000;
  Position x = 0, y = 0;
  Dimension width = 0, height = 0;
  ASSERT_TRUE(XmListPosToBounds(list, line.position, &x, &y, &width, &height))
      << "line " << line.position << " is not shown";
  static const char* const actions[][2] = {{"ListBeginSelect", "ListEndSelect"},
                                           {"ListBeginExtend", "ListEndExtend"},
                                           {"ListBeginToggle", "ListEndToggle"}};
  const char* const* action = actions[static_cast<int>(line.how)];
  XEvent event{};
  event.xbutton.type = ButtonPress;
  event.xbutton.display = XtDisplay(list);
  event.xbutton.window = XtWindow(list);
  event.xbutton.x = x + 2;
  event.xbutton.y = y + height / 2;
  event.xbutton.button = Button1;
  event.xbutton.same_screen = True;
  event.xbutton.time = time += 10000;
  XtCallActionProc(list, action[0], &event, nullptr, 0);
  event.xbutton.type = ButtonRelease;
  event.xbutton.time = time += 10;
  XtCallActionProc(list, action[1], &event, nullptr, 0);
}

void countCall(Widget, XtPointer clientData, XtPointer) { ++*static_cast<int*>(clientData); }

class ListLines : public ::testing::TestWithParam<ReplaceCase> {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    shell_ = XtCreatePopupShell("listLines", topLevelShellWidgetClass, UxTopLevel, nullptr, 0);
    Arg args[2];
    XtSetArg(args[0], XmNselectionPolicy, GetParam().policy);
    XtSetArg(args[1], XmNvisibleItemCount, kVisible);
    list_ = XmCreateScrolledList(shell_, "list", args, 2);
    for (const char* callback : {XmNsingleSelectionCallback, XmNbrowseSelectionCallback,
                                 XmNmultipleSelectionCallback, XmNextendedSelectionCallback,
                                 XmNdefaultActionCallback}) {
      XtAddCallback(list_, callback, countCall, &callbacks_);
    }
    for (int i = 1; i <= kLines; ++i) {
      XmString item = XmStringCreateLocalized(const_cast<char*>(("line " + std::to_string(i)).c_str()));
      XmListAddItem(list_, item, 0);
      XmStringFree(item);
    }
    XtManageChild(list_);
    XtRealizeWidget(shell_);
  }
  void TearDown() override { XtDestroyWidget(shell_); }

  // Replaces the case's lines with texts of that round.
  void replace(int round) {
    const ReplaceCase& c = GetParam();
    std::vector<XmString> replacement;
    for (int k = 0; k < c.count; ++k) {
      const std::string text = "round " + std::to_string(round) + " line " + std::to_string(c.at + k);
      replacement.push_back(XmStringCreateLocalized(const_cast<char*>(text.c_str())));
    }
    Wgl_ReplaceListItems(list_, replacement.data(), c.count, c.at);
    for (XmString item : replacement) XmStringFree(item);
  }

  Widget shell_ = nullptr;
  Widget list_ = nullptr;
  int callbacks_ = 0;
};

TEST_P(ListLines, ReplacedLinesShowTheirNewTextAndTheSelectionAndPlaceStayWithNoHeapKept) {
  const ReplaceCase& c = GetParam();
  for (const LineClick& line : c.clicks) click(list_, line);
  XmListSetPos(list_, c.top);
  const std::vector<int> selected = selectedPositions(list_);
  ASSERT_FALSE(selected.empty());
  const int top = topLine(list_);
  const int cursor = XmListGetKbdItemPos(list_);
  ASSERT_EQ(top, c.top);
  callbacks_ = 0;

  // The first rounds make what Motif makes once (and keeps); the next
  // hundred may keep nothing. A replacement that loses even one 8-byte block
  // grows the heap by at least 800 bytes over them.
  constexpr int kWarmUp = 20;
  constexpr int kRounds = 100;
  for (int round = 0; round < kWarmUp; ++round) replace(round);
  const std::size_t before = heapInUse();
  for (int round = kWarmUp; round < kWarmUp + kRounds; ++round) replace(round);
  const std::size_t after = heapInUse();
  EXPECT_LT(after, before + kRounds * 8) << "grew by " << (after - before) << " bytes";

  std::vector<std::string> expected;
  for (int i = 1; i <= kLines; ++i) {
    const bool replaced = i >= c.at && i < c.at + c.count;
    expected.push_back(replaced ? "round " + std::to_string(kWarmUp + kRounds - 1) + " line " + std::to_string(i)
                                : "line " + std::to_string(i));
  }
  EXPECT_EQ(items(list_, XmNitems, XmNitemCount), expected);
  EXPECT_EQ(selectedPositions(list_), selected);
  std::vector<std::string> selectedTexts;
  for (int position : selected) selectedTexts.push_back(expected[position - 1]);
  EXPECT_EQ(items(list_, XmNselectedItems, XmNselectedItemCount), selectedTexts);
  EXPECT_EQ(callbacks_, 0);
  EXPECT_EQ(topLine(list_), top);
  EXPECT_EQ(XmListGetKbdItemPos(list_), cursor);

  if (c.extendTo != 0) {
    XmListSetPos(list_, std::max(1, c.extendTo - kVisible + 1));
    click(list_, {c.extendTo, Click::Shift});
    EXPECT_EQ(selectedPositions(list_), c.extended) << "the anchor moved";
  }
}

// Lines added while the case's lines are selected, each with the text of a
// selected line, and taken away again: the added lines come up unselected,
// the selection stays, and a hundred rounds keep no heap.
TEST_P(ListLines, LinesAddedWithSelectedTextsComeUpUnselectedWithNoHeapKept) {
  const ReplaceCase& c = GetParam();
  for (const LineClick& line : c.clicks) click(list_, line);
  const std::vector<int> selected = selectedPositions(list_);
  ASSERT_FALSE(selected.empty());
  std::vector<XmString> added;
  for (int position : selected) {
    added.push_back(XmStringCreateLocalized(const_cast<char*>(("line " + std::to_string(position)).c_str())));
  }
  const int count = static_cast<int>(added.size());
  callbacks_ = 0;
  auto round = [&] {
    Wgl_AddListItems(list_, added.data(), count, kLines + 1);
    for (int k = 0; k < count; ++k) XmListDeletePos(list_, kLines + 1);
  };
  constexpr int kWarmUp = 20;
  constexpr int kRounds = 100;
  for (int r = 0; r < kWarmUp; ++r) round();
  const std::size_t before = heapInUse();
  for (int r = 0; r < kRounds; ++r) round();
  const std::size_t after = heapInUse();
  EXPECT_LT(after, before + kRounds * 8) << "grew by " << (after - before) << " bytes";
  Wgl_AddListItems(list_, added.data(), count, 0);
  for (XmString item : added) XmStringFree(item);
  EXPECT_EQ(selectedPositions(list_), selected);
  EXPECT_EQ(callbacks_, 0);
}

const ReplaceCase kCases[] = {
    {"SingleTheSelectedLine", XmSINGLE_SELECT, {{5, Click::Plain}}, 3, 5, 1, 0, {}},
    {"BrowseAnotherLine", XmBROWSE_SELECT, {{5, Click::Plain}}, 3, 12, 1, 0, {}},
    {"MultipleScrolledAwayFromTheCursor",
     XmMULTIPLE_SELECT,
     {{7, Click::Plain}, {5, Click::Plain}},
     20,
     7,
     1,
     0,
     {}},
    {"ExtendedInsideTheRange",
     XmEXTENDED_SELECT,
     {{5, Click::Plain}, {7, Click::Shift}},
     1,
     6,
     1,
     9,
     {5, 6, 7, 8, 9}},
    {"ExtendedTwoLinesAcrossTwoSelections",
     XmEXTENDED_SELECT,
     {{5, Click::Plain}, {7, Click::Shift}, {12, Click::Ctrl}},
     10,
     11,
     2,
     14,
     {5, 6, 7, 12, 13, 14}},
    // The anchor below the lines it extended to: a rewrite leaves it there.
    {"ExtendedUpwardsThenDownwards",
     XmEXTENDED_SELECT,
     {{15, Click::Plain}, {12, Click::Shift}},
     5,
     13,
     1,
     17,
     {15, 16, 17}},
    // The anchor on a line added with Ctrl, below another selected line:
    // the next Shift-click extends from it and keeps that line.
    {"ExtendedFromALineAddedWithCtrl",
     XmEXTENDED_SELECT,
     {{8, Click::Plain}, {14, Click::Ctrl}, {11, Click::Shift}},
     1,
     12,
     1,
     23,
     {8, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
    // Selected and unselected lines rewritten in one call, with the anchor
    // in the middle of them (Motif, given several lines at once while a line
    // is selected, loses a table of selected items for each).
    {"ExtendedManyLinesSomeSelected",
     XmEXTENDED_SELECT,
     {{3, Click::Plain}, {15, Click::Ctrl}, {12, Click::Ctrl}, {10, Click::Shift}},
     1,
     9,
     8,
     14,
     {3, 12, 13, 14, 15}},
};

INSTANTIATE_TEST_SUITE_P(Policies, ListLines, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

// ---- Twins ----

constexpr int kTwinLines = 40;
constexpr int kTwinVisible = 12;
constexpr int kTwinSteps = 150;

std::string twinLine(int line) {
  char text[32];
  std::snprintf(text, sizeof text, "line %02d", line);
  return text;
}

// A key of the list's translations, with its modifiers.
struct TwinKey {
  KeySym sym;
  unsigned int modifiers;
  const char* name;
};

const TwinKey kTwinKeys[] = {
    {XK_Up, 0, "Up"},
    {XK_Down, 0, "Down"},
    {XK_Up, ShiftMask, "Shift+Up"},
    {XK_Down, ShiftMask, "Shift+Down"},
    {XK_space, 0, "Space"},
    {XK_space, ShiftMask, "Shift+Space"},
    {XK_space, ControlMask, "Ctrl+Space"},
    {XK_slash, ControlMask, "Ctrl+/"},
    {XK_backslash, ControlMask, "Ctrl+\\"},
    {XK_F8, ShiftMask, "Shift+F8"},
    {XK_Prior, 0, "PageUp"},
    {XK_Next, 0, "PageDown"},
    {XK_Home, ControlMask, "Ctrl+Home"},
    {XK_End, ControlMask, "Ctrl+End"},
    {XK_Home, ControlMask | ShiftMask, "Ctrl+Shift+Home"},
    {XK_End, ControlMask | ShiftMask, "Ctrl+Shift+End"},
};

struct TwinPolicy {
  unsigned char policy;
  const char* name;
};

const TwinPolicy kTwinPolicies[] = {{XmSINGLE_SELECT, "Single"},
                                    {XmBROWSE_SELECT, "Browse"},
                                    {XmMULTIPLE_SELECT, "Multiple"},
                                    {XmEXTENDED_SELECT, "Extended"}};

const unsigned kTwinSeeds[] = {1, 2, 3, 4, 5, 6};

// What the selection callbacks of a list reported.
void logCall(Widget, XtPointer clientData, XtPointer callData) {
  const auto* call = static_cast<const XmListCallbackStruct*>(callData);
  std::ostringstream out;
  out << "[reason " << call->reason << " line " << call->item_position;
  if (call->reason == XmCR_EXTENDED_SELECT || call->reason == XmCR_MULTIPLE_SELECT) {
    out << " type " << static_cast<int>(call->selection_type) << " lines";
    for (int i = 0; i < call->selected_item_count; ++i) out << ' ' << call->selected_item_positions[i];
  }
  out << ']';
  *static_cast<std::string*>(clientData) += out.str();
}

void PrintTo(const TwinPolicy& policy, std::ostream* os) { *os << policy.name; }

// The part of a list's state that the user sees or that steers the next
// click or key.
std::string twinState(Widget list) {
  std::ostringstream out;
  out << "selected";
  for (int position : selectedPositions(list)) out << ' ' << position;
  unsigned char mode = 0;
  XtVaGetValues(list, XmNselectionMode, &mode, nullptr);
  out << "; cursor " << XmListGetKbdItemPos(list) << "; top " << topLine(list) << "; mode "
      << (mode == XmADD_MODE ? "add" : "normal");
  return out.str();
}

// A list in a shell of its own, so that each has its own keyboard focus.
struct TwinList {
  Widget shell = nullptr;
  Widget list = nullptr;
  std::string calls;
};

class ListTwins : public ::testing::TestWithParam<std::tuple<TwinPolicy, unsigned>> {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    for (TwinList* twin : {&rewritten_, &untouched_}) make(twin);
    for (int i = 1; i <= kTwinLines; ++i) texts_.push_back(twinLine(i));
  }
  void TearDown() override {
    for (TwinList* twin : {&rewritten_, &untouched_}) XtDestroyWidget(twin->shell);
  }

  void make(TwinList* twin) {
    twin->shell = XtCreatePopupShell("listTwin", topLevelShellWidgetClass, UxTopLevel, nullptr, 0);
    Arg args[2];
    XtSetArg(args[0], XmNselectionPolicy, std::get<0>(GetParam()).policy);
    XtSetArg(args[1], XmNvisibleItemCount, kTwinVisible);
    twin->list = XmCreateScrolledList(twin->shell, "list", args, 2);
    for (const char* callback : {XmNsingleSelectionCallback, XmNbrowseSelectionCallback,
                                 XmNmultipleSelectionCallback, XmNextendedSelectionCallback,
                                 XmNdefaultActionCallback}) {
      XtAddCallback(twin->list, callback, logCall, &twin->calls);
    }
    for (int i = 1; i <= kTwinLines; ++i) {
      XmString item = XmStringCreateLocalized(const_cast<char*>(twinLine(i).c_str()));
      XmListAddItem(twin->list, item, 0);
      XmStringFree(item);
    }
    XtManageChild(twin->list);
    XtRealizeWidget(twin->shell);
  }

  // A press and release of button 1 on a shown line of both lists, sent
  // through the X server; steps lie seconds apart, so no two clicks make a
  // double click.
  void clickBoth(int line, unsigned int modifiers) {
    time_ += 10000;
    for (TwinList* twin : {&rewritten_, &untouched_}) {
      Widget list = twin->list;
      Position x = 0, y = 0;
      Dimension width = 0, height = 0;
      ASSERT_TRUE(XmListPosToBounds(list, line, &x, &y, &width, &height)) << "line " << line << " is not shown";
      Display* display = XtDisplay(list);
      XEvent event{};
      event.xbutton.type = ButtonPress;
      event.xbutton.display = display;
      event.xbutton.window = XtWindow(list);
      event.xbutton.root = DefaultRootWindow(display);
      event.xbutton.time = time_;
      event.xbutton.x = event.xbutton.x_root = x + 2;
      event.xbutton.y = event.xbutton.y_root = y + height / 2;
      event.xbutton.state = modifiers;
      event.xbutton.button = Button1;
      event.xbutton.same_screen = True;
      XSendEvent(display, event.xbutton.window, False, NoEventMask, &event);
      event.xbutton.type = ButtonRelease;
      event.xbutton.time = time_ + 20;
      event.xbutton.state = modifiers | Button1Mask;
      XSendEvent(display, event.xbutton.window, False, NoEventMask, &event);
    }
    testsupport::processPending();
  }

  // A key pressed and released on both lists, sent through the X server to
  // each list's shell, where the toolkit gives it to the list, which has the
  // shell's keyboard focus.
  void keyBoth(const TwinKey& key) {
    time_ += 10000;
    for (TwinList* twin : {&rewritten_, &untouched_}) {
      Display* display = XtDisplay(twin->list);
      XEvent event{};
      event.xkey.type = KeyPress;
      event.xkey.display = display;
      event.xkey.window = XtWindow(twin->shell);
      event.xkey.root = DefaultRootWindow(display);
      event.xkey.time = time_;
      event.xkey.state = key.modifiers;
      event.xkey.keycode = XKeysymToKeycode(display, key.sym);
      event.xkey.same_screen = True;
      XSendEvent(display, event.xkey.window, False, NoEventMask, &event);
      event.xkey.type = KeyRelease;
      event.xkey.time = time_ + 20;
      XSendEvent(display, event.xkey.window, False, NoEventMask, &event);
    }
    testsupport::processPending();
  }

  // Rewrites count lines of one list from the line on: a new text, the text
  // of another line, or the text the line has.
  std::string rewrite(std::mt19937& random) {
    const int lines = static_cast<int>(texts_.size());
    const int at = 1 + static_cast<int>(random() % lines);
    const int count = std::min(1 + static_cast<int>(random() % 4), lines - at + 1);
    std::vector<XmString> items;
    for (int k = 0; k < count; ++k) {
      std::string text;
      switch (random() % 3) {
        case 0: {
          char fresh[32];
          std::snprintf(fresh, sizeof fresh, "r%03d %02d", ++rewrites_ % 1000, at + k);
          text = fresh;
          break;
        }
        case 1:
          text = texts_[random() % texts_.size()];
          break;
        default:
          text = texts_[at + k - 1];
          break;
      }
      texts_[at + k - 1] = text;
      items.push_back(XmStringCreateLocalized(const_cast<char*>(text.c_str())));
    }
    Wgl_ReplaceListItems(rewritten_.list, items.data(), count, at);
    for (XmString item : items) XmStringFree(item);
    return "rewrite " + std::to_string(count) + " from line " + std::to_string(at);
  }

  // Adds lines to both lists at one place (at the end, or before a line):
  // to the rewritten one through Wgl_AddListItems, mostly with the texts of
  // its selected lines (which XmListAddItems would select), else of any
  // line; to the other through XmListAddItems with texts of its own that
  // none of its lines has.
  std::string add(std::mt19937& random) {
    const int lines = static_cast<int>(texts_.size());
    const int at = random() % 4 == 0 ? 0 : 1 + static_cast<int>(random() % lines);
    const int count = 1 + static_cast<int>(random() % 3);
    const std::vector<int> selected = selectedPositions(rewritten_.list);
    std::vector<std::string> added;
    std::vector<XmString> items;
    std::vector<XmString> twinItems;
    for (int k = 0; k < count; ++k) {
      const bool ofSelected = !selected.empty() && random() % 4 != 0;
      const std::string text =
          ofSelected ? texts_[selected[random() % selected.size()] - 1] : texts_[random() % texts_.size()];
      added.push_back(text);
      items.push_back(XmStringCreateLocalized(const_cast<char*>(text.c_str())));
      char fresh[32];
      std::snprintf(fresh, sizeof fresh, "a%03d", ++adds_);
      twinItems.push_back(XmStringCreateLocalized(fresh));
    }
    Wgl_AddListItems(rewritten_.list, items.data(), count, at);
    XmListAddItems(untouched_.list, twinItems.data(), count, at);
    for (XmString item : items) XmStringFree(item);
    for (XmString item : twinItems) XmStringFree(item);
    texts_.insert(at == 0 ? texts_.end() : texts_.begin() + (at - 1), added.begin(), added.end());
    return "add " + std::to_string(count) + (at == 0 ? std::string(" at the end") : " before line " + std::to_string(at));
  }

  // A line the user can click: one that is shown.
  int shownLine(std::mt19937& random) const {
    const int top = topLine(untouched_.list);
    return std::min(static_cast<int>(texts_.size()), top + static_cast<int>(random() % kTwinVisible));
  }

  TwinList rewritten_;
  TwinList untouched_;
  std::vector<std::string> texts_;  // what the rewritten list shows
  Time time_ = 1000000;
  int rewrites_ = 0;
  int adds_ = 0;
};

TEST_P(ListTwins, ARewrittenListBehavesAsItsTwinThatNeverWas) {
  const unsigned seed = std::get<1>(GetParam());
  std::mt19937 random(seed);
  std::vector<std::string> steps;
  const auto history = [&] {
    std::string out = "seed " + std::to_string(seed) + ", policy " + std::get<0>(GetParam()).name + ", steps:";
    const std::size_t from = steps.size() > 12 ? steps.size() - 12 : 0;
    for (std::size_t i = from; i < steps.size(); ++i) out += "\n  " + std::to_string(i + 1) + ". " + steps[i];
    return out;
  };

  // The events reach the lists: a click puts the location cursor on the
  // line, and Down moves it on.
  clickBoth(3, 0);
  keyBoth(kTwinKeys[1]);
  ASSERT_EQ(XmListGetKbdItemPos(untouched_.list), 4);
  ASSERT_EQ(twinState(rewritten_.list), twinState(untouched_.list));

  bool extendNext = false;
  for (int step = 0; step < kTwinSteps; ++step) {
    rewritten_.calls.clear();
    untouched_.calls.clear();
    const unsigned kind = random() % 22;
    if (extendNext || kind < 4) {
      const int line = shownLine(random);
      steps.push_back("Shift-click line " + std::to_string(line));
      clickBoth(line, ShiftMask);
      extendNext = false;
    } else if (kind < 7) {
      const int line = shownLine(random);
      steps.push_back("click line " + std::to_string(line));
      clickBoth(line, 0);
    } else if (kind < 10) {
      const int line = shownLine(random);
      steps.push_back("Ctrl-click line " + std::to_string(line));
      clickBoth(line, ControlMask);
    } else if (kind < 16) {
      const TwinKey& key = kTwinKeys[random() % (sizeof kTwinKeys / sizeof kTwinKeys[0])];
      steps.push_back(key.name);
      keyBoth(key);
    } else if (kind < 20) {
      steps.push_back(rewrite(random));
      extendNext = random() % 2 == 0;
      ASSERT_EQ(rewritten_.calls, "") << "a rewrite ran a selection callback\n" << history();
    } else {
      steps.push_back(add(random));
      extendNext = random() % 2 == 0;
      ASSERT_EQ(rewritten_.calls, "") << "an add ran a selection callback\n" << history();
    }
    ASSERT_EQ(twinState(rewritten_.list), twinState(untouched_.list)) << history();
    ASSERT_EQ(rewritten_.calls, untouched_.calls) << history();
    // The rewritten list shows its texts, and its table of selected items
    // holds the texts of its selected lines.
    ASSERT_EQ(items(rewritten_.list, XmNitems, XmNitemCount), texts_) << history();
    std::vector<std::string> selectedTexts;
    for (int position : selectedPositions(rewritten_.list)) selectedTexts.push_back(texts_[position - 1]);
    ASSERT_EQ(items(rewritten_.list, XmNselectedItems, XmNselectedItemCount), selectedTexts) << history();
  }
}

INSTANTIATE_TEST_SUITE_P(PoliciesAndSeeds, ListTwins,
                         ::testing::Combine(::testing::ValuesIn(kTwinPolicies), ::testing::ValuesIn(kTwinSeeds)),
                         [](const ::testing::TestParamInfo<ListTwins::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "Seed" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
