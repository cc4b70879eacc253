// scripts/demo.sh and its folder: it works only in a folder of its user's
// that nobody else can write, refuses any other at once with one line
// (before it installs or builds anything), and writes nothing in its folder
// through a link.
//
// The script runs from a copy in a small tree of stand-ins: scripts/setup.sh
// notes that it ran, `cmake` does nothing, build/simserver/simserver only
// prints that it listens and the installed xamberlin ends at once. The demo's
// folder is pointed elsewhere with AMBERLIN_DEMO_DIR.
#include <gtest/gtest.h>

#include "process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
}

// The file's type and mode bits as lstat() sees them; 0 when absent.
mode_t lmodeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Waits (at most 20 s) until `done` holds, for what another process does.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct DemoRun {
  int status = -1;
  std::string out;
  std::string err;
  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool failed() const { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }
};

// A copy of the demo script among stand-ins, in a temporary folder, and a
// process named "simserver" that a pid file can name (it must outlive every
// run that is not allowed to stop it).
class DemoTree {
 public:
  DemoTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/amldemoXXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    root_ = templ;
    const std::string repo = root_ + "/repo";
    for (const char* d : {"/repo/scripts", "/repo/data/demo", "/repo/build/simserver", "/prefix/bin", "/bin"}) {
      fs::create_directories(root_ + d);
    }
    fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/scripts/demo.sh", repo + "/scripts/demo.sh");
    fs::copy_file(std::string(AMBERLIN_SOURCE_DIR) + "/data/demo/amlinconfig", repo + "/data/demo/amlinconfig");
    setSetupStatus(1);
    writeFile(repo + "/build/CMakeCache.txt", "CMAKE_INSTALL_PREFIX:PATH=" + root_ + "/prefix\n");
    writeFile(repo + "/build/simserver/simserver",
              "#!/bin/sh\necho 'simserver: listening on 127.0.0.1:5150'\n", 0755);
    writeFile(root_ + "/prefix/bin/xamberlin", "#!/bin/sh\nexit 0\n", 0755);
    writeFile(root_ + "/bin/cmake", "#!/bin/sh\nexit 0\n", 0755);

