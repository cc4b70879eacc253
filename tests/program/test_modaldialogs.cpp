// Modal dialogs in the whole program under mwm. Motif's own middle-button
// drag in a dialog's list, released in the dialog or over another window,
// neither ends the program nor holds it, and the middle button still
// pastes; a command that is refused because a box waits for an answer
// brings that box into view, wherever the window manager had put it.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "programrun.h"
#include "xenv.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using programtest::cpuShare;
using programtest::waitShown;

std::string id(unsigned long window) { return std::to_string(window); }

// Whether the window is mapped and all its ancestors too (not an icon).
bool viewable(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XWindowAttributes attributes{};
  const bool shown = XGetWindowAttributes(display, window, &attributes) != 0 &&
                     attributes.map_state == IsViewable;
  XCloseDisplay(display);
  return shown;
}

class ModalDialogsUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programtest::siteFilesInstalled())
        << "the site files in /usr/lib/amlin are not the shipped ones: run cmake --install first";
    ASSERT_TRUE(testsupport::startWindowManager());
  }
};

// Motif finishes a drop that it has not heard the end of after ten selection
// timeouts (50 s by default) from a timer: with a timeout of half a second
// that timer fires 5 s after the drag, within the test's reach.
constexpr int kSelectionTimeoutMs = 500;
constexpr int kDropFinishSeconds = 10 * kSelectionTimeoutMs / 1000;

struct DialogDrag {
  const char* what;
  // Opens the dialog from the Filing Cabinet.
  std::function<void(unsigned long cabinet)> open;
  const char* dialog;      // its window name
  int x, y;                // a line of one of its lists
  bool overOtherWindow;    // released over the Filing Cabinet
};

void openCreateNew(unsigned long cabinet) { programtest::keyInto(cabinet, "ctrl+n"); }

// Items > Copy From File ...
void openCopyFromFile(unsigned long cabinet) {
  programtest::clickIn(cabinet, 95, 15);
  ASSERT_TRUE(programtest::waitForPostedMenu());
  ASSERT_TRUE(programtest::xdotool({"key", "c"}).ok());
}

TEST_F(ModalDialogsUnderX, AMiddleButtonDragInADialogsListNeitherEndsNorHoldsTheProgram) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  TempDir home;
  home.write(".amlinsave", programtest::kDemoSaveFile);
  programtest::RunOptions options = programtest::programOptions(home.path());
  options.args = {"-xrm", "*selectionTimeout: " + std::to_string(kSelectionTimeoutMs)};
  Program program(options);
  const unsigned long panel = programtest::logIn(program);
  ASSERT_NE(panel, 0u);
  const unsigned long cabinet = programtest::openFilingCabinet(program, panel);
  ASSERT_NE(cabinet, 0u);

  const DialogDrag drags[] = {
      // Its "New Item Type" list: the line Distribution List.
      {"Create New Item, released in the dialog", openCreateNew, "^Create New Item$", 40, 118, false},
      {"Create New Item, released over the Filing Cabinet", openCreateNew, "^Create New Item$", 40, 118, true},
      // Its Directories list: the parent folder's line.
      {"Copy From File, released in the dialog", openCopyFromFile, "^Copy From File To New Item$", 40, 118,
       false},
  };
  for (const DialogDrag& drag : drags) {
    SCOPED_TRACE(drag.what);
    drag.open(cabinet);
    const unsigned long dialog = programtest::waitForWindow(drag.dialog);
    ASSERT_NE(dialog, 0u) << program.describe();
    const int x = drag.x, y = drag.y;
    std::vector<std::string> moves{"mousemove", "--window", id(dialog), std::to_string(x), std::to_string(y),
                                   "mousedown", "2", "sleep", "0.2", "mousemove", "--window", id(dialog),
                                   std::to_string(x + 10), std::to_string(y + 15), "sleep", "0.2"};
    if (drag.overOtherWindow) {
      moves.insert(moves.end(), {"mousemove", "--window", id(cabinet), "300", "150", "sleep", "0.3", "mousemove",
                                 "--window", id(cabinet), "310", "160", "sleep", "0.3"});
    } else {
      moves.insert(moves.end(), {"mousemove", "--window", id(dialog), std::to_string(x + 20),
                                 std::to_string(y + 30), "sleep", "0.2"});
    }
    moves.insert(moves.end(), {"mouseup", "2"});
    ASSERT_TRUE(programtest::xdotool(moves).ok());

    // Past the drop's finishing timer, with the dialog still up.
    EXPECT_FALSE(programtest::waitFor([&] { return !program.running(); }, kDropFinishSeconds + 3))
        << "the program ended after the drag\n" << program.describe();
    ASSERT_TRUE(program.running()) << program.describe();
    const double share = cpuShare(program.pid(), 2);
    EXPECT_LT(share, 0.5) << "the program spins after the drag: " << share * 100 << "% of a CPU";

    // The dialog still answers.
    programtest::keyInto(dialog, "Escape");
    EXPECT_TRUE(waitShown(drag.dialog, false)) << "the dialog does not answer\n" << program.describe();
  }

  // The middle button still pastes the primary selection in a dialog: a
  // word selected in the name field is pasted after it.
  openCreateNew(cabinet);
  const unsigned long dialog = programtest::waitForWindow("^Create New Item$");
  ASSERT_NE(dialog, 0u) << program.describe();
  programtest::clickIn(dialog, 250, 36);
  programtest::typeInto(dialog, "Report");
  programtest::doubleClickIn(dialog, 170, 36);
  EXPECT_EQ(programtest::waitForSelection("Report"), "Report");
  ASSERT_TRUE(programtest::xdotool({"mousemove", "--window", id(dialog), "340", "36", "click", "2"}).ok());
  // The whole field, selected by a triple click.
  ASSERT_TRUE(programtest::xdotool({"mousemove", "--window", id(dialog), "170", "36", "click", "--repeat", "3",
                                    "--delay", "80", "1"})
                  .ok());
  EXPECT_EQ(programtest::waitForSelection("ReportReport"), "ReportReport") << program.describe();
  programtest::keyInto(dialog, "Escape");
  EXPECT_TRUE(waitShown("^Create New Item$", false)) << program.describe();

  programtest::sendDeleteWindow(panel);
  int status = -1;
  ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << testsupport::describeStatus(status) << "\n" << program.describe();
}

