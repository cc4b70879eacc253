// The emulator's event log (--log FILE) records what clients send, scrambled
// passwords among it: it is created (or replaced by a file of) mode 0600
// whatever the umask, and a symbolic link, a second name of another file, a
// FIFO or another user's file at its path is refused before anything starts.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A folder of the test's own under $TMPDIR or /tmp, removed at the end.
class TempDir {
 public:
  // mkdtemp replaces the XXXXXX in place; if it fails path_ stays empty, which each test checks
  // before use. An empty TMPDIR is treated like an unset one.
  TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/amllogXXXXXX";
    if (mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  // The error_code overload keeps remove_all from throwing out of the destructor.
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets the process's umask for the scope (children started in it inherit it).
class ScopedUmask {
 public:
  // umask returns the previous mask, which the destructor puts back, so later cases run under the
  // mask they expect.
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

// The temporary ofstream is flushed and closed at the end of its statement, before chmod sets the
// exact mode whatever the umask was at creation. A failed ASSERT here returns only from this
// helper.
void writeFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// lstat reports the link itself rather than its target. The mask keeps the permission and
// set-id/sticky bits and drops the file type. A failure returns an all-ones value that matches no
// expected mode.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return static_cast<mode_t>(-1);
  return st.st_mode & 07777;
}

// Runs the emulator with `log` as its log until it ends, or starts
// listening, or 30 s pass; `ended` tells whether it ended by itself.
struct StartResult {
  // True only when the emulator exited by itself before the wait ended.
  bool ended = false;
  // The wait status, either as collected when it ended or as returned by stopProcess.
  int status = -1;
  // Everything the emulator wrote to standard output and standard error.
  std::string said;
};

// Both output streams go to one anonymous file, so the refusal message and "listening on" are read
// from the same place. On a failed setup the result keeps ended false and status -1.
StartResult startWithLog(const std::string& log) {
  StartResult r;
  const int out = testsupport::anonymousLogFile();
  if (out < 0) {
    ADD_FAILURE() << "no log file for the emulator's output";
    return r;
  }
  std::string error;
  const pid_t pid = testsupport::spawnProcess(
      {SIMSERVER_PATH, "--host", "127.0.0.1", "--port", "0", "--mailbox",
       std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", "--log", log},
      out, out, -1, error);
  if (pid <= 0) {
    ADD_FAILURE() << error;
    close(out);
    return r;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The assignment in the condition records why the loop stopped. It stops when the process ends,
  // when it starts listening, or when 30 s have passed, whichever comes first.
  while (!(r.ended = testsupport::processEnded(pid, &r.status)) &&
         testsupport::readLogFile(out).find("listening on") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // An emulator that is still running has accepted the log, and it is stopped here so that it does
  // not outlive the test.
  if (!r.ended) r.status = testsupport::stopProcess(pid);
  r.said = testsupport::readLogFile(out);
  close(out);
  return r;
}

// umask only masks bits when a file is created, so an existing file keeps its mode. For example,
// 0604 under umask 077 stays 0604 unless the emulator changes it. Every case still expects 0600.
TEST(EmulatorLog, IsTheOwnersAloneWhateverTheUmask) {
  const struct {
    const char* name;
    mode_t umask;
    bool exists;
    mode_t before;  // of an existing log
  } cases[] = {
      {"new, umask 022", 022, false, 0},
      {"new, umask 000", 000, false, 0},
      {"existing 0644, umask 022", 022, true, 0644},
      {"existing 0666, umask 000", 000, true, 0666},
      {"existing 0604, umask 077", 077, true, 0604},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string log = dir.path() + "/sim.log";
    const std::string earlier = "start\tof an earlier run\n";
    if (c.exists) writeFile(log, earlier, c.before);
    {
      // The inner scope ends the emulator and restores the umask before the mode is read.
      ScopedUmask mask(c.umask);
      testsupport::Emulator sim({.port = 0, .extraArgs = {"--log", log}});
      ASSERT_TRUE(sim.ok());
    }
    EXPECT_EQ(0600u, modeOf(log));
    if (c.exists) {
      // rfind with position 0 returns 0 only when the log begins with the earlier run's text.
      EXPECT_EQ(0u, contentOf(log).rfind(earlier, 0)) << "the log is appended to, not replaced";
    }
  }
}

// Each starting mode gives some read or write bit to the group or to others. A descriptor opened
// under such a mode keeps reaching the same inode after a chmod. For that reason the test expects
// a new file under the old name, not a narrowed one.
TEST(EmulatorLog, AnOpenLogReadableByOthersIsReplacedNotNarrowed) {
  for (const mode_t before : {0644u, 0640u, 0620u, 0606u}) {
    SCOPED_TRACE(testing::Message() << "existing " << std::oct << before);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string log = dir.path() + "/sim.log";
    const std::string earlier = "start\tof an earlier run\n";
    writeFile(log, earlier, before);
    // Someone who opened the log while others could read it.
    const int reader = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    // Records the inode and mode that the early reader holds, for comparison after the emulator
    // has run.
    struct stat old {};
    ASSERT_EQ(0, fstat(reader, &old));
    {
      testsupport::Emulator sim({.port = 0, .extraArgs = {"--log", log}});
      ASSERT_TRUE(sim.ok());
      // A connection, which the log records.
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(fd, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(static_cast<uint16_t>(sim.port()));
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(0, connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at)) << std::strerror(errno);
      // The search starts after the earlier run's bytes, so only a new connect record counts.
      // Reaching the 20 s limit fails nothing here; the find after the stop reports it.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (contentOf(log).find("connect\n", earlier.size()) == std::string::npos &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      close(fd);
    }
    struct stat now {};
    ASSERT_EQ(0, lstat(log.c_str(), &now));
    // Compares the whole st_mode, so both a regular file and exactly 0600 are required.
    EXPECT_EQ(S_IFREG | 0600u, now.st_mode);
    // A single link shows the replacement took the name's place, not an added name beside the old
    // file.
    EXPECT_EQ(1u, now.st_nlink);
    EXPECT_EQ(0u, contentOf(log).rfind(earlier, 0)) << "what the log held is kept";
    EXPECT_NE(std::string::npos, contentOf(log).find("connect\n", earlier.size())) << "the connection was not logged";
    // The reader's file is no longer the log, and gets nothing more.
    ASSERT_EQ(0, fstat(reader, &old));
    EXPECT_NE(old.st_ino, now.st_ino) << "the log was narrowed in place";
    EXPECT_EQ(S_IFREG | before, old.st_mode);
    EXPECT_EQ(static_cast<off_t>(earlier.size()), old.st_size) << "the reader of the old file got the log";
    close(reader);
    // No copy left beside it.
    size_t names = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++names;
    EXPECT_EQ(1u, names);
  }
}

// Runs with both a private (0600) and a shared (0644) other file, so that a second name is refused
// whatever that file's mode is.
TEST(EmulatorLog, RefusesAPathWithOtherLinks) {
  for (const mode_t mode : {0600u, 0644u}) {
    SCOPED_TRACE(testing::Message() << "the other file " << std::oct << mode);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string other = dir.path() + "/notes";
    const std::string log = dir.path() + "/sim.log";
    const std::string text = "a file of the same user\n";
    writeFile(other, text, mode);
    // The hard link gives the log path and the other file the same inode, with a link count of 2,
    // which is the count the refusal message must name.
    ASSERT_EQ(0, link(other.c_str(), log.c_str()));

    const StartResult r = startWithLog(log);
    EXPECT_TRUE(r.ended) << "the emulator started with a second name of another file as its log; it said:\n"
                         << r.said;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << testsupport::describeStatus(r.status);
    EXPECT_NE(std::string::npos, r.said.find("simserver: cannot open log " + log + ": it has other names (2 links)"))
        << r.said;
    // Neither the content nor the mode of the other file may change.
    EXPECT_EQ(text, contentOf(other));
    EXPECT_EQ(mode, modeOf(other));
  }
}

// Covers a link to an existing file and a dangling link. The dangling case shows whether opening
// the path would create the target.
TEST(EmulatorLog, RefusesALinkAtItsPath) {
  const struct {
    const char* name;
    bool targetExists;
  } cases[] = {
      {"a link to an existing file", true},
      {"a link to a file not there yet", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string target = dir.path() + "/victim";
    const std::string log = dir.path() + "/sim.log";
    const std::string victimText = "not the emulator's\n";
    if (c.targetExists) writeFile(target, victimText, 0644);
    // The symbolic link is created before the emulator starts, so the check happens on its first
    // open of the path.
    ASSERT_EQ(0, symlink(target.c_str(), log.c_str()));

    const int out = testsupport::anonymousLogFile();
    ASSERT_GE(out, 0);
    std::string error;
    const pid_t pid = testsupport::spawnProcess(
        {SIMSERVER_PATH, "--host", "127.0.0.1", "--port", "0", "--mailbox",
         std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", "--log", log},
        out, out, -1, error);
    ASSERT_GT(pid, 0) << error;
    // It ends at once; one that starts listening instead has taken the link.
    int status = -1;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(ended = testsupport::processEnded(pid, &status)) &&
           testsupport::readLogFile(out).find("listening on") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) status = testsupport::stopProcess(pid);
    const std::string said = testsupport::readLogFile(out);
    close(out);
    EXPECT_TRUE(ended) << "the emulator started with a link as its log; it said:\n" << said;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << testsupport::describeStatus(status);
    EXPECT_NE(std::string::npos, said.find("simserver: cannot open log " + log + ": it is a symbolic link"))
        << said;
    EXPECT_EQ(std::string::npos, said.find("listening on")) << said;
    if (c.targetExists) {
      EXPECT_EQ(victimText, contentOf(target));
      EXPECT_EQ(0644u, modeOf(target));
    } else {
      // A target that now exists would mean the path was followed through the link.
      EXPECT_FALSE(std::filesystem::exists(target)) << "the link's target was created";
    }
    struct stat st {};
    ASSERT_EQ(0, lstat(log.c_str(), &st));
    // The link must still be a link after the emulator ends; it has not been replaced or removed.
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left as it is";
  }
}

// A plain open for writing blocks on a FIFO with no reader, and succeeds when a reader waits. Both
// cases are run on the same FIFO, which is created once.
TEST(EmulatorLog, RefusesAFifoAtItsPathWithoutBlocking) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string log = dir.path() + "/sim.log";
  ASSERT_EQ(0, mkfifo(log.c_str(), 0600));
  for (const bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "a reader waits on the FIFO" : "nobody reads the FIFO");
    int reader = -1;
    if (withReader) {
      // O_NONBLOCK lets this read-only open return at once instead of waiting for a writer.
      reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0) << std::strerror(errno);
    }
    const StartResult r = startWithLog(log);
    EXPECT_TRUE(r.ended) << "the emulator blocked on or started with a FIFO as its log; it said:\n" << r.said;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << testsupport::describeStatus(r.status);
    EXPECT_NE(std::string::npos, r.said.find("simserver: cannot open log " + log + ": it is not a regular file"))
        << r.said;
    EXPECT_EQ(std::string::npos, r.said.find("listening on")) << r.said;
    if (reader >= 0) {
      char buf[64];
      // On this non-blocking FIFO, a read returns 0 with no writer and -1 with an idle writer.
      // Either way no bytes arrived, so any result up to 0 passes.
      EXPECT_LE(read(reader, buf, sizeof buf), 0) << "the FIFO's reader got the log";
      close(reader);
    }
    struct stat st {};
    ASSERT_EQ(0, lstat(log.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it is";
  }
}

TEST(EmulatorLog, RefusesAnotherUsersFile) {
  // chown to another user needs root, so without it the test is skipped rather than failed.
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root (CI runs as root)";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nullptr, nobody);
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string log = dir.path() + "/sim.log";
  const std::string theirs = "a file of another user\n";
  writeFile(log, theirs, 0644);
  // Hands the file to the "nobody" account. The checks that follow require that owner, the content
  // and mode 0644 to be left as they were.
  ASSERT_EQ(0, chown(log.c_str(), nobody->pw_uid, nobody->pw_gid));

  const StartResult r = startWithLog(log);
  EXPECT_TRUE(r.ended) << "the emulator started with another user's file as its log; it said:\n" << r.said;
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << testsupport::describeStatus(r.status);
  EXPECT_NE(std::string::npos, r.said.find("simserver: cannot open log " + log + ": it belongs to another user"))
      << r.said;
  EXPECT_EQ(theirs, contentOf(log));
  struct stat st {};
  ASSERT_EQ(0, lstat(log.c_str(), &st));
  EXPECT_EQ(nobody->pw_uid, st.st_uid);
  EXPECT_EQ(S_IFREG | 0644u, st.st_mode);
}

}  // namespace
