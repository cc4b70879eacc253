// The Filing Cabinet and folder windows in the whole program: the control
// panel's Filing Cabinet button opens the Filing Cabinet, a double click on
// a folder's line opens its window, and one inside it opens the next; the
// window manager's Close closes them one by one, and Exit keeps the place
// of each folder window's slot in the save file.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "programrun.h"
#include "xenv.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace {

using programtest::Program;
using programtest::TempDir;

bool waitForWindowGone(const std::string& namePattern) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
  while (programtest::windowShown(namePattern)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool waitForSize(unsigned long window, int width, int height) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
  while (programtest::windowSize(window) != std::make_pair(width, height)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The size the save file keeps for a slot; -1, -1 when it is missing.
std::pair<int, int> savedFolderSize(const std::string& saved, int slot) {
  std::istringstream in(saved);
  std::string line;
  const std::string key = "FolderPos:";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    int s = -1, x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(line.c_str() + key.size(), "%d %d %d %d %d", &s, &x, &y, &w, &h) == 5 && s == slot) {
      return {w, h};
    }
  }
  return {-1, -1};
}

class FolderViewsUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programtest::siteFilesInstalled())
        << "the site files in /usr/lib/amlin are not the shipped ones: run cmake --install first";
    ASSERT_TRUE(testsupport::startWindowManager());
  }
};

TEST_F(FolderViewsUnderX, ThePanelOpensTheFilingCabinetAndDoubleClicksOpenFoldersThatCloseOneByOne) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  TempDir home;
  home.write(".amlinsave", programtest::kDemoSaveFile);
  Program program(programtest::programOptions(home.path()));

  const unsigned long panel = programtest::logIn(program);
  ASSERT_NE(panel, 0u);

  // The panel's third button opens the Filing Cabinet.
  const unsigned long cabinet = programtest::openFilingCabinet(program, panel);
  ASSERT_NE(cabinet, 0u);
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));

  // Its lines: the Waste Basket, Projects, Company Notices.
  programtest::doubleClickIn(cabinet, 60, programtest::listLineY(2));
  const unsigned long projects = programtest::waitForWindow("^Folder - ");
  ASSERT_NE(projects, 0u) << program.describe();
  EXPECT_EQ(programtest::windowName(projects), "Folder - Projects");

  // Inside Projects the first line is the folder Amberlin.
  programtest::doubleClickIn(projects, 60, programtest::listLineY(1));
  const unsigned long amberlin = programtest::waitForWindow("^Folder - Amberlin$");
  ASSERT_NE(amberlin, 0u) << program.describe();
  EXPECT_TRUE(programtest::windowShown("^Folder - Projects$"));
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));

  // Projects (slot 1) gets a size of its own, then the window manager's
  // Close closes it; the others stay.
  ASSERT_TRUE(programtest::xdotool({"windowsize", std::to_string(projects), "640", "260"}).ok());
  ASSERT_TRUE(waitForSize(projects, 640, 260));
  programtest::sendDeleteWindow(projects);
  ASSERT_TRUE(waitForWindowGone("^Folder - Projects$")) << program.describe();
  EXPECT_TRUE(programtest::windowShown("^Folder - Amberlin$"));
  EXPECT_TRUE(programtest::windowShown("^Filing Cabinet$"));
  programtest::sendDeleteWindow(cabinet);
  ASSERT_TRUE(waitForWindowGone("^Filing Cabinet$")) << program.describe();
  programtest::sendDeleteWindow(amberlin);
  ASSERT_TRUE(waitForWindowGone("^Folder - ")) << program.describe();
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));

  // Exit: the save file keeps slot 1's new size.
  programtest::sendDeleteWindow(panel);
  int status = -1;
  ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << testsupport::describeStatus(status) << "\n" << program.describe();
  const std::string saved = home.read(".amlinsave");
  EXPECT_EQ(savedFolderSize(saved, 1), std::make_pair(640, 260)) << saved;
  // Amberlin, in slot 2, kept the configured size.
  EXPECT_EQ(savedFolderSize(saved, 2), std::make_pair(600, 150)) << saved;
}

}  // namespace
