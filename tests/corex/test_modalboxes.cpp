// The error box and the question box: what they show, the answers of their
// buttons and of Escape, their per-call loops when one is opened from inside
// another's loop, and a waiting box put up again when it has been taken down.
#include <gtest/gtest.h>

#include "panelicon.h"
#include "xtoolkit.h"

#include "uxruntime.h"
#include "verror.h"
#include "vglobals.h"
#include "vstandrd.h"
#include "xmwrap.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::DestroyWatch;
using testsupport::pressButton;
using testsupport::runFromTimer;
using testsupport::toolkit;
using testsupport::watchDestroy;

// What a message box shows.
struct Shown {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;  // labels of the managed buttons, in order
  unsigned char dialogStyle = 0;
  unsigned char deleteResponse = 0;
  bool managed = false;
};

Widget button(Widget box, int number) {
  static const unsigned char children[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                           XmDIALOG_HELP_BUTTON};
  return XmMessageBoxGetChild(box, children[number - 1]);
}

Shown readBox(Widget box) {
  Shown shown;
  const char* title = nullptr;
  XtVaGetValues(XtParent(box), XtNtitle, &title, XmNdeleteResponse, &shown.deleteResponse,
                nullptr);
  shown.title = title != nullptr ? title : "";
  shown.message = testsupport::compoundText(box, XmNmessageString);
  for (int i = 1; i <= 3; i++) {
    if (XtIsManaged(button(box, i))) {
      shown.buttons.push_back(testsupport::compoundText(button(box, i), XmNlabelString));
    }
  }
  XtVaGetValues(box, XmNdialogStyle, &shown.dialogStyle, nullptr);
  shown.managed = XtIsManaged(box);
  return shown;
}

// Escape pressed in the box, as the keyboard delivers it once the window
// manager has given the box the focus (its first button has it).
void pressEscape(Widget box) {
  XmProcessTraversal(button(box, 1), XmTRAVERSE_CURRENT);
  Display* display = XtDisplay(box);
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display;
  event.xkey.window = XtWindow(box);
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.time = CurrentTime;
  event.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
  event.xkey.same_screen = True;
  XtDispatchEvent(&event);
}

class ModalBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
  }
};

// ---- Error box ----

int gUserOKCalls = 0;
int gLoopsOpenAtUserOK = -1;
void recordUserOK() {
  gUserOKCalls++;
  gLoopsOpenAtUserOK = Wgl_ModalLoopsOpen();
}

TEST_F(ModalBoxes, ErrorBoxShowsTitleMessageAndOnlyOK) {
  struct Case {
    int modal;
    unsigned char style;
  };
  for (const Case c : {Case{1, XmDIALOG_FULL_APPLICATION_MODAL}, Case{0, XmDIALOG_MODELESS}}) {
    gUserOKCalls = 0;
    WerUserOKHook previous = Wer_SetUserOKHook(recordUserOK);
    Shown shown;
    bool stillUpAfterClose = false;
    runFromTimer([&] {
      Widget box = Wer_GetErrorBox();
      shown = readBox(box);
      // The window manager's Close leaves it up.
      XEvent event{};
      Display* display = XtDisplay(box);
      event.xclient.type = ClientMessage;
      event.xclient.window = XtWindow(XtParent(box));
      event.xclient.message_type = XmInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XmInternAtom(display, "WM_DELETE_WINDOW", False));
      XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
      testsupport::processPending();  // delivers it
      stillUpAfterClose = XtIsManaged(box) && Wgl_ModalLoopsOpen() == 1;
      pressButton(button(box, 1));
    });
    Wer_ShowErrorBox("Unable to open the file.\nThe disk is full.", "Error No. 7-9", c.modal);
    Wer_SetUserOKHook(previous);

    EXPECT_EQ(shown.title, "Error No. 7-9");
    EXPECT_EQ(shown.message, "Unable to open the file.\nThe disk is full.");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(shown.dialogStyle, c.style);
    EXPECT_EQ(shown.deleteResponse, XmDO_NOTHING);
    EXPECT_TRUE(shown.managed);
    EXPECT_TRUE(stillUpAfterClose);
    EXPECT_EQ(gUserOKCalls, 1);
    EXPECT_EQ(gLoopsOpenAtUserOK, 1) << "the OK hook runs before the loop ends";
    EXPECT_EQ(Wgl_ModalLoopsOpen(), 0);
    EXPECT_FALSE(XtIsManaged(Wer_GetErrorBox())) << "popped down after OK";
  }
}

