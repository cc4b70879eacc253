// The standard question, the file chooser and the About box as the logic
// modules reach them.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include "dabout.h"
#include "sdialogs.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "vstandrd.h"
#include "xmwrap.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::DestroyWatch;
using testsupport::pressButton;
using testsupport::runFromTimer;
using testsupport::toolkit;
using testsupport::watchDestroy;

// ---- Scripted boxes ----

struct Question {
  // Each field is an std::string built from the hook's argument, so the record outlives the
  // caller's buffers and can be compared after the call returns.
  std::string question, label1, label2, label3;
};
std::vector<Question> gQuestions;
// The hook returns this as the button number; each case sets it before calling, e.g. 3 for the
// third label.
int gScriptedAnswer = 0;

// Installed as the question hook: records the four texts and returns the scripted answer without
// building any widget.
int scriptedQuestion(const char* q, const char* l1, const char* l2, const char* l3) {
  gQuestions.push_back({q, l1, l2, l3});
  return gScriptedAnswer;
}

struct FileRequest {
  std::string title, selectionLabel, okLabel;
  int helpContext;
};
std::vector<FileRequest> gFileRequests;
char* gChosenPath = nullptr;

// Returns gChosenPath unchanged, so the test can compare pointers and confirm that Sdg_GetFile
// hands back exactly what the chooser gave, null included.
char* scriptedChooser(const char* title, const char* selectionLabel, const char* okLabel,
                      int helpContext) {
  gFileRequests.push_back({title, selectionLabel, okLabel, helpContext});
  return gChosenPath;
}

// Each entry holds the message and the title, in that order.
std::vector<std::pair<std::string, std::string>> gAbouts;
void scriptedAbout(const char* message, const char* title) { gAbouts.emplace_back(message, title); }

// The trace written while `body` runs with message tracing on.
std::string traceOf(const std::function<void()>& body) {
  // open_memstream allocates and grows this buffer itself, and the caller frees it with std::free.
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  Utr_SetStream(stream);
  Utr_InitTrace();
  // The previous level is saved and put back afterwards, so message tracing stays on only for
  // `body`.
  const int level = GlobalTracingLevel;
  GlobalTracingLevel = TRACE_MSGS;
  body();
  GlobalTracingLevel = level;
  Utr_TermTrace();
  // The trace module drops the stream before it is closed, so no later trace call writes to a
  // closed FILE.
  Utr_SetStream(nullptr);
  // open_memstream sets buffer and size on flush or close, so both are read only after fclose.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Each test installs and restores its own hooks; SetUp only points the toolkit globals at the
// shared top level and empties the records.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
    gQuestions.clear();
    gFileRequests.clear();
    gAbouts.clear();
  }
};

TEST_F(Dialogs, StandardDialogHandsItsTextsOnAndReturnsTheAnswer) {
  SdgQuestionHook previous = Sdg_SetQuestionHook(scriptedQuestion);
  struct Case {
    Question q;
    int answer;
  };
  // Three cases with three, three and one labels; the answer is the 1-based button number, so 2
  // means the second label.
  const Case cases[] = {
      {{"Exiting the Amberlin Client will lose any unsaved changes.\n Do you still want to exit?",
        "No", "Yes", ""},
       2},
      {{"Save changes?", "Save", "Discard", "Cancel"}, 3},
      {{"Continue?", "OK", "", ""}, 1},
  };
  for (const Case& c : cases) {
    gQuestions.clear();
    gScriptedAnswer = c.answer;
    int answer = 0;
    const std::string trace = traceOf([&] {
      answer = Sdg_StandardDialog(c.q.question.c_str(), c.q.label1.c_str(), c.q.label2.c_str(),
                                  c.q.label3.c_str());
    });
    EXPECT_EQ(answer, c.answer);
    ASSERT_EQ(gQuestions.size(), 1u);
    EXPECT_EQ(gQuestions[0].question, c.q.question);
    EXPECT_EQ(gQuestions[0].label1, c.q.label1);
    EXPECT_EQ(gQuestions[0].label2, c.q.label2);
    EXPECT_EQ(gQuestions[0].label3, c.q.label3);
    // Matched with its trailing newline, so an answer of 2 cannot also match a trace line that
    // says 20.
    EXPECT_NE(trace.find("Msg: standard dialogbox is returning " + std::to_string(c.answer) + "\n"),
              std::string::npos)
        << trace;
  }
  // The setter returns the hook it replaces, so getting scriptedQuestion back shows this test's
  // hook was the one in force.
  EXPECT_EQ(Sdg_SetQuestionHook(previous), scriptedQuestion);
}

