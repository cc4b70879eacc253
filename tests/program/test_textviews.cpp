// Text windows in the whole program: a text part of a message opened from
// the message window shows in a text window of its own, downloaded from the
// server, and the window manager's Close closes it again.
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
#include <filesystem>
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

// The content of a text item of a folder of the Filing Cabinet, as a
// session of the test process downloads it (the program has gone).
std::string storedText(const std::string& folder, const std::string& title, const std::string& local)
{
    return programtest::storedItem(folder, title, OBJ_TEXT, local);
}

class TextViewsUnderX : public programtest::ComposeViewsUnderX {};

TEST_F(TextViewsUnderX, ATextPartOfAMessageOpensInATextWindow)
{
    TempDir mailbox;
    std::filesystem::copy(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", mailbox.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    testsupport::EmulatorOptions options;
    options.mailbox = mailbox.path();
    testsupport::Emulator sim(options);
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    Program program(programtest::programOptions(home.path()));

    const unsigned long panel = programtest::logIn(program);
    ASSERT_NE(panel, 0u);
    programtest::clickIn(panel, 50, 54);
    const unsigned long intray = programtest::waitForWindow("^In Tray$");
    ASSERT_NE(intray, 0u) << program.describe();

    // The first line of the sample In Tray: "Quarterly figures", whose
    // parts are its distribution list, "Message text" and "Figures Q4".
    programtest::doubleClickIn(intray, 60, 76);
    const unsigned long message = programtest::waitForWindow("^Message - Quarterly figures$");
    ASSERT_NE(message, 0u) << program.describe();
    // Its body and three parts are read to their ends (four read starts)
    // before the keyboard selects a part.
    programtest::waitFor([&] { return programtest::readsEnded(sim) >= 4; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(commandsOf(sim, "130").size(), 4u) << program.describe();
    EXPECT_TRUE(commandsOf(sim, "170").empty());

    // Shift+Down twice selects part 2, Return opens it.
    programtest::keyInto(message, "shift+Down");
    programtest::keyInto(message, "shift+Down");
    programtest::keyInto(message, "Return");
    const unsigned long text = programtest::waitForWindow("^Text - Message text$");
    ASSERT_NE(text, 0u) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    // The part was downloaded from the message's own list.
    const auto downloads = commandsOf(sim, "170");
    ASSERT_EQ(downloads.size(), 1u);
    const auto reads = commandsOf(sim, "130");
    EXPECT_EQ(downloads[0][4], reads[1][4]) << "not downloaded from the message's list";
    EXPECT_EQ(downloads[0][7], "1167");

    // The window manager's Close closes it without a question (nothing was
    // changed) and leaves the message window open.
    programtest::sendDeleteWindow(text);
    ASSERT_TRUE(waitForGone("^Text - Message text$")) << program.describe();
    EXPECT_TRUE(programtest::windowShown("^Message - Quarterly figures$"));
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    EXPECT_TRUE(commandsOf(sim, "164").empty());

    programtest::sendDeleteWindow(message);
    ASSERT_TRUE(waitForGone("^Message - ")) << program.describe();
    programtest::sendDeleteWindow(intray);
    ASSERT_TRUE(waitForGone("^In Tray$")) << program.describe();
    programtest::sendDeleteWindow(panel);
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testsupport::describeStatus(status) << "\n" << program.describe();
}

TEST_F(TextViewsUnderX, ATextItemEditedInItsWindowIsSavedWhenTheCloseQuestionIsAnsweredYes)
{
    testsupport::Emulator sim;
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    Program program(programtest::programOptions(home.path()));

    const unsigned long panel = programtest::logIn(program);
    ASSERT_NE(panel, 0u);
    // The Filing Cabinet, its second line Projects, and in Projects the
    // second line, the text "Meeting notes".
    const unsigned long text = programtest::openFromProjects(program, panel, 2, "^Text - Meeting notes$");
    ASSERT_NE(text, 0u);
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));

    // Typed at the start of the text; the window manager's Close asks
    // whether to save, Return answers "Yes".
    programtest::typeInto(text, "Hello ");
    programtest::sendDeleteWindow(text);
    const unsigned long question = programtest::waitForWindow("^Amberlin Client$");
    ASSERT_NE(question, 0u) << program.describe();
    programtest::keyInto(question, "Return");
    ASSERT_TRUE(waitForGone("^Text - Meeting notes$")) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    EXPECT_EQ(commandsOf(sim, "164").size(), 1u);

    programtest::sendDeleteWindow(panel);
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testsupport::describeStatus(status) << "\n" << program.describe();
    EXPECT_EQ(storedText("Projects", "Meeting notes", home.path() + "/stored"),
              "Hello Notes of the project meeting\n- plan the demo\n- check the server emulator\n");
}

TEST_F(TextViewsUnderX, AWordReplacedWithTheSearchDialogIsSavedToTheServer)
{
    testsupport::Emulator sim;
    ASSERT_TRUE(sim.ok());
    TempDir home;
    home.write(".amlinsave", programtest::kDemoSaveFile);
    Program program(programtest::programOptions(home.path()));

    const unsigned long panel = programtest::logIn(program);
    ASSERT_NE(panel, 0u);
    // The text "Meeting notes", the second line of the folder Projects.
    const unsigned long text = programtest::openFromProjects(program, panel, 2, "^Text - Meeting notes$");
    ASSERT_NE(text, 0u);

    // Ctrl+S: the dialog, the keyboard focus in its Find field. Every
    // "the" becomes "our".
    programtest::keyInto(text, "ctrl+s");
    unsigned long dialog = programtest::waitForWindow("^Search / Replace$");
    ASSERT_NE(dialog, 0u) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    programtest::typeInto(dialog, "the");
    // The Replace field is under the Find field; the buttons stand in two
    // columns at the right: Find Next and Replace Then Find, then Replace
    // and Replace All.
    const auto [width, height] = programtest::windowSize(dialog);
    ASSERT_GT(width, 0);
    programtest::clickIn(dialog, 200, 70);
    programtest::typeInto(dialog, "our");
    programtest::clickIn(dialog, width - 60, 60);  // Replace All
    // Escape is Close.
    programtest::keyInto(dialog, "Escape");
    ASSERT_TRUE(waitForGone("^Search / Replace$")) << program.describe();

    // Opened again, its Find text is selected: typing replaces it. Return
    // is Find Next; in the Replace field "our" is rubbed out and "show"
    // typed; Replace replaces the "demo" found.
    programtest::keyInto(text, "ctrl+s");
    dialog = programtest::waitForWindow("^Search / Replace$");
    ASSERT_NE(dialog, 0u) << program.describe();
    programtest::typeInto(dialog, "demo");
    programtest::keyInto(dialog, "Return");
    EXPECT_EQ(programtest::waitForSelection("demo"), "demo");
    programtest::clickIn(dialog, 200, 70);
    for (const char* key : {"End", "BackSpace", "BackSpace", "BackSpace"}) programtest::keyInto(dialog, key);
    programtest::typeInto(dialog, "show");
    programtest::clickIn(dialog, width - 60, 28);  // Replace
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));

    // Saved at the close question (Return: "Yes").
    programtest::sendDeleteWindow(text);
    const unsigned long question = programtest::waitForWindow("^Amberlin Client$");
    ASSERT_NE(question, 0u) << program.describe();
    programtest::keyInto(question, "Return");
    ASSERT_TRUE(waitForGone("^Text - Meeting notes$")) << program.describe();
    // Its dialog went with it.
    EXPECT_TRUE(waitForGone("^Search / Replace$"));
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    EXPECT_EQ(commandsOf(sim, "164").size(), 1u);

    programtest::sendDeleteWindow(panel);
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testsupport::describeStatus(status) << "\n" << program.describe();
    EXPECT_EQ(storedText("Projects", "Meeting notes", home.path() + "/stored"),
              "Notes of our project meeting\n- plan our show\n- check our server emulator\n");
}

}  // namespace
