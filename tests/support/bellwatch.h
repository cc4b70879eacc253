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
  // The bells rung since the last call, waiting up to `seconds` for the
  // first. `client`, when given, is the display connection of the code that
  // rings: what it has not yet sent is sent first. A bell that another
  // process rings is awaited with a generous `seconds`: the call returns at
  // the first bell.
  int rung(Display* client = nullptr, int seconds = 1);

 private:
  Display* display_ = nullptr;
  int event_ = 0;
  bool ok_ = false;
};

}  // namespace testsupport
