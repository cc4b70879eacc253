// main() for test groups that need an X display: as testmain.cpp, plus the
// global environment that provides the display (see xenv.h).
#include <gtest/gtest.h>

#include "deadline.h"
#include "xenv.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::installDeadlineListener();
  ::testing::AddGlobalTestEnvironment(new testsupport::XEnvironment);
  return RUN_ALL_TESTS();
}
