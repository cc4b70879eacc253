// Mail text with accented letters in the whole program, in the C locale and
// in a UTF-8 one: the server's ISO 8859-1 bytes are shown, edited, searched
// and saved whole, and what the user types reaches the server in that set.
#include <gtest/gtest.h>

#include "bellwatch.h"
#include "composeviews.h"
#include "emulator.h"
#include "process.h"
#include "programrun.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

using programtest::commandsOf;
using programtest::Program;
using programtest::TempDir;
using programtest::waitForGone;

// The demo user's store: a text and a message whose titles and texts hold
// ISO 8859-1 letters (raw bytes: the store reads "|" lines as they stand).
const std::string kTitle = "E Gr\xFC\xDF" "e caf\xE9 Stra\xDF" "e";
const std::string kLine = "Gr\xFC\xDF" "e caf\xE9 Stra\xDF" "e \xE0 la cr\xE8me: the cat sat, the dog ran";
const std::string kStore =
    "folder\tFiling Cabinet\tProjects\n"
    "text\tFiling Cabinet/Projects\t" + kTitle + "\n"
    "| " + kLine + "\n"
    "dl\tFiling Cabinet/Projects\tTeam\n"
    "message\tIn Tray\tL1 Gr\xFC\xDF" "e caf\xE9\n"
    "creator\tBrown\\x1dAlice\\x1d\\x1d\\x1dResearch\\x1d\\x1d\\x1d\\x1dGlobex\\x1dGB\n"
    "created\t1765180800\n"
    "part\tdl\tDistribution\n"
    "from\tBrown\\x1dAlice\\x1d\\x1d\\x1dResearch\\x1d\\x1d\\x1d\\x1dGlobex\\x1dGB\n"
    "to\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n"
    "part\ttext\tMessage text\n"
    "| Liebe Gr\xFC\xDF" "e aus K\xF6ln, \xC9milie\n"
    "| end of text\n";

