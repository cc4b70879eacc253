// scripts/demo.sh and its folder: it works only in a folder of its user's
// that nobody else can write, refuses any other at once with one line
// (before it installs or builds anything), and writes nothing in its folder
// through a link.
//
// A folder is taken only when the demo made it (it holds the marker file
// .amberlin-demo) or it is empty. Without a display of the user's the demo's
// own X server takes only clients with the demo's cookie.
//
// The script runs from a copy in a small tree of stand-ins: scripts/setup.sh
// notes that it ran, `cmake` does nothing, build/simserver/simserver only
// prints that it listens and the installed xamberlin ends at once. The demo's
// folder is pointed elsewhere with AMBERLIN_DEMO_DIR.
#include <gtest/gtest.h>

#include "process.h"

#include <algorithm>
#include <atomic>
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
#include <set>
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

  // Runs `bash scripts/demo.sh [arg]` with the demo's folder at `folder`
  // (and DISPLAY set to `display`; empty: unset).
  DemoRun run(const std::string& folder, const std::string& arg = "", const std::string& display = ":99") const {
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
         {"DISPLAY", display},
         {"XAUTHORITY", ""}});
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
  EXPECT_EQ(S_IFREG | 0600u, lmodeOf(folder + "/.amberlin-demo")) << "the folder is not marked as the demo's";
}

TEST(DemoFolder, TakesAFolderItMadeOrAnEmptyOne) {
  const struct {
    const char* name;
    bool marked;  // holds the marker of an earlier run
    const char* folderSuffix;
    bool oldRun = false;  // holds what a demo run before the marker left
  } cases[] = {
      {"made by an earlier run", true, ""},
      {"made by an earlier run, named with trailing slashes", true, "//"},
      {"an empty folder of ours", false, ""},
      {"left by a demo run before the marker", false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoTree tree;
    ASSERT_GT(tree.bait(), 0);
    const std::string folder = tree.root() + "/amberlin-demo";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, chmod(folder.c_str(), 0755));
    if (c.marked) {
      writeFile(folder + "/.amberlin-demo", "", 0600);
      writeFile(folder + "/sim.out", "an earlier run\n", 0600);
    }
    if (c.oldRun) {
      writeFile(folder + "/sim.out", "an earlier run\n", 0644);
      writeFile(folder + "/shot.png", "png\n", 0644);
      writeFile(folder + "/another.png", "png\n", 0644);
      ASSERT_EQ(0, mkdir((folder + "/home").c_str(), 0755));
      writeFile(folder + "/home/.amlinsave", "saved\n", 0644);
      ASSERT_EQ(0, mkdir((folder + "/deliver").c_str(), 0755));
    }
    const DemoRun r = tree.run(folder + c.folderSuffix);
    EXPECT_TRUE(fs::exists(tree.setupMark())) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(S_IFDIR | 0700u, lmodeOf(folder));
    EXPECT_EQ(S_IFREG | 0600u, lmodeOf(folder + "/.amberlin-demo"));
    EXPECT_EQ(0u, lmodeOf(folder + "/sim.out")) << "the files of the earlier run are left";
  }
}

TEST(DemoFolder, RefusesALinkNamedWithATrailingSlash) {
  for (const char* arg : {"", "--stop"}) {
    SCOPED_TRACE(*arg ? "with --stop" : "a run");
    DemoTree tree;
    ASSERT_GT(tree.bait(), 0);
    const std::string link = tree.root() + "/amberlin-demo";
    const std::string real = tree.root() + "/real";
    // The link's target would pass every other check: ours, 0700, marked.
    ASSERT_EQ(0, mkdir(real.c_str(), 0700));
    ASSERT_EQ(0, chmod(real.c_str(), 0750));
    writeFile(real + "/.amberlin-demo", "", 0600);
    writeFile(real + "/simserver.pid", std::to_string(tree.bait()) + "\n", 0600);
    ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));

    const DemoRun r = tree.run(link + "/", arg);
    expectRefused(tree, r, link);
    EXPECT_NE(std::string::npos, r.err.find("is a symbolic link, not a folder")) << r.err;
    EXPECT_EQ(S_IFDIR | 0750u, lmodeOf(real)) << "the link's target was changed";
    EXPECT_TRUE(fs::exists(real + "/simserver.pid"));
  }
}

