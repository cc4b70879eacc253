// The mail views with their real windows against the emulator over loopback:
//  (a) opening an In Tray of 1000 entries until its list is shown, in
//      paired rounds with the same exchange (120, 121, 122, 121, as the
//      open sends it) without the window, through the client's functions
//      and through the protocol library alone;
//  (b) reading long messages (one text part of 80-character window lines,
//      the window total just at or below the 1,000,000-character limit) as
//      the program reads them: the window's 50 ms timer in the event loop,
//      the busy cursor (with a cursor theme, Adwaita when installed and
//      XCURSOR_THEME is not set) on every registered window at each step,
//      once with one message window open and once with ten (the eight in
//      between are filled with the steps driven back to back); then the
//      memory the ten windows took, per window, beside what the text widget
//      keeps of its text (one byte a character, or a wchar_t in a locale of
//      multibyte characters);
//  (c) a message of 500 one-line parts, steps driven back to back.
// Each read step is timed (wall and the client's own CPU), and the client's
// share of a CPU over a whole read is printed. In the two reads driven by
// the timer, each step of the window is paired with a bare step (the same
// 131 and replies through the protocol library alone, on a read of the
// message's text of its own) run halfway to the next step, so that both
// come after the same rest; the median of the pairs' ratios is printed.
// Prints peak memory after each scenario and one "summary" line per
// scenario. For the first long read it also says where a step goes: the
// server exchange of the step's lines measured alone through the client's
// own read, paired step by step with the bare step, and appending one
// step's lines to the full text as the window does.
//
// Locales: each run sets the locale as the program does (LC_ALL from the
// environment, then LC_CTYPE "C" when the characters are multibyte, so that
// the widgets keep single-byte text). Without --locale the bench runs itself
// three times: in C, in C.UTF-8, and, labelled C.UTF-8-kept for comparison,
// in C.UTF-8 with the multibyte LC_CTYPE left in force.
//
// Where a step goes (long message, 60 lines of 81 characters a step): the
// exchange is one request and 60 replies, each asked for with its own "52",
// and the client makes exactly one send and one recv per reply (the bench
// counts them through the library's socket seam and prints them): a reply
// of one block arrives in one recv, and the server sends nothing before it
// is asked, so there is nothing more to read ahead. Almost all of the
// exchange's CPU is the kernel's side of those two calls: the loopback
// send, and the sleep in recv and the wake-up when the reply comes. A bare
// send/recv round trip of the same sizes costs the same here (16-20 us), so
// a step stays near 60 round trips' worth. Appending costs about 0.04 ms at
// any length. The busy cursor used to be made anew for every registered
// window at every step (with a cursor theme, reading the theme's file and
// sending its images to the X server each time); it is now made once.
//
// Exits 1 when a scenario fails: an error, warning or
// question box that was not expected, or a read that does not end with the
// window holding the characters worked out beforehand.
//
//   bench_mailviews [--big-lines N] [--runs N] [--locale C|C.UTF-8|C.UTF-8-kept]
//
// --big-lines sets the long messages' number of text lines (default: as
// many as fit). With more than fit, each read is expected to stop at the
// limit with the one too-large warning and a window just below the limit.
//
// Uses $DISPLAY when set, else starts its own Xvfb. Runs on one CPU with
// the emulator (benchsupport::pinToOneCpu), so that the client and its
// references meet the emulator in the same conditions; the X server and mwm
// it starts run on the other CPUs it was given. The emulator listens on
// port 5150: run it inside a private network namespace, e.g.
//   unshare -n bash -c 'ip link set lo up && taskset -c 4-7 bench_mailviews'
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <clocale>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bareexchange.h"
#include "benchsupport.h"
#include "benchx.h"
#include "catalog.h"
#include "errrec.h"
#include "exuak.h"
#include "gconfig.h"
#include "iserver.h"
#include "scontrl.h"
#include "sdialogs.h"
#include "serror.h"
#include "sintray.h"
#include "smesage.h"
#include "ucontain.h"
#include "uwinlist.h"
#include "uxruntime.h"
#include "wintray.h"
#include "wmesage.h"
#include "wstartup.h"

#include <Xm/Xm.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

// What the program's main (session/wstartup.cpp) defines.
XtAppContext mg_app_context = nullptr;
char* mg_prog_name = nullptr;
Display* UxDisplay = nullptr;
int UxScreen = 0;
int x_error(Display*, XErrorEvent*) { return 0; }
void xt_error(String) {}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchsupport::cpuNow;
using benchsupport::median;

pid_t gServer = -1;
pid_t gXvfb = -1;
pid_t gWm = -1;
// The locale configuration of this run, at the head of every summary line.
const char* gConfigLabel = "";

// ---- processes ----------------------------------------------------------

// ---- the mailbox ----------------------------------------------------------

// The long messages: one read in a window of its own, eight more filled, and
// the tenth read with all ten message windows open.
constexpr int kLongMessages = SMS_MAXWINDOWS;
std::string longTitle(int k) { return "Long message " + std::to_string(k); }
const char* const kPartsTitle = "Five hundred parts";
constexpr int kTrayEntries = 1000;
constexpr int kParts = 500;
// A stored line of the long message; the window shows it after two blanks:
// 80 characters, then the newline.
constexpr int kLineChars = 78;
constexpr long kBase = 1765180800;                // creation time of the first entry
constexpr long kBigCreated = kBase + 100000;      // of the long message
constexpr long kPartsCreated = kBase + 100060;    // of the one of many parts

// The sender's ORName fields, and the recipient's: as stored (fields
// joined by \x1d, escaped) and as shown (the non-empty ones joined by " / ").
const std::vector<std::string> kSenderFields = {"Smith", "John", "J", "", "Sales", "", "", "", "Acme", "US"};
const std::vector<std::string> kRecipientFields = {"DEMO", "", "", "", "ORG"};

std::string storedName(const std::vector<std::string>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i == 0 ? "" : "\\x1d") + fields[i];
    return out;
}

std::string shownName(const std::vector<std::string>& fields)
{
    std::string out;
    for (const std::string& f : fields) {
        if (f.empty()) continue;
        out += (out.empty() ? "" : " / ") + f;
    }
    return out;
}

