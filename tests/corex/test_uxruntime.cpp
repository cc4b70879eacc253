// The interface run-time with a small definition of our own, "tdemo": a
// top-level shell with a form and a button, written the way every window
// definition is.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include "uxruntime.h"
#include "xmwrap.h"

#include <X11/Shell.h>
#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <Xm/Protocols.h>

#include <vector>

// ---- The definition ----

static Widget tdemo;
static Widget tdMainForm;
static Widget tdOkBtn;
UX_DEFINITION(&tdemo, &tdMainForm, &tdOkBtn)

static Widget _create_tdemo(Widget parent) {
  tdemo = XtCreatePopupShell("tdemo", topLevelShellWidgetClass, parent, nullptr, 0);
  tdMainForm = XmCreateForm(tdemo, "tdMainForm", nullptr, 0);
  tdOkBtn = XmCreatePushButton(tdMainForm, "tdOkBtn", nullptr, 0);
  XtManageChild(tdOkBtn);
  XtManageChild(tdMainForm);
  return tdemo;
}

static Widget create_tdemo(Widget parent) {
  return UxCreateInstance(&mgDefinition, [&] { return _create_tdemo(parent); });
}

namespace {

using testsupport::DestroyWatch;
using testsupport::toolkit;
using testsupport::watchDestroy;

// The widgets an instance keeps, read from its record.
struct Widgets {
  Widget shell, form, button;
};
Widgets widgetsOf(const InterfaceContext* c) { return {c->slots[1], c->slots[2], c->slots[3]}; }
Widgets variables() { return {tdemo, tdMainForm, tdOkBtn}; }
bool operator==(const Widgets& a, const Widgets& b) {
  return a.shell == b.shell && a.form == b.form && a.button == b.button;
}

// The instances of tdemo from the list head (current) through next.
std::vector<InterfaceContext*> instances() {
  std::vector<InterfaceContext*> list;
  for (InterfaceContext* c = mgDefinition.mgContextPtr; c != nullptr; c = c->next) list.push_back(c);
  return list;
}

int registrations(InterfaceContext** head) {
  int count = 0;
  for (InterfaceContext*** p = mgContextPtrPtrList; p != nullptr && *p != nullptr; p++) {
    if (*p == head) count++;
  }
  return count;
}

class UxRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
  }
  void TearDown() override {
    // Leave no instance behind for the next test of the process.
    while (mgDefinition.mgContextPtr != nullptr) UxDestroyInterface(mgDefinition.mgContextPtr->slots[1]);
  }
};

TEST_F(UxRuntime, CreateKeepsTheCurrentInstanceAndPutContextSwitches) {
  Widget topA = create_tdemo(UxTopLevel);
  ASSERT_NE(topA, nullptr);
  InterfaceContext* a = UxGetContext(topA);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->n, 4);
  EXPECT_EQ(a->slots[0], nullptr);
  EXPECT_EQ(variables(), widgetsOf(a));

  Widget topB = create_tdemo(UxTopLevel);
  InterfaceContext* b = UxGetContext(topB);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  EXPECT_NE(widgetsOf(a).button, widgetsOf(b).button);
  // The older instance stays current and at the head of the list.
  EXPECT_EQ(variables(), widgetsOf(a));
  EXPECT_EQ(instances(), (std::vector<InterfaceContext*>{a, b}));
  EXPECT_EQ(UxGetContext(widgetsOf(b).button), b);
  EXPECT_EQ(UxGetContext(widgetsOf(a).form), a);

  // A widget of the current instance and B's record: B becomes current.
  UxPutContext(tdOkBtn, b);
  EXPECT_EQ(variables(), widgetsOf(b));
  EXPECT_EQ(instances(), (std::vector<InterfaceContext*>{b, a}));

  // And back, from a widget of B.
  UxPutContext(tdMainForm, a);
  EXPECT_EQ(variables(), widgetsOf(a));
  EXPECT_EQ(instances(), (std::vector<InterfaceContext*>{a, b}));

  // Nothing for a NULL record or a foreign widget.
  UxPutContext(tdOkBtn, nullptr);
  UxPutContext(UxTopLevel, b);
  EXPECT_EQ(variables(), widgetsOf(a));

  // A widget given from an instance that is not current saves the current
  // one, not the given one: the records stay intact.
  UxPutContext(widgetsOf(b).button, b);
  EXPECT_EQ(variables(), widgetsOf(b));
  EXPECT_EQ(UxGetContext(topA), a);
  EXPECT_EQ(widgetsOf(a).shell, topA);
}

