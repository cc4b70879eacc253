// Replace All in the Search / Replace dialog of a real text widget on an X
// server: a text of one line without line ends (the window has word wrap
// off, as for any text above 4,000 characters) with a match every ten
// characters, 250 KB and 1 MB (100,000 matches), and as a reference
// beside each, putting the finished text into the widget in one call
// (XmTextSetString). The two are measured in paired runs, one right after
// the other, the order swapped every run. Prints the medians of the runs in
// milliseconds for both and the median of the runs' ratios, and checks the
// text afterwards.
//
//   bench_replaceall [--runs N]
//
// Uses $DISPLAY when set, else starts its own Xvfb; runs on one CPU
// (benchsupport::pinToOneCpu), the X server it starts on the other CPUs it
// was given, e.g.
//   taskset -c 4-7 bench_replaceall
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "benchsupport.h"
#include "dtxtsrch.h"
#include "isystem.h"
#include "stext.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <X11/Shell.h>

namespace {

using Clock = std::chrono::steady_clock;
using benchsupport::median;
pid_t gXvfb = -1;

void settle(XtAppContext app)
{
    XSync(XtDisplay(UxTopLevel), False);
    while (XtAppPending(app) != 0) XtAppProcessEvent(app, XtIMAll);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string textOf(Widget text)
{
    char* value = XmTextGetString(text);
    std::string out = value != nullptr ? value : "";
    XtFree(value);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    std::setbuf(stdout, nullptr);
    benchsupport::printPinning("bench_replaceall", benchsupport::pinToOneCpu(), true);
    if (!benchsupport::startXvfb(&gXvfb)) {
        std::fprintf(stderr, "bench_replaceall: no X server\n");
        return 2;
    }
    (void)Isy_SetLocale();
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    static char name[] = "xamberlin";
    static char* args[] = {name, nullptr};
    int count = 1;
    Display* display = XtOpenDisplay(app, nullptr, name, "XAmberlinGUI", nullptr, 0, &count, args);
    if (display == nullptr) return 2;
    UxTopLevel = XtAppCreateShell(name, "XAmberlinGUI", applicationShellWidgetClass, display, nullptr, 0);
    GlobalCurrentWindow = UxTopLevel;
    Widget shell = XtCreatePopupShell("text", topLevelShellWidgetClass, UxTopLevel, nullptr, 0);
    Arg a[8];
    Cardinal n = 0;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    XtSetArg(a[n], XmNmaxLength, static_cast<int>(STX_MAXTEXTSIZE)); n++;
    XtSetArg(a[n], XmNcolumns, 80); n++;
    XtSetArg(a[n], XmNrows, 24); n++;
    XtSetArg(a[n], XmNwordWrap, False); n++;
    Widget text = XmCreateScrolledText(shell, "text", a, n);
    XtManageChild(text);
    XtRealizeWidget(shell);
    XtPopup(shell, XtGrabNone);
    settle(app);

    Widget dialog = OpenSearchDialog(shell, text);
    if (dialog == nullptr) return 2;
    XmTextFieldSetString(XtNameToWidget(dialog, "textFind"), const_cast<char*>("cat"));
    XmTextFieldSetString(XtNameToWidget(dialog, "textReplace"), const_cast<char*>("dog"));
    Widget replaceAll = XtNameToWidget(dialog, "*buttonRepAll");
    settle(app);

    int failed = 0;
    for (const int matches : {25000, 100000}) {
        std::string original;
        std::string expected;
        for (int i = 0; i < matches; ++i) {
            original += "the cat \xE9 ";  // ten characters
            expected += "the dog \xE9 ";
        }
        std::vector<double> replace, reference, ratio;
        for (int r = 0; r < runs; ++r) {
            auto runReplace = [&] {
                XmTextSetString(text, original.data());
                XmTextSetInsertionPosition(text, 0);
                settle(app);
                const auto start = Clock::now();
                XtCallCallbacks(replaceAll, XmNactivateCallback, nullptr);
                settle(app);
                replace.push_back(msSince(start));
                if (textOf(text) != expected) {
                    std::printf("FAILED: the text after Replace All is not the expected one\n");
                    failed = 1;
                }
            };
            auto runReference = [&] {
                XmTextSetString(text, original.data());
                settle(app);
                const auto start = Clock::now();
                XmTextSetString(text, expected.data());
                settle(app);
                reference.push_back(msSince(start));
            };
            if (r % 2 == 0) {
                runReplace();
                runReference();
            } else {
                runReference();
                runReplace();
            }
            ratio.push_back(replace.back() / reference.back());
        }
        std::printf("replace all, one line of %zu characters, %d matches: %.1f ms (putting the finished text "
                    "in at once: %.1f ms; ratio, median of %d paired runs: %.2f)\n",
                    original.size(), matches, median(replace), median(reference), runs, median(ratio));
    }
    benchsupport::stop(gXvfb);
    return failed;
}
