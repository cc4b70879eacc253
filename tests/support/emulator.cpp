/*
 * Runs simserver as a child process and reads the files it writes. The constructor makes a private
 * temporary directory, starts the process with its standard output sent to a file there, and polls
 * that file until the ready line names an acceptable port. Each call to log() reads the log file
 * again and splits every line into unescaped fields, and events() filters those lines. stop() ends
 * the process, then reports sanitizer findings and refused commands as test failures; the
 * destructor also deletes the directory.
 */
#include "emulator.h"

#include "process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(30);
// The client's service port. Starting the emulator on it at the default host without the ctest
// lock fails at once.
constexpr int kServicePort = 5150;
const std::string kDefaultHost = "127.0.0.1";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Looks for the ready line among the complete lines of `text`; returns the
// announced port, or -1.
int findReadyPort(const std::string& text, const std::string& host) {
  const std::string kReadyPrefix = "simserver: listening on " + host + ":";
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) return -1;
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, kReadyPrefix.size(), kReadyPrefix) == 0) {
      std::string digits = line.substr(kReadyPrefix.size());
      if (!digits.empty() && digits.size() <= 5 &&
          digits.find_first_not_of("0123456789") == std::string::npos) {
        return std::atoi(digits.c_str());
      }
    }
    start = nl + 1;
  }
}

}  // namespace

