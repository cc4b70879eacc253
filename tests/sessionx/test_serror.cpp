// Showing the error record: title and body as composed, the slots cleared,
// through the error-box hook and through the real box.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include "errrec.h"
#include "serror.h"
#include "uxruntime.h"
#include "verror.h"
#include "xmwrap.h"

#include <cstring>
#include <string>

namespace {

using testsupport::toolkit;

// What the error-box hook saw on its latest call. modal starts at -1 so that a hook that never ran
// cannot pass for a modal box (1). recordWhileUp is a copy of tGlobalError taken inside the hook,
// which shows whether the record was already cleared when the box came up.
struct ShownBox {
  int calls = 0;
  std::string message;
  std::string title;
  int modal = -1;
  GlobalErrorRecord recordWhileUp{};
};
ShownBox gShown;
// Fills the low-level slot while the box is up, as a timer's failure that
// is not shown would.
bool gFailWhileUp = false;

// Replaces the real box through Ser_SetErrorBoxHook and records each argument. With gFailWhileUp
// it writes a low-level number and text into the record during the call, so a test can check that
// the display also clears what was left while the box was up.
void recordingBox(const char* message, const char* title, int modal) {
  gShown.calls++;
  gShown.message = message;
  gShown.title = title;
  gShown.modal = modal;
  gShown.recordWhileUp = tGlobalError;
  if (gFailWhileUp) {
    tGlobalError.lowNumber = 2217;
    std::strcpy(tGlobalError.lowText, "The In Tray could not be checked.");
  }
}

// snprintf with "%s" cuts a text longer than the record's array and always ends it with a
// terminator, so a long case text cannot run past userText or lowText.
void fill(int userNumber, const std::string& userText, int lowNumber, const std::string& lowText) {
  tGlobalError.userNumber = userNumber;
  std::snprintf(tGlobalError.userText, sizeof tGlobalError.userText, "%s", userText.c_str());
  tGlobalError.lowNumber = lowNumber;
  std::snprintf(tGlobalError.lowText, sizeof tGlobalError.lowText, "%s", lowText.c_str());
}

// Empty means both numbers are zero and both texts are empty strings. The tests check this after
// each display to prove that both slots were cleared.
bool recordEmpty(const GlobalErrorRecord& r) {
  return r.userNumber == 0 && r.userText[0] == '\0' && r.lowNumber == 0 && r.lowText[0] == '\0';
}

// Each test starts with a cleared record and the recording hook installed. TearDown puts back the
// hook that SetUp replaced, so later tests get the box they had before.
class ErrorDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    gShown = ShownBox{};
    gFailWhileUp = false;
    Err_Clear();
    previous_ = Ser_SetErrorBoxHook(recordingBox);
  }
  void TearDown() override { Ser_SetErrorBoxHook(previous_); }
  SerErrorBoxHook previous_ = nullptr;
};