// A message with a long name (a 300-character foreign address refused by
// the server) is broken into lines, so that the box stays narrower than the
// screen and shows the whole name.
TEST_F(ModalBoxes, ALongNameInAnErrorBoxIsBrokenIntoLines) {
  const std::string name = "Smith  (" + std::string(300, 'f') + ")";
  const std::string message = "Unable to add name to list.\nThe name '" + name + "' is not known.";
  Shown shown;
  Dimension width = 0;
  int screenWidth = 0;
  runFromTimer([&] {
    Widget box = Wer_GetErrorBox();
    shown = readBox(box);
    XtVaGetValues(XtParent(box), XmNwidth, &width, nullptr);
    screenWidth = WidthOfScreen(XtScreen(box));
    pressButton(button(box, 1));
  });
  Wer_ShowErrorBox(message.c_str(), "Error No. 1453-1040", 1);
  EXPECT_LT(static_cast<int>(width), screenWidth * 3 / 4);
  std::string joined;
  std::size_t start = 0;
  while (start <= shown.message.size()) {
    std::size_t end = shown.message.find('\n', start);
    if (end == std::string::npos) end = shown.message.size();
    EXPECT_LE(end - start, static_cast<std::size_t>(VGL_BOXLINE));
    joined += shown.message.substr(start, end - start);
    start = end + 1;
  }
  // Nothing of the name is lost.
  EXPECT_NE(std::string::npos, joined.find(std::string(300, 'f') + ")"));
}

TEST_F(ModalBoxes, SecondErrorBoxDestroysTheFirstBeforeItIsBuilt) {
  Widget first = nullptr;
  runFromTimer([&] {
    first = Wer_GetErrorBox();
    pressButton(button(first, 1));
  });
  Wer_ShowErrorBox("first", "one", 1);
  ASSERT_NE(first, nullptr);
  DestroyWatch firstGone;
  watchDestroy(first, &firstGone);
  testsupport::processFor();
  EXPECT_FALSE(firstGone.destroyed) << "the box stays until the next one";

  Widget second = nullptr;
  bool firstGoneWhenSecondUp = false;
  runFromTimer([&] {
    second = Wer_GetErrorBox();
    firstGoneWhenSecondUp = firstGone.destroyed;
    pressButton(button(second, 1));
  });
  Wer_ShowErrorBox("second", "two", 1);
  EXPECT_TRUE(firstGoneWhenSecondUp);
  EXPECT_NE(second, first);
}

// ---- Question box ----

TEST_F(ModalBoxes, QuestionBoxShowsItsLabelsAndAnswersTheButtonNumber) {
  struct Case {
    const char* ok;
    const char* cancel;
    const char* help;
    std::vector<std::string> shown;
    int pressed;  // button number, 0 for Escape
    int expected;
  };
  const Case cases[] = {
      {"Yes", "No", "", {"Yes", "No"}, 1, 1},
      {"Yes", "No", "", {"Yes", "No"}, 2, 2},
      {"Yes", "No", "", {"Yes", "No"}, 0, 2},
      {"Yes", "No", nullptr, {"Yes", "No"}, 0, 2},
      {"Save", "Discard", "Cancel", {"Save", "Discard", "Cancel"}, 1, 1},
      {"Save", "Discard", "Cancel", {"Save", "Discard", "Cancel"}, 2, 2},
      {"Save", "Discard", "Cancel", {"Save", "Discard", "Cancel"}, 3, 3},
      {"Save", "Discard", "Cancel", {"Save", "Discard", "Cancel"}, 0, 3},
      {"OK", "", "", {"OK"}, 1, 1},
      {"OK", nullptr, "Help", {"OK", "Help"}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ok) + "/" + (c.cancel ? c.cancel : "NULL") + "/" +
                 (c.help ? c.help : "NULL") + " pressed " + std::to_string(c.pressed));
    Shown shown;
    runFromTimer([&] {
      Widget box = W_GetStandardBox();
      shown = readBox(box);
      if (c.pressed == 0) {
        pressEscape(box);
      } else {
        pressButton(button(box, c.pressed));
      }
    });
    const int answer = W_Standard("Exiting will lose any unsaved changes.\n Exit?", c.ok,
                                  c.cancel, c.help);
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(shown.buttons, c.shown);
    EXPECT_EQ(shown.title, "Amberlin Client");
    EXPECT_EQ(shown.message, "Exiting will lose any unsaved changes.\n Exit?");
    EXPECT_EQ(shown.dialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    EXPECT_EQ(shown.deleteResponse, XmDO_NOTHING);
  }
}

