// What the benchmarks on an X server share: a window manager (mwm) on the
// X server they started, as the program runs under one.
#pragma once

#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "benchsupport.h"

namespace benchsupport {

// Starts mwm (*wm) on the X server the bench started itself (xvfb > 0);
// false when there is none of its own or mwm is not installed.
inline bool startWindowManager(pid_t xvfb, pid_t* wm)
{
    *wm = -1;
    if (xvfb <= 0 || access("/usr/bin/mwm", X_OK) != 0) return false;
    *wm = fork();
    if (*wm == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        onDesktopCpus();
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl("/usr/bin/mwm", "mwm", nullptr);
        _exit(127);
    }
    return *wm > 0;
}

// Waits (up to 5 s) until mwm manages the screen: it then marks the root
// window with _MOTIF_WM_INFO.
inline bool waitForWindowManager(Display* display)
{
    const Atom info = XInternAtom(display, "_MOTIF_WM_INFO", False);
    for (int i = 0; i < 250; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), info, 0, 2, False, AnyPropertyType, &type, &format,
                               &items, &after, &data) == Success && data != nullptr) {
            XFree(data);
            if (type != 0) return true;
        }
        usleep(20000);
    }
    return false;
}

// mwm does not end on SIGTERM.
inline void stopWindowManager(pid_t& wm)
{
    if (wm > 0) kill(wm, SIGKILL);
    stop(wm);
}

}  // namespace benchsupport
