/*
 * Runs the program under test as a child of the test process and drives its X windows as a user
 * would. Program starts XAMBERLIN_PATH through startChild, with its stdout and stderr in two
 * anonymous log files and the sanitizer's variables added to the environment, and checks the
 * sanitizer log once the child is reaped or stopped. Key presses, clicks and window searches go
 * through xdotool, each run under the timeout command, while the selection, layout, menu and
 * keyboard-map helpers each open a short-lived Xlib connection of their own. The helpers at the
 * end build on these: logIn turns the login window into the panel, and the panel's buttons open
 * the Filing Cabinet, the In Tray or an item of the Projects folder.
 */
#include <gtest/gtest.h>

#include "programrun.h"

#include "process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace programtest {

// Polls every 50 ms; at the deadline done is asked once more, so a condition that became true
// during the last sleep still counts.
bool waitFor(const std::function<bool()>& done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place, so on
  // success templ holds the new directory's path.
  std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/amlprogXXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when the directory is gone or
  // cannot be removed.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void TempDir::write(const std::string& name, const std::string& content) const {
  // trunc makes a second write of the same name replace the content rather than add to it.
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << content;
  // Checking the stream after the write catches both a file that could not be opened and a write
  // that failed.
  if (!out) ADD_FAILURE() << "cannot write " << file(name);
}

bool TempDir::exists(const std::string& name) const {
  return access(file(name).c_str(), F_OK) == 0;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

pid_t startChild(const std::string& program, const std::vector<std::string>& argv,
                 const std::vector<std::string>& env, int outFd, int errFd) {
  // The argument and environment arrays are built before fork, so the child allocates nothing
  // between fork and execve; both end in the null pointer execve requires.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // O_CLOEXEC keeps this descriptor out of the program, which gets /dev/null only through the dup2
  // onto stdin, since dup2's new descriptor does not keep the flag.
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  // Flushing every stdio stream before fork keeps buffered output from being written twice, once
  // by each process.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The kernel kills the child when the test process dies; the getppid check covers a parent
    // that died before prctl took effect, when the child has already been reparented.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // execve resets caught signals but keeps ignored ones, the signal mask and a pending alarm, so
    // these are reset here to give the program the default state whatever the test process set up.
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
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    // execve returns only on failure; 127 is the status shells use for a command that could not be
    // run.
    execve(program.c_str(), args.data(), envp.data());
    _exit(127);
  }
  if (devNull >= 0) close(devNull);
  return pid;
}

}  // namespace

Program::Program(const RunOptions& options) {
  outFd_ = testsupport::anonymousLogFile();
  errFd_ = testsupport::anonymousLogFile();
  // The program's argv[0] comes first, then the options' arguments in order.
  std::vector<std::string> argv{options.argv0};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  testsupport::EnvironmentChanges env = options.env;
  const testsupport::EnvironmentChanges sanitizer = sanitizerLog_.environment();
  env.insert(env.end(), sanitizer.begin(), sanitizer.end());
  pid_ = startChild(XAMBERLIN_PATH, argv, testsupport::environmentWith(env), outFd_, errFd_);
  if (pid_ <= 0) ADD_FAILURE() << "cannot start " << XAMBERLIN_PATH;
}