TEST_F(ModalBoxes, NestedQuestionBoxKeepsTheOuterBoxAndItsAnswer) {
  Widget outer = nullptr;
  Widget inner = nullptr;
  DestroyWatch outerGone;
  int innerAnswer = 0;
  bool outerAliveAfterInner = false;
  std::vector<std::string> events;

  runFromTimer([&] {
    outer = W_GetStandardBox();
    watchDestroy(outer, &outerGone);
    // A second question from inside the first one's loop (as a timer or a
    // deferred call may ask).
    runFromTimer([&] {
      inner = W_GetStandardBox();
      events.push_back("inner pressed");
      pressButton(button(inner, 1));
    });
    innerAnswer = W_Standard("inner", "One", "Two", "");
    events.push_back("inner returned");
    outerAliveAfterInner = !outerGone.destroyed && XtIsManaged(outer);
    runFromTimer([&] {
      events.push_back("outer pressed");
      pressButton(button(outer, 2));
    });
  });
  const int outerAnswer = W_Standard("outer", "Yes", "No", "");
  events.push_back("outer returned");

  EXPECT_NE(inner, outer);
  EXPECT_EQ(innerAnswer, 1);
  EXPECT_EQ(outerAnswer, 2);
  EXPECT_TRUE(outerAliveAfterInner);
  EXPECT_EQ(events, (std::vector<std::string>{"inner pressed", "inner returned", "outer pressed",
                                              "outer returned"}));

  // Both loops are over: the next box destroys both.
  DestroyWatch innerGone;
  watchDestroy(inner, &innerGone);
  runFromTimer([] { pressButton(button(W_GetStandardBox(), 1)); });
  W_Standard("next", "OK", "", "");
  EXPECT_TRUE(outerGone.destroyed);
  EXPECT_TRUE(innerGone.destroyed);
}

TEST_F(ModalBoxes, NestedErrorBoxKeepsTheOuterBox) {
  Widget outer = nullptr;
  DestroyWatch outerGone;
  bool outerAliveAfterInner = false;
  runFromTimer([&] {
    outer = Wer_GetErrorBox();
    watchDestroy(outer, &outerGone);
    runFromTimer([] { pressButton(button(Wer_GetErrorBox(), 1)); });
    Wer_ShowErrorBox("inner", "inner", 1);
    outerAliveAfterInner = !outerGone.destroyed && Wgl_ModalLoopsOpen() == 1;
    runFromTimer([&] { pressButton(button(outer, 1)); });
  });
  Wer_ShowErrorBox("outer", "outer", 1);
  EXPECT_TRUE(outerAliveAfterInner);
  EXPECT_EQ(Wgl_ModalLoopsOpen(), 0);
}

TEST_F(ModalBoxes, ABoxDestroyedWhileItsLoopRunsEndsTheLoop) {
  runFromTimer([] { XtDestroyWidget(XtParent(W_GetStandardBox())); });
  EXPECT_EQ(W_Standard("gone", "Yes", "No", ""), 2) << "the answer of Escape";
  runFromTimer([] { XtDestroyWidget(XtParent(Wer_GetErrorBox())); });
  Wer_ShowErrorBox("gone", "gone", 1);
  EXPECT_EQ(Wgl_ModalLoopsOpen(), 0);
}

// ---- Escape, and a box taken down while its loop waits ----

// A box of this module as the program opens it: the call that runs its
// loop, and the box it waits on (looked up while the loop runs).
struct BoxKind {
  const char* what;
  std::function<int()> run;    // runs the loop; the answer (1 for the error box)
  std::function<Widget()> box;
};

