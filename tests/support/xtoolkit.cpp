/*
 * Gives the whole test process one toolkit connection and drives its event loop for the tests.
 * toolkit() opens the display and the top-level shell on first use and aborts when it cannot;
 * every helper here goes through it. The waiting helpers dispatch events from that one application
 * context, using short Xt timers so that a quiet queue still wakes them and their deadlines are
 * checked. The rest act on widgets without a real user: calling activate callbacks directly,
 * reading an XmString resource as text, and recording a widget's destruction through a
 * DestroyWatch that takes its callback off again if it goes first.
 */
#include "xtoolkit.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testsupport {

const Toolkit& toolkit() {
  // Built once, on the first call; later calls return the same display, context and shell.
  static Toolkit tk = [] {
    Toolkit t{};
    XtToolkitInitialize();
    t.app = XtCreateApplicationContext();
    static char name[] = "amberlintest";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    t.display = XtOpenDisplay(t.app, nullptr, name, "XAmberlinGUI", nullptr, 0, &argc, argv);
    if (t.display == nullptr) {
      std::fprintf(stderr, "xtoolkit: cannot open display \"%s\"\n",
                   std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
      std::abort();
    }
    const int screen = DefaultScreen(t.display);
    Arg args[2];
    // The top-level shell is as large as the whole screen.
    XtSetArg(args[0], XtNwidth, DisplayWidth(t.display, screen));
    XtSetArg(args[1], XtNheight, DisplayHeight(t.display, screen));
    t.topLevel = XtAppCreateShell(name, "XAmberlinGUI", applicationShellWidgetClass, t.display,
                                  args, 2);
    return t;
  }();
  return tk;
}

namespace {

void timerProc(XtPointer clientData, XtIntervalId*) {
  // The unique_ptr takes over the function runFromTimer allocated, so it is deleted after its one
  // call.
  std::unique_ptr<std::function<void()>> function(
      static_cast<std::function<void()>*>(clientData));
  (*function)();
}

void setFlag(XtPointer flag, XtIntervalId*) { *static_cast<bool*>(flag) = true; }

void noteDestroyed(Widget, XtPointer clientData, XtPointer) {
  static_cast<DestroyWatch*>(clientData)->destroyed = true;
}

}  // namespace

void runFromTimer(std::function<void()> function, unsigned long ms) {
  XtAppAddTimeOut(toolkit().app, ms, timerProc, new std::function<void()>(std::move(function)));
}

void processPending() {
  const Toolkit& tk = toolkit();
  // XSync first, so events the server has already produced are queued before XtAppPending is
  // asked.
  XSync(tk.display, False);
  while (XtAppPending(tk.app) != 0) XtAppProcessEvent(tk.app, XtIMAll);
}

bool waitUntil(const std::function<bool()>& done, int seconds) {
  const Toolkit& tk = toolkit();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  XSync(tk.display, False);
  while (!done()) {
    // At the deadline the condition is checked one last time and its result returned.
    if (std::chrono::steady_clock::now() >= until) return done();
    // A short timer wakes the loop when nothing else comes. It may fire in
    // a loop that the event dispatched here runs (a modal box's).
    bool woken = false;
    const XtIntervalId tick = XtAppAddTimeOut(tk.app, 10, setFlag, &woken);
    XtAppProcessEvent(tk.app, XtIMAll);
    // A tick that did not fire is removed, so none is left behind to write to the local flag after
    // this returns.
    if (!woken) XtRemoveTimeOut(tick);
  }
  return true;
}

void processFor(int milliseconds) {
  const Toolkit& tk = toolkit();
  bool over = false;
  XtAppAddTimeOut(tk.app, static_cast<unsigned long>(milliseconds), setFlag, &over);
  XSync(tk.display, False);
  while (!over) XtAppProcessEvent(tk.app, XtIMAll);
  processPending();
}

void waitForWindowManager() {
  const Toolkit& tk = toolkit();
  Display* display = tk.display;
  XSetWindowAttributes attributes{};
  attributes.event_mask = StructureNotifyMask;
  const Window probe =
      XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWEventMask, &attributes);
  XMapWindow(display, probe);
  // Only the probe's events are taken from the queue; the toolkit's stay.
  XEvent event{};
  do {
    // XWindowEvent blocks until an event for the probe arrives; a window manager that redirects
    // the map request holds the MapNotify back until it has mapped the window itself.
    XWindowEvent(display, probe, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  // The probe is destroyed and the toolkit's queued events dispatched before returning.
  XDestroyWindow(display, probe);
  processPending();
}

// No event goes to the server: the activate callbacks run at once with a made-up Button1 release
// that lives only for this call.
void pressButton(Widget button) {
  XEvent event{};
  event.xbutton.type = ButtonRelease;
  event.xbutton.display = XtDisplayOfObject(button);
  event.xbutton.window = XtWindowOfObject(button);
  event.xbutton.time = CurrentTime;
  event.xbutton.button = Button1;
  XmPushButtonCallbackStruct cbs{};
  cbs.reason = XmCR_ACTIVATE;
  cbs.event = &event;
  cbs.click_count = 1;
  XtCallCallbacks(button, XmNactivateCallback, &cbs);
}

std::string compoundText(Widget w, const char* resource) {
  XmString value = nullptr;
  XtVaGetValues(w, resource, &value, nullptr);
  if (value == nullptr) return {};
  // A separator component comes out as "\n".
  XmString separator = XmStringSeparatorCreate();
  Arg args[4];
  Cardinal n = 0;
  XtSetArg(args[n], XmNincludeStatus, XmINSERT); n++;
  XtSetArg(args[n], XmNsubstitute, separator); n++;
  XtSetArg(args[n], XmNpattern, "\n"); n++;
  XtSetArg(args[n], XmNpatternType, XmCHARSET_TEXT); n++;
  // A parse table of a single mapping, which XmParseTableFree releases with its count of 1.
  XmParseTable table = reinterpret_cast<XmParseTable>(XtMalloc(sizeof(XmParseMapping)));
  table[0] = XmParseMappingCreate(args, n);
  XmStringFree(separator);
  char* text = static_cast<char*>(
      XmStringUnparse(value, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, table, 1, XmOUTPUT_ALL));
  XmParseTableFree(table, 1);
  XmStringFree(value);
  // A null result from XmStringUnparse gives an empty string.
  std::string result = text != nullptr ? text : "";
  XtFree(text);
  return result;
}

// The watch must stay at this address until the widget is destroyed or the watch is destroyed
// first.
void watchDestroy(Widget w, DestroyWatch* watch) {
  watch->widget = w;
  XtAddCallback(w, XtNdestroyCallback, noteDestroyed, watch);
}

DestroyWatch::~DestroyWatch() {
  // Takes the callback off a widget that still exists, so its later destruction does not write to
  // a watch that is gone.
  if (widget != nullptr && !destroyed) XtRemoveCallback(widget, XtNdestroyCallback, noteDestroyed, this);
}

}  // namespace testsupport