const std::string kSender = storedName(kSenderFields);
const std::string kRecipient = storedName(kRecipientFields);

std::string bigLine(int i)
{
    char head[32];
    std::snprintf(head, sizeof head, "Line %06d ", i);
    std::string line = head;
    while (line.size() < static_cast<size_t>(kLineChars)) line += static_cast<char>('a' + (line.size() + i) % 26);
    return line;
}

// The sample mailbox with the demo user's store replaced: kTrayEntries In
// Tray messages, the long one and the one of many parts among them.
bool writeMailbox(const std::string& dir, int bigLines)
{
    std::error_code ec;
    fs::copy(AMBERLIN_MAILBOX, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    std::ofstream s(dir + "/store/demo", std::ios::trunc);
    s << "setting\twaste-days\t7\nsetting\tprint-command\tlpr\nsetting\tread-size\t100\n\n";
    // The measured messages are the newest, so that they sort first.
    for (int i = 0; i < kTrayEntries - kLongMessages - 1; ++i) {
        s << "message\tIn Tray\tStatus report " << i + 1 << "\ncreator\t" << kSender << "\ncreated\t" << kBase + i * 60
          << "\nstatus\t" << (i % 3 == 0 ? 131072 : 0) << "\npart\tdl\tDistribution\nfrom\t" << kSender
          << "\nto\t" << kRecipient << "\npart\ttext\tMessage text\n| Report " << i + 1 << ": nothing new.\n";
    }
    for (int k = 1; k <= kLongMessages; ++k) {
        s << "message\tIn Tray\t" << longTitle(k) << "\ncreator\t" << kSender << "\ncreated\t" << kBigCreated
          << "\nstatus\t131072\npart\tdl\tDistribution\nfrom\t" << kSender << "\nto\t" << kRecipient
          << "\npart\ttext\tMessage text\n";
        for (int i = 1; i <= bigLines; ++i) s << "| " << bigLine(i) << "\n";
    }
    s << "message\tIn Tray\t" << kPartsTitle << "\ncreator\t" << kSender << "\ncreated\t" << kPartsCreated
      << "\nstatus\t131072\n";
    for (int p = 1; p <= kParts; ++p) s << "part\ttext\tPart " << p << "\n| The one line of part " << p << ".\n";
    return static_cast<bool>(s);
}

// ---- measuring --------------------------------------------------------------

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds of the emulator: its listener and the session processes it
// forked (read from /proc while they run).
double procCpu(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> f;
    std::string field;
    for (size_t i = close + 2; i <= stat.size(); ++i) {
        if (i == stat.size() || stat[i] == ' ') {
            f.push_back(field);
            field.clear();
        } else {
            field += stat[i];
        }
    }
    // utime and stime are fields 14 and 15; f[0] is field 3.
    if (f.size() < 13) return 0;
    return (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double emulatorCpu()
{
    double sum = procCpu(gServer);
    std::ifstream children("/proc/" + std::to_string(gServer) + "/task/" + std::to_string(gServer) + "/children");
    pid_t child;
    while (children >> child) sum += procCpu(child);
    return sum;
}

// The socket calls of the client library, counted through its seam.
long gRecvCalls = 0, gSendCalls = 0;
ssize_t countedRecv(int s, void* b, size_t n, int f)
{
    ++gRecvCalls;
    return ::recv(s, b, n, f);
}
ssize_t countedSend(int s, const void* b, size_t n, int f)
{
    ++gSendCalls;
    return ::send(s, b, n, f | MSG_NOSIGNAL);
}
const UalSocketCalls kCountedCalls = {countedRecv, countedSend};

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::vector<std::string> gBoxes;

void recordBox(const char* message, const char* title, int)
{
    gBoxes.push_back(std::string(title ? title : "") + ": " + (message ? message : ""));
}

int answerQuestion(const char* question, const char*, const char*, const char*)
{
    gBoxes.push_back(std::string("question: ") + (question ? question : ""));
    return 1;
}

// Prints and forgets the boxes shown since the last call; their number.
size_t printBoxes(const char* scenario)
{
    const size_t shown = gBoxes.size();
    if (gBoxes.empty()) {
        std::printf("  boxes shown: none\n");
    } else {
        std::printf("  boxes shown during %s: %zu\n", scenario, gBoxes.size());
        for (const std::string& b : gBoxes) std::printf("    %s\n", b.c_str());
    }
    gBoxes.clear();
    return shown;
}

void settle()
{
    XSync(UxDisplay, False);
    XmUpdateDisplay(UxTopLevel);
}

// Dispatches what is pending (after a close), timers included.
void drain()
{
    XSync(UxDisplay, False);
    while (XtAppPending(mg_app_context) != 0) XtAppProcessEvent(mg_app_context, XtIMAll);
}

ChildRecord* intrayEntry()
{
    return gptFolderWin != nullptr ? Uwl_FindChildByNo(gptFolderWin, 1) : nullptr;
}

int listItemCount()
{
    Widget shell = Win_GetIntrayShell();
    Widget list = shell != nullptr ? XtNameToWidget(shell, "*itScrolledList") : nullptr;
    int count = -1;
    if (list != nullptr) XtVaGetValues(list, XmNitemCount, &count, nullptr);
    return count;
}

// (a) ---------------------------------------------------------------------------

// The In Tray's exchange of an open through the client's own functions,
// without a window, on a scratch record as the object layer makes one:
// what lUcc_OpenContainer and Sin_ShowIntrayWindow send (Imi_PrepareList,
// Imi_ListChildren, Imi_UpdateIntrayList, Imi_ListChildren after the
// newest entry). The list and the record are left to the caller (*list,
// *scratch), as the open keeps them, so that releasing them is not timed.
bool clientIntrayExchange(ChildRecord* tray, int* list, WindowRecord** scratch)
{
    int count = -1;
    if (Imi_PrepareList(gptFolderWin->ListRef, tray->Attr.ItemRef, list, &count) != 0) return false;
    *scratch = Uwl_CopyChildToNewWin(tray);
    (*scratch)->ListRef = *list;
    return Imi_ListChildren(*scratch, nullptr) == 0 && Imi_UpdateIntrayList(*list) == 0 &&
           Imi_ListChildren(*scratch, Uwl_FindLastChildRef(*scratch)) == 0 &&
           Uwl_CountChildren(*scratch) == kTrayEntries;
}

// The open of the In Tray in its window, beside the same exchange without
// the window, through the client's functions and through the protocol
// library alone. After the first open (which builds the widgets), paired
// rounds: in each the three run one right after the other, the order
// rotated every round, and the round gives the open's ratio to the bare
// exchange and the client exchange's; the figures are the medians of the
// rounds' ratios.
bool scenarioIntray(int runs)
{
    std::printf("(a) opening the In Tray of %d entries\n", kTrayEntries);
    ChildRecord* tray = intrayEntry();
    if (tray == nullptr) return false;

    // One command with one short reply (110): the emulator's fixed cost.
    std::vector<double> countWall;
    double e0 = emulatorCpu();
    for (int r = 0; r < 20; ++r) {
        const auto t0 = Clock::now();
        (void)Imi_NewMessageCount();
        countWall.push_back(since(t0));
    }
    std::printf("  one short command (110): median %.2f ms wall, emulator CPU %.2f ms a command\n",
                median(countWall) * 1e3, (emulatorCpu() - e0) * 1e3 / 20);

    // The open in the window, until its lines are shown; closing it is not
    // timed.
    auto open = [](double* wall, double* cpu) {
        const auto t0 = Clock::now();
        const double c0 = cpuNow();
        const int failed = Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY);
        settle();
        *wall = since(t0);
        *cpu = cpuNow() - c0;
        const int shown = listItemCount();
        if (failed != 0 || gptIntrayWin == nullptr || shown != kTrayEntries) {
            std::printf("  open failed: result %d, %d lines shown (%d %s)\n", failed, shown, tGlobalError.lowNumber,
                        tGlobalError.lowText);
            return false;
        }
        const bool closed = Ucc_CloseObject(gptIntrayWin, 0) == 0;
        drain();
        return closed;
    };
    auto exchange = [tray](double* wall, double* cpu) {
        int list = -1;
        WindowRecord* scratch = nullptr;
        const auto t0 = Clock::now();
        const double c0 = cpuNow();
        const bool ok = clientIntrayExchange(tray, &list, &scratch);
        *wall = since(t0);
        *cpu = cpuNow() - c0;
        if (list >= 0) Imi_CancelItem(list);
        if (scratch != nullptr) Uwl_DeleteWin(scratch);
        if (!ok) std::printf("  the exchange alone failed (%d %s)\n", tGlobalError.lowNumber, tGlobalError.lowText);
        return ok;
    };
    auto bare = [tray](double* wall, double* cpu) {
        int list = -1;
        const auto t0 = Clock::now();
        const double c0 = cpuNow();
        const bool ok = benchsupport::bareIntrayOpen(gptFolderWin->ListRef, tray->Attr.ItemRef, kTrayEntries, &list);
        *wall = since(t0);
        *cpu = cpuNow() - c0;
        if (list >= 0) Imi_CancelItem(list);
        if (!ok) std::printf("  the bare exchange failed (%d %s)\n", tGlobalError.lowNumber, tGlobalError.lowText);
        return ok;
    };

    double firstWall = 0, firstCpu = 0;
    if (!open(&firstWall, &firstCpu)) return false;
    std::printf("  first open (builds the widgets): %.1f ms wall, client CPU %.1f ms\n", firstWall * 1e3,
                firstCpu * 1e3);

    enum { Open, Exchange, Bare };
    std::vector<double> wall[3], cpu[3], openRatio, exchangeRatio;
    e0 = emulatorCpu();
    for (int r = 0; r < runs; ++r) {
        double w[3] = {}, c[3] = {};
        for (int i = 0; i < 3; ++i) {
            const int which = (r + i) % 3;
            const bool ok = which == Open ? open(&w[which], &c[which])
                            : which == Exchange ? exchange(&w[which], &c[which])
                                                : bare(&w[which], &c[which]);
            if (!ok) return false;
        }
        for (int k = 0; k < 3; ++k) {
            wall[k].push_back(w[k]);
            cpu[k].push_back(c[k]);
        }
        openRatio.push_back(w[Open] / w[Bare]);
        exchangeRatio.push_back(w[Exchange] / w[Bare]);
    }
    std::printf("  %d paired rounds (the open, the exchange alone, the bare exchange, the order rotated every"
                " round); medians:\n", runs);
    std::printf("  later opens: %.1f ms wall, client CPU %.1f ms\n", median(wall[Open]) * 1e3,
                median(cpu[Open]) * 1e3);
    std::printf("  the exchange alone (120, 121, 122, 121 through the client's functions): %.1f ms wall, client CPU"
                " %.1f ms\n", median(wall[Exchange]) * 1e3, median(cpu[Exchange]) * 1e3);
    std::printf("  the same through the protocol library alone: %.1f ms wall, CPU %.1f ms\n",
                median(wall[Bare]) * 1e3, median(cpu[Bare]) * 1e3);
    std::printf("  emulator CPU: %.0f ms a round (10 ms ticks)\n", (emulatorCpu() - e0) * 1e3 / runs);
    std::printf("  ratios to the bare exchange of the round, median (range): open %.2f (%.2f..%.2f), exchange alone"
                " %.2f (%.2f..%.2f)\n",
                median(openRatio), *std::min_element(openRatio.begin(), openRatio.end()),
                *std::max_element(openRatio.begin(), openRatio.end()), median(exchangeRatio),
                *std::min_element(exchangeRatio.begin(), exchangeRatio.end()),
                *std::max_element(exchangeRatio.begin(), exchangeRatio.end()));
    std::printf("  peak memory: %ld KiB\n", peakKiB());
    const size_t boxes = printBoxes("(a)");
    std::printf("summary %s (a) %s: In Tray of %d entries: first open %.1f ms, later opens median %.1f ms wall"
                " (client CPU %.1f ms), its exchange alone %.1f ms, bare %.1f ms; open / bare %.2f, exchange / bare"
                " %.2f (medians of %d paired rounds)\n",
                gConfigLabel, boxes == 0 ? "ok" : "FAILED (boxes shown)", kTrayEntries, firstWall * 1e3,
                median(wall[Open]) * 1e3, median(cpu[Open]) * 1e3, median(wall[Exchange]) * 1e3,
                median(wall[Bare]) * 1e3, median(openRatio), median(exchangeRatio), runs);
    return boxes == 0;
}

// (b), (c) -------------------------------------------------------------------------

int positionOf(const char* title)
{
    int pos = 1;
    for (ChildRecord* c = gptIntrayWin->FirstChild; c != nullptr; c = c->Next, ++pos)
        if (std::strcmp(c->Attr.Title, title) == 0) return pos;
    return 0;
}

// What a read should end with: the window's count of characters, or (when
// the message does not fit) the too-large warning with the count just below
// the limit.
struct ReadExpectation {
    long total;
    bool tooLarge;
};

// How the read steps are driven: by the window's own 50 ms timer in the
// event loop, with the busy cursor on every registered window at each step,
// as the program runs them; or back to back from here (to fill windows fast).
enum class Drive { Timer, BackToBack };

// The bare reference of a read step: the message's text part read through
// the protocol library alone (bareReadLines: the same 131 and replies as
// Imi_ReadLines), one step at a time, on a read of its own that is started
// again (untimed) whenever it ends.
struct BareRead {
    int list;
    std::uint32_t item;
    int ref = -1;
};

// One bare step; false on a failure. The CPU it took, its start included,
// is added to *cpu.
bool bareStep(BareRead& bare, double* wall, double* cpu)
{
    const double c0 = cpuNow();
    if (bare.ref == -1 && (bare.ref = Imi_StartRead(bare.list, bare.item, 0, 0, 0)) == -1) return false;
    const auto t0 = Clock::now();
    const int result = benchsupport::bareReadLines(bare.ref, SMS_READLINES);
    *wall = since(t0);
    *cpu += cpuNow() - c0;
    if (result == 1) bare.ref = -1;  // ended and released
    return result >= 0;
}

// The window's steps and the bare steps paired with them: a pair's two
// walls, kept only when both made the same socket calls (the same
// exchange: a step that only starts the next part's read, or one that
// ends a read, has no like in the bare step after it).
struct StepPairs {
    std::vector<double> step, bare;
};

// The event loop as the program's main loop runs it, until the read of win
// has ended: each dispatch of a timer that is a read step (it talks to the
// server; the text cursor's blink is a timer too, and is not counted) is
// timed apart from the rest; between steps the loop sleeps in poll on the X
// connection until an event comes or the step's timer is due. Halfway
// between two steps, one bare step (when bare is given), so that each step
// of the window is paired with a bare step in the same conditions: both
// after about half the timer's interval of rest. The socket calls of both
// are counted (through the library's seam, as the program's own calls go
// through it too) to pair only like with like. The bare steps' CPU is added
// to *bareCpu.
bool runReadLoop(const WindowRecord* win, BareRead* bare, std::vector<double>& stepWall,
                 std::vector<double>& stepCpu, StepPairs* pairs, double* bareCpu)
{
    const int fd = ConnectionNumber(UxDisplay);
    const auto never = Clock::time_point::max();
    auto due = Clock::now() + std::chrono::milliseconds(SMS_STEPMS);
    auto bareDue = never;
    long stepRecv = 0, stepSend = 0;
    ual_raw_setcalls(&kCountedCalls);
    bool ok = true;
    while (ok && gptCurrentUpdateWin == win) {
        const XtInputMask mask = XtAppPending(mg_app_context);
        if ((mask & XtIMTimer) != 0) {
            gRecvCalls = gSendCalls = 0;
            const auto t0 = Clock::now();
            const double c0 = cpuNow();
            XtAppProcessEvent(mg_app_context, XtIMTimer);
            const double c = cpuNow() - c0, w = since(t0);
            if (gSendCalls == 0 && gptCurrentUpdateWin == win) continue;  // not a read step
            stepCpu.push_back(c);
            stepWall.push_back(w);
            stepRecv = gRecvCalls;
            stepSend = gSendCalls;
            due = Clock::now() + std::chrono::milliseconds(SMS_STEPMS);
            if (bare != nullptr) bareDue = Clock::now() + std::chrono::milliseconds(SMS_STEPMS / 2);
        } else if (mask != 0) {
            XtAppProcessEvent(mg_app_context, mask);
        } else if (Clock::now() >= bareDue) {
            bareDue = never;
            double w = 0;
            gRecvCalls = gSendCalls = 0;
            ok = bareStep(*bare, &w, bareCpu);
            if (ok && gRecvCalls == stepRecv && gSendCalls == stepSend) {
                pairs->step.push_back(stepWall.back());
                pairs->bare.push_back(w);
            }
        } else {
            const auto until = std::min(due, bareDue);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::max<long long>(left, 1)));
        }
    }
    ual_raw_setcalls(nullptr);
    return ok;
}