const std::vector<BoxKind>& onlyOKBoxes() {
  static const std::vector<BoxKind> kinds = {
      {"error box", [] { Wer_ShowErrorBox("Connection lost.", "Error No. 2850-1043", 1); return 1; },
       Wer_GetErrorBox},
      {"modeless error box", [] { Wer_ShowErrorBox("Connection lost.", "Error No. 2850-1043", 0); return 1; },
       Wer_GetErrorBox},
      {"warning", [] { Wer_ShowErrorBox("Not listed.", "Warning No. 2225-0", 1); return 1; }, Wer_GetErrorBox},
      {"question box with only OK", [] { return W_Standard("Remove the X.400 fields.", "OK", "", ""); },
       W_GetStandardBox},
  };
  return kinds;
}

// A box whose only button is OK has no answer for Escape: the key leaves the
// box up and its loop waiting; OK still ends it.
TEST_F(ModalBoxes, EscapeLeavesABoxWithOnlyOKUpAndWaiting) {
  for (const BoxKind& kind : onlyOKBoxes()) {
    SCOPED_TRACE(kind.what);
    gUserOKCalls = 0;
    WerUserOKHook previous = Wer_SetUserOKHook(recordUserOK);
    bool managedAfterEscape = false;
    bool poppedUpAfterEscape = false;
    int loopsOpenAfterEscape = -1;
    int userOKAfterEscape = -1;
    runFromTimer([&] {
      Widget box = kind.box();
      pressEscape(box);
      // Whatever Escape set going has run.
      testsupport::processFor(200);
      managedAfterEscape = XtIsManaged(box);
      poppedUpAfterEscape = reinterpret_cast<ShellWidget>(XtParent(box))->shell.popped_up;
      loopsOpenAfterEscape = Wgl_ModalLoopsOpen();
      userOKAfterEscape = gUserOKCalls;
      pressButton(button(box, 1));
    });
    EXPECT_EQ(kind.run(), 1);
    Wer_SetUserOKHook(previous);
    EXPECT_TRUE(managedAfterEscape) << "Escape took the box down";
    EXPECT_TRUE(poppedUpAfterEscape) << "Escape popped the box's shell down";
    EXPECT_EQ(loopsOpenAfterEscape, 1);
    EXPECT_EQ(userOKAfterEscape, 0) << "Escape answered OK";
    EXPECT_EQ(Wgl_ModalLoopsOpen(), 0);
  }
}

// Where a box waiting for its answer has gone (taken down by a toolkit
// action, or its shell popped down), bringing the waiting boxes into view
// puts it up again: no loop is left without its box on the screen.
TEST_F(ModalBoxes, BringingWaitingBoxesIntoViewPutsUpABoxTakenDown) {
  struct Case {
    const char* what;
    std::function<void(Widget box)> takeDown;
  };
  const Case ways[] = {
      {"unmanaged", [](Widget box) { XtUnmanageChild(box); }},
      {"its shell popped down", [](Widget box) { XtPopdown(XtParent(box)); }},
  };
  std::vector<BoxKind> kinds = onlyOKBoxes();
  kinds.push_back({"question box", [] { return W_Standard("Exit?", "Yes", "No", ""); }, W_GetStandardBox});
  for (const Case& way : ways) {
    for (const BoxKind& kind : kinds) {
      SCOPED_TRACE(std::string(kind.what) + ", " + way.what);
      bool goneBefore = false;
      bool managedAfter = false;
      bool poppedUpAfter = false;
      runFromTimer([&] {
        Widget box = kind.box();
        way.takeDown(box);
        const auto* shell = reinterpret_cast<ShellWidget>(XtParent(box));
        goneBefore = !XtIsManaged(box) || !shell->shell.popped_up;
        Wgl_ShowModalBoxes();
        managedAfter = XtIsManaged(box);
        poppedUpAfter = shell->shell.popped_up;
        pressButton(button(box, 1));
      });
      EXPECT_EQ(kind.run(), 1);
      EXPECT_TRUE(goneBefore);
      EXPECT_TRUE(managedAfter);
      EXPECT_TRUE(poppedUpAfter);
    }
  }
}

