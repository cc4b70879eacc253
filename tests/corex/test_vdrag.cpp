// The registry of windows and the busy cursor it carries.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <X11/Shell.h>
#include <X11/cursorfont.h>

#include <deque>
#include <vector>

namespace {

using testsupport::toolkit;

// A realised shell with a form (and a list) as a list window has.
struct TestWindow {
  Widget shell;
  Widget form;
  Widget list;
};

TestWindow makeWindow(const char* name) {
  TestWindow w;
  w.shell = XtCreatePopupShell(name, topLevelShellWidgetClass, UxTopLevel, nullptr, 0);
  w.form = XmCreateForm(w.shell, "form", nullptr, 0);
  w.list = XmCreateList(w.form, "list", nullptr, 0);
  XtManageChild(w.list);
  XtManageChild(w.form);
  XtRealizeWidget(w.shell);
  return w;
}

bool viewable(Widget shell) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) && attributes.map_state == IsViewable;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
    gWinCount = 0;
    gSimpleWinCount = 0;
  }
  void TearDown() override {
    while (gCursorRequestCount > 0) Wgl_cursorWaitOff();
    gWinCount = 0;
    gSimpleWinCount = 0;
    for (const TestWindow& w : windows_) XtDestroyWidget(w.shell);
  }
  const TestWindow& window(const char* name) {
    windows_.push_back(makeWindow(name));
    return windows_.back();
  }
  std::vector<int> handles() const {
    std::vector<int> list;
    for (int i = 0; i < gWinCount; i++) list.push_back(gWinInfoList[i].windowHandle);
    return list;
  }

 private:
  std::deque<TestWindow> windows_;  // references stay valid as it grows
};

TEST_F(Registry, RegisterKeepsHandleFormWindowAndList) {
  const TestWindow& w = window("w1");
  Vdd_RegisterWin(11, w.form, w.list);
  Vdd_RegisterWin(12, w.form, nullptr);
  ASSERT_EQ(gWinCount, 2);
  EXPECT_EQ(gWinInfoList[0].windowHandle, 11);
  EXPECT_EQ(gWinInfoList[0].form, w.form);
  EXPECT_EQ(gWinInfoList[0].window, XtWindow(w.form));
  EXPECT_EQ(gWinInfoList[0].list, w.list);
  EXPECT_EQ(gWinInfoList[0].cursorDefined, 0);
  EXPECT_EQ(gWinInfoList[1].list, nullptr);
}

TEST_F(Registry, AFortyFirstRegistrationIsIgnored) {
  const TestWindow& w = window("w");
  for (int i = 1; i <= VDD_MAXWINS + 1; i++) Vdd_RegisterWin(i, w.form, w.list);
  EXPECT_EQ(gWinCount, VDD_MAXWINS);
  EXPECT_EQ(gWinInfoList[VDD_MAXWINS - 1].windowHandle, VDD_MAXWINS);
  for (int i = 1; i <= VDD_MAXWINS + 1; i++) Vdd_RegisterSimpleWin(w.shell);
  EXPECT_EQ(gSimpleWinCount, VDD_MAXWINS);

  // The 41st gets no busy cursor: it is nowhere to be set.
  Wgl_cursorWaitOn();
  for (int i = 0; i < gWinCount; i++) EXPECT_EQ(gWinInfoList[i].cursorDefined, 1);
  Wgl_cursorWaitOff();
}

TEST_F(Registry, UnregisterClosesTheGapInOrder) {
  const TestWindow& w = window("w");
  for (int handle : {1, 2, 3, 4, 5}) Vdd_RegisterWin(handle, w.form, nullptr);
  Vdd_UnRegisterWin(3);
  EXPECT_EQ(handles(), (std::vector<int>{1, 2, 4, 5}));
  Vdd_UnRegisterWin(99);  // unknown: ignored
  EXPECT_EQ(handles(), (std::vector<int>{1, 2, 4, 5}));
  Vdd_UnRegisterWin(1);
  Vdd_UnRegisterWin(5);
  EXPECT_EQ(handles(), (std::vector<int>{2, 4}));
}

