// The X display for tests that need one.
//
// XEnvironment (installed by xtestmain.cpp) uses $DISPLAY when it is set.
// Otherwise it starts its own server,
//   Xvfb -displayfd N -screen 0 1280x1024x24 -nolisten tcp
// sets DISPLAY=:<number> for the rest of the process, and stops the server
// at the end. startWindowManager() adds mwm on that display when a test needs
// window-manager behaviour.
//
// This header includes no X header, so it can go anywhere.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

class XEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

// True when the environment started Xvfb itself (DISPLAY was not set).
bool ownXServer();

// The display in use, e.g. ":99".
std::string displayName();

// Makes sure a window manager manages the display: starts mwm once (stopped
// at the environment's TearDown) and waits until it has announced itself
// with the _MOTIF_WM_INFO property on the root window. When the display came
// from outside and already has a window manager, that one is used. Returns
// false (and records a test failure saying why) when it could not.
bool startWindowManager();

// True when the window manager in use is the mwm started by
// startWindowManager().
bool ownWindowManager();

// Ends the mwm that startWindowManager() started, at once, as a crash would
// (SIGKILL), and reaps it; the next startWindowManager() starts another.
// False (and a test failure) when the window manager in use is not ours.
bool stopWindowManager();

}  // namespace testsupport