// A window that runs its loop on its own shell (the modal help window):
// popped down while the loop waits, it is popped up again; and each box of
// nested loops comes back, the outer one too.
TEST_F(ModalBoxes, BringingWaitingBoxesIntoViewPutsUpAWindowAndEveryNestedBox) {
  Widget window = XtVaCreatePopupShell("modalWindow", topLevelShellWidgetClass, toolkit().topLevel,
                                       XmNwidth, 200, XmNheight, 100, nullptr);
  XtManageChild(XmCreateForm(window, const_cast<char*>("form"), nullptr, 0));
  XtPopup(window, XtGrabNone);
  ModalLoop windowLoop = {0, 0, 0};
  Widget question = nullptr;
  bool allBack = false;
  runFromTimer([&] {
    XtPopdown(window);
    runFromTimer([&] {
      question = W_GetStandardBox();
      runFromTimer([&] {
        Widget error = Wer_GetErrorBox();
        XtUnmanageChild(error);
        XtUnmanageChild(question);
        Wgl_ShowModalBoxes();
        allBack = reinterpret_cast<ShellWidget>(window)->shell.popped_up && XtIsManaged(question) &&
                  XtIsManaged(error);
        pressButton(button(error, 1));
      });
      Wer_ShowErrorBox("inner", "Error No. 7-9", 1);
      pressButton(button(question, 2));
    });
    EXPECT_EQ(W_Standard("outer", "Yes", "No", ""), 2);
    Wgl_EndModalLoop(&windowLoop, 1);
  });
  Wgl_RunModalLoop(window, &windowLoop);
  EXPECT_TRUE(allBack);
  EXPECT_EQ(windowLoop.result, 1);
  EXPECT_EQ(Wgl_ModalLoopsOpen(), 0);
  XtDestroyWidget(window);
}

// ---- Deferred call ----

int gDeferredRuns = 0;
int gLoopsOpenAtDeferred = -1;
void deferred() {
  gDeferredRuns++;
  gLoopsOpenAtDeferred = Wgl_ModalLoopsOpen();
}
void deferredAnswersTheBox() {
  deferred();
  pressButton(button(W_GetStandardBox(), 2));
}

TEST_F(ModalBoxes, DeferredCallRunsFromTheLoopAfterTheCaller) {
  gDeferredRuns = 0;
  Wgl_CallMeBackWhenWindowsOK(deferred);
  EXPECT_EQ(gDeferredRuns, 0) << "not run by the call itself";
  EXPECT_TRUE(testsupport::waitUntil([] { return gDeferredRuns > 0; }));
  EXPECT_EQ(gDeferredRuns, 1);
  EXPECT_EQ(gLoopsOpenAtDeferred, 0);

  // Queued while a box is up, it runs inside the box's loop.
  gDeferredRuns = 0;
  runFromTimer([] { Wgl_CallMeBackWhenWindowsOK(deferredAnswersTheBox); });
  EXPECT_EQ(W_Standard("deferred", "Yes", "No", ""), 2);
  EXPECT_EQ(gDeferredRuns, 1);
  EXPECT_EQ(gLoopsOpenAtDeferred, 1);
}

}  // namespace

namespace {

// Iconifying the control panel hides the program's windows: a question or
// an error box goes with them and comes back with them, and answers.
TEST_F(ModalBoxes, BoxesAreHiddenAndBroughtBackWithThePanelAndAnswer) {
  bool questionSeen = false;
  runFromTimer([&] {
    testsupport::expectHiddenAndBackWithThePanel({XtParent(W_GetStandardBox())});
    questionSeen = true;
    pressButton(button(W_GetStandardBox(), 2));
  });
  EXPECT_EQ(2, W_Standard("Exit?", "Yes", "No", ""));
  EXPECT_TRUE(questionSeen);

  bool errorSeen = false;
  runFromTimer([&] {
    testsupport::expectHiddenAndBackWithThePanel({XtParent(Wer_GetErrorBox())});
    errorSeen = true;
    pressButton(button(Wer_GetErrorBox(), 1));
  });
  Wer_ShowErrorBox("The disk is full.", "Error No. 7-9", 1);
  EXPECT_TRUE(errorSeen);
  EXPECT_FALSE(XtIsManaged(Wer_GetErrorBox()));
}

}  // namespace
