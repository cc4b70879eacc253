// Escape on every kind of box of the whole program under mwm. A box whose
// loop waits for an answer is never taken down by the key: Escape gives the
// box's own Escape answer (the question box, the file chooser) or leaves the
// box up (the error box, a warning, the About box, whose only button is OK).
// Either way the next command is taken, and the window manager's Close of
// the control panel then ends the program.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "programrun.h"
#include "xenv.h"

#include <filesystem>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using programtest::waitShown;

// What a case works with, and the windows its steps hand on.
struct Session {
  testsupport::Emulator& sim;
  const Program& program;
  const TempDir& home;
  unsigned long panel = 0;
  unsigned long window = 0;   // the window the box belongs to, when a step needs it
  unsigned long box = 0;      // the box Escape was pressed in
  std::size_t fetches = 0;    // downloads from the server before the box
};

enum class OnEscape {
  Stays,     // Escape is ignored: the box stays until OK
  Answers,   // Escape gives the box's Escape answer and ends its loop
};

struct BoxCase {
  const char* name;     // the test's name
  // Text items added to the Filing Cabinet of the sample mailbox.
  int cabinetTexts;
  // Brings the box up (and sets session.window where later steps use it).
  std::function<void(Session&)> raise;
  const char* box;      // the box's window name
  OnEscape onEscape;
  // Gives the next command and checks that it is carried out.
  std::function<void(Session&)> next;
  // What the Escape answer did (OnEscape::Answers), checked once the next
  // command has been carried out, when the command that asked is over;
  // nullptr for a box that Escape leaves up.
  std::function<void(Session&)> answered;
};

// The case by its name in test output.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kErrorBox = "^Error No\\.";
constexpr const char* kWarning = "^Warning No\\.";
constexpr const char* kChooser = "^Copy From Item To File$";
constexpr const char* kQuestion = "^Amberlin Client$";

// One entry more than a folder window shows.
constexpr int kMoreThanAWindowHolds = 1001;

// Opens the Filing Cabinet and Projects and selects Projects' second line,
// the text "Meeting notes": session.window is Projects.
void selectMeetingNotes(Session& s) {
  const unsigned long cabinet = programtest::openFilingCabinet(s.program, s.panel);
  ASSERT_NE(cabinet, 0u);
  programtest::doubleClickIn(cabinet, 60, programtest::listLineY(2));
  s.window = programtest::waitForWindow("^Folder - Projects$");
  ASSERT_NE(s.window, 0u) << s.program.describe();
  programtest::clickIn(s.window, 60, programtest::listLineY(2));
}

// Items > Copy To File ... of the folder window: the file chooser.
void copyToFile(Session& s) {
  programtest::clickIn(s.window, 95, 15);
  ASSERT_TRUE(programtest::waitForPostedMenu());
  ASSERT_TRUE(programtest::xdotool({"key", "t"}).ok());
}

// Types the path into the chooser's selection field in place of what it
// holds and presses Return (its "Copy To File").
void chooseFile(unsigned long chooser, const std::string& path) {
  programtest::keyInto(chooser, "ctrl+slash");   // the field's text selected
  programtest::typeInto(chooser, path);
  programtest::keyInto(chooser, "Return");
}

// The emulator is stopped: the program's connection is lost.
void loseTheConnection(Session& s) { s.sim.stop(); }

// The panel's buttons, one below the other.
constexpr int kInTrayY = 54;
constexpr int kFilingCabinetY = 110;

// A command of the panel that needs the server, given once the connection
// is lost: a new error box (not the one answered before brought back), which
// OK ends.
void panelCommandMeetsTheLostConnection(Session& s, int buttonY) {
  programtest::clickIn(s.panel, 50, buttonY);
  const unsigned long box = programtest::waitForWindow(kErrorBox);
  ASSERT_NE(box, 0u) << "the command was not taken\n" << s.program.describe();
  EXPECT_NE(box, s.box) << "the box answered before came back: the command was dropped";
  programtest::keyInto(box, "Return");
  EXPECT_TRUE(waitShown(kErrorBox, false)) << s.program.describe();
}

// Ctrl+N in the window: Create New Item, which its Cancel (Escape) ends.
void createNewComesAndGoes(Session& s) {
  programtest::keyInto(s.window, "ctrl+n");
  const unsigned long dialog = programtest::waitForWindow("^Create New Item$");
  ASSERT_NE(dialog, 0u) << "the command was not taken\n" << s.program.describe();
  programtest::keyInto(dialog, "Escape");
  EXPECT_TRUE(waitShown("^Create New Item$", false)) << s.program.describe();
}