    fs::copy_file("/bin/sleep", root_ + "/simserver");
    std::string error;
    bait_ = testsupport::spawnProcess({root_ + "/simserver", "120"}, -1, -1, -1, error);
    if (bait_ < 0) ADD_FAILURE() << "cannot start the stand-in process: " << error;
  }
  ~DemoTree() {
    if (bait_ > 0) testsupport::stopProcess(bait_, std::chrono::milliseconds(0));
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  const std::string& root() const { return root_; }
  std::string setupMark() const { return root_ + "/repo/setup-ran"; }
  pid_t bait() const { return bait_; }
  bool baitAlive() const { return bait_ > 0 && !testsupport::processEnded(bait_); }

  // The stand-in setup notes that it ran, then ends with `status` (not 0: the
  // demo stops there).
  void setSetupStatus(int status) {
    writeFile(root_ + "/repo/scripts/setup.sh", "#!/bin/sh\n: >setup-ran\nexit " + std::to_string(status) + "\n", 0755);
  }

  // Runs `bash scripts/demo.sh [arg]` with the demo's folder at `folder`.
  DemoRun run(const std::string& folder, const std::string& arg = "") const {
    DemoRun r;
    const int out = testsupport::anonymousLogFile();
    const int err = testsupport::anonymousLogFile();
    std::vector<std::string> argv = {"bash", root_ + "/repo/scripts/demo.sh"};
    if (!arg.empty()) argv.push_back(arg);
    const char* path = std::getenv("PATH");
    std::string error;
    const pid_t pid = testsupport::spawnProcess(
        argv, out, err, -1, error,
        {{"AMBERLIN_DEMO_DIR", folder},
         {"PATH", root_ + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")},
         {"DISPLAY", ":99"}});
    if (pid < 0) {
      ADD_FAILURE() << "cannot start the demo: " << error;
    } else if (!eventually([&] { return testsupport::processEnded(pid, &r.status); })) {
      r.status = testsupport::stopProcess(pid);
      ADD_FAILURE() << "the demo did not end";
    }
    r.out = testsupport::readLogFile(out);
    r.err = testsupport::readLogFile(err);
    close(out);
    close(err);
    return r;
  }

 private:
  std::string root_;
  pid_t bait_ = -1;
};

// The run stopped at once with one line that refuses the folder, before the
// setup, and left the process named in the folder's pid file alone.
void expectRefused(const DemoTree& tree, const DemoRun& r, const std::string& folder) {
  EXPECT_TRUE(r.failed()) << testsupport::describeStatus(r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(0u, r.err.rfind("demo: refusing " + folder + ": it ", 0)) << r.err;
  EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << "one line:\n" << r.err;
  EXPECT_FALSE(fs::exists(tree.setupMark())) << "the setup ran";
  EXPECT_TRUE(tree.baitAlive()) << "a pid file in a refused folder was used";
}

TEST(DemoFolder, RefusesAFolderItCannotTrust) {
  // Each case makes the folder at `folder` (a real folder at `real`, when it
  // makes one) and says how it should look afterwards.
  struct Case {
    const char* name;
    std::function<void(const std::string& folder, const std::string& real)> make;
  };
  const Case cases[] = {
      {"a link to a folder of ours",
       [](const std::string& folder, const std::string& real) {
         ASSERT_EQ(0, mkdir(real.c_str(), 0700));
         ASSERT_EQ(0, symlink(real.c_str(), folder.c_str()));
       }},
      {"a link to nowhere",
       [](const std::string& folder, const std::string& real) {
         ASSERT_EQ(0, symlink(real.c_str(), folder.c_str()));
       }},
      {"a plain file", [](const std::string& folder, const std::string&) { writeFile(folder, "x\n", 0600); }},
      {"group-writable (0770)",
       [](const std::string& folder, const std::string&) {
         ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
         ASSERT_EQ(0, chmod(folder.c_str(), 0770));
       }},
      {"writable by others (0703)",
       [](const std::string& folder, const std::string&) {
         ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
         ASSERT_EQ(0, chmod(folder.c_str(), 0703));
       }},
      {"writable by all, sticky (1777)",
       [](const std::string& folder, const std::string&) {
         ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
         ASSERT_EQ(0, chmod(folder.c_str(), 01777));
       }},
  };
  for (const char* arg : {"", "--stop"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (*arg ? " with --stop" : ""));
      DemoTree tree;
      ASSERT_GT(tree.bait(), 0);
      const std::string folder = tree.root() + "/amberlin-demo";
      const std::string real = tree.root() + "/real";
      c.make(folder, real);
      if (HasFatalFailure()) return;
      // A pid file that names a running "simserver", where a folder is.
      const std::string dir = fs::is_directory(folder) ? folder : fs::is_directory(real) ? real : "";
      if (!dir.empty()) writeFile(dir + "/simserver.pid", std::to_string(tree.bait()) + "\n", 0600);
      const mode_t before = lmodeOf(folder);
      const mode_t realBefore = lmodeOf(real);

      expectRefused(tree, tree.run(folder, arg), folder);
      EXPECT_EQ(before, lmodeOf(folder)) << "the folder was changed";
      EXPECT_EQ(realBefore, lmodeOf(real)) << "the link's target was made or changed";
    }
  }
}

TEST(DemoFolder, RefusesAnotherUsersFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root (CI runs as root)";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nullptr, nobody);
  for (const char* arg : {"", "--stop"}) {
    SCOPED_TRACE(*arg ? "with --stop" : "a run");
    DemoTree tree;
    ASSERT_GT(tree.bait(), 0);
    const std::string folder = tree.root() + "/amberlin-demo";
    // Such a folder as another user can make in /tmp: theirs, and shut to
    // others, with a pid file of theirs naming a process of ours.
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    writeFile(folder + "/simserver.pid", std::to_string(tree.bait()) + "\n", 0644);
    ASSERT_EQ(0, chown((folder + "/simserver.pid").c_str(), nobody->pw_uid, nobody->pw_gid));
    ASSERT_EQ(0, chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid));

    const DemoRun r = tree.run(folder, arg);
    expectRefused(tree, r, folder);
    EXPECT_NE(std::string::npos, r.err.find("belongs to user nobody")) << r.err;
    struct stat st {};
    ASSERT_EQ(0, lstat(folder.c_str(), &st));
    EXPECT_EQ(nobody->pw_uid, st.st_uid) << "the folder was changed";
    EXPECT_EQ(S_IFDIR | 0700u, st.st_mode) << "the folder was changed";
  }
}

