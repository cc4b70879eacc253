// Child processes for tests: the X server, the window manager, the emulator.
//
// Every child gets PR_SET_PDEATHSIG(SIGKILL), so a test process that dies
// (crash, deadline) leaves none behind. The signal follows the *thread* that
// forked: start children from the test's main thread.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Starts argv[0] (looked up in $PATH when it has no '/') with standard input
// from /dev/null and standard output and error on the given descriptors (-1:
// inherit). `keepFd`, when not -1, stays open across exec. Returns the pid,
// or -1 with `error` set.
pid_t spawnProcess(const std::vector<std::string>& argv, int stdoutFd, int stderrFd,
                   int keepFd, std::string& error);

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

// Describes a wait status: "exit 1", "signal 9 (Killed)".
std::string describeStatus(int status);

}  // namespace testsupport
