// The In Tray's first open in the program as the user meets it, beside the
// bare exchange of the same open, in paired rounds:
//  - the program (the installed one by default) runs on an X server under
//    mwm against the emulator, whose demo user has an In Tray of 1000
//    messages; it is started anew for every round, logged in as a user
//    logs in, and its In Tray button is clicked once (xdotool). The open is
//    timed from the program's first moment on a CPU after the click to its
//    last before it stays idle (read from /proc/PID/schedstat every half
//    millisecond, sleeping in between, so that neither xdotool nor a tracer
//    is counted; the CPU this bench spent polling meanwhile, on the same
//    CPU, is taken off), together with the CPU the program spent on it;
//  - the bare exchange: exactly what the program sends for the open (120;
//    121 from the first entry; 122; 121 after the newest entry, which
//    brings the end of the list), through the protocol library alone,
//    nothing kept, once in every round while the program is idle: before
//    the click in one round, after the open in the next. It runs on a
//    session of its own brought to where the program's session is when
//    the user clicks, with the program's commands (the types file
//    downloaded, the new-message count asked, the Pending list open and
//    listed): the emulator's process of a session does more for its
//    first listing of a container than for later ones, and the program's
//    first open pays that too. The same open repeated on that session is
//    printed beside it ("warm"), and the emulator's CPU for each.
// The program, the emulator and this bench run on one CPU
// (benchsupport::pinToOneCpu), so that the program and its reference meet
// the emulator in the same conditions; the X server, mwm and xdotool, which
// the reference does without, run on the other CPUs it was given, as a
// user's desktop does its work beside the program. Prints each round's
// open beside its bare exchange and their ratio, then the median of the
// rounds' ratios, in the C and in the C.UTF-8 locale of the program. Exits
// 1 when an open fails (no In Tray window, a box shown, or the program
// ended), 2 when something it needs does not start; the figures are for
// reading.
//
//   bench_intrayopen [--program PATH] [--runs N] [--locale C|C.UTF-8]
//
// Needs xdotool and, for the window manager, mwm. Uses $DISPLAY when set,
// else starts its own Xvfb. The emulator listens on port 5150: run it
// inside a private network namespace, e.g.
//   unshare -n bash -c 'ip link set lo up && taskset -c 4-7 bench_intrayopen'
// (the program on CPU 7, the desktop on 4-6).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "bareexchange.h"
#include "benchsupport.h"
#include "benchx.h"
#include "gconfig.h"
#include "globals.h"
#include "uwinlist.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchsupport::cpuNow;
using benchsupport::median;

constexpr int kEntries = 1000;
// The In Tray is the first entry of the user's root list, the Pending list
// the third.
constexpr std::uint32_t kIntrayRef = 1;
constexpr std::uint32_t kPendingRef = 3;
// The In Tray button of the control panel, relative to the panel.
constexpr int kButtonX = 50;
constexpr int kButtonY = 54;
// The program counts as idle once it has not run for this long.
constexpr double kQuietSeconds = 0.5;
// How often the open is looked at while it runs, and what it waits on.
constexpr auto kPollEvery = std::chrono::microseconds(500);
constexpr double kOthersEvery = 0.02;

pid_t gXvfb = -1;
pid_t gWm = -1;
pid_t gServer = -1;

double seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }
double now() { return seconds(Clock::now()); }

// ---- processes ----------------------------------------------------------

// Runs a command to its end; its standard output, the last newline removed.
// False when it could not run or ended with a failure.
bool runCommand(const std::vector<std::string>& args, std::string* out = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        benchsupport::onDesktopCpus();
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (out != nullptr) *out = text;
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first visible window whose name matches, waiting at most `wait`
// seconds (0: only now); "" when there is none.
std::string findWindow(const std::string& pattern, int wait)
{
    std::string out;
    if (wait > 0)
        runCommand({"timeout", std::to_string(wait), "xdotool", "search", "--sync", "--onlyvisible", "--name", pattern},
                   &out);
    else
        runCommand({"xdotool", "search", "--onlyvisible", "--name", pattern}, &out);
    return out.substr(0, out.find('\n'));
}

// The time the process has run, in nanoseconds; -1 when it is gone.
long long runtimeOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    return (in >> ns) ? ns : -1;
}

// The time each process the emulator forked (one a session) has run.
std::map<pid_t, long long> emulatorRuntimes()
{
    std::ifstream kids("/proc/" + std::to_string(gServer) + "/task/" + std::to_string(gServer) + "/children");
    std::map<pid_t, long long> runtimes;
    for (pid_t kid; kids >> kid;) runtimes[kid] = std::max(0LL, runtimeOf(kid));
    return runtimes;
}

