// The In Tray and message windows in the test process, logged in against
// the emulator with the sample mailbox: the In Tray's heading and lines,
// sorting from the View menu, closing and reopening; the message window's
// text read body and parts, selecting parts with the text's actions,
// opening a part, closing and reusing the window; closing a window while
// its message is still being read.
#include <gtest/gtest.h>

#include "mailwindowsfixture.h"
#include "xenv.h"

#include "catalog.h"
#include "ulayout.h"
#include "vglobals.h"

#include <X11/Xatom.h>

#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace mailwindows;
using testsupport::compoundText;
using testsupport::pressButton;
using testsupport::toolkit;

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

// The sample mailbox's texts (data/mailbox/store/demo).
const std::vector<std::string> kQuarterlyText = {
    "Hello,", "", "the quarterly figures are attached as a second text part.",
    "Please read them before Friday's meeting.", "", "John"};
const std::vector<std::string> kQuarterlyFigures = {
    "Region      Q3      Q4", "North      120     135", "South       98     101",
    "East        77      90"};
const std::vector<std::string> kQuarterlyList = {
    "From: Smith / John / J / Sales / Acme / US", "To: DEMO / ORG",
    "Cc: Brown / Alice / Research / Globex / GB"};
const std::vector<std::string> kLieferungText = {"Guten Tag,", "die Lieferung kommt am Montag.",
                                                 "Hans Mueller"};
const std::vector<std::string> kLieferungList = {"From: Mueller / Hans / Einkauf / Initech / DE",
                                                 "To: DEMO / ORG"};

// The body of a message as read: its heading block (the subject, the sender,
// the TO and CC names of its distribution list, the creation date), from
// the sample's creators, lists and "created" times.
const std::vector<std::string> kQuarterlyHeading = {
    "Subject: Quarterly figures", "From: Smith / John / J / Sales / Acme / US", "To: DEMO / ORG",
    "Cc: Brown / Alice / Research / Globex / GB", "Date: " + utcDate(1765180800)};
const std::vector<std::string> kLieferungHeading = {
    "Subject: Lieferung", "From: Mueller / Hans / Einkauf / Initech / DE", "To: DEMO / ORG",
    "Date: " + utcDate(1765353600)};
const std::vector<std::string> kResearchHeading = {
    "Subject: Research report (long)", "From: Brown / Alice / Research / Globex / GB", "To: DEMO / ORG",
    "Date: " + utcDate(1765267200)};

class MailWindowsTest : public MailWindowsFixture {
 protected:
  // The lines the In Tray's record stands for, laid out as the window
  // lays its lines out.
  static std::vector<std::string> recordLines() {
    ColumnStops stops{};
    Ula_SortLayoutColumns(tGlobalConfig.IntrayLayout, stops);
    std::vector<std::string> out;
    for (const ChildRecord* c = gptIntrayWin->FirstChild; c != nullptr; c = c->Next) {
      out.push_back(Vgl_FormatString(
          Ula_FormatChildString(&c->Attr, tGlobalConfig.IntrayLayout, ULA_KIND_INTRAY), stops));
    }
    return out;
  }

  // Opens the message by the list's default action; its handle.
  static WindowHandle openMessage(Widget list, const std::string& title) {
    const WindowRecord* win = openMessageByLine(list, title, title);
    return win != nullptr ? win->Handle : 0;
  }

  // The whole text of a message: body (its heading block), then every part
  // under its heading.
  static std::string expectedText(WindowHandle handle, const std::vector<std::string>& body,
                                  const std::vector<ExpectedPart>& parts) {
    std::string out = shown(body);
    const WindowRecord* win = Uwl_FindWinByWHandle(handle);
    EXPECT_NE(win, nullptr);
    if (win == nullptr) return out;
    const ChildRecord* c = win->FirstChild;
    for (size_t i = 0; i < parts.size(); ++i, c = c->Next) {
      EXPECT_NE(c, nullptr);
      if (c == nullptr) break;
      EXPECT_STREQ(c->Attr.Title, parts[i].title.c_str());
      out += "Item " + std::to_string(i + 1) + " - " + parts[i].title + " (" +
             Sco_GetTypeText(c->Attr.Type) + ")\n\n" + shown(parts[i].lines);
    }
    return out;
  }

};

