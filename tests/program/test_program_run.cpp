// The whole program as a separate process: its start without a display, the
// login window under a window manager, a login against the emulator, the
// first start without a save file, the end of the program, and the X
// actions it registers.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "programrun.h"
#include "xenv.h"

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using testsupport::describeStatus;

const std::string kSaveFile = "UserName:\t\tDEMO/ORG\nServerName:\t\t127.0.0.1\n";
const std::string kDemoTitle = "Amberlin user 'DEMO/ORG' on server '127.0.0.1'";

// Waits (at most 10 s) until no visible window has that name.
bool waitForWindowGone(const std::string& namePattern) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (programtest::windowShown(namePattern)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Waits (at most 10 s) until the program's standard output holds the text.
bool waitForOutput(Program& program, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (program.out().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void expectExitStatus(Program& program, int expected) {
  int status = -1;
  ASSERT_TRUE(program.waitExit(10, &status)) << "the program did not end\n" << program.describe();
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

TEST_F(ProgramUnderX, LoginReachesTheServerThenTheStartFailsAndAnotherAttemptStartsClean) {
  testsupport::Emulator sim;
  ASSERT_TRUE(sim.ok());
  TempDir home;
  home.write(".amlinsave", kSaveFile);
  home.write(".amlinconfig", "TraceLevel:\t3\n");
  Program program(programtest::programOptions(home.path()));

  const unsigned long login = programtest::waitForWindow("^Amberlin user");
  ASSERT_NE(login, 0u) << program.describe();
  EXPECT_EQ(programtest::windowName(login), kDemoTitle);

  programtest::typeInto(login, "amberlin");
  programtest::keyInto(login, "Return");
  const unsigned long box = programtest::waitForWindow("^Error No\\.");
  ASSERT_NE(box, 0u) << program.describe();
  EXPECT_EQ(programtest::windowName(box), "Error No. 1802-1299");

  // The server saw the logon with the scrambled password, then the client
  // closed the session again (logoff 103, close 101).
  std::vector<std::string> sequence;
  for (const auto& line : sim.log()) {
    if (line[0] == "command" && line.size() > 1) sequence.push_back("command " + line[1]);
    if (line[0] == "logon-ok" || line[0] == "logon-failed") sequence.push_back(line[0]);
  }
  // Between logon and logoff the server's newer file-types table was
  // downloaded into the empty home folder.
  ASSERT_GE(sequence.size(), 5u);
  const std::vector<std::string> opening = {"command 100", "command 102", "logon-ok"};
  const std::vector<std::string> closing = {"command 103", "command 101"};
  EXPECT_EQ(std::vector<std::string>(sequence.begin(), sequence.begin() + 3), opening);
  EXPECT_EQ(std::vector<std::string>(sequence.end() - 2, sequence.end()), closing);
  EXPECT_EQ(sim.events("get").size(), 1u);
  EXPECT_EQ(home.read(".amlintypes").substr(0, 2), "1\n");
  const auto logons = sim.events("command");
  ASSERT_GE(logons.size(), 2u);
  ASSERT_GT(logons[1].size(), 5u);
  EXPECT_EQ(logons[1][1], "102");
  EXPECT_NE(logons[1][5], "amberlin");
  EXPECT_FALSE(logons[1][5].empty());

  // The login window stays for another attempt; the box goes with OK.
  EXPECT_TRUE(programtest::windowShown("^Amberlin user"));
  programtest::keyInto(box, "Return");
  ASSERT_TRUE(waitForWindowGone("^Error No\\.")) << program.describe();

  // The second attempt starts from an empty field: a wrong password now is
  // refused by the server (the first one would have logged on again).
  programtest::typeInto(login, "wrongpw");
  programtest::keyInto(login, "Return");
  const unsigned long second = programtest::waitForWindow("^Error No\\. 1801-");
  ASSERT_NE(second, 0u) << program.describe();
  std::vector<std::string> outcomes;
  for (const auto& line : sim.log()) {
    if (line[0] == "logon-ok" || line[0] == "logon-failed") {
      outcomes.push_back(line[0] + (line.size() > 1 ? " " + line[1] : ""));
    }
  }
  const std::vector<std::string> expectedOutcomes = {"logon-ok demo",
                                                     "logon-failed wrong-password"};
  EXPECT_EQ(outcomes, expectedOutcomes);

  // Neither password turns up in the clear: not in what the server got, not
  // in the trace (paths that may hold the word aside).
  for (const auto& line : sim.log()) {
    for (const std::string& field : line) {
      EXPECT_EQ(field.find("amberlin"), std::string::npos) << field;
      EXPECT_EQ(field.find("wrongpw"), std::string::npos) << field;
    }
  }
  programtest::keyInto(second, "Return");
  ASSERT_TRUE(waitForWindowGone("^Error No\\.")) << program.describe();
  programtest::sendDeleteWindow(login);
  expectExitStatus(program, 0);

  std::string trace = program.out();
  EXPECT_NE(trace.find("--> Slo_LoginCmd"), std::string::npos) << "no trace was written";
  removeAll(trace, AMBERLIN_SOURCE_DIR);
  removeAll(trace, AMBERLIN_CATALOGUE_DIR);
  removeAll(trace, home.path());
  EXPECT_EQ(trace.find("amberlin"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("wrongpw"), std::string::npos) << trace;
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
  home.write(".amlinsave", kSaveFile);
  home.write(".amlinconfig", "TraceLevel:\t1\n");
  const std::vector<std::string> pending = {
      "DragStart",          "DragStop",      "DragMove",      "MsgMouseClick",
      "MsgMouseDoubleClick", "ShiftMsgMouseClick", "CntrlMsgMouseClick", "MsgDeslectAll",
      "MsgSelectPrev",      "MsgSelectNext", "MsgOpen"};
  std::string actions;
  for (const std::string& name : pending) actions += " " + name + "()";
  programtest::RunOptions options = programtest::programOptions(home.path());
  options.args.push_back("-xrm");
  options.args.push_back("*loPasswdText.translations: #override <Key>F5:" + actions +
                         "\\n <Key>F6: XandMotifCut() XandMotifCopy() XandMotifPaste()");
  Program program(options);

  const unsigned long login = programtest::waitForWindow("^Amberlin user");
  ASSERT_NE(login, 0u) << program.describe();
  programtest::keyInto(login, "F5");
  ASSERT_TRUE(waitForOutput(program, "action MsgOpen has no procedure yet")) << program.describe();
  // Each ran, in the order bound.
  const std::string out = program.out();
  size_t at = 0;
  for (const std::string& name : pending) {
    const size_t found = out.find("action " + name + " has no procedure yet", at);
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
