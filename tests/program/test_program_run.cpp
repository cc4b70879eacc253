// The whole program as a separate process: its start without a display, the
// login window under a window manager, a login against the emulator, the
// first start without a save file, the end of the program, and the X
// actions it registers.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "programrun.h"
#include "xenv.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using testsupport::describeStatus;

const std::string kDemoTitle = "Amberlin user 'DEMO/ORG' on server '127.0.0.1'";

// Waits (at most kWaitSeconds) until no visible window has that name.
bool waitForWindowGone(const std::string& namePattern) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
  while (programtest::windowShown(namePattern)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Waits (at most kWaitSeconds) until the program's standard output holds the text.
bool waitForOutput(Program& program, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
  while (program.out().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void expectExitStatus(Program& program, int expected) {
  int status = -1;
  ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status))
      << "the program did not end\n" << program.describe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected)
      << "ended with " << describeStatus(status) << ", expected exit " << expected << "\n"
      << program.describe();
}

// The button of a window's bottom row whose horizontal span (in form
// positions of 100) is from..to: its centre, 10 pixels above the bottom
// margin plus half a button.
void clickBottomButton(unsigned long window, int from, int to) {
  const auto [width, height] = programtest::windowSize(window);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  programtest::clickIn(window, width * (from + to) / 200, height - 22);
}

// Removes every occurrence of the text.
void removeAll(std::string& text, const std::string& what) {
  if (what.empty()) return;
  for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

// ---- Without a display ----

TEST(ProgramStart, WithoutADisplayTheProgramSaysSoUnderItsNameAndEndsWithStatusOne) {
  struct Case {
    std::string argv0;
    std::string name;
  };
  const Case cases[] = {
      {XAMBERLIN_PATH, "xamberlin"},
      {"/opt/amberlin/bin/amlclient", "amlclient"},
      {"amlclient", "amlclient"},
      {"./tools//mail-client", "mail-client"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    TempDir home;
    programtest::RunOptions options = programtest::programOptions(home.path());
    options.argv0 = c.argv0;
    options.env.push_back({"DISPLAY", ":987"});
    Program program(options);
    ASSERT_TRUE(program.started());
    expectExitStatus(program, 1);
    EXPECT_EQ(program.err(), c.name + ": Unable to open Display.\n");
    EXPECT_EQ(program.out(), "");
    // Nothing else was opened or written: no save file appeared.
    EXPECT_FALSE(home.exists(".amlinsave"));
  }
}

// ---- Under a window manager ----

class ProgramUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programtest::siteFilesInstalled())
        << "the site files in /usr/lib/amlin are not the shipped ones: run cmake --install first";
    ASSERT_TRUE(testsupport::startWindowManager());
  }
};

// The commands the emulator logged, and the logon outcomes, in order.
std::vector<std::string> commandSequence(const testsupport::Emulator& sim) {
  std::vector<std::string> sequence;
  for (const auto& line : sim.log()) {
    if (line[0] == "command" && line.size() > 1) sequence.push_back("command " + line[1]);
    if (line[0] == "logon-ok" || line[0] == "logon-failed") sequence.push_back(line[0]);
  }
  return sequence;
}

size_t countOf(const std::vector<std::string>& sequence, const std::string& entry) {
  size_t n = 0;
  for (const std::string& s : sequence) n += (s == entry) ? 1 : 0;
  return n;
}

// The Out Tray button: the second button of the panel's work area, below
// the menu bar.
void clickOutTrayButton(unsigned long panel) {
  programtest::clickIn(panel, 50, 82);
}