std::string unescapeLogField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    // A backslash at the very end of the field has no sequence to form, so it is copied as it is.
    if (c != '\\' || i + 1 >= field.size()) {
      out += c;
      continue;
    }
    char next = field[i + 1];
    if (next == '\\') {
      out += '\\';
      ++i;
    } else if (next == 't') {
      out += '\t';
      ++i;
    } else if (next == 'n') {
      out += '\n';
      ++i;
    } else if (next == 'x' && i + 3 < field.size() && hexValue(field[i + 2]) >= 0 &&
               hexValue(field[i + 3]) >= 0) {
      out += static_cast<char>(hexValue(field[i + 2]) * 16 + hexValue(field[i + 3]));
      i += 3;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> splitLogLine(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    // When no TAB is found, tab is npos, and substr takes the rest of the line. An empty line
    // gives one empty field, and "a\t" gives "a" and "".
    fields.push_back(unescapeLogField(line.substr(start, tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

Emulator::Emulator(EmulatorOptions options) : malformedExpected_(options.malformedExpected) {
  const char* unlocked = std::getenv("AMBERLIN_PORT_UNLOCKED");
  if (options.port == kServicePort && options.host == kDefaultHost && unlocked != nullptr &&
      *unlocked != '\0') {
    ADD_FAILURE() << "Emulator: this test uses port " << kServicePort
                  << " but runs without the ctest lock amberlin_port: mark its group PORT (or "
                     "name it in PORT_TESTS) in tests/CMakeLists.txt";
    return;
  }
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
  std::string templ =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/amlsimXXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    ADD_FAILURE() << "Emulator: mkdtemp: " << std::strerror(errno);
    return;
  }
  dir_ = templ;
  logPath_ = dir_ + "/sim.log";
  stdoutPath_ = dir_ + "/stdout.txt";
  deliverDir_ = dir_ + "/deliver";
  if (mkdir(deliverDir_.c_str(), 0700) != 0) {
    ADD_FAILURE() << "Emulator: cannot create " << deliverDir_ << ": " << std::strerror(errno);
    return;
  }

  // The parent closes this descriptor right after spawning, so that only the child keeps the file
  // open for writing.
  const int out = open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    ADD_FAILURE() << "Emulator: cannot create " << stdoutPath_ << ": " << std::strerror(errno);
    return;
  }

  std::vector<std::string> argv = {SIMSERVER_PATH, "--host", options.host,
                                   "--port", std::to_string(options.port),
                                   "--mailbox", options.mailbox,
                                   "--log", logPath_,
                                   "--deliver", deliverDir_};
  if (options.dumpStore) {
    dumpPath_ = dir_ + "/store.dump";
    argv.push_back("--dump-store");
    argv.push_back(dumpPath_);
  }
  for (const std::string& f : options.faults) {
    argv.push_back("--fault");
    argv.push_back(f);
  }
  argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());

  std::string error;
  pid_ = spawnProcess(argv, out, -1, -1, error, sanitizerLog_.environment());
  close(out);
  if (pid_ < 0) {
    ADD_FAILURE() << "Emulator: cannot start " << SIMSERVER_PATH << ": " << error;
    return;
  }

  // Polls every 2 ms and leaves on the ready line, on the child's exit, or on the 30 s limit,
  // whichever comes first.
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  for (;;) {
    const int announced = findReadyPort(readFile(stdoutPath_), options.host);
    // With port 0 any announced port is accepted. Otherwise the line must name the requested port,
    // or the loop keeps waiting.
    if (announced >= 0 && (options.port == 0 || announced == options.port)) {
      port_ = announced;
      ok_ = true;
      return;
    }
    int status = 0;
    if (processEnded(pid_, &status)) {
      // The child is already reaped here, so pid_ is cleared so that stop() does not try to end it
      // again.
      pid_ = -1;
      exitStatus_ = status;
      ADD_FAILURE() << "Emulator: simserver ended (" << describeStatus(status)
                    << ") before listening; it printed:\n"
                    << readFile(stdoutPath_);
      sanitizerLog_.check("simserver");
      return;
    }
    if (std::chrono::steady_clock::now() >= until) {
      ADD_FAILURE() << "Emulator: simserver not listening on " << options.host << ":" << options.port
                    << " within 30 s; it printed:\n"
                    << readFile(stdoutPath_);
      stop();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

Emulator::~Emulator() {
  stop();
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

void Emulator::stop() {
  // pid_ is positive only while the child runs. A second stop() only clears ok_, so the checks
  // below are reported once.
  if (pid_ > 0) {
    exitStatus_ = stopProcess(pid_, std::chrono::seconds(3));
    pid_ = -1;
    sanitizerLog_.check("simserver");
    if (!malformedExpected_) {
      for (const char* refused : {"malformed-command", "malformed-transfer"}) {
        // Each refused line becomes one failure, with its fields joined by spaces.
        for (const auto& line : events(refused)) {
          std::string text;
          for (const auto& f : line) text += (text.empty() ? "" : " ") + f;
          ADD_FAILURE() << "Emulator: the client sent what a server refuses: " << text;
        }
      }
    }
  }
  ok_ = false;
}

// Example: the first call writes ".tmp000001", then renames it to "000001.msg". The rename within
// one directory is atomic, so the emulator never sees a half-written file under its final name.
bool Emulator::deliver(const std::string& login, const std::string& storeLines) {
  if (deliverDir_.empty()) return false;
  char number[16];
  std::snprintf(number, sizeof number, "%06u", ++deliveries_);
  const std::string temp = deliverDir_ + "/.tmp" + number;
  const std::string finalPath = deliverDir_ + "/" + number + ".msg";
  const std::string text = "user\t" + login + "\n" + storeLines;
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A write interrupted by a signal is retried. A zero-byte write counts as a failure, so the
    // loop cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), finalPath.c_str()) != 0) ok = false;
  // On any failure the temporary file is removed, and the delivery number is not reused.
  if (!ok) unlink(temp.c_str());
  return ok;
}

std::string Emulator::storeDump() const {
  // The dump exists only once the child has stopped, so a running emulator yields "".
  if (pid_ > 0 || dumpPath_.empty()) return "";
  return readFile(dumpPath_);
}

std::string Emulator::output() const { return stdoutPath_.empty() ? "" : readFile(stdoutPath_); }

std::vector<std::vector<std::string>> Emulator::log() const {
  std::vector<std::vector<std::string>> lines;
  if (logPath_.empty()) return lines;
  const std::string text = readFile(logPath_);
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    // Lines are read from the file anew on each call, so earlier results are not updated later.
    if (nl == std::string::npos) break;  // an unfinished last line is left out
    lines.push_back(splitLogLine(text.substr(start, nl - start)));
    start = nl + 1;
  }
  return lines;
}

std::vector<std::vector<std::string>> Emulator::events(const std::string& name) const {
  std::vector<std::vector<std::string>> out;
  for (auto& fields : log()) {
    if (!fields.empty() && fields[0] == name) out.push_back(std::move(fields));
  }
  return out;
}

}  // namespace testsupport
