// The test support that needs no display: the per-test deadline, starting
// and stopping the emulator, and reading its command log.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "deadline.h"
#include "emulator.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(Deadline, EndsAHangingTestWithItsName) {
  EXPECT_EXIT(
      {
        testsupport::setDeadline(1);
        for (;;) pause();
      },
      ::testing::ExitedWithCode(3),
      "\\*\\*\\* test exceeded its deadline: Deadline\\.EndsAHangingTestWithItsName \\*\\*\\*");
}

TEST(Deadline, DefaultIsPositive) { EXPECT_GT(testsupport::defaultDeadline(), 0u); }

struct UnescapeCase {
  std::string escaped;
  std::string plain;
};

TEST(EmulatorLog, UnescapesFields) {
  const std::vector<UnescapeCase> cases = {
      {"", ""},
      {"plain", "plain"},
      {"a\\\\b", "a\\b"},
      {"a\\tb", "a\tb"},
      {"a\\nb", "a\nb"},
      {"\\x00", std::string(1, '\0')},
      {"\\x41\\x7e\\xff", std::string("A~\xff")},
      {"\\xAb", std::string("\xab")},
      {"\\\\x41", "\\x41"},    // an escaped backslash, then text
      {"\\q", "\\q"},          // unknown sequences stay
      {"\\x4", "\\x4"},        // too short for a byte
      {"\\xzz", "\\xzz"},      // not hex
      {"end\\", "end\\"},      // a lone backslash at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testsupport::unescapeLogField(c.escaped), c.plain) << "field: " << c.escaped;
  }
}

TEST(EmulatorLog, SplitsLinesOnTabs) {
  using Fields = std::vector<std::string>;
  EXPECT_EQ(testsupport::splitLogLine("command"), (Fields{"command"}));
  EXPECT_EQ(testsupport::splitLogLine("command\t52\tx\\ty"), (Fields{"command", "52", "x\ty"}));
  EXPECT_EQ(testsupport::splitLogLine("a\t\tb\t"), (Fields{"a", "", "b", ""}));
  EXPECT_EQ(testsupport::splitLogLine(""), (Fields{""}));
}

// Connects to the emulator and reads its 10-byte greeting, so that the
// session has started (and logged its "connect") when this returns.
void connectAndReadGreeting(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  char greeting[10];
  size_t got = 0;
  while (got < sizeof greeting) {
    ssize_t n = read(fd, greeting + got, sizeof greeting - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  EXPECT_EQ(got, sizeof greeting);
}

TEST(Emulator, DefaultsToTheServicePortAndTheSampleMailbox) {
  const testsupport::EmulatorOptions options;
  EXPECT_EQ(options.port, 5150);
  EXPECT_EQ(options.mailbox, std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox");
  EXPECT_TRUE(options.faults.empty());
  EXPECT_TRUE(options.extraArgs.empty());
}

// These start the emulator on a free port (0) rather than 5150, so that they
// do not collide with other test runs on the same machine.
TEST(Emulator, StartsLogsAndStopsCleanly) {
  testsupport::Emulator sim({.port = 0});
  ASSERT_TRUE(sim.ok());
  EXPECT_GT(sim.port(), 0);
  EXPECT_GT(sim.pid(), 0);
  ASSERT_NO_FATAL_FAILURE(connectAndReadGreeting(sim.port()));

  const auto connects = sim.events("connect");
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0], (std::vector<std::string>{"connect"}));
  ASSERT_FALSE(sim.log().empty());
  EXPECT_EQ(sim.log()[0][0], "connect");
  EXPECT_TRUE(sim.events("no-such-event").empty());

  sim.stop();
  EXPECT_FALSE(sim.ok());
  const int status = sim.exitStatus();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The log stays readable after the stop.
  EXPECT_EQ(sim.events("connect").size(), 1u);
}

// Options the emulator refuses make it end at once, which shows that they
// reached its command line.
void startWithUnknownFault() {
  testsupport::Emulator sim({.faults = {"no-such-fault"}, .port = 0});
  EXPECT_FALSE(sim.ok());
}

void startWithUnknownOption() {
  testsupport::Emulator sim({.port = 0, .extraArgs = {"--no-such-option"}});
  EXPECT_FALSE(sim.ok());
}

TEST(Emulator, PassesFaultsAndExtraArguments) {
  EXPECT_NONFATAL_FAILURE(startWithUnknownFault(), "simserver ended");
  EXPECT_NONFATAL_FAILURE(startWithUnknownOption(), "simserver ended");
}

void startWithMissingMailbox() {
  testsupport::Emulator sim({.mailbox = "/nonexistent/amberlin-mailbox", .port = 0});
  EXPECT_FALSE(sim.ok());
}

TEST(Emulator, ReportsAFailedStart) {
  EXPECT_NONFATAL_FAILURE(startWithMissingMailbox(), "simserver ended");
}

}  // namespace

namespace {

// Without the port lock (AMBERLIN_PORT_UNLOCKED, set by ctest for such
// tests) an emulator on port 5150 is refused at once; one on a free port
// starts as ever.
void startOnTheServicePortUnlocked() {
  testsupport::Emulator sim;
  EXPECT_FALSE(sim.ok());
}

TEST(Emulator, OnTheServicePortNeedsThePortLock) {
  const char* old = std::getenv("AMBERLIN_PORT_UNLOCKED");
  const std::string saved = old != nullptr ? old : "";
  setenv("AMBERLIN_PORT_UNLOCKED", "1", 1);
  EXPECT_NONFATAL_FAILURE(startOnTheServicePortUnlocked(), "without the ctest lock amberlin_port");
  {
    testsupport::Emulator sim({.port = 0});
    EXPECT_TRUE(sim.ok());
  }
  if (old != nullptr) {
    setenv("AMBERLIN_PORT_UNLOCKED", saved.c_str(), 1);
  } else {
    unsetenv("AMBERLIN_PORT_UNLOCKED");
  }
}

}  // namespace
