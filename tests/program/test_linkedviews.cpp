// Linked applications in the whole program: the sample's document "Project
// plan" (type 1168) opens in the program that the user configuration links
// to its type (a small shell script here), the script changes the file, the
// save question is answered "Yes" and the server holds the new content; and
// Exit while a linked program still runs asks first and leaves it running;
// a program that ends while the Exit question is up is reaped at once and,
// once Exit is confirmed, offered for saving before the session ends.
#include <gtest/gtest.h>

#include "composeviews.h"
#include "emulator.h"
#include "process.h"
#include "programrun.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using programtest::commandsOf;
using programtest::Program;
using programtest::TempDir;
using programtest::waitForGone;

constexpr int kDocType = 1168;

// The content of "Project plan" in Filing Cabinet/Projects/Amberlin as a
// session of the test process downloads it (the program has gone);
// "<not found>" when it is not there.
std::string storedProjectPlan(const std::string& local)
{
    const GlobalConfigRecord saved = tGlobalConfig;
    tGlobalConfig = Sco_DefaultConfiguration();
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    std::string out = "<not found>";
    int stamp = 0;
    const int root = Imi_Login("amberlin", &stamp);
    EXPECT_NE(root, -1) << tGlobalError.lowNumber;
    // The Filing Cabinet, then each folder of the path in turn.
    std::vector<WindowRecord*> levels;
    int list = root;
    std::uint32_t item = 4;
    for (const std::string& name : {std::string("Projects"), std::string("Amberlin"), std::string("Project plan")}) {
        WindowRecord* level = Uwl_AddNewWin("", "", "", "", "");
        levels.push_back(level);
        int count = 0;
        if (list == -1 || Imi_PrepareList(list, item, &level->ListRef, &count) != 0 ||
            Imi_ListChildren(level, nullptr) != 0)
            break;
        const ChildRecord* found = nullptr;
        for (const ChildRecord* c = level->FirstChild; c != nullptr; c = c->Next)
            if (name == c->Attr.Title) found = c;
        if (found == nullptr) break;
        if (name == "Project plan") {
            if (Imi_DownloadItem(level->ListRef, found->Attr.ItemRef, kDocType, local.c_str()) >= 0) {
                std::ifstream in(local, std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                out = ss.str();
            }
            break;
        }
        list = level->ListRef;
        item = found->Attr.ItemRef;
    }
    for (WindowRecord* level : levels) Uwl_DeleteWin(level);
    Imi_Disconnect();
    tGlobalConfig = saved;
    return out;
}

// Waits (at most kWaitSeconds) until the file exists.
bool waitForFile(const TempDir& dir, const std::string& name)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
    while (!dir.exists(name)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The children of the process that have ended and not been reaped.
int zombieChildren(pid_t parent)
{
    int zombies = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    while (const dirent* entry = readdir(proc)) {
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        if (!status) continue;
        bool zombie = false;
        pid_t ppid = -1;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("State:", 0) == 0) zombie = line.find('Z') != std::string::npos;
            if (line.rfind("PPid:", 0) == 0) ppid = static_cast<pid_t>(std::atoi(line.c_str() + 5));
        }
        if (zombie && ppid == parent) ++zombies;
    }
    closedir(proc);
    return zombies;
}

// A visible window named like the pattern other than `old`, waiting at most
// kWaitSeconds; 0 when none came.
unsigned long waitForAnotherWindow(const std::string& pattern, unsigned long old)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
    while (std::chrono::steady_clock::now() < until) {
        const programtest::CommandResult found =
            programtest::xdotool({"search", "--onlyvisible", "--name", pattern}, 5);
        std::istringstream ids(found.out);
        for (std::string id; std::getline(ids, id);) {
            const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
            if (window != 0 && window != old) return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

class LinkedViewsUnderX : public programtest::ComposeViewsUnderX {
protected:
    // Logs in, opens the Filing Cabinet, Projects (its second line) and
    // Amberlin (the first line of Projects), and double-clicks the first line
    // of Amberlin, "Project plan".
    void openProjectPlan(Program& program)
    {
        panel_ = programtest::logIn(program);
        ASSERT_NE(panel_, 0u);
        const unsigned long amberlin = programtest::openFromProjects(program, panel_, 1, "^Folder - Amberlin$");
        ASSERT_NE(amberlin, 0u);
        programtest::doubleClickIn(amberlin, 60, programtest::listLineY(1));
    }
    static std::string configuration(const std::string& script)
    {
        return "LinkedApp:\t1168 0 /dev/null sh " + script + " %F\n";
    }
    unsigned long panel_ = 0;
};

TEST_F(LinkedViewsUnderX, ADocumentChangedByItsProgramIsSavedToTheServer)
{
    testsupport::Emulator sim;
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    // The program keeps what it was given and rewrites the document.
    home.write("edit.sh", "cp \"$1\" " + home.file("given") + "\nprintf 'Plan, edited in the linked program\\n' > \"$1\"\n");
    home.write(".amlinconfig", configuration(home.file("edit.sh")));
    Program program(programtest::programOptions(home.path()));
    openProjectPlan(program);
    ASSERT_FALSE(HasFatalFailure());

    // The script ends at once: the question comes; Return answers "Yes".
    const unsigned long question = programtest::waitForWindow("^Amberlin Client$");
    ASSERT_NE(question, 0u) << program.describe();
    ASSERT_TRUE(home.exists("given"));
    EXPECT_EQ(home.read("given"), "Project plan\n\n1. Build the client.\n2. Show it to the team.\n");
    const auto downloads = commandsOf(sim, "170");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0][7], std::to_string(kDocType));
    programtest::keyInto(question, "Return");
    ASSERT_TRUE(waitForGone("^Amberlin Client$")) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));

    programtest::sendDeleteWindow(panel_);
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.describe();
    ASSERT_EQ(commandsOf(sim, "164").size(), 1u);
    EXPECT_EQ(storedProjectPlan(home.file("stored")),
              "Plan, edited in the linked program\n");
}