struct HiddenBox {
  const char* what;
  std::vector<std::string> faults;   // of the emulator
  // Brings the box up; returns the window that the test then hides (the
  // box or the window it belongs to), 0 on a failure.
  std::function<unsigned long(const Program&, unsigned long panel)> raise;
  const char* box;                    // the box's window name
};

// The In Tray's first message cannot be read: the In Tray's error box.
unsigned long inTrayErrorBox(const Program& program, unsigned long panel) {
  const unsigned long intray = programtest::openInTray(program, panel);
  if (intray == 0) return 0;
  programtest::doubleClickIn(intray, 60, programtest::listLineY(1));
  return programtest::waitForWindow("^Error No\\.") != 0 ? intray : 0;
}

// Help > About from the panel: the About box, which itself is hidden.
unsigned long aboutBox(const Program&, unsigned long panel) {
  programtest::clickIn(panel, 150, 12);
  if (!programtest::waitForPostedMenu()) return 0;
  if (!programtest::xdotool({"key", "a"}).ok()) return 0;
  return programtest::waitForWindow("^Amberlin Client$");
}

TEST_F(ModalDialogsUnderX, ACommandRefusedWhileABoxWaitsBringsTheBoxIntoView) {
  const HiddenBox cases[] = {
      {"the In Tray's error box, the In Tray iconified", {"command-error=130:9999"}, inTrayErrorBox,
       "^Error No\\."},
      {"the About box minimised", {}, aboutBox, "^Amberlin Client$"},
  };
  for (const HiddenBox& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::EmulatorOptions emulatorOptions;
    emulatorOptions.faults = c.faults;
    testsupport::Emulator sim(emulatorOptions);
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    Program program(programtest::programOptions(home.path()));
    const unsigned long panel = programtest::logIn(program);
    ASSERT_NE(panel, 0u);
    const unsigned long hide = c.raise(program, panel);
    ASSERT_NE(hide, 0u) << program.describe();
    const unsigned long box = programtest::waitForWindow(c.box);
    ASSERT_NE(box, 0u) << program.describe();

    // The window manager takes the box off the screen.
    ASSERT_TRUE(programtest::xdotool({"windowminimize", id(hide)}).ok());
    ASSERT_TRUE(waitShown(c.box, false)) << program.describe();

    // Exit is refused while the box waits, and the box comes into view.
    programtest::sendDeleteWindow(panel);
    EXPECT_TRUE(waitShown(c.box, true)) << "the box stayed out of sight\n" << program.describe();
    EXPECT_TRUE(programtest::waitFor([&] { return viewable(hide); }))
        << "the window hidden with the box stayed out of sight";
    EXPECT_TRUE(program.running()) << program.describe();

    // Answered, it goes; Exit then ends the program.
    programtest::keyInto(box, "Return");
    ASSERT_TRUE(waitShown(c.box, false)) << program.describe();
    programtest::sendDeleteWindow(panel);
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testsupport::describeStatus(status) << "\n" << program.describe();
  }
}

}  // namespace