TEST_F(Registry, UnregisterASimpleWindowByItsXWindow) {
  const TestWindow& a = window("a");
  const TestWindow& b = window("b");
  const TestWindow& c = window("c");
  Vdd_RegisterSimpleWin(a.shell);
  Vdd_RegisterSimpleWin(b.shell);
  Vdd_RegisterSimpleWin(c.shell);
  Wgl_cursorWaitOn();
  Vdd_UnRegisterSimpleWin(b.shell);
  ASSERT_EQ(gSimpleWinCount, 2);
  EXPECT_EQ(gSimpleWinList[0].window, XtWindow(a.shell));
  EXPECT_EQ(gSimpleWinList[1].window, XtWindow(c.shell));
  EXPECT_EQ(gSimpleWinList[1].cursorDefined, 1);
  Wgl_cursorWaitOff();
  EXPECT_EQ(gSimpleWinList[0].cursorDefined, 0);
  EXPECT_EQ(gSimpleWinList[1].cursorDefined, 0);
}

TEST_F(Registry, BusyCursorIsCountedAndOnlyTheOutermostPairChangesIt) {
  const TestWindow& listWin = window("list");
  const TestWindow& panel = window("panel");
  Vdd_RegisterWin(7, listWin.form, listWin.list);
  Vdd_RegisterSimpleWin(panel.shell);

  struct Step {
    void (*call)();
    int count;
    int flag;
  };
  const Step steps[] = {
      {Wgl_cursorWaitOn, 1, 1},  {Wgl_cursorWaitOn, 2, 1}, {Wgl_cursorWaitOff, 1, 1},
      {Wgl_cursorWaitOff, 0, 0}, {Wgl_cursorWaitOff, 0, 0},  // an extra Off stays at 0
      {Wgl_cursorWaitOn, 1, 1},  {Wgl_cursorWaitOff, 0, 0},
  };
  int i = 0;
  for (const Step& step : steps) {
    step.call();
    testsupport::processPending();  // no X error from the cursor requests
    EXPECT_EQ(gCursorRequestCount, step.count) << "step " << i;
    EXPECT_EQ(gWinInfoList[0].cursorDefined, step.flag) << "step " << i;
    EXPECT_EQ(gSimpleWinList[0].cursorDefined, step.flag) << "step " << i;
    i++;
  }
}

// The busy cursor goes on and off all windows at every step of a read: the
// cursors it uses are made once per display and reused, so that steps after
// the first make no X resource at all (each new cursor would take a fresh
// resource id from the display).
TEST_F(Registry, BusyCursorStepsReuseTheCursorsOfTheDisplay) {
  const TestWindow& a = window("a");
  const TestWindow& b = window("b");
  const TestWindow& panel = window("panel");
  Vdd_RegisterWin(1, a.form, a.list);
  Vdd_RegisterWin(2, b.form, nullptr);
  Vdd_RegisterSimpleWin(panel.shell);
  auto step = [&] {
    Wgl_cursorWaitOn();
    Wgl_cursorWaitOn();
    Wgl_cursorWaitOff();
    Wgl_cursorWaitOff();
    Wgl_WaitOn(b.form);
    Wgl_WaitOff(b.form);
  };
  step();  // the first use may make them
  testsupport::processPending();
  Display* display = XtDisplay(UxTopLevel);
  // The next id: Xlib fetches a new one after the next request.
  auto takeId = [display] {
    const XID id = XAllocID(display);
    XNoOp(display);
    return id;
  };
  const XID before = takeId();
  const XID stride = takeId() - before;  // between two ids taken one after the other
  const XID start = takeId();
  for (int i = 0; i < 5; i++) step();
  EXPECT_EQ(takeId() - start, stride) << "the steps took new resource ids";
  testsupport::processPending();  // no X error from the cursor requests
  EXPECT_EQ(gCursorRequestCount, 0);
  for (int i = 0; i < gWinCount; i++) EXPECT_EQ(gWinInfoList[i].cursorDefined, 0);
  EXPECT_EQ(gSimpleWinList[0].cursorDefined, 0);
  // The same cursor object each time, one per shape.
  EXPECT_EQ(Wgl_FontCursor(display, XC_watch), Wgl_FontCursor(display, XC_watch));
  EXPECT_NE(Wgl_FontCursor(display, XC_watch), Wgl_FontCursor(display, XC_hand1));
  EXPECT_NE(Wgl_FontCursor(display, XC_watch), static_cast<Cursor>(0));
}

TEST_F(Registry, UnregisteringAWindowUnderTheBusyCursorForgetsIt) {
  const TestWindow& w = window("w");
  Vdd_RegisterWin(1, w.form, nullptr);
  Vdd_RegisterWin(2, w.form, nullptr);
  Wgl_cursorWaitOn();
  Vdd_UnRegisterWin(1);
  ASSERT_EQ(gWinCount, 1);
  EXPECT_EQ(gWinInfoList[0].cursorDefined, 1);
  Wgl_cursorWaitOff();
  EXPECT_EQ(gWinInfoList[0].cursorDefined, 0);
  // A window registered later gets it with the next outermost On.
  Vdd_RegisterWin(3, w.form, nullptr);
  Wgl_cursorWaitOn();
  EXPECT_EQ(gWinInfoList[1].cursorDefined, 1);
}