// The median of the ratios a[i] / b[i] of paired figures, and their range.
struct Ratio {
    double median = 0, low = 0, high = 0;
};
Ratio pairedRatio(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0) r.push_back(a[i] / b[i]);
    if (r.empty()) return {};
    return {median(r), *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end())};
}

// Current resident memory in KiB.
long residentKiB()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What one read gave.
struct ReadFigures {
    bool ok = false;
    WindowRecord* win = nullptr;
    long characters = 0;
    double stepMedianWall = 0, stepMedianCpu = 0, cpuShare = 0;
    // The bare steps paired with the window's (timer-driven reads): their
    // median, and the median of the pairs' ratios.
    double pairedBareMedianWall = 0;
    Ratio stepRatio;
    // The step's server exchange alone, without the window, paired step by
    // step with the same through the protocol library alone (analysed
    // reads).
    double exchangeMedianWall = 0, bareMedianWall = 0;
    Ratio exchangeRatio;
};

ReadFigures scenarioRead(const char* label, const std::string& title, ReadExpectation expected, Drive drive,
                         bool analyse, bool close)
{
    ReadFigures figures;
    std::printf("%s reading \"%s\" (%s), %d message windows open before it\n", label, title.c_str(),
                drive == Drive::Timer ? "the window's 50 ms timer in the event loop, busy cursor at each step"
                                      : "steps driven back to back, no timer",
                Uwl_CountOpenChildren(gptIntrayWin));
    const int pos = positionOf(title.c_str());
    if (pos == 0) return figures;
    const std::uint32_t itemRef = Uwl_FindChildByNo(gptIntrayWin, pos)->Attr.ItemRef;

    std::vector<double> stepCpu, stepWall;
    StepPairs pairs;
    double bareCpu = 0;  // of the bare steps: not the read's
    const double e0 = emulatorCpu();
    const auto start = Clock::now();
    const double cpuStart = cpuNow();
    double c0 = cpuNow();
    auto t0 = Clock::now();
    // The open lists the parts, shows the window and runs the first step.
    const int failed = Ucc_OpenChild(gptIntrayWin, pos, UCC_MODE_READONLY);
    settle();
    const double openWall = since(t0), openCpu = cpuNow() - c0;
    WindowRecord* win = Uwl_FindOpenWindow(gptIntrayWin, itemRef);
    if (failed != 0 || win == nullptr) {
        std::printf("  open failed: %d %s\n", tGlobalError.lowNumber, tGlobalError.lowText);
        return figures;
    }
    int result = gptCurrentUpdateWin == win ? 0 : 1;
    if (drive == Drive::Timer) {
        // The bare steps read the message's last part, its long text.
        const ChildRecord* text = win->FirstChild;
        while (text != nullptr && text->Next != nullptr) text = text->Next;
        BareRead bare{win->ListRef, text != nullptr ? text->Attr.ItemRef : 0};
        if (text == nullptr || !runReadLoop(win, &bare, stepWall, stepCpu, &pairs, &bareCpu)) {
            std::printf("  the bare steps failed: %d %s\n", tGlobalError.lowNumber, tGlobalError.lowText);
            return figures;
        }
        if (bare.ref != -1) Imi_CancelItem(bare.ref);
        // The read ended (1) or stopped at the limit with the warning (-1).
        result = gBoxes.empty() ? 1 : -1;
    } else {
        while (result == 0) {
            t0 = Clock::now();
            c0 = cpuNow();
            result = Sms_ReadChildren(0, -1);
            const double c = cpuNow() - c0;
            settle();
            stepWall.push_back(since(t0));
            stepCpu.push_back(c);
        }
    }
    const double total = since(start);
    const double cpuSum = cpuNow() - cpuStart - bareCpu;
    double work = openWall;
    for (double w : stepWall) work += w;
    const int steps = static_cast<int>(stepWall.size()) + 1;

    Widget text = Wms_GetText(win->Handle);
    const long shown = text != nullptr ? static_cast<long>(XmTextGetLastPosition(text)) : -1;
    const long counted = gMsgsSize[win->Slot];
    std::printf("  read ended with %d; items %d; window text %ld characters (counted %ld, expected %s%ld)\n",
                result, Wms_GetItemCount(win->Handle), shown, counted, expected.tooLarge ? "the warning and above " : "",
                expected.tooLarge ? SMS_MAXCHARS - SMS_READLINES * (kLineChars + 3) : expected.total);
    std::printf("  steps %d (the first inside the open: %.1f ms wall, %.1f ms CPU)\n", steps, openWall * 1e3,
                openCpu * 1e3);
    std::printf("  total wall %.1f ms, client CPU %.1f ms (%.1f%% of a CPU over the read), emulator CPU %.0f ms%s\n",
                total * 1e3, cpuSum * 1e3, 100.0 * cpuSum / total, (emulatorCpu() - e0) * 1e3,
                drive == Drive::Timer ? " (its part of the bare steps included)" : "");
    if (!stepCpu.empty()) {
        std::printf("  later steps: wall median %.2f ms, max %.2f ms; client CPU median %.2f ms, max %.2f ms\n",
                    median(stepWall) * 1e3, *std::max_element(stepWall.begin(), stepWall.end()) * 1e3,
                    median(stepCpu) * 1e3, *std::max_element(stepCpu.begin(), stepCpu.end()) * 1e3);
    }
    if (!pairs.bare.empty()) {
        figures.pairedBareMedianWall = median(pairs.bare);
        figures.stepRatio = pairedRatio(pairs.step, pairs.bare);
        std::printf("  %zu steps paired with a bare step of the same exchange halfway to the next step: window"
                    " step wall median %.2f ms, bare %.2f ms; step / bare, median of the pairs %.2f (range"
                    " %.2f..%.2f)\n",
                    pairs.bare.size(), median(pairs.step) * 1e3, median(pairs.bare) * 1e3, figures.stepRatio.median,
                    figures.stepRatio.low, figures.stepRatio.high);
    } else if (drive == Drive::Timer) {
        std::printf("  no step paired with a bare step of the same exchange\n");
    }
    if (stepCpu.size() >= 20) {
        // Does a step cost more as the text grows?
        const size_t tenth = stepCpu.size() / 10;
        std::printf("  step wall median over the first tenth of the read %.2f ms, over the last tenth %.2f ms\n",
                    median(std::vector<double>(stepWall.begin(), stepWall.begin() + static_cast<long>(tenth))) * 1e3,
                    median(std::vector<double>(stepWall.end() - static_cast<long>(tenth), stepWall.end())) * 1e3);
    }
    if (analyse) {
        // Where a step's CPU goes: the server exchange of the parts' lines
        // read again without the window, each step paired with the same
        // step through the protocol library alone on a read of its own (one
        // right after the other, the order swapped every step); then
        // appending one step's lines to the full text as the window does.
        // The socket calls are counted for the client's steps only.
        std::vector<double> exchangeCpu, exchangeWall, bareWall;
        long recvCalls = 0, sendCalls = 0;
        for (const ChildRecord* part = win->FirstChild; part != nullptr; part = part->Next) {
            const int ref = Imi_StartRead(win->ListRef, part->Attr.ItemRef, 0, 0, 0);
            const int bareRef = ref == -1 ? -1 : Imi_StartRead(win->ListRef, part->Attr.ItemRef, 0, 0, 0);
            if (ref == -1 || bareRef == -1) break;
            int more = 0, bareMore = 0;
            for (int step = 0; more == 0 && bareMore == 0; ++step) {
                auto client = [&] {
                    char* lines = nullptr;
                    gRecvCalls = gSendCalls = 0;
                    ual_raw_setcalls(&kCountedCalls);
                    const auto w0 = Clock::now();
                    c0 = cpuNow();
                    more = Imi_ReadLines(ref, SMS_READLINES, &lines);
                    exchangeCpu.push_back(cpuNow() - c0);
                    exchangeWall.push_back(since(w0));
                    ual_raw_setcalls(nullptr);
                    recvCalls += gRecvCalls;
                    sendCalls += gSendCalls;
                    std::free(lines);
                };
                auto bare = [&] {
                    const auto w0 = Clock::now();
                    bareMore = benchsupport::bareReadLines(bareRef, SMS_READLINES);
                    bareWall.push_back(since(w0));
                };
                if (step % 2 == 0) {
                    client();
                    bare();
                } else {
                    bare();
                    client();
                }
            }
            if (more != bareMore) {
                std::printf("  the client's read and the bare read of a part ended at different steps\n");
                break;
            }
        }
        std::vector<double> appendCpu;
        const int lastItem = Wms_GetItemCount(win->Handle) - 1;
        if (lastItem >= 0) {
            std::string chunk;
            for (int i = 0; i < SMS_READLINES; ++i) chunk += "  " + bigLine(i) + "\n";
            for (int i = 0; i < 20; ++i) {
                c0 = cpuNow();
                Wms_AddContentsToMesage(win->Handle, chunk.c_str(), lastItem);
                appendCpu.push_back(cpuNow() - c0);
            }
            settle();
        }
        if (!exchangeCpu.empty() && !appendCpu.empty()) {
            figures.exchangeMedianWall = median(exchangeWall);
            figures.bareMedianWall = median(bareWall);
            figures.exchangeRatio = pairedRatio(exchangeWall, bareWall);
            std::printf("  where a step goes: the server exchange of %d lines alone, wall median %.2f ms, client CPU"
                        " median %.2f ms (through the protocol library alone, paired step by step: wall median"
                        " %.2f ms; exchange / bare, median of the pairs %.2f, range %.2f..%.2f); appending %d"
                        " lines of %d characters to the text of %ld, median %.2f ms\n",
                        SMS_READLINES, median(exchangeWall) * 1e3, median(exchangeCpu) * 1e3, median(bareWall) * 1e3,
                        figures.exchangeRatio.median, figures.exchangeRatio.low, figures.exchangeRatio.high,
                        SMS_READLINES, kLineChars + 3, shown, median(appendCpu) * 1e3);
            const double n = static_cast<double>(exchangeCpu.size());
            std::printf("  socket calls of the exchange per step (releasing each part's read included):"
                        " %.1f recv, %.1f send\n",
                        static_cast<double>(recvCalls) / n, static_cast<double>(sendCalls) / n);
        }
    }
    if (drive == Drive::BackToBack) {
        std::printf("  with the %d ms timer: about %.1f s (%d waits x %d ms + %.1f ms work)\n", SMS_STEPMS,
                    work + (steps - 1) * SMS_STEPMS / 1e3, steps - 1, SMS_STEPMS, work * 1e3);
    }
    bool closed = true;
    if (close) {
        closed = Ucc_CloseObject(win, 0) == 0;
        drain();
    }
    std::printf("  peak memory: %ld KiB, now %ld KiB\n", peakKiB(), residentKiB());
    const size_t boxes = printBoxes(label);

    // A read that fits ends (1) with no box and exactly the characters
    // worked out; one that does not stops (-1) with the one warning when
    // the next step of lines would pass the limit.
    std::string problem;
    if (!closed) problem = "the window did not close";
    if (expected.tooLarge) {
        if (result != -1 || boxes != 1) problem = "expected the one too-large warning";
        else if (counted > SMS_MAXCHARS || counted <= SMS_MAXCHARS - SMS_READLINES * (kLineChars + 3))
            problem = "the count stopped away from the limit";
    } else {
        if (result != 1) problem = "the read did not end normally";
        else if (boxes != 0) problem = "a box was shown";
        else if (counted != expected.total || shown != expected.total) problem = "the character count differs";
    }
    std::printf("summary %s %s %s: \"%s\": %ld characters, %d steps, wall %.1f ms, client CPU %.1f ms (%.1f%% of a"
                " CPU), step wall median %.2f ms, CPU median %.2f ms, max %.2f ms, peak %ld KiB\n",
                gConfigLabel, label, problem.empty() ? "ok" : ("FAILED (" + problem + ")").c_str(), title.c_str(),
                counted, steps, total * 1e3, cpuSum * 1e3, 100.0 * cpuSum / total, median(stepWall) * 1e3,
                median(stepCpu) * 1e3, stepCpu.empty() ? 0.0 : *std::max_element(stepCpu.begin(), stepCpu.end()) * 1e3,
                peakKiB());
    figures.ok = problem.empty();
    figures.win = close ? nullptr : win;
    figures.characters = shown;
    figures.stepMedianWall = median(stepWall);
    figures.stepMedianCpu = median(stepCpu);
    figures.cpuShare = cpuSum / total;
    return figures;
}