TEST(DemoFolder, RefusesAFolderItDidNotMake) {
  // Folders of ours that nobody else can write, such as / or /usr, with
  // something in them and no marker of the demo's (or a marker that is not
  // a plain file of ours).
  const struct {
    const char* name;
    std::function<void(const std::string& folder, const std::string& elsewhere)> fill;
  } cases[] = {
      {"a folder of other files",
       [](const std::string& folder, const std::string&) { writeFile(folder + "/notes", "keep\n", 0644); }},
      {"the files of an old demo and another",
       [](const std::string& folder, const std::string&) {
         writeFile(folder + "/sim.log", "start\n", 0600);
         writeFile(folder + "/shot.png", "png\n", 0600);
         ASSERT_EQ(0, mkdir((folder + "/home").c_str(), 0700));
         writeFile(folder + "/.profile", "keep\n", 0600);
       }},
      {"the marker a link to a file of ours",
       [](const std::string& folder, const std::string& elsewhere) {
         writeFile(elsewhere, "", 0600);
         ASSERT_EQ(0, symlink(elsewhere.c_str(), (folder + "/.amberlin-demo").c_str()));
       }},
      {"the marker a folder",
       [](const std::string& folder, const std::string&) {
         ASSERT_EQ(0, mkdir((folder + "/.amberlin-demo").c_str(), 0700));
       }},
  };
  for (const char* arg : {"", "--stop"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (*arg ? " with --stop" : ""));
      DemoTree tree;
      ASSERT_GT(tree.bait(), 0);
      const std::string folder = tree.root() + "/scratch";
      ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
      ASSERT_EQ(0, chmod(folder.c_str(), 0755));
      c.fill(folder, tree.root() + "/elsewhere");
      if (HasFatalFailure()) return;
      writeFile(folder + "/simserver.pid", std::to_string(tree.bait()) + "\n", 0600);

      const DemoRun r = tree.run(folder, arg);
      expectRefused(tree, r, folder);
      EXPECT_NE(std::string::npos, r.err.find("is not a folder the demo made")) << r.err;
      EXPECT_EQ(S_IFDIR | 0755u, lmodeOf(folder)) << "the folder was changed";
      EXPECT_TRUE(fs::exists(folder + "/simserver.pid"));
    }
  }
}

TEST(DemoFolder, RefusesAFolderInAPathOthersCanChange) {
  // The demo's folder is <root>/shared/amberlin-demo, marked and ours, with
  // a pid file: only the folders above it are at fault. `prepare` makes
  // <root>/shared (and <root>/above, a folder it may lead to) and says which
  // folder the refusal should name.
  struct Case {
    const char* name;
    std::function<std::string(const std::string& root)> prepare;
  };
  const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  std::vector<Case> cases = {
      {"a parent writable by others (0777)",
       [](const std::string& root) {
         EXPECT_EQ(0, chmod((root + "/shared").c_str(), 0777));
         return root + "/shared";
       }},
      {"a parent writable by its group (0770)",
       [](const std::string& root) {
         EXPECT_EQ(0, chmod((root + "/shared").c_str(), 0770));
         return root + "/shared";
       }},
      {"a grandparent writable by others",
       [](const std::string& root) {
         EXPECT_EQ(0, chmod(root.c_str(), 0757));
         return root;
       }},
      {"a parent that is a link to a folder writable by others",
       [](const std::string& root) {
         fs::rename(root + "/shared", root + "/above/shared");
         EXPECT_EQ(0, chmod((root + "/above").c_str(), 0777));
         EXPECT_EQ(0, symlink((root + "/above/shared").c_str(), (root + "/shared").c_str()));
         return root + "/above";
       }},
  };
  if (nobody != nullptr) {
    cases.push_back({"a parent of another user's, shut to others", [nobody](const std::string& root) {
                       EXPECT_EQ(0, chown((root + "/shared").c_str(), nobody->pw_uid, nobody->pw_gid));
                       return root + "/shared";
                     }});
    // Links of another user's: they can point them elsewhere at any time,
    // however trusted the folder they lead to now.
    cases.push_back({"a parent that is another user's link to a folder of root's", [nobody](const std::string& root) {
                       fs::rename(root + "/shared", root + "/above/shared");
                       EXPECT_EQ(0, symlink((root + "/above/shared").c_str(), (root + "/shared").c_str()));
                       EXPECT_EQ(0, lchown((root + "/shared").c_str(), nobody->pw_uid, nobody->pw_gid));
                       return root + "/shared";
                     }});
    cases.push_back({"a link of root's whose text leads through another user's link",
                     [nobody](const std::string& root) {
                       fs::rename(root + "/shared", root + "/above/shared");
                       EXPECT_EQ(0, symlink((root + "/above").c_str(), (root + "/via").c_str()));
                       EXPECT_EQ(0, lchown((root + "/via").c_str(), nobody->pw_uid, nobody->pw_gid));
                       EXPECT_EQ(0, symlink((root + "/via/shared").c_str(), (root + "/shared").c_str()));
                       return root + "/via";
                     }});
  }
  for (const char* arg : {"", "--stop"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (*arg ? " with --stop" : ""));
      DemoTree tree;
      ASSERT_GT(tree.bait(), 0);
      ASSERT_EQ(0, mkdir((tree.root() + "/above").c_str(), 0755));
      ASSERT_EQ(0, mkdir((tree.root() + "/shared").c_str(), 0755));
      ASSERT_EQ(0, mkdir((tree.root() + "/shared/amberlin-demo").c_str(), 0700));
      writeFile(tree.root() + "/shared/amberlin-demo/.amberlin-demo", "", 0600);
      writeFile(tree.root() + "/shared/amberlin-demo/simserver.pid", std::to_string(tree.bait()) + "\n", 0600);
      const std::string culprit = c.prepare(tree.root());
      if (HasFailure()) return;
      const std::string folder = tree.root() + "/shared/amberlin-demo";

      const DemoRun r = tree.run(folder, arg);
      expectRefused(tree, r, folder);
      EXPECT_NE(std::string::npos, r.err.find("it lies in " + culprit + ", which ")) << r.err;
      EXPECT_EQ(S_IFREG | 0600u, lmodeOf(folder + "/simserver.pid"));
    }
  }
}