// Hiding takes each registered window off the screen whole, however it was
// registered, and leaves its panes managed; restoring brings back what the
// hide took away and nothing else.
TEST_F(Registry, HideAndRestoreTakeEachWindowOffWhole) {
  enum How { ByShell, ByPanes, AsSimpleDialog };
  struct Case {
    const char* what;
    How how;
    bool onScreen;  // before the hide
  };
  const Case cases[] = {
      {"a list window registered by its shell", ByShell, true},
      {"a window registered by three panes inside it", ByPanes, true},
      {"a dialog registered for the busy cursor only", AsSimpleDialog, true},
      {"a registered window that is not on the screen", ByShell, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Widget> forms;
    Widget shell = nullptr;
    Widget dialog = nullptr;
    if (c.how == AsSimpleDialog) {
      dialog = XmCreateFormDialog(UxTopLevel, "settings", nullptr, 0);
      shell = XtParent(dialog);
      forms.push_back(dialog);
      if (c.onScreen) XtManageChild(dialog);
      Vdd_RegisterSimpleWin(dialog);
    } else {
      const TestWindow& w = window("w");
      shell = w.shell;
      forms.push_back(w.form);
      if (c.how == ByPanes) {
        for (const char* name : {"pane2", "pane3"}) {
          Widget pane = XmCreateForm(w.form, name, nullptr, 0);
          XtManageChild(pane);
          forms.push_back(pane);
        }
        for (std::size_t k = 0; k < forms.size(); k++) Vdd_RegisterWin(static_cast<int>(k + 1), forms[k], nullptr);
      } else {
        Vdd_RegisterWin(1, w.shell, w.list);
      }
      if (c.onScreen) XtPopup(w.shell, XtGrabNone);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return viewable(shell) == c.onScreen; }));

    Vdd_HideRegisteredWins();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(shell); }));
    for (Widget form : forms) EXPECT_TRUE(XtIsManaged(form)) << XtName(form);
    Vdd_RestoreRegisteredWins();
    if (c.onScreen) {
      EXPECT_TRUE(testsupport::waitUntil([&] { return viewable(shell); }));
    } else {
      testsupport::processFor();
      EXPECT_FALSE(viewable(shell));
    }
    for (Widget form : forms) EXPECT_TRUE(XtIsManaged(form)) << XtName(form);

    gWinCount = 0;
    gSimpleWinCount = 0;
    if (dialog != nullptr) XtDestroyWidget(shell);
  }
}

// The list and message windows register their popup shells: hiding takes
// each such window off the screen and restoring puts it back, every time.
TEST_F(Registry, HideAndRestoreTakeARegisteredShellOffTheScreenAndBack) {
  const TestWindow& a = window("a");
  const TestWindow& b = window("b");
  Display* d = XtDisplay(a.shell);
  auto viewable = [d](Widget w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(d, XtWindow(w), &attributes) && attributes.map_state == IsViewable;
  };
  XtPopup(a.shell, XtGrabNone);
  XtPopup(b.shell, XtGrabNone);
  ASSERT_TRUE(testsupport::waitUntil([&] { return viewable(a.shell) && viewable(b.shell); }));
  Vdd_RegisterWin(1, a.shell, a.list);
  Vdd_RegisterWin(2, b.shell, nullptr);
  for (int round = 1; round <= 2; round++) {
    Vdd_HideRegisteredWins();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !viewable(a.shell) && !viewable(b.shell); }))
        << "round " << round;
    Vdd_RestoreRegisteredWins();
    EXPECT_TRUE(testsupport::waitUntil([&] { return viewable(a.shell) && viewable(b.shell); }))
        << "round " << round;
  }
}

TEST_F(Registry, WatchCursorOnOneWidgetIsNotCounted) {
  const TestWindow& w = window("w");
  Vdd_RegisterWin(1, w.form, nullptr);
  Wgl_WaitOn(w.form);
  testsupport::processPending();
  EXPECT_EQ(gCursorRequestCount, 0);
  EXPECT_EQ(gWinInfoList[0].cursorDefined, 0);
  Wgl_WaitOff(w.form);
  testsupport::processPending();
}

}  // namespace
