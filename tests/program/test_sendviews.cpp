// The send window in the whole program: Send a Message from the control
// panel (Ctrl+S), a subject typed over the selected "Untitled", a recipient
// typed into the recipient pane, Mail, and the message delivered by the
// emulator to the recipient's In Tray.
#include <gtest/gtest.h>

#include "emulator.h"
#include "process.h"
#include "composeviews.h"
#include "programrun.h"
#include "xenv.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using programtest::Program;
using programtest::TempDir;
using programtest::waitForGone;

// The deliveries the emulator logged, waiting a while for the first.
std::vector<std::vector<std::string>> deliveries(const testsupport::Emulator& sim)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(programtest::kWaitSeconds);
    while (sim.events("deliver").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return sim.events("deliver");
}

class SendViewsUnderX : public programtest::ComposeViewsUnderX {};

TEST_F(SendViewsUnderX, SendAMessageFromTheControlPanelIsDelivered)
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

    programtest::keyInto(panel, "ctrl+s");
    const unsigned long send = programtest::waitForWindow("^Send Message$");
    ASSERT_NE(send, 0u) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));
    // The subject has the focus with "Untitled" selected: typing replaces it.
    programtest::typeInto(send, "Lunch plans");
    // A category command (Ctrl+T, TO:) leaves the focus in the entry field.
    programtest::keyInto(send, "ctrl+t");
    programtest::typeInto(send, "John J. Smith/Sales/Acme/US");
    programtest::keyInto(send, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(programtest::windowShown("^Error No\\.")) << program.describe();

    // Mail: the left button of the row along the bottom.
    const auto [width, height] = programtest::windowSize(send);
    ASSERT_GT(width, 0);
    programtest::clickIn(send, 10 + (width - 20) * 20 / 100, height - 28);
    const auto delivered = deliveries(sim);
    ASSERT_EQ(delivered.size(), 1u) << program.describe();
    EXPECT_EQ(delivered[0][1], "jsmith");
    EXPECT_EQ(delivered[0][2], "Lunch plans");
    ASSERT_TRUE(waitForGone("^Send Message$")) << program.describe();
    EXPECT_FALSE(programtest::windowShown("^Error No\\."));

    programtest::sendDeleteWindow(panel);
    int status = -1;
    ASSERT_TRUE(program.waitExit(programtest::kWaitSeconds, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testsupport::describeStatus(status) << "\n" << program.describe();
}

// Names typed into the recipient pane that no mail name carries as typed:
// a blank at the 128th character of the foreign address (it would stand
// next to the separator of the next piece and be dropped), and the ORName's
// separator 0x1D (Ctrl+]) inside the parentheses (it would split the
// address into another field). Each is refused with the error box that
// names the character, and nothing of it reaches the server: no name check,
// no command with the name, no message.
TEST_F(SendViewsUnderX, ATypedNameThatCannotTravelAsTypedIsRefused)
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
    programtest::keyInto(panel, "ctrl+s");
    const unsigned long send = programtest::waitForWindow("^Send Message$");
    ASSERT_NE(send, 0u) << program.describe();
    programtest::typeInto(send, "Refused names");
    programtest::keyInto(send, "ctrl+t");

    struct Case {
        const char* what;
        std::vector<std::string> steps;  // typed text, or keys when it starts with "key:"
        std::string marker;              // a part of the name that no command may carry
    };
    const std::vector<Case> cases = {
        {"a blank at the 128th character", {"Smith (" + std::string(127, 'q') + " zz)"}, std::string(20, 'q')},
        {"the separator 0x1D", {"Smith (ahead", "key:ctrl+bracketright", "behind)"}, "ahead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& step : c.steps) {
            if (step.rfind("key:", 0) == 0) programtest::keyInto(send, step.substr(4));
            else programtest::typeInto(send, step);
        }
        programtest::keyInto(send, "Return");
        const unsigned long box = programtest::waitForWindow("^Error No\\. 1453-3811$");
        ASSERT_NE(box, 0u) << program.describe();
        programtest::keyInto(box, "Return");
        ASSERT_TRUE(waitForGone("^Error No\\.")) << program.describe();
        // Nothing was sent for it.
        EXPECT_TRUE(sim.events("name-check").empty());
        for (const auto& line : sim.log()) {
            for (const auto& field : line) EXPECT_EQ(field.find(c.marker), std::string::npos) << field;
        }
        // The entry field emptied for the next name.
        for (const char* key : {"End", "shift+Home", "BackSpace"}) programtest::keyInto(send, key);
    }

    // Cancel, the right button of the row along the bottom, closes the
    // window; the program ends well without having sent anything.
    const auto [width, height] = programtest::windowSize(send);
    ASSERT_GT(width, 0);
    programtest::clickIn(send, 10 + (width - 20) * 80 / 100, height - 28);
    ASSERT_TRUE(waitForGone("^Send Message$")) << program.describe();
    programtest::sendDeleteWindow(panel);
    int status = -1;
    ASSERT_TRUE(program.waitExit(10, &status)) << program.describe();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testsupport::describeStatus(status) << "\n" << program.describe();
    EXPECT_TRUE(sim.events("name-check").empty());
    EXPECT_TRUE(sim.events("deliver").empty());
}

}  // namespace