TEST(DemoFolder, TakesAFolderInStickyOrPrivateFolders) {
  // <root>/tmp is a folder like /tmp: writable by all, sticky; <root>/link
  // leads to it; <root>/mine is shut to others.
  const char* const parents[] = {"tmp", "link", "mine"};
  for (const char* parent : parents) {
    SCOPED_TRACE(parent);
    DemoTree tree;
    ASSERT_GT(tree.bait(), 0);
    ASSERT_EQ(0, mkdir((tree.root() + "/tmp").c_str(), 0700));
    ASSERT_EQ(0, chmod((tree.root() + "/tmp").c_str(), 01777));
    ASSERT_EQ(0, symlink((tree.root() + "/tmp").c_str(), (tree.root() + "/link").c_str()));
    ASSERT_EQ(0, mkdir((tree.root() + "/mine").c_str(), 0755));
    const std::string folder = tree.root() + "/" + parent + "/amberlin-demo";
    const DemoRun r = tree.run(folder);
    EXPECT_TRUE(fs::exists(tree.setupMark())) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(S_IFDIR | 0700u, lmodeOf(folder));
  }
}

// Runs argv with the environment changes: true when it ended with status 0.
bool runs(const std::vector<std::string>& argv, const testsupport::EnvironmentChanges& env) {
  std::string error;
  const pid_t pid = testsupport::spawnProcess(argv, -1, -1, -1, error, env);
  if (pid < 0) return false;
  int status = -1;
  if (!eventually([&] { return testsupport::processEnded(pid, &status); })) status = testsupport::stopProcess(pid);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool onPath(const std::string& name) {
  return runs({"sh", "-c", "command -v " + name + " >/dev/null"}, {});
}

// Runs argv and gives its standard output ("" when it failed).
std::string outputOf(const std::vector<std::string>& argv) {
  const int out = testsupport::anonymousLogFile();
  std::string error;
  const pid_t pid = testsupport::spawnProcess(argv, out, -1, -1, error);
  int status = -1;
  if (pid >= 0 && !eventually([&] { return testsupport::processEnded(pid, &status); }))
    status = testsupport::stopProcess(pid);
  std::string text = testsupport::readLogFile(out);
  close(out);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

// Reads the command line and the environment of every process, over and
// over, until it is stopped: what a local user sees of the others'
// processes.
class ProcessWatcher {
 public:
  ProcessWatcher() : thread_([this] { watch(); }) {}
  ~ProcessWatcher() { stop(); }
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Whether `secret` stood in any command line or environment seen; the
  // first such text in `where`.
  bool saw(const std::string& secret, std::string* where) const {
    for (const std::string& text : seen_) {
      if (text.find(secret) != std::string::npos) {
        *where = text;
        return true;
      }
    }
    return false;
  }
  size_t sweeps() const { return sweeps_; }

 private:
  void watch() {
    while (!stopping_) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        for (const char* what : {"/cmdline", "/environ"}) {
          std::string text = contentOf(entry.path().string() + what);
          std::replace(text.begin(), text.end(), '\0', ' ');
          if (!text.empty()) seen_.insert(name + what + ": " + text);
        }
      }
      ++sweeps_;
    }
  }
  std::atomic<bool> stopping_{false};
  std::set<std::string> seen_;
  size_t sweeps_ = 0;
  std::thread thread_;
};