Program::~Program() {
  // A program still running when the object goes is stopped with a 500 ms grace; ended_ means
  // running() has already reaped it.
  if (pid_ > 0 && !ended_) testsupport::stopProcess(pid_, std::chrono::milliseconds(500));
  if (pid_ > 0) sanitizerLog_.check("xamberlin");
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

bool Program::running() {
  if (pid_ <= 0 || ended_) return false;
  // processEnded reaps the child and fills status_; ended_ then keeps later calls from asking
  // about a pid that is no longer theirs.
  if (testsupport::processEnded(pid_, &status_)) {
    ended_ = true;
    sanitizerLog_.check("xamberlin");
  }
  return !ended_;
}

// Polls every 20 ms; on a timeout it returns false without touching status, and with no child at
// all it returns false at once.
bool Program::waitExit(int seconds, int* status) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (running()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (status != nullptr) *status = status_;
  return ended_;
}

// Each stream is read up to 1 MiB (1 << 20 bytes).
std::string Program::out() const { return testsupport::readLogFile(outFd_, 1 << 20); }
std::string Program::err() const { return testsupport::readLogFile(errFd_, 1 << 20); }

std::string Program::describe() const {
  return "program stdout:\n" + out() + "\nprogram stderr:\n" + err();
}

std::string testLanguage() {
  const char* lang = std::getenv("AMBERLIN_TEST_LANG");
  return lang != nullptr ? lang : "";
}

RunOptions programOptions(const std::string& home) {
  RunOptions options;
  // The LC_ variables are emptied so LANG, taken from AMBERLIN_TEST_LANG, alone picks the
  // language; %N in NLSPATH stands for the catalogue's name, and X resources come from the source
  // tree's data directory.
  options.env = {{"HOME", home},
                 {"NLSPATH", std::string(AMBERLIN_CATALOGUE_DIR) + "/%N"},
                 {"LANG", testLanguage()},
                 {"LC_ALL", ""},
                 {"LC_CTYPE", ""},
                 {"LC_MESSAGES", ""},
                 {"XAPPLRESDIR", std::string(AMBERLIN_SOURCE_DIR) + "/data/"}};
  return options;
}

bool siteFilesInstalled() {
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // An unreadable file yields a fixed marker instead of empty text, so a missing file never
    // equals an empty one, though two missing files compare equal.
    return in ? ss.str() : std::string("\x01missing");
  };
  // Each of the three installed files must match its copy in the source tree byte for byte; one
  // difference fails.
  for (const char* name : {"access", "amlinsave", "amlinconfig"}) {
    if (read(std::string("/usr/lib/amlin/") + name) !=
        read(std::string(AMBERLIN_SOURCE_DIR) + "/data/site/" + name))
      return false;
  }
  return true;
}

// Only a normal exit with status 0 counts; the timeout command's 124 on expiry, or a death by
// signal, does not.
bool CommandResult::ok() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

