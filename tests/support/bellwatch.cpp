/*
 * Opens a separate X connection and asks the keyboard extension to send bell notifications to it.
 * The class then counts those events after draining that connection. rung() polls in 50 ms steps,
 * so one second allows 20 rounds, and it stops after the first round that saw a bell.
 */
#include "bellwatch.h"

#include <X11/XKBlib.h>
#include <unistd.h>

namespace testsupport {

BellWatch::BellWatch() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  ok_ = XkbQueryExtension(display_, &opcode, &event_, &error, &major, &minor) &&
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(display_, False);
}

BellWatch::~BellWatch() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

int BellWatch::rung(Display* client, int seconds) {
  if (display_ == nullptr) return 0;
  if (client != nullptr) XSync(client, False);
  int n = 0;
  for (int i = 0; i < 20 * seconds; ++i) {
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == event_) ++n;
    }
    if (n > 0) break;
    usleep(50 * 1000);
  }
  return n;
}

}  // namespace testsupport
