// The mail views in the whole program: the In Tray button opens the In
// Tray, a double click on its first line opens that message, whose body
// and parts are read from the server; the window manager's Close closes
// both windows, and Exit keeps the In Tray's place in the save file.
#include <gtest/gtest.h>

#include "composeviews.h"
#include "emulator.h"
#include "process.h"
#include "programrun.h"
#include "xenv.h"

#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "sconfig.h"
#include "uwinlist.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;

// Waits (at most kWaitSeconds) until no visible window has that name.
bool waitForWindowGone(const std::string& namePattern) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
  while (programtest::windowShown(namePattern)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The read starts (command 130) the emulator logged: field 3 the list, 4
// the item, 5 the read mode. An event line holds the fields from field 0
// on after its name.
struct ReadStart {
  std::string list, item, mode;
};
std::vector<ReadStart> readStarts(const testsupport::Emulator& sim) {
  std::vector<ReadStart> out;
  for (const auto& line : sim.events("command")) {
    if (line.size() > 6 && line[1] == "130") out.push_back({line[4], line[5], line[6]});
  }
  return out;
}

size_t commandCount(const testsupport::Emulator& sim, const std::string& code) {
  size_t n = 0;
  for (const auto& line : sim.events("command")) n += (line.size() > 1 && line[1] == code) ? 1 : 0;
  return n;
}

// The status flags of the In Tray's entries by title, as a session of the
// test process lists them after the program has gone.
std::vector<std::pair<std::string, std::uint32_t>> intrayStatus() {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  const GlobalConfigRecord saved = tGlobalConfig;
  tGlobalConfig = Sco_DefaultConfiguration();
  std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
  std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
  int stamp = 0;
  const int root = Imi_Login("amberlin", &stamp);
  EXPECT_NE(root, -1) << tGlobalError.lowNumber;
  int list = -1;
  int count = 0;
  WindowRecord* intray = Uwl_AddNewWin("", "", "", "", "");
  if (root != -1 && intray != nullptr && Imi_PrepareList(root, 1, &list, &count) == 0) {
    intray->ListRef = list;
    EXPECT_EQ(Imi_ListChildren(intray, nullptr), 0);
    for (const ChildRecord* c = intray->FirstChild; c != nullptr; c = c->Next) {
      out.emplace_back(c->Attr.Title != nullptr ? c->Attr.Title : "", c->Attr.StatusFlags);
    }
  }
  if (intray != nullptr) Uwl_DeleteWin(intray);
  Imi_Disconnect();
  tGlobalConfig = saved;
  return out;
}

class MailViewsUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programtest::siteFilesInstalled())
        << "the site files in /usr/lib/amlin are not the shipped ones: run cmake --install first";
    ASSERT_TRUE(testsupport::startWindowManager());
  }
};

TEST_F(MailViewsUnderX, ADoubleClickInTheInTrayReadsTheMessageAndTheWindowsCloseAndTheirPlacesAreKept) {
  // Reading clears a message's unread status: a copy of the sample mailbox.
  TempDir mailbox;
  std::filesystem::copy(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", mailbox.path(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
  testsupport::EmulatorOptions options;
  options.mailbox = mailbox.path();
  testsupport::Emulator sim(options);
  ASSERT_TRUE(sim.ok());
  TempDir home;
  home.write(".amlinsave", programtest::kDemoSaveFile);
  Program program(programtest::programOptions(home.path()));

  const unsigned long panel = programtest::logIn(program);
  ASSERT_NE(panel, 0u);

  // The panel's first button opens the In Tray.
  programtest::clickIn(panel, 50, 54);
  const unsigned long intray = programtest::waitForWindow("^In Tray$");
  ASSERT_NE(intray, 0u) << program.describe();
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));
  const size_t readsBefore = readStarts(sim).size();
  EXPECT_EQ(readsBefore, 0u);

  // A double click on the first line opens the first message by date, the
  // first of the sample In Tray. With the site's 14-pixel font the menu bar
  // and the heading take the window's top 66 pixels or so, and a list line
  // is about 15 pixels high: y 76 is the middle of line 1.
  programtest::doubleClickIn(intray, 60, 76);
  const unsigned long message = programtest::waitForWindow("^Message - ");
  ASSERT_NE(message, 0u) << program.describe();
  EXPECT_EQ(programtest::windowName(message), "Message - Quarterly figures");

  // The body and the three parts are read to their ends: four read starts
  // (the body from the In Tray's list with the whole-message mode, each
  // part from the message's own list), and each read's lines fetched.
  programtest::waitFor([&] { return programtest::readsEnded(sim) >= 4; });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<ReadStart> reads = readStarts(sim);
  ASSERT_EQ(reads.size(), 4u) << program.describe();
  EXPECT_EQ(reads[0].mode, std::to_string(0x20 | 0x80));
  std::set<std::string> partItems;
  for (size_t i = 1; i < reads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reads[i].mode, std::to_string(0x10 | 0x80));
    EXPECT_EQ(reads[i].list, reads[1].list);
    EXPECT_NE(reads[i].list, reads[0].list);
    partItems.insert(reads[i].item);
  }
  EXPECT_EQ(partItems.size(), 3u);
  EXPECT_GE(commandCount(sim, "131"), 4u);
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));

  // The window manager's Close closes the message window, then the In Tray.
  programtest::sendDeleteWindow(message);
  ASSERT_TRUE(waitForWindowGone("^Message - ")) << program.describe();
  EXPECT_TRUE(programtest::windowShown("^In Tray$"));
  programtest::sendDeleteWindow(intray);
  ASSERT_TRUE(waitForWindowGone("^In Tray$")) << program.describe();
  EXPECT_TRUE(programtest::windowShown("^Amberlin$"));
  EXPECT_FALSE(programtest::windowShown("^Error No\\."));
  // Nothing more was read after the close.
  EXPECT_EQ(readStarts(sim).size(), 4u);

  // Exit (the panel's Close): status 0, and the save file keeps the places
  // of the windows that were open.
  programtest::sendDeleteWindow(panel);
  int status = -1;
  ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << testsupport::describeStatus(status) << "\n" << program.describe();
  const std::string saved = home.read(".amlinsave");
  EXPECT_NE(saved.find("IntrayPos:"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MessagePos:"), std::string::npos) << saved;

  // Reading the message cleared its unread status (0x20000) at the server;
  // the two other unread messages of the sample In Tray keep it, and
  // Lieferung, read before, stays read.
  const std::map<std::string, bool> unreadAfter = {
      {"Quarterly figures", false},
      {"Research report (long)", true},
      {"Lieferung", false},
      {"Fwd: Delivery schedule", true},
  };
  const auto entries = intrayStatus();
  ASSERT_EQ(entries.size(), unreadAfter.size());
  std::set<std::string> seen;
  for (const auto& [title, flags] : entries) {
    SCOPED_TRACE(title);
    const auto expected = unreadAfter.find(title);
    ASSERT_NE(expected, unreadAfter.end());
    EXPECT_TRUE(seen.insert(title).second) << "listed twice";
    EXPECT_EQ((flags & 0x20000u) != 0, expected->second);
  }
}

}  // namespace
