// Running the built program (XAMBERLIN_PATH) as a separate process, and
// driving its windows from outside with xdotool, for the whole-program
// tests of this group.
//
// Include GoogleTest before this header.
#pragma once

#include "process.h"

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace programtest {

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
// expression), waiting at most 20 s; 0 when none appeared.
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
// Gives the window the keyboard focus, then types the text or presses the
// keys.
void typeInto(unsigned long window, const std::string& text);
void keyInto(unsigned long window, const std::string& keys);
// What the window manager's Close sends: WM_DELETE_WINDOW.
void sendDeleteWindow(unsigned long window);

}  // namespace programtest
