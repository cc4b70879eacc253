// SanitizerLog: the sanitizer reports of the project's child processes (the
// emulator, the program) fail the test that started them.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "process.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using testsupport::EnvironmentChanges;
using testsupport::SanitizerLog;

// Sets an environment variable for the life of the object, then puts the old
// value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string valueOf(const EnvironmentChanges& changes, const std::string& name) {
  std::string value;
  int found = 0;
  for (const auto& c : changes) {
    if (c.first == name) {
      value = c.second;
      ++found;
    }
  }
  EXPECT_EQ(found, 1) << name;
  return value;
}

// Runs the program to its end (at most 20 s) with the log's environment.
int runWithLog(const std::vector<std::string>& argv, const SanitizerLog& log) {
  std::string error;
  const pid_t pid = testsupport::spawnProcess(argv, -1, -1, -1, error, log.environment());
  EXPECT_GT(pid, 0) << error;
  if (pid <= 0) return -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = -1;
  while (!testsupport::processEnded(pid, &status)) {
    if (std::chrono::steady_clock::now() >= until) return testsupport::stopProcess(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

TEST(SanitizerLog, AddsItsLogPathAfterTheOptionsAlreadySet) {
  struct Case {
    const char* asan;  // this process's ASAN_OPTIONS (nullptr: unset)
    const char* ubsan;
    std::string asanPrefix;  // what comes before log_path in the child's
    std::string ubsanPrefix;
  };
  const Case cases[] = {
      {nullptr, nullptr, "", ""},
      {"detect_leaks=0", nullptr, "detect_leaks=0:", ""},
      {"", "halt_on_error=1:print_stacktrace=1", "", "halt_on_error=1:print_stacktrace=1:"},
      // A log_path set by the caller is overridden: the last setting wins.
      {"log_path=/dev/stderr:detect_leaks=1", "log_path=x", "log_path=/dev/stderr:detect_leaks=1:",
       "log_path=x:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("ASAN_OPTIONS=") + (c.asan ? c.asan : "(unset)"));
    ScopedEnv asan("ASAN_OPTIONS", c.asan);
    ScopedEnv ubsan("UBSAN_OPTIONS", c.ubsan);
    SanitizerLog log;
    ASSERT_FALSE(log.dir().empty());
    const EnvironmentChanges env = log.environment();
    EXPECT_EQ(valueOf(env, "ASAN_OPTIONS"), c.asanPrefix + "log_path=" + log.dir() + "/report");
    EXPECT_EQ(valueOf(env, "UBSAN_OPTIONS"), c.ubsanPrefix + "log_path=" + log.dir() + "/report");
  }
}

TEST(SanitizerLog, QuotesEachReportOnceAndIsQuietWithoutOne) {
  SanitizerLog log;
  EXPECT_TRUE(log.check("nobody"));
  EXPECT_EQ(log.reports(), "");
  // Writes where a sanitizer runtime would: log_path with ".<pid>" added.
  const std::string script =
      "p=${ASAN_OPTIONS##*log_path=}; printf '==1==ERROR: made-up report\\n' > \"$p.$$\"";
  const int status = runWithLog({"/bin/sh", "-c", script}, log);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::describeStatus(status);
  EXPECT_NE(log.reports().find("made-up report"), std::string::npos) << log.reports();
  EXPECT_NONFATAL_FAILURE(log.check("the shell"), "sanitizer report from the shell");
  // Quoted once: a later check (the destructor's, say) does not fail again.
  EXPECT_TRUE(log.check("the shell"));
}

#ifdef AMBERLIN_SANITIZED
// The real runtimes, with the options this process runs under: every fault
// the helper makes ends up in the log, also one from a forked child of a
// process that itself ends well.
TEST(SanitizerLog, CatchesTheReportsOfAChildBuiltWithSanitizers) {
  struct Case {
    std::string fault;
    std::string report;  // "" for no report
  };
  const Case cases[] = {
      {"use-after-free", "heap-use-after-free"},
      {"overflow", "signed integer overflow"},
      {"fork-use-after-free", "heap-use-after-free"},
      {"none", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    SanitizerLog log;
    runWithLog({SANITIZER_FAULT_PATH, c.fault}, log);
    const std::string reports = log.reports();
    if (c.report.empty()) {
      EXPECT_EQ(reports, "");
      EXPECT_TRUE(log.check(c.fault));
    } else {
      EXPECT_NE(reports.find(c.report), std::string::npos) << reports;
      EXPECT_NONFATAL_FAILURE(log.check(c.fault), c.report);
    }
  }
}
#endif

}  // namespace
