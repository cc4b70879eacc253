// main() for test groups that need an X display: as testmain.cpp, plus the
// global environment that provides the display (see xenv.h). The locale is
// set as the program sets it; AMBERLIN_TEST_LANG, when set, is the locale
// the tests run in (LANG, with no LC_ variable overriding it).
#include <gtest/gtest.h>

#include <cstdlib>

#include "deadline.h"
#include "isystem.h"
#include "xenv.h"

int main(int argc, char** argv) {
  if (const char* lang = std::getenv("AMBERLIN_TEST_LANG"); lang != nullptr) {
    setenv("LANG", lang, 1);
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
  }
  (void)Isy_SetLocale();
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::installDeadlineListener();
  ::testing::AddGlobalTestEnvironment(new testsupport::XEnvironment);
  return RUN_ALL_TESTS();
}