// The emulator's time since `before`, in seconds: sessions that ended
// meanwhile are not counted.
double emulatorSince(const std::map<pid_t, long long>& before)
{
    long long sum = 0;
    for (const auto& [kid, ns] : emulatorRuntimes()) {
        const auto was = before.find(kid);
        sum += ns - (was != before.end() ? was->second : 0);
    }
    return static_cast<double>(sum) / 1e9;
}

// The time the processes the program waits on have run, in nanoseconds:
// the emulator with its sessions, the X server and the window manager (a
// sum that changes while any of them runs).
long long othersRuntime()
{
    long long sum = 0;
    for (const pid_t pid : {gServer, gXvfb, gWm})
        if (pid > 0) sum += std::max(0LL, runtimeOf(pid));
    for (const auto& [kid, ns] : emulatorRuntimes()) sum += ns;
    return sum;
}

// Waits until the process has not run for kQuietSeconds (at most 20 s).
bool waitIdle(pid_t pid)
{
    long long last = runtimeOf(pid);
    double since = now();
    const double until = since + 20;
    while (now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long long r = runtimeOf(pid);
        if (r < 0) return false;
        if (r != last) {
            last = r;
            since = now();
        } else if (now() - since >= kQuietSeconds) {
            return true;
        }
    }
    return false;
}

pid_t startProgram(const std::string& path, const std::string& home, const std::string& lang)
{
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("HOME", home.c_str(), 1);
        setenv("LANG", lang.c_str(), 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        unsetenv("LC_MESSAGES");
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(path.c_str(), path.c_str(), nullptr);
        _exit(127);
    }
    return pid;
}

// ---- the mailbox and the user's files ------------------------------------