// ---- The In Tray ----

TEST_F(MailWindowsTest, TheInTrayShowsItsHeadingAndLinesSortsFromTheViewMenuAndClosesAndReopens) {
  ASSERT_TRUE(testsupport::startWindowManager());
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  const WindowPos configured = tGlobalConfig.IntrayPos;
  Widget shell = openIntray();
  ASSERT_NE(shell, nullptr);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  EXPECT_STREQ(XtName(shell), "wintray");
  EXPECT_EQ(shellTitle(shell), "In Tray");
  ASSERT_TRUE(pumpUntil([&] { return isMapped(shell); }));

  // The heading: the four column names, each starting on its column.
  const std::string heading = compoundText(child(shell, "itHeadingLabel"), XmNlabelString);
  struct Column {
    const char* name;
    int layoutIndex;
  };
  const Column columns[] = {{"Title", 0}, {"Sender", 1}, {"Type", 2}, {"Received", 3}};
  for (const Column& c : columns) {
    SCOPED_TRACE(c.name);
    const int start = tGlobalConfig.IntrayLayout[c.layoutIndex];
    if (start < 0) {
      EXPECT_EQ(heading.find(c.name), std::string::npos);
      continue;
    }
    ASSERT_GE(heading.size(), static_cast<size_t>(start) + std::strlen(c.name)) << heading;
    EXPECT_EQ(heading.substr(static_cast<size_t>(start), std::strlen(c.name)), c.name) << heading;
    if (start > 0) {
      EXPECT_EQ(heading[static_cast<size_t>(start) - 1], ' ') << heading;
    }
  }

  // The four messages of the sample In Tray, as laid out lines.
  Widget list = child(shell, "itScrolledList");
  ASSERT_NE(list, nullptr);
  std::vector<std::string> items = listItems(list);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items, recordLines());
  for (const char* title : {"Quarterly figures", "Research report (l", "Lieferung", "Fwd: Delivery"}) {
    EXPECT_GT(positionOf(list, title), 0) << title;
  }
  // The configured order is by date of arrival: the forwarded message came
  // last.
  EXPECT_EQ(positionOf(list, "Quarterly figures"), 1);
  EXPECT_EQ(positionOf(list, "Research report"), 2);
  EXPECT_EQ(positionOf(list, "Lieferung"), 3);
  EXPECT_EQ(positionOf(list, "Fwd: Delivery"), 4);
  EXPECT_TRUE(XmToggleButtonGadgetGetState(child(shell, "menuSortDate")));

  // Sorting from the View menu: the toggle set by the user reorders the
  // lines, and the menu shows the one order in force.  The sample's
  // senders are Smith (Quarterly figures), Brown (Research report),
  // Mueller (Lieferung) and Browning (Fwd: Delivery schedule): Brown comes
  // before Browning whatever separates the surname from the rest.  By type
  // the read message (Lieferung) comes before the three unread ones, which
  // keep their order of arrival among themselves.
  struct SortCase {
    const char* toggle;
    bool reverseAfter;
    std::vector<std::string> titles;  // in list order
  };
  const SortCase cases[] = {
      {"menuSortTitle", false, {"Fwd: Delivery", "Lieferung", "Quarterly figures", "Research report"}},
      // The user unsetting the order in force keeps it, and its toggle set.
      {"menuSortTitle", false, {"Fwd: Delivery", "Lieferung", "Quarterly figures", "Research report"}},
      {"menuSortReverse", true, {"Research report", "Quarterly figures", "Lieferung", "Fwd: Delivery"}},
      {"menuSortSender", true, {"Quarterly figures", "Lieferung", "Fwd: Delivery", "Research report"}},
      {"menuSortReverse", false, {"Research report", "Fwd: Delivery", "Lieferung", "Quarterly figures"}},
      {"menuSortType", false, {"Lieferung", "Quarterly figures", "Research report", "Fwd: Delivery"}},
      {"menuSortDate", false, {"Quarterly figures", "Research report", "Lieferung", "Fwd: Delivery"}},
  };
  const char* const sortToggles[] = {"menuSortDate", "menuSortSender", "menuSortTitle", "menuSortType"};
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.toggle);
    Widget toggle = child(shell, c.toggle);
    ASSERT_NE(toggle, nullptr);
    XmToggleButtonGadgetSetState(toggle, !XmToggleButtonGadgetGetState(toggle), True);
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(GlobalInCallbackLoop, 0);
    items = listItems(list);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items, recordLines());
    ASSERT_EQ(c.titles.size(), items.size());
    for (size_t i = 0; i < c.titles.size(); ++i) {
      EXPECT_EQ(items[i].rfind(c.titles[i], 0), 0u) << i << ": " << items[i];
    }
    EXPECT_EQ(XmToggleButtonGadgetGetState(child(shell, "menuSortReverse")) == True, c.reverseAfter);
    if (std::string(c.toggle) != "menuSortReverse") {
      for (const char* other : sortToggles) {
        EXPECT_EQ(XmToggleButtonGadgetGetState(child(shell, other)) == True,
                  std::string(other) == c.toggle)
            << other;
      }
    }
  }

  // The window opened with the configured size.
  Dimension width = 0, height = 0;
  XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
  EXPECT_EQ(width, configured.width);
  EXPECT_EQ(height, configured.height);

  // Closing from the menu and from the window manager: the window goes,
  // its geometry is kept, and the next open shows the same window again
  // with that geometry.
  struct CloseCase {
    const char* how;
    Dimension width, height;
  };
  const CloseCase closes[] = {{"Close In Tray", 700, 260}, {"WM_DELETE_WINDOW", 640, 300}};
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
      ASSERT_TRUE(pumpUntil([] { return gptIntrayWin == nullptr; }));
    } else {
      pressButton(child(shell, "menu2_p1_b5"));
    }
    EXPECT_EQ(gptIntrayWin, nullptr);
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_TRUE(pumpUntil([&] { return !isMapped(shell); }));
    EXPECT_EQ(tGlobalConfig.IntrayPos.width, c.width);
    EXPECT_EQ(tGlobalConfig.IntrayPos.height, c.height);

    Widget again = openIntray();
    EXPECT_EQ(again, shell);
    EXPECT_TRUE(pumpUntil([&] { return isMapped(shell); }));
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // The lines are those of the record once more, not added twice.
    EXPECT_EQ(listItems(list), recordLines());
    EXPECT_EQ(listItems(list).size(), 4u);
  }
}

