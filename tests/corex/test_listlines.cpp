// Replacing lines of a list (Wgl_ReplaceListItems) on a real XmList of each
// selection policy, with lines selected as a user selects them: the new text
// is shown, the selection, the top line, the location cursor and an extended
// selection's anchor stay as they were, no selection callback runs, and a
// hundred replacements keep no heap.
#include <gtest/gtest.h>

#include "heapuse.h"
#include "xtoolkit.h"

#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <X11/Shell.h>

#include <ostream>
#include <string>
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
    XmListSetPos(list_, 1);
    click(list_, {c.extendTo, Click::Shift});
    EXPECT_EQ(selectedPositions(list_), c.extended) << "the anchor moved";
  }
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
};

INSTANTIATE_TEST_SUITE_P(Policies, ListLines, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

}  // namespace