TEST_F(Dialogs, StandardDialogUsesTheRealQuestionBoxByDefault) {
  std::string message;
  // Sdg_StandardDialog blocks until a button is pressed, so the box is read and answered from a
  // timer that fires inside its wait.
  runFromTimer([&] {
    Widget box = W_GetStandardBox();
    message = testsupport::compoundText(box, XmNmessageString);
    pressButton(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
  });
  // Cancel is the second button, whose label here is "No", so the expected answer is 2.
  EXPECT_EQ(Sdg_StandardDialog("Delete the item?", "Yes", "No", ""), 2);
  EXPECT_EQ(message, "Delete the item?");
}

TEST_F(Dialogs, GetFileForwardsToTheInstalledChooser) {
  // None installed: no path, and the trace says why.
  std::string trace = traceOf([] {
    EXPECT_EQ(Sdg_GetFile("Copy From Item To File", "Selected Destination File", "Copy To File",
                          5215),
              nullptr);
  });
  EXPECT_NE(trace.find("no file chooser"), std::string::npos) << trace;

  char path[] = "/tmp/chosen.txt";
  // A null return shows that no chooser was installed before this point.
  EXPECT_EQ(Sdg_SetFileChooserHook(scriptedChooser), nullptr);
  struct Case {
    char* chosen;
  };
  // A chosen path and a cancelled choice (null) must both come back unchanged, along with all four
  // request values.
  for (const Case c : {Case{path}, Case{nullptr}}) {
    gFileRequests.clear();
    gChosenPath = c.chosen;
    EXPECT_EQ(Sdg_GetFile("Save Text To File", "Selected Destination File", "Save To File", 5223),
              c.chosen);
    ASSERT_EQ(gFileRequests.size(), 1u);
    EXPECT_EQ(gFileRequests[0].title, "Save Text To File");
    EXPECT_EQ(gFileRequests[0].selectionLabel, "Selected Destination File");
    EXPECT_EQ(gFileRequests[0].okLabel, "Save To File");
    EXPECT_EQ(gFileRequests[0].helpContext, 5223);
  }
  EXPECT_EQ(Sdg_SetFileChooserHook(nullptr), scriptedChooser);
  // Once the hook is removed, the function is back to returning null.
  EXPECT_EQ(Sdg_GetFile("t", "s", "o", 1), nullptr);
}

TEST_F(Dialogs, AboutBoxThroughTheHookGetsTitleAndVersion) {
  SdgAboutHook previous = Sdg_SetAboutHook(scriptedAbout);
  // The box is fetched before and after the call; the two must match when the hook takes over the
  // call.
  Widget before = W_GetAboutBox();
  Sdg_AboutBox();
  ASSERT_EQ(gAbouts.size(), 1u);
  EXPECT_EQ(gAbouts[0].second, "Amberlin Client");
  EXPECT_NE(gAbouts[0].first.find(SDG_VERSION), std::string::npos) << gAbouts[0].first;
  EXPECT_EQ(W_GetAboutBox(), before) << "no real box was built";
  EXPECT_EQ(Sdg_SetAboutHook(previous), scriptedAbout);
}

// A snapshot of the shown About box; the defaults differ from the expected values, so a field left
// unread fails its check.
struct AboutShown {
  Widget box = nullptr;
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  unsigned char dialogStyle = 0;
  unsigned char deleteResponse = 0;
  Boolean autoUnmanage = True;
};

// Title and delete response belong to the parent shell, the rest to the message box; buttons are
// listed only if managed, in OK, Cancel, Help order.
AboutShown readAbout() {
  AboutShown shown;
  shown.box = W_GetAboutBox();
  const char* title = nullptr;
  XtVaGetValues(XtParent(shown.box), XtNtitle, &title, XmNdeleteResponse, &shown.deleteResponse,
                nullptr);
  shown.title = title != nullptr ? title : "";
  shown.message = testsupport::compoundText(shown.box, XmNmessageString);
  for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON}) {
    Widget b = XmMessageBoxGetChild(shown.box, child);
    if (XtIsManaged(b)) shown.buttons.push_back(testsupport::compoundText(b, XmNlabelString));
  }
  XtVaGetValues(shown.box, XmNdialogStyle, &shown.dialogStyle, XmNautoUnmanage,
                &shown.autoUnmanage, nullptr);
  return shown;
}