TEST_F(ProgramUnderX, AFailedLoginThenALoginShowsTheControlPanelAndExitEndsWithStatusZero) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  TempDir home;
  home.write(".amlinsave", programtest::kDemoSaveFile);
  home.write(".amlinconfig", "TraceLevel:\t3\n");
  Program program(programtest::programOptions(home.path()));

  const unsigned long login = programtest::waitForWindow("^Amberlin user");
  ASSERT_NE(login, 0u) << program.describe();
  EXPECT_EQ(programtest::windowName(login), kDemoTitle);

  // A wrong password is refused by the server; the window stays.
  programtest::typeInto(login, "wrongpw");
  programtest::keyInto(login, "Return");
  const unsigned long box = programtest::waitForWindow("^Error No\\. 1801-");
  ASSERT_NE(box, 0u) << program.describe();
  EXPECT_TRUE(programtest::windowShown("^Amberlin user"));
  programtest::keyInto(box, "Return");
  ASSERT_TRUE(waitForWindowGone("^Error No\\.")) << program.describe();

  // The second attempt starts from an empty field: the right password logs
  // on, the control panel appears and the login window goes.
  programtest::typeInto(login, "amberlin");
  programtest::keyInto(login, "Return");
  const unsigned long panel = programtest::waitForWindow("^Amberlin$");
  ASSERT_NE(panel, 0u) << program.describe();
  ASSERT_TRUE(waitForWindowGone("^Amberlin user")) << program.describe();
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));

  std::vector<std::string> outcomes;
  for (const auto& line : sim.log()) {
    if (line[0] == "logon-ok" || line[0] == "logon-failed") {
      outcomes.push_back(line[0] + (line.size() > 1 ? " " + line[1] : ""));
    }
  }
  const std::vector<std::string> expectedOutcomes = {"logon-failed wrong-password",
                                                     "logon-ok demo"};
  EXPECT_EQ(outcomes, expectedOutcomes);
  // After the logon the server's newer file-types table was downloaded into
  // the empty home folder, then the first poll asked for the new messages.
  std::vector<std::string> sequence = commandSequence(sim);
  const auto logonOk = std::find(sequence.begin(), sequence.end(), "logon-ok");
  ASSERT_NE(logonOk, sequence.end());
  EXPECT_NE(std::find(logonOk, sequence.end(), "command 110"), sequence.end());
  EXPECT_EQ(sim.events("get").size(), 1u);
  EXPECT_EQ(home.read(".amlintypes").substr(0, 2), "1\n");
  const auto logons = sim.events("command");
  ASSERT_GE(logons.size(), 2u);
  ASSERT_GT(logons[1].size(), 5u);
  EXPECT_EQ(logons[1][1], "102");
  EXPECT_NE(logons[1][5], "wrongpw");
  EXPECT_FALSE(logons[1][5].empty());

  // The Out Tray button opens the Out Tray window; the window manager's
  // Close closes it again without a message.
  clickOutTrayButton(panel);
  const unsigned long outTray = programtest::waitForWindow("^Out Tray$");
  ASSERT_NE(outTray, 0u) << program.describe();
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));
  programtest::sendDeleteWindow(outTray);
  ASSERT_TRUE(waitForWindowGone("^Out Tray$")) << program.describe();
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));
  EXPECT_TRUE(programtest::windowShown("^Amberlin$"));

  // F1 on the panel is "Help On Control Panel": the help window shows the
  // panel's topic from the installed help files.
  programtest::keyInto(panel, "F1");
  EXPECT_TRUE(waitForOutput(program, "Looking for help context 5106")) << program.describe();
  const unsigned long help = programtest::waitForWindow("^Amberlin Client Help$");
  ASSERT_NE(help, 0u) << program.describe();
  programtest::sendDeleteWindow(help);
  ASSERT_TRUE(waitForWindowGone("^Amberlin Client Help$")) << program.describe();

  // Neither password turns up in the clear in what the server got.
  for (const auto& line : sim.log()) {
    for (const std::string& field : line) {
      EXPECT_EQ(field.find("amberlin"), std::string::npos) << field;
      EXPECT_EQ(field.find("wrongpw"), std::string::npos) << field;
    }
  }

  // The window manager's Close on the panel is Exit: nothing is being
  // edited, so no question; the session ends at the server (logoff 103,
  // close 101), the save file gets the panel's place and the status is 0.
  programtest::sendDeleteWindow(panel);
  expectExitStatus(program, 0);
  sequence = commandSequence(sim);
  ASSERT_GE(sequence.size(), 2u);
  const std::vector<std::string> closing = {"command 103", "command 101"};
  EXPECT_EQ(std::vector<std::string>(sequence.end() - 2, sequence.end()), closing);
  const std::string saved = home.read(".amlinsave");
  EXPECT_NE(saved.find("UserName:\t\tDEMO/ORG\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ControlPos:"), std::string::npos) << saved;

  std::string trace = program.out();
  EXPECT_NE(trace.find("--> Slo_LoginCmd"), std::string::npos) << "no trace was written";
  EXPECT_NE(trace.find("--> Scw_EndSession"), std::string::npos) << trace;
  removeAll(trace, AMBERLIN_SOURCE_DIR);
  removeAll(trace, AMBERLIN_CATALOGUE_DIR);
  removeAll(trace, home.path());
  EXPECT_EQ(trace.find("amberlin"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("wrongpw"), std::string::npos) << trace;
}

