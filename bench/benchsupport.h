// What the benchmarks share: their own X server when $DISPLAY is not set,
// the emulator on its default port, stopping what they started, the CPU
// clock of the process and medians.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <ctime>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchsupport {

// The CPU seconds this process has used.
inline double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The median of the values; 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// $DISPLAY when set (*pid -1); else an Xvfb of its own (*pid), whose display
// becomes $DISPLAY. False when none could be started.
inline bool startXvfb(pid_t* pid)
{
    *pid = -1;
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    *pid = fork();
    if (*pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

// The emulator (program at path) with that mailbox on 127.0.0.1 and its
// default port; true once it says it listens.
inline bool startEmulator(const char* path, const std::string& mailbox, pid_t* pid)
{
    int out[2];
    if (pipe(out) != 0) return false;
    *pid = fork();
    if (*pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        close(out[0]);
        execl(path, path, "--host", "127.0.0.1", "--mailbox", mailbox.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    return line.rfind("simserver: listening", 0) == 0;
}

// Ends a process started here (SIGTERM, then waits); nothing for -1.
inline void stop(pid_t& pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

}  // namespace benchsupport
