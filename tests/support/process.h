// Child processes for tests: the X server, the window manager, the emulator.
//
// Every child gets PR_SET_PDEATHSIG(SIGKILL), so a test process that dies
// (crash, deadline) leaves none behind. The signal follows the *thread* that
// forked: start children from the test's main thread.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport {

// Changes to a child's environment: a value sets the variable; an empty
// value unsets it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::string>>;

// This process's environment with the changes, as NAME=VALUE entries.
std::vector<std::string> environmentWith(const EnvironmentChanges& changes);

// Starts argv[0] (looked up in $PATH when it has no '/') with standard input
// from /dev/null and standard output and error on the given descriptors (-1:
// inherit), in this process's environment with `env` applied. `keepFd`, when
// not -1, stays open across exec. Returns the pid, or -1 with `error` set.
pid_t spawnProcess(const std::vector<std::string>& argv, int stdoutFd, int stderrFd,
                   int keepFd, std::string& error, const EnvironmentChanges& env = {});

// Sends SIGTERM, waits up to `grace`, then SIGKILL, and reaps the child.
// Returns the wait status, or -1 when the child could not be reaped.
int stopProcess(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(3));

// True when the child has ended (and reaps it; its wait status goes to
// *status when given).
bool processEnded(pid_t pid, int* status = nullptr);

// An anonymous temporary file (already unlinked) for a child's output.
// Returns the descriptor, or -1.
int anonymousLogFile();

// Everything written to an anonymous log file so far (at most `limit` bytes
// from its end).
std::string readLogFile(int fd, size_t limit = 8192);

// Where the sanitizer reports of the project's own child processes (the
// emulator, the program) go. A child built with AddressSanitizer or
// UndefinedBehaviorSanitizer and started with environment() writes its
// reports (and those of the processes it forks) to <dir>/report.<pid>
// instead of its standard error, where nobody would look; check() then fails
// the running test with what they say. Every other sanitizer option set in
// this process's ASAN_OPTIONS and UBSAN_OPTIONS is passed on unchanged.
class SanitizerLog {
 public:
  SanitizerLog();   // creates the folder under $TMPDIR or /tmp
  ~SanitizerLog();  // removes it
  SanitizerLog(const SanitizerLog&) = delete;
  SanitizerLog& operator=(const SanitizerLog&) = delete;

  const std::string& dir() const { return dir_; }
  // ASAN_OPTIONS and UBSAN_OPTIONS as ours with log_path=<dir>/report.
  EnvironmentChanges environment() const;
  // Every report written so far, each after a line naming its file; "" when
  // none was written.
  std::string reports() const;
  // When reports were written, adds a test failure that names `who` and
  // quotes them, and returns false. Each report is quoted once.
  bool check(const std::string& who);

 private:
  std::string dir_;
  std::vector<std::string> seen_;
};

// Describes a wait status: "exit 1", "signal 9 (Killed)".
std::string describeStatus(int status);

}  // namespace testsupport
