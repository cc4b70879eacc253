// main() for test groups that need no X display.
#include <gtest/gtest.h>

#include "deadline.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::installDeadlineListener();
  return RUN_ALL_TESTS();
}