TEST_F(LinkedViewsUnderX, ExitWhileAProgramRunsAsksAndLeavesItRunning)
{
    testsupport::Emulator sim;
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    ASSERT_EQ(mkfifo(home.file("gate").c_str(), 0600), 0);
    // The program notes its file and its process, then waits at the gate.
    home.write("wait.sh", "printf '%s' \"$1\" > " + home.file("file.tmp") + "\nmv " + home.file("file.tmp") + " " +
                              home.file("file") + "\nexec cat " + home.file("gate") + " >/dev/null\n");
    home.write(".amlinconfig", configuration(home.file("wait.sh")));
    Program program(programtest::programOptions(home.path()));
    openProjectPlan(program);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForFile(home, "file")) << program.describe();
    const std::string file = home.read("file");
    EXPECT_EQ(access(file.c_str(), F_OK), 0) << file;

    // Exit asks (a linked program runs); the second button is "Yes": Right
    // moves to it.
    programtest::sendDeleteWindow(panel_);
    const unsigned long question = programtest::waitForWindow("^Amberlin Client$");
    ASSERT_NE(question, 0u) << program.describe();
    programtest::keyInto(question, "Right");
    programtest::keyInto(question, "Return");
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.describe();

    // The linked program still waits at its gate, its file still there. A
    // writer that opens and closes the gate lets it end.
    EXPECT_EQ(access(file.c_str(), F_OK), 0) << file;
    const int gate = open(home.file("gate").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(gate, 0) << "nobody reads the gate: the linked program has gone";
    if (gate >= 0) close(gate);
    unlink(file.c_str());
    EXPECT_TRUE(commandsOf(sim, "164").empty());
}

TEST_F(LinkedViewsUnderX, AProgramThatEndsWhileTheExitQuestionIsUpIsSavedBeforeTheSessionEnds)
{
    testsupport::Emulator sim;
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    ASSERT_EQ(mkfifo(home.file("gate").c_str(), 0600), 0);
    // The program waits at the gate, then rewrites the document (as a user
    // who saves and quits the editor) and says so.
    home.write("late.sh", "touch " + home.file("started") + "\ncat " + home.file("gate") +
                              " >/dev/null\nprintf 'Plan, saved at the last minute\\n' > \"$1\"\ntouch " +
                              home.file("edited") + "\n");
    home.write(".amlinconfig", configuration(home.file("late.sh")));
    Program program(programtest::programOptions(home.path()));
    openProjectPlan(program);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForFile(home, "started")) << program.describe();

    programtest::sendDeleteWindow(panel_);
    const unsigned long exitQuestion = programtest::waitForWindow("^Amberlin Client$");
    ASSERT_NE(exitQuestion, 0u) << program.describe();
    // The program ends while the question is up: it is reaped at once.
    const int gate = open(home.file("gate").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(gate, 0);
    close(gate);
    ASSERT_TRUE(waitForFile(home, "edited")) << program.describe();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
    while (zombieChildren(program.pid()) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(zombieChildren(program.pid()), 0) << "the ended program was not reaped";
    EXPECT_TRUE(program.running());
    EXPECT_TRUE(commandsOf(sim, "164").empty());

    // "Yes" (the second button): the save question comes before the session
    // ends; Return answers its "Yes", the document is uploaded, then the
    // program ends.
    programtest::keyInto(exitQuestion, "Right");
    programtest::keyInto(exitQuestion, "Return");
    const unsigned long saveQuestion = waitForAnotherWindow("^Amberlin Client$", exitQuestion);
    ASSERT_NE(saveQuestion, 0u) << program.describe();
    EXPECT_TRUE(program.running());
    programtest::keyInto(saveQuestion, "Return");
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.describe();
    EXPECT_EQ(commandsOf(sim, "164").size(), 1u);
    EXPECT_EQ(storedProjectPlan(home.file("stored")), "Plan, saved at the last minute\n");
}

}  // namespace