class CharsetViewsUnderX : public programtest::ComposeViewsUnderX,
                           public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        programtest::ComposeViewsUnderX::SetUp();
        std::filesystem::copy(std::string(AMBERLIN_SOURCE_DIR) + "/data/mailbox", mailbox_.path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::ofstream(mailbox_.path() + "/store/demo", std::ios::binary | std::ios::trunc) << kStore;
        home_.write(".amlinsave", programtest::kDemoSaveFile);
    }

    // The emulator with this test's mailbox and the program in this test's
    // locale, logged in: false (with the failure recorded) when a step failed.
    bool start()
    {
        testsupport::EmulatorOptions simOptions;
        simOptions.mailbox = mailbox_.path();
        sim_ = std::make_unique<testsupport::Emulator>(simOptions);
        EXPECT_TRUE(sim_->ok());
        if (!sim_->ok()) return false;
        programtest::RunOptions options = programtest::programOptions(home_.path());
        for (auto& [name, value] : options.env)
            if (name == "LANG") value = GetParam();
        program_ = std::make_unique<Program>(options);
        panel_ = programtest::logIn(*program_);
        return panel_ != 0;
    }

    // The In Tray, its first line (the accented message) selected, and the
    // read of that message in its window (its two parts read too).
    unsigned long openMessage(unsigned long* intray)
    {
        *intray = programtest::openInTray(*program_, panel_);
        if (*intray == 0) return 0;
        programtest::doubleClickIn(*intray, 60, 76);
        const unsigned long message = programtest::waitForWindow("^Message - L1 Gr");
        EXPECT_NE(message, 0u) << program_->describe();
        programtest::waitFor([&] { return programtest::readsEnded(*sim_) >= 3; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return message;
    }

    void exitProgram()
    {
        programtest::sendDeleteWindow(panel_);
        int status = -1;
        ASSERT_TRUE(program_->waitExit(programtest::kWaitSeconds, &status)) << program_->describe();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << testsupport::describeStatus(status) << "\n" << program_->describe();
    }

    TempDir mailbox_;
    TempDir home_;
    std::unique_ptr<testsupport::Emulator> sim_;
    std::unique_ptr<Program> program_;
    unsigned long panel_ = 0;
};

TEST_P(CharsetViewsUnderX, AnAccentedTextIsEditedSearchedAndSavedWithEveryByte)
{
    ASSERT_TRUE(start());
    Program& program = *program_;
    testsupport::Emulator& sim = *sim_;
    const unsigned long panel = panel_;
    unsigned long projects = 0;
    const unsigned long text = programtest::openFromProjects(program, panel, 1, "^Text - E Gr", &projects);
    ASSERT_NE(text, 0u);
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));

    // Typed at the start: an "X" and an e acute, then a euro sign, which
    // ISO 8859-1 cannot hold: the bell, and nothing is inserted.
    testsupport::BellWatch bells;
    ASSERT_TRUE(bells.ok());
    programtest::typeInto(text, "X\u00e9");
    EXPECT_EQ(bells.rung(), 0);
    programtest::typeInto(text, "\u20ac");
    EXPECT_GE(bells.rung(nullptr, programtest::kWaitSeconds), 1) << "a character the text cannot hold went without a sign";

    // Find Next after the accented letters selects "cat" itself; Replace
    // puts an a umlaut into it.
    programtest::keyInto(text, "ctrl+s");
    const unsigned long dialog = programtest::waitForWindow("^Search / Replace$");
    ASSERT_NE(dialog, 0u) << program.describe();
    programtest::typeInto(dialog, "cat");
    programtest::keyInto(dialog, "Return");
    EXPECT_EQ(programtest::waitForSelection("cat"), "cat");
    const auto [width, height] = programtest::windowSize(dialog);
    ASSERT_GT(width, 0);
    programtest::clickIn(dialog, 200, 70);
    programtest::typeInto(dialog, "c\u00e4t");
    programtest::clickIn(dialog, width - 60, 28);  // Replace
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    programtest::keyInto(dialog, "Escape");
    ASSERT_TRUE(waitForGone("^Search / Replace$")) << program.describe();

    // Saved at the close question (Return: "Yes").
    programtest::sendDeleteWindow(text);
    const unsigned long question = programtest::waitForWindow("^Amberlin Client$");
    ASSERT_NE(question, 0u) << program.describe();
    programtest::keyInto(question, "Return");
    ASSERT_TRUE(waitForGone("^Text - ")) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    EXPECT_EQ(commandsOf(sim, "164").size(), 1u);

    // Attributes of the item, OK without a change: nothing is sent.
    programtest::clickIn(projects, 60, programtest::listLineY(1));
    // The menu bar's first menu, Action, by a click; Right goes on to
    // Items, whose "Attributes ..." is A.
    programtest::clickIn(projects, 40, 15);
    ASSERT_TRUE(programtest::waitForPostedMenu()) << program.describe();
    // (The posted menu holds the keyboard: the keys go to it as they are.)
    EXPECT_TRUE(programtest::xdotool({"key", "Right"}).ok());
    EXPECT_TRUE(programtest::xdotool({"key", "a"}).ok());
    const unsigned long attributes = programtest::waitForWindow("^Attributes$");
    ASSERT_NE(attributes, 0u) << program.describe();
    programtest::keyInto(attributes, "Return");
    ASSERT_TRUE(waitForGone("^Attributes$")) << program.describe();
    EXPECT_EQ(commandsOf(sim, "164").size(), 1u) << "an unchanged OK changed the item";

    exitProgram();
    std::string expected = "X\xE9" + kLine + "\n";
    expected.replace(expected.find("the cat"), 7, "the c\xE4t");
    EXPECT_EQ(programtest::storedItem("Projects", kTitle, OBJ_TEXT, home_.path() + "/stored"), expected);
}

