/*
 * Enforces a deadline for each test through a GoogleTest listener. At each test start, the
 * listener builds the timeout message into a static buffer, installs the handler again, unblocks
 * SIGALRM and calls alarm(); at the end, alarm(0) cancels it. The handler only write()s the
 * prepared buffer and calls _exit, both of which may be used inside a signal handler.
 */
#include "deadline.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace testsupport {
namespace {

// The message is prepared at test start so that the signal handler only has
// to write() it.
char g_message[512];
volatile sig_atomic_t g_messageLength = 0;

void onAlarm(int) {
  if (g_messageLength > 0) {
    ssize_t r = write(STDERR_FILENO, g_message, static_cast<size_t>(g_messageLength));
    (void)r;
  }
  _exit(3);
}

void prepareMessage(const ::testing::TestInfo& info) {
  std::string text = "\n*** test exceeded its deadline: ";
  text += info.test_suite_name();
  text += '.';
  text += info.name();
  text += " ***\n";
  // Example: a text longer than 512 bytes is cut to 507 bytes, and " ***\n" (5 bytes) is added,
  // filling the buffer exactly.
  if (text.size() > sizeof g_message) {
    text.resize(sizeof g_message - 5);
    text += " ***\n";
  }
  // The length is zeroed before the copy, so an alarm that fires during memcpy writes nothing
  // rather than a half-copied message.
  g_messageLength = 0;
  std::memcpy(g_message, text.data(), text.size());
  g_messageLength = static_cast<sig_atomic_t>(text.size());
}

void installHandler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onAlarm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGALRM, &sa, nullptr);
}

class DeadlineListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& info) override {
    prepareMessage(info);
    // Installed again for every test in case a test replaced it.
    installHandler();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    // If SIGALRM were left blocked, the alarm would stay pending and a hung test would never be
    // ended.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    alarm(defaultDeadline());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }
};

bool g_installed = false;

}  // namespace

unsigned defaultDeadline() {
  // Read once. A value that is not all digits, or is 0, or is 100000 or more, falls back to 60
  // seconds.
  static const unsigned value = [] {
    const char* env = std::getenv("AMBERLIN_TEST_DEADLINE");
    if (env != nullptr && *env != '\0') {
      char* end = nullptr;
      unsigned long v = std::strtoul(env, &end, 10);
      if (end != nullptr && *end == '\0' && v > 0 && v < 100000) {
        return static_cast<unsigned>(v);
      }
    }
    return 60u;
  }();
  return value;
}

void setDeadline(unsigned seconds) { alarm(seconds); }

void installDeadlineListener() {
  if (g_installed) return;
  g_installed = true;
  ::testing::UnitTest::GetInstance()->listeners().Append(new DeadlineListener);
}

}  // namespace testsupport