bool writeMailbox(const std::string& dir)
{
    std::error_code ec;
    fs::copy(AMBERLIN_MAILBOX, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    const char* const sender = "Smith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS";
    std::ofstream s(dir + "/store/demo", std::ios::trunc);
    s << "setting\twaste-days\t7\nsetting\tprint-command\tlpr\nsetting\tread-size\t100\n\n";
    for (int i = 0; i < kEntries; ++i) {
        s << "message\tIn Tray\tStatus report " << i + 1 << "\ncreator\t" << sender << "\ncreated\t"
          << 1765180800 + i * 60 << "\nstatus\t" << (i % 3 == 0 ? 131072 : 0) << "\npart\tdl\tDistribution\nfrom\t"
          << sender << "\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\npart\ttext\tMessage text\n| Report " << i + 1
          << ": nothing new.\n";
    }
    return static_cast<bool>(s);
}

// The demo's window places and settings: the user's save file and
// configuration.
bool writeHome(const std::string& home)
{
    std::error_code ec;
    fs::create_directories(home, ec);
    fs::copy_file(AMBERLIN_SOURCE_DIR "/data/demo/amlinconfig", home + "/.amlinconfig",
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    std::ofstream s(home + "/.amlinsave", std::ios::trunc);
    s << "UserName:\t\tDEMO/ORG\nServerName:\t\t127.0.0.1\nIntrayPos:\t\t20 250 940 320\n";
    return static_cast<bool>(s);
}

// ---- one round --------------------------------------------------------------

struct Timing {
    double wall = 0;
    double cpu = 0;
    double emulator = 0;   // the emulator's CPU meanwhile
};

template <typename Work>
bool timed(Work work, Timing* t)
{
    const auto e0 = emulatorRuntimes();
    const auto w0 = Clock::now();
    const double c0 = cpuNow();
    const bool ok = work();
    t->cpu = cpuNow() - c0;
    t->wall = std::chrono::duration<double>(Clock::now() - w0).count();
    t->emulator = emulatorSince(e0);
    return ok;
}

// The bare exchange of the open on a session of its own (*fresh), then once
// more on the same session (*warm). The session is first brought to where
// the program's is when the user clicks, with the same commands: the
// program, once logged in, has downloaded the types file (171 and the
// transfer, 173), asked for the new-message count (110) and opened and
// listed the Pending list (120, 121), which it keeps open; it has not
// listed the root (the control panel knows its four entries). The lists
// opened are released between the timings; the session ends before the
// bench goes on (waitSessions).
bool bareOnce(const std::string& dir, Timing* fresh, Timing* warm)
{
    int stamp = 0;
    if (Imi_Login("amberlin", &stamp) <= 0) return false;
    if (Imi_DownloadTypes((dir + "/types").c_str()) != 0) return false;
    (void)Imi_NewMessageCount();
    int pendingList = -1, count = -1;
    bool ok = Imi_PrepareList(gUserFolderRef, kPendingRef, &pendingList, &count) == 0;
    WindowRecord* pending = Uwl_AddNewWin("Pending", "", "", "", "");
    pending->ListRef = pendingList;
    ok = ok && Imi_ListChildren(pending, nullptr) == 0;
    Uwl_DeleteWin(pending);
    int list = -1;
    auto open = [&list] { return benchsupport::bareIntrayOpen(gUserFolderRef, kIntrayRef, kEntries, &list); };
    ok = ok && timed(open, fresh);
    if (list >= 0) Imi_CancelItem(list);
    list = -1;
    ok = ok && timed(open, warm);
    if (list >= 0) Imi_CancelItem(list);
    Imi_Disconnect();
    return ok;
}

// Waits (up to 5 s) until the emulator runs no more than `sessions`
// sessions: a session that ended exits while the bench goes on.
void waitSessions(size_t sessions)
{
    for (int i = 0; i < 500 && emulatorRuntimes().size() > sessions; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Clicks the pointer where it is and follows the program until it is idle
// again: from its first run after the click to its last, as seen by polls
// half a millisecond apart (both ends are seen late by up to one poll
// interval alike). The open has ended when neither the program nor what it
// waits on (othersRuntime, looked at every kOthersEvery) has run for
// kQuietSeconds: on a busy CPU the emulator's first listing can take longer
// than that while the program waits. xdotool clicks, then sleeps until it
// is ended after the open, so that its exit does not run during the open;
// this bench's own CPU between the two ends (its polls, on the same CPU) is
// taken off the wall.
bool clickAndFollow(pid_t program, Timing* t)
{
    const long long r0 = runtimeOf(program);
    const auto e0 = emulatorRuntimes();
    const pid_t click = fork();
    if (click == 0) {
        benchsupport::onDesktopCpus();
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("xdotool", "xdotool", "click", "1", "sleep", "60", nullptr);
        _exit(127);
    }
    const double start = now();
    double first = -1, last = -1, cpuFirst = 0, cpuLast = 0;
    long long lastRun = r0, others = othersRuntime();
    double othersSeen = start, othersBusy = start;
    for (;;) {
        std::this_thread::sleep_for(kPollEvery);
        const long long r = runtimeOf(program);
        const double at = now();
        if (r < 0) break;
        if (r != lastRun) {
            if (first < 0) {
                first = at;
                cpuFirst = cpuNow();
            }
            last = at;
            cpuLast = cpuNow();
            lastRun = r;
        }
        if (at - othersSeen >= kOthersEvery) {
            const long long o = othersRuntime();
            if (o != others) othersBusy = at;
            others = o;
            othersSeen = at;
        }
        if (first >= 0 && at - last >= kQuietSeconds && at - othersBusy >= kQuietSeconds) break;
        if (at - start > 20) break;
    }
    kill(click, SIGTERM);
    waitpid(click, nullptr, 0);
    t->wall = last - first - (cpuLast - cpuFirst);
    t->cpu = static_cast<double>(lastRun - r0) / 1e9;
    t->emulator = emulatorSince(e0);
    return first >= 0 && lastRun >= 0;
}

struct Round {
    Timing open;
    Timing bare;
    Timing warm;
};

// Starts the program, logs in, then clicks its In Tray button; the bare
// exchange is measured while the program is idle, before the click when
// bareFirst, else after the open.
bool oneRound(const std::string& program, const std::string& home, const std::string& lang, bool bareFirst,
              Round* round)
{
    const pid_t pid = startProgram(program, home, lang);
    if (pid <= 0) return false;
    bool ok = false;
    const std::string login = findWindow("^Amberlin user", 20);
    if (!login.empty()) {
        runCommand({"xdotool", "windowfocus", "--sync", login, "type", "amberlin"});
        runCommand({"xdotool", "key", "Return"});
    }
    const std::string panel = login.empty() ? "" : findWindow("^Amberlin$", 20);
    if (panel.empty()) {
        std::printf("  the program did not log in\n");
    } else {
        runCommand({"xdotool", "mousemove", "--window", panel, std::to_string(kButtonX), std::to_string(kButtonY)});
        ok = waitIdle(pid);
        auto bare = [&] {
            const bool done = bareOnce(home, &round->bare, &round->warm);
            waitSessions(1);
            if (done) return true;
            std::printf("  the bare exchange failed: %d %s\n", tGlobalError.lowNumber, tGlobalError.lowText);
            return false;
        };
        if (bareFirst) ok = ok && bare();
        ok = ok && clickAndFollow(pid, &round->open);
        if (ok && findWindow("^In Tray$", 0).empty()) {
            std::printf("  no In Tray window after the click\n");
            ok = false;
        }
        if (ok && !findWindow("^Amberlin Client$", 0).empty()) {
            std::printf("  a box was shown\n");
            ok = false;
        }
        if (!bareFirst) ok = ok && waitIdle(pid) && bare();
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ok;
}

// The medians of the figures of a set of timings.
Timing medianOf(const std::vector<Timing>& set)
{
    std::vector<double> wall, cpu, emulator;
    for (const Timing& t : set) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
        emulator.push_back(t.emulator);
    }
    return {median(wall), median(cpu), median(emulator)};
}

bool runLocale(const std::string& program, const std::string& lang, int runs, const std::string& dir)
{
    std::printf("[%s] the In Tray of %d entries, first open in %s\n", lang.c_str(), kEntries, program.c_str());
    std::printf("  ms: wall, the client's CPU, the emulator's CPU; the bare exchange before the click in odd rounds,"
                " after the open in even ones; ratio: the open's wall over the bare's of its round\n");
    std::printf("  %4s %22s %22s %22s %7s %7s\n", "run", "open", "bare", "bare, warm", "ratio", "warm");
    std::vector<Timing> open, bare, warm;
    std::vector<double> ratios, warmRatios;
    bool ok = true;
    for (int r = 1; r <= runs; ++r) {
        const std::string home = dir + "/home-" + lang + "-" + std::to_string(r);
        Round round;
        if (!writeHome(home) || !oneRound(program, home, lang, r % 2 == 1, &round)) {
            std::printf("  %4d failed\n", r);
            ok = false;
            continue;
        }
        const Timing o = round.open, b = round.bare, w = round.warm;
        open.push_back(o);
        bare.push_back(b);
        warm.push_back(w);
        ratios.push_back(o.wall / b.wall);
        warmRatios.push_back(o.wall / w.wall);
        std::printf("  %4d %8.1f %6.1f %6.1f %8.1f %6.1f %6.1f %8.1f %6.1f %6.1f %7.2f %7.2f\n", r, o.wall * 1e3,
                    o.cpu * 1e3, o.emulator * 1e3, b.wall * 1e3, b.cpu * 1e3, b.emulator * 1e3, w.wall * 1e3,
                    w.cpu * 1e3, w.emulator * 1e3, ratios.back(), warmRatios.back());
    }
    if (!open.empty()) {
        const Timing o = medianOf(open), b = medianOf(bare), w = medianOf(warm);
        std::printf("summary [%s] first open of an In Tray of %d: median %.1f ms (program CPU %.1f ms), bare exchange"
                    " median %.1f ms (CPU %.1f ms); ratio, median of %zu rounds: %.2fx (%.2f..%.2f); against the"
                    " warm session's %.1f ms: %.2fx\n",
                    lang.c_str(), kEntries, o.wall * 1e3, o.cpu * 1e3, b.wall * 1e3, b.cpu * 1e3, ratios.size(),
                    median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), w.wall * 1e3, median(warmRatios));
    }
    return ok;
}

std::string defaultProgram()
{
    struct stat st{};
    if (stat(XAMBERLIN_INSTALLED, &st) == 0 && (st.st_mode & S_IXUSR) != 0) return XAMBERLIN_INSTALLED;
    return XAMBERLIN_BUILT;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setbuf(stdout, nullptr);
    benchsupport::printPinning("bench_intrayopen", benchsupport::pinToOneCpu(), true);
    std::string program = defaultProgram();
    int runs = 7;
    std::vector<std::string> locales = {"C", "C.UTF-8"};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--program") == 0) program = argv[i + 1];
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--locale") == 0) locales = {argv[i + 1]};
    }
    if (!runCommand({"sh", "-c", "command -v xdotool"})) {
        std::fprintf(stderr, "bench_intrayopen: xdotool is not installed\n");
        return 2;
    }

    char dir[] = "/tmp/amlintrayopenXXXXXX";
    if (mkdtemp(dir) == nullptr) return 2;
    const std::string mailbox = std::string(dir) + "/mailbox";
    Display* display = nullptr;
    if (!writeMailbox(mailbox) || !benchsupport::startXvfb(&gXvfb) ||
        (display = XOpenDisplay(nullptr)) == nullptr ||
        !benchsupport::startEmulator(SIMSERVER_PATH, mailbox, &gServer)) {
        std::fprintf(stderr, "bench_intrayopen: the X server or the emulator did not start\n");
        benchsupport::stop(gServer);
        benchsupport::stop(gXvfb);
        return 2;
    }
    const bool managed = benchsupport::startWindowManager(gXvfb, &gWm) && benchsupport::waitForWindowManager(display);
    std::printf("window manager: %s\n", managed ? "mwm" : gXvfb > 0 ? "none (mwm not found)" : "whatever runs on $DISPLAY");

    tGlobalConfig = Sco_DefaultConfiguration();
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
    tGlobalConfig.HostTraceLevel = 0;
    bool ok = true;
    for (const std::string& lang : locales) ok = runLocale(program, lang, runs, dir) && ok;
    XCloseDisplay(display);
    benchsupport::stop(gServer);
    benchsupport::stopWindowManager(gWm);
    benchsupport::stop(gXvfb);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ok) std::fprintf(stderr, "bench_intrayopen: an open failed\n");
    return ok ? 0 : 1;
}
