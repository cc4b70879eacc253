// The X Toolkit for tests that build widgets.
//
// toolkit() opens the display of the XEnvironment (xenv.h) once per test
// process and creates an application shell of the screen's size that is
// never realised, as the program's start does; the display is never closed.
// Call it from inside a test (the environment sets $DISPLAY first); a test
// that stands in for the program's start makes the shell UxTopLevel.
//
// Modal boxes run their own event loop: answer them from runFromTimer(),
// whose function runs inside whatever loop is running when the timer fires.
//
// Include GoogleTest before this header: it includes X headers.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

namespace testsupport {

struct Toolkit {
  XtAppContext app;
  Display* display;
  Widget topLevel;
};

const Toolkit& toolkit();

// Runs the function once from a timer of `ms` milliseconds.
void runFromTimer(std::function<void()> function, unsigned long ms = 0);

// How long waitUntil() waits by default. Generous, for a loaded machine:
// a wait that passes returns as soon as its condition holds.
constexpr int kWaitSeconds = 20;

// Processes events as they come, waiting for them and for timers, until
// `done` is true or `seconds` have passed. Returns done(). done() is also
// checked every few milliseconds while nothing comes, for what another
// process changes without telling this one. This is how a test waits for
// anything that depends on another process (the X server, the window
// manager, the emulator) or on a timer: never for a count of rounds, which
// a loaded machine does not keep up with.
bool waitUntil(const std::function<bool()>& done, int seconds = kWaitSeconds);

// Processes events as they come for `milliseconds`, whatever happens: for a
// test that checks that something does NOT happen (a window stays on the
// screen, a box does not come), so that what would happen has had time to.
void processFor(int milliseconds = 300);

// One round: XSync, then dispatching every pending event and due timer.
// Only for what this process has already queued for itself (an event it
// sent to its own window, what is left at a test's end); it waits for
// nothing, so a test never asserts on it what another process does.
void processPending();

// Returns when the window manager, if one runs, has dealt with everything
// asked of it so far (a shell popped up or down, a size asked for), so that
// what a test reads back next is the state the window manager left, and what
// it shows next does not meet a window the window manager still holds. A
// window of its own is mapped and the call waits until it is mapped: a
// window manager maps it only after it has handled all that came before
// (without one it is mapped at once). The window is then destroyed and the
// events that came meanwhile are dispatched. The test's deadline ends a wait
// that never ends.
void waitForWindowManager();

// Presses a push button or push-button gadget: runs its activate callbacks
// with a callback structure as a click would.
void pressButton(Widget button);

// The text of a compound-string resource (separators as "\n").
std::string compoundText(Widget w, const char* resource);

// Destroy watch: a flag that the widget's destroy callback sets. A watch
// that goes out of scope while its widget lives on (a kept box that a later
// test destroys) takes its callback off the widget first.
struct DestroyWatch {
  DestroyWatch() = default;
  DestroyWatch(const DestroyWatch&) = delete;
  DestroyWatch& operator=(const DestroyWatch&) = delete;
  ~DestroyWatch();
  bool destroyed = false;
  Widget widget = nullptr;
};
void watchDestroy(Widget w, DestroyWatch* watch);

}  // namespace testsupport