// ---- The message window ----

std::set<int> selectedParts(WindowHandle handle) {
  std::set<int> out;
  for (int i = 0; i < Wms_GetItemCount(handle); ++i) {
    if (Wms_IsSelected(handle, i) != 0) out.insert(i);
  }
  int* numbers = nullptr;
  int count = 0;
  Wms_GetCurrentSelections(handle, &numbers, &count);
  EXPECT_EQ(static_cast<size_t>(count), out.size());
  for (int i = 0; i < count; ++i) EXPECT_EQ(out.count(numbers[i]), 1u) << numbers[i];
  std::free(numbers);
  return out;
}

TEST_F(MailWindowsTest, TheMessageWindowReadsTheMessageSelectsAndOpensPartsAndIsReused) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget intray = openIntray();
  ASSERT_NE(intray, nullptr);
  Widget list = child(intray, "itScrolledList");

  const WindowHandle handle = openMessage(list, "Quarterly figures");
  ASSERT_NE(handle, 0);
  Widget shell = Wms_GetShell(handle);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shellTitle(shell), "Message - Quarterly figures");
  ASSERT_TRUE(pumpUntil(readEnded));
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];

  // The body is the message's heading block; every part follows under its
  // heading.
  EXPECT_EQ(kQuarterlyHeading.back(), "Date: 08 Dec 2025 08:00");
  const std::vector<ExpectedPart> parts = {
      {"Distribution", kQuarterlyList}, {"Message text", kQuarterlyText}, {"Figures Q4", kQuarterlyFigures}};
  const std::string expected = expectedText(handle, kQuarterlyHeading, parts);
  Widget text = Wms_GetText(handle);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(textOf(text), expected);
  ASSERT_EQ(Wms_GetItemCount(handle), 4);
  // Reading the message cleared its unread flag at the server.
  bool read = false;
  for (const auto& line : sim_->events("command")) read = read || (line.size() > 1 && line[1] == "130");
  EXPECT_TRUE(read);

  // Where each item starts in the text.
  std::vector<XmTextPosition> starts = {0};
  for (int i = 0; i < 3; ++i) starts.push_back(starts.back() + Wms_GetItemLength(handle, i));
  EXPECT_EQ(starts[3] + Wms_GetItemLength(handle, 3), static_cast<XmTextPosition>(expected.size()));
  ASSERT_EQ(expected.substr(static_cast<size_t>(starts[2]), 6), "Item 2");
  ASSERT_EQ(expected.substr(static_cast<size_t>(starts[3]), 6), "Item 3");
  // A position on the first line of the item's own text (after the
  // heading's two lines).
  auto inside = [&](int item) -> XmTextPosition {
    if (item == 0) return 2;
    return static_cast<XmTextPosition>(expected.find("\n\n", static_cast<size_t>(starts[item])) + 4);
  };

  struct Step {
    const char* action;
    int item;  // where the click lands; -1 for the keys
    std::set<int> selected;
  };
  // A click selects the part under the pointer alone; a click on a part
  // that is selected already leaves the selection as it is (so that several
  // parts stay selected for the command that follows). Ctrl+click adds or
  // removes the part. The keyboard's current part is the one clicked last
  // (a click on the body leaves it): part 3 here, so Next wraps to the first
  // part and Prev from the first to the last; the keys select a part as a
  // click does.
  const Step sequence[] = {
      {"MsgMouseClick", 2, {2}},
      {"MsgMouseClick", 2, {2}},
      {"CntrlMsgMouseClick", 3, {2, 3}},
      {"CntrlMsgMouseClick", 2, {3}},
      {"CntrlMsgMouseClick", 2, {2, 3}},
      {"MsgMouseClick", 3, {2, 3}},
      {"MsgMouseClick", 0, {}},
      {"MsgSelectNext", -1, {1}},
      {"MsgSelectPrev", -1, {3}},
      {"MsgSelectPrev", -1, {2}},
      {"MsgSelectNext", -1, {3}},
      {"MsgDeslectAll", -1, {}},
      {"MsgMouseClick", 1, {1}},
      {"CntrlMsgMouseClick", 2, {1, 2}},
      // Prev reaches part 1, selected already: the selection stays.
      {"MsgSelectPrev", -1, {1, 2}},
      // Next reaches part 2, selected already, then part 3 alone.
      {"MsgSelectNext", -1, {1, 2}},
      {"MsgSelectNext", -1, {3}},
  };
  for (size_t i = 0; i < sizeof sequence / sizeof sequence[0]; ++i) {
    const Step& s = sequence[i];
    SCOPED_TRACE(std::to_string(i) + " " + s.action + " " + std::to_string(s.item));
    XEvent event{};
    if (s.item >= 0) event = clickAt(text, inside(s.item));
    XtCallActionProc(text, s.action, s.item >= 0 ? &event : nullptr, nullptr, 0);
    EXPECT_EQ(selectedParts(handle), s.selected);
  }
  EXPECT_TRUE(gErrorTitles.empty());
  // The text is unchanged by the selecting.
  EXPECT_EQ(textOf(text), expected);

  // A double click on a text part opens it: there is no window for a text
  // in this version, which the message says.
  XtCallActionProc(text, "MsgDeslectAll", nullptr, nullptr, 0);
  XEvent event = clickAt(text, inside(2));
  XtCallActionProc(text, "MsgMouseDoubleClick", &event, nullptr, 0);
  ASSERT_EQ(gErrorTitles.size(), 1u);
  EXPECT_EQ(gErrorTitles[0], "Error No. 1953-1298");
  EXPECT_EQ(selectedParts(handle), std::set<int>{2});
  EXPECT_EQ(GlobalInCallbackLoop, 0);
  // A double click on the body opens nothing.
  gErrorTitles.clear();
  event = clickAt(text, inside(0));
  XtCallActionProc(text, "MsgMouseDoubleClick", &event, nullptr, 0);
  EXPECT_TRUE(gErrorTitles.empty());
  EXPECT_EQ(selectedParts(handle), std::set<int>{});

  // Closing from the menu, then from the window manager: the window goes;
  // the next message reuses it, starting with an empty text.
  struct CloseCase {
    const char* how;
    const char* next;
  };
  const CloseCase closes[] = {{"Close Message", "Lieferung"}, {"WM_DELETE_WINDOW", "Quarterly figures"}};
  WindowHandle current = handle;
  for (const CloseCase& c : closes) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(pumpUntil([&] { return isMapped(shell); }));
    if (std::string(c.how) == "WM_DELETE_WINDOW") {
      sendDeleteWindow(shell);
      ASSERT_TRUE(pumpUntil([&] { return Wms_GetItemCount(current) == 0; }));
    } else {
      pressButton(child(shell, "msCloseMessage"));
    }
    EXPECT_TRUE(gErrorTitles.empty());
    EXPECT_EQ(Wms_GetItemCount(current), 0);
    EXPECT_TRUE(pumpUntil([&] { return !isMapped(shell); }));

    current = openMessage(list, c.next);
    ASSERT_NE(current, 0);
    EXPECT_EQ(Wms_GetShell(current), shell);
    EXPECT_EQ(Wms_GetText(current), text);
    EXPECT_EQ(textOf(text), "");
    EXPECT_EQ(shellTitle(shell), std::string("Message - ") + c.next);
    ASSERT_TRUE(pumpUntil(readEnded));
    if (std::string(c.next) == "Lieferung") {
      EXPECT_EQ(textOf(text), expectedText(current, kLieferungHeading,
                                           {{"Distribution", kLieferungList}, {"Message text", kLieferungText}}));
    } else {
      EXPECT_EQ(textOf(text), expected);
    }
    EXPECT_EQ(selectedParts(current), std::set<int>{});
  }
  EXPECT_TRUE(gErrorTitles.empty());
}

