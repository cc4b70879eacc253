// The question box whose Escape answer the asker chooses: Escape, a box
// destroyed before an answer and the window manager's Close give that
// answer (or nothing), and the logic modules reach it through its own hook.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include "sdialogs.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "vstandrd.h"
#include "xmwrap.h"

#include <X11/keysym.h>
#include <Xm/Protocols.h>

#include <string>
#include <vector>

namespace {

using testsupport::pressButton;
using testsupport::runFromTimer;
using testsupport::toolkit;

Widget button(Widget box, int number) {
  static const unsigned char children[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                           XmDIALOG_HELP_BUTTON};
  return XmMessageBoxGetChild(box, children[number - 1]);
}

// Escape as the keyboard delivers it once the box has the focus.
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

// The window manager's Close of the box's shell.
void closeFromWindowManager(Widget box) {
  Display* display = XtDisplay(box);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = XtWindow(XtParent(box));
  event.xclient.message_type = XmInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XmInternAtom(display, "WM_DELETE_WINDOW", False));
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  testsupport::processPending();
}

class QuestionEscape : public ::testing::Test {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
  }
};

// Records which button's callback ran while Escape was pressed.
void noteAnswer(Widget, XtPointer clientData, XtPointer) {
  *static_cast<int*>(clientData) += 1;
}

TEST_F(QuestionEscape, EscapeGivesTheChosenAnswerWhenItsButtonShows) {
  struct Case {
    const char* cancel;
    const char* help;
    int escapeAnswer;
    int pressedByEscape;  // the button Escape presses, 0 none
  };
  const Case cases[] = {
      {"Yes", "", 1, 1},          // "No" first, the harmful "Yes" last
      {"Yes", "", 2, 2},
      {"Discard", "Cancel", 1, 1},
      {"Discard", "Cancel", 2, 2},
      {"Discard", "Cancel", 3, 3},
      {"Yes", "", 3, 2},          // Help not shown: the last button shown
      {"Yes", "", 0, 2},
      {"", "", 1, 1},             // only OK, asked for
      {"", "", 2, 0},             // only OK, not asked for: Escape does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cancel) + "/" + c.help + " escape " + std::to_string(c.escapeAnswer));
    bool stillUpAfterClose = false;
    int pressed[3] = {0, 0, 0};
    runFromTimer([&] {
      Widget box = W_GetStandardBox();
      closeFromWindowManager(box);  // never answers
      stillUpAfterClose = XtIsManaged(box) && Wgl_ModalLoopsOpen() == 1;
      XtAddCallback(box, XmNokCallback, noteAnswer, &pressed[0]);
      XtAddCallback(box, XmNcancelCallback, noteAnswer, &pressed[1]);
      XtAddCallback(box, XmNhelpCallback, noteAnswer, &pressed[2]);
      pressEscape(box);
      XtRemoveCallback(box, XmNokCallback, noteAnswer, &pressed[0]);
      XtRemoveCallback(box, XmNcancelCallback, noteAnswer, &pressed[1]);
      XtRemoveCallback(box, XmNhelpCallback, noteAnswer, &pressed[2]);
      // Nothing pressed: OK ends the loop.
      if (pressed[0] + pressed[1] + pressed[2] == 0) pressButton(button(box, 1));
    });
    const int answer = W_StandardEscape("Overwrite it ?", "No", c.cancel, c.help, c.escapeAnswer);
    EXPECT_TRUE(stillUpAfterClose);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pressed[i], c.pressedByEscape == i + 1 ? 1 : 0) << i + 1;
    EXPECT_EQ(answer, c.pressedByEscape != 0 ? c.pressedByEscape : 1);
  }
}

TEST_F(QuestionEscape, TheButtonsStillAnswerWithTheirOwnNumbers) {
  for (int pressed = 1; pressed <= 2; ++pressed) {
    SCOPED_TRACE(pressed);
    runFromTimer([&] { pressButton(button(W_GetStandardBox(), pressed)); });
    EXPECT_EQ(W_StandardEscape("Overwrite it ?", "No", "Yes", "", 1), pressed);
  }
}

TEST_F(QuestionEscape, ABoxDestroyedBeforeAnAnswerGivesTheEscapeAnswer) {
  runFromTimer([] { XtDestroyWidget(XtParent(W_GetStandardBox())); });
  EXPECT_EQ(W_StandardEscape("gone", "No", "Yes", "", 1), 1);
  EXPECT_EQ(Wgl_ModalLoopsOpen(), 0);
}

// ---- Through the session layer's hooks ----

struct Asked {
  std::string question, label1, label2, label3;
  int escapeAnswer;
};
std::vector<Asked> gAsked;
int gHookAnswer = 0;

int escapeHook(const char* q, const char* l1, const char* l2, const char* l3, int escapeAnswer) {
  gAsked.push_back({q, l1, l2, l3, escapeAnswer});
  return gHookAnswer;
}
int plainHook(const char* q, const char* l1, const char* l2, const char* l3) {
  gAsked.push_back({q, l1, l2, l3, -1});
  return gHookAnswer;
}

TEST_F(QuestionEscape, SessionLayerReachesTheBoxThroughItsHooks) {
  // The real box by default, with the Escape answer asked for.
  runFromTimer([] { pressEscape(W_GetStandardBox()); });
  EXPECT_EQ(Sdg_StandardDialogEscape("Overwrite it ?", "No", "Yes", "", 1), 1);

  // An installed escape hook gets the Escape answer; the plain question's
  // hook is not asked.
  gAsked.clear();
  gHookAnswer = 2;
  SdgQuestionHook oldPlain = Sdg_SetQuestionHook(plainHook);
  SdgEscapeQuestionHook oldEscape = Sdg_SetEscapeQuestionHook(escapeHook);
  EXPECT_EQ(Sdg_StandardDialogEscape("Overwrite it ?", "No", "Yes", "", 1), 2);
  ASSERT_EQ(gAsked.size(), 1u);
  EXPECT_EQ(gAsked[0].question, "Overwrite it ?");
  EXPECT_EQ(gAsked[0].label1, "No");
  EXPECT_EQ(gAsked[0].label2, "Yes");
  EXPECT_EQ(gAsked[0].label3, "");
  EXPECT_EQ(gAsked[0].escapeAnswer, 1);

  // Without one, a replaced plain question hook answers this question too.
  EXPECT_EQ(Sdg_SetEscapeQuestionHook(nullptr), escapeHook);
  gAsked.clear();
  gHookAnswer = 1;
  EXPECT_EQ(Sdg_StandardDialogEscape("Overwrite it ?", "No", "Yes", "", 1), 1);
  ASSERT_EQ(gAsked.size(), 1u);
  EXPECT_EQ(gAsked[0].escapeAnswer, -1);
  Sdg_SetQuestionHook(oldPlain);
  Sdg_SetEscapeQuestionHook(oldEscape);

  // The plain question keeps Escape on its last button.
  runFromTimer([] { pressEscape(W_GetStandardBox()); });
  EXPECT_EQ(Sdg_StandardDialog("Overwrite it ?", "No", "Yes", ""), 2);
}

}  // namespace