// The characters of a message's heading block (the whole-message read):
// each line after two blanks and with its newline.
long headingBlockLength(const char* title, long created, bool withRecipient)
{
    char date[64];
    const std::time_t when = static_cast<std::time_t>(created);
    std::tm tm{};
    gmtime_r(&when, &tm);
    std::strftime(date, sizeof date, "%d %b %Y %H:%M", &tm);
    std::vector<std::string> lines = {std::string("Subject: ") + title, "From: " + shownName(kSenderFields)};
    if (withRecipient) lines.push_back("To: " + shownName(kRecipientFields));
    lines.push_back(std::string("Date: ") + date);
    long length = 0;
    for (const std::string& l : lines) length += 2 + static_cast<long>(l.size()) + 1;
    return length;
}

// The characters the window gets for a part's heading.
long headingLength(int item, const char* title, int type)
{
    char heading[600];
    Cat_Format(heading, sizeof heading, CAT_SET_UI, 902, item, title, Sco_GetTypeText(type));
    return static_cast<long>(std::strlen(heading));
}

// (b): the long messages. The first is read in a window of its own as the
// program reads it; eight more are filled fast; the tenth is read as the
// program reads it with all ten message windows open. Then the memory the
// ten windows took, per window, beside what the text widgets keep of their
// text.
template <typename ExpectedOf>
bool readLongMessages(ExpectedOf expectedOf)
{
    const long before = residentKiB();
    std::vector<WindowRecord*> open;
    bool ok = true;
    ReadFigures one, ten;
    long characters = 0;
    for (int k = 1; k <= kLongMessages && ok; ++k) {
        const bool timed = k == 1 || k == kLongMessages;
        const std::string label = "(b" + std::to_string(k) + ")";
        ReadFigures f = scenarioRead(label.c_str(), longTitle(k), expectedOf(k),
                                     timed ? Drive::Timer : Drive::BackToBack, k == 1, false);
        ok = f.ok;
        if (f.win != nullptr) open.push_back(f.win);
        characters += f.characters;
        if (k == 1) one = f;
        if (k == kLongMessages) ten = f;
    }
    const long after = residentKiB();
    const int windows = static_cast<int>(open.size());
    const long bytesPerChar = MB_CUR_MAX > 1 ? static_cast<long>(sizeof(wchar_t)) : 1;
    if (windows > 0) {
        std::printf("memory of %d message windows of about %ld characters: %ld KiB resident more than before them,"
                    " %ld KiB a window; the text widgets keep %ld bytes a character here (MB_CUR_MAX %d):"
                    " %ld KiB a window of text; peak %ld KiB\n",
                    windows, characters / windows, after - before, (after - before) / windows, bytesPerChar,
                    static_cast<int>(MB_CUR_MAX), characters / windows * bytesPerChar / 1024, peakKiB());
    }
    if (ok) {
        std::printf("summary %s (b) read steps as the program runs them: 1 message window: step wall median %.2f ms"
                    " (CPU %.2f ms), %.1f%% of a CPU over the read, paired bare steps %.2f ms, step / bare %.2f;"
                    " %d message windows: step wall median %.2f ms (CPU %.2f ms), %.1f%% of a CPU, paired bare steps"
                    " %.2f ms, step / bare %.2f; the step's exchange alone, without a window: wall median %.2f ms,"
                    " through the protocol library alone %.2f ms, exchange / bare %.2f; memory %ld KiB a window"
                    " (text storage %ld KiB)\n",
                    gConfigLabel, one.stepMedianWall * 1e3, one.stepMedianCpu * 1e3, one.cpuShare * 100.0,
                    one.pairedBareMedianWall * 1e3, one.stepRatio.median, windows, ten.stepMedianWall * 1e3,
                    ten.stepMedianCpu * 1e3, ten.cpuShare * 100.0, ten.pairedBareMedianWall * 1e3,
                    ten.stepRatio.median, one.exchangeMedianWall * 1e3, one.bareMedianWall * 1e3,
                    one.exchangeRatio.median, windows > 0 ? (after - before) / windows : 0,
                    windows > 0 ? characters / windows * bytesPerChar / 1024 : 0);
    }
    for (WindowRecord* win : open) {
        if (Ucc_CloseObject(win, 0) != 0) ok = false;
        drain();
    }
    printBoxes("closing the long messages");
    return ok;
}

