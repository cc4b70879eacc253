// The X environment of the test groups that need a display: the display
// opens, an own Xvfb has the promised screen, and the window manager runs.
#include <gtest/gtest.h>

#include "xenv.h"

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Lets unique_ptr close the display when the test ends, also on an ASSERT's early return; a null
// display is skipped.
struct DisplayCloser {
  void operator()(Display* d) const {
    if (d != nullptr) XCloseDisplay(d);
  }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

TEST(XEnvironment, DisplayOpens) {
  ASSERT_FALSE(testsupport::displayName().empty());
  // A null name makes XOpenDisplay use $DISPLAY, which the environment has already set.
  // displayName() only labels the failure.
  DisplayPtr dpy(XOpenDisplay(nullptr));
  ASSERT_NE(dpy, nullptr) << "cannot open display " << testsupport::displayName();
  EXPECT_GT(ScreenCount(dpy.get()), 0);
}

// Only a server this environment started has a known screen of 1280×1024 at depth 24. A display
// given from outside could have any screen, so the test is skipped there.
TEST(XEnvironment, OwnServerHasTheTestScreen) {
  if (!testsupport::ownXServer()) {
    GTEST_SKIP() << "display " << testsupport::displayName() << " was given from outside";
  }
  DisplayPtr dpy(XOpenDisplay(nullptr));
  ASSERT_NE(dpy, nullptr);
  const int screen = DefaultScreen(dpy.get());
  EXPECT_EQ(DisplayWidth(dpy.get(), screen), 1280);
  EXPECT_EQ(DisplayHeight(dpy.get(), screen), 1024);
  EXPECT_EQ(DefaultDepth(dpy.get(), screen), 24);
}

// The first call must succeed whether or not a window manager was already running. The rest only
// applies to one this environment started; a second call must find that same manager.
TEST(XEnvironment, WindowManagerRuns) {
  ASSERT_TRUE(testsupport::startWindowManager());
  if (!testsupport::ownWindowManager()) {
    GTEST_SKIP() << "display " << testsupport::displayName()
                 << " already has a window manager";
  }
  // A second call finds the running one.
  ASSERT_TRUE(testsupport::startWindowManager());
  EXPECT_TRUE(testsupport::ownWindowManager());

  DisplayPtr dpy(XOpenDisplay(nullptr));
  ASSERT_NE(dpy, nullptr);
  // Passing True returns None for an atom never interned, instead of creating it.
  Atom info = XInternAtom(dpy.get(), "_MOTIF_WM_INFO", True);
  ASSERT_NE(info, static_cast<Atom>(None)) << "_MOTIF_WM_INFO was never interned";
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Asks for at most two 32-bit items. It expects the property's type to be the atom itself, with
  // format 32 and two items; the data is freed with XFree.
  ASSERT_EQ(XGetWindowProperty(dpy.get(), DefaultRootWindow(dpy.get()), info, 0, 2, False,
                               AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  EXPECT_EQ(type, info) << "no _MOTIF_WM_INFO on the root window";
  EXPECT_EQ(format, 32);
  EXPECT_EQ(count, 2u);
  if (data != nullptr) XFree(data);
}

}  // namespace
