/*
 * Starts, watches and stops the tests' child processes and collects what they write. spawnProcess
 * resolves the program and builds argv and the environment (through environmentWith) before
 * forking, then points the child's output at descriptors such as those from anonymousLogFile,
 * which readLogFile reads back. processEnded polls and reaps, stopProcess escalates from SIGTERM
 * to SIGKILL, and describeStatus turns the resulting status into text. SanitizerLog owns a
 * temporary folder: its environment() goes to spawnProcess, and later reports() or check() read
 * the report files the children left there, check() quoting each file only once across calls.
 */
#include "process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

// A name with a slash is used as it is; otherwise each PATH entry is tried in order and the first
// executable candidate wins, an empty result meaning none was found.
std::string findInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // Using <= lets a trailing ':' yield one last empty entry: for "/bin:" (size 5) it tries /bin,
  // then "." at start 5, after which start is 6 and the loop ends.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

// Keeps every entry of environ whose name is not in changes, then appends NAME=VALUE for each
// change with a value, so {"DISPLAY",""} drops DISPLAY and adds nothing.
std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // An entry without '=' gives npos, so its whole text counts as the name.
    const std::string name = entry.substr(0, entry.find('='));
    const bool changed = std::any_of(changes.begin(), changes.end(),
                                     [&](const auto& c) { return c.first == name; });
    if (!changed) env.push_back(entry);
  }
  for (const auto& c : changes) {
    if (!c.second.empty()) env.push_back(c.first + "=" + c.second);
  }
  return env;
}

pid_t spawnProcess(const std::vector<std::string>& argv, int stdoutFd, int stderrFd,
                   int keepFd, std::string& error, const EnvironmentChanges& env) {
  if (argv.empty()) {
    error = "no program given";
    return -1;
  }
  const std::string program = findInPath(argv[0]);
  if (program.empty()) {
    error = argv[0] + ": not found in PATH";
    return -1;
  }
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> environment = environmentWith(env);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // O_CLOEXEC keeps this descriptor itself out of the program; the copy that dup2 puts on standard
  // input has no such flag and survives exec.
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (devNull < 0) {
    error = std::string("open /dev/null: ") + std::strerror(errno);
    return -1;
  }
  // Taken before fork so the child can tell whether the parent it was forked from still exists.
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    close(devNull);
    return -1;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // PR_SET_PDEATHSIG only acts on a parent death after it is set, so a parent that died between
    // fork and prctl is caught here.
    if (getppid() != parent) _exit(127);  // the parent is already gone
    // Children start with default signal handling and nothing blocked.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGALRM, &dfl, nullptr);
    sigaction(SIGPIPE, &dfl, nullptr);
    sigaction(SIGTERM, &dfl, nullptr);
    sigaction(SIGCHLD, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    alarm(0);
    dup2(devNull, STDIN_FILENO);
    // dup2 onto a descriptor it already is does nothing, so the case where the given descriptor
    // already is 1 or 2 is left to the fcntl calls below.
    if (stdoutFd >= 0 && stdoutFd != STDOUT_FILENO) dup2(stdoutFd, STDOUT_FILENO);
    if (stderrFd >= 0 && stderrFd != STDERR_FILENO) dup2(stderrFd, STDERR_FILENO);
    // Clears close-on-exec, which dup2 clears on its target but which a descriptor passed as it
    // already is may still carry.
    if (stdoutFd == STDOUT_FILENO) fcntl(STDOUT_FILENO, F_SETFD, 0);
    if (stderrFd == STDERR_FILENO) fcntl(STDERR_FILENO, F_SETFD, 0);
    // Used for a descriptor the program is told about by number, such as the write end of the
    // -displayfd pipe.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execve(program.c_str(), args.data(), envp.data());
    static const char msg[] = "testsupport: exec failed\n";
    ssize_t r = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)r;
    _exit(127);
  }
  // The child has its own copy on standard input; the parent's is no longer needed.
  close(devNull);
  return pid;
}

