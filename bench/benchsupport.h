// What the benchmarks share: one CPU for the bench, the emulator and the
// program under measure, their own X server when $DISPLAY is not set, the
// emulator on its default port, stopping what they started, the CPU clock
// of the process and medians.
#pragma once

#include <algorithm>
#include <sched.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ctime>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchsupport {

// The CPUs of the desktop (the X server, the window manager, xdotool): the
// ones the bench may use besides its own; empty when there are none.
inline cpu_set_t& desktopCpus()
{
    static cpu_set_t cpus = [] {
        cpu_set_t none;
        CPU_ZERO(&none);
        return none;
    }();
    return cpus;
}

// Pins this process, and so every process it starts afterwards (the
// emulator and its sessions, the program under measure), to one CPU: the
// last of those it may run on, so that `taskset -c LIST bench_...` chooses
// it. A client and its reference then meet their peer in the same
// conditions: a loopback round trip costs one thing when both sides run on
// one CPU and another (here up to ten times as much) when they run on two,
// and unpinned, which one a round gets is chance. The desktop goes to the
// other CPUs of the list (desktopCpus, onDesktopCpus), as a user's X
// server does its work beside the program; the bare references have no
// desktop. Call it first, before anything is started. The CPU; -1 when it
// could not be pinned.
inline int pinToOneCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    int cpu = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpu = c;
    if (cpu < 0) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return -1;
    CPU_CLR(cpu, &allowed);
    desktopCpus() = allowed;
    return cpu;
}

// In a child that is part of the desktop, before its exec: moves it to the
// desktop's CPUs (it stays on the bench's when there are none).
inline void onDesktopCpus()
{
    if (CPU_COUNT(&desktopCpus()) > 0) sched_setaffinity(0, sizeof(cpu_set_t), &desktopCpus());
}

// The line every bench prints first: where it runs (withDesktop: it starts
// an X server when $DISPLAY is not set).
inline void printPinning(const char* bench, int cpu, bool withDesktop)
{
    if (cpu < 0) {
        std::printf("%s: NOT pinned to one CPU: the ratios mix fast and slow round trips\n", bench);
        return;
    }
    std::string desktop;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &desktopCpus())) desktop += (desktop.empty() ? "" : ",") + std::to_string(c);
    if (desktop.empty()) desktop = "the same CPU";
    std::printf("%s: pinned to CPU %d with what it starts%s%s (taskset -c LIST chooses: the bench's CPU is the last"
                " of the list)\n",
                bench, cpu, withDesktop ? "; the X server and window manager it starts on " : "",
                withDesktop ? desktop.c_str() : "");
}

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
        onDesktopCpus();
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