TEST_P(CharsetViewsUnderX, AMessageWithAccentedHeadingAndBodyIsShownWhole)
{
    ASSERT_TRUE(start());
    unsigned long intray = 0;
    const unsigned long message = openMessage(&intray);
    ASSERT_NE(message, 0u);

    // The whole window's text, selected with Ctrl+/.
    programtest::keyInto(message, "ctrl+slash");
    const std::string shown = programtest::waitForSelection("end of text");
    EXPECT_NE(shown.find("L1 Gr\xFC\xDF" "e caf\xE9\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Liebe Gr\xFC\xDF" "e aus K\xF6ln, \xC9milie\n  end of text"), std::string::npos) << shown;
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));

    programtest::sendDeleteWindow(message);
    ASSERT_TRUE(waitForGone("^Message - ")) << program_->describe();
    programtest::sendDeleteWindow(intray);
    ASSERT_TRUE(waitForGone("^In Tray$")) << program_->describe();
    exitProgram();
}

TEST_P(CharsetViewsUnderX, AReplyQuotesTheAccentedTextWhole)
{
    ASSERT_TRUE(start());
    const Program& program = *program_;
    const unsigned long intray = programtest::openInTray(program, panel_);
    ASSERT_NE(intray, 0u);
    programtest::clickIn(intray, 60, 76);
    programtest::keyInto(intray, "ctrl+r");
    const unsigned long options = programtest::waitForWindow("^Reply Options$");
    ASSERT_NE(options, 0u) << program.describe();
    programtest::clickIn(options, 300, 146);  // "Include original text in reply": Yes
    programtest::keyInto(options, "Return");
    ASSERT_TRUE(waitForGone("^Reply Options$")) << program.describe();
    const unsigned long reply = programtest::waitForWindow("^Reply$");
    ASSERT_NE(reply, 0u) << program.describe();
    std::vector<int> layout = programtest::layoutOf(reply);
    EXPECT_TRUE(programtest::xdotool({"windowsize", "--sync", std::to_string(reply), "700", "600"}).ok());
    EXPECT_TRUE(programtest::waitForNewLayout(reply, layout));
    layout = programtest::layoutOf(reply);
    // The sash under "Message Text" dragged down opens the text pane.
    const std::string window = std::to_string(reply);
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"mousemove", "--sync", "--window", window, "605", "212"},
          {"mousedown", "1"}, {"mousemove_relative", "--sync", "0", "250"}, {"mouseup", "1"}})
        EXPECT_TRUE(programtest::xdotool(step).ok());
    EXPECT_TRUE(programtest::waitForNewLayout(reply, layout));
    programtest::clickIn(reply, 300, 300);
    programtest::keyInto(reply, "ctrl+slash");
    EXPECT_EQ(programtest::waitForSelection("> end of text"),
              "> Liebe Gr\xFC\xDF" "e aus K\xF6ln, \xC9milie\n> end of text\n> \n");
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    // (The program is stopped with the reply unsent.)
}

TEST_P(CharsetViewsUnderX, ANameWithALetterNoNameCarriesIsRefusedNotCheckedAsAnother)
{
    // Names carry no letter above 127: "J\xFCrgen M\xFCller" must not be
    // checked as the name "ller", given name "J".
    ASSERT_TRUE(start());
    const Program& program = *program_;
    const unsigned long list = programtest::openFromProjects(program, panel_, 2, "^Distribution List - Team$");
    ASSERT_NE(list, 0u);
    programtest::typeInto(list, "J\u00fcrgen M\u00fcller");
    programtest::keyInto(list, "Return");
    const unsigned long error = programtest::waitForWindow("^Error No\\.");
    ASSERT_NE(error, 0u) << program.describe();
    programtest::keyInto(error, "Return");
    EXPECT_TRUE(waitForGone("^Error No\\."));
    EXPECT_TRUE(commandsOf(*sim_, "141").empty()) << "a name the user did not type was checked";
}

INSTANTIATE_TEST_SUITE_P(Locales, CharsetViewsUnderX, ::testing::Values("C", "C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? std::string("C") : std::string("Utf8");
                         });

}  // namespace