TEST_F(UxRuntime, FindContextBySlotAndWithAStart) {
  Widget topA = create_tdemo(UxTopLevel);
  Widget topB = create_tdemo(UxTopLevel);
  InterfaceContext* a = UxGetContext(topA);
  InterfaceContext* b = UxGetContext(topB);
  UxPutContext(tdemo, b);  // list: b, a
  Widget formA = widgetsOf(a).form;
  Widget foreign = UxTopLevel;

  struct Case {
    const char* what;
    Widget w;
    InterfaceContext* start;
    int index;
    InterfaceContext* expected;
  };
  const Case cases[] = {
      {"foreign widget, no start", foreign, nullptr, -1, nullptr},
      {"foreign widget, start b", foreign, b, -1, b},
      {"foreign widget, start a", foreign, a, -1, a},
      {"NULL widget, no start", nullptr, nullptr, -1, nullptr},
      {"A's form, start b: found further on", formA, b, -1, a},
      {"B's shell, start a: not on the way from a", topB, a, -1, a},
      {"A's shell in slot 1", topA, nullptr, 1, a},
      {"A's form is not in slot 1", formA, nullptr, 1, nullptr},
      {"A's form in slot 2", formA, nullptr, 2, a},
      {"slot past the end", formA, nullptr, 9, nullptr},
      {"UxGetContext == every slot", widgetsOf(b).button, nullptr, -1, b},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MGFindContext(c.w, c.start, c.index), c.expected) << c.what;
  }
  EXPECT_EQ(UxGetContext(foreign), nullptr);
}

TEST_F(UxRuntime, DestroyingAnInnerWidgetDoesNothing) {
  Widget topA = create_tdemo(UxTopLevel);
  InterfaceContext* a = UxGetContext(topA);
  DestroyWatch button, shell;
  watchDestroy(tdOkBtn, &button);
  watchDestroy(tdemo, &shell);

  UxDestroyInterface(tdOkBtn);
  UxDestroyInterface(nullptr);
  testsupport::processFor();
  EXPECT_FALSE(button.destroyed);
  EXPECT_FALSE(shell.destroyed);
  EXPECT_EQ(instances(), (std::vector<InterfaceContext*>{a}));

  // A widget of no interface is just destroyed.
  Widget loose = XtCreatePopupShell("loose", topLevelShellWidgetClass, UxTopLevel, nullptr, 0);
  Widget looseForm = XmCreateForm(loose, "looseForm", nullptr, 0);
  DestroyWatch looseShell;
  watchDestroy(loose, &looseShell);
  UxDestroyInterface(looseForm);  // its parent shell goes
  EXPECT_TRUE(looseShell.destroyed);
  EXPECT_EQ(instances(), (std::vector<InterfaceContext*>{a}));
}

TEST_F(UxRuntime, DestroyingInstancesUnlinksAndRestoresANeighbour) {
  Widget topA = create_tdemo(UxTopLevel);
  Widget topB = create_tdemo(UxTopLevel);
  Widget topC = create_tdemo(UxTopLevel);
  InterfaceContext* a = UxGetContext(topA);
  InterfaceContext* b = UxGetContext(topB);
  InterfaceContext* c = UxGetContext(topC);
  UxPutContext(tdemo, c);
  UxPutContext(tdemo, b);  // list: b, c, a
  ASSERT_EQ(instances(), (std::vector<InterfaceContext*>{b, c, a}));
  const Widgets widgetsA = widgetsOf(a);

  // The middle one: its newer neighbour (b) is made current.
  DestroyWatch shellC;
  watchDestroy(topC, &shellC);
  UxDestroyInterface(topC);
  EXPECT_TRUE(shellC.destroyed);
  EXPECT_EQ(instances(), (std::vector<InterfaceContext*>{b, a}));
  EXPECT_EQ(b->prev, nullptr);
  EXPECT_EQ(a->prev, b);
  EXPECT_EQ(variables(), widgetsOf(b));

  // The head, destroyed by the toolkit (destroy callback): its older
  // neighbour becomes head and current.
  XtDestroyWidget(topB);
  testsupport::processPending();
  EXPECT_EQ(instances(), (std::vector<InterfaceContext*>{a}));
  EXPECT_EQ(a->prev, nullptr);
  EXPECT_EQ(variables(), widgetsA);
}

