// Distribution-list windows in the whole program: a list item of a folder
// opens in a list window of its own, a name typed into it and entered is
// saved when the close question is answered "Yes".
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "composeviews.h"
#include "programrun.h"
#include "xenv.h"

#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "uwinlist.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using programtest::waitForGone;
using programtest::commandsOf;

// The content of a list item of a folder of the Filing Cabinet, as a
// session of the test process downloads it (the program has gone).
std::string storedList(const std::string& folder, const std::string& title, const std::string& local)
{
    return programtest::storedItem(folder, title, OBJ_DISTLIST, local);
}

class DLViewsUnderX : public programtest::ComposeViewsUnderX {};

TEST_F(DLViewsUnderX, AListItemOpensInAListWindowAndItsNewNameIsSaved)
{
    testsupport::Emulator sim;
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    Program program(programtest::programOptions(home.path()));

    const unsigned long panel = programtest::logIn(program);
    ASSERT_NE(panel, 0u);
    // The Filing Cabinet, its second line Projects, and in Projects the
    // third line, the list "Project team".
    unsigned long projects = 0;
    const unsigned long list =
        programtest::openFromProjects(program, panel, 3, "^Distribution List - Project team$", &projects);
    ASSERT_NE(list, 0u);
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    const auto downloads = commandsOf(sim, "170");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0][7], "1166");

    // The entry field has the focus: a typed name, Return enters it.
    // Auto Name Check is on: the server completes the name.
    programtest::typeInto(list, "Browning");
    programtest::keyInto(list, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    EXPECT_TRUE(commandsOf(sim, "164").empty());

    // The window manager's Close asks whether to save, Return answers "Yes".
    programtest::sendDeleteWindow(list);
    const unsigned long question = programtest::waitForWindow("^Amberlin Client$");
    ASSERT_NE(question, 0u) << program.describe();
    programtest::keyInto(question, "Return");
    ASSERT_TRUE(waitForGone("^Distribution List - Project team$")) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    ASSERT_EQ(commandsOf(sim, "164").size(), 1u);

    // Opened again, it is read from the server again.
    programtest::doubleClickIn(projects, 60, programtest::listLineY(3));
    const unsigned long again = programtest::waitForWindow("^Distribution List - Project team$");
    ASSERT_NE(again, 0u) << program.describe();
    EXPECT_EQ(commandsOf(sim, "170").size(), 2u);
    programtest::sendDeleteWindow(again);
    ASSERT_TRUE(waitForGone("^Distribution List - Project team$")) << program.describe();

    programtest::sendDeleteWindow(panel);
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testsupport::describeStatus(status) << "\n" << program.describe();
    // The saved list: the three names of the sample and the new one in the
    // server's form, under TO (the category a list opens with), marked as
    // entered with Auto Name Check, sorted between Brown and Smith.
    const std::string stored = storedList("Projects", "Project team", home.path() + "/stored");
    const std::string carol = "Browning\x1d" "Carol\x1d\x1d\x1dLegal\x1d\x1d\x1d\x1dGlobex\x1dGB";
    const std::size_t at = stored.find(carol + std::string(1, '\0'));
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 24u);
    const std::string head = stored.substr(at - 24, 24);
    EXPECT_EQ(head.substr(4, 4), std::string("\0\0\x56\x54", 4));  // TO, 22100
    EXPECT_EQ(head.substr(14, 2), std::string("\x10\0", 2));        // the Auto Name Check mark
    EXPECT_LT(stored.find("Brown\x1d" "Alice"), at);
    EXPECT_LT(at, stored.find("Smith\x1d"));
}

}  // namespace