CommandResult xdotool(const std::vector<std::string>& args, int seconds) {
  CommandResult result;
  // timeout kills xdotool after `seconds`, so a hung xdotool cannot stall the test.
  std::vector<std::string> argv{"timeout", std::to_string(seconds), "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const int outFd = testsupport::anonymousLogFile();
  std::string error;
  // The text given to type is UTF-8, whatever this process's locale.
  const pid_t pid = testsupport::spawnProcess(argv, outFd, -1, -1, error, {{"LC_ALL", "C.UTF-8"}});
  if (pid < 0) {
    ADD_FAILURE() << "cannot run xdotool: " << error;
    close(outFd);
    return result;
  }
  // timeout ends xdotool after `seconds`; this wait is only a backstop.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
  while (!testsupport::processEnded(pid, &result.status)) {
    if (std::chrono::steady_clock::now() >= until) {
      result.status = testsupport::stopProcess(pid);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.out = testsupport::readLogFile(outFd, 1 << 16);
  close(outFd);
  while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
  return result;
}

unsigned long waitForWindow(const std::string& namePattern) {
  // A window that goes away while xdotool walks the tree (another program's,
  // closing) makes that search fail with BadWindow: search again until the
  // deadline rather than give up.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
  while (std::chrono::steady_clock::now() < until) {
    // --onlyvisible limits the search to viewable windows; each attempt has 5 s.
    CommandResult found = xdotool({"search", "--onlyvisible", "--name", namePattern}, 5);
    if (found.ok() && !found.out.empty()) {
      // xdotool prints one decimal window id per line; the first line's id is returned.
      return std::strtoul(found.out.substr(0, found.out.find('\n')).c_str(), nullptr, 10);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // 0 means no matching window appeared in kWaitSeconds.
  return 0;
}

bool windowShown(const std::string& namePattern) {
  CommandResult found = xdotool({"search", "--onlyvisible", "--name", namePattern});
  return found.ok() && !found.out.empty();
}

std::string windowName(unsigned long window) {
  return xdotool({"getwindowname", std::to_string(window)}).out;
}

std::pair<int, int> windowSize(unsigned long window) {
  CommandResult geometry = xdotool({"getwindowgeometry", "--shell", std::to_string(window)});
  int width = 0;
  int height = 0;
  std::istringstream lines(geometry.out);
  for (std::string line; std::getline(lines, line);) {
    // getwindowgeometry --shell prints lines such as WIDTH=400; rfind at position 0 is a prefix
    // test, and offsets 6 and 7 skip "WIDTH=" and "HEIGHT=". A missing line leaves 0.
    if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
  }
  return {width, height};
}

// The pointer is moved without --sync: when it is already at the place
// (a second click there), xdotool's wait for it to move lasts 15 s, which a
// loaded machine stretches past the command's time limit. The move and the
// clicks reach the server in order all the same.
void clickIn(unsigned long window, int x, int y) {
  // With --window the coordinates are relative to that window; the move and the click run in one
  // xdotool call.
  CommandResult r = xdotool({"mousemove", "--window", std::to_string(window),
                             std::to_string(x), std::to_string(y), "click", "1"});
  EXPECT_TRUE(r.ok()) << "xdotool click ended with " << testsupport::describeStatus(r.status);
}

void doubleClickIn(unsigned long window, int x, int y) {
  // Two presses of button 1, 80 ms apart, in one xdotool call.
  CommandResult r = xdotool({"mousemove", "--window", std::to_string(window),
                             std::to_string(x), std::to_string(y), "click", "--repeat", "2",
                             "--delay", "80", "1"});
  EXPECT_TRUE(r.ok()) << "xdotool double click ended with " << testsupport::describeStatus(r.status);
}

std::string primarySelection() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return "<no display>";
  // XConvertSelection needs a requestor window to receive the property and the SelectionNotify, so
  // a 1x1 window that is never mapped serves.
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display, "AMBERLIN_TEST_SELECTION", False);
  XConvertSelection(display, XA_PRIMARY, XA_STRING, property, window, CurrentTime);
  XFlush(display);
  std::string out = "<no answer>";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    XEvent event;
    // SelectionNotify arrives whatever the event mask; the non-blocking check lets the loop keep
    // its 5 s limit.
    if (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // "<no answer>" remains when no reply comes in 5 s; "<no selection>" when the owner refused
    // (property None) or the data is not 8-bit.
    out = "<no selection>";
    if (event.xselection.property == None) break;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 1 << 22 allows up to 16 MiB; True deletes the
    // property once read.
    if (XGetWindowProperty(display, window, property, 0, 1L << 22, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        format == 8 && data != nullptr) {
      out.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    break;
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return out;
}

// Returns the last selection read even when part never appeared in it, so a failing test can print
// what was there.
std::string waitForSelection(const std::string& part) {
  std::string selection;
  waitFor([&] {
    selection = primarySelection();
    return selection.find(part) != std::string::npos;
  });
  return selection;
}

namespace {

// A window may go while its tree is walked: its errors are ignored.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The windows inside the window, and theirs, in the tree's order.
void addLayout(Display* display, Window window, std::vector<int>& out) {
  // Each window adds five numbers, x, y, width, height and map_state, then its own subtree, depth
  // first.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // A child that went away between XQueryTree and this call is skipped.
    if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    out.insert(out.end(), {attributes.x, attributes.y, attributes.width, attributes.height,
                           attributes.map_state});
    addLayout(display, children[i], out);
  }
  if (children != nullptr) XFree(children);
}

}  // namespace

std::vector<int> layoutOf(unsigned long window) {
  std::vector<int> out;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return out;
  // XSync before restoring the handler makes any error still to arrive go to ignoreXError rather
  // than to Xlib's default handler, which ends the process.
  const XErrorHandler previous = XSetErrorHandler(ignoreXError);
  addLayout(display, window, out);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return out;
}

// True once the layout differs from before and has then stayed unchanged for 300 ms; each change
// restarts the 300 ms, so a window that resizes in two steps is reported only after the second
// settles, and a return to before never counts.
bool waitForNewLayout(unsigned long window, const std::vector<int>& before) {
  std::vector<int> last = before;
  auto since = std::chrono::steady_clock::now();
  return waitFor([&] {
    const std::vector<int> now = layoutOf(window);
    if (now != last) {
      last = now;
      since = std::chrono::steady_clock::now();
      return false;
    }
    return now != before && std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(300);
  });
}

bool waitForPostedMenu() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const XErrorHandler previous = XSetErrorHandler(ignoreXError);
  // A menu is an override-redirect window on the root, mapped while posted.
  const bool posted = waitFor([display] {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
      return false;
    bool found = false;
    // The loop stops at the first viewable override-redirect child of the root.
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes{};
      found = XGetWindowAttributes(display, children[i], &attributes) != 0 &&
              attributes.override_redirect && attributes.map_state == IsViewable;
    }
    if (children != nullptr) XFree(children);
    return found;
  });
  // XSync before restoring the handler, for the same reason as in layoutOf.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return posted;
}

namespace {

// The keysyms of the characters of UTF-8 text beyond ASCII.
std::vector<KeySym> keysymsBeyondAscii(const std::string& text) {
  std::vector<KeySym> out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The length comes from the leading byte alone: below 0x80 one byte, from 0xF0 four, from 0xE0
    // three, any other byte two.
    const int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    // ASCII and a sequence cut off by the end of the text add no keysym.
    if (length > 1 && i + length <= text.size()) {
      // The mask keeps the payload bits of the leading byte (0x1F, 0x0F, 0x07). For "é", C3 A9
      // gives 3 << 6 | 0x29 = 0xE9, keysym 0xE9; for "€", E2 82 AC gives 0x20AC, keysym
      // 0x010020AC.
      unsigned long code = byte & (0x3F >> (length - 1));
      for (int k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      // Latin-1 characters have keysyms of their own number; others are
      // Unicode keysyms.
      out.push_back(code <= 0xFF ? code : 0x01000000 | code);
    }
    i += length;
  }
  return out;
}

// Gives each character of the text that the keyboard map lacks a keycode of
// its own there. Otherwise xdotool lends a spare keycode the character for
// one key press and takes it back at once: a program that reads the key
// after that (on a loaded machine) reads another character or none.
void mapCharacters(const std::string& text) {
  const std::vector<KeySym> wanted = keysymsBeyondAscii(text);
  if (wanted.empty()) return;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(display, &minCode, &maxCode);
  for (KeySym symbol : wanted) {
    int perCode = 0;
    // The map is read again for each symbol because the previous symbol may have taken a free
    // keycode.
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    if (map == nullptr) break;
    bool present = false;
    int freeCode = 0;
    // present is set when any level of any keycode holds the symbol; freeCode ends as the highest
    // keycode whose levels are all NoSymbol.
    for (int code = minCode; code <= maxCode; ++code) {
      bool empty = true;
      for (int level = 0; level < perCode; ++level) {
        const KeySym s = map[(code - minCode) * perCode + level];
        present = present || s == symbol;
        empty = empty && s == NoSymbol;
      }
      if (empty) freeCode = code;
    }
    XFree(map);
    if (present) continue;
    // With no free keycode left, the remaining characters are left to xdotool's own handling.
    if (freeCode == 0) break;
    KeySym symbols[2] = {symbol, symbol};
    // The symbol goes in both of the keycode's first two levels, so it comes out whether or not
    // Shift is taken as held.
    XChangeKeyboardMapping(display, freeCode, 2, symbols, 1);
    XSync(display, False);
  }
  XCloseDisplay(display);
}

}  // namespace

void typeInto(unsigned long window, const std::string& text) {
  mapCharacters(text);
  CommandResult focus = xdotool({"windowfocus", "--sync", std::to_string(window)});
  EXPECT_TRUE(focus.ok()) << "xdotool windowfocus ended with "
                          << testsupport::describeStatus(focus.status);
  // mapCharacters has already run, so each character beyond ASCII has a key of its own; 20 ms
  // separates key presses.
  CommandResult r = xdotool({"type", "--delay", "20", text});
  EXPECT_TRUE(r.ok()) << "xdotool type ended with " << testsupport::describeStatus(r.status);
}

void keyInto(unsigned long window, const std::string& keys) {
  CommandResult focus = xdotool({"windowfocus", "--sync", std::to_string(window)});
  EXPECT_TRUE(focus.ok()) << "xdotool windowfocus ended with "
                          << testsupport::describeStatus(focus.status);
  // keys are xdotool key names such as "Return"; no keyboard mapping is changed for them.
  CommandResult r = xdotool({"key", keys});
  EXPECT_TRUE(r.ok()) << "xdotool key ended with " << testsupport::describeStatus(r.status);
}

bool waitShown(const std::string& namePattern, bool shown) {
  return waitFor([&] { return windowShown(namePattern) == shown; });
}

namespace {

// The CPU time (user and system) the process has used so far, in clock
// ticks; -1 when it cannot be read.
long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The fields after the command name, which is in parentheses.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string w; fields >> w;) f.push_back(w);
  // Fields 14 and 15 of the file (utime, stime) are 12 and 13 here.
  if (f.size() < 14) return -1;
  // The list starts at the file's third field, so field n is f[n - 3]: utime (14) is f[11] and
  // stime (15) is f[12].
  return std::stol(f[11]) + std::stol(f[12]);
}

}  // namespace

double cpuShare(pid_t pid, int seconds) {
  const long before = cpuTicks(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const long after = cpuTicks(pid);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (before < 0 || after < 0) return 1.0;
  // The share is ticks over ticks per second over wall time: 50 ticks in 1.0 s at 100 ticks per
  // second gives 0.5. An unreadable count gives 1.0, as if the process were busy throughout.
  return static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
}

void sendDeleteWindow(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW is what a window manager sends for its close
  // button; with no event mask it goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
}

unsigned long logIn(const Program& program) {
  unsigned long panel = 0;
  // ASSERT_ macros return from the enclosing function, which must return void, so they sit in a
  // lambda; a failure leaves panel at 0.
  [&] {
    // The patterns are regular expressions: the login window's name starts with "Amberlin user",
    // while the panel's is exactly "Amberlin".
    const unsigned long login = waitForWindow("^Amberlin user");
    ASSERT_NE(login, 0u) << program.describe();
    typeInto(login, "amberlin");
    keyInto(login, "Return");
    panel = waitForWindow("^Amberlin$");
    ASSERT_NE(panel, 0u) << program.describe();
  }();
  return panel;
}

namespace {

// Clicks the panel's button at y: the window named like the pattern.
unsigned long openFromPanel(const Program& program, unsigned long panel, int y,
                            const std::string& windowPattern) {
  unsigned long opened = 0;
  [&] {
    // Panel buttons are found by y alone at x = 50: 110 for the Filing Cabinet and 54 for the In
    // Tray below.
    clickIn(panel, 50, y);
    opened = waitForWindow(windowPattern);
    ASSERT_NE(opened, 0u) << program.describe();
  }();
  return opened;
}

}  // namespace

unsigned long openFilingCabinet(const Program& program, unsigned long panel) {
  return openFromPanel(program, panel, 110, "^Filing Cabinet$");
}

unsigned long openInTray(const Program& program, unsigned long panel) {
  return openFromPanel(program, panel, 54, "^In Tray$");
}

unsigned long openFromProjects(const Program& program, unsigned long panel, int line,
                               const std::string& windowPattern, unsigned long* projects) {
  unsigned long opened = 0;
  [&] {
    const unsigned long cabinet = openFilingCabinet(program, panel);
    ASSERT_NE(cabinet, 0u);
    // The cabinet's second list line opens the Projects folder; the caller's line then opens an
    // item in it, and projects receives the folder's id when not null.
    doubleClickIn(cabinet, 60, listLineY(2));
    const unsigned long folder = waitForWindow("^Folder - Projects$");
    ASSERT_NE(folder, 0u) << program.describe();
    if (projects != nullptr) *projects = folder;
    doubleClickIn(folder, 60, listLineY(line));
    opened = waitForWindow(windowPattern);
    ASSERT_NE(opened, 0u) << program.describe();
  }();
  return opened;
}

}  // namespace programtest