const BoxCase kCases[] = {
    {"ErrorBoxOfALostConnection", 0,
     [](Session& s) {
       loseTheConnection(s);
       programtest::clickIn(s.panel, 50, kInTrayY);
     },
     kErrorBox, OnEscape::Stays, [](Session& s) { panelCommandMeetsTheLostConnection(s, kInTrayY); }, nullptr},

    {"ErrorBoxOfACommandWithNothingSelected", 0,
     [](Session& s) {
       s.window = programtest::openFilingCabinet(s.program, s.panel);
       ASSERT_NE(s.window, 0u);
       copyToFile(s);
     },
     kErrorBox, OnEscape::Stays, createNewComesAndGoes, nullptr},

    // More entries than the window holds: the warning of the lines left out.
    {"WarningOfAFilingCabinetTooLongToShow", kMoreThanAWindowHolds,
     [](Session& s) { s.window = programtest::openFilingCabinet(s.program, s.panel); },
     kWarning, OnEscape::Stays, createNewComesAndGoes, nullptr},

    {"AboutBox", 0,
     [](Session& s) {
       programtest::clickIn(s.panel, 150, 12);   // Help
       ASSERT_TRUE(programtest::waitForPostedMenu());
       ASSERT_TRUE(programtest::xdotool({"key", "a"}).ok());
     },
     kQuestion, OnEscape::Stays,
     [](Session& s) {
       s.window = programtest::openFilingCabinet(s.program, s.panel);
       ASSERT_NE(s.window, 0u) << "the command was not taken";
     },
     nullptr},

    // Escape is Cancel: the item is not fetched.
    {"FileChooser", 0,
     [](Session& s) {
       selectMeetingNotes(s);
       s.fetches = s.sim.events("get").size();
       copyToFile(s);
     },
     kChooser, OnEscape::Answers, createNewComesAndGoes,
     [](Session& s) { EXPECT_EQ(s.sim.events("get").size(), s.fetches) << "the item was fetched"; }},

    // Escape answers "No": the file is kept as it was.
    {"QuestionBoxOfCopyToFileOverAFile", 0,
     [](Session& s) {
       s.home.write("notes.txt", "kept\n");
       selectMeetingNotes(s);
       copyToFile(s);
       const unsigned long chooser = programtest::waitForWindow(kChooser);
       ASSERT_NE(chooser, 0u) << s.program.describe();
       chooseFile(chooser, s.home.file("notes.txt"));
     },
     kQuestion, OnEscape::Answers, createNewComesAndGoes,
     [](Session& s) {
       EXPECT_FALSE(programtest::windowShown(kChooser));
       EXPECT_EQ(s.home.read("notes.txt"), "kept\n");
     }},
};

class EscapeOnABox : public ::testing::TestWithParam<BoxCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programtest::siteFilesInstalled())
        << "the site files in /usr/lib/amlin are not the shipped ones: run cmake --install first";
    ASSERT_TRUE(testsupport::startWindowManager());
  }
};

TEST_P(EscapeOnABox, NeverTakesItDownWhileItsLoopWaitsAndTheProgramGoesOn) {
  const BoxCase& c = GetParam();
  TempDir mailbox;
  testsupport::EmulatorOptions options;
  if (c.cabinetTexts > 0) {
    std::filesystem::copy(options.mailbox, mailbox.path(), std::filesystem::copy_options::recursive |
                                                              std::filesystem::copy_options::overwrite_existing);
    std::string store = mailbox.read("store/demo");
    for (int i = 1; i <= c.cabinetTexts; ++i) store += "text\tFiling Cabinet\tNote " + std::to_string(i) + "\n";
    mailbox.write("store/demo", store);
    options.mailbox = mailbox.path();
  }
  testsupport::Emulator sim(options);
  ASSERT_TRUE(sim.ok());
  TempDir home;
  home.write(".amlinsave", programtest::kDemoSaveFile);
  Program program(programtest::programOptions(home.path()));
  Session s{sim, program, home};
  s.panel = programtest::logIn(program);
  ASSERT_NE(s.panel, 0u);

  c.raise(s);
  if (HasFatalFailure()) return;
  s.box = programtest::waitForWindow(c.box);
  ASSERT_NE(s.box, 0u) << program.describe();

  programtest::keyInto(s.box, "Escape");
  if (c.onEscape == OnEscape::Stays) {
    // Given the time to go, the box is still there; OK ends it.
    EXPECT_FALSE(programtest::waitFor([&] { return !programtest::windowShown(c.box); }, 2))
        << "Escape took the box down\n" << program.describe();
    ASSERT_EQ(programtest::waitForWindow(c.box), s.box) << program.describe();
    programtest::keyInto(s.box, "Return");
    ASSERT_TRUE(waitShown(c.box, false)) << "OK did not end the box\n" << program.describe();
  } else {
    ASSERT_TRUE(waitShown(c.box, false)) << "Escape did not answer the box\n" << program.describe();
  }

  c.next(s);
  if (HasFatalFailure()) return;
  if (c.answered) c.answered(s);

  programtest::sendDeleteWindow(s.panel);
  int status = -1;
  ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << testsupport::describeStatus(status) << "\n" << program.describe();
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfBox, EscapeOnABox, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

}  // namespace