TEST(DemoFolder, AbsentFolderIsCreatedPrivate) {
  DemoTree tree;
  const std::string folder = tree.root() + "/amberlin-demo";
  const DemoRun r = tree.run(folder);
  EXPECT_TRUE(fs::exists(tree.setupMark())) << r.err;
  EXPECT_EQ(S_IFDIR | 0700u, lmodeOf(folder));
}

TEST(DemoFolder, WritesNothingThroughALinkInsideIt) {
  DemoTree tree;
  ASSERT_GT(tree.bait(), 0);
  tree.setSetupStatus(0);
  const std::string folder = tree.root() + "/amberlin-demo";
  // A folder of ours from an earlier run, readable by others: taken, and
  // made 0700.
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  ASSERT_EQ(0, chmod(folder.c_str(), 0755));
  ASSERT_EQ(0, mkdir((folder + "/home").c_str(), 0755));
  const std::string victims = tree.root() + "/victims";
  ASSERT_EQ(0, mkdir(victims.c_str(), 0755));
  // Every file the demo writes in this run, a link to a file of someone
  // else's; the pid file's target names a running "simserver".
  const std::vector<std::string> planted = {"sim.log",       "sim.out",        "simserver.pid",
                                            "client.out",    "xamberlin.pid",  "home/.amlinsave",
                                            "home/.amlinconfig"};
  auto victimOf = [&](const std::string& name) { return victims + "/" + fs::path(name).filename().string(); };
  auto victimText = [&](const std::string& name) {
    return name == "simserver.pid" ? std::to_string(tree.bait()) + "\n" : "victim " + name + "\n";
  };
  for (const std::string& name : planted) {
    writeFile(victimOf(name), victimText(name), 0644);
    ASSERT_EQ(0, symlink(victimOf(name).c_str(), (folder + "/" + name).c_str())) << name;
  }
  // The delivery folder, a link to another folder.
  const std::string victimDir = tree.root() + "/victim-dir";
  ASSERT_EQ(0, mkdir(victimDir.c_str(), 0755));
  ASSERT_EQ(0, symlink(victimDir.c_str(), (folder + "/deliver").c_str()));

  const DemoRun r = tree.run(folder);
  ASSERT_TRUE(r.exitedWith(0)) << testsupport::describeStatus(r.status) << "\n" << r.out << r.err;
  EXPECT_NE(std::string::npos, r.out.find("the login window opens on :99")) << r.out;

  EXPECT_EQ(S_IFDIR | 0700u, lmodeOf(folder));
  EXPECT_EQ(S_IFDIR | 0700u, lmodeOf(folder + "/home"));
  EXPECT_EQ(S_IFDIR | 0700u, lmodeOf(folder + "/deliver"));
  EXPECT_TRUE(tree.baitAlive()) << "a pid file that is a link was used";
  for (const std::string& name : planted) {
    SCOPED_TRACE(name);
    EXPECT_EQ(victimText(name), contentOf(victimOf(name)));
    EXPECT_EQ(S_IFREG | 0644u, lmodeOf(victimOf(name)));
    if (name == "sim.log") {
      // The stand-in emulator writes no log; the link is gone all the same.
      EXPECT_EQ(0u, lmodeOf(folder + "/" + name));
      continue;
    }
    // The client's output and pid file are written as the client starts,
    // which may be after the demo ended.
    EXPECT_TRUE(eventually([&] { return lmodeOf(folder + "/" + name) == (S_IFREG | 0600u); }))
        << std::oct << lmodeOf(folder + "/" + name);
  }
  EXPECT_EQ(contentOf(std::string(AMBERLIN_SOURCE_DIR) + "/data/demo/amlinconfig"),
            contentOf(folder + "/home/.amlinconfig"));
  EXPECT_NE(std::string::npos, contentOf(folder + "/home/.amlinsave").find("UserName:\t\tDEMO/ORG\n"));
  EXPECT_EQ("simserver: listening on 127.0.0.1:5150\n", contentOf(folder + "/sim.out"));
  EXPECT_TRUE(fs::is_empty(victimDir));
}

}  // namespace