TEST(DemoDisplay, ItsOwnXServerTakesOnlyClientsWithItsCookie) {
  for (const char* tool : {"Xvfb", "xauth", "mcookie", "xdpyinfo"}) {
    if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  }
  DemoTree tree;
  ASSERT_GT(tree.bait(), 0);
  tree.setSetupStatus(0);
  // The real Xvfb; stand-ins for the window manager and the tools that drive
  // the client, which note the X cookie file they were given. The stand-in
  // xdotool finds no login window: the demo ends there, its X server left
  // running.
  writeFile(tree.root() + "/bin/mwm", "#!/bin/sh\nexit 0\n", 0755);
  writeFile(tree.root() + "/bin/xprop", "#!/bin/sh\necho window\n", 0755);
  writeFile(tree.root() + "/bin/xdotool",
            "#!/bin/sh\nprintf '%s\\n' \"$XAUTHORITY\" >>\"" + tree.root() + "/xdotool-auth\"\nexit 1\n", 0755);
  // The real xauth, taking its time as on a busy machine, so that whatever
  // it is given stays to be seen for a while.
  const std::string xauth = outputOf({"sh", "-c", "command -v xauth"});
  ASSERT_FALSE(xauth.empty());
  writeFile(tree.root() + "/bin/xauth", "#!/bin/sh\nsleep 0.5\nexec " + xauth.substr(0, xauth.find('\n')) + " \"$@\"\n",
            0755);
  const std::string folder = tree.root() + "/amberlin-demo";

  ProcessWatcher watcher;
  const DemoRun r = tree.run(folder, "", "");
  watcher.stop();
  pid_t xvfb = -1;
  {
    std::istringstream in(contentOf(folder + "/xvfb.pid"));
    in >> xvfb;
  }
  // Whatever happens below, the X server goes with the test.
  struct StopServer {
    pid_t pid;
    ~StopServer() {
      if (pid > 0 && contentOf("/proc/" + std::to_string(pid) + "/comm") == "Xvfb\n") kill(pid, SIGTERM);
    }
  } stop{xvfb};
  ASSERT_GT(xvfb, 0) << r.out << r.err;
  EXPECT_NE(std::string::npos, r.err.find("no login window appeared")) << r.out << r.err;

  // The display is the one whose lock file names the demo's server.
  std::string display;
  for (int n = 0; n < 1000 && display.empty(); ++n) {
    std::istringstream lock(contentOf("/tmp/.X" + std::to_string(n) + "-lock"));
    pid_t owner = -1;
    if (lock >> owner && owner == xvfb) display = ":" + std::to_string(n);
  }
  ASSERT_FALSE(display.empty()) << "no X lock file names the demo's Xvfb (" << xvfb << ")";

  const std::string cookie = folder + "/xauth";
  EXPECT_EQ(S_IFREG | 0600u, lmodeOf(cookie));
  // "host/unix:5  MIT-MAGIC-COOKIE-1  <32 hex digits>": the secret never
  // stood on a command line or in an environment while the demo ran.
  {
    std::istringstream entry(outputOf({"xauth", "-f", cookie, "list"}));
    std::string where, protocol, secret;
    entry >> where >> protocol >> secret;
    EXPECT_EQ("MIT-MAGIC-COOKIE-1", protocol);
    ASSERT_EQ(32u, secret.size()) << "no cookie in " << cookie;
    std::string seenIn;
    EXPECT_GT(watcher.sweeps(), 0u);
    EXPECT_FALSE(watcher.saw(secret, &seenIn)) << "the X cookie was readable in " << seenIn;
  }
  EXPECT_EQ(cookie + "\n", contentOf(tree.root() + "/xdotool-auth")) << "xdotool was not given the cookie";
  EXPECT_FALSE(runs({"xdpyinfo"}, {{"DISPLAY", display}, {"XAUTHORITY", "/dev/null"}}))
      << "a client without the cookie connected to " << display;
  EXPECT_TRUE(runs({"xdpyinfo"}, {{"DISPLAY", display}, {"XAUTHORITY", cookie}}))
      << "a client with the demo's cookie could not connect to " << display;

  const DemoRun stopped = tree.run(folder, "--stop", "");
  EXPECT_TRUE(stopped.exitedWith(0)) << stopped.err;
  EXPECT_TRUE(eventually([&] { return contentOf("/proc/" + std::to_string(xvfb) + "/comm") != "Xvfb\n"; }))
      << "--stop left the demo's X server running";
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
  writeFile(folder + "/.amberlin-demo", "", 0600);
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
