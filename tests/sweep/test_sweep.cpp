// The fault sweep's rows: one user command each (see sweep.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <tuple>

#include "fakedialogs.h"
#include "fakeview.h"
#include "rulefilefixture.h"
#include "sattrib.h"
#include "sconfigauto.h"
#include "sconfigmail.h"
#include "scontrl.h"
#include "screate.h"
#include "sdrag.h"
#include "sweep.h"

namespace {

using sweep::Row;
using sweep::Sweep;

// The windows every row but the first has open: the In Tray, the Out Tray
// with the Pending list, the Filing Cabinet and its folders Projects and
// Other.
void openAll(Sweep& t)
{
    t.login();
    t.openIntray();
    t.openOutray();
    t.openCabinet();
    t.openFolder("Projects");
    t.openFolder("Other");
}

int intrayCommand(int code, const char* title)
{
    const int at = Sweep::position(gptIntrayWin, title);
    Sin_UserCommand(code, &at, 1);
    return 0;
}

int folderCommand(Sweep& t, const char* folderTitle, int code, const char* title)
{
    WindowRecord* f = folderTitle != nullptr ? t.folder(folderTitle) : t.cabinet();
    const int at = Sweep::position(f, title);
    Sfo_UserCommand(f->Handle, code, &at, 1);
    return 0;
}

int create(Sweep& t, int choice, const char* title)
{
    fakedialogs::gWhileCreateUp = [=] { Scr_UserCreate(choice, title); };
    return Scr_CreateNewDialog(t.folder("Projects"));
}

int drop(Sweep& t, const char* from, const char* title, WindowRecord* to, int onPosition, int copy)
{
    const int at = Sweep::position(t.folder(from), title);
    int position = onPosition;
    Sdd_UserDragCommand(t.folder(from)->Handle, &at, 1, to->Handle, &position, onPosition != 0 ? 1 : 0, copy);
    return 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool sendWindowOpen()
{
    for (const WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next)
        if (w->Handle == SPH_SENDWINDOW && w->State == UWL_STATE_SHOWN) return true;
    return false;
}

// A send window shown with a message whose title holds `title`.
bool sendWindowShowing(const std::string& title)
{
    for (const WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next)
        if (w->Handle == SPH_SENDWINDOW && w->State == UWL_STATE_SHOWN && w->Attr.Title != nullptr &&
            std::string(w->Attr.Title).find(title) != std::string::npos)
            return true;
    return false;
}

// The client's own settings that Configure Mail changes.
std::string mailSettings()
{
    return "width " + std::to_string(tGlobalConfig.TextWidth) + " add-self " +
           std::to_string(tGlobalConfig.AddSelfToDLs) + " waste-days " + std::to_string(gWBClearDays) +
           " list-size " + std::to_string(gDLReadSize) + " print '" + gszPrintCmd + "'";
}

int gReadHandle = 0;

std::string gBoxFile;

// The boxes the ending program showed, one a line: warning, numbers, text.
void writeBoxes()
{
    std::ofstream out(gBoxFile);
    for (const viewstest::Box& b : viewstest::boxes()) {
        std::string text = b.text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        out << b.warning << ' ' << b.user << ' ' << b.low << ' ' << text << '\n';
    }
}

// Ends the session (Scw_EndSession exits the program) in a child process
// with the home directory, where the save file goes, in the run's folder;
// the child's boxes are added to this process's. Non-zero when the program
// did not exit with status 0.
int endSession(Sweep& t)
{
    gBoxFile = t.filesDir + "/boxes";
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        setenv("HOME", t.filesDir.c_str(), 1);
        // The program owns its type table on the heap; the fixture's is not.
        const std::size_t types = static_cast<std::size_t>(tGlobalConfig.FileTypeCount);
        auto* owned = static_cast<FileTypeEntry*>(std::malloc(std::max<std::size_t>(types, 1) * sizeof(FileTypeEntry)));
        std::copy_n(tGlobalConfig.FileTypes, types, owned);
        tGlobalConfig.FileTypes = owned;
        viewstest::boxes().clear();
        std::atexit(writeBoxes);
        Scw_EndSession();
    }
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the program did not end in time";
        return 1;
    }
    std::ifstream in(gBoxFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        viewstest::Box b;
        fields >> b.warning >> b.user >> b.low;
        std::getline(fields >> std::ws, b.text);
        viewstest::boxes().push_back(b);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program ended with status " << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// Logged on, the Configure Mail dialog up (the server's settings fetched).
void configure(Sweep& t)
{
    t.login();
    gConfigWinCount = 0;
    Sco_ShowMainConfigDialog();
}

const Row kRows[] = {
    {"OpenInTray",
     [](Sweep& t) {
         t.login();
         t.openOutray();
         t.openCabinet();
     },
     [](Sweep&) { return Ucc_OpenChild(gptFolderWin, 1, UCC_MODE_READONLY); },
     [](Sweep&) { return gptIntrayWin != nullptr && fakeview::gIntray.lines.size() == 2; }},
    {"ReadMessage", openAll,
     [](Sweep& t) {
         gReadHandle = t.openMessage("Hello");
         if (gReadHandle == 0) return 1;
         Sweep::readAll();
         return 0;
     },
     [](Sweep&) { return Sweep::messageText(gReadHandle).find("last line") != std::string::npos; }},
    // Whole: made at the server, and shown in the send window.
    sweep::showing({"Reply", openAll, [](Sweep&) { return intrayCommand(SIN_CMD_REPLY, "Hello"); }},
                   [](Sweep&) { return sendWindowShowing("Hello"); }),
    sweep::showing({"Forward", openAll, [](Sweep&) { return intrayCommand(SIN_CMD_FORWARD, "Hello"); }},
                   [](Sweep&) { return sendWindowShowing("Hello"); }),
    {"PrintInTray", openAll, [](Sweep&) { return intrayCommand(SIN_CMD_PRINT, "Hello"); }},
    {"DeleteInTray", openAll, [](Sweep&) { return intrayCommand(SIN_CMD_DELETE, "Second"); }},
    {"CloseAndDelete",
     [](Sweep& t) {
         openAll(t);
         gReadHandle = t.openMessage("Second");
         Sweep::readAll();
     },
     [](Sweep&) {
         Sms_UserCommand(gReadHandle, SMS_CMD_CLOSEDELETE, nullptr, 0);
         return 0;
     }},
    {"ReopenHeld", openAll,
     [](Sweep&) {
         const int one = 1;
         Sot_UserCommand(SOT_CMD_OPEN, &one, 1);
         return 0;
     },
     [](Sweep&) { return sendWindowOpen(); }},
    {"DeleteHeld", openAll,
     [](Sweep&) {
         const int one = 1;
         Sot_UserCommand(SOT_CMD_DELETE, &one, 1);
         return 0;
     }},
    {"DeleteDeferred", openAll,
     [](Sweep&) {
         const int two = 2;  // the first Pending line, after the held one
         Sot_UserCommand(SOT_CMD_DELETE, &two, 1);
         return 0;
     }},
    {"CreateFolder", openAll, [](Sweep& t) { return create(t, 1, "New folder"); }},
    {"CreateText", openAll, [](Sweep& t) { return create(t, 2, "New text"); }},
    {"CreateList", openAll, [](Sweep& t) { return create(t, 3, "New list"); }},
    // A text application linked with a template file: its choice follows
    // the folder and the distribution list, and the new item is the
    // template uploaded.
    {"CreateLinked",
     [](Sweep& t) {
         static LinkedAppEntry app;
         app = LinkedAppEntry{};
         app.type = 1167;
         const std::string templ = t.filesDir + "/text.tpl";
         std::ofstream(templ) << "template body\n";
         std::snprintf(app.templateFile, sizeof app.templateFile, "%s", templ.c_str());
         tGlobalConfig.LinkedApps = &app;
         tGlobalConfig.LinkedAppCount = 1;
         openAll(t);
     },
     [](Sweep& t) { return create(t, 3, "New linked"); }},
    {"CopyFromFile", openAll,
     [](Sweep& t) {
         const std::string file = t.filesDir + "/in.txt";
         std::ofstream(file) << "imported line\n";
         fakedialogs::gWhileImportUp = [file] { Scr_UserImport(2, "Imported", file.c_str()); };
         return Scr_ImportDialog(t.folder("Projects"));
     }},
    {"CopyToFile", openAll,
     [](Sweep& t) {
         fakedialogs::gChosenPath = t.filesDir + "/out.txt";
         return Scr_ExportDialog(t.folder("Projects"), Sweep::position(t.folder("Projects"), "Alpha"));
     },
     [](Sweep& t) { return readFile(t.filesDir + "/out.txt") == "alpha text\n"; }},
    {"Rename", openAll,
     [](Sweep& t) {
         fakedialogs::gAttributesAnswer = [](const fakedialogs::Attributes&) { return std::string("Renamed"); };
         return Sas_AttributesDialog(t.folder("Projects"), Sweep::position(t.folder("Projects"), "Alpha"));
     }},
    {"DeleteItem", openAll, [](Sweep& t) { return folderCommand(t, "Projects", SFO_CMD_DELETE, "Alpha"); }},
    {"DeleteFolder",
     [](Sweep& t) {
         t.login();
         t.openIntray();
         t.openOutray();
         t.openCabinet();
         t.openFolder("Projects");
     },
     [](Sweep& t) { return folderCommand(t, nullptr, SFO_CMD_DELETE, "Other"); }},
    {"MoveByDrop", openAll, [](Sweep& t) { return drop(t, "Other", "Charlie", t.folder("Projects"), 0, 0); }},
    {"CopyByDrop", openAll, [](Sweep& t) { return drop(t, "Other", "Charlie", t.folder("Projects"), 0, 1); }},
    {"DropOnWasteBasket", openAll,
     [](Sweep& t) {
         return drop(t, "Projects", "Alpha", t.cabinet(), Sweep::position(t.cabinet(), "Waste Basket"), 0);
     }},
    // Configure Mail: the result is what the boxes say (the OK functions
    // tell only whether the dialog closes).
    {"ConfigurePassword", configure,
     [](Sweep&) {
         Sco_ConfigPasswdOK("amberlin", "newpass1", "newpass1");
         return 0;
     }},
    sweep::setting({"ConfigurePreferences", configure,
                    [](Sweep&) {
                        Sco_ConfigPrefsOK(1, "12", "3", "40");
                        return 0;
                    }},
                   mailSettings),
    sweep::setting({"ConfigurePrinter", configure,
                    [](Sweep&) {
                        Sco_ConfigPrintOK("lp -d sweep");
                        return 0;
                    }},
                   mailSettings),
    // The rule rows: the server holds an old text, list and comments, and
    // the user has typed new ones, so that a put-back that never happens
    // leaves the store other than before.
    sweep::holding({"ConfigureAutoReply",
                    [](Sweep& t) {
                        configure(t);
                        Sco_UserConfigButton(SCO_OPT_AUTOREPLY);
                    },
                    [](Sweep&) {
                        std::ofstream(gszAAFileNames[SCO_SPECIAL_REPLYTEXT], std::ios::binary) << "Back on Monday.\n";
                        Sco_UserOKAutoReply(1, 1, 1, 1);
                        return 0;
                    }},
                   {{"file-112-501", "Out until Friday.\n"}}),
    sweep::holding({"ConfigureAutoForward",
                    [](Sweep& t) {
                        configure(t);
                        Sco_UserConfigButton(SCO_OPT_AUTOFORWARD);
                    },
                    [](Sweep&) {
                        std::ofstream(gszAAFileNames[SCO_SPECIAL_FWDLIST], std::ios::binary)
                            << rulefile::file({rulefile::distributionListRecords({"Zed"})});
                        std::ofstream(gszAAFileNames[SCO_SPECIAL_FWDCOMMENTS], std::ios::binary) << "Please see to it.\n";
                        // Off, with every option changed: stored without a
                        // check of the recipient list.
                        Sco_UserOKAutoForward(0, 0, 0, 0, 1, 1);
                        return 0;
                    }},
                   {{"file-110-500", rulefile::file({rulefile::distributionListRecords({"Mike"})})},
                    {"file-111-500", "Old comments.\n"}}),
    {"PollNewMail",
     [](Sweep& t) {
         openAll(t);
         // New mail arrives: the emulator takes it before the next command.
         t.sim->deliver("demo", "message\tIn Tray\tNews\npart\ttext\tMessage text\n| n\n");
         Ucc_UpdateWinNewItems(t.folder("Other"));
     },
     [](Sweep&) { return Scw_PollIntray() < 0 ? 1 : 0; },
     [](Sweep&) { return Sweep::position(gptIntrayWin, "News") != 0; }},
    // Exit: the session ends in a child process (the program exits); its
    // boxes come back through a file. Its effect is the save file written
    // (logging off leaves the server's store as it was). The save file is
    // written before any server command and the windows end with the
    // child, so "whole" and check (b) cannot fail here, and check (c) holds
    // by nature; what can fail is the child's exit status (the program
    // ends, status 0, whatever the server does) and every box it showed,
    // judged by its class: the command is whole, so a box that says a
    // thing was not done, or a refused command told as not known, fails.
    {"Exit", openAll, [](Sweep& t) { return endSession(t); },
     [](Sweep& t) { return !readFile(t.filesDir + "/.amlinsave").empty(); }},
};

// One test per row and kind of fault.
class Rows : public Sweep, public ::testing::WithParamInterface<std::tuple<Row, sweep::FaultKind>> {};

TEST_P(Rows, EachServerCommandRefusedOrDroppedLeavesTheTruth)
{
    sweepRow(std::get<0>(GetParam()), std::get<1>(GetParam()).spec);
}

INSTANTIATE_TEST_SUITE_P(Sweep, Rows, ::testing::Combine(::testing::ValuesIn(kRows), ::testing::ValuesIn(sweep::kFaultKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<Row, sweep::FaultKind>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
