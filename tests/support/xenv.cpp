// GoogleTest before any X header: X.h defines None, Bool, Status, True and
// False as macros.
#include "xenv.h"

#include "process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport {
namespace {

// Bounds both the wait for Xvfb's display number and the wait for mwm's property; the failure
// messages say "30 s", so they must change with it.
constexpr auto kStartLimit = std::chrono::seconds(30);

// Process-wide state shared by the environment's SetUp and TearDown and the window-manager
// functions; -1 marks no child or no log.
pid_t g_xvfbPid = -1;
int g_xvfbLog = -1;
pid_t g_wmPid = -1;
int g_wmLog = -1;
bool g_ownServer = false;
// True while some window manager is known to manage the display, whether the mwm started here or
// one that was already there.
bool g_wmPresent = false;

// Reads the display number Xvfb writes to the -displayfd pipe: digits up to a
// newline, possibly in several writes.
bool readDisplayNumber(int fd, std::string& number, std::string& error) {
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  std::string got;
  for (;;) {
    // The poll timeout is recomputed each round, so the total wait stays within kStartLimit
    // however many partial reads arrive.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error = "no display number from Xvfb within 30 s (read \"" + got + "\")";
      return false;
    }
    struct pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0) {
      if (errno == EINTR) continue;
      error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    // A timeout goes back to the deadline check at the top, which then fails.
    if (r == 0) continue;
    char buf[64];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error = std::string("read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      error = "Xvfb closed the display pipe without a display number (read \"" + got + "\")";
      return false;
    }
    // Writes are gathered until a newline: "9" and then "9\n" give "99".
    got.append(buf, static_cast<size_t>(n));
    size_t nl = got.find('\n');
    if (nl != std::string::npos) {
      number = got.substr(0, nl);
      // Accepts only a non-empty run of decimal digits before the newline.
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        error = "unexpected display number from Xvfb: \"" + number + "\"";
        return false;
      }
      return true;
    }
  }
}

bool hasMotifWmInfo(Display* dpy) {
  // With only_if_exists True, None means no client ever interned the name, so no such property can
  // be on the root window.
  Atom atom = XInternAtom(dpy, "_MOTIF_WM_INFO", True);
  if (atom == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int r = XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 2, False, AnyPropertyType,
                             &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  // A property that is absent comes back with type None.
  return r == Success && type != None;
}

bool g_accessError = false;
// Records BadAccess and returns 0, so that and every other error are ignored while this handler is
// installed.
int catchAccessError(Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) g_accessError = true;
  return 0;
}

// True when some client (a window manager) holds SubstructureRedirect on the
// root window. Only called while no mwm of ours is starting: holding the
// redirect for a moment would make a starting window manager give up.
bool windowManagerRunning(Display* dpy) {
  // Flushes earlier requests first so any error they cause reaches the previous handler, not this
  // one.
  XSync(dpy, False);
  XErrorHandler previous = XSetErrorHandler(catchAccessError);
  g_accessError = false;
  // Only one client may select SubstructureRedirect on a window; while another holds it the server
  // answers BadAccess, which the XSync below makes arrive before the flag is read.
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureRedirectMask);
  XSync(dpy, False);
  const bool taken = g_accessError;
  if (!taken) {
    // Gives the redirect up again at once when it was granted to us.
    XSelectInput(dpy, DefaultRootWindow(dpy), NoEventMask);
    XSync(dpy, False);
  }
  XSetErrorHandler(previous);
  return taken;
}

void closeLog(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// A non-empty DISPLAY from outside is used as it is, and nothing is started or later stopped.
void XEnvironment::SetUp() {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') {
    g_ownServer = false;
    return;
  }

  int fds[2];
  // The pipe is close-on-exec; only the write end is kept open in Xvfb, through keepFd.
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0) << "pipe2: " << std::strerror(errno);
  g_xvfbLog = anonymousLogFile();
  std::string error;
  g_xvfbPid = spawnProcess({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                            "1280x1024x24", "-nolisten", "tcp"},
                           g_xvfbLog, g_xvfbLog, fds[1], error);
  // With the parent's copy of the write end closed, the read sees end-of-file if Xvfb dies before
  // writing, which readDisplayNumber reports.
  close(fds[1]);
  if (g_xvfbPid < 0) {
    close(fds[0]);
    closeLog(g_xvfbLog);
    GTEST_FAIL() << "cannot start Xvfb: " << error;
  }
  std::string number;
  const bool ok = readDisplayNumber(fds[0], number, error);
  close(fds[0]);
  if (!ok) {
    // Xvfb is stopped before its output is read, so the log holds everything it wrote.
    const int status = stopProcess(g_xvfbPid);
    g_xvfbPid = -1;
    const std::string output = readLogFile(g_xvfbLog);
    closeLog(g_xvfbLog);
    GTEST_FAIL() << error << "; Xvfb ended with " << describeStatus(status) << "; its output:\n"
                 << output;
  }
  const std::string name = ":" + number;
  // XOpenDisplay(nullptr) and the children started later find the server through this variable.
  setenv("DISPLAY", name.c_str(), 1);
  g_ownServer = true;
}

