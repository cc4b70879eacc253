// scripts/test.sh first checks that the tests can have the server port: when
// something holds 127.0.0.1:5150 (listening there or only bound to it), it
// stops at once with one line that says what holds it, before the setup.
//
// The script runs from a copy whose scripts/setup.sh is a stand-in that
// notes that it ran and fails, so that the command stops there.
#include <gtest/gtest.h>

#include "process.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kPort = 5150;

// A copy of the test command with a stand-in setup, in a temporary folder.
class TestCommandTree {
 public:
  TestCommandTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/amltestshXXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    root_ = templ;
    fs::create_directories(root_ + "/scripts");
    fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/scripts/test.sh", root_ + "/scripts/test.sh");
    std::ofstream(root_ + "/scripts/setup.sh") << "#!/bin/sh\n: >setup-ran\nexit 1\n";
  }
  ~TestCommandTree() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  bool setupRan() const { return fs::exists(root_ + "/setup-ran"); }

  // Runs `bash scripts/test.sh`: its exit status and what it wrote to stderr.
  int run(std::string* err) const {
    const int errFd = testsupport::anonymousLogFile();
    std::string error;
    const pid_t pid = testsupport::spawnProcess({"bash", root_ + "/scripts/test.sh"}, -1, errFd, -1, error);
    int status = -1;
    if (pid < 0) {
      ADD_FAILURE() << "cannot start the test command: " << error;
    } else {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!testsupport::processEnded(pid, &status)) {
        if (std::chrono::steady_clock::now() >= until) {
          status = testsupport::stopProcess(pid);
          ADD_FAILURE() << "the test command did not end";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    *err = testsupport::readLogFile(errFd);
    close(errFd);
    return status;
  }

 private:
  std::string root_;
};

// A TCP socket of this process bound to the port at `address`, listening
// or not; closed at the end of the scope. It binds with SO_REUSEADDR, so
// that connections that earlier tests left in TIME_WAIT on the port do not
// stop it. A socket that listens holds the port that way; for one that only
// stays bound the option is then taken back (unless `reuse` is asked for),
// so that nobody else can bind the port while it is held.
class PortHolder {
 public:
  PortHolder(const char* address, bool listening, bool reuse = false) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kPort);
    inet_pton(AF_INET, address, &at.sin_addr);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    const int zero = 0;
    ok_ = fd_ >= 0 && setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
          bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
          (reuse || listening || setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &zero, sizeof zero) == 0) &&
          (!listening || listen(fd_, 1) == 0);
    if (!ok_) error_ = std::strerror(errno);
  }
  ~PortHolder() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::string error_;
};

TEST(TestCommandPort, RefusesAPortThatCannotBeHad) {
  const std::string ours = std::to_string(getpid());
  const struct {
    const char* name;
    const char* address;
    bool listening;
    std::string holder;  // how the line names what holds the port
  } cases[] = {
      {"bound to 127.0.0.1, not listening", "127.0.0.1", false, "another process ("},
      {"bound to every address, not listening", "0.0.0.0", false, "another process ("},
      {"listening on 127.0.0.1", "127.0.0.1", true, "test_scripts (process " + ours + ")"},
      {"listening on every address", "0.0.0.0", true, "test_scripts (process " + ours + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestCommandTree tree;
    PortHolder holder(c.address, c.listening);
    ASSERT_TRUE(holder.ok()) << "cannot hold port " << kPort << ": " << holder.error();
    std::string err;
    const int status = tree.run(&err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << testsupport::describeStatus(status);
    EXPECT_EQ(0u, err.rfind("test.sh: port 5150 is in use by " + c.holder, 0)) << err;
    EXPECT_NE(std::string::npos, err.find("bash scripts/demo.sh --stop")) << err;
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << "one line:\n" << err;
    EXPECT_FALSE(tree.setupRan()) << "the setup ran with the port held:\n" << err;
  }
}

TEST(TestCommandPort, GoesOnWhenThePortIsFree) {
  TestCommandTree tree;
  {
    // Nothing else holds the port (the test takes the port's lock), as
    // the emulator sees it.
    PortHolder probe("127.0.0.1", true, true);
    ASSERT_TRUE(probe.ok()) << "port " << kPort << " is held: " << probe.error();
  }
  std::string err;
  tree.run(&err);
  EXPECT_TRUE(tree.setupRan()) << err;
  EXPECT_EQ(std::string::npos, err.find("port 5150")) << err;
}

}  // namespace
