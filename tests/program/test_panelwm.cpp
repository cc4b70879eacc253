// The control panel and the window manager, with the whole program: the
// panel iconified and restored under mwm takes the other windows with it;
// once the window manager has gone away the program idles (its own hiding
// and showing of windows is no reason to hide or show them again).
#include <gtest/gtest.h>

#include "emulator.h"
#include "programrun.h"
#include "xenv.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using programtest::cpuShare;
using programtest::waitShown;

class PanelAndWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programtest::siteFilesInstalled())
        << "the site files in /usr/lib/amlin are not the shipped ones: run cmake --install first";
    ASSERT_TRUE(testsupport::startWindowManager());
    if (!testsupport::ownWindowManager()) GTEST_SKIP() << "the display's window manager is not the tests' own";
  }
  // The next test finds a window manager again.
  void TearDown() override { (void)testsupport::startWindowManager(); }
};

TEST_F(PanelAndWindowManager, IconifiedThePanelTakesTheWindowsAndWithoutAWindowManagerTheProgramIdles) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  TempDir home;
  home.write(".amlinsave", programtest::kDemoSaveFile);
  Program program(programtest::programOptions(home.path()));
  const unsigned long panel = programtest::logIn(program);
  ASSERT_NE(panel, 0u);
  ASSERT_NE(programtest::openInTray(program, panel), 0u);

  // Under mwm: the In Tray goes with the iconified panel and comes back
  // when it is restored.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(programtest::xdotool({"windowminimize", std::to_string(panel)}).ok());
    EXPECT_TRUE(waitShown("^In Tray$", false)) << "the In Tray stayed\n" << program.describe();
    ASSERT_TRUE(programtest::xdotool({"windowmap", std::to_string(panel)}).ok());
    EXPECT_TRUE(waitShown("^Amberlin$", true)) << program.describe();
    EXPECT_TRUE(waitShown("^In Tray$", true)) << "the In Tray did not come back\n" << program.describe();
  }
  // Idle with the window manager: the measure below means something.
  EXPECT_LT(cpuShare(program.pid(), 2), 0.2) << "busy already under mwm";

  // The window manager goes away: the X server maps and reparents the
  // windows it held; after that the program has nothing to do.
  ASSERT_TRUE(testsupport::stopWindowManager());
  EXPECT_TRUE(waitShown("^Amberlin$", true)) << program.describe();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double share = cpuShare(program.pid(), 3);
  EXPECT_LT(share, 0.2) << "the program spins without a window manager: " << share * 100 << "% of a CPU";
  EXPECT_TRUE(program.running()) << program.describe();
  EXPECT_TRUE(programtest::windowShown("^In Tray$")) << "the In Tray went away";

  // A window manager again: the panel still takes the windows with it.
  ASSERT_TRUE(testsupport::startWindowManager());
  const unsigned long again = programtest::waitForWindow("^Amberlin$");
  ASSERT_NE(again, 0u);
  ASSERT_TRUE(programtest::xdotool({"windowminimize", std::to_string(again)}).ok());
  EXPECT_TRUE(waitShown("^In Tray$", false)) << "the In Tray stayed\n" << program.describe();
  ASSERT_TRUE(programtest::xdotool({"windowmap", std::to_string(again)}).ok());
  EXPECT_TRUE(waitShown("^In Tray$", true)) << "the In Tray did not come back\n" << program.describe();

  programtest::sendDeleteWindow(again);
  int status = -1;
  ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.describe();
}

}  // namespace