TEST_F(MailWindowsTest, ClosingAMessageWhileItIsReadLeavesNoReadAndTheNextMessageReadsToItsEnd) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget intray = openIntray();
  ASSERT_NE(intray, nullptr);
  Widget list = child(intray, "itScrolledList");

  const WindowHandle longOne = openMessage(list, "Research report (long)");
  ASSERT_NE(longOne, 0);
  // The first step has run; the read goes on from the timer.
  EXPECT_NE(gptCurrentUpdateWin, nullptr);
  EXPECT_NE(GlobalInCallbackLoop, 0);
  Widget shell = Wms_GetShell(longOne);
  ASSERT_NE(shell, nullptr);
  // Steps from the timer until the first lines of its long text part are
  // shown: the read of that part is open at the server.
  Widget text = Wms_GetText(longOne);
  ASSERT_TRUE(pumpUntil([&] { return textOf(text).find("Paragraph 1 ") != std::string::npos || readEnded(); }));
  EXPECT_FALSE(readEnded()) << "the long message was read in one step";
  EXPECT_NE(gReadRef, -1);
  pressButton(child(shell, "msCloseMessage"));
  EXPECT_EQ(GlobalInCallbackLoop, 0);
  EXPECT_EQ(gptCurrentUpdateWin, nullptr);
  EXPECT_EQ(gCancelCurrentRead, 0);
  EXPECT_EQ(gReadRef, -1);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];

  // The next message is read to its end, with nothing of the first.
  const WindowHandle next = openMessage(list, "Quarterly figures");
  ASSERT_NE(next, 0);
  ASSERT_TRUE(pumpUntil(readEnded));
  EXPECT_EQ(textOf(Wms_GetText(next)),
            expectedText(next, kQuarterlyHeading,
                         {{"Distribution", kQuarterlyList},
                          {"Message text", kQuarterlyText},
                          {"Figures Q4", kQuarterlyFigures}}));
  EXPECT_EQ(Wms_GetItemCount(next), 4);
  // Nothing more arrives later from the closed read.
  const std::string after = textOf(Wms_GetText(next));
  testsupport::processFor(500);
  EXPECT_EQ(textOf(Wms_GetText(next)), after);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
}