// WNOHANG makes waitpid return 0 while the child runs, which gives false; an interrupted call is
// retried.
bool processEnded(pid_t pid, int* status) {
  int st = 0;
  pid_t r;
  do {
    r = waitpid(pid, &st, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid) {
    if (status != nullptr) *status = st;
    return true;
  }
  // r < 0 (ECHILD): not our child any more, count it as ended.
  if (r < 0 && status != nullptr) *status = -1;
  return r < 0;
}

int stopProcess(pid_t pid, std::chrono::milliseconds grace) {
  // Zero or negative would make kill signal a process group or every process, so such a pid is
  // refused.
  if (pid <= 0) return -1;
  int status = 0;
  // A child that has already ended is reaped without being signalled.
  if (processEnded(pid, &status)) return status;
  kill(pid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + grace;
  // Polls every 5 ms; with a grace of 0 the loop never runs and SIGKILL follows at once.
  while (std::chrono::steady_clock::now() < until) {
    if (processEnded(pid, &status)) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  pid_t r;
  do {
    // After SIGKILL the wait blocks until the child is gone.
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r == pid ? status : -1;
}

int anonymousLogFile() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/amltestXXXXXX";
  int fd = mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // Unlinked at once, so the file disappears when its last descriptor, the parent's or a child's,
  // is closed.
  unlink(templ.c_str());
  return fd;
}

std::string readLogFile(int fd, size_t limit) {
  if (fd < 0) return {};
  struct stat st;
  if (fstat(fd, &st) != 0) return {};
  const off_t size = st.st_size;
  // Only the tail is read: for a size of 10000 and a limit of 8192, reading starts at offset 1808.
  const off_t from = size > static_cast<off_t>(limit) ? size - static_cast<off_t>(limit) : 0;
  std::string out(static_cast<size_t>(size - from), '\0');
  // pread leaves the shared file offset alone, so a child still writing to the file keeps
  // appending at its end.
  ssize_t n = pread(fd, out.data(), out.size(), from);
  // A failed read (-1) gives an empty string; a short one trims the buffer.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

SanitizerLog::SanitizerLog() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/amlsanXXXXXX";
  // On failure dir_ stays empty, and environment(), reports() and check() then give {}, "" and
  // true.
  if (mkdtemp(templ.data()) == nullptr) {
    ADD_FAILURE() << "SanitizerLog: mkdtemp: " << std::strerror(errno);
    return;
  }
  dir_ = templ;
}

SanitizerLog::~SanitizerLog() {
  if (dir_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

EnvironmentChanges SanitizerLog::environment() const {
  if (dir_.empty()) return {};
  EnvironmentChanges changes;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    std::string options = value != nullptr ? value : "";
    // Any options already set come first, e.g. "detect_leaks=1" becomes
    // "detect_leaks=1:log_path=<dir>/report".
    if (!options.empty()) options += ':';
    // The last setting of an option wins.
    options += "log_path=" + dir_ + "/report";
    changes.emplace_back(name, options);
  }
  return changes;
}

namespace {

// The report files in the folder, sorted by name.
std::vector<std::string> reportFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error_code form a missing or unreadable folder yields no files instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    // rfind from position 0 is a prefix test: only names starting with "report." count.
    if (name.rfind("report.", 0) == 0) files.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting keeps the quoted reports in a stable order.
  std::sort(files.begin(), files.end());
  return files;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::string SanitizerLog::reports() const {
  if (dir_.empty()) return {};
  std::string text;
  for (const std::string& file : reportFiles(dir_)) {
    text += "---- " + file + "\n" + fileText(file);
    // Keeps each file's text ending in a newline so the next "----" header starts its own line.
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  return text;
}

bool SanitizerLog::check(const std::string& who) {
  if (dir_.empty()) return true;
  std::string text;
  for (const std::string& file : reportFiles(dir_)) {
    // A file already quoted is skipped even if it has grown since.
    if (std::find(seen_.begin(), seen_.end(), file) != seen_.end()) continue;
    seen_.push_back(file);
    text += "---- " + file + "\n" + fileText(file);
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  if (text.empty()) return true;
  ADD_FAILURE() << "sanitizer report from " << who << ":\n" << text;
  return false;
}

std::string describeStatus(int status) {
  // The -1 that processEnded and stopProcess give for a child they could not reap.
  if (status < 0) return "unknown";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  // Neither exited nor killed by a signal, e.g. a stop status: the raw number is shown.
  return "status " + std::to_string(status);
}

}  // namespace testsupport
