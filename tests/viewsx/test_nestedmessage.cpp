// A message carried inside a message (the sample's "Fwd: Delivery
// schedule"), in real windows logged in against the emulator: the outer
// message's window shows the nested message as a part; a double click on
// that part opens it in a second message window that reads its own heading
// block and parts; closing the outer window first leaves its record half
// open until the nested window closes, and then both lists are released at
// the server.
#include <gtest/gtest.h>

#include "mailwindowsfixture.h"

#include <string>
#include <vector>

namespace {

using namespace mailwindows;
using testsupport::pressButton;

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

bool recordExists(const WindowRecord* record) {
  for (WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
    if (w == record) return true;
  }
  return false;
}

class NestedMessageTest : public MailWindowsFixture {
 protected:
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
};

TEST_F(NestedMessageTest, ADoubleClickOnTheNestedPartOpensItInASecondWindowThatOutlivesTheOuterOne) {
  ASSERT_TRUE(sim_->ok());
  ASSERT_NE(login(), nullptr);
  Widget intray = openIntray();
  ASSERT_NE(intray, nullptr);
  Widget list = child(intray, "itScrolledList");

  // The In Tray line shows the title cut to its column.
  WindowRecord* outer = openMessageByLine(list, kOuterTitle.substr(0, 15), kOuterTitle);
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