TEST_F(ProgramUnderX, TheInTrayPollRunsOnItsTimerAndEveryPollAsksTheServer) {
  // A mailbox copy with three new In Tray messages.
  TempDir mailbox;
  std::filesystem::copy(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", mailbox.path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
  mailbox.write("intray-new", "3\n");
  testsupport::EmulatorOptions options;
  options.mailbox = mailbox.path();
  testsupport::Emulator sim(options);
  ASSERT_TRUE(sim.ok());
  TempDir home;
  home.write(".amlinsave", programtest::kDemoSaveFile);
  // One second: the "-1 N" form allows an interval below 30.
  home.write(".amlinconfig", "TraceLevel:\t3\nIntrayPollInterval:\t-1 1\n");
  Program program(programtest::programOptions(home.path()));

  const unsigned long panel = programtest::logIn(program);
  ASSERT_NE(panel, 0u);

  // At least three polls (the first at login, then one a second), each a
  // command 110 answered with the count; bounded wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
  while (countOf(commandSequence(sim), "command 110") < 3 &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GE(countOf(commandSequence(sim), "command 110"), 3u) << program.describe();
  EXPECT_TRUE(waitForOutput(program, "--> Scw_PollIntray")) << program.describe();

  programtest::sendDeleteWindow(panel);
  expectExitStatus(program, 0);
}

TEST_F(ProgramUnderX, FirstStartAsksForTheNamesAndOKTitlesTheNewLoginWindow) {
  TempDir home;
  Program program(programtest::programOptions(home.path()));

  const unsigned long dialog = programtest::waitForWindow("^User Configuration$");
  ASSERT_NE(dialog, 0u) << program.describe();
  // The login window is up behind it, with the site's server name.
  const unsigned long first =
      programtest::waitForWindow("^Amberlin user '' on server '127\\.0\\.0\\.1'$");
  EXPECT_NE(first, 0u) << program.describe();

  programtest::typeInto(dialog, "DEMO/ORG");
  programtest::keyInto(dialog, "Return");
  const unsigned long renamed =
      programtest::waitForWindow("^Amberlin user 'DEMO/ORG' on server '127\\.0\\.0\\.1'$");
  ASSERT_NE(renamed, 0u) << program.describe();
  EXPECT_NE(renamed, first);
  EXPECT_FALSE(programtest::windowShown("^User Configuration$"));
  EXPECT_FALSE(programtest::windowShown("^Amberlin user ''"));

  // Cancel ends the program and keeps the names in the save file.
  clickBottomButton(renamed, 28, 47);
  expectExitStatus(program, 0);
  const std::string saved = home.read(".amlinsave");
  EXPECT_NE(saved.find("UserName:\t\tDEMO/ORG\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ServerName:\t\t127.0.0.1\n"), std::string::npos) << saved;
}

TEST_F(ProgramUnderX, FirstStartCancelKeepsTheNamesAndCloseEndsWithStatusZero) {
  TempDir home;
  Program program(programtest::programOptions(home.path()));

  const unsigned long dialog = programtest::waitForWindow("^User Configuration$");
  ASSERT_NE(dialog, 0u) << program.describe();
  const unsigned long first = programtest::waitForWindow("^Amberlin user ''");
  ASSERT_NE(first, 0u) << program.describe();
  programtest::typeInto(dialog, "SOMEONE/ELSE");
  clickBottomButton(dialog, 60, 90);  // Cancel: nothing typed is kept

  ASSERT_TRUE(waitForWindowGone("^User Configuration$")) << program.describe();
  const unsigned long again = programtest::waitForWindow("^Amberlin user");
  ASSERT_NE(again, 0u) << program.describe();
  EXPECT_NE(again, first) << "the login window was not built anew";
  EXPECT_EQ(programtest::windowName(again), "Amberlin user '' on server '127.0.0.1'");

  // The window manager's Close is Cancel: status 0, and without a user name
  // no save file is written.
  programtest::sendDeleteWindow(again);
  expectExitStatus(program, 0);
  EXPECT_FALSE(home.exists(".amlinsave"));
}

TEST_F(ProgramUnderX, TheFourteenActionsAreRegisteredForResourceFiles) {
  TempDir home;
  home.write(".amlinsave", programtest::kDemoSaveFile);
  home.write(".amlinconfig", "TraceLevel:\t3\n");
  // The drag actions, bound to the login window, which takes no part in
  // drags: they run (their trace shows) and start no drag.
  const std::vector<std::string> dragging = {"DragStart", "DragStop", "DragMove"};
  // The message window's actions, bound here to a widget of no message
  // window: each looks for its window, finds none and does nothing (the
  // Shift click does nothing anywhere).
  const std::vector<std::string> message = {"MsgMouseClick", "MsgMouseDoubleClick",
                                            "ShiftMsgMouseClick", "CntrlMsgMouseClick",
                                            "MsgDeslectAll", "MsgSelectPrev",
                                            "MsgSelectNext", "MsgOpen"};
  std::string actions;
  for (const std::string& name : dragging) actions += " " + name + "()";
  for (const std::string& name : message) actions += " " + name + "()";
  programtest::RunOptions options = programtest::programOptions(home.path());
  options.args.push_back("-xrm");
  options.args.push_back("*loPasswdText.translations: #override <Key>F5:" + actions +
                         "\\n <Key>F6: XandMotifCut() XandMotifCopy() XandMotifPaste()");
  Program program(options);

  const unsigned long login = programtest::waitForWindow("^Amberlin user");
  ASSERT_NE(login, 0u) << program.describe();
  programtest::keyInto(login, "F5");
  ASSERT_TRUE(waitForOutput(program, "--> Vdd_DragMove")) << program.describe();
  const std::string notFound = "Found message widget store Entry -1";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
  auto lookups = [&] {
    const std::string out = program.out();
    size_t n = 0;
    for (size_t at = out.find(notFound); at != std::string::npos; at = out.find(notFound, at + 1)) ++n;
    return n;
  };
  while (lookups() < message.size() - 1 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(lookups(), message.size() - 1) << program.out();
  // The dragging actions ran, in the order bound.
  const std::string out = program.out();
  size_t at = 0;
  for (const std::string& name : dragging) {
    const size_t found = out.find("--> Vdd_" + name, at);
    EXPECT_NE(found, std::string::npos) << name << "\n" << out;
    if (found != std::string::npos) at = found;
  }
  // Help opens the help window on the login topic, from the built help files.
  clickBottomButton(login, 78, 97);
  EXPECT_TRUE(waitForOutput(program, "Looking for help context 5108")) << program.describe();
  const unsigned long help = programtest::waitForWindow("^Amberlin Client Help$");
  ASSERT_NE(help, 0u) << program.describe();
  programtest::sendDeleteWindow(help);
  EXPECT_TRUE(waitForWindowGone("^Amberlin Client Help$")) << program.describe();

  programtest::sendDeleteWindow(login);
  expectExitStatus(program, 0);
  EXPECT_EQ(program.err().find("Actions not found"), std::string::npos) << program.describe();
  EXPECT_EQ(program.out().find("Actions not found"), std::string::npos) << program.describe();
}

}  // namespace