// The title is "<kind> No. user-low". The body is the user text, a newline, then the low-level
// text, but only when its number is not zero. Worked example for the long case: 503 'u' + newline
// + 499 'l' is 1003 characters, and the expected body is the first 999, so the last four 'l' are
// dropped.
TEST_F(ErrorDisplay, TitleAndBodyFromTheRecord) {
  const std::string longUser(503, 'u');
  const std::string longLow(499, 'l');
  struct Case {
    const char* what;
    void (*show)();
    int userNumber;
    std::string userText;
    int lowNumber;
    std::string lowText;
    std::string title;
    std::string body;
  };
  const Case cases[] = {
      {"user-level only", Ser_DisplayError, 1234, "Unable to open the folder.", 0, "",
       "Error No. 1234-0", "Unable to open the folder.\n"},
      {"both slots", Ser_DisplayError, 1801, "Login failed.", 3005,
       "The mail server is not available.", "Error No. 1801-3005",
       "Login failed.\nThe mail server is not available."},
      {"a low-level text without its number is not shown", Ser_DisplayError, 1801,
       "Login failed.", 0, "left over from start-up", "Error No. 1801-0", "Login failed.\n"},
      {"empty record", Ser_DisplayError, 0, "", 0, "", "Error No. 0-0", "\n"},
      {"warning", Ser_DisplayWarning, 2550, "The list was refreshed in part.", 12,
       "Connection lost.", "Warning No. 2550-12", "The list was refreshed in part.\nConnection lost."},
      {"a long body is cut at 999 characters", Ser_DisplayError, 5, longUser, 6, longLow,
       "Error No. 5-6", (longUser + "\n" + longLow).substr(0, 999)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, so that calls counts only this case's display.
    gShown = ShownBox{};
    fill(c.userNumber, c.userText, c.lowNumber, c.lowText);
    c.show();
    EXPECT_EQ(gShown.calls, 1);
    EXPECT_EQ(gShown.title, c.title);
    EXPECT_EQ(gShown.message, c.body);
    EXPECT_EQ(gShown.modal, 1);
    // Every case clears both slots, including the case whose low-level text was not shown.
    EXPECT_TRUE(recordEmpty(tGlobalError)) << "both slots cleared";
  }
}

// The first display cleared the record, so the second one shows an empty record: title "Error No.
// 0-0" and a body of a single newline.
TEST_F(ErrorDisplay, ASecondDisplayShowsAnEmptyRecord) {
  fill(1234, "Unable to open the folder.", 3302, "No such item.");
  Ser_DisplayError();
  Ser_DisplayError();
  EXPECT_EQ(gShown.calls, 2);
  EXPECT_EQ(gShown.title, "Error No. 0-0");
  EXPECT_EQ(gShown.message, "\n");
}

TEST_F(ErrorDisplay, NoStaleLowLevelTextReachesALaterError) {
  // Cleared before the box runs: a failure reported while it is up starts
  // from an empty record.
  fill(1801, "Login failed.", 3005, "The mail server is not available.");
  gFailWhileUp = true;
  Ser_DisplayError();
  // An empty record seen inside the hook proves the record is cleared before the box runs, not
  // only after it returns.
  EXPECT_TRUE(recordEmpty(gShown.recordWhileUp));
  // What a failure left while the box was up does not survive it...
  EXPECT_TRUE(recordEmpty(tGlobalError));
  gFailWhileUp = false;
  // A later error with low number 0 must show no trace of the text that the hook wrote while the
  // box was up.
  fill(1552, "Unable to close the folder.", 0, "");
  Ser_DisplayError();
  EXPECT_EQ(gShown.title, "Error No. 1552-0");
  EXPECT_EQ(gShown.message, "Unable to close the folder.\n");

  // ...and a failure that is recovered from without showing it is dropped.
  fill(0, "", 2105, "Unable to read the access file.");
  // Ser_DiscardError drops a recorded failure without showing it. The next display then shows only
  // the user slot that was set after it.
  Ser_DiscardError();
  EXPECT_TRUE(recordEmpty(tGlobalError));
  tGlobalError.userNumber = 1801;
  std::strcpy(tGlobalError.userText, "Login failed.");
  Ser_DisplayError();
  EXPECT_EQ(gShown.message, "Login failed.\n");
  EXPECT_EQ(gShown.title, "Error No. 1801-0");
}

TEST_F(ErrorDisplay, SetterReturnsThePreviousHookAndNullRestoresTheRealBox) {
  // The setter returns the hook it replaces. Setting nullptr installs the real box, whose function
  // is then returned by the next set and equals what SetUp got back.
  EXPECT_EQ(Ser_SetErrorBoxHook(nullptr), recordingBox);
  SerErrorBoxHook real = Ser_SetErrorBoxHook(recordingBox);
  EXPECT_NE(real, nullptr);
  EXPECT_NE(real, recordingBox);
  EXPECT_EQ(real, previous_);
}

// With the hook set to nullptr, Ser_DisplayError shows the real box. The timer body reads the
// shell's title and the box's message while the box is up, then presses OK so that the display can
// return.
TEST_F(ErrorDisplay, TheRealBoxShowsTheRecordAndCallsSerUserOK) {
  Ser_SetErrorBoxHook(nullptr);
  UxTopLevel = toolkit().topLevel;
  GlobalCurrentWindow = UxTopLevel;
  std::string title, message;
  testsupport::runFromTimer([&] {
    Widget box = Wer_GetErrorBox();
    const char* shellTitle = nullptr;
    XtVaGetValues(XtParent(box), XtNtitle, &shellTitle, nullptr);
    // A null title from the shell becomes "", so that the comparison fails instead of reading a
    // null pointer.
    title = shellTitle != nullptr ? shellTitle : "";
    message = testsupport::compoundText(box, XmNmessageString);
    testsupport::pressButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
  });
  // The user text carries its own newline. The body keeps it and adds one more newline before the
  // low-level text.
  fill(1803, "Amberlin Client could not start, unable to download\nthe Amberlin FileTypes file.",
       3005, "The mail server is not available.");
  Ser_DisplayError();
  EXPECT_EQ(title, "Error No. 1803-3005");
  EXPECT_EQ(message,
            "Amberlin Client could not start, unable to download\nthe Amberlin FileTypes "
            "file.\nThe mail server is not available.");
  EXPECT_TRUE(recordEmpty(tGlobalError));
  // The box's OK reports to the error display.
  EXPECT_EQ(Wer_SetUserOKHook(nullptr), Ser_UserOK);
}

}  // namespace