TEST_F(Dialogs, AboutBoxTwiceDestroysTheFirstWhenTheSecondIsBuilt) {
  AboutShown first;
  runFromTimer([&] {
    first = readAbout();
    pressButton(XmMessageBoxGetChild(first.box, XmDIALOG_OK_BUTTON));
  });
  // Blocks until the timer's OK press, so `first` is filled in by the time this returns.
  Sdg_AboutBox();
  ASSERT_NE(first.box, nullptr);
  EXPECT_EQ(first.title, "Amberlin Client");
  EXPECT_NE(first.message.find(std::string("\n") + "Version " + SDG_VERSION), std::string::npos)
      << first.message;
  EXPECT_EQ(first.buttons, (std::vector<std::string>{"OK"}));
  EXPECT_EQ(first.dialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
  EXPECT_EQ(first.deleteResponse, XmDO_NOTHING);
  EXPECT_FALSE(first.autoUnmanage);
  // No modal loop may stay open after the box is dismissed.
  EXPECT_EQ(Wgl_ModalLoopsOpen(), 0);

  // Dismissed, not destroyed: it is an instance of "dabout" until the next
  // call.
  DestroyWatch firstGone;
  watchDestroy(first.box, &firstGone);
  // Pending events run first, so a deferred destroy would have happened before the check.
  testsupport::processFor();
  EXPECT_FALSE(firstGone.destroyed);
  EXPECT_FALSE(XtIsManaged(first.box));
  EXPECT_NE(UxGetContext(first.box), nullptr);

  Widget second = nullptr;
  bool firstGoneWhenSecondUp = false;
  // Whether the first box is gone is read while the second is up, which shows the first is
  // destroyed when the second is built.
  runFromTimer([&] {
    second = W_GetAboutBox();
    firstGoneWhenSecondUp = firstGone.destroyed;
    pressButton(XmMessageBoxGetChild(second, XmDIALOG_OK_BUTTON));
  });
  Sdg_AboutBox();
  EXPECT_TRUE(firstGoneWhenSecondUp);
  // The toolkit may give the second box the first one's freed address; the
  // first one's instance can only be looked up by address when it did not.
  if (second != first.box) {
    EXPECT_EQ(UxGetContext(first.box), nullptr) << "its instance went with it";
  }
  EXPECT_NE(UxGetContext(second), nullptr);
}

TEST_F(Dialogs, WAboutReturnsItsBox) {
  runFromTimer([] { pressButton(XmMessageBoxGetChild(W_GetAboutBox(), XmDIALOG_OK_BUTTON)); });
  // Returns only after the timer presses OK, and the box it returns is the one that was dismissed.
  Widget box = W_About("Message\nsecond line", "Title");
  EXPECT_EQ(box, W_GetAboutBox());
  EXPECT_EQ(testsupport::compoundText(box, XmNmessageString), "Message\nsecond line");
}

}  // namespace