void XEnvironment::TearDown() {
  // The window manager goes before the server it is connected to.
  if (g_wmPid > 0) {
    // mwm notices SIGTERM only when an X event wakes it up; it keeps no state
    // worth a clean exit, so it is killed at once.
    stopProcess(g_wmPid, std::chrono::milliseconds(0));
    g_wmPid = -1;
  }
  closeLog(g_wmLog);
  g_wmPresent = false;
  if (g_xvfbPid > 0) {
    stopProcess(g_xvfbPid);
    g_xvfbPid = -1;
  }
  closeLog(g_xvfbLog);
  // Only a DISPLAY that SetUp set is removed; one from outside is left as it was.
  if (g_ownServer) {
    unsetenv("DISPLAY");
    g_ownServer = false;
  }
}

bool ownXServer() { return g_ownServer; }

std::string displayName() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr ? display : "";
}

bool ownWindowManager() { return g_wmPid > 0; }

bool stopWindowManager() {
  // An mwm that was not started here, or none at all, is not touched.
  if (g_wmPid <= 0) {
    ADD_FAILURE() << "stopWindowManager: the window manager in use was not started by the tests";
    return false;
  }
  stopProcess(g_wmPid, std::chrono::milliseconds(0));
  g_wmPid = -1;
  closeLog(g_wmLog);
  g_wmPresent = false;
  return true;
}

bool startWindowManager() {
  // Our mwm still running: nothing to do.
  if (g_wmPid > 0 && !processEnded(g_wmPid)) return true;
  if (g_wmPid > 0) {
    g_wmPid = -1;  // ours ended: start another
    closeLog(g_wmLog);
    g_wmPresent = false;
  }
  // A window manager found on the display earlier is trusted without checking again.
  if (g_wmPresent) return true;

  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    ADD_FAILURE() << "startWindowManager: cannot open display \"" << displayName() << "\"";
    return false;
  }
  // Probed only now, while no mwm of ours is starting.
  if (windowManagerRunning(dpy)) {
    // A display from outside with its own window manager: use that one.
    XCloseDisplay(dpy);
    g_wmPresent = true;
    return true;
  }
  // A property left by an earlier window manager would look like ours.
  Atom info = XInternAtom(dpy, "_MOTIF_WM_INFO", True);
  if (info != None) {
    XDeleteProperty(dpy, DefaultRootWindow(dpy), info);
    XSync(dpy, False);
  }

  g_wmLog = anonymousLogFile();
  std::string error;
  g_wmPid = spawnProcess({"mwm"}, g_wmLog, g_wmLog, -1, error);
  if (g_wmPid < 0) {
    XCloseDisplay(dpy);
    closeLog(g_wmLog);
    ADD_FAILURE() << "startWindowManager: cannot start mwm: " << error;
    return false;
  }

  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  int status = 0;
  for (;;) {
    // Checked before the property so that an mwm that crashes is reported with its exit status and
    // output rather than as a timeout.
    if (processEnded(g_wmPid, &status)) {
      g_wmPid = -1;
      XCloseDisplay(dpy);
      const std::string output = readLogFile(g_wmLog);
      closeLog(g_wmLog);
      ADD_FAILURE() << "startWindowManager: mwm ended with " << describeStatus(status)
                    << "; its output:\n"
                    << output;
      return false;
    }
    // mwm counts as ready once it has put _MOTIF_WM_INFO on the root window; the loop polls every
    // 10 ms until then.
    if (hasMotifWmInfo(dpy)) break;
    if (std::chrono::steady_clock::now() >= until) {
      stopProcess(g_wmPid);
      g_wmPid = -1;
      XCloseDisplay(dpy);
      const std::string output = readLogFile(g_wmLog);
      closeLog(g_wmLog);
      ADD_FAILURE() << "startWindowManager: mwm did not set _MOTIF_WM_INFO within 30 s; its output:\n"
                    << output;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XCloseDisplay(dpy);
  g_wmPresent = true;
  return true;
}

}  // namespace testsupport
