// Running the built program (XAMBERLIN_PATH) as a separate process, and
// driving its windows from outside with xdotool, for the whole-program
// tests of this group.
//
// Include GoogleTest before this header.
#pragma once

#include "process.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace programtest {

// How long these tests wait for what the program does (a window that comes
// or goes, its end, a command at the emulator, a file it writes). Generous,
// for a loaded machine: a wait that passes returns as soon as it may.
constexpr int kWaitSeconds = 30;

// Checks `done` every 50 ms until it holds or `seconds` have passed; returns
// done(). What the program does is awaited so, never for a fixed time.
bool waitFor(const std::function<bool()>& done, int seconds = kWaitSeconds);

// A temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  void write(const std::string& name, const std::string& content) const;
  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

struct RunOptions {
  std::string argv0 = XAMBERLIN_PATH;   // the program is always XAMBERLIN_PATH
  std::vector<std::string> args{};      // after argv[0]
  // Environment changes: a value sets the variable; an empty value unsets it.
  std::vector<std::pair<std::string, std::string>> env{};
};

// The program running under test. The destructor stops it when it still
// runs. A sanitizer report of the program (or of a child it forked) fails
// the test once the program has ended or been stopped (see SanitizerLog in
// process.h).
class Program {
 public:
  explicit Program(const RunOptions& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits at most `seconds` for the program to end. True when it ended; its
  // wait status goes to *status.
  bool waitExit(int seconds, int* status);
  bool running();
  std::string out() const;
  std::string err() const;
  // What it wrote, for failure messages.
  std::string describe() const;

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool ended_ = false;
  int status_ = -1;
  testsupport::SanitizerLog sanitizerLog_;
};

// The options that run the program against this test's files: HOME, the
// built catalogue and resource file. The site files are the installed ones.
RunOptions programOptions(const std::string& home);

// True when /usr/lib/amlin holds the shipped site files (cmake --install).
bool siteFilesInstalled();

struct CommandResult {
  int status = -1;   // wait status
  std::string out;   // standard output, the last newline removed
  bool ok() const;   // ended with exit status 0
};
// Runs "timeout <seconds> xdotool <args>" on $DISPLAY.
CommandResult xdotool(const std::vector<std::string>& args, int seconds = 20);

// The first visible window whose name matches the pattern (a regular
// expression), waiting at most kWaitSeconds; 0 when none appeared.
unsigned long waitForWindow(const std::string& namePattern);
// True when a visible window with that name exists now.
bool windowShown(const std::string& namePattern);
std::string windowName(unsigned long window);
// Width and height of the window.
std::pair<int, int> windowSize(unsigned long window);
// Clicks at x, y inside the window (relative to its top-left corner).
void clickIn(unsigned long window, int x, int y);
// Double-clicks there: two clicks 80 ms apart.
void doubleClickIn(unsigned long window, int x, int y);
// Gives the window the keyboard focus, then types the text (UTF-8; a
// character that the keyboard map lacks is given a key of its own first)
// or presses the keys.
void typeInto(unsigned long window, const std::string& text);
void keyInto(unsigned long window, const std::string& keys);
// The text of the PRIMARY selection as the owner gives it in the type
// STRING (ISO 8859-1); "<no selection>" when nobody owns it or it cannot be
// had so.
std::string primarySelection();
// Waits until the PRIMARY selection holds `part` (the program has selected
// what was asked of it); returns the selection then or at the deadline.
std::string waitForSelection(const std::string& part);
// The place and size of every window inside the window, and which are
// mapped: what the program's layout of it shows (the window's own size is
// the window manager's).
std::vector<int> layoutOf(unsigned long window);
// Waits until the layout of the window is no longer `before` and has then
// stayed the same for a moment: the program has laid the window out anew
// (after a resize, a sash dragged). False when it did not.
bool waitForNewLayout(unsigned long window, const std::vector<int>& before);
// Waits until a menu is posted (a pop-up window of the program's on the
// screen, which holds the keyboard), so that keys go to the menu.
bool waitForPostedMenu();
// What the window manager's Close sends: WM_DELETE_WINDOW.
void sendDeleteWindow(unsigned long window);
// Waits (at most kWaitSeconds) until a visible window with that name exists
// (shown) or none does (not shown).
bool waitShown(const std::string& namePattern, bool shown);
// The share of one CPU that the process used over `seconds` of wall time
// (1.0 when its times cannot be read): a program that spins uses a whole one.
double cpuShare(pid_t pid, int seconds);

// ---- Steps many sessions begin with ----

// The save file of the user DEMO/ORG on the emulator at 127.0.0.1.
inline const std::string kDemoSaveFile = "UserName:\t\tDEMO/ORG\nServerName:\t\t127.0.0.1\n";

// The middle of line `line` (1 is the first) of the list of the Filing
// Cabinet or a folder window: with the site's font a line is about 15
// pixels high and line 1 is at y 76.
constexpr int listLineY(int line) { return 76 + 15 * (line - 1); }

// Each step below waits for its window. When one does not come, the helper
// records a fatal failure (with program.describe()) and returns 0: the
// caller stops with ASSERT_NE(result, 0u).

// Types the password "amberlin" into the login window and presses Return:
// the control panel's window.
unsigned long logIn(const Program& program);
// Clicks the panel's third button: the Filing Cabinet's window.
unsigned long openFilingCabinet(const Program& program, unsigned long panel);
// Clicks the panel's first button: the In Tray's window.
unsigned long openInTray(const Program& program, unsigned long panel);
// Opens the Filing Cabinet, double-clicks its second line, Projects, then
// line `line` of Projects: the window named like `windowPattern` that this
// opens. *projects, when given, gets the Projects window.
unsigned long openFromProjects(const Program& program, unsigned long panel, int line,
                               const std::string& windowPattern, unsigned long* projects = nullptr);

}  // namespace programtest
