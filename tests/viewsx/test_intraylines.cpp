// An In Tray line rewritten while the user has it selected, as opening its
// message rewrites it: the line shows its new text and stays selected, no
// selection callback runs, and rewriting it again and again keeps no heap.
#include <gtest/gtest.h>

#include "heapuse.h"
#include "mailwindowsfixture.h"

#include "sintray.h"
#include "ulayout.h"
#include "vglobals.h"
#include "wlistwin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace mailwindows;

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

void countCall(Widget, XtPointer clientData, XtPointer) { ++*static_cast<int*>(clientData); }

using IntrayLines = MailWindowsFixture;

TEST_F(IntrayLines, AMessageLineRewrittenWhileSelectedStaysSelectedAndKeepsNoHeap) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget intray = openIntray();
  ASSERT_NE(intray, nullptr);
  Widget list = child(intray, "itScrolledList");

  // Opening the message rewrites the line the user selected.
  ASSERT_NE(openMessageByLine(list, "Quarterly figures", "Quarterly figures"), nullptr);
  ASSERT_TRUE(pumpUntil(readEnded));
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  const int position = positionOf(list, "Quarterly figures");
  ASSERT_GT(position, 0);
  EXPECT_EQ(selectedPositions(list), std::vector<int>{position});

  // Line k of the window stands for entry k of the record.
  ChildRecord* message = gptIntrayWin->FirstChild;
  for (int k = 1; k < position && message != nullptr; ++k) message = message->Next;
  ASSERT_NE(message, nullptr);
  ASSERT_STREQ(message->Attr.Title, "Quarterly figures");

  // The object layer rewrites the line whenever its entry changes: here
  // its date of arrival, a day later at every round.
  int callbacks = 0;
  XtAddCallback(list, XmNextendedSelectionCallback, countCall, &callbacks);
  XtAddCallback(list, XmNdefaultActionCallback, countCall, &callbacks);
  const std::vector<std::string> before = listItems(list);
  const std::uint32_t attached = message->Attr.Attached;
  int failed = 0;
  auto rewrite = [&](int round) {
    message->Attr.Attached = attached + 86400u * static_cast<std::uint32_t>(round);
    if (Sin_UpdateIntrayDisplay(message, position, UCC_UPDATE_CHANGED) != 0) ++failed;
  };
  // The first rounds make what Motif makes once; the next hundred may keep
  // nothing (one lost 8-byte block a round would grow the heap by 800
  // bytes at least).
  constexpr int kWarmUp = 20;
  constexpr int kRounds = 100;
  for (int round = 1; round <= kWarmUp; ++round) rewrite(round);
  const std::size_t heapBefore = testsupport::heapInUse();
  for (int round = kWarmUp + 1; round <= kWarmUp + kRounds; ++round) rewrite(round);
  const std::size_t heapAfter = testsupport::heapInUse();
  EXPECT_EQ(failed, 0);
  EXPECT_LT(heapAfter, heapBefore + kRounds * 8) << "grew by " << (heapAfter - heapBefore) << " bytes";

  ColumnStops stops{};
  Ula_SortLayoutColumns(tGlobalConfig.IntrayLayout, stops);
  std::vector<std::string> expected = before;
  expected[static_cast<size_t>(position) - 1] =
      Vgl_FormatString(Ula_FormatChildString(&message->Attr, tGlobalConfig.IntrayLayout, ULA_KIND_INTRAY), stops);
  EXPECT_NE(expected, before);
  EXPECT_EQ(listItems(list), expected);
  EXPECT_EQ(selectedPositions(list), std::vector<int>{position});
  EXPECT_EQ(callbacks, 0);
  XtRemoveCallback(list, XmNextendedSelectionCallback, countCall, &callbacks);
  XtRemoveCallback(list, XmNdefaultActionCallback, countCall, &callbacks);
}

// A line added with the text of the line the user selected (a message
// delivered twice, two items of the same title, type and date), at the end
// or before the selected line: it comes up unselected, the selected line
// stays the only one selected, and no selection callback runs.
TEST_F(IntrayLines, ALineAddedWithTheTextOfASelectedLineComesUpUnselected) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget intray = openIntray();
  ASSERT_NE(intray, nullptr);
  Widget list = child(intray, "itScrolledList");
  const int position = positionOf(list, "Quarterly figures");
  ASSERT_GT(position, 0);
  XmListSelectPos(list, position, False);
  ChildRecord* message = gptIntrayWin->FirstChild;
  for (int k = 1; k < position && message != nullptr; ++k) message = message->Next;
  ASSERT_NE(message, nullptr);
  ColumnStops stops{};
  Ula_SortLayoutColumns(tGlobalConfig.IntrayLayout, stops);
  const std::string line = Ula_FormatChildString(&message->Attr, tGlobalConfig.IntrayLayout, ULA_KIND_INTRAY);
  const std::vector<std::string> before = listItems(list);
  const int lines = static_cast<int>(before.size());

  int callbacks = 0;
  XtAddCallback(list, XmNextendedSelectionCallback, countCall, &callbacks);
  struct Case {
    int at;             // where it is added (0: at the end)
    int added;          // the line it becomes
    int selectedAfter;  // where the selected line is then
  };
  for (const Case& c : {Case{0, lines + 1, position}, Case{position, position, position + 1}}) {
    SCOPED_TRACE(c.at);
    ASSERT_EQ(Wlw_AddLines(list, c.at, 1, line.c_str(), stops), 0);
    const std::vector<std::string> now = listItems(list);
    ASSERT_EQ(static_cast<int>(now.size()), lines + 1);
    EXPECT_EQ(now[static_cast<size_t>(c.added) - 1], before[static_cast<size_t>(position) - 1])
        << "the added line reads as the selected one";
    EXPECT_EQ(selectedPositions(list), std::vector<int>{c.selectedAfter});
    int selectedItems = 0;
    XtVaGetValues(list, XmNselectedItemCount, &selectedItems, nullptr);
    EXPECT_EQ(selectedItems, 1);
    XmListDeletePos(list, c.added);
    EXPECT_EQ(listItems(list), before);
  }
  EXPECT_EQ(callbacks, 0);
  XtRemoveCallback(list, XmNextendedSelectionCallback, countCall, &callbacks);
}

}  // namespace
