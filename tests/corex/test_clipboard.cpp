// Cut, copy, paste and delete in text widgets through X cut buffer 0 and the
// Motif clipboard. "Another client" is a second connection to the display.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>

#include <memory>
#include <string>

namespace {

using testsupport::waitUntil;
using testsupport::toolkit;

// Deleter for the owning pointer, so the second display connection is closed with XCloseDisplay
// when the fixture that holds it is destroyed.
struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using OtherClient = std::unique_ptr<Display, DisplayCloser>;

// Copies the widget's text into a std::string, then frees the buffer from XmTextGetString with
// XtFree, because the caller keeps only the copy.
std::string textOf(Widget w) {
  char* value = XmTextGetString(w);
  std::string text = value;
  XtFree(value);
  return text;
}

// Cut buffer 0 as another client reads it (after our requests have reached
// the server).
std::string cutBuffer(Display* display) {
  XSync(toolkit().display, False);
  int count = 0;
  char* bytes = XFetchBytes(display, &count);
  // XFetchBytes gives no bytes when the buffer is unset, which becomes an empty string here;
  // otherwise count bytes are copied, so the result does not depend on a terminating zero.
  std::string text = bytes != nullptr ? std::string(bytes, static_cast<size_t>(count)) : "";
  if (bytes != nullptr) XFree(bytes);
  return text;
}

class Clipboard : public ::testing::Test {
 protected:
  // Builds a popup shell with three texts: editable_, readOnly_ (XmNeditable False) and target_,
  // which receives pastes. Pending events are processed so the widgets are up before any selection
  // call, and then a second connection to the display is opened.
  void SetUp() override {
    UxTopLevel = toolkit().topLevel;
    GlobalCurrentWindow = UxTopLevel;
    shell_ = XtCreatePopupShell("clip", topLevelShellWidgetClass, UxTopLevel, nullptr, 0);
    Widget form = XmCreateRowColumn(shell_, "form", nullptr, 0);
    editable_ = XmCreateText(form, "editable", nullptr, 0);
    Arg args[1];
    XtSetArg(args[0], XmNeditable, False);
    readOnly_ = XmCreateText(form, "readOnly", args, 1);
    target_ = XmCreateText(form, "target", nullptr, 0);
    XtManageChild(editable_);
    XtManageChild(readOnly_);
    XtManageChild(target_);
    XtManageChild(form);
    XtPopup(shell_, XtGrabNone);
    testsupport::processPending();
    other_.reset(XOpenDisplay(nullptr));
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override {
    // Destroying the shell also destroys the three texts; the second connection closes when the
    // fixture object goes away.
    XtDestroyWidget(shell_);
    testsupport::processPending();
  }
  // What another X client does: stores bytes in cut buffer 0.
  void otherClientStores(const std::string& text) {
    // Our own connection is synced first so that our earlier requests reach the server before the
    // other client's store, keeping the order the test wrote.
    XSync(toolkit().display, False);
    XStoreBytes(other_.get(), text.data(), static_cast<int>(text.size()));
    XSync(other_.get(), False);
  }
  // Processes pending events after setting the selection, so the selection is in place before the
  // next operation runs.
  void select(Widget w, XmTextPosition from, XmTextPosition to) {
    XmTextSetSelection(w, from, to, CurrentTime);
    testsupport::processPending();
  }
  // Pastes into the empty target and waits for the text to arrive.
  std::string pasteIntoTarget() {
    // The target is emptied first so that non-empty text in the wait can only be the pasted text.
    XmTextSetString(target_, "");
    Wgl_PasteText(target_, CurrentTime);
    waitUntil([&] { return !textOf(target_).empty(); });
    return textOf(target_);
  }

  Widget shell_ = nullptr;
  Widget editable_ = nullptr;
  Widget readOnly_ = nullptr;
  Widget target_ = nullptr;
  OtherClient other_;
};

// Each case sets "Hello World", has the other client store "before", selects positions 0 to 5
// ("Hello") and runs the operation. A cut in the editable text leaves " World"; in the read-only
// text it leaves everything. Every case expects cut buffer 0, the recorded widget and the 5-byte
// identity to hold "Hello".
TEST_F(Clipboard, CopyAndCutFillBothBuffers) {
  struct Case {
    bool editable;
    void (*operation)(Widget, Time);
    const char* what;
    const char* textAfter;
  };
  const Case cases[] = {
      {true, Wgl_CopyText, "copy in an editable text", "Hello World"},
      {true, Wgl_CutText, "cut in an editable text", " World"},
      {false, Wgl_CopyText, "copy in a read-only text", "Hello World"},
      {false, Wgl_CutText, "cut in a read-only text behaves like copy", "Hello World"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Widget w = c.editable ? editable_ : readOnly_;
    XmTextSetString(w, "Hello World");
    otherClientStores("before");
    select(w, 0, 5);
    c.operation(w, CurrentTime);
    EXPECT_EQ(textOf(w), c.textAfter);
    EXPECT_EQ(cutBuffer(other_.get()), "Hello");
    EXPECT_EQ(CurrentClipWidget, w);
    EXPECT_EQ(clipboardTextLen, 5);
    EXPECT_EQ(std::string(clipboardFirstBytes), "Hello");
    // The Motif clipboard has it too: a paste brings it, and it leaves the
    // buffers as they were.
    EXPECT_EQ(pasteIntoTarget(), "Hello");
    EXPECT_EQ(cutBuffer(other_.get()), "Hello");
  }
}

// lWgl_makeID records a 4-byte identity beforehand, so clipboardTextLen still being 4 shows that
// neither call replaced it without a selection.
TEST_F(Clipboard, CopyOrCutWithoutSelectionChangesNothing) {
  XmTextSetString(editable_, "nothing selected");
  XmTextClearSelection(editable_, CurrentTime);
  otherClientStores("kept");
  lWgl_makeID("kept", 4);
  Wgl_CopyText(editable_, CurrentTime);
  Wgl_CutText(editable_, CurrentTime);
  EXPECT_EQ(textOf(editable_), "nothing selected");
  EXPECT_EQ(cutBuffer(other_.get()), "kept");
  EXPECT_EQ(clipboardTextLen, 4);
}

// The other client's bytes differ from the recorded copy, so the paste takes them: 19 is the
// length of "from another client". The text returned by lWgl_getMotifBufText is freed with XtFree.
TEST_F(Clipboard, PasteTakesNewBytesOfAnotherClientIntoTheMotifClipboard) {
  XmTextSetString(editable_, "ours");
  select(editable_, 0, 4);
  Wgl_CopyText(editable_, CurrentTime);

  otherClientStores("from another client");
  EXPECT_EQ(pasteIntoTarget(), "from another client");
  EXPECT_EQ(clipboardTextLen, 19);
  unsigned long length = 0;
  char* motif = lWgl_getMotifBufText(CurrentTime, &length);
  ASSERT_NE(motif, nullptr);
  EXPECT_EQ(std::string(motif), "from another client");
  EXPECT_EQ(length, 19u);
  XtFree(motif);
}

TEST_F(Clipboard, PasteAfterOurOwnCopyRewritesNoBuffer) {
  XmTextSetString(readOnly_, "Alpha Beta");
  select(readOnly_, 0, 5);
  Wgl_CopyText(readOnly_, CurrentTime);
  XSync(toolkit().display, False);

  const Atom cutBuffer0 = XA_CUT_BUFFER0;
  // The other connection watches property changes on its default root window before the paste.
  // Syncing both connections afterwards queues every PropertyNotify, so a count of zero
  // CUT_BUFFER0 changes means the paste did not write the buffer.
  XSelectInput(other_.get(), DefaultRootWindow(other_.get()), PropertyChangeMask);
  XSync(other_.get(), False);
  EXPECT_EQ(pasteIntoTarget(), "Alpha");
  XSync(toolkit().display, False);
  XSync(other_.get(), False);
  int cutBufferWrites = 0;
  XEvent event;
  while (XCheckTypedWindowEvent(other_.get(), DefaultRootWindow(other_.get()), PropertyNotify,
                                &event)) {
    if (event.xproperty.atom == cutBuffer0) cutBufferWrites++;
  }
  EXPECT_EQ(cutBufferWrites, 0);
  EXPECT_EQ(cutBuffer(other_.get()), "Alpha");
}

// The copy records "old", then lWgl_copyTextToClipboard places "motif side" on the Motif clipboard
// only. The paste treats that text as newer, so cut buffer 0 and the identity (10 bytes) follow
// it.
TEST_F(Clipboard, PasteCopiesANewerMotifClipboardIntoTheCutBuffer) {
  XmTextSetString(readOnly_, "old text");
  select(readOnly_, 0, 3);
  Wgl_CopyText(readOnly_, CurrentTime);
  // Another Motif program puts a text on the Motif clipboard only.
  CurrentClipWidget = readOnly_;
  ASSERT_EQ(lWgl_copyTextToClipboard("motif side", 10, CurrentTime), 1);

  EXPECT_EQ(pasteIntoTarget(), "motif side");
  EXPECT_EQ(cutBuffer(other_.get()), "motif side");
  EXPECT_EQ(clipboardTextLen, 10);
}

// The cases use "abcdef". Selection 1 to 3 removes "bc", giving "adef". Insertion point 2 removes
// 'c', giving "abdef". Insertion point 6, at the end, removes nothing, and the read-only text
// never changes.
TEST_F(Clipboard, DeleteRemovesTheSelectionOrOneCharacter) {
  struct Case {
    const char* what;
    bool editable;
    XmTextPosition selectFrom, selectTo;  // equal: no selection
    XmTextPosition insertion;
    const char* expected;
  };
  const Case cases[] = {
      {"selection", true, 1, 3, 0, "adef"},
      {"no selection: the character after the insertion point", true, 0, 0, 2, "abdef"},
      {"no selection at the start", true, 0, 0, 0, "bcdef"},
      {"no selection at the end: nothing", true, 0, 0, 6, "abcdef"},
      {"read-only text: nothing", false, 0, 0, 2, "abcdef"},
      {"read-only text with a selection: nothing", false, 1, 3, 0, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Widget w = c.editable ? editable_ : readOnly_;
    XmTextSetString(w, "abcdef");
    // The selection is cleared so that a selection left by the previous case cannot take effect;
    // equal from and to then mean only the insertion point is set.
    XmTextClearSelection(w, CurrentTime);
    if (c.selectFrom != c.selectTo) {
      select(w, c.selectFrom, c.selectTo);
    } else {
      XmTextSetInsertionPosition(w, c.insertion);
    }
    Wgl_EmulateDeleteAction(w);
    EXPECT_EQ(textOf(w), c.expected);
  }
}

// The identity is made from 300 'x' bytes. A change at byte 250 lies beyond the first 200 bytes
// and counts as unchanged (0). A change at byte 10, a length of 299 and the empty text each count
// as changed (1).
TEST_F(Clipboard, IdentityComparesLengthAndFirst200Bytes) {
  const std::string longText(300, 'x');
  std::string changedLate = longText;
  changedLate[250] = 'y';
  std::string changedEarly = longText;
  changedEarly[10] = 'y';
  lWgl_makeID(longText.c_str(), static_cast<int>(longText.size()));

  struct Case {
    std::string text;
    int changed;
  };
  const Case cases[] = {
      {longText, 0},
      {changedLate, 0},  // only the first 200 bytes are kept
      {changedEarly, 1},
      {longText.substr(0, 299), 1},
      {"", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lWgl_changeFromID(c.text.c_str(), static_cast<int>(c.text.size())), c.changed)
        << c.text.size() << " bytes";
  }
}

}  // namespace