// The locale configurations, each run in a process of its own (the locale
// is set once, before the toolkit starts).
struct LocaleRun {
    const char* label;
    const char* environment;  // LC_ALL
    bool keepMultibyte;       // leave a multibyte LC_CTYPE as it is
};
const LocaleRun kLocaleRuns[] = {
    {"C", "C", false},
    {"C.UTF-8", "C.UTF-8", false},
    {"C.UTF-8-kept", "C.UTF-8", true},
};

const LocaleRun* findLocaleRun(const char* label)
{
    for (const LocaleRun& run : kLocaleRuns)
        if (std::strcmp(run.label, label) == 0) return &run;
    return nullptr;
}

// Runs this program once for each configuration, one after the other;
// non-zero when any run failed.
int runEveryLocale(int argc, char** argv)
{
    int worst = 0;
    for (const LocaleRun& run : kLocaleRuns) {
        std::vector<char*> args(argv, argv + argc);
        std::string option = "--locale", value = run.label;
        args.push_back(option.data());
        args.push_back(value.data());
        args.push_back(nullptr);
        std::printf("==== %s%s\n", run.label,
                    run.keepMultibyte ? " (for comparison only: the UTF-8 LC_CTYPE kept)"
                                      : "");
        const pid_t child = fork();
        if (child == 0) {
            execv("/proc/self/exe", args.data());
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            worst = std::max(worst, 2);
        } else {
            worst = std::max(worst, WEXITSTATUS(status));
        }
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv)
{
    int bigLines = -1, runs = 5;
    const char* only = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--big-lines") == 0) bigLines = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--locale") == 0) only = argv[i + 1];
    }
    std::setbuf(stdout, nullptr);
    // Each locale's run pins itself (the desktop's CPUs are the others of
    // those it was given).
    if (only == nullptr) return runEveryLocale(argc, argv);
    benchsupport::printPinning("bench_mailviews", benchsupport::pinToOneCpu(), true);
    const LocaleRun* config = findLocaleRun(only);
    if (config == nullptr) {
        std::fprintf(stderr, "bench_mailviews: --locale takes one of C, C.UTF-8, C.UTF-8-kept\n");
        return 2;
    }
    gConfigLabel = config->label;
    // The locale as the program sets it: everything from the environment,
    // then, in a locale of multibyte characters, LC_CTYPE "C" so that the
    // text stays single-byte ISO 8859-1 in the widgets. The kept run leaves
    // the multibyte LC_CTYPE, for comparison.
    setenv("LC_ALL", config->environment, 1);
    std::setlocale(LC_ALL, "");
    const int mbFromEnvironment = static_cast<int>(MB_CUR_MAX);
    if (!config->keepMultibyte && MB_CUR_MAX > 1) std::setlocale(LC_CTYPE, "C");
    // The busy cursor with the cursor theme a usual desktop has.
    if (std::getenv("XCURSOR_THEME") == nullptr && access("/usr/share/icons/Adwaita/cursors", R_OK) == 0)
        setenv("XCURSOR_THEME", "Adwaita", 1);
    const char* theme = std::getenv("XCURSOR_THEME");
    std::printf("[%s] LC_ALL=%s (MB_CUR_MAX %d there), LC_CTYPE in use %s (MB_CUR_MAX %d); cursor theme %s\n",
                gConfigLabel, config->environment, mbFromEnvironment, std::setlocale(LC_CTYPE, nullptr),
                static_cast<int>(MB_CUR_MAX), theme != nullptr ? theme : "(none)");

    tGlobalConfig = Sco_DefaultConfiguration();

    // What the window gets from the long message: the whole-message read
    // (the heading block: subject, sender, the one TO name, date), then
    // each part under its heading: the list's two names, then the text.
    // Every line comes as two blanks, the line and a newline.
    const long perLine = 2 + kLineChars + 1;
    const long dlPart = headingLength(1, "Distribution", OBJ_DISTLIST) +
                        static_cast<long>(("  From: " + shownName(kSenderFields) + "\n").size()) +
                        static_cast<long>(("  To: " + shownName(kRecipientFields) + "\n").size());
    const long textHeading = headingLength(2, "Message text", OBJ_TEXT);
    auto fixedOf = [&](int k) {
        return headingBlockLength(longTitle(k).c_str(), kBigCreated, true) + dlPart + textHeading;
    };
    // As many lines as fit with the longest title.
    const long bigFixed = fixedOf(kLongMessages);
    if (bigLines < 0) bigLines = static_cast<int>((SMS_MAXCHARS - bigFixed) / perLine);
    const long bigExpected = bigFixed + perLine * bigLines;
    auto expectedOf = [&](int k) {
        const long total = fixedOf(k) + perLine * bigLines;
        return ReadExpectation{total, total > SMS_MAXCHARS};
    };
    // The one of many parts: its heading block (no distribution list, so no
    // TO line), then each part's heading and its one line.
    long partsExpected = headingBlockLength(kPartsTitle, kPartsCreated, false);
    for (int p = 1; p <= kParts; ++p) {
        const long line = static_cast<long>(std::strlen("  The one line of part .\n") + std::to_string(p).size());
        partsExpected += line + headingLength(p, ("Part " + std::to_string(p)).c_str(), OBJ_TEXT);
    }

    char dir[] = "/tmp/amlmailviewsXXXXXX";
    if (mkdtemp(dir) == nullptr) return 2;
    const std::string mailbox = std::string(dir) + "/mailbox";
    if (!writeMailbox(mailbox, bigLines)) {
        std::fprintf(stderr, "bench_mailviews: cannot write the mailbox\n");
        return 2;
    }
    std::printf("long messages (%d): %d lines of %d characters (%ld with the blanks and newline) = %ld characters in"
                " the window + %ld of heading block and part headings = %ld of at most %ld%s\n",
                kLongMessages, bigLines, kLineChars, perLine, perLine * bigLines, bigFixed, bigExpected, SMS_MAXCHARS,
                bigExpected > SMS_MAXCHARS ? " (too large: the read should stop with the warning)" : "");
    std::printf("500 parts: the window should hold %ld characters\n", partsExpected);
    if (!benchsupport::startXvfb(&gXvfb) || !benchsupport::startEmulator(SIMSERVER_PATH, mailbox, &gServer)) {
        std::fprintf(stderr, "bench_mailviews: the X server or the emulator did not start\n");
        benchsupport::stop(gServer);
        benchsupport::stop(gXvfb);
        return 2;
    }

    XtToolkitInitialize();
    mg_prog_name = XtNewString("bench_mailviews");
    mg_app_context = XtCreateApplicationContext();
    UxDisplay = XtOpenDisplay(mg_app_context, nullptr, mg_prog_name, "XAmberlinGUI", nullptr, 0, &argc, argv);
    if (UxDisplay == nullptr) {
        std::fprintf(stderr, "bench_mailviews: cannot open the display\n");
        benchsupport::stop(gServer);
        benchsupport::stop(gXvfb);
        return 2;
    }
    const bool managed = benchsupport::startWindowManager(gXvfb, &gWm) && benchsupport::waitForWindowManager(UxDisplay);
    std::printf("[%s] window manager: %s\n", gConfigLabel,
                managed ? "mwm" : gXvfb > 0 ? "none (mwm not found)" : "whatever runs on $DISPLAY");
    UxScreen = DefaultScreen(UxDisplay);
    UxTopLevel = XtVaAppCreateShell(mg_prog_name, "XAmberlinGUI", applicationShellWidgetClass, UxDisplay, XtNwidth,
                                    DisplayWidth(UxDisplay, UxScreen), XtNheight, DisplayHeight(UxDisplay, UxScreen),
                                    nullptr);
    GlobalCurrentWindow = UxTopLevel;
    XtAppSetWarningHandler(mg_app_context, xt_error);
    XSetErrorHandler(x_error);

    Ser_InstallSessionServices();
    Ser_SetErrorBoxHook(recordBox);
    Sdg_SetQuestionHook(answerQuestion);
    Scw_RegisterControlPanel();
    Sin_RegisterIntray();
    Sms_RegisterMessage();

    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
    tGlobalConfig.HostTraceLevel = 0;
    tGlobalConfig.ShowX400MsgHeaders = 0;
    tGlobalConfig.IntrayPollInterval = 3600;

    bool ok = false;
    int stamp = 0;
    const int root = Imi_Login("amberlin", &stamp);
    if (root <= 0) {
        std::fprintf(stderr, "bench_mailviews: login failed: %d %s\n", tGlobalError.lowNumber, tGlobalError.lowText);
    } else if (Ucc_OpenFirstObject(root) != 0) {
        std::fprintf(stderr, "bench_mailviews: no control panel: %d %s\n", tGlobalError.lowNumber,
                     tGlobalError.lowText);
    } else {
        drain();
        ok = printBoxes("the start") == 0;
        ok = scenarioIntray(runs) && ok;
        if (ok) {
            // The In Tray stays shown while the messages are read.
            ok = Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY) == 0;
            settle();
            drain();
            ok = ok && readLongMessages(expectedOf);
            ok = scenarioRead("(c)", kPartsTitle, {partsExpected, false}, Drive::BackToBack, false, true).ok && ok;
        }
    }
    Imi_Disconnect();
    benchsupport::stop(gServer);
    benchsupport::stopWindowManager(gWm);
    benchsupport::stop(gXvfb);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ok) std::fprintf(stderr, "bench_mailviews: a scenario failed\n");
    return ok ? 0 : 1;
}