std::vector<std::string> researchParagraphs() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 300; ++n) {
    lines.push_back("Paragraph " + std::to_string(n) + " of the research report: the measurements of week " +
                    std::to_string(n) + " agree with the model within two per cent.");
  }
  return lines;
}

TEST_F(MailWindowsTest, ALongMessageIsReadInStepsAndTheInTrayOpensNothingMeanwhile) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget intray = openIntray();
  ASSERT_NE(intray, nullptr);
  Widget list = child(intray, "itScrolledList");

  const WindowHandle longOne = openMessage(list, "Research report (long)");
  ASSERT_NE(longOne, 0);
  Widget text = Wms_GetText(longOne);
  ASSERT_TRUE(pumpUntil([&] { return !textOf(text).empty() || readEnded(); }));
  ASSERT_FALSE(readEnded());
  const size_t partial = textOf(text).size();

  // A double click in the In Tray while the message is read opens nothing.
  const int position = positionOf(list, "Quarterly figures");
  ASSERT_GT(position, 0);
  XmListDeselectAllItems(list);
  XmListSelectPos(list, position, False);
  XmListCallbackStruct cbs{};
  cbs.reason = XmCR_DEFAULT_ACTION;
  cbs.item_position = position;
  XtCallCallbacks(list, XmNdefaultActionCallback, &cbs);
  int shown = 0;
  for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
    shown += (w->Attr.Type == OBJ_MESSAGE && w->State == UWL_STATE_SHOWN) ? 1 : 0;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];

  // The 300 lines of the text part come in steps of SMS_READLINES lines:
  // when its first lines are shown, its last are not yet.
  ASSERT_TRUE(pumpUntil([&] { return textOf(text).find("Paragraph 1 ") != std::string::npos || readEnded(); }));
  ASSERT_FALSE(readEnded()) << "the text part was read in one step";
  EXPECT_LT(partial, textOf(text).size());
  EXPECT_EQ(textOf(text).find("Paragraph 300 "), std::string::npos);

  // The user scrolls to the first paragraph and puts the cursor at the end
  // of what has come so far: the text read later is added below without
  // moving what the window shows.
  const XmTextPosition place = static_cast<XmTextPosition>(textOf(text).find("  Paragraph 1 "));
  XmTextSetTopCharacter(text, place);
  XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
  const XmTextPosition top = XmTextGetTopCharacter(text);
  EXPECT_GT(top, 0);

  // The read goes on to its end: the heading block and both parts.
  ASSERT_TRUE(pumpUntil(readEnded));
  EXPECT_EQ(XmTextGetTopCharacter(text), top);
  EXPECT_LE(XmTextGetInsertionPosition(text), top);
  const std::vector<std::string> paragraphs = researchParagraphs();
  EXPECT_EQ(textOf(text),
            expectedText(longOne, kResearchHeading,
                         {{"Distribution", {"From: Brown / Alice / Research / Globex / GB", "To: DEMO / ORG"}},
                          {"Message text", paragraphs}}));
  EXPECT_EQ(Wms_GetItemCount(longOne), 3);
  EXPECT_TRUE(gErrorTitles.empty()) << gErrorTitles[0];
  size_t reads = 0;
  for (const auto& line : sim_->events("command")) reads += (line.size() > 1 && line[1] == "131") ? 1 : 0;
  // One step of the body, one of the list, the text's 300 lines in steps.
  EXPECT_EQ(reads, 2u + (300u + SMS_READLINES - 1) / SMS_READLINES);
}

}  // namespace
