// The bells that the X server rings, seen by a connection of the test's own
// to $DISPLAY (the keyboard extension's bell notifications): what a user
// hears, whichever client rang.
#pragma once

#include <X11/Xlib.h>

namespace testsupport {

class BellWatch {
 public:
  BellWatch();
  ~BellWatch();
  BellWatch(const BellWatch&) = delete;
  BellWatch& operator=(const BellWatch&) = delete;
  bool ok() const { return ok_; }
  // The bells rung since the last call, waiting up to a second for the
  // first. `client`, when given, is the display connection of the code that
  // rings: what it has not yet sent is sent first.
  int rung(Display* client = nullptr);

 private:
  Display* display_ = nullptr;
  int event_ = 0;
  bool ok_ = false;
};

}  // namespace testsupport