TEST_F(UxRuntime, TheOnlyInstanceGoneEmptiesTheListAndCreateWorksAgain) {
  Widget first = create_tdemo(UxTopLevel);
  EXPECT_EQ(registrations(&mgDefinition.mgContextPtr), 1);
  UxDestroyInterface(first);
  EXPECT_EQ(mgDefinition.mgContextPtr, nullptr);
  EXPECT_EQ(UxGetContext(first), nullptr);

  Widget again = create_tdemo(UxTopLevel);
  InterfaceContext* c = UxGetContext(again);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(instances(), (std::vector<InterfaceContext*>{c}));
  EXPECT_EQ(variables(), widgetsOf(c));
  EXPECT_EQ(registrations(&mgDefinition.mgContextPtr), 1);
}

bool poppedUp(Widget shell) { return reinterpret_cast<ShellWidget>(shell)->shell.popped_up; }

TEST_F(UxRuntime, PopupAndPopdownByKindOfWidget) {
  Widget top = create_tdemo(UxTopLevel);
  UxPutContext(tdemo, UxGetContext(top));
  Widget dialog = XmCreateMessageDialog(UxTopLevel, "tdDialog", nullptr, 0);
  Widget dialogShell = XtParent(dialog);

  struct Case {
    const char* what;
    Widget given;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {"a shell", tdemo, [] { return poppedUp(tdemo); }},
      {"a widget whose parent is a shell", tdMainForm, [] { return poppedUp(tdemo); }},
      {"a dialog shell", dialogShell, [&] { return XtIsManaged(dialog) != 0; }},
      {"the child of a dialog shell", dialog, [&] { return XtIsManaged(dialog) != 0; }},
  };
  for (const Case& c : cases) {
    UxPopupInterface(c.given, XtGrabNone);
    testsupport::processPending();
    EXPECT_TRUE(c.shown()) << c.what;
    UxPopdownInterface(c.given);
    testsupport::processPending();
    EXPECT_FALSE(c.shown()) << c.what;
  }
  // Anything else: nothing.
  UxPopupInterface(tdOkBtn, XtGrabNone);
  EXPECT_FALSE(poppedUp(tdemo));
  XtDestroyWidget(dialogShell);
}

// Sends the window manager's Close (WM_DELETE_WINDOW) to a shell.
void sendClose(Widget shell) {
  Display* display = XtDisplay(shell);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = XtWindow(shell);
  event.xclient.message_type = XmInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XmInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
}

TEST_F(UxRuntime, WindowManagerCloseLeavesAShellWithTheEmptyHandler) {
  Widget guarded = create_tdemo(UxTopLevel);
  Widget plain = create_tdemo(UxTopLevel);
  MGInstallMwmCloseCallback(guarded);
  MGInstallMwmCloseCallback(tdMainForm);  // not a shell: nothing
  unsigned char response = 0;
  XtVaGetValues(guarded, XmNdeleteResponse, &response, nullptr);
  EXPECT_EQ(response, XmDO_NOTHING);

  XtPopup(guarded, XtGrabNone);
  XtPopup(plain, XtGrabNone);
  DestroyWatch guardedGone, plainGone;
  watchDestroy(guarded, &guardedGone);
  watchDestroy(plain, &plainGone);
  sendClose(guarded);
  sendClose(plain);
  // The plain shell shows that the message arrives and is acted on.
  EXPECT_TRUE(testsupport::waitUntil([&] { return plainGone.destroyed; }));
  EXPECT_FALSE(guardedGone.destroyed);
  EXPECT_TRUE(poppedUp(guarded));
  EXPECT_EQ(instances().size(), 1u);
}

}  // namespace
